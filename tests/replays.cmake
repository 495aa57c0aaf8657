# The recorded games of tests/replays/, each replayed headless under SDL's
# dummy driver against the log and the last screenshot it was recorded
# with (tests/e2e/recorded_games.py; `make replays` records them anew). The
# game always takes /tmp/vrnh.pid: each runs in a /tmp of its own.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(VRNH_RECORDED_GAMES_SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/e2e/recorded_games.py)
file(GLOB VRNH_RECORDED_GAMES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/replays/*.rec)
foreach(recording ${VRNH_RECORDED_GAMES})
  get_filename_component(recorded_game ${recording} NAME_WE)
  add_test(NAME replay.${recorded_game}
           COMMAND ${VRNH_OWN_TMP} ${Python3_EXECUTABLE} ${VRNH_RECORDED_GAMES_SCRIPT}
                   --binary $<TARGET_FILE:vrnh> --source ${CMAKE_SOURCE_DIR}
                   check ${recorded_game})
  set_tests_properties(replay.${recorded_game} PROPERTIES
    LABELS e2e
    SKIP_RETURN_CODE 77
    TIMEOUT 60)
  vrnh_starts_game(replay.${recorded_game})
endforeach()

# Games recorded in a real window and replayed at once: quick taps, the
# door's button, the stairs and the pit; and every way a recorded game ends.
foreach(live_game quick_taps_doors_stairs_pit every_end)
  add_test(NAME e2e.live_recording.${live_game}
           COMMAND ${VRNH_OWN_TMP} ${Python3_EXECUTABLE} ${VRNH_RECORDED_GAMES_SCRIPT}
                   --binary $<TARGET_FILE:vrnh> --wm-delete $<TARGET_FILE:wm_delete>
                   --x-capture $<TARGET_FILE:x_capture> --x-keys $<TARGET_FILE:x_keys>
                   --source ${CMAKE_SOURCE_DIR} live ${live_game})
  set_tests_properties(e2e.live_recording.${live_game} PROPERTIES
    LABELS e2e
    SKIP_RETURN_CODE 77
    TIMEOUT 90)
  vrnh_starts_game(e2e.live_recording.${live_game})
endforeach()
