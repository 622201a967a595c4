#!/usr/bin/env bash
# What a failed run prints last (scripts/failed-test-output): the reasons of
# each failed entry, and no line of an entry that passed, from a CTest record
# laid out as CTest writes it.
#   failed_output_test.sh FAILED_TEST_OUTPUT
set -u
tool="$1"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0
check() {  # check WHAT CONDITION...
  local what=$1; shift
  if "$@"; then echo "ok   $what"; else echo "FAIL $what"; fail=1; fi
}

entry() {  # entry N NAME OUTPUT VERDICT
  printf '%s/3 Testing: %s\n%s/3 Test: %s\nCommand: "x"\nDirectory: /x\n"%s" start time: Dec 18 07:00 UTC\nOutput:\n----------------------------------------------------------\n%s\n<end of output>\nTest time =   1.00 sec\n----------------------------------------------------------\nTest %s.\n"%s" end time: Dec 18 07:00 UTC\n\n' \
    "$1" "$2" "$1" "$2" "$2" "$3" "$4" "$2"
}
{
  entry 1 suite.Passes $'[ RUN      ] S.P\n/x/p_test.cpp:1: Failure\nPASSED-ENTRY-LINE\n[       OK ] S.P' Passed
  entry 2 suite.FailsACheck $'[ RUN      ] S.F\nnoise\n/x/f_test.cpp:131: Failure\nExpected: (ended) >= (0), actual: -1 vs 0\nstale 1234; pid 1234 is not our back end\n[  FAILED  ] S.F (5000 ms)' Failed
  entry 3 suite.Aborts $'starting\n==9==ERROR: AddressSanitizer: heap-use-after-free on address 0x1\n#0 0x1 in f\nSUMMARY: AddressSanitizer: heap-use-after-free /x/a.cpp:3 in f' Failed
} >"$tmp/LastTest.log"
printf '2:suite.FailsACheck\n3:suite.Aborts\n' >"$tmp/LastTestsFailed.log"

out=$(bash "$tool" "$tmp" 5)
check "the tool ends well" [ $? = 0 ]
tail=$(printf '%s\n' "$out" | tail -n 8)
check "the last lines name the failed check" grep -q 'f_test.cpp:131: Failure' <<<"$tail"
check "the last lines carry the check's message" grep -q 'stale 1234; pid 1234 is not our back end' <<<"$tail"
check "the last lines carry the sanitizer's verdict" grep -q '^SUMMARY: AddressSanitizer: heap-use-after-free' <<<"$tail"
check "nothing of the entry that passed" bash -c '! grep -q PASSED-ENTRY-LINE <<<"$1"' _ "$out"
check "no record, nothing printed" [ -z "$(bash "$tool" "$tmp/none")" ]
exit "$fail"
