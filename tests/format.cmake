# The tree as `make format` leaves it (clang-format 14); skipped where
# there is no clang-format 14.
add_test(NAME format COMMAND ${CMAKE_COMMAND} -P ${CMAKE_SOURCE_DIR}/cmake/format.cmake)
set_tests_properties(format PROPERTIES LABELS system
                     SKIP_REGULAR_EXPRESSION "clang-format 14 not found")
