#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The software centres' metadata: appstreamcli validate --pedantic has nothing to say, and the
# component is the one of the desktop entry beside it (its id is the entry's name, the launchable
# names it) with a homepage, a developer, a content rating, releases and a screenshot.
# Usage: CheckMetainfo.sh METAINFO
set -u
file=$1
status=0
fail() {
    echo "FAIL: $*" >&2
    status=1
}
command -v appstreamcli >/dev/null || { echo "FAIL: appstreamcli not found (Debian package appstream)" >&2; exit 1; }

out=$(appstreamcli validate --no-net --pedantic "$file" 2>&1) || fail "appstreamcli: $out"
# <developer> is AppStream 1.0's; the 0.16 of Debian 12 knows only <developer_name>, which 1.0 in
# turn calls deprecated. The file has both, and each version may say that one thing.
case "$(appstreamcli --version)" in
*"version: 0."*) allowed='unknown-tag developer$' ;;
*) allowed='developer-name-tag-deprecated' ;;
esac
said=$(printf '%s\n' "$out" | grep -E '^[EWIP]: ' | grep -v -E "$allowed")
[ -z "$said" ] || fail "appstreamcli says: $said"

field() { xmllint --xpath "string($1)" "$file" 2>/dev/null; }
id=$(field /component/id)
entry=$(dirname "$file")/$id.desktop
[ -f "$entry" ] || fail "no desktop entry $id.desktop beside $file"
[ "$(field "/component/launchable[@type='desktop-id']")" = "$id.desktop" ] ||
    fail "the launchable is not $id.desktop"
for path in "/component/url[@type='homepage']" /component/developer/name "/component/content_rating/@type" \
    "/component/releases/release/@version" "/component/screenshots/screenshot[@type='default']/image"; do
    [ -n "$(field "$path")" ] || fail "$file has no $path"
done
[ $status -eq 0 ] && echo "metainfo: OK"
exit $status
