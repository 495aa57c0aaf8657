# Runs COMMAND (a ;-list) in DIR and fails unless it ends with a status
# other than 0 and writes every line of the file EXPECTED (on its standard
# output or error).
#   cmake -DCOMMAND=... -DDIR=... -DEXPECTED=... -P expect_lines.cmake
execute_process(COMMAND ${COMMAND} WORKING_DIRECTORY ${DIR}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(status EQUAL 0)
  message(FATAL_ERROR "expected a failure status, got 0\n${out}${err}")
endif()
file(STRINGS ${EXPECTED} lines)
foreach(line IN LISTS lines)
  string(FIND "${out}${err}" "${line}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing line: ${line}\n--- output:\n${out}${err}")
  endif()
endforeach()
