// SPDX-License-Identifier: GPL-3.0-or-later
// The secure wipe, one sequence for both systems: its steps are SourceFile's primitives (open checked,
// overwrite and flush, rename without replacing, truncate, erase), per system in SourceFile.cpp and
// SourceFile_Windows.cpp. A change to the order of the steps is made here, once.
#include "engine/fs/Wipe.h"

#include "engine/ResultCodes.h"
#include "engine/fs/SourceFile.h"
#include "engine/fs/TestSeams.h"

#include <cerrno>
#include <random>
#if defined(__linux__)
#include <sys/random.h>
#endif

namespace {

constexpr std::size_t kPatternSize = 1024;
constexpr int kWipeFailed = -2;
constexpr const char* kFirstTilde = "~~~~~~~~.~~~";
constexpr const char* kSecondTilde = "~";
// Numbered tilde names tried when the plain one is taken (another wipe, a leftover, a user's file).
constexpr int kTildeNames = 10000;

using Step = SourceFile::Step;

void DefaultFill(std::uint8_t* buffer, std::size_t count)
{
#if defined(__linux__)
    // One call instead of opening the random device and seeding a generator for every file wiped,
    // which was a tenth of the time of a small file's wipe.
    std::size_t filled = 0;
    while (filled < count) {
        const ssize_t n = ::getrandom(buffer + filled, count - filled, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        filled += static_cast<std::size_t>(n);
    }
    if (filled == count) return;
#endif
    std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<int> byte(0, 255);
    for (std::size_t i = 0; i < count; ++i)
        buffer[i] = static_cast<std::uint8_t>(byte(generator));
}

#if defined(KELVANE_TEST_SEAMS)
void Pause(FilePause point)
{
    testseams::Pause(point);
}
#endif

// Renames the file to the tilde name `base`, or base1, base2, ... when that is taken: Done, TakenOver or
// Failed. Never replaces anything.
Step RenameToFreeTildeName(SourceFile& file, const std::string& base)
{
    for (int n = 0; n < kTildeNames; ++n) {
        const Step step = file.Rename(n == 0 ? base : base + std::to_string(n));
        if (step != Step::NameTaken) return step;
    }
    errno = EEXIST;
    return Step::Failed;
}

} // namespace

int WipeFile(const std::string& path, const WipeRandomFill& fill, const WipeStepHook& afterStep)
{
    SourceFile file;
    if (!file.Open(path)) return kWipeFailed;
    return WipeOpenedFile(file, fill, afterStep);
}

int WipeOpenedFile(SourceFile& file, const WipeRandomFill& fill, const WipeStepHook& afterStep)
{
    const auto done = [&afterStep](WipeStep step) {
        if (afterStep) afterStep(step);
#if defined(KELVANE_TEST_SEAMS)
        Pause(step == WipeStep::Overwritten ? FilePause::WipeOverwritten
              : step == WipeStep::Truncated ? FilePause::WipeTruncated
                                            : FilePause::WipeRenamed);
#endif
    };
    const std::string ownName = file.Name();
    // Only a name that still refers to the file is ever acted on.
    const bool named = file.StillNamed();
    const unsigned long long links = file.CurrentLinkCount();
    // Gone from its name but living on under another: not this wipe's to destroy.
    if (!named && links > 0) return kResultNameTakenOver;
    if (named && links > 1) {
        // The data belongs to the other names too: only this name goes, and nothing is made writable.
        const Step erased = file.Erase();
        return erased == Step::Done        ? kResultRemovedNotWiped
               : erased == Step::TakenOver ? kResultNameTakenOver
                                           : kWipeFailed;
    }

    if (!file.OpenForOverwrite()) return kWipeFailed;
#if defined(KELVANE_TEST_SEAMS)
    Pause(FilePause::WipeOpened);
#endif
    std::uint8_t pattern[kPatternSize];
    if (fill)
        fill(pattern, kPatternSize);
    else
        DefaultFill(pattern, kPatternSize);

    // The overwrite comes first, under the file's own name: a wipe stopped after it leaves no plain
    // data under any name. When it fails the file keeps its name.
    if (!file.Overwrite(pattern, kPatternSize)) return kWipeFailed;
    done(WipeStep::Overwritten);

    // From here the file holds nothing of value. Whatever happens to its names it is truncated; a name
    // another file has taken is left to that file. When a later step fails, the file gets its own name
    // back where it can, so the user still finds it.
    const auto takenOver = [&file] {
        file.Truncate();
        return kResultNameTakenOver;
    };
    if (!named) return takenOver();
    // Renames never replace, and a taken tilde name is passed over for a numbered one, so a user's
    // file, a leftover of a stopped wipe or another wipe in the folder is never touched.
    Step step = RenameToFreeTildeName(file, kFirstTilde);
    if (step == Step::TakenOver) return takenOver();
    if (step != Step::Done) return kWipeFailed;
    done(WipeStep::FirstRename);
    step = RenameToFreeTildeName(file, kSecondTilde);
    if (step == Step::TakenOver) return takenOver();
    if (step != Step::Done) {
        file.Rename(ownName);
        return kWipeFailed;
    }
    done(WipeStep::SecondRename);

    if (!file.Truncate()) {
        file.Rename(ownName);
        return kWipeFailed;
    }
    done(WipeStep::Truncated);
    step = file.Erase();
    if (step == Step::Done) return kResultOk;
    if (step == Step::TakenOver) return kResultNameTakenOver;
    file.Rename(ownName);
    return kWipeFailed;
}

int RemoveOpenedFile(SourceFile& file)
{
    const Step erased = file.Erase();
    return erased == Step::Done ? kResultOk : erased == Step::TakenOver ? kResultNameTakenOver : kWipeFailed;
}
