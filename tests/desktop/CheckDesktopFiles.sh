#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The desktop files as a desktop reads them: the application entry valid without errors or warnings,
# handling exactly the .cry type, with no action a launcher would start without files; and each file
# manager's menu entries well formed, offered on local files only, with "Encrypt with Kelvane"
# running kelvane on the files and "Decrypt with Kelvane" running kelvane /decrypt on them: KDE's
# service menus, Nemo's actions, the file-manager/actions of Caja and others, and Thunar's custom
# actions, whose lines in the README are those of data/file-managers/thunar/uca.xml.
# Usage: CheckDesktopFiles.sh DATA_FOLDER
set -u
data=$1
menus=$data/file-managers
status=0
fail() {
    echo "FAIL: $*" >&2
    status=1
}

for tool in desktop-file-validate xmllint; do
    if ! command -v $tool >/dev/null; then
        echo "FAIL: $tool not found (Debian packages desktop-file-utils, libxml2-utils)" >&2
        exit 1
    fi
done

# The value of KEY in GROUP of FILE.
value() {
    awk -v group="[$2]" -v key="$3" '
        /^\[/ { inGroup = ($0 == group); next }
        inGroup && index($0, key "=") == 1 { print substr($0, length(key) + 2); exit }
    ' "$1"
}

# desktop-file-validate on FILE, where only the complaints matching the patterns that follow are
# expected (the formats the file managers extend the desktop entry with); anything else fails.
validate_except() {
    local file=$1 out unexpected
    shift
    out=$(desktop-file-validate --no-hints "$file" 2>&1)
    unexpected=$(printf '%s\n' "$out" | grep -v -F "${@/#/-e}" | grep -v '^$')
    [ -z "$unexpected" ] || fail "$file: $unexpected"
}

# Every action listed in Actions= has its group, with a name and a command running kelvane.
check_actions() {
    local file=$1 actions action
    actions=$(value "$file" "Desktop Entry" Actions)
    [ -n "$actions" ] || fail "$file: no Actions"
    IFS=';' read -ra list <<<"$actions"
    for action in "${list[@]}"; do
        [ -n "$action" ] || continue
        grep -qxF "[Desktop Action $action]" "$file" || fail "$file: no group for action $action"
        [ -n "$(value "$file" "Desktop Action $action" Name)" ] || fail "$file: action $action has no Name"
        case "$(value "$file" "Desktop Action $action" Exec)" in
        "kelvane "*%F) ;;
        *) fail "$file: action $action does not run kelvane on the files (%F)" ;;
        esac
    done
}

# NAME and EXEC are those of the encrypt or the decrypt entry.
check_command() { # FILE NAME EXEC
    case "$2" in
    "Encrypt with Kelvane") [ "$3" = "kelvane %F" ] || fail "$1: '$2' runs '$3', expected 'kelvane %F'" ;;
    "Decrypt with Kelvane") [ "$3" = "kelvane /decrypt %F" ] || fail "$1: '$2' runs '$3', expected 'kelvane /decrypt %F'" ;;
    *) fail "$1: unexpected entry '$2'" ;;
    esac
}

app="$data/org.kelvane.kelvane.desktop"
out=$(desktop-file-validate --no-hints "$app" 2>&1) || fail "$app is not valid: $out"
[ -z "$out" ] || fail "$app: $out"
cryType=$(sed -n 's/.*<mime-type type="\([^"]*\)".*/\1/p' "$data/kelvane.xml")
[ -n "$cryType" ] || fail "no MIME type in kelvane.xml"
# The entry handles the .cry type and nothing else: claiming more would make the window the opener
# of other files (application/octet-stream: of every unknown file).
mimeTypes=$(value "$app" "Desktop Entry" MimeType)
[ "$mimeTypes" = "$cryType;" ] || fail "$app: MimeType is '$mimeTypes', expected '$cryType;'"
[ "$(value "$app" "Desktop Entry" Exec)" = "kelvane /open %F" ] || fail "$app: Exec does not open the files"
# A launcher or a dock starts an entry's actions with no files; an action that works on files would
# open an empty window there. The file managers have menus of their own for that.
if grep -q '^\[Desktop Action ' "$app" && grep -A20 '^\[Desktop Action ' "$app" | grep -q '^Exec=.*%[FfUu]'; then
    fail "$app: an action works on files, which a launcher never passes"
fi

# Service menus are KDE's own type: desktop-file-validate knows them only as wrong application
# entries. X-KDE-Protocols=file: on a remote file KIO would hand kelvane a temporary copy.
for menu in "$menus/kde/kelvane-encrypt.desktop" "$menus/kde/kelvane-decrypt.desktop"; do
    validate_except "$menu" \
        'but the type is "Service" while this key is only valid for type "Application"' \
        'contains value "all/allfiles" which is an invalid MIME type' \
        'file contains key "ExcludeServiceTypes" in group "Desktop Entry"'
    [ "$(value "$menu" "Desktop Entry" Type)" = Service ] || fail "$menu: Type is not Service"
    [ "$(value "$menu" "Desktop Entry" X-KDE-ServiceTypes)" = KonqPopupMenu/Plugin ] ||
        fail "$menu: not a context-menu service"
    [ "$(value "$menu" "Desktop Entry" X-KDE-Protocols)" = file ] || fail "$menu: offered on remote files"
    check_actions "$menu"
    action=$(value "$menu" "Desktop Entry" Actions)
    check_command "$menu" "$(value "$menu" "Desktop Action ${action%;}" Name)" \
        "$(value "$menu" "Desktop Action ${action%;}" Exec)"
