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

# The same order at link level: no object of vrnh_lib uses a name that
# only a higher layer defines (a table filled in above is handed down at
# run time instead).
add_test(NAME link_layers
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/link_layers --nm ${CMAKE_NM}
                 --layers "$<TARGET_PROPERTY:vrnh_lib,VRNH_LAYERS>" "$<TARGET_OBJECTS:vrnh_lib>")
set_tests_properties(link_layers PROPERTIES LABELS system)

# The checker itself on three objects of two layers, the low one using the
# high one's table: it must fail and name that use, and no other.
add_library(link_layers_fixture OBJECT fixtures/link_layers/low/low.cpp
                                       fixtures/link_layers/low/low_table.cpp
                                       fixtures/link_layers/high/high.cpp)
add_test(NAME link_layers.finds_a_use_of_a_higher_layer
         COMMAND ${CMAKE_COMMAND}
                 "-DCOMMAND=${Python3_EXECUTABLE};${CMAKE_SOURCE_DIR}/scripts/link_layers;--nm;${CMAKE_NM};--layers;low\\;high;$<JOIN:$<TARGET_OBJECTS:link_layers_fixture>,\\;>"
                 -DDIR=${CMAKE_CURRENT_BINARY_DIR}
                 -DEXPECTED=${CMAKE_CURRENT_SOURCE_DIR}/fixtures/link_layers.expected
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/support/expect_lines.cmake)
set_tests_properties(link_layers.finds_a_use_of_a_higher_layer PROPERTIES LABELS system)
