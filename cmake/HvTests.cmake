# hv_test_executable(<target> LIBS ...): tests/<target>/*_test.cpp -> <target>_tests,
# registered case by case with gtest_discover_tests. Unity build keeps CI compile time down.
# PREFIX <p> names every case "<p>.Suite.Case" so `ctest -R <p>` selects the executable.
find_package(GTest REQUIRED)
include(GoogleTest)

# Every test executable links the process watchdog (tests/support/process_watchdog.cpp):
# whatever a test process starts is ended when it goes, even when the run is killed.
# It starts the watchdog program (process_watchdog_main.cpp) before main().
add_executable(hv_test_watchdog_program ${CMAKE_SOURCE_DIR}/tests/support/process_watchdog_main.cpp)
target_link_libraries(hv_test_watchdog_program PRIVATE hv_warnings)
# Without the sanitizers: their start and exit checks cost more than the watchdog's work.
target_compile_options(hv_test_watchdog_program PRIVATE -fno-sanitize=all)
target_link_options(hv_test_watchdog_program PRIVATE -fno-sanitize=all)
add_library(hv_test_watchdog OBJECT ${CMAKE_SOURCE_DIR}/tests/support/process_watchdog.cpp)
target_include_directories(hv_test_watchdog PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(hv_test_watchdog PRIVATE hv_warnings)
target_compile_definitions(hv_test_watchdog PRIVATE HV_TEST_WATCHDOG_EXE="$<TARGET_FILE:hv_test_watchdog_program>")
add_dependencies(hv_test_watchdog hv_test_watchdog_program)

# hv_test_fast_start(<target>): a test program started many times (each case
# in a process of its own, or a whole-program suite split into several runs)
# is linked position-dependent, which skips relocating well over a million
# addresses at every start (a third of a short case). ThreadSanitizer keeps the
# position-independent form it expects.
function(hv_test_fast_start target)
  if(NOT HV_SANITIZE STREQUAL "thread")
    target_link_options(${target} PRIVATE -no-pie)
  endif()
endfunction()

# hv_test_suite_runs(<exe> PREFIX <p> PER_RUN <n> [ALONE <suite>...] LABELS ...): registers the cases
# of <exe> a suite at a time (see HvSuiteRuns.cmake) instead of a case at a time.
# For executables whose cases pay a long start each (a started context, a
# sanitizer start) and share nothing a case leaves behind: every case of such a
# suite must pass whatever ran before it in the same process.
function(hv_test_suite_runs exe)
  cmake_parse_arguments(A "PACK" "PREFIX;PER_RUN" "LABELS;ALONE" ${ARGN})
  string(REPLACE ";" "," _alone "${A_ALONE}")
  set(_base "${CMAKE_CURRENT_BINARY_DIR}/${exe}_suites")
  add_custom_command(TARGET ${exe} POST_BUILD
    BYPRODUCTS "${_base}_tests.cmake"
    COMMAND "${CMAKE_COMMAND}"
      -D "TEST_EXECUTABLE=$<TARGET_FILE:${exe}>"
      -D "TEST_WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR}"
      -D "TEST_PREFIX=${A_PREFIX}"
      -D "PER_RUN=${A_PER_RUN}"
      -D "PACK=${A_PACK}"
      -D "ALONE=${_alone}"
      -D "LABELS=${A_LABELS}"
      -D "TIMEOUT=120"
      -D "DISCOVERY_TIMEOUT=60"
      -D "CTEST_FILE=${_base}_tests.cmake"
      -P "${CMAKE_SOURCE_DIR}/cmake/HvSuiteRuns.cmake"
    VERBATIM)
  file(WRITE "${_base}_include.cmake"
    "if(EXISTS \"${_base}_tests.cmake\")\n  include(\"${_base}_tests.cmake\")\n"
    "else()\n  add_test(${exe}_NOT_BUILT ${exe}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_base}_include.cmake")
endfunction()

# SUITE_RUNS <n>: the cases run a suite at a time, at most <n> to a process
# (hv_test_suite_runs), but those of the suites in ALONE a case at a time;
# with PACK_SUITES, small neighbouring suites share a process up to <n> cases;
# without SUITE_RUNS, every case a case at a time.
function(hv_test_executable target)
  cmake_parse_arguments(A "PIE;PACK_SUITES" "PREFIX;SUITE_RUNS" "LIBS;LABELS;ALONE" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*_support.cpp)
  if(NOT _srcs)
    return()
  endif()
  set(_exe ${target}_tests)
  add_executable(${_exe} ${_srcs})
  # Tests are white-box: they may include the internal headers of what they test.
  target_include_directories(${_exe} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests ${HV_SOURCE_ROOTS})
  target_link_libraries(${_exe} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main hv_warnings hv_test_watchdog)
  set_target_properties(${_exe} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  # A test of what the shipped (position-independent) programs do stays PIE.
  if(NOT A_PIE)
    hv_test_fast_start(${_exe})
  endif()
  if(A_SUITE_RUNS)
    set(_prefix "")
    if(A_PREFIX)
      set(_prefix "${A_PREFIX}.")
    endif()
    set(_pack "")
    if(A_PACK_SUITES)
      set(_pack PACK)
    endif()
    hv_test_suite_runs(${_exe} ${_pack} PREFIX "${_prefix}" PER_RUN ${A_SUITE_RUNS} ALONE ${A_ALONE}
      LABELS ${target} ${A_LABELS})
    return()
  endif()
  set(_prefix "")
  if(A_PREFIX)
    set(_prefix TEST_PREFIX "${A_PREFIX}.")
  endif()
  gtest_discover_tests(${_exe} ${_prefix}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${target};${A_LABELS}" TIMEOUT 120)
endfunction()
