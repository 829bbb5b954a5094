// SPDX-License-Identifier: GPL-3.0-or-later
// POSIX only: a folder whose full path is longer than the system takes whole (PATH_MAX), made,
// filled, read and removed one name at a time relative to folder descriptors, where a path of that
// length would fail with ENAMETOOLONG.
#pragma once

#if !defined(_WIN32)

#include <cerrno>
#include <climits>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace deepfolder {

using Bytes = std::vector<std::uint8_t>;

// Removes the entry `name` of the folder `parent` and, for a folder, everything in it.
inline void RemoveTree(int parent, const std::string& name)
{
    const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        ::unlinkat(parent, name.c_str(), 0);
        return;
    }
    DIR* listing = ::fdopendir(fd);
    if (listing == nullptr) {
        ::close(fd);
        return;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string entryName = entry->d_name;
        if (entryName != "." && entryName != "..") names.push_back(entryName);
    }
    for (const std::string& entryName : names)
        RemoveTree(::dirfd(listing), entryName);
    ::closedir(listing);
    ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

class DeepFolder
{
public:
    // Makes folders of 200-character names below `base` until the path is longer than PATH_MAX.
    explicit DeepFolder(const std::string& base) : base_(base), path_(base)
    {
        fd_ = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) throw std::runtime_error("cannot open " + base);
        const std::string name(200, 'd');
        while (path_.size() <= PATH_MAX) {
            if (::mkdirat(fd_, name.c_str(), 0700) != 0) throw std::runtime_error("mkdirat failed");
            const int next = ::openat(fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (next < 0) throw std::runtime_error("openat failed");
            ::close(fd_);
            fd_ = next;
            path_ += "/" + name;
            if (first_.empty()) first_ = name;
        }
    }
    ~DeepFolder()
    {
        ::close(fd_);
        const int base = ::open(base_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (base >= 0) {
            RemoveTree(base, first_);
            ::close(base);
        }
    }
    DeepFolder(const DeepFolder&) = delete;
    DeepFolder& operator=(const DeepFolder&) = delete;

    // The deepest folder's full path, and a name in it.
    const std::string& Path() const { return path_; }
    std::string Path(const std::string& name) const { return path_ + "/" + name; }
    // The deepest folder, open.
    int Descriptor() const { return fd_; }

    void Write(const std::string& name, const Bytes& bytes) const
    {
        const int fd = ::openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) throw std::runtime_error("cannot create " + name);
        const bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        ::close(fd);
        if (!written) throw std::runtime_error("cannot write " + name);
    }

    Bytes Read(const std::string& name) const
    {
        Bytes bytes;
        const int fd = ::openat(fd_, name.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return bytes;
        std::uint8_t buffer[4096];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            bytes.insert(bytes.end(), buffer, buffer + n);
        ::close(fd);
        return bytes;
    }

private:
    std::string base_;
    std::string path_;
    std::string first_;
    int fd_ = -1;
};

} // namespace deepfolder

#endif
