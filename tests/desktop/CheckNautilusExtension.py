#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# The Nautilus extension compiles, and offers the entries the program will honour: "Encrypt with
# Kelvane" for plain files, "Decrypt with Kelvane" for .cry files, nothing for a mixed, remote or
# folder selection; the entry hands exactly the selected paths to kelvane, one argument each, whatever
# the names hold. Runs against stand-ins for Nautilus and GLib, so it needs neither.
# Usage: CheckNautilusExtension.py EXTENSION
import importlib.util
import os
import py_compile
import sys
import tempfile
import types

extension = sys.argv[1]
# The source folder stays as it is.
sys.dont_write_bytecode = True
failures = []


def fail(text):
    failures.append(text)
    print("FAIL: " + text, file=sys.stderr)


with tempfile.TemporaryDirectory() as scratch:
    try:
        py_compile.compile(extension, cfile=os.path.join(scratch, "kelvane.pyc"), doraise=True)
    except py_compile.PyCompileError as error:
        print("FAIL: " + str(error), file=sys.stderr)
        sys.exit(1)

spawned = []
required = []


class MenuItem:
    def __init__(self, **properties):
        self.properties = properties
        self.handlers = []

    def connect(self, signal, handler):
        assert signal == "activate"
        self.handlers.append(handler)

    def activate(self):
        for handler in self.handlers:
            handler(self)


class MenuProvider:
    pass


class GObjectBase:
    pass


def require_version(namespace, version):
    required.append((namespace, version))


def spawn_async(argv, flags=0):
    spawned.append((list(argv), flags))


gi = types.ModuleType("gi")
gi.require_version = require_version
repository = types.ModuleType("gi.repository")
repository.GLib = types.SimpleNamespace(spawn_async=spawn_async, SpawnFlags=types.SimpleNamespace(SEARCH_PATH=2))
repository.GObject = types.SimpleNamespace(GObject=GObjectBase)
repository.Nautilus = types.SimpleNamespace(MenuItem=MenuItem, MenuProvider=MenuProvider)
gi.repository = repository
sys.modules["gi"] = gi
sys.modules["gi.repository"] = repository

spec = importlib.util.spec_from_file_location("kelvane_extension", extension)
module = importlib.util.module_from_spec(spec)
spec.loader.exec_module(module)
if ("Nautilus", "4.0") not in required:
    fail("the extension does not ask for Nautilus 4.0")


class FileInfo:
    def __init__(self, path, scheme="file", directory=False):
        self.path, self.scheme, self.directory = path, scheme, directory

    def get_uri_scheme(self):
        return self.scheme

    def is_directory(self):
        return self.directory

    def get_location(self):
        return types.SimpleNamespace(get_path=lambda: self.path)


odd = [
    "/home/u/my notes.txt",
    "/home/u/it's \"quoted\".txt",
    "/home/u/*.txt",
    "/home/u/-n",
    "/home/u/$HOME and `date`",
    "/home/u/tab\tinside",
    "/home/u/line\nbreak",
]
# Selection, expected label (None: no entry), expected command line.
cases = [
    ("plain files with odd names", [FileInfo(p) for p in odd], "Encrypt with Kelvane", ["kelvane"] + odd),
    ("one plain file", [FileInfo("/d/a.txt")], "Encrypt with Kelvane", ["kelvane", "/d/a.txt"]),
    ("containers in any letter case", [FileInfo("/d/a.cry"), FileInfo("/d/b c.CRY")], "Decrypt with Kelvane",
     ["kelvane", "/decrypt", "/d/a.cry", "/d/b c.CRY"]),
    ("a name that only contains .cry", [FileInfo("/d/a.cry.txt")], "Encrypt with Kelvane",
     ["kelvane", "/d/a.cry.txt"]),
    ("plain and encrypted together", [FileInfo("/d/a.txt"), FileInfo("/d/b.cry")], None, None),
    ("a folder", [FileInfo("/d/a.txt"), FileInfo("/d/sub", directory=True)], None, None),
    ("a remote file", [FileInfo(None, scheme="sftp")], None, None),
    ("nothing selected", [], None, None),
]
provider = module.KelvaneMenuProvider()
for name, selection, label, argv in cases:
    # Both ways Nautilus calls: with the files alone (43 and later) and with the window first.
    for call in ((selection,), (object(), selection)):
        spawned.clear()
        items = provider.get_file_items(*call)
        if label is None:
            if items:
                fail(f"{name}: entries {[i.properties.get('label') for i in items]}, expected none")
            continue
        if len(items) != 1 or items[0].properties.get("label") != label:
            fail(f"{name}: entries {[i.properties.get('label') for i in items]}, expected '{label}'")
            continue
        if spawned:
            fail(f"{name}: kelvane was started before the entry was chosen")
        items[0].activate()
        if [a for a, _ in spawned] != [argv]:
            fail(f"{name}: started {[a for a, _ in spawned]}, expected {argv}")

if failures:
    sys.exit(1)
print("Nautilus extension: OK")
