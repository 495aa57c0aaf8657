# The shape of src/: files in the layer folders that src/CMakeLists.txt
# lists, named after their module, no include of a higher layer, no circle
# of modules, and HACKING.md's table matching the tree.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

add_test(NAME include_graph
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/include_graph ${CMAKE_SOURCE_DIR})
set_tests_properties(include_graph PROPERTIES LABELS system)

# The checker itself on a small tree with one fault of each kind: it must
# fail and name each.
add_test(NAME include_graph.finds_an_upward_include_a_circle_and_a_stray_file
         COMMAND ${CMAKE_COMMAND}
                 "-DCOMMAND=${Python3_EXECUTABLE};${CMAKE_SOURCE_DIR}/scripts/include_graph;${CMAKE_CURRENT_SOURCE_DIR}/fixtures/include_graph"
                 -DDIR=${CMAKE_CURRENT_SOURCE_DIR}
                 -DEXPECTED=${CMAKE_CURRENT_SOURCE_DIR}/fixtures/include_graph.expected
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/support/expect_lines.cmake)
set_tests_properties(include_graph.finds_an_upward_include_a_circle_and_a_stray_file PROPERTIES
  LABELS system)
