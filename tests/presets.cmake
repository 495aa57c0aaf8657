# The build folders' presets as an older CMake gets them (scripts/preset).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME presets_read_alike
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/presets_check.py
                 ${CMAKE_SOURCE_DIR})
set_tests_properties(presets_read_alike PROPERTIES LABELS system)
