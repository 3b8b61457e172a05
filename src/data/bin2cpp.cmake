# cmake -DINPUT=file -DSYMBOL=name -DOUTPUT=file.cpp -P bin2cpp.cmake
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hexLength)
math(EXPR size "${hexLength} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT} "// Generated from ${INPUT}; do not edit.\n#include \"data/embedded.h\"\n\nnamespace vantoris {\nstatic const unsigned char ${SYMBOL}Bytes[${size} + 1] = {\n${bytes}0};\nconst EmbeddedBlob ${SYMBOL} = {${SYMBOL}Bytes, ${size}};\n}  // namespace vantoris\n")
