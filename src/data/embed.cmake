# Turns the show's content files into constant byte arrays linked into the programs.
# VANTORIS_PRODUCTION and VANTORIS_MODULE choose other files than the show's own.
set(VANTORIS_PRODUCTION "${PROJECT_SOURCE_DIR}/src/data/show.bin" CACHE FILEPATH "Production blob embedded in the show")
set(VANTORIS_MODULE "${PROJECT_SOURCE_DIR}/src/data/music.xm" CACHE FILEPATH "XM module embedded in the show")

set(EMBED_DIR ${CMAKE_CURRENT_BINARY_DIR}/data)
file(MAKE_DIRECTORY ${EMBED_DIR})

function(vantoris_embed input symbol output)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DSYMBOL=${symbol} -DOUTPUT=${output}
            -P ${PROJECT_SOURCE_DIR}/src/data/bin2cpp.cmake
    DEPENDS ${input} ${PROJECT_SOURCE_DIR}/src/data/bin2cpp.cmake
    COMMENT "Embedding ${input}")
endfunction()

configure_file(${VANTORIS_PRODUCTION} ${EMBED_DIR}/show.bin COPYONLY)
configure_file(${VANTORIS_MODULE} ${EMBED_DIR}/music.xm COPYONLY)
vantoris_embed(${EMBED_DIR}/show.bin productionData ${EMBED_DIR}/production_data.cpp)
vantoris_embed(${EMBED_DIR}/music.xm musicModule ${EMBED_DIR}/music_module.cpp)

add_library(vantoris_content STATIC ${EMBED_DIR}/production_data.cpp ${EMBED_DIR}/music_module.cpp)
target_include_directories(vantoris_content PUBLIC ${PROJECT_SOURCE_DIR}/src)
