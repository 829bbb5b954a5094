// SPDX-License-Identifier: GPL-3.0-or-later
// kelvane-cli wipe: each file overwritten, then erased.
#include "cli/CliMessages.h"
#include "cli/Commands.h"
#include "cli/Terminal.h"
#include "engine/ResultCodes.h"
#include "engine/fs/FileSystem.h"
#include "engine/fs/Wipe.h"

int RunWipe(const Options& options)
{
    int status = kExitOk;
    for (const std::string& path : options.files) {
        const FileKind kind = GetFileKind(path);
        if (kind == FileKind::Missing) {
            Complain(CannotOpen(path));
            status = kExitFailed;
        } else if (kind != FileKind::Regular) {
            Complain(EngineErrorMessage(kResultNotRegularFile, path));
            status = kExitFailed;
        } else if (const int wiped = WipeFile(path); wiped == kResultRemovedNotWiped) {
            Note(EngineErrorMessage(wiped, path));
        } else if (wiped != kResultOk) {
            Complain("wiping " + path + " failed");
            status = kExitFailed;
        } else {
            Tell("wiped " + path);
        }
    }
    return status;
}
