# The installed game (tests/install/install_cases.py): the install into a scratch
# DESTDIR first, then its validators, the launcher, the installed game
# played in a real window, the scale the launcher picks for the screen,
# the level tool's examples (its play in a real window), and the uninstall
# last; and an install of its own with the prefix ~/.local of a scratch
# home.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(VRNH_INSTALL_CASES ${CMAKE_CURRENT_SOURCE_DIR}/install/install_cases.py)
set(VRNH_INSTALL_WORK ${CMAKE_CURRENT_BINARY_DIR}/install_runs)
foreach(install_case install validators launcher play screen_scale level_examples play_levels
                     home_install uninstall)
  add_test(NAME install.${install_case}
           COMMAND ${VRNH_OWN_TMP} ${Python3_EXECUTABLE} ${VRNH_INSTALL_CASES} --build ${CMAKE_BINARY_DIR}
                   --work ${VRNH_INSTALL_WORK} ${install_case})
  set_tests_properties(install.${install_case} PROPERTIES
    LABELS system
    SKIP_RETURN_CODE 77
    TIMEOUT 120)
endforeach()
set_tests_properties(install.install PROPERTIES FIXTURES_SETUP vrnh_installed)
set_tests_properties(install.uninstall PROPERTIES FIXTURES_CLEANUP vrnh_installed)
set_tests_properties(install.validators install.launcher install.play install.screen_scale
  install.level_examples install.play_levels PROPERTIES FIXTURES_REQUIRED vrnh_installed)
# They start the game, which always takes /tmp/vrnh.pid, or Xvfb (home_install
# and level_examples stop it at its switches, before the lock); each case
# runs in a /tmp of its own.
vrnh_starts_game(install.launcher install.play install.screen_scale install.play_levels)
set_tests_properties(install.play install.screen_scale install.play_levels PROPERTIES LABELS e2e)
# They install from the one build folder.
set_tests_properties(install.install install.home_install install.uninstall PROPERTIES
  RESOURCE_LOCK vrnh_build_install)
