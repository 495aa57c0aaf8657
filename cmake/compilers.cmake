# The oldest compilers the game is built and tested with: GCC 11 (the
# oldest GCC in CI) and clang 14. Below them the configuration stops with
# a message that says which compiler was found and which is needed, rather
# than failing later inside some source file.
set(VRNH_OLDEST_GCC 11)
set(VRNH_OLDEST_CLANG 14)

# Stops the configuration when the C++ compiler `id` (CMake's compiler id)
# at `version` is older than the oldest supported one of its family; warns
# about a family the game is not tested with.
function(vrnh_check_compiler id version)
  if(id STREQUAL "GNU")
    set(family GCC)
    set(oldest ${VRNH_OLDEST_GCC})
  elseif(id STREQUAL "Clang")
    set(family clang)
    set(oldest ${VRNH_OLDEST_CLANG})
  else()
    message(WARNING "The C++ compiler is ${id} ${version}; the game is built and tested with "
                    "GCC ${VRNH_OLDEST_GCC} or later and clang ${VRNH_OLDEST_CLANG} or later.")
    return()
  endif()
  if(version VERSION_LESS oldest)
    # The set-up knows which compiler this system has or can install.
    execute_process(COMMAND sh ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../scripts/setup advise-compiler
                    OUTPUT_VARIABLE advice OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(advice STREQUAL "")
      set(advice "install GCC ${VRNH_OLDEST_GCC} or later or clang ${VRNH_OLDEST_CLANG} or later "
                 "and configure a fresh build folder with it (CXX and CC)")
    endif()
    message(FATAL_ERROR "The C++ compiler is ${family} ${version}, older than the oldest supported "
                        "${family} ${oldest}: ${advice}.")
  endif()
endfunction()

# Run as a script (`cmake -DID=GNU -DVERSION=10.2 -P cmake/compilers.cmake`),
# the check judges the compiler it is told of.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  vrnh_check_compiler("${ID}" "${VERSION}")
endif()
