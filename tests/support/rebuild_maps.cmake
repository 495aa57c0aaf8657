# Writes the built-in levels with `vrnh-map build-default` into OUT and
# fails unless they equal the shipped files under SHIPPED byte for byte.
#   cmake -DTOOL=... -DOUT=... -DSHIPPED=... -P rebuild_maps.cmake
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${TOOL} build-default ${OUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "build-default failed with ${status}")
endif()
foreach(name level0.map level1.map)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/${name} ${SHIPPED}/${name}
                  RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "${OUT}/${name} differs from ${SHIPPED}/${name}")
  endif()
endforeach()
