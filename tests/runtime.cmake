# The real game's ways out under the dummy video driver: statuses and the
# lock file "/tmp/vrnh.pid" (hence the resource lock).
foreach(way_out bad_switch version missing_picture window_close hangup quit_signal)
  add_test(NAME runtime_${way_out}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/runtime_exits.sh $<TARGET_FILE:vrnh> ${way_out})
  set_tests_properties(runtime_${way_out} PROPERTIES
    LABELS system
    RESOURCE_LOCK vrnh_lock
    SKIP_RETURN_CODE 77
    TIMEOUT 60
    ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")
endforeach()
