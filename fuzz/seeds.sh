#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the seeds of every fuzz target in OUT/<target>/, afresh: containers and databases that
# kelvane-cli itself writes and databases of every kind from the fixture writer, all under the fuzz
# targets' own passwords (so that mutations reach past the key checks), command lines, and
# settings files.
# Usage: fuzz/seeds.sh KELVANE_CLI OUT
set -euo pipefail
cli=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$out"
mkdir -p "$out/fuzz_container" "$out/fuzz_pwdb" "$out/fuzz_cli_args" "$out/fuzz_settings"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The passwords fuzz_container.cpp and fuzz_pwdb.cpp open their inputs with.
printf 'fuzzpass\n' >"$tmp/pw"
printf 'fuzzmaster\n' >"$tmp/master"

# Containers of every method, around a block and a chunk long.
for i in $(seq 700); do printf 'kelvane fuzz seed\n'; done >"$tmp/pattern"
for method in 0 1 2 3 4; do
    for size in 0 1 8 100 10241; do
        head -c "$size" "$tmp/pattern" >"$tmp/f$method-$size"
        "$cli" encrypt --method "$method" --password-file "$tmp/pw" "$tmp/f$method-$size" >/dev/null
        mv "$tmp/f$method-$size.cry" "$out/fuzz_container/"
    done
done

# Containers that fail: a changed byte (damaged), cut short (truncated), another password.
d=$out/fuzz_container
python3 -c 'import sys; b = bytearray(open(sys.argv[1], "rb").read()); b[50] ^= 1; open(sys.argv[2], "wb").write(b)' \
    "$d/f1-100.cry" "$d/damaged.cry"
head -c 10000 "$d/f4-10241.cry" >"$d/truncated.cry"
printf 'otherpass\n' >"$tmp/other"
head -c 100 "$tmp/pattern" >"$tmp/other-password"
"$cli" encrypt --password-file "$tmp/other" "$tmp/other-password" >/dev/null
mv "$tmp/other-password.cry" "$d/"

# Databases as kelvane-cli stores passwords, and every kind the fixture writer makes.
for count in 1 3; do
    mkdir "$tmp/files$count"
    for i in $(seq "$count"); do echo "$i" >"$tmp/files$count/file-$i"; done
    "$cli" encrypt --keep --password-file "$tmp/pw" --keyfile "$tmp/db$count.key" --master-password-file "$tmp/master" \
        "$tmp/files$count"/file-* >/dev/null
    cp "$tmp/db$count.key" "$out/fuzz_pwdb/cli_$count.key"
done
python3 "$here/../tests/data/pwdb_make_fixtures.py" --seeds "$out/fuzz_pwdb" fuzzmaster

d=$out/fuzz_cli_args
printf 'encrypt\0--method=3xdes\0--keep\0a.txt' >"$d/encrypt"
printf 'decrypt\0-r\0--jobs=2\0--keyfile=db\0--master-password-file\0-\0dir' >"$d/decrypt"
printf 'info\0--\0-x.cry' >"$d/info"
printf 'verify\0--keyfile\0db\0a.cry' >"$d/verify"
printf 'rekey\0--method\0des\0--password-file\0-\0--new-password-file=new\0a.cry' >"$d/rekey"
printf 'keys\0remove\0--keyfile=db\0--master-password-file\0-\0--\0-name' >"$d/keys"
# Found by the fuzzer when rekey came: the harness did not know the command yet.
printf 'rekey\0-\0\0--\0\0\0oxry' >"$d/rekey-stdin"

d=$out/fuzz_settings
cp "$here/../data/crypt file.ini.in" "$d/default.ini"
printf '[Settings\\Options]\nMethod=9\nShowCry="1 "\n[Settings\\MasterPass]\nDir=\n' >"$d/odd.ini"
