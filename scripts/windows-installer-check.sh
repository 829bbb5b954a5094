#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows installer under wine, as a user's silent installation would go: it installs
# kelvane-cli.exe in Program Files with its uninstaller, lists it among the installed programs and
# adds the folder to the system's PATH; the installed program runs (--version), stripped, with its
# version resource and its manifest; the uninstaller takes all of it away again, the PATH entry too,
# and leaves the rest of the PATH as it was. Installed with /NOPATH, the PATH is never touched.
# Usage: WINEPREFIX=... windows-installer-check.sh kelvane-cli-VERSION-setup.exe
set -u
setup=$(realpath "$1")
version=$(basename "$setup" | sed -n 's/^kelvane-cli-\(.*\)-setup\.exe$/\1/p')
status=0
fail() {
    echo "FAIL: $*" >&2
    status=1
}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
: "${WINEPREFIX:?WINEPREFIX names the wine prefix to install into}"
[ -n "$version" ] || { echo "FAIL: $setup is not named kelvane-cli-VERSION-setup.exe" >&2; exit 1; }
wine=$(command -v wine || command -v wine64)
folder='C:\Program Files\Kelvane'
uninstallKey='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kelvane'
environmentKey='HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment'

# The value's data as `reg query` prints it, or nothing.
reg_value() { # KEY NAME
    "$wine" reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}
# wine returns when the program it started has; the uninstaller hands its work to a copy of itself,
# so each step waits for the prefix's last process.
run() {
    "$wine" "$@"
    local result=$?
    wineserver -w
    return $result
}

pathBefore=$(reg_value "$environmentKey" Path)
[ -n "$pathBefore" ] || fail "the prefix has no system PATH to begin with"

run "$setup" /S || fail "the installer failed"
installed=$(winepath -u "$folder" 2>/dev/null)
for file in kelvane-cli.exe uninstall.exe COPYING.txt README.md; do
    [ -f "$installed/$file" ] || fail "no $file in $folder"
done
[ "$(reg_value "$uninstallKey" DisplayVersion)" = "$version" ] || fail "not listed among the installed programs"
path=$(reg_value "$environmentKey" Path)
[ "$path" = "$pathBefore;$folder" ] || fail "the PATH is '$path', expected '$pathBefore;$folder'"
# Nothing registered for .cry: the window, which would open them, is not part of it.
"$wine" reg query 'HKLM\Software\Classes\.cry' >/dev/null 2>&1 && fail ".cry was registered"

out=$(cd "$installed" && "$wine" "$folder\\kelvane-cli.exe" --version 2>&1 | tr -d '\r')
[ "$out" = "kelvane-cli $version" ] || fail "the installed kelvane-cli --version says '$out'"
exe=$installed/kelvane-cli.exe
if x86_64-w64-mingw32-objdump -h "$exe" | grep -q -e '\.debug' -e '\.symtab'; then
    fail "the installed program is not stripped"
fi
[ -z "$(x86_64-w64-mingw32-nm "$exe" 2>/dev/null)" ] || fail "the installed program still has symbols"
strings -e l "$exe" | grep -qx "$version" || fail "no version resource with $version"
strings -e l "$exe" | grep -qx "ProductVersion" || fail "no version resource"
strings "$exe" | grep -q '<longPathAware[^>]*>true</longPathAware>' || fail "the manifest does not ask for long paths"
strings "$exe" | grep -q '<activeCodePage[^>]*>UTF-8</activeCodePage>' || fail "the manifest does not ask for UTF-8"

run "$folder\\uninstall.exe" /S || fail "the uninstaller failed"
[ ! -e "$installed" ] || fail "$folder is still there: $(ls -A "$installed")"
[ -z "$(reg_value "$uninstallKey" DisplayName)" ] || fail "still listed among the installed programs"
path=$(reg_value "$environmentKey" Path)
[ "$path" = "$pathBefore" ] || fail "the PATH is '$path' after uninstalling, expected '$pathBefore'"

# Without the PATH entry (the box unticked, /NOPATH when silent) the PATH is never touched.
run "$setup" /S /NOPATH || fail "the installer failed with /NOPATH"
[ -f "$installed/kelvane-cli.exe" ] || fail "/NOPATH: no kelvane-cli.exe in $folder"
path=$(reg_value "$environmentKey" Path)
[ "$path" = "$pathBefore" ] || fail "/NOPATH: the PATH is '$path', expected '$pathBefore'"
run "$folder\\uninstall.exe" /S || fail "the uninstaller failed after /NOPATH"
[ ! -e "$installed" ] || fail "/NOPATH: $folder is still there after uninstalling"
path=$(reg_value "$environmentKey" Path)
[ "$path" = "$pathBefore" ] || fail "/NOPATH: the PATH is '$path' after uninstalling, expected '$pathBefore'"

[ $status -eq 0 ] && echo "Windows installer: OK"
exit $status
