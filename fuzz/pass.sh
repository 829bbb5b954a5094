#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# One pass of a fuzz target over its seeds, as a test. Built with libFuzzer, the target mutates them
# in a corpus of its own (made and removed here) with the options given; built without it (the
# regular build), it runs each seed once. Fails when there is no seed.
# Usage: fuzz/pass.sh TARGET SEED_DIR [libFuzzer options...]
set -euo pipefail
target=$1
seeds=$2
shift 2
if [ -z "$(ls -A "$seeds" 2>/dev/null)" ]; then
    echo "no seeds in $seeds" >&2
    exit 1
fi
if [ $# -eq 0 ]; then
    exec "$target" "$seeds"
fi
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
"$target" "$corpus" "$seeds" "$@"
