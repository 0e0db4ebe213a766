#!/usr/bin/env bash
# memotool lunar / solar: conversions, their text forms and their one-line errors.
set -u
tool=$1
failures=0

expect() { # expect OUTPUT ARGS...
    local want=$1; shift
    local got
    got=$("$tool" "$@" 2>/dev/null)
    local rc=$?
    if [[ $rc -ne 0 || "$got" != "$want" ]]; then
        echo "FAIL: memotool $* gave '$got' (exit $rc), expected '$want'"
        failures=$((failures + 1))
    fi
}

expect_error() { # expect_error ARGS...: exit 1, nothing on stdout, one line on stderr
    local out err rc
    out=$("$tool" "$@" 2>/tmp/calendar_test_err.$$)
    rc=$?
    err=$(cat /tmp/calendar_test_err.$$)
    rm -f /tmp/calendar_test_err.$$
    if [[ $rc -ne 1 || -n "$out" || $(printf '%s\n' "$err" | wc -l) -ne 1 || "$err" != memotool:* ]]; then
        echo "FAIL: memotool $* should fail with one line: exit $rc, out '$out', err '$err'"
        failures=$((failures + 1))
    fi
}

expect "2004-윤02-01(음)" lunar 2004-03-21
expect "2000-01-01(음)" lunar 2000-02-05
expect "1901-03-01(음)" lunar 1901-04-19
expect "2045-11-24(음)" lunar 2045-12-31
expect "1949-12-30(음)" lunar 1950-02-16
expect "2004-03-21" solar 2004-02-01 --leap
expect "2004-02-20" solar 2004-02-01
expect "1950-02-17" solar 1950-01-01
expect "1950-02-16" solar 1949-12-30
expect "2045-12-31" solar 2045-11-24

expect_error lunar 1901-04-18
expect_error lunar 2046-01-01
expect_error lunar 2004-02-30
expect_error lunar 2004-3-21
expect_error lunar
expect_error solar 2004-03-01 --leap
expect_error solar 2004-02-30 --leap
expect_error solar 2045-11-25
expect_error solar 1901-02-01
expect_error solar 2004-02-01 --leep
expect_error solar 2004-02-01 --leap extra

exit $((failures > 0))
