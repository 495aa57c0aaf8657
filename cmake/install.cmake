# What `cmake --install` (and `make install`) puts where, on the GNU
# directory layout: the game out of the user's PATH, the launcher and the
# level tool in bin/, the pictures and levels read-only in share/vrnh/data/,
# the desktop entry, icons, AppStream metainfo, man pages, licence and the
# level maker's documentation with its example levels.
# CMAKE_INSTALL_PREFIX and DESTDIR are honoured, also a prefix given only
# at install time (`cmake --install build --prefix DIR`): the files that
# name installed paths are written during the install itself, by
# cmake/install_generated.cmake.
include(GNUInstallDirs)

# The desktop's name for the game: desktop entry, icons and metainfo.
set(VRNH_APP_ID org.vornhelm.Vornhelm)
set(VRNH_HOMEPAGE "https://vornhelm.org/" CACHE STRING "The game's home page, named in the metainfo")
set(VRNH_SCREENSHOT_URL "https://vornhelm.org/screenshot.png"
    CACHE STRING "Where the metainfo's screenshot of the maze view is published")
option(VRNH_GAMES_DIRS
       "Install the launcher and the level tool in games/ and the data in share/games/vrnh/, as Debian places games"
       OFF)
if(VRNH_GAMES_DIRS)
  set(VRNH_INSTALL_BINDIR games)
  set(VRNH_INSTALL_DATADIR ${CMAKE_INSTALL_DATAROOTDIR}/games/vrnh)
else()
  set(VRNH_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR})
  set(VRNH_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/vrnh)
endif()
set(VRNH_INSTALL_LIBEXECDIR ${CMAKE_INSTALL_LIBEXECDIR}/vrnh)

# The game itself is started by the launcher, which gives it its working
# directory and sizes its window by the screen vrnh-screen reports; the
# level tool is the player's own.
install(TARGETS vrnh vrnh-screen RUNTIME DESTINATION ${VRNH_INSTALL_LIBEXECDIR})
install(TARGETS vrnh-map RUNTIME DESTINATION ${VRNH_INSTALL_BINDIR})
# The installed level tool draws a view from the installed pictures: the
# folder that holds data/, from the tool's own, the same under any prefix.
foreach(dir BINDIR DATADIR)
  set(full_${dir} ${VRNH_INSTALL_${dir}})
  if(NOT IS_ABSOLUTE ${full_${dir}})
    set(full_${dir} ${CMAKE_INSTALL_PREFIX}/${full_${dir}})
  endif()
endforeach()
file(RELATIVE_PATH game_from_bin ${full_BINDIR} ${full_DATADIR})
target_compile_definitions(vrnh_level_tools PRIVATE VRNH_GAME_FROM_BIN="${game_from_bin}")

# The game reads exactly these: the ten pictures and the two levels.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/gfx/ DESTINATION ${VRNH_INSTALL_DATADIR}/data/gfx
        FILES_MATCHING PATTERN "*.png")
install(FILES ${CMAKE_SOURCE_DIR}/data/maps/level0.map ${CMAKE_SOURCE_DIR}/data/maps/level1.map
        DESTINATION ${VRNH_INSTALL_DATADIR}/data/maps)

install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
# For the level maker: the form of a level text, and the example pairs
# that levels.md and the level tool's manual page point to.
install(FILES ${CMAKE_SOURCE_DIR}/docs/levels.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/maps/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
        FILES_MATCHING PATTERN "*.txt")

# The icon at the sizes desktops look for, drawn by the picture generator.
set(VRNH_ICON_SIZES 16 22 24 32 48 64 128 256)
set(icon_arguments)
set(icon_files)
foreach(size ${VRNH_ICON_SIZES})
  set(file ${CMAKE_BINARY_DIR}/icons/vrnh-${size}.png)
  list(APPEND icon_arguments --icon ${size} ${file})
  list(APPEND icon_files ${file})
  install(FILES ${file} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${VRNH_APP_ID}.png)
endforeach()
add_custom_command(OUTPUT ${icon_files}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons
                   COMMAND vrnh-pictures ${icon_arguments}
                   DEPENDS vrnh-pictures
                   COMMENT "Drawing the desktop icon")
add_custom_target(vrnh_icons ALL DEPENDS ${icon_files})

# The launcher, desktop entry, metainfo and man pages, from the templates
# in dist/, with the paths of this very install.
install(CODE "
  set(VRNH_SOURCE_DIR [[${CMAKE_SOURCE_DIR}]])
  set(VRNH_GENERATED_DIR [[${CMAKE_BINARY_DIR}/dist]])
  set(VRNH_VERSION [[${PROJECT_VERSION}]])
  set(VRNH_RELEASE_DATE [[${VRNH_RELEASE_DATE}]])
  set(VRNH_APP_ID [[${VRNH_APP_ID}]])
  set(VRNH_HOMEPAGE [[${VRNH_HOMEPAGE}]])
  set(VRNH_SCREENSHOT_URL [[${VRNH_SCREENSHOT_URL}]])
  set(VRNH_INSTALL_BINDIR [[${VRNH_INSTALL_BINDIR}]])
  set(VRNH_INSTALL_LIBEXECDIR [[${VRNH_INSTALL_LIBEXECDIR}]])
  set(VRNH_INSTALL_DATADIR [[${VRNH_INSTALL_DATADIR}]])
  set(VRNH_INSTALL_DATAROOTDIR [[${CMAKE_INSTALL_DATAROOTDIR}]])
  set(VRNH_INSTALL_MANDIR [[${CMAKE_INSTALL_MANDIR}]])
  set(VRNH_INSTALL_DOCDIR [[${CMAKE_INSTALL_DOCDIR}]])
  include([[${CMAKE_SOURCE_DIR}/cmake/install_generated.cmake]])
")
