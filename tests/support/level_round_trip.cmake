# The level texts through the real tool: the shipped levels exported and
# imported again are the same files, and each pair of examples imports,
# checks as texts and as level files, and loads (dump reads with the
# game's reader). The check of a pair finds no problem but the squares of
# the kinds the game has no rule for (traps, teleporters, button squares),
# which the pair that shows every kind holds on purpose: its import is
# refused unless forced.
#   cmake -DTOOL=... -DOUT=... -DSOURCE=... -P level_round_trip.cmake
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed with ${status}\n${out}${err}")
  endif()
endfunction()

foreach(name level0 level1)
  run(${TOOL} export ${SOURCE}/data/maps/${name}.map -o ${OUT}/${name}.txt)
  run(${TOOL} import ${OUT}/${name}.txt -o ${OUT}/${name}.map)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/${name}.map
                          ${SOURCE}/data/maps/${name}.map RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "${name}: export then import changed the level file")
  endif()
endforeach()

file(GLOB pairs LIST_DIRECTORIES true ${SOURCE}/data/maps/examples/*)
list(LENGTH pairs count)
if(count EQUAL 0)
  message(FATAL_ERROR "no examples under ${SOURCE}/data/maps/examples")
endif()
function(check_pair)
  execute_process(COMMAND ${TOOL} check ${ARGN} OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX REPLACE "\n$" "" out "${out}")
  # The messages' own semicolons would split their lines as a list does.
  string(REPLACE ";" "," out "${out}")
  string(REPLACE "\n" ";" lines "${out}")
  set(without_rule 0)
  set(problems)
  foreach(line IN LISTS lines)
    if(line MATCHES ": '[T*o]' is a [a-z]+ \\(tile kind [578]\\), which the game has no rule for, ")
      math(EXPR without_rule "${without_rule} + 1")
      list(APPEND problems "${line}")
    elseif(NOT line MATCHES "(: note: |open squares reached from the start$|: no problems$| problems? found$)")
      message(FATAL_ERROR "check ${ARGN}: ${line}\n${out}${err}")
    endif()
  endforeach()
  if(without_rule GREATER 0 AND NOT out MATCHES "\n${without_rule} problems? found$")
    message(FATAL_ERROR "check ${ARGN} counts other problems:\n${out}${err}")
  endif()
  set(problems "${problems}" PARENT_SCOPE)
endfunction()

foreach(pair ${pairs})
  get_filename_component(name ${pair} NAME)
  file(MAKE_DIRECTORY ${OUT}/${name})
  check_pair(${pair}/level0.txt ${pair}/level1.txt)
  foreach(level level0 level1)
    # A level with what check reports is written only when forced.
    set(force)
    string(FIND "${problems}" "${pair}/${level}.txt:" reported)
    if(NOT reported EQUAL -1)
      execute_process(COMMAND ${TOOL} import ${pair}/${level}.txt -o ${OUT}/${name}/${level}.map
                      RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
      if(status EQUAL 0 OR EXISTS ${OUT}/${name}/${level}.map)
        message(FATAL_ERROR "import of ${pair}/${level}.txt wrote a level that check reports")
      endif()
      set(force --force)
    endif()
    run(${TOOL} import ${pair}/${level}.txt -o ${OUT}/${name}/${level}.map ${force})
    run(${TOOL} dump ${OUT}/${name}/${level}.map)
  endforeach()
  check_pair(${OUT}/${name}/level0.map ${OUT}/${name}/level1.map)
endforeach()
