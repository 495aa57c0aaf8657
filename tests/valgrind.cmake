# Short real sessions under valgrind's memcheck, failing on any error or
# definite leak it reports: the game itself up to the menu and closed
# (with and without the intro) and stopped by a missing picture, and the
# library in a long scripted session (the soak), the session tests, the
# level and team files and the recordings, damaged ones among them, and a
# game recorded and replayed, through the unit tests. tests/valgrind.supp holds only the system libraries' reports.
find_program(VALGRIND valgrind)
if(NOT VALGRIND)
  message(STATUS "valgrind not found: no memcheck tests")
  return()
endif()

set(VRNH_VALGRIND_SUPPRESSIONS ${CMAKE_CURRENT_SOURCE_DIR}/valgrind.supp)

foreach(way_out window_close full_run_close missing_picture)
  add_test(NAME memcheck_${way_out}
           COMMAND ${VRNH_OWN_TMP} bash ${CMAKE_CURRENT_SOURCE_DIR}/runtime_exits.sh $<TARGET_FILE:vrnh> ${way_out}
                   ${VRNH_VALGRIND_SUPPRESSIONS})
  set_tests_properties(memcheck_${way_out} PROPERTIES
    LABELS "system;valgrind"
    SKIP_RETURN_CODE 77
    TIMEOUT 120
    ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")
  vrnh_starts_game(memcheck_${way_out})
endforeach()

# Death tests are left out: each forks a child that stops through fatal.
add_test(NAME memcheck_soak_and_files
         COMMAND ${VALGRIND} --error-exitcode=99 --leak-check=full --show-leak-kinds=definite
                 --errors-for-leak-kinds=definite --suppressions=${VRNH_VALGRIND_SUPPRESSIONS}
                 $<TARGET_FILE:vrnh_unit_tests>
                 "--gtest_filter=Soak.*:Game.*:MapFile.*:TeamFile.*:RecordingFile.*:Replay.AReplayTakes*:Replay.AStopSignal*:-MapFile.SavingAnEmptySlot*")
set_tests_properties(memcheck_soak_and_files PROPERTIES
  LABELS valgrind
  TIMEOUT 120
  ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")
