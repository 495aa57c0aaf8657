# The end-to-end cases: the real game in Xvfb, driven by xdotool and by keys
# sent at exact times (x_keys), one CTest test per case (tests/e2e/cases.py
# lists their names; the cases_*.py files beside it hold them by topic). Each
# starts the real binary, which always takes /tmp/vrnh.pid, and its own Xvfb:
# each runs in a /tmp of its own (cmake/own_tmp.cmake).
find_package(X11 REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

add_executable(wm_delete ${CMAKE_CURRENT_SOURCE_DIR}/e2e/wm_delete.c)
target_include_directories(wm_delete PRIVATE ${X11_INCLUDE_DIR})
target_link_libraries(wm_delete PRIVATE ${X11_LIBRARIES})

# What the X server shows, read back: the library's own presenting checked.
add_executable(x_capture ${CMAKE_CURRENT_SOURCE_DIR}/e2e/x_capture.c)
target_include_directories(x_capture PRIVATE ${X11_INCLUDE_DIR})
target_link_libraries(x_capture PRIVATE ${X11_LIBRARIES})

# Keys at exact times through the X server's test extension.
if(NOT X11_XTest_FOUND)
  message(FATAL_ERROR "the X test extension's headers are missing (libxtst-dev): run make setup")
endif()
add_executable(x_keys ${CMAKE_CURRENT_SOURCE_DIR}/e2e/x_keys.c)
target_include_directories(x_keys PRIVATE ${X11_INCLUDE_DIR} ${X11_XTest_INCLUDE_PATH})
target_link_libraries(x_keys PRIVATE ${X11_XTest_LIB} ${X11_LIBRARIES})

set(VRNH_E2E_CASES_SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/e2e/cases.py)
file(GLOB VRNH_E2E_CASE_FILES ${CMAKE_CURRENT_SOURCE_DIR}/e2e/*.py)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VRNH_E2E_CASE_FILES})
execute_process(COMMAND ${Python3_EXECUTABLE} ${VRNH_E2E_CASES_SCRIPT} --list
                OUTPUT_VARIABLE VRNH_E2E_CASES OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE VRNH_E2E_LIST_RESULT)
if(NOT VRNH_E2E_LIST_RESULT EQUAL 0)
  message(FATAL_ERROR "cannot list the end-to-end cases")
endif()

foreach(e2e_case ${VRNH_E2E_CASES})
  add_test(NAME e2e.${e2e_case}
           COMMAND ${VRNH_OWN_TMP} ${Python3_EXECUTABLE} ${VRNH_E2E_CASES_SCRIPT}
                   --binary $<TARGET_FILE:vrnh> --wm-delete $<TARGET_FILE:wm_delete>
                   --x-capture $<TARGET_FILE:x_capture> --x-keys $<TARGET_FILE:x_keys>
                   --source ${CMAKE_SOURCE_DIR} --map-tool $<TARGET_FILE:vrnh-map> ${e2e_case})
  set_tests_properties(e2e.${e2e_case} PROPERTIES
    LABELS e2e
    SKIP_RETURN_CODE 77
    TIMEOUT 90)
  vrnh_starts_game(e2e.${e2e_case})
endforeach()

# The bursts tap 500 keys faster than the frames. A game or an X server
# kept from the processor for a few hundred milliseconds by the tests
# around it then gets more at once than SDL 1.2's event queue holds (127
# events), and a key is lost inside the library: CTest counts each burst
# as several tests, so fewer run beside it.
foreach(burst keypad_burst_10ms keypad_burst_25ms)
  set_tests_properties(e2e.${burst} PROPERTIES PROCESSORS 8)
endforeach()
