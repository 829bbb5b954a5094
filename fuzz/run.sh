#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs every fuzz target for FUZZ_SECONDS (default 60) from the seeds that seeds.sh makes with the
# kelvane-cli of the same build; the corpus grows across runs. Fails on the first finding, which is
# left in the artifacts folder.
# Usage: fuzz/run.sh BUILD_DIR
set -euo pipefail
build=$1
seconds=${FUZZ_SECONDS:-60}
here=$(cd "$(dirname "$0")" && pwd)
work=$build/fuzz-work
mkdir -p "$work/artifacts"
bash "$here/seeds.sh" "$build/bin/kelvane-cli" "$work/seeds"

status=0
for target in fuzz_container fuzz_pwdb fuzz_settings fuzz_cli_args; do
    dict=$here/${target#fuzz_}.dict
    corpus=$work/corpus-$target
    mkdir -p "$corpus"
    echo "== $target, $seconds s"
    if ! "$build/bin/$target" "$corpus" "$work/seeds/$target" -dict="$dict" -max_total_time="$seconds" \
        -timeout=30 -rss_limit_mb=2048 -max_len=12000 -print_final_stats=1 -artifact_prefix="$work/artifacts/$target-" \
        >"$work/$target.log" 2>&1; then
        tail -40 "$work/$target.log"
        status=1
    else
        grep -E "^stat::number_of_executed_units|^stat::average_exec_per_sec" "$work/$target.log" || true
    fi
done
exit $status
