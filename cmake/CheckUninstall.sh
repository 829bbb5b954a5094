#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# make install and make uninstall on this build, into a prefix of the test's own: everything the
# installation put there goes again, Kelvane's folders with it, and the MIME and desktop databases no
# longer know the type or the entry. Its own install manifest (the component's), so that a real
# installation's install_manifest.txt stays as it was.
# Usage: CheckUninstall.sh BUILD_FOLDER SOURCE_FOLDER
set -u
build=$1
source=$2
status=0
fail() {
    echo "FAIL: $*" >&2
    status=1
}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
manifest=$build/install_manifest_Unspecified.txt

out=$(cmake --install "$build" --component Unspecified --prefix "$prefix" 2>&1) || {
    echo "FAIL: cmake --install: $out" >&2
    exit 1
}
for installed in bin/kelvane bin/kelvane-cli share/mime/packages/kelvane.xml "share/kelvane/crypt file.ini"; do
    [ -e "$prefix/$installed" ] || fail "the installation has no $installed"
done
[ -n "$(grep -rl x-kelvane-crypt "$prefix/share/mime" --exclude-dir=packages)" ] ||
    fail "the installation did not bring the MIME database up to date"

out=$(cmake -DMANIFEST="$manifest" -P "$source/cmake/Uninstall.cmake" 2>&1) || fail "uninstall: $out"
while IFS= read -r path; do
    [ ! -e "$path" ] || fail "$path is still there"
done <"$manifest"
for folder in share/kelvane share/doc/kelvane; do
    [ ! -e "$prefix/$folder" ] || fail "$folder is still there"
done
# Only the databases the installation's update made may stay, without the type and the entry.
left=$(cd "$prefix" && find . -type f ! -path './share/mime/*' ! -path './share/applications/mimeinfo.cache')
[ -z "$left" ] || fail "left behind: $left"
known=$(grep -rl -e x-kelvane-crypt -e org.kelvane.kelvane "$prefix/share" 2>/dev/null)
[ -z "$known" ] || fail "the databases still name Kelvane: $known"

[ $status -eq 0 ] && echo "install and uninstall: OK"
exit $status
