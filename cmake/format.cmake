# The C++ of the tree through clang-format 14 and the repository's
# .clang-format: with -DFIX=ON every file is rewritten in place (`make
# format`), else the script fails, naming the lines, on any file that
# is not formatted (the CTest test `format`). Without clang-format 14 it
# says so and does nothing: another release formats differently.
#   cmake [-DFIX=ON] -P cmake/format.cmake
get_filename_component(source_dir ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

set(clang_format)
foreach(candidate clang-format-14 clang-format)
  find_program(program_${candidate} NAMES ${candidate})
  if(program_${candidate})
    execute_process(COMMAND ${program_${candidate}} --version OUTPUT_VARIABLE version)
    if(version MATCHES "version 14\\.")
      set(clang_format ${program_${candidate}})
      break()
    endif()
  endif()
endforeach()
if(NOT clang_format)
  message("clang-format 14 not found: the formatting is not checked")
  return()
endif()

file(GLOB files RELATIVE ${source_dir}
     ${source_dir}/src/*/*.cpp ${source_dir}/src/*/*.h
     ${source_dir}/tests/*.cpp ${source_dir}/tests/support/*.cpp ${source_dir}/tests/support/*.h
     ${source_dir}/tests/fuzz/*.cpp ${source_dir}/tests/fuzz/*.h
     ${source_dir}/tools/*/*.cpp ${source_dir}/tools/*/*.h
     ${source_dir}/bench/*.cpp ${source_dir}/bench/*.h ${source_dir}/web/include/*.h ${source_dir}/web/include/SDL/*.h)
list(SORT files)
if(FIX)
  execute_process(COMMAND ${clang_format} -i ${files} WORKING_DIRECTORY ${source_dir}
                  RESULT_VARIABLE status)
else()
  execute_process(COMMAND ${clang_format} --dry-run --Werror ${files}
                  WORKING_DIRECTORY ${source_dir} RESULT_VARIABLE status)
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "clang-format: the files above are not formatted; `make format` formats them")
endif()
list(LENGTH files count)
message("${count} files formatted with ${clang_format}")
