# Helpers shared by every folder: warnings, libraries, tests and benchmarks.

set(VOQ_WARNINGS -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Wcast-align
    -Wunused -Woverloaded-virtual -Wnull-dereference -Wformat=2 -Wimplicit-fallthrough)

function(voq_warnings target)
  target_compile_options(${target} PRIVATE ${VOQ_WARNINGS})
  if(VOQ_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# voq_library(name [SIGNAL_PROCESSING] [BATCHED] SOURCES ... [DEPENDS ...] [PRIVATE_DEPENDS ...])
# SIGNAL_PROCESSING: the library's loops need -O3 (vectorised, unrolled), so
# RelWithDebInfo, which scripts/run and the tests build, compiles it as
# Release does and the programs run it as fast as scripts/bench measures it.
# The sanitizer builds (Debug) optimise it too: the checks stay in the code,
# and the tests that measure a room spend most of their time in these loops.
# BATCHED: compiled in batches of files with VOQ_BATCHES (its file-local
# names are unique across its sources).
function(voq_library name)
  cmake_parse_arguments(ARG "SIGNAL_PROCESSING;BATCHED" "" "SOURCES;DEPENDS;PRIVATE_DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS})
  voq_warnings(${name})
  if(ARG_SIGNAL_PROCESSING)
    target_compile_options(${name} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O3>)
    if(VOQ_SANITIZE)
      target_compile_options(${name} PRIVATE -O2)
    endif()
  endif()
  if(VOQ_BATCHES AND ARG_BATCHED)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VOQ_BATCH_SIZE})
  endif()
endfunction()

# voq_juce_pch(target ...): the framework's headers precompiled once for each
# target with many sources that include them. Not with VOQ_BATCHES: a batch
# reads the headers once for many sources, and making the precompiled header
# then takes more time than it saves.
function(voq_juce_pch)
  if(VOQ_BATCHES)
    return()
  endif()
  foreach(target ${ARGN})
    target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/juce/voq_juce_pch.h)
  endforeach()
endfunction()

# voq_test(name SOURCES ... DEPENDS ... [GUI] [BATCHED])
# One GoogleTest executable per folder; each test case is its own CTest entry,
# labelled unit or gui and with the executable's name (ctest -L name).
# GUI tests need a display: CTest runs each on a virtual display of its own
# (scripts/with-display), so that tests run side by side never take the
# keyboard focus from each other. scripts/test runs each GUI executable in
# shards instead (scripts/test-shards), from the list gui_test_executables. BATCHED: compiled in batches of files with
# VOQ_BATCHES (its file-local names are unique across its sources).
function(voq_test name)
  cmake_parse_arguments(ARG "GUI;BATCHED" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} voq_testsupport_gui GTest::gtest)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/with-display)
  else()
    target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} voq_testsupport GTest::gtest GTest::gtest_main)
  endif()
  target_compile_definitions(${name} PRIVATE
    VOQ_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VOQ_TEST_OUTPUT_DIR="${PROJECT_BINARY_DIR}/test-output")
  voq_warnings(${name})
  if(VOQ_BATCHES AND ARG_BATCHED)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VOQ_BATCH_SIZE})
    # GCC takes the batched files for headers and warns about fixtures
    # declared in their unnamed namespaces.
    target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
  set(labels unit ${name})
  if(ARG_GUI)
    set(labels gui ${name})
    set_property(GLOBAL APPEND PROPERTY VOQ_GUI_TEST_TARGETS ${name})
  else()
    set_property(GLOBAL APPEND PROPERTY VOQ_UNIT_TEST_TARGETS ${name})
  endif()
  # Listing the tests starts the executable (a GUI one on a display of its
  # own), which takes more than CTest's default 5 s under a sanitizer on a
  # loaded machine.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES NO_PRETTY_TYPES
    DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 300)
  # Labels are set after discovery: gtest_discover_tests passes one value per
  # property, a list of labels would be split.
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake @ONLY CONTENT [[
foreach(test IN LISTS @name@_TESTS)
  set_tests_properties("${test}" PROPERTIES LABELS "@labels@")
endforeach()
]])
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
endfunction()

# voq_sanitized_only(target): the GUI test executable reads what comes from
# outside (files, names, replies, datagrams), so scripts/test runs it under
# the sanitizers only, from the list sanitized_gui_test_executables.
function(voq_sanitized_only target)
  get_property(gui_targets GLOBAL PROPERTY VOQ_GUI_TEST_TARGETS)
  list(REMOVE_ITEM gui_targets ${target})
  set_property(GLOBAL PROPERTY VOQ_GUI_TEST_TARGETS ${gui_targets})
  set_property(GLOBAL APPEND PROPERTY VOQ_SANITIZED_GUI_TEST_TARGETS ${target})
endfunction()

# voq_benchmark(name SOURCES ... DEPENDS ...): built by default, never run by CTest;
# the main of voq_bench_support checks outputs and prints the table of ratios.
function(voq_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  if(NOT benchmark_FOUND)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} voq_bench_support)
  voq_warnings(${name})
endfunction()
