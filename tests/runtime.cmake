# The real game's ways out under the dummy video driver: statuses and the
# lock file "/tmp/vrnh.pid", each in a /tmp of its own.
foreach(way_out bad_switch version missing_picture window_close hangup quit_signal)
  add_test(NAME runtime_${way_out}
           COMMAND ${VRNH_OWN_TMP} bash ${CMAKE_CURRENT_SOURCE_DIR}/runtime_exits.sh $<TARGET_FILE:vrnh> ${way_out})
  set_tests_properties(runtime_${way_out} PROPERTIES
    LABELS system
    SKIP_RETURN_CODE 77
    TIMEOUT 60
    ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")
  vrnh_starts_game(runtime_${way_out})
endforeach()
