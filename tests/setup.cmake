# The set-up script in made-up systems: what it finds, the install line it
# prints per distribution family, and that it calls the package manager
# only as root on a system with apt.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME setup_finds_what_is_installed
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/setup_check.py
                 ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/setup_systems)
set_tests_properties(setup_finds_what_is_installed PROPERTIES LABELS system)
