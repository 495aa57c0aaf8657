# The browser build, configured by emcmake (Debian's emscripten): the game
# as a page. Its SDL 1.2 is the devices layer's own backend (web/include for
# the interface, src/devices/*_web.cpp), so no SDL, SDL_image, libpng or X
# library is looked for; the tools, tests and benchmarks are native only.
# The page, its script, its wasm and its data go into site/ of the build
# folder, which any static server can serve.
set(VRNH_WEB_DIR ${CMAKE_BINARY_DIR}/site)
add_subdirectory(src)
