# The picture generator draws the same pictures on every run, and the
# pictures committed under data/gfx/ are what it draws. Pictures are
# compared decoded (size, palette, pixels), not byte for byte: another
# zlib compresses the same pixels into other bytes.
#
# Included by tests/CMakeLists.txt, this file adds the test; run with
# `cmake -P` by that test, it does the check.
if(CMAKE_SCRIPT_MODE_FILE)
  set(files set1A.png set2A.png set1B.png set2B.png set1C.png set1D.png
            logo.png title.png menu.png credits.png)
  file(REMOVE_RECURSE ${WORK})
  foreach(run first second)
    file(MAKE_DIRECTORY ${WORK}/${run})
    execute_process(COMMAND ${GENERATOR} ${WORK}/${run} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "the generator failed (${status})")
    endif()
  endforeach()
  foreach(name ${files})
    execute_process(COMMAND ${PYTHON} ${COMPARE} ${WORK}/first/${name} ${WORK}/second/${name}
                    RESULT_VARIABLE status OUTPUT_VARIABLE differs)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${name} differs between two runs: ${differs}")
    endif()
    if(NOT EXISTS ${COMMITTED}/${name})
      message(FATAL_ERROR "${name} is missing from ${COMMITTED}")
    endif()
    execute_process(COMMAND ${PYTHON} ${COMPARE} ${WORK}/first/${name} ${COMMITTED}/${name}
                    RESULT_VARIABLE status OUTPUT_VARIABLE differs)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR
              "${COMMITTED}/${name} is not what the generator draws (${differs}): run `make assets`")
    endif()
  endforeach()
  file(REMOVE_RECURSE ${WORK})
  return()
endif()

find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME pictures_are_reproducible
         COMMAND ${CMAKE_COMMAND} -DGENERATOR=$<TARGET_FILE:vrnh-pictures>
                 -DPYTHON=${Python3_EXECUTABLE} -DCOMPARE=${CMAKE_CURRENT_SOURCE_DIR}/same_pictures.py
                 -DWORK=${CMAKE_CURRENT_BINARY_DIR}/pictures_runs
                 -DCOMMITTED=${CMAKE_SOURCE_DIR}/data/gfx
                 -P ${CMAKE_CURRENT_LIST_FILE})
set_tests_properties(pictures_are_reproducible PROPERTIES LABELS system)

# The README's screenshot, drawn from today's pictures.
add_test(NAME readme_screenshot_is_current
         COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:vrnh-map> -DSOURCE=${CMAKE_SOURCE_DIR}
                 -DOUT=${CMAKE_CURRENT_BINARY_DIR}/readme-screenshot.png
                 -DPYTHON=${Python3_EXECUTABLE} -DCOMPARE=${CMAKE_CURRENT_SOURCE_DIR}/same_pictures.py
                 -DCOMMITTED=${CMAKE_SOURCE_DIR}/docs/screenshot.png
                 -P ${CMAKE_SOURCE_DIR}/scripts/readme_screenshot.cmake)
set_tests_properties(readme_screenshot_is_current PROPERTIES LABELS system)

# The comparison itself, on variants of a shipped picture.
add_test(NAME pictures_compare_decoded
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/same_pictures_check.py
                 ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/pictures_compare)
set_tests_properties(pictures_compare_decoded PROPERTIES LABELS system)

# The generator's own measure of the composed views: isolated pixels of the
# floor and ceiling printed per view, and a failure when a piece that must
# be solid holds the key colour.
add_test(NAME pictures_measure COMMAND $<TARGET_FILE:vrnh-pictures> --measure)
set_tests_properties(pictures_measure PROPERTIES LABELS system)
