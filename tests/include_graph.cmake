# The shape of src/: no include of a higher layer, no circle of modules,
# and HACKING.md's layer list and module table matching the tree.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

add_test(NAME include_graph
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/include_graph ${CMAKE_SOURCE_DIR})
set_tests_properties(include_graph PROPERTIES LABELS system)

# The checker itself on a small tree with one fault of each kind.
add_test(NAME include_graph.finds_an_upward_include_and_a_circle
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/include_graph
                 ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/include_graph)
set_tests_properties(include_graph.finds_an_upward_include_and_a_circle PROPERTIES
  LABELS system
  PASS_REGULAR_EXPRESSION
  "circles: 1\n.*FAIL: low.cpp \\(low\\) includes high.h of the higher layer high\nFAIL: circle of includes: left, right\n")
