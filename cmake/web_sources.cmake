# The page's half of src/CMakeLists.txt (cmake/web.cmake): the layers'
# sources with the browser's backend of the devices layer, linked into
# vrnh.js and vrnh.wasm, beside the page and the game's data.
file(GLOB VRNH_WEB_BACKEND CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/devices/*_web.cpp)
# The files whose place a backend file takes.
list(REMOVE_ITEM VRNH_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/devices/sfx.cpp)
# The level tool's check, which the page runs on a shared pair.
set(VRNH_LEVEL_TOOLS ${PROJECT_SOURCE_DIR}/tools/vrnh-map)
set(VRNH_WEB_CHECK
  ${VRNH_LEVEL_TOOLS}/level_pair.cpp ${VRNH_LEVEL_TOOLS}/level_check.cpp
  ${VRNH_LEVEL_TOOLS}/level_files.cpp ${VRNH_LEVEL_TOOLS}/level_text_read.cpp
  ${VRNH_LEVEL_TOOLS}/level_text_records.cpp ${VRNH_LEVEL_TOOLS}/level_text_words.cpp
  ${VRNH_LEVEL_TOOLS}/level_text_write.cpp ${VRNH_LEVEL_TOOLS}/level_web.cpp)
add_executable(vrnh ${VRNH_SOURCES} ${VRNH_WEB_BACKEND} ${VRNH_WEB_CHECK} host/core_main.cpp)
target_include_directories(vrnh PRIVATE ${VRNH_LAYER_DIRS} ${VRNH_LEVEL_TOOLS}
                                        ${PROJECT_SOURCE_DIR}/web/include)
# Where an installed tool finds the installed game (cmake/install.cmake):
# the page has neither, and its check never asks.
target_compile_definitions(vrnh PRIVATE VRNH_GAME_FROM_BIN=".")
# The enlargement's vector code, through Emscripten's SSE headers on the
# wasm vector unit, which every browser of the last years has: its SSSE3
# shuffle is there whatever the processor, so the run-time test is true.
target_compile_options(vrnh PRIVATE -msimd128 -msse2 -mssse3 "-D__builtin_cpu_supports(feature)=1")
set(VRNH_WEB_SHELL ${PROJECT_SOURCE_DIR}/web/vrnh.js)
target_link_options(vrnh PRIVATE
  -sASYNCIFY -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1 -sFORCE_FILESYSTEM=1
  -sENVIRONMENT=web -sEXPORTED_RUNTIME_METHODS=[FS,callMain,ccall] -lidbfs.js
  "SHELL:--pre-js ${VRNH_WEB_SHELL}"
  "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/data/gfx@/data/gfx"
  "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/data/maps/level0.map@/data/maps/level0.map"
  "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/data/maps/level1.map@/data/maps/level1.map")
set_target_properties(vrnh PROPERTIES SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${VRNH_WEB_DIR}
  LINK_DEPENDS "${VRNH_WEB_SHELL}")
configure_file(${PROJECT_SOURCE_DIR}/web/index.html ${VRNH_WEB_DIR}/index.html COPYONLY)
