# The show's content, compiled by the build and linked into the programs as constant byte arrays.
# VANTORIS_MODULE is a score (.score, compiled with 'compose') or a ready XM module; VANTORIS_PRODUCTION
# is a production source (.yaml, compiled with 'compile' against the module, which checks it) or a
# ready blob (checked with 'check'); the show trusts what the build embeds and does not check it again.
# The compiled files are left at build/data/music.xm and build/data/show.bin.
set(VANTORIS_MODULE "${PROJECT_SOURCE_DIR}/src/data/music.score" CACHE FILEPATH "Score or XM module embedded in the show")
# Build trees configured before the music became a score still name the old module file.
if(VANTORIS_MODULE STREQUAL "${PROJECT_SOURCE_DIR}/src/data/music.xm" AND NOT EXISTS "${VANTORIS_MODULE}")
  set(VANTORIS_MODULE "${PROJECT_SOURCE_DIR}/src/data/music.score" CACHE FILEPATH "Score or XM module embedded in the show" FORCE)
endif()
set(VANTORIS_PRODUCTION "${PROJECT_SOURCE_DIR}/src/data/show.yaml" CACHE FILEPATH "Production source or blob embedded in the show")
# Build trees configured before the show had a source still name the old blob.
if(VANTORIS_PRODUCTION STREQUAL "${PROJECT_SOURCE_DIR}/src/data/show.bin" AND NOT EXISTS "${VANTORIS_PRODUCTION}")
  set(VANTORIS_PRODUCTION "${PROJECT_SOURCE_DIR}/src/data/show.yaml" CACHE FILEPATH "Production source or blob embedded in the show" FORCE)
endif()

set(EMBED_DIR ${PROJECT_BINARY_DIR}/data)
file(MAKE_DIRECTORY ${EMBED_DIR})
set(BIN2CPP ${PROJECT_SOURCE_DIR}/src/data/bin2cpp.cmake)

# A copy of the tool without embedded content, for compiling content during the build.
file(WRITE ${EMBED_DIR}/no_content.cpp.in
  "#include \"data/embedded.h\"\nnamespace vantoris {\nconst EmbeddedBlob productionData = {nullptr, 0};\nconst EmbeddedBlob musicModule = {nullptr, 0};\nchar productionTitle[kTitleCapacity] = \"\";\n}  // namespace vantoris\n")
configure_file(${EMBED_DIR}/no_content.cpp.in ${EMBED_DIR}/no_content.cpp COPYONLY)
add_library(vantoris_no_content STATIC ${EMBED_DIR}/no_content.cpp)
target_include_directories(vantoris_no_content PUBLIC ${PROJECT_SOURCE_DIR}/src)
add_executable(vantoris-bootstrap $<TARGET_OBJECTS:vantoris_tool_objects>)
target_link_libraries(vantoris-bootstrap PRIVATE vantoris_tool_objects vantoris_core vantoris_no_content)

file(GLOB CONTENT_INPUTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/data/*)

if(VANTORIS_MODULE MATCHES "\\.score$")
  add_custom_command(OUTPUT ${EMBED_DIR}/music.xm
    COMMAND ${VANTORIS_RUN_ENV} $<TARGET_FILE:vantoris-bootstrap> compose ${VANTORIS_MODULE} -o ${EMBED_DIR}/music.xm
    DEPENDS vantoris-bootstrap ${VANTORIS_MODULE} ${CONTENT_INPUTS}
    COMMENT "Composing ${VANTORIS_MODULE}")
else()
  add_custom_command(OUTPUT ${EMBED_DIR}/music.xm
    COMMAND ${CMAKE_COMMAND} -E copy ${VANTORIS_MODULE} ${EMBED_DIR}/music.xm
    DEPENDS ${VANTORIS_MODULE})
endif()

if(VANTORIS_PRODUCTION MATCHES "\\.ya?ml$")
  add_custom_command(OUTPUT ${EMBED_DIR}/show.bin
    COMMAND ${VANTORIS_RUN_ENV} $<TARGET_FILE:vantoris-bootstrap> compile ${VANTORIS_PRODUCTION} --module ${EMBED_DIR}/music.xm -o ${EMBED_DIR}/show.bin
    DEPENDS vantoris-bootstrap ${VANTORIS_PRODUCTION} ${EMBED_DIR}/music.xm ${CONTENT_INPUTS}
    COMMENT "Compiling ${VANTORIS_PRODUCTION}")
else()
  # A ready blob is checked as a compiled one is: the show reads its own blob without checking it.
  add_custom_command(OUTPUT ${EMBED_DIR}/show.bin
    COMMAND vantoris-bootstrap check ${VANTORIS_PRODUCTION}
    COMMAND ${CMAKE_COMMAND} -E copy ${VANTORIS_PRODUCTION} ${EMBED_DIR}/show.bin
    DEPENDS vantoris-bootstrap ${VANTORIS_PRODUCTION}
    COMMENT "Checking ${VANTORIS_PRODUCTION}")
endif()

foreach(item "show.bin;productionData;production_data" "music.xm;musicModule;music_module")
  list(GET item 0 file)
  list(GET item 1 symbol)
  list(GET item 2 stem)
  add_custom_command(OUTPUT ${EMBED_DIR}/${stem}.cpp
    COMMAND ${CMAKE_COMMAND} -DINPUT=${EMBED_DIR}/${file} -DSYMBOL=${symbol} -DOUTPUT=${EMBED_DIR}/${stem}.cpp -P ${BIN2CPP}
    DEPENDS ${EMBED_DIR}/${file} ${BIN2CPP})
endforeach()

# The production's title as a constant, for the window's caption and the --version line.
add_executable(vantoris-embed-title tools/embed/embed_title.cpp)
target_link_libraries(vantoris-embed-title PRIVATE vantoris_core vantoris_no_content)
add_custom_command(OUTPUT ${EMBED_DIR}/production_title.cpp
  COMMAND ${VANTORIS_RUN_ENV} $<TARGET_FILE:vantoris-embed-title> ${EMBED_DIR}/show.bin ${EMBED_DIR}/production_title.cpp
  DEPENDS vantoris-embed-title ${EMBED_DIR}/show.bin)

add_library(vantoris_content STATIC ${EMBED_DIR}/production_data.cpp ${EMBED_DIR}/music_module.cpp
            ${EMBED_DIR}/production_title.cpp)
target_include_directories(vantoris_content PUBLIC ${PROJECT_SOURCE_DIR}/src)
