#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The MIME type as a desktop sees it once installed: kelvane.xml is valid XML that
# update-mime-database takes without a complaint, and xdg-mime names application/x-kelvane-crypt for
# a container of every method, also renamed without .cry, and for no file whose fourth byte is no
# method. Usage: CheckMimeType.sh DATA_FOLDER KELVANE_CLI
set -u
data=$1
cli=$(realpath "$2")
crypt=application/x-kelvane-crypt
status=0
fail() {
    echo "FAIL: $*" >&2
    status=1
}
for tool in xmllint update-mime-database xdg-mime mimetype; do
    if ! command -v $tool >/dev/null; then
        echo "FAIL: $tool not found (Debian packages libxml2-utils, shared-mime-info, xdg-utils, libfile-mimeinfo-perl)" >&2
        exit 1
    fi
done

out=$(xmllint --noout "$data/kelvane.xml" 2>&1) || fail "kelvane.xml: $out"
# What a file manager shows for the type: a name in title case, and an icon a theme without the
# type's own one has.
xpath() { xmllint --xpath "string(//*[local-name()='mime-type']/$1)" "$data/kelvane.xml" 2>/dev/null; }
comment=$(xpath "*[local-name()='comment']")
for word in $comment; do
    case $word in
    [[:upper:]]*) ;;
    *)
        fail "the comment '$comment' is not in title case"
        break
        ;;
    esac
done
[ -n "$(xpath "*[local-name()='generic-icon']/@name")" ] || fail "kelvane.xml has no generic-icon"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A database of the type alone in a data folder of the test's own, in front of the system's.
mkdir -p "$work/share/mime/packages" "$work/files"
cp "$data/kelvane.xml" "$work/share/mime/packages/"
out=$(XDG_DATA_HOME="$work/share" update-mime-database "$work/share/mime" 2>&1)
[ -z "$out" ] || fail "update-mime-database: $out"

# xdg-mime outside any desktop session, so that it reads the shared MIME database itself (mimetype).
filetype() {
    env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION -u GNOME_DESKTOP_SESSION_ID \
        XDG_DATA_HOME="$work/share" XDG_DATA_DIRS="${XDG_DATA_DIRS:-/usr/local/share:/usr/share}" \
        xdg-mime query filetype "$1" 2>&1
}
expect() { # FILE TYPE
    local got
    got=$(filetype "$1")
    [ "$got" = "$2" ] || fail "$(basename "$1"): xdg-mime says '$got', expected '$2'"
}
expect_not() { # FILE
    local got
    got=$(filetype "$1")
    [ "$got" != "$crypt" ] || fail "$(basename "$1") is taken for a container"
}

cd "$work/files" || exit 1
printf 'secret1\n' >password
# Every method code, and the containers under their own names and renamed without an extension,
# where only their content tells.
for method in 0 1 2 3 4; do
    printf 'plain text of method %s\n' "$method" >"sample$method.txt"
    if ! "$cli" encrypt --method "$method" --password-file password --keep "sample$method.txt" >/dev/null 2>&1; then
        fail "kelvane-cli could not write a container with method $method"
        continue
    fi
    expect "sample$method.txt.cry" "$crypt"
    cp "sample$method.txt.cry" "attachment$method"
    expect "attachment$method" "$crypt"
done

# The reader knows no method "9" or "D", and a text that happens to begin with KV is text.
for magic in KV99 KV9D KW9B; do
    { printf '%s' "$magic"; head -c 39 /dev/zero; } >"other-$magic"
    expect_not "other-$magic"
done
printf 'KV for short, a note\n' >note
expect_not note

[ $status -eq 0 ] && echo "MIME type: OK"
exit $status
