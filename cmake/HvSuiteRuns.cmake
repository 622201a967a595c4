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
# With PACK <n>, neighbouring suites (or families) of at most n cases each share
# a run too: packed in order into runs of at most PER_RUN cases, each run named
# after what it holds joined by "+" (SelfUpdateForced+SelfUpdateDownload). A
# larger suite, or one in ALONE, stays a run (or runs) of its own; n picks the
# small ones so that a run of them stays short.
#
# Inputs: TEST_EXECUTABLE, TEST_WORKING_DIR, TEST_PREFIX, PER_RUN, ALONE,
# FAMILIES, PACK, LABELS, TIMEOUT, DISCOVERY_TIMEOUT, CTEST_FILE.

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

if(PACK)
  set(packed "")
  set(pack "")
  set(pack_count 0)
  # Closes the pack being filled: one unit stays itself, more become one unit.
  macro(hv_close_pack)
    list(LENGTH pack pack_units)
    if(pack_units EQUAL 1)
      list(APPEND packed ${pack})
    elseif(pack_units GREATER 1)
      string(REPLACE ";" "+" pack_name "${pack}")
      string(MAKE_C_IDENTIFIER "${pack_name}" pack_id)
      set("unit_cases_${pack_id}" "")
      set("unit_suites_${pack_id}" "")
      foreach(member IN LISTS pack)
        string(MAKE_C_IDENTIFIER "${member}" member_id)
        list(APPEND "unit_cases_${pack_id}" ${unit_cases_${member_id}})
        list(APPEND "unit_suites_${pack_id}" ${unit_suites_${member_id}})
      endforeach()
      list(APPEND packed "${pack_name}")
    endif()
    set(pack "")
    set(pack_count 0)
  endmacro()
  foreach(unit IN LISTS units)
    string(MAKE_C_IDENTIFIER "${unit}" unit_id)
    list(LENGTH "unit_cases_${unit_id}" count)
    list(FIND alone "${unit}" alone_at)
    if(alone_at GREATER -1 OR count GREATER PACK)
      hv_close_pack()
      list(APPEND packed "${unit}")
      continue()
    endif()
    math(EXPR total "${pack_count} + ${count}")
    if(total GREATER PER_RUN)
      hv_close_pack()
      set(total ${count})
    endif()
    list(APPEND pack "${unit}")
    set(pack_count ${total})
  endforeach()
  hv_close_pack()
  set(units ${packed})
endif()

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
    # A case in ALONE takes long: started early on a fresh tree (COST), it
    # does not run on alone at the end of the run.
    set(cost "")
    if(alone_at GREATER -1)
      set(cost " COST 50")
    endif()
    string(APPEND script
      "add_test([==[${name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==]"
      " LABELS [==[${LABELS}]==] TIMEOUT ${TIMEOUT}${cost})\n")
  endforeach()
endforeach()

file(WRITE "${CTEST_FILE}" "${script}")
