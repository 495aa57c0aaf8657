# Run by `cmake --install` (see cmake/install.cmake): writes the files
# that name installed paths or the version from their templates in dist/,
# for the prefix of this install, and installs them. file(INSTALL) adds
# DESTDIR and records the files in the install manifest.

function(vrnh_full_path variable dir)
  if(IS_ABSOLUTE "${dir}")
    set(${variable} "${dir}" PARENT_SCOPE)
  else()
    set(${variable} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

vrnh_full_path(bindir "${VRNH_INSTALL_BINDIR}")
vrnh_full_path(libexecdir "${VRNH_INSTALL_LIBEXECDIR}")
vrnh_full_path(datadir "${VRNH_INSTALL_DATADIR}")
vrnh_full_path(datarootdir "${VRNH_INSTALL_DATAROOTDIR}")
vrnh_full_path(mandir "${VRNH_INSTALL_MANDIR}")
set(launcher "${bindir}/vrnh")
set(game "${libexecdir}/vrnh")
set(data "${datadir}/data")

# --- the launcher: a shell script; paths go in single quotes.
function(vrnh_sh_quote variable text)
  string(REPLACE "'" "'\\''" text "${text}")
  set(${variable} "'${text}'" PARENT_SCOPE)
endfunction()
file(RELATIVE_PATH game_from_bin "${bindir}" "${game}")
file(RELATIVE_PATH data_from_bin "${bindir}" "${data}")
vrnh_sh_quote(VRNH_SH_GAME "${game}")
vrnh_sh_quote(VRNH_SH_DATA "${data}")
vrnh_sh_quote(VRNH_SH_GAME_FROM_BIN "${game_from_bin}")
vrnh_sh_quote(VRNH_SH_DATA_FROM_BIN "${data_from_bin}")

# --- the desktop entry's Exec key: the launcher's full path, quoted by the
# desktop entry rules when it holds a reserved character.
set(VRNH_DESKTOP_EXEC "${launcher}")
if(VRNH_DESKTOP_EXEC MATCHES "[] \t\n\"'\\\\><~|&;$*?#()`[]")
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\\\\\1" VRNH_DESKTOP_EXEC "${VRNH_DESKTOP_EXEC}")
  set(VRNH_DESKTOP_EXEC "\"${VRNH_DESKTOP_EXEC}\"")
endif()
string(REPLACE "%" "%%" VRNH_DESKTOP_EXEC "${VRNH_DESKTOP_EXEC}")

# --- the metainfo: XML text (its entities end in a semicolon, which a
# CMake list would split, hence no table of replacements here).
function(vrnh_xml_escape variable text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  string(REPLACE "\"" "&quot;" text "${text}")
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()
vrnh_xml_escape(VRNH_XML_HOMEPAGE "${VRNH_HOMEPAGE}")
vrnh_xml_escape(VRNH_XML_SCREENSHOT_URL "${VRNH_SCREENSHOT_URL}")

# --- the man pages: roff text, where a backslash starts an escape and a
# plain hyphen may be set as a dash.
foreach(name LAUNCHER GAME DATA)
  string(TOLOWER ${name} path)
  string(REPLACE "\\" "\\e" text "${${path}}")
  string(REPLACE "-" "\\-" VRNH_MAN_${name} "${text}")
endforeach()

set(templates
    "vrnh.in|${bindir}|vrnh|PROGRAM"
    "vrnh.desktop.in|${datarootdir}/applications|${VRNH_APP_ID}.desktop|FILE"
    "vrnh.metainfo.xml.in|${datarootdir}/metainfo|${VRNH_APP_ID}.metainfo.xml|FILE"
    "vrnh.6.in|${mandir}/man6|vrnh.6|FILE"
    "vrnh-map.1.in|${mandir}/man1|vrnh-map.1|FILE")
# One folder per destination, so that two installs at once keep apart.
string(MD5 destination_key "$ENV{DESTDIR}|${CMAKE_INSTALL_PREFIX}")
set(generated "${VRNH_GENERATED_DIR}/${destination_key}")
file(MAKE_DIRECTORY "${generated}")
foreach(entry ${templates})
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 template)
  list(GET entry 1 destination)
  list(GET entry 2 name)
  list(GET entry 3 type)
  configure_file("${VRNH_SOURCE_DIR}/dist/${template}" "${generated}/${name}" @ONLY)
  file(INSTALL DESTINATION "${destination}" TYPE ${type} FILES "${generated}/${name}")
endforeach()
