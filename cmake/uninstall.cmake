# Removes what `cmake --install` put under DESTDIR and the prefix: the
# install is run once more into a scratch folder to learn its files, and
# exactly those are removed from the real place, then the folders of the
# game's own that are left empty. Nothing else is touched: not the
# players' folders, not a file the install did not write.
#
#   cmake -DBUILD=build [-DPREFIX=DIR] -P cmake/uninstall.cmake
if(NOT BUILD)
  message(FATAL_ERROR "usage: cmake -DBUILD=DIR [-DPREFIX=DIR] -P uninstall.cmake")
endif()
get_filename_component(BUILD "${BUILD}" ABSOLUTE)
if(NOT EXISTS "${BUILD}/cmake_install.cmake")
  message(FATAL_ERROR "${BUILD} is no configured build folder")
endif()
if(NOT PREFIX)
  file(STRINGS "${BUILD}/CMakeCache.txt" cached REGEX "^CMAKE_INSTALL_PREFIX:")
  string(REGEX REPLACE "^[^=]*=" "" PREFIX "${cached}")
endif()
get_filename_component(PREFIX "${PREFIX}" ABSOLUTE)

string(RANDOM LENGTH 12 scratch_key)
set(scratch "${BUILD}/uninstall-scratch-${scratch_key}")
file(REMOVE_RECURSE "${scratch}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${scratch}
                        ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot list what the install writes")
endif()

set(target "$ENV{DESTDIR}${PREFIX}")
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${scratch}${PREFIX}"
     "${scratch}${PREFIX}/*")
foreach(file ${installed})
  if(EXISTS "${target}/${file}" OR IS_SYMLINK "${target}/${file}")
    message(STATUS "Removing: ${target}/${file}")
    file(REMOVE "${target}/${file}")
  endif()
endforeach()

# The folders named after the game, deepest first, when nothing is left in
# them.
file(GLOB_RECURSE folders LIST_DIRECTORIES true RELATIVE "${scratch}${PREFIX}"
     "${scratch}${PREFIX}/*")
list(SORT folders)
list(REVERSE folders)
foreach(folder ${folders})
  if(IS_DIRECTORY "${scratch}${PREFIX}/${folder}" AND folder MATCHES "(^|/)vrnh(/|$)"
     AND IS_DIRECTORY "${target}/${folder}")
    file(GLOB left "${target}/${folder}/*" "${target}/${folder}/.*")
    if(NOT left)
      file(REMOVE_RECURSE "${target}/${folder}")
    endif()
  endif()
endforeach()
file(REMOVE_RECURSE "${scratch}")
