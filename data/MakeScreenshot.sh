#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The software centres' screenshot, made from the real window: kelvane started under Xvfb in a
# folder of sample files, some of them encrypted with kelvane-cli, with settings of its own (no tip of
# the day), and its window taken as a PNG once its picture no longer changes. Where a mount namespace
# can be had, the folder is in a /home of its own, so the window's folder tree shows nothing of this
# machine. Needs xvfb-run (Debian package xvfb), xdotool and import (imagemagick).
# Usage: MakeScreenshot.sh KELVANE KELVANE_CLI DEFAULT_SETTINGS OUTPUT.png
set -euo pipefail
self=$(realpath "$0")

case "${1:-}" in
--on-display)
    # Last part, on the virtual display: start the window, wait for it and take its picture.
    window=$2 documents=$3 shot=$4
    (cd "$documents" && exec "$window") &
    pid=$!
    trap 'kill $pid 2>/dev/null || true; wait $pid 2>/dev/null || true' EXIT
    id=$(timeout 60 xdotool search --sync --onlyvisible --name '^Kelvane' | head -n 1)
    [ -n "$id" ] || { echo "the window did not appear" >&2; exit 1; }
    # The lists fill and the icons load after the window is shown: take pictures until two in a row
    # are the same.
    previous=
    for _ in $(seq 1 40); do
        sleep 0.5
        import -window "$id" "$shot"
        current=$(md5sum <"$shot")
        [ "$current" = "$previous" ] && break
        previous=$current
    done
    exit 0
    ;;
--in-folder)
    # Middle part, with a /home of its own when MOUNT is 1: the sample folder in a user's home there,
    # the picture written to descriptor 3.
    mountHome=$2 work=$3
    documents=$work/home/Documents
    if [ "$mountHome" = 1 ]; then
        mount -t tmpfs -o mode=755 tmpfs /home
        documents=/home/alex/Documents
    fi
    mkdir -p "$documents"
    # A folder as a user has it: documents, and some of them already encrypted.
    cd "$documents"
    for name in "Budget 2026.ods" "Letter to the bank.odt" "Holiday photos.zip" "Notes.txt" "Contract.pdf" \
        "Tax return 2025.pdf" "Passwords.txt"; do
        head -c $((2000 + ${#name} * 997)) /dev/urandom >"$name"
    done
    printf 'sample-password\n' >"$work/password"
    "$work/bin/kelvane-cli" encrypt --password-file "$work/password" "Contract.pdf" "Tax return 2025.pdf" >/dev/null
    "$work/bin/kelvane-cli" encrypt --method 3xdes --password-file "$work/password" "Passwords.txt" >/dev/null
    touch -d '2026-12-01 09:30' ./*
    env -i PATH="$PATH" HOME="$(dirname "$documents")" KELVANE_SETTINGS="$work/settings.ini" LANG=C.UTF-8 \
        TMPDIR="$work" xvfb-run -a -s "-screen 0 1024x768x24" \
        bash "$self" --on-display "$work/bin/kelvane" "$documents" "$work/shot.png"
    cat "$work/shot.png" >&3
    exit 0
    ;;
esac

window=$(realpath "$1")
cli=$(realpath "$2")
defaults=$3
output=$(realpath -m "$4")
for tool in xvfb-run xdotool import; do
    command -v $tool >/dev/null || { echo "$tool not found (Debian packages xvfb, xdotool, imagemagick)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"
cp "$window" "$work/bin/kelvane"
cp "$cli" "$work/bin/kelvane-cli"
sed -e 's/^ShowTIP=1$/ShowTIP=0/' -e 's/^Width=583$/Width=760/' -e 's/^Height=456$/Height=520/' \
    "$defaults" >"$work/settings.ini"

# The sample folder in a /home of its own, where a mount namespace can be had.
mountHome=0
unshare --map-root-user --mount true 2>/dev/null && mountHome=1
run=(bash "$self" --in-folder "$mountHome" "$work")
[ "$mountHome" = 1 ] && run=(unshare --map-root-user --mount "${run[@]}")
"${run[@]}" 3>"$output.part"
[ -s "$output.part" ] || { echo "no screenshot was taken" >&2; exit 1; }
mv "$output.part" "$output"
echo "screenshot: $output"
