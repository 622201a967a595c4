# hv_test_executable(<target> LIBS ...): tests/<target>/*_test.cpp -> <target>_tests,
# registered case by case with gtest_discover_tests. Unity build keeps CI compile time down.
# PREFIX <p> names every case "<p>.Suite.Case" so `ctest -R <p>` selects the executable.
find_package(GTest REQUIRED)
include(GoogleTest)

# Every test executable links the process watchdog (tests/support/process_watchdog.cpp):
# whatever a test process starts is ended when it goes, even when the run is killed.
# It starts the watchdog program (process_watchdog_main.cpp) before main(). With it
# comes the test home (tests/support/test_home.cpp): HOME in a fresh folder of the
# test process, so no test writes into the home of whoever runs it.
add_executable(hv_test_watchdog_program ${CMAKE_SOURCE_DIR}/tests/support/process_watchdog_main.cpp)
target_include_directories(hv_test_watchdog_program PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(hv_test_watchdog_program PRIVATE hv_warnings)
# Without the sanitizers: their start and exit checks cost more than the watchdog's work.
target_compile_options(hv_test_watchdog_program PRIVATE -fno-sanitize=all)
target_link_options(hv_test_watchdog_program PRIVATE -fno-sanitize=all)
add_library(hv_test_watchdog OBJECT ${CMAKE_SOURCE_DIR}/tests/support/process_watchdog.cpp
            ${CMAKE_SOURCE_DIR}/tests/support/test_home.cpp)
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

# hv_test_suite_runs(<exe> PREFIX <p> PER_RUN <n> [FAMILIES] [PACK <m>] [ALONE <suite>...] LABELS ...): registers the cases
# of <exe> a suite at a time (see HvSuiteRuns.cmake) instead of a case at a time.
# For executables whose cases pay a long start each (a started context, a
# sanitizer start) and share nothing a case leaves behind: every case of such a
# suite must pass whatever ran before it in the same process.
function(hv_test_suite_runs exe)
  cmake_parse_arguments(A "FAMILIES" "PREFIX;PER_RUN;PACK" "LABELS;ALONE" ${ARGN})
  string(REPLACE ";" "," _alone "${A_ALONE}")
  set(_base "${CMAKE_CURRENT_BINARY_DIR}/${exe}_suites")
  add_custom_command(TARGET ${exe} POST_BUILD
    BYPRODUCTS "${_base}_tests.cmake"
    COMMAND "${CMAKE_COMMAND}"
      -D "TEST_EXECUTABLE=$<TARGET_FILE:${exe}>"
      -D "TEST_WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR}"
      -D "TEST_PREFIX=${A_PREFIX}"
      -D "PER_RUN=${A_PER_RUN}"
      -D "ALONE=${_alone}"
      -D "FAMILIES=${A_FAMILIES}"
      -D "PACK=${A_PACK}"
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
# with FAMILIES too, a family of suites at a time; with PACK <m>, neighbouring
# suites or families of at most m cases share a run (see HvSuiteRuns.cmake);
# without SUITE_RUNS, every case a case at a time.
function(hv_test_executable target)
  cmake_parse_arguments(A "PIE;FAMILIES" "PREFIX;SUITE_RUNS;PACK" "LIBS;LABELS;ALONE" ${ARGN})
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
    set(_modes "")
    if(A_FAMILIES)
      set(_modes FAMILIES)
    endif()
    if(A_PACK)
      list(APPEND _modes PACK ${A_PACK})
    endif()
    hv_test_suite_runs(${_exe} PREFIX "${_prefix}" PER_RUN ${A_SUITE_RUNS} ${_modes} ALONE ${A_ALONE}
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

# Whether scripts/private-net gives each entry a network of its own on this
# machine (the superuser, with unshare and ip): entries on the program's fixed
# ports then share nothing and run side by side; otherwise they take turns.
execute_process(COMMAND id -u OUTPUT_VARIABLE _hv_uid OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
execute_process(COMMAND unshare -n true RESULT_VARIABLE _hv_unshare OUTPUT_QUIET ERROR_QUIET)
find_program(_hv_ip ip)
if(_hv_uid STREQUAL "0" AND _hv_unshare EQUAL 0 AND _hv_ip)
  set(HV_PRIVATE_NET_ISOLATES ON)
else()
  set(HV_PRIVATE_NET_ISOLATES OFF)
endif()

# hv_hold_fixed_ports(<test> ...): the tests run in scripts/private-net on the
# program's fixed ports; they hold the lock program_fixed_ports where that
# gives them no network of their own.
function(hv_hold_fixed_ports)
  if(NOT HV_PRIVATE_NET_ISOLATES)
    set_tests_properties(${ARGN} PROPERTIES RESOURCE_LOCK program_fixed_ports)
  endif()
endfunction()

# hv_program_test_entries(<exe> PREFIX <p> LABELS ... [LOCK <name>] [DPI <d>] [RUNS <k>] SOURCES ...):
# one CTest entry per case (TEST or TEST_F line of the sources) of a test
# executable that starts whole programs, each on an X display
# (scripts/with-xvfb) and in a network (scripts/private-net) of its own,
# named <p>.<Case>. Every case starts programs for seconds: several in one
# entry grew past 30-45 s beside the other entries. LOCK names a CTest
# resource lock the entries hold; program_fixed_ports only where
# scripts/private-net gives no network of their own (hv_hold_fixed_ports). DPI gives the display a pixel density
# (192 is a display at 200 %); XFT_DPI gives the desktop's own DPI, the scale a
# desktop sets (the X resource Xft.dpi: 120 at 125 %). RUNS: each case is one of
# k runs alike (a program start each), the k entries <p>.<Case>.run<i>.
function(hv_program_test_entries exe)
  cmake_parse_arguments(A "" "PREFIX;LOCK;DPI;XFT_DPI;RUNS" "LABELS;SOURCES" ${ARGN})
  set(_display -screen 1920x1080x24)
  if(A_DPI)
    list(APPEND _display -dpi ${A_DPI})
  endif()
  if(A_XFT_DPI)
    list(APPEND _display -xft-dpi ${A_XFT_DPI})
  endif()
  set(_count 0)
  foreach(_src ${A_SOURCES})
    get_filename_component(_src ${_src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_src})
    file(STRINGS ${_src} _lines REGEX "^TEST(_F)?\\(")
    foreach(_line ${_lines})
      if(NOT _line MATCHES "^TEST(_F)?\\(([A-Za-z0-9_]+), *([A-Za-z0-9_]+)\\)")
        message(FATAL_ERROR "${_src}: a case line that names no suite and case: ${_line}")
      endif()
      set(_filter --gtest_filter=${CMAKE_MATCH_2}.${CMAKE_MATCH_3})
      set(_names ${A_PREFIX}.${CMAKE_MATCH_3})
      if(A_RUNS)
        set(_names "")
        foreach(_run RANGE 1 ${A_RUNS})
          list(APPEND _names ${A_PREFIX}.${CMAKE_MATCH_3}.run${_run})
        endforeach()
      endif()
      foreach(_name ${_names})
        add_test(NAME ${_name}
          COMMAND ${CMAKE_SOURCE_DIR}/scripts/private-net
                  ${CMAKE_SOURCE_DIR}/scripts/with-xvfb ${_display} $<TARGET_FILE:${exe}> ${_filter})
        # The program, its back end and browser stand-ins and the display are
        # busy at once: the entry takes two of the run's slots. COST starts these
        # entries first on a fresh tree: left to the end they ran with little
        # beside them and made the run longer.
        set_tests_properties(${_name} PROPERTIES LABELS "${A_LABELS}" PROCESSORS 2 COST 100 TIMEOUT 600)
        if(A_LOCK STREQUAL "program_fixed_ports")
          hv_hold_fixed_ports(${_name})
        elseif(A_LOCK)
          set_tests_properties(${_name} PROPERTIES RESOURCE_LOCK ${A_LOCK})
        endif()
      endforeach()
      math(EXPR _count "${_count} + 1")
    endforeach()
  endforeach()
  if(_count EQUAL 0)
    message(FATAL_ERROR "${exe}: no case found in ${A_SOURCES}")
  endif()
endfunction()

# hv_screen_test_parts(<exe> NAME <n> PARTS <p> SCREEN <WxHxD> [DPI <d>] [XFT_DPI <d>] [FIXED_PORTS] TIMEOUT <s>
#                      LABELS ... ENVIRONMENT ...):
# one run of a screens test program (one program serving many windows), split
# into p parts (GoogleTest shards) that run side by side as the CTest entries
# <n>.part0 .. <n>.part<p-1>, each on an X display of its own
# (scripts/with-xvfb) of that screen and density, and of the desktop's own DPI
# where XFT_DPI gives one, so that no entry grows long.
# FIXED_PORTS: the windows listen on the program's fixed ports (the bridge's),
# so each part runs in a network of its own (scripts/private-net), or holds
# the lock program_fixed_ports where that gives none (hv_hold_fixed_ports).
function(hv_screen_test_parts exe)
  cmake_parse_arguments(A "FIXED_PORTS" "NAME;PARTS;SCREEN;DPI;XFT_DPI;TIMEOUT" "LABELS;ENVIRONMENT" ${ARGN})
  set(_net "")
  if(A_FIXED_PORTS)
    set(_net ${CMAKE_SOURCE_DIR}/scripts/private-net)
  endif()
  set(_display -screen ${A_SCREEN})
  if(A_DPI)
    list(APPEND _display -dpi ${A_DPI})
  endif()
  if(A_XFT_DPI)
    list(APPEND _display -xft-dpi ${A_XFT_DPI})
  endif()
  math(EXPR _last "${A_PARTS} - 1")
  foreach(_part RANGE ${_last})
    set(_case ${A_NAME}.part${_part})
    add_test(NAME ${_case} COMMAND ${_net} ${CMAKE_SOURCE_DIR}/scripts/with-xvfb ${_display} $<TARGET_FILE:${exe}>)
    # Each part takes ten seconds or more: started early on a fresh tree (COST).
    set_tests_properties(${_case} PROPERTIES LABELS "${A_LABELS}" TIMEOUT ${A_TIMEOUT} COST 50
      ENVIRONMENT "${A_ENVIRONMENT};GTEST_TOTAL_SHARDS=${A_PARTS};GTEST_SHARD_INDEX=${_part}")
    if(A_FIXED_PORTS)
      hv_hold_fixed_ports(${_case})
    endif()
  endforeach()
endfunction()
