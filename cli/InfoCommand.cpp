// SPDX-License-Identifier: GPL-3.0-or-later
// kelvane-cli info: what each container's header says.
#include "cli/Commands.h"
#include "cli/Terminal.h"
#include "engine/container/Container.h"

#include <cstdio>

int RunInfo(const Options& options)
{
    int status = kExitOk;
    for (const std::string& path : options.files) {
        const ContainerInfo info = ReadContainerInfo(path);
        if (!info.readable) {
            std::printf("%s: %s, header unreadable\n", path.c_str(), info.tag);
            status = kExitFailed;
        } else if (info.method < 0) {
            std::printf("%s: -, not an encrypted file\n", path.c_str());
            status = kExitFailed;
        } else {
            std::printf("%s: %s, %ld bytes plain, header %d bytes\n", path.c_str(), info.tag,
                        static_cast<long>(info.plainSize), info.headerLength);
        }
    }
    return status;
}
