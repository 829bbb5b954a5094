// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliMessages.h"

#include "engine/ResultCodes.h"
#include "engine/fs/FileSystem.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#if defined(_WIN32)
#include "engine/fs/WinText.h"

#include <io.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The engine reports a code, not the system's error; the reason is looked up afterwards, for the
// message only (nothing is done with the file on its strength).
bool Accessible(const std::string& path, bool write)
{
#if defined(_WIN32)
    return ::_waccess(WidenUtf8(path).c_str(), write ? 2 : 4) == 0;
#else
    return ::access(path.c_str(), write ? W_OK | X_OK : R_OK) == 0;
#endif
}

std::string OpenReason(const std::string& path)
{
    std::error_code error;
    const auto status = std::filesystem::symlink_status(PathFromUtf8(path), error);
    if (error) return std::strerror(error.value() == 0 ? ENOENT : error.value());
    if (status.type() == std::filesystem::file_type::not_found) return std::strerror(ENOENT);
    if (status.type() == std::filesystem::file_type::directory) return std::strerror(EISDIR);
    if (!Accessible(path, false)) return std::strerror(errno);
    return "the system gave no reason";
}

std::string CreateReason(const std::string& path)
{
    const std::string parent = DirectoryOf(path);
    const std::string directory = parent.empty() ? std::string(".") : parent;
    std::error_code error;
    const auto status = std::filesystem::status(PathFromUtf8(directory), error);
    if (status.type() == std::filesystem::file_type::not_found) return std::strerror(ENOENT);
    if (error) return std::strerror(error.value());
    if (status.type() != std::filesystem::file_type::directory) return std::strerror(ENOTDIR);
    if (GetFileKind(path) == FileKind::Directory) return std::strerror(EISDIR);
    if (!Accessible(directory, true)) return std::strerror(errno);
    if (!NameFitsItsDirectory(path)) return std::strerror(ENAMETOOLONG);
    return "the system gave no reason";
}

} // namespace

std::string CannotOpen(const std::string& path)
{
    return path + ": cannot open: " + OpenReason(path);
}

std::string CannotCreate(const std::string& path)
{
    return path + ": cannot create: " + CreateReason(path);
}

std::string FileProblem(int code, const std::string& name, const std::string& target)
{
    switch (code) {
    case kResultCannotOpen:
        return CannotOpen(name);
    case kResultCannotCreate:
        return CannotCreate(target);
    default:
        return EngineErrorMessage(code, name, false);
    }
}
