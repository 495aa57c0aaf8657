# The level texts through the real tool: the shipped levels exported and
# imported again are the same files, and each pair of examples imports,
# checks clean as texts and as level files, and loads (dump reads with the
# game's reader).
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
foreach(pair ${pairs})
  get_filename_component(name ${pair} NAME)
  file(MAKE_DIRECTORY ${OUT}/${name})
  run(${TOOL} check ${pair}/level0.txt ${pair}/level1.txt)
  foreach(level level0 level1)
    run(${TOOL} import ${pair}/${level}.txt -o ${OUT}/${name}/${level}.map)
    run(${TOOL} dump ${OUT}/${name}/${level}.map)
  endforeach()
  run(${TOOL} check ${OUT}/${name}/level0.map ${OUT}/${name}/level1.map)
endforeach()
