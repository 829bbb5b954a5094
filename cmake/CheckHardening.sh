#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# hardening-check (Debian package devscripts) on the programs, as a packager's tools read them: PIE,
# stack protector, fortified functions, RELRO, immediate binding, control-flow protection; only what
# fails is printed. Usage: CheckHardening.sh COMPILER PROGRAM...
set -u
compiler=$1
shift
if ! command -v hardening-check >/dev/null; then
    echo "FAIL: hardening-check not found (Debian package devscripts)" >&2
    exit 1
fi
skip=()
# A program is marked for control-flow protection only when every object linked into it is, the C
# library's start files included. Where those carry no mark (Debian 12), no program linked there can
# have it, however its own code was compiled (-fcf-protection), and the check would fail for all of
# them; it counts wherever the start files are marked.
start=$("$compiler" -print-file-name=crt1.o)
if ! readelf -n "$start" 2>/dev/null | grep -q 'x86 feature: IBT, SHSTK'; then
    echo "note: $start carries no control-flow protection mark; that check is left out"
    skip=(--nocfprotection)
fi
hardening-check --quiet "${skip[@]}" "$@" && echo "hardening: OK"
