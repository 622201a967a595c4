# Run after a test executable is built (cmake -P): lists its cases and writes a
# CTest file that registers each suite as one or more runs of the executable
# (`--gtest_filter` naming the suite's cases), so the cases of a suite share one
# process start instead of paying it once each. A suite of more than PER_RUN
# cases is cut into parts of near-equal size so that no run grows long and the
# parts spread over the CTest jobs. GoogleTest still reports every case on its
# own line, and a failing run shows which case failed.
#
# The suites named in ALONE (cases that each start whole programs and take
# long already) keep a run per case, named after the case.
#
# With FAMILIES set, suites named <family>_<Name> (widgets_base_Toast,
# widgets_base_Time) run as one family (widgets_base), cut into parts the same
# way: many small suites of one file then share a process start too.
#
# Inputs: TEST_EXECUTABLE, TEST_WORKING_DIR, TEST_PREFIX, PER_RUN, ALONE,
# FAMILIES, LABELS, TIMEOUT, DISCOVERY_TIMEOUT, CTEST_FILE.

execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${TEST_WORKING_DIR}"
  TIMEOUT ${DISCOVERY_TIMEOUT}
  OUTPUT_VARIABLE listing
  RESULT_VARIABLE listed)
if(NOT listed EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${listed}):\n${listing}")
endif()

# A case name in a filter: '-' would start the negative patterns and ':' would
# separate patterns, so each becomes the one-character wildcard.
function(hv_filter_name out name)
  string(REGEX REPLACE "[-:]" "?" name "${name}")
  set(${out} "${name}" PARENT_SCOPE)
endfunction()

set(script "")
set(suites "")
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  if(line STREQUAL "" OR line MATCHES "^Running main\\(\\)")
    continue()
  endif()
  string(REGEX REPLACE " +#.*$" "" line "${line}")
  if(line MATCHES "^  +(.+)$")
    hv_filter_name(name "${CMAKE_MATCH_1}")
    list(APPEND "cases_${suite_id}" "${suite}.${name}")
  elseif(line MATCHES "^([^ ].*)\\.$")
    set(suite "${CMAKE_MATCH_1}")
    string(MAKE_C_IDENTIFIER "${suite}" suite_id)
    list(APPEND suites "${suite}")
    set("cases_${suite_id}" "")
  else()
    message(FATAL_ERROR "${TEST_EXECUTABLE}: unexpected line in the case list: '${line}'")
  endif()
endforeach()

string(REPLACE "," ";" alone "${ALONE}")

# The units of the runs: the suites, or with FAMILIES their families (a suite
# in ALONE, or one without a family name, stays a unit of its own).
set(units "")
foreach(suite IN LISTS suites)
  set(unit "${suite}")
  list(FIND alone "${suite}" alone_at)
  if(FAMILIES AND alone_at EQUAL -1 AND suite MATCHES "^(.+)_[^_]+$")
    set(unit "${CMAKE_MATCH_1}")
  endif()
  string(MAKE_C_IDENTIFIER "${unit}" unit_id)
  string(MAKE_C_IDENTIFIER "${suite}" suite_id)
  if(NOT DEFINED "unit_cases_${unit_id}")
    list(APPEND units "${unit}")
    set("unit_cases_${unit_id}" "")
    set("unit_suites_${unit_id}" "")
  endif()
  list(APPEND "unit_cases_${unit_id}" ${cases_${suite_id}})
  hv_filter_name(pattern "${suite}")
  list(APPEND "unit_suites_${unit_id}" "${pattern}.*")
endforeach()

foreach(unit IN LISTS units)
  string(MAKE_C_IDENTIFIER "${unit}" unit_id)
  set(cases ${unit_cases_${unit_id}})
  list(LENGTH cases count)
  set(per_run ${PER_RUN})
  list(FIND alone "${unit}" alone_at)
  if(alone_at GREATER -1)
    set(per_run 1)
  endif()
  math(EXPR parts "(${count} + ${per_run} - 1) / ${per_run}")
  foreach(part RANGE 1 ${parts})
    # Parts of near-equal size: part k takes cases [count*(k-1)/parts, count*k/parts).
    math(EXPR first "${count} * (${part} - 1) / ${parts}")
    math(EXPR last "${count} * ${part} / ${parts} - 1")
    if(per_run EQUAL 1)
      list(GET cases ${first} filter)
      set(name "${TEST_PREFIX}${filter}")
    elseif(parts EQUAL 1)
      string(REPLACE ";" ":" filter "${unit_suites_${unit_id}}")
      set(name "${TEST_PREFIX}${unit}")
    else()
      set(filter "")
      foreach(i RANGE ${first} ${last})
        list(GET cases ${i} one)
        string(APPEND filter ":${one}")
      endforeach()
      string(SUBSTRING "${filter}" 1 -1 filter)
      set(name "${TEST_PREFIX}${unit}.part${part}")
    endif()
    string(APPEND script
      "add_test([==[${name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==]"
      " LABELS [==[${LABELS}]==] TIMEOUT ${TIMEOUT})\n")
  endforeach()
endforeach()

file(WRITE "${CTEST_FILE}" "${script}")
