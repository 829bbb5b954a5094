// SPDX-License-Identifier: GPL-3.0-or-later
// The seams through which tests reach the file layer: faults (a read or a write that fails after so
// many bytes, a named temporary file where an unnamed one could be had), a tap that sees every buffer
// written, and named points where the file layer pauses. They exist in the test programs only: the
// sources that use them are compiled a second time with KELVANE_TEST_SEAMS for those programs
// (engine/CMakeLists.txt, passwords/CMakeLists.txt), and the programs users run are built without it,
// so they hold no hook that could be pointed at plain data, nor any fault counter.
#pragma once

#if defined(KELVANE_TEST_SEAMS)

#include <cstddef>
#include <functional>

class TKV_Pwd;

// Negative values mean "never".
struct EngineFaults
{
    long long failReadAfter = -1;  // a read that would take the bytes read past this fails with EIO
    long long failWriteAfter = -1; // a write that would take the bytes written past this fails with ENOSPC
    bool namedTemporary = false;   // new files get a named temporary file, as where O_TMPFILE is missing
};

// The named points where the file layer stops for a test, in the order a run meets them.
enum class FilePause
{
    OutputNamed,     // a new file has just got its final name (and its final mode); the folder is not flushed
    WipeOpened,      // the file to be wiped is open for writing; nothing is overwritten yet
    WipeOverwritten, // overwritten and flushed, still under its own name
    WipeRenamed,     // after each of the two renames to a tilde name
    WipeTruncated,   // truncated, its tilde name not yet erased
    RemovalChecked,  // a name was found to still mean the checked file; the name goes next
};

namespace testseams {

// The faults of an engine object; those of the master password apply to the password database.
EngineFaults& FaultsOf(const TKV_Pwd& owner);
// Drops the faults of an engine object that goes away (its address may be reused).
void Forget(const TKV_Pwd& owner) noexcept;

// While it lives, the faults it holds apply to this thread's file operations, counted from zero.
// Scopes nest: an inner one (the database saved during a run) holds until it ends.
class FaultScope
{
public:
    explicit FaultScope(const TKV_Pwd& owner);
    explicit FaultScope(const EngineFaults& faults) noexcept;
    ~FaultScope();
    FaultScope(const FaultScope&) = delete;
    FaultScope& operator=(const FaultScope&) = delete;

private:
    friend bool ReadFails(std::size_t) noexcept;
    friend void BytesRead(std::size_t) noexcept;
    friend bool WriteFails(std::size_t) noexcept;
    friend bool NamedTemporaryOnly() noexcept;
    EngineFaults faults_;
    long long read_ = 0;
    long long written_ = 0;
    FaultScope* outer_;
};

// For the file layer: true when a read of `count` more bytes is to fail; BytesRead counts what was read.
bool ReadFails(std::size_t count) noexcept;
void BytesRead(std::size_t count) noexcept;
// True when a write of `count` more bytes is to fail; otherwise they are counted as written.
bool WriteFails(std::size_t count) noexcept;
bool NamedTemporaryOnly() noexcept;

// When set, sees every buffer the file layer is about to write to a new file (the engine's one way of
// writing one), so tests can tell which bytes ever reach a file.
extern void (*WriteTap)(const void* data, std::size_t count);
// When set, called at every pause point; a test changes the disk there, or ends the process.
extern std::function<void(FilePause point)> OnPause;
void Pause(FilePause point);

} // namespace testseams

#endif
