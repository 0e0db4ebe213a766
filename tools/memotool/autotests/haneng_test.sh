#!/usr/bin/env bash
# memotool haneng: both directions, the forced ones, and the one-line errors.
set -u
tool=$1
source "$(dirname "$0")/testlib.sh"

check "Latin keys become Hangul" same "$("$tool" haneng dkssudgktpdy)" "안녕하세요"
check "Hangul becomes Latin keys" same "$("$tool" haneng 안녕하세요)" "dkssudgktpdy"
check "words are joined with one space" same "$("$tool" haneng rkqtdl ekfrrhrl)" "값이 닭고기"
check "forced towards Hangul" same "$("$tool" haneng --hangul "가 abc")" "가 뮻"
check "forced towards Latin" same "$("$tool" haneng --latin "abc 가")" "abc rk"
check "-- ends the options" same "$("$tool" haneng -- --latin)" "--ㅣㅁ샤ㅜ"

err=$("$tool" haneng "123 !" 2>&1 >/dev/null); rc=$?
check "nothing to convert fails with one line" matches "$rc:$err" '^1:memotool: nothing to convert'
err=$("$tool" haneng 2>&1 >/dev/null); rc=$?
check "no text fails with usage" matches "$rc:$err" '^1:memotool: usage: memotool haneng'

exit $((failures > 0))
