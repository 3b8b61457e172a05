# Turns the show's content files into constant byte arrays linked into the programs.
# VANTORIS_PRODUCTION and VANTORIS_MODULE choose other files than the show's own.
set(VANTORIS_PRODUCTION "${PROJECT_SOURCE_DIR}/src/data/show.bin" CACHE FILEPATH "Production blob embedded in the show")
set(VANTORIS_MODULE "${PROJECT_SOURCE_DIR}/src/data/music.score" CACHE FILEPATH
    "Music embedded in the show: a score (.score, composed by the build) or an XM module")
# Build trees configured before the music became a score still name the old module file.
if(VANTORIS_MODULE STREQUAL "${PROJECT_SOURCE_DIR}/src/data/music.xm" AND NOT EXISTS "${VANTORIS_MODULE}")
  set(VANTORIS_MODULE "${PROJECT_SOURCE_DIR}/src/data/music.score" CACHE FILEPATH
      "Music embedded in the show: a score (.score, composed by the build) or an XM module" FORCE)
endif()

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
# A score is composed into build/data/music.xm by a small bootstrap build of the tool that holds only
# the compose command and links only the core library, since the full tool links the content.
if(VANTORIS_MODULE MATCHES "\\.score$")
  add_executable(vantoris-compose
    ${PROJECT_SOURCE_DIR}/tools/main.cpp
    ${PROJECT_SOURCE_DIR}/tools/tool_commands.cpp
    ${PROJECT_SOURCE_DIR}/tools/compose_command.cpp)
  target_include_directories(vantoris-compose PRIVATE ${PROJECT_SOURCE_DIR}/tools)
  target_link_libraries(vantoris-compose PRIVATE vantoris_core)
  add_custom_command(
    OUTPUT ${EMBED_DIR}/music.xm
    COMMAND vantoris-compose compose ${VANTORIS_MODULE} -o ${EMBED_DIR}/music.xm
    DEPENDS vantoris-compose ${VANTORIS_MODULE}
    COMMENT "Composing ${VANTORIS_MODULE}")
else()
  configure_file(${VANTORIS_MODULE} ${EMBED_DIR}/music.xm COPYONLY)
endif()
vantoris_embed(${EMBED_DIR}/show.bin productionData ${EMBED_DIR}/production_data.cpp)
vantoris_embed(${EMBED_DIR}/music.xm musicModule ${EMBED_DIR}/music_module.cpp)

add_library(vantoris_content STATIC ${EMBED_DIR}/production_data.cpp ${EMBED_DIR}/music_module.cpp)
target_include_directories(vantoris_content PUBLIC ${PROJECT_SOURCE_DIR}/src)
