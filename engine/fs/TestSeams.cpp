// SPDX-License-Identifier: GPL-3.0-or-later
// The test seams of TestSeams.h; built into the test programs only.
#include "engine/fs/TestSeams.h"

#include <map>
#include <mutex>

namespace testseams {

namespace {

std::mutex g_faultsMutex;
std::map<const TKV_Pwd*, EngineFaults>& FaultTable()
{
    static std::map<const TKV_Pwd*, EngineFaults> table;
    return table;
}

thread_local FaultScope* t_scope = nullptr;

EngineFaults FaultsNow(const TKV_Pwd& owner)
{
    const std::lock_guard<std::mutex> lock(g_faultsMutex);
    const auto found = FaultTable().find(&owner);
    return found == FaultTable().end() ? EngineFaults{} : found->second;
}

} // namespace

void (*WriteTap)(const void* data, std::size_t count) = nullptr;
std::function<void(FilePause point)> OnPause;

EngineFaults& FaultsOf(const TKV_Pwd& owner)
{
    const std::lock_guard<std::mutex> lock(g_faultsMutex);
    return FaultTable()[&owner];
}

void Forget(const TKV_Pwd& owner) noexcept
{
    const std::lock_guard<std::mutex> lock(g_faultsMutex);
    FaultTable().erase(&owner);
}

FaultScope::FaultScope(const TKV_Pwd& owner) : FaultScope(FaultsNow(owner)) {}

FaultScope::FaultScope(const EngineFaults& faults) noexcept : faults_(faults), outer_(t_scope)
{
    t_scope = this;
}

FaultScope::~FaultScope()
{
    t_scope = outer_;
}

bool ReadFails(std::size_t count) noexcept
{
    const FaultScope* scope = t_scope;
    return scope != nullptr && scope->faults_.failReadAfter >= 0 &&
           scope->read_ + static_cast<long long>(count) > scope->faults_.failReadAfter;
}

void BytesRead(std::size_t count) noexcept
{
    if (t_scope != nullptr) t_scope->read_ += static_cast<long long>(count);
}

bool WriteFails(std::size_t count) noexcept
{
    FaultScope* scope = t_scope;
    if (scope == nullptr) return false;
    if (scope->faults_.failWriteAfter >= 0 &&
        scope->written_ + static_cast<long long>(count) > scope->faults_.failWriteAfter)
        return true;
    scope->written_ += static_cast<long long>(count);
    return false;
}

bool NamedTemporaryOnly() noexcept
{
    return t_scope != nullptr && t_scope->faults_.namedTemporary;
}

void Pause(FilePause point)
{
    if (OnPause) OnPause(point);
}

} // namespace testseams
