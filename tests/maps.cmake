# The shipped level files and the level tool.
set(VRNH_MAPS_DIR ${CMAKE_SOURCE_DIR}/data/maps)
set(VRNH_FIXTURES_DIR ${CMAKE_CURRENT_SOURCE_DIR}/fixtures)

add_test(NAME maps.shipped_levels_check_clean
         COMMAND vrnh-map check ${VRNH_MAPS_DIR}/level0.map ${VRNH_MAPS_DIR}/level1.map)

add_test(NAME maps.shipped_levels_are_the_built_in_ones
         COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:vrnh-map>
                 -DOUT=${CMAKE_CURRENT_BINARY_DIR}/maps-rebuilt -DSHIPPED=${VRNH_MAPS_DIR}
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/support/rebuild_maps.cmake)

add_test(NAME maps.check_names_each_problem_of_a_broken_pair
         COMMAND ${CMAKE_COMMAND}
                 "-DCOMMAND=$<TARGET_FILE:vrnh-map>;check;broken_level0.map;broken_level1.map"
                 -DDIR=${VRNH_FIXTURES_DIR} -DEXPECTED=${VRNH_FIXTURES_DIR}/broken_levels.expected
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/support/expect_lines.cmake)

add_test(NAME maps.dump_draws_the_level
         COMMAND vrnh-map dump ${VRNH_MAPS_DIR}/level0.map)
set_tests_properties(maps.dump_draws_the_level PROPERTIES PASS_REGULAR_EXPRESSION
  "#D#D#D#D##P\\.\\.\\.#\\.\\.\\.##  9\n.*\\(1, 9\\) door: UID 0 type 19 orientation 0 stage 4.*\n      button: UID 0 type 30 enabled 1 visible 1\n")

add_test(NAME maps.tool_refuses_an_unreadable_file
         COMMAND vrnh-map dump ${VRNH_FIXTURES_DIR}/no-such-level.map)
set_tests_properties(maps.tool_refuses_an_unreadable_file PROPERTIES WILL_FAIL TRUE)

set_tests_properties(maps.shipped_levels_check_clean maps.shipped_levels_are_the_built_in_ones
                     maps.check_names_each_problem_of_a_broken_pair maps.dump_draws_the_level
                     maps.tool_refuses_an_unreadable_file
                     PROPERTIES LABELS "system;tool")