done
[ "$(value "$menus/kde/kelvane-encrypt.desktop" "Desktop Entry" MimeType)" = "all/allfiles;" ] ||
    fail "the encrypt menu is not offered for all files"
[ "$(value "$menus/kde/kelvane-decrypt.desktop" "Desktop Entry" MimeType)" = "$cryType;" ] ||
    fail "the decrypt menu is not offered for .cry files"

# file-manager/actions (Caja's caja-actions, FileManager-Actions): desktop entries of type Action
# whose commands stand in profiles.
for action in "$menus/actions/kelvane-encrypt.desktop" "$menus/actions/kelvane-decrypt.desktop"; do
    validate_except "$action" \
        'value "Action" for key "Type" in group "Desktop Entry" is not a registered type value' \
        'file contains key "Tooltip" in group "Desktop Entry"' \
        'file contains key "Profiles" in group "Desktop Entry"'
    [ "$(value "$action" "Desktop Entry" Type)" = Action ] || fail "$action: Type is not Action"
    profile=$(value "$action" "Desktop Entry" Profiles)
    profile=${profile%;}
    grep -qxF "[X-Action-Profile $profile]" "$action" || fail "$action: no group for profile '$profile'"
    check_command "$action" "$(value "$action" "Desktop Entry" Name)" \
        "$(value "$action" "X-Action-Profile $profile" Exec)"
    [ "$(value "$action" "X-Action-Profile $profile" Schemes)" = "file;" ] || fail "$action: offered on remote files"
done
[ "$(value "$menus/actions/kelvane-decrypt.desktop" "X-Action-Profile local-files" Basenames)" = "*.cry;" ] ||
    fail "the decrypt action is not for .cry files"
case "$(value "$menus/actions/kelvane-encrypt.desktop" "X-Action-Profile local-files" Basenames)" in
*'!*.cry;'*) ;;
*) fail "the encrypt action is offered for .cry files, which kelvane decrypts" ;;
esac

# Nemo's actions are key files of their own group: every line a comment, the group or key=value,
# with the keys Nemo requires.
for action in "$menus/nemo/kelvane-encrypt.nemo_action" "$menus/nemo/kelvane-decrypt.nemo_action"; do
    bad=$(grep -v -E -e '^(#.*|\[Nemo Action\]|[A-Za-z0-9-]+=.*|)$' "$action")
    [ -z "$bad" ] || fail "$action: lines no key file has: $bad"
    [ "$(grep -c '^\[' "$action")" = 1 ] || fail "$action: groups other than [Nemo Action]"
    for key in Name Exec Selection; do
        [ -n "$(value "$action" "Nemo Action" $key)" ] || fail "$action: no $key"
    done
    [ -n "$(value "$action" "Nemo Action" Extensions)$(value "$action" "Nemo Action" Mimetypes)" ] ||
        fail "$action: neither Extensions nor Mimetypes"
    check_command "$action" "$(value "$action" "Nemo Action" Name)" "$(value "$action" "Nemo Action" Exec)"
    # Without quotes Nemo would split a name with blanks into several arguments.
    [ "$(value "$action" "Nemo Action" Quote)" = double ] || fail "$action: paths are not quoted"
    [ "$(value "$action" "Nemo Action" UriScheme)" = file ] || fail "$action: offered on remote files"
done
[ "$(value "$menus/nemo/kelvane-decrypt.nemo_action" "Nemo Action" Extensions)" = "cry;" ] ||
    fail "the Nemo decrypt action is not for .cry files"

# Thunar: the custom actions are valid XML, and the README gives exactly their lines.
uca="$menus/thunar/uca.xml"
out=$(xmllint --noout "$uca" 2>&1) || fail "$uca: $out"
for name in "Encrypt with Kelvane" "Decrypt with Kelvane"; do
    check_command "$uca" "$name" "$(xmllint --xpath "string(//action[name='$name']/command)" "$uca" 2>/dev/null)"
done
shipped=$(sed -n '/^<action>$/,/^<\/action>$/p' "$uca")
documented=$(sed -n '/^```xml$/,/^```$/p' "$data/../README.md" | sed -n '/^<action>$/,/^<\/action>$/p')
[ -n "$shipped" ] && [ "$documented" = "$shipped" ] ||
    fail "the README's Thunar actions are not the lines of $uca"

[ $status -eq 0 ] && echo "desktop files: OK"
exit $status
