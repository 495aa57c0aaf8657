# The picture generator draws the same bytes on every run, and the
# pictures committed under data/gfx/ are what it draws.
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
    file(SHA256 ${WORK}/first/${name} first)
    file(SHA256 ${WORK}/second/${name} second)
    if(NOT first STREQUAL second)
      message(FATAL_ERROR "${name} differs between two runs")
    endif()
    if(NOT EXISTS ${COMMITTED}/${name})
      message(FATAL_ERROR "${name} is missing from ${COMMITTED}")
    endif()
    file(SHA256 ${COMMITTED}/${name} committed)
    if(NOT first STREQUAL committed)
      message(FATAL_ERROR "${COMMITTED}/${name} is not what the generator draws: run `make assets`")
    endif()
  endforeach()
  file(REMOVE_RECURSE ${WORK})
  return()
endif()

add_test(NAME pictures_are_reproducible
         COMMAND ${CMAKE_COMMAND} -DGENERATOR=$<TARGET_FILE:vrnh-pictures>
                 -DWORK=${CMAKE_CURRENT_BINARY_DIR}/pictures_runs
                 -DCOMMITTED=${CMAKE_SOURCE_DIR}/data/gfx
                 -P ${CMAKE_CURRENT_LIST_FILE})
set_tests_properties(pictures_are_reproducible PROPERTIES LABELS system)

# The generator's own measure of the composed views: isolated pixels of the
# floor and ceiling printed per view, and a failure when a piece that must
# be solid holds the key colour.
add_test(NAME pictures_measure COMMAND $<TARGET_FILE:vrnh-pictures> --measure)
set_tests_properties(pictures_measure PROPERTIES LABELS system)
