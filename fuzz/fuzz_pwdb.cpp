// SPDX-License-Identifier: GPL-3.0-or-later
// The password database reader: header, key check, body and the lines in it, on any bytes.
#include "fuzz/FuzzSupport.h"

#include "engine/ResultCodes.h"
#include "passwords/IPasswordUi.h"
#include "passwords/TKV_PwdTable.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Nobody answers: the reader is called directly.
class SilentUi : public IPasswordUi
{
public:
    MasterPasswordAnswer ShowMasterPasswordDialog(TKV_PwdTable&) override { return MasterPasswordAnswer::NotNow; }
    void ShowDatabaseError(const std::string&) override {}
};

std::vector<std::string> Lines(const PwdEntryList& entries)
{
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < entries.Count(); ++i)
        lines.emplace_back(entries[i]);
    return lines;
}

// The seeds are databases under this master password, so that mutations reach the lines.
constexpr char kMaster[] = "fuzzmaster";

// What a table read from any database holds is saved and read back as it was, and saving it again
// gives the same bytes.
void RoundTrip(TKV_PwdTable& table)
{
    const std::vector<std::string> loaded = Lines(table.Entries);
    const std::string saved = fuzz::ScratchFolder() + "/saved.key";
    table.Master.Dir = saved;
    if (table.SaveTable() != kResultOk) __builtin_trap();
    table.ClearTable();
    if (table.LoadTable(true) != kResultOk || Lines(table.Entries) != loaded) __builtin_trap();
    const std::vector<std::uint8_t> first = fuzz::ReadFile(saved);
    if (table.SaveTable() != kResultOk || fuzz::ReadFile(saved) != first) __builtin_trap();
    std::remove(saved.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = fuzz::WriteInput("xwords.001", data, size);
    SilentUi ui;
    TKV_PwdTable table(ui);
    table.Master.SetPassword(kMaster);
    table.Master.Entered = true;
    for (const bool body : {false, true}) {
        table.Master.Dir = path;
        const int result = table.LoadTable(body);
        // A failed read leaves no lines behind.
        if (result != kResultOk && table.Entries.Count() != 0) __builtin_trap();
        if (result == kResultOk && body) RoundTrip(table);
        table.ClearTable();
    }
    std::remove(path.c_str());
    return 0;
}
