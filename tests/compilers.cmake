# The configuration's compiler check, judged on compilers of each family
# just below, at and above the oldest supported ones.
#
# Included by tests/CMakeLists.txt, this file adds the test; run with
# `cmake -P` by that test, it does the check.
if(CMAKE_SCRIPT_MODE_FILE)
  # id, version, expected status (0 passes, 1 stops), a text the output
  # must hold ("-" for none).
  set(cases
      "GNU|10.2.1|1|The C++ compiler is GCC 10.2.1, older than the oldest supported GCC 11"
      "GNU|11.0|0|-"
      "GNU|11.3.0|0|-"
      "GNU|12.2.0|0|-"
      "Clang|13.0.1|1|The C++ compiler is clang 13.0.1, older than the oldest supported clang 14"
      "Clang|14.0.6|0|-"
      "Clang|9.0|1|clang 9.0, older than"
      "Intel|2021.1|0|the game is built and tested with GCC 11 or later and clang 14 or later")
  foreach(entry ${cases})
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 id)
    list(GET fields 1 version)
    list(GET fields 2 expected)
    list(GET fields 3 text)
    execute_process(COMMAND ${CMAKE_COMMAND} -DID=${id} -DVERSION=${version} -P ${CHECK}
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    string(REGEX REPLACE "[ \n]+" " " out "${out}")
    if(NOT status EQUAL expected)
      message(SEND_ERROR "${id} ${version}: status ${status}, expected ${expected}: ${out}")
    endif()
    if(NOT text STREQUAL "-")
      string(FIND "${out}" "${text}" at)
      if(at EQUAL -1)
        message(SEND_ERROR "${id} ${version}: no \"${text}\" in: ${out}")
      endif()
    elseif(NOT out STREQUAL "" AND NOT out STREQUAL " ")
      message(SEND_ERROR "${id} ${version}: unexpected output: ${out}")
    endif()
  endforeach()
  return()
endif()

add_test(NAME compiler_check
         COMMAND ${CMAKE_COMMAND} -DCHECK=${CMAKE_SOURCE_DIR}/cmake/compilers.cmake
                 -P ${CMAKE_CURRENT_LIST_FILE})
set_tests_properties(compiler_check PROPERTIES LABELS system)
