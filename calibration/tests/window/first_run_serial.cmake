# The first-run tests type into the program's window as a user does; the
# keyboard focus is one for the whole display, so no other GUI test runs
# beside them.
foreach(test IN LISTS voq_calibration_window_tests_TESTS)
  if(test MATCHES "^FirstRun")
    set_tests_properties("${test}" PROPERTIES RUN_SERIAL TRUE)
  endif()
endforeach()
