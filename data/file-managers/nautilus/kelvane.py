# SPDX-License-Identifier: GPL-3.0-or-later
# Nautilus extension (python3-nautilus): "Encrypt with Kelvane" in the context menu of selected files,
# "Decrypt with Kelvane" when they are all .cry files. Kelvane decides by the name alone whether it
# encrypts or decrypts a file, so the menu does too: a selection that mixes both gets neither entry
# rather than an "Encrypt" that would decrypt some of it. Only local files: of a remote one the
# program would get a temporary copy, and folders it does not take.
import gi

for _version in ("4.0", "3.0"):
    try:
        gi.require_version("Nautilus", _version)
        break
    except ValueError:
        continue

from gi.repository import GLib, GObject, Nautilus  # noqa: E402

PROGRAM = "kelvane"
CRYPT_SUFFIX = ".cry"


def local_paths(files):
    """The paths of the selected files, or None when one of them is no local file."""
    paths = []
    for info in files:
        if info.get_uri_scheme() != "file" or info.is_directory():
            return None
        path = info.get_location().get_path()
        if not path:
            return None
        paths.append(path)
    return paths


def command_for(paths):
    """The menu entry's label and the command line for the paths, or None for no entry."""
    if not paths:
        return None
    crypted = [path.lower().endswith(CRYPT_SUFFIX) for path in paths]
    if all(crypted):
        return "Decrypt with Kelvane", [PROGRAM, "/decrypt"] + paths
    if not any(crypted):
        return "Encrypt with Kelvane", [PROGRAM] + paths
    return None


def run(argv):
    # One argument per path, no shell; GLib reaps the program when it ends.
    GLib.spawn_async(argv, flags=GLib.SpawnFlags.SEARCH_PATH)


class KelvaneMenuProvider(GObject.GObject, Nautilus.MenuProvider):
    def get_file_items(self, *args):
        # Nautilus 43 and later pass the files alone, earlier versions the window first.
        files = args[-1]
        paths = local_paths(files)
        command = command_for(paths) if paths is not None else None
        if command is None:
            return []
        label, argv = command
        item = Nautilus.MenuItem(name="Kelvane::" + label.split()[0], label=label, tip=label)
        item.connect("activate", lambda _item: run(argv))
        return [item]
