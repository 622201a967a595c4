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
# With PACK on, small suites that follow one another in the listing share a
# run while their cases together stay within PER_RUN (named after its suites,
# joined by '+'): a suite of two cases no longer pays a process start of its
# own. The cases still run in the listing's order, as in a run of the whole
# executable.
#
# Inputs: TEST_EXECUTABLE, TEST_WORKING_DIR, TEST_PREFIX, PER_RUN, PACK, ALONE,
# LABELS, TIMEOUT, DISCOVERY_TIMEOUT, CTEST_FILE.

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

function(hv_add_run name filter)
  string(APPEND script
    "add_test([==[${name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==]"
    " LABELS [==[${LABELS}]==] TIMEOUT ${TIMEOUT})\n")
  set(script "${script}" PARENT_SCOPE)
endfunction()

# The suites packed so far (PACK), their filter and their number of cases.
set(pack_name "")
set(pack_filter "")
set(pack_count 0)
macro(hv_flush_pack)
  if(pack_count GREATER 0)
    hv_add_run("${TEST_PREFIX}${pack_name}" "${pack_filter}")
  endif()
  set(pack_name "")
  set(pack_filter "")
  set(pack_count 0)
endmacro()

foreach(suite IN LISTS suites)
  string(MAKE_C_IDENTIFIER "${suite}" suite_id)
  set(cases ${cases_${suite_id}})
  list(LENGTH cases count)
  set(per_run ${PER_RUN})
  string(REPLACE "," ";" alone "${ALONE}")
  list(FIND alone "${suite}" alone_at)
  if(alone_at GREATER -1)
    set(per_run 1)
  endif()
  if(PACK AND per_run GREATER 1 AND count LESS_EQUAL per_run)
    math(EXPR packed "${pack_count} + ${count}")
    if(packed GREATER per_run)
      hv_flush_pack()
    endif()
    hv_filter_name(filter "${suite}")
    if(pack_count GREATER 0)
      string(APPEND pack_name "+")
      string(APPEND pack_filter ":")
    endif()
    string(APPEND pack_name "${suite}")
    string(APPEND pack_filter "${filter}.*")
    math(EXPR pack_count "${pack_count} + ${count}")
    continue()
  endif()
  hv_flush_pack()
  math(EXPR parts "(${count} + ${per_run} - 1) / ${per_run}")
  foreach(part RANGE 1 ${parts})
    # Parts of near-equal size: part k takes cases [count*(k-1)/parts, count*k/parts).
    math(EXPR first "${count} * (${part} - 1) / ${parts}")
    math(EXPR last "${count} * ${part} / ${parts} - 1")
    if(per_run EQUAL 1)
      list(GET cases ${first} filter)
      set(name "${TEST_PREFIX}${filter}")
    elseif(parts EQUAL 1)
      hv_filter_name(filter "${suite}")
      set(filter "${filter}.*")
      set(name "${TEST_PREFIX}${suite}")
    else()
      set(filter "")
      foreach(i RANGE ${first} ${last})
        list(GET cases ${i} one)
        string(APPEND filter ":${one}")
      endforeach()
      string(SUBSTRING "${filter}" 1 -1 filter)
      set(name "${TEST_PREFIX}${suite}.part${part}")
    endif()
    hv_add_run("${name}" "${filter}")
  endforeach()
endforeach()
hv_flush_pack()

file(WRITE "${CTEST_FILE}" "${script}")
