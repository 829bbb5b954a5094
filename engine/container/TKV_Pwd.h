// SPDX-License-Identifier: GPL-3.0-or-later
// TKV_Pwd: the password the files are encrypted with and the two file operations of the engine.
#pragma once

#include "engine/SecureZero.h"
#include "engine/fs/SourceFile.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class StreamInput;
class StreamOutput;

class TKV_Pwd
{
public:
    TKV_Pwd() = default;
    virtual ~TKV_Pwd();
    TKV_Pwd(const TKV_Pwd&) = delete;
    TKV_Pwd& operator=(const TKV_Pwd&) = delete;

    // The password in scrambled form (every byte XOR 0x6E).
    SecretBytes Password;
    // Number of password bytes that count.
    std::int32_t PwdLength = 0;
    bool Entered = false;
    bool Expires = false;
    std::int32_t Ticks = 0;
    std::int32_t ExpTime = 0;
    bool Expired = false;
    bool OnePassword = false;
    bool OneForList = false;

    // Progress of the running operation in 8-byte blocks, read by the progress display.
    std::int32_t BlocksDone = 0;
    std::int32_t BlocksTotal = 0;

    // Handed in by the caller: the stop flag, tested after every block, and the call that lets the
    // user interface process its pending messages, made after every chunk. Both may be unset.
    const std::atomic<bool>* Abort = nullptr;
    std::function<void()> ProcessMessages;

    // Takes password text (UTF-8), turns it into bytes by the program's one rule and holds it
    // scrambled; sets PwdLength to the byte count. Does not touch Entered.
    void SetPassword(std::string_view text);
    // Takes already scrambled bytes as they are.
    void SetScrambledPassword(const SecretBytes& scrambled);
    // Forgets the password: zeroed bytes, length 0, Entered false.
    void ClearPassword() noexcept;

    // Encrypts the plain file `fileName` into fileName + ".cry" with method 0..4. Returns 0 or a
    // negative result code. The source is never changed. On success the container is on stable
    // storage under its name, with the source's permissions (and its owner and group where the system
    // allows) from the moment it has that name; on failure nothing new is left, and a file that stood
    // under the target name before is untouched. `mayReplace` says the caller agreed to replace a file under
    // the target name; without it a file found there at the end is kept (kResultTargetAppeared).
    // A source that changed while it was read gives kResultPlainChanged.
    int EncryptFile(const std::string& fileName, int method, bool mayReplace = false);

    // Decrypts the container `fileName` into the name without its last four characters. Returns 0
    // or a negative result code. The container is never changed. On success the plain file is on
    // stable storage, with the container's permissions; while it is written only its owner can
    // read it. On failure its partial output is wiped and a file that stood under the target name
    // before is untouched. `mayReplace` and a changed source as for EncryptFile
    // (kResultCryptedChanged).
    int DecryptFile(const std::string& fileName, bool mayReplace = false);

    // Deciphers the container `fileName` in memory and checks it: 0 when the password opens it and
    // its data matches its checksum. Writes nothing. kResultWrongPassword when the key check differs,
    // kResultDamaged when the data (or a length that cannot be) fails, kResultTruncated when the file
    // ends before the end its header gives, or another negative result code.
    int VerifyFile(const std::string& fileName);

    // Gives the container `fileName` a new password (`newPassword`, scrambled as Password is) and
    // method: deciphers it with Password and enciphers it again chunk by chunk in memory, into a
    // temporary container beside it that replaces it only once the old data has matched its
    // checksum and the new one is on stable storage. No plain byte is written to any file. On any
    // failure (the results of VerifyFile, a stop, a full disk) the container is untouched and the
    // temporary one is gone. The new container keeps the old one's permissions (and owner and group
    // where the system allows). A container with other names (hard links) is refused
    // (kResultHasOtherNames): those names would keep the data under the old password.
    int RekeyFile(const std::string& fileName, const SecretBytes& newPassword, int newMethod);

    // Encrypts the Size() plain bytes of `input` into a container written to `output`, which the
    // caller opened and places. An output that can write again (a file) gets it in one pass, its
    // checksum written last as EncryptFile writes it; to any other (a pipe) the input is read twice,
    // first for the checksum the header carries, so the container goes out in order and no byte of
    // it is held back. Returns 0 or a negative result code: kResultTooLarge (2 GiB or more, before
    // anything is written), kResultReadFailed, kResultWriteFailed, kResultAborted,
    // kResultPlainChanged when the second reading differed from the first (the output then holds a
    // container that fails its checksum), kResultNoPassword, kResultUnknownMethod, kResultNoMemory.
    int EncryptStream(StreamInput& input, int method, StreamOutput& output);

    // Deciphers the container `input` and writes its plain bytes to `output` as they come, so a
    // reader sees them before the end: 0 when the data matched its checksum. kResultDamaged when it
    // did not, found only after every byte went out (the caller must say so: the output is not
    // the file that was encrypted); kResultWrongPassword, kResultNotEncrypted, kResultTruncated
    // and a length no writer makes (kResultDamaged) before any byte is written; kResultReadFailed,
    // kResultWriteFailed, kResultAborted, kResultNoMemory.
    int DecryptStream(StreamInput& input, StreamOutput& output);

    // The source of the last successful EncryptFile/DecryptFile stays open, as the very file that was
    // checked and read, until RemoveSource() or ReleaseSource().
    // To be called right before it is removed: 0 when its name still refers to the very file that was
    // read, unchanged since; otherwise kResultPlainChanged or kResultCryptedChanged, and it must stay.
    int CheckSourceUnchanged() const;
    // Removes that source through the descriptor held since it was read: wipes it (`wipe`, a plain
    // file) or deletes it (a container). kResultOk; kResultRemovedNotWiped when other names share its
    // data and only this name went; kResultNameTakenOver when another file took its name, which is left
    // as it is; kResultCannotOpen when a step failed (WipeOpenedFile in Wipe.h tells what is left).
    // Lets go of the source in any case.
    int RemoveSource(bool wipe);
    // Lets go of that source, which stays as it is.
    void ReleaseSource() noexcept;

    // The stop flag is set.
    bool Stopped() const noexcept { return Abort != nullptr && Abort->load(std::memory_order_relaxed); }

private:
    // The source of the last successful encryption or decryption, open since it was checked.
    std::unique_ptr<SourceFile> source_;
    bool sourceEncrypted_ = false;

    void KeepSource(std::unique_ptr<SourceFile> source);
    void Pump()
    {
        if (ProcessMessages) ProcessMessages();
    }
};
