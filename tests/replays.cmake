# The recorded games of tests/replays/, each replayed headless under SDL's
# dummy driver against the log and the last screenshot it was recorded
# with (tests/e2e/recorded_games.py; `make replays` records them anew); and
# one game recorded in a real window and replayed at once. The game always
# takes /tmp/vrnh.pid: hence the resource lock.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(VRNH_RECORDED_GAMES_SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/e2e/recorded_games.py)
file(GLOB VRNH_RECORDED_GAMES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/replays/*.rec)
foreach(recording ${VRNH_RECORDED_GAMES})
  get_filename_component(recorded_game ${recording} NAME_WE)
  add_test(NAME replay.${recorded_game}
           COMMAND ${Python3_EXECUTABLE} ${VRNH_RECORDED_GAMES_SCRIPT}
                   --binary $<TARGET_FILE:vrnh> --source ${CMAKE_SOURCE_DIR}
                   check ${recorded_game})
  set_tests_properties(replay.${recorded_game} PROPERTIES
    LABELS e2e
    RESOURCE_LOCK vrnh_lock
    SKIP_RETURN_CODE 77
    TIMEOUT 60)
endforeach()

add_test(NAME e2e.recorded_in_a_window_replayed_headless
         COMMAND ${Python3_EXECUTABLE} ${VRNH_RECORDED_GAMES_SCRIPT}
                 --binary $<TARGET_FILE:vrnh> --wm-delete $<TARGET_FILE:wm_delete>
                 --x-capture $<TARGET_FILE:x_capture> --x-keys $<TARGET_FILE:x_keys>
                 --source ${CMAKE_SOURCE_DIR} live quick_doors_stairs_pit)
set_tests_properties(e2e.recorded_in_a_window_replayed_headless PROPERTIES
  LABELS e2e
  RESOURCE_LOCK vrnh_lock
  SKIP_RETURN_CODE 77
  TIMEOUT 90)

add_test(NAME e2e.recording_committed_on_every_end
         COMMAND ${Python3_EXECUTABLE} ${VRNH_RECORDED_GAMES_SCRIPT}
                 --binary $<TARGET_FILE:vrnh> --wm-delete $<TARGET_FILE:wm_delete>
                 --x-capture $<TARGET_FILE:x_capture> --x-keys $<TARGET_FILE:x_keys>
                 --source ${CMAKE_SOURCE_DIR} live every_end)
set_tests_properties(e2e.recording_committed_on_every_end PROPERTIES
  LABELS e2e
  RESOURCE_LOCK vrnh_lock
  SKIP_RETURN_CODE 77
  TIMEOUT 90)
