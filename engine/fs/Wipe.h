// SPDX-License-Identifier: GPL-3.0-or-later
// The secure wipe, written once for both systems over the primitives of SourceFile (SourceFile.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class SourceFile;

// Source of the wipe pattern; tests pass a fixed one.
using WipeRandomFill = std::function<void(std::uint8_t* buffer, std::size_t count)>;

// The steps of a wipe. Tests are told after each one, so that they can stop the process there.
enum class WipeStep
{
    Overwritten,
    FirstRename,
    SecondRename,
    Truncated
};
using WipeStepHook = std::function<void(WipeStep done)>;

// Securely removes the regular file `path`: opens it in its folder without following a link and wipes
// it as WipeOpenedFile does. -2 when the path is not a regular file or cannot be opened.
int WipeFile(const std::string& path, const WipeRandomFill& fill = {}, const WipeStepHook& afterStep = {});

// Securely removes the file open as `file`, the very file that was checked: overwrites it once with a
// pseudo-random pattern under its own name and flushes that to the disk, renames it to "~~~~~~~~.~~~"
// and then "~" in its folder, truncates it and erases it. A tilde name that is taken (a user's file, a
// leftover, another wipe) is passed over for a numbered one ("~1", ...); nothing is ever replaced. A
// read-only file gets its owner's write bit only while it is opened for writing, then its mode back.
// Before each rename and the erasure its name is confirmed to still refer to the file; a file another
// program has put under that name is left there, as it is.
// Results: kResultOk when the file was overwritten and erased. kResultRemovedNotWiped when only this name
// was removed because other names (hard links) share the data, which is not overwritten.
// kResultNameTakenOver when another file took its name: that file is left alone; the file itself is
// overwritten and truncated when no name is left to it, and left as it is when it lives on under
// another name. -2 when a step failed: a failed overwrite leaves the file under its own name, overwritten
// up to where it stopped; a later failure leaves it fully overwritten, back under its own name where that
// is free, else under a tilde name.
int WipeOpenedFile(SourceFile& file, const WipeRandomFill& fill = {}, const WipeStepHook& afterStep = {});

// Deletes (without overwriting) the file open as `file`, once its name is confirmed to still refer to
// it: kResultOk, kResultNameTakenOver (that name's new file is left alone) or -2.
int RemoveOpenedFile(SourceFile& file);
