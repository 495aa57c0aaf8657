# Tests that start the game or an X server each run in a /tmp of their own
# (tests/own_tmp.py: private mount and network namespaces), so that they
# run side by side with the real lock path /tmp/vrnh.pid and X servers of
# their own. Where no such namespace may be made here, they go without and
# take turns under one CTest lock instead, as the game's lock would have
# them: one line says so.
#
#   VRNH_OWN_TMP          the command prefix (empty in the fallback)
#   vrnh_starts_game(TEST...)  marks tests that start the game or Xvfb
#   -DVRNH_TESTS_OWN_TMP=OFF   the fallback, where namespaces would work too
option(VRNH_TESTS_OWN_TMP "Run each test that starts the game in a /tmp of its own" ON)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
if(VRNH_TESTS_OWN_TMP)
  execute_process(COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/own_tmp.py --probe
                  RESULT_VARIABLE vrnh_own_tmp_result ERROR_VARIABLE vrnh_own_tmp_why
                  ERROR_STRIP_TRAILING_WHITESPACE)
else()
  set(vrnh_own_tmp_result 1)
  set(vrnh_own_tmp_why "VRNH_TESTS_OWN_TMP is OFF")
endif()
if(vrnh_own_tmp_result EQUAL 0)
  set(VRNH_OWN_TMP ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/own_tmp.py
      --keep ${CMAKE_SOURCE_DIR} --keep ${CMAKE_BINARY_DIR} --)
else()
  message(STATUS "No /tmp of their own for the tests that start the game (${vrnh_own_tmp_why}): "
                 "they take turns under one lock")
  set(VRNH_OWN_TMP)
endif()

function(vrnh_starts_game)
  if(NOT VRNH_OWN_TMP)
    set_tests_properties(${ARGN} PROPERTIES RESOURCE_LOCK vrnh_lock)
  endif()
endfunction()
