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

# Level texts.
add_test(NAME maps.texts_round_trip_and_examples_import
         COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:vrnh-map>
                 -DOUT=${CMAKE_CURRENT_BINARY_DIR}/maps-texts -DSOURCE=${CMAKE_SOURCE_DIR}
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/support/level_round_trip.cmake)

add_test(NAME maps.import_names_the_line_of_each_error
         COMMAND ${CMAKE_COMMAND}
                 "-DCOMMAND=$<TARGET_FILE:vrnh-map>;import;broken_level.txt;-o;${CMAKE_CURRENT_BINARY_DIR}/never.map"
                 -DDIR=${VRNH_FIXTURES_DIR} -DEXPECTED=${VRNH_FIXTURES_DIR}/broken_level.expected
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/support/expect_lines.cmake)

add_test(NAME maps.check_of_texts_names_their_lines
         COMMAND ${CMAKE_COMMAND}
                 "-DCOMMAND=$<TARGET_FILE:vrnh-map>;check;broken_text_level0.txt;${CMAKE_SOURCE_DIR}/data/maps/examples/gatehouse/level1.txt"
                 -DDIR=${VRNH_FIXTURES_DIR}
                 -DEXPECTED=${VRNH_FIXTURES_DIR}/broken_text_level0.expected
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/support/expect_lines.cmake)

# A level maker's mistakes, each in a text of its own: check flags it,
# import refuses it, both say it where it was made, in one line.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME maps.import_refuses_what_check_reports
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/level_faults.py
                 --tool $<TARGET_FILE:vrnh-map> --work ${CMAKE_CURRENT_BINARY_DIR}/level-faults)
set_tests_properties(maps.import_refuses_what_check_reports PROPERTIES LABELS "system;tool")

# The pictures of the shipped levels, and a view through the game's maze
# view from the game's own directory (it reads ./data/gfx/).
foreach(level level0 level1)
  add_test(NAME maps.render_${level}
           COMMAND vrnh-map render ${VRNH_MAPS_DIR}/${level}.map
                   -o ${CMAKE_CURRENT_BINARY_DIR}/${level}.png)
endforeach()
add_test(NAME maps.render_level1_of_the_pair
         COMMAND vrnh-map render ${VRNH_MAPS_DIR}/level0.map ${VRNH_MAPS_DIR}/level1.map
                 --level 1 -o ${CMAKE_CURRENT_BINARY_DIR}/level1-of-pair.png)
add_test(NAME maps.render_a_view
         COMMAND vrnh-map render ${VRNH_MAPS_DIR}/level0.map --view 1,10,NORTH
                 -o ${CMAKE_CURRENT_BINARY_DIR}/level0-view.png
         WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
set_tests_properties(maps.render_a_view PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy")

# A value out of range is named with its range, not taken for an unknown
# switch: NAME, the switch, its value, and what render says (a regular
# expression, "." for the semicolon a list cannot hold).
set(render_values
    scale_0 --scale 0 "--scale '0' is out of range. expected 1 to 4"
    scale_huge --scale 99999999999 "--scale '99999999999' is out of range. expected 1 to 4"
    level_5 --level 5 "--level '5' is out of range. expected 0 to 1"
    set_word --set two "--set 'two' is no number. expected 1 to 2")
set(render_value_tests)
while(render_values)
  list(POP_FRONT render_values name switch value said)
  add_test(NAME maps.render_names_the_range_${name}
           COMMAND vrnh-map render ${VRNH_MAPS_DIR}/level0.map ${VRNH_MAPS_DIR}/level1.map
                   --view 1,10,NORTH ${switch} ${value} -o ${CMAKE_CURRENT_BINARY_DIR}/never.png)
  set_tests_properties(maps.render_names_the_range_${name} PROPERTIES PASS_REGULAR_EXPRESSION
                       "^vrnh-map render: ${said}\n$")
  list(APPEND render_value_tests maps.render_names_the_range_${name})
endwhile()
set_tests_properties(${render_value_tests} PROPERTIES LABELS "system;tool")

set_tests_properties(maps.texts_round_trip_and_examples_import
                     maps.import_names_the_line_of_each_error maps.check_of_texts_names_their_lines
                     maps.render_level0 maps.render_level1 maps.render_level1_of_the_pair
                     PROPERTIES LABELS "system;tool")
# SDL's own set-up is no part of what the sanitizers' run looks at.
set_tests_properties(maps.render_a_view PROPERTIES LABELS system)
