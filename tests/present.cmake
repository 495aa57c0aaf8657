# The present in a real window, pixel for pixel at every scale: the unit
# tests' RealWindowPresent case run on a private Xvfb with SDL's X11
# driver, in a /tmp of its own for the X server.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME e2e.present_pixels
         COMMAND ${VRNH_OWN_TMP} ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/in_xvfb.py
                 $<TARGET_FILE:vrnh_unit_tests> --gtest_filter=RealWindowPresent.*)
set_tests_properties(e2e.present_pixels PROPERTIES LABELS e2e TIMEOUT 120)
vrnh_starts_game(e2e.present_pixels)
