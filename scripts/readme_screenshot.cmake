# The README's screenshot: the first view of a game, from the start of the
# shipped level 0, drawn by the level tool through the game's own maze view
# and keypad from the pictures of data/gfx/, at the window scale 2. `make
# assets` writes it with the pictures; a test draws it anew and compares it
# with the committed one, so that it never shows pictures of the past.
#
#   cmake -DTOOL=vrnh-map -DSOURCE=DIR -DOUT=FILE [-DPYTHON=... -DCOMPARE=...
#         -DCOMMITTED=FILE] -P readme_screenshot.cmake
set(ENV{SDL_AUDIODRIVER} dummy)
execute_process(COMMAND ${TOOL} render data/maps/level0.map --view 1,10,NORTH --scale 2 -o ${OUT}
                WORKING_DIRECTORY ${SOURCE} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the level tool could not draw the screenshot (${status})")
endif()
if(COMMITTED)
  execute_process(COMMAND ${PYTHON} ${COMPARE} ${OUT} ${COMMITTED}
                  RESULT_VARIABLE status OUTPUT_VARIABLE differs)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${COMMITTED} is not what the pictures show now (${differs}): run `make assets`")
  endif()
endif()
