// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SecretArguments.h"

#include "engine/container/Keys.h"
#include "engine/container/PasswordText.h"
#include "engine/container/TKV_Pwd.h"
#include "passwords/PasswordLimits.h"

#include <QCoreApplication>
#include <QStringView>

#include <cerrno>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

constexpr const char* kPrefixes[] = {"/pass:", "/masterpass:"};

// The length of the switch when `argument` is a password argument, else 0.
std::size_t PasswordPrefix(const char* argument) noexcept
{
    for (const char* prefix : kPrefixes) {
        const std::size_t length = std::strlen(prefix);
        if (strncasecmp(argument, prefix, length) == 0) return length;
    }
    return 0;
}

// Rewrites the argument memory `argv` points into (the program name is never a password argument).
void HideFromProcessList(int argc, char** argv) noexcept
{
    if (argc <= 0 || argv == nullptr || argv[0] == nullptr) return;
    // The system shows the memory from the first argument to the end of the last, where it laid them
    // out one after the other.
    char* const start = argv[0];
    char* end = start;
    bool contiguous = true;
    bool anyValue = false;
    for (int i = 0; i < argc; ++i) {
        contiguous = contiguous && argv[i] == end;
        const std::size_t length = std::strlen(argv[i]);
        const std::size_t prefix = i > 0 ? PasswordPrefix(argv[i]) : 0;
        anyValue = anyValue || (prefix > 0 && length > prefix);
        end = argv[i] + length + 1;
    }
    if (!anyValue) return;
    if (!contiguous) {
        // Memory laid out otherwise: only the values can go; their length stays visible.
        for (int i = 1; i < argc; ++i)
            if (const std::size_t prefix = PasswordPrefix(argv[i]); prefix > 0)
                SecureZero(argv[i] + prefix, std::strlen(argv[i] + prefix));
        return;
    }
    std::string shown;
    for (int i = 0; i < argc; ++i) {
        if (i > 0) shown += ' ';
        const std::size_t prefix = i > 0 ? PasswordPrefix(argv[i]) : 0;
        shown.append(argv[i], prefix > 0 ? prefix : std::strlen(argv[i]));
    }
    // At least one value character and one separator fewer than the memory holds, so the string and
    // its terminating zero end before the memory's last byte.
    const auto area = static_cast<std::size_t>(end - start);
    SecureZero(start, area);
    std::memcpy(start, shown.data(), shown.size());
    // Where that last byte is not zero, the system shows the memory only up to its first zero byte,
    // as for a program that sets its own title: the string, and not the zeros after it.
    start[area - 1] = ' ';
}

} // namespace

ProcessArguments::ProcessArguments(int argc, char** argv) : argc_(argc > 0 ? argc : 0)
{
    copies_.reserve(static_cast<std::size_t>(argc_));
    for (int i = 0; i < argc_; ++i)
        copies_.emplace_back(argv[i], argv[i] + std::strlen(argv[i]) + 1);
    for (auto& copy : copies_)
        argv_.push_back(copy.data());
    argv_.push_back(nullptr);
#if defined(__GLIBC__)
    // The C library names the program from the memory about to be rewritten.
    if (!copies_.empty()) {
        program_invocation_name = copies_.front().data();
        const char* slash = std::strrchr(program_invocation_name, '/');
        program_invocation_short_name = slash != nullptr ? const_cast<char*>(slash + 1) : program_invocation_name;
    }
#endif
    HideFromProcessList(argc, argv);
}

ProcessArguments::~ProcessArguments()
{
#if defined(__GLIBC__)
    if (!copies_.empty() && program_invocation_name == copies_.front().data()) {
        static char kName[] = "kelvane";
        program_invocation_name = kName;
        program_invocation_short_name = kName;
    }
#endif
}

QStringList ProcessArguments::TakeArguments()
{
    QStringList arguments = QCoreApplication::arguments();
    if (!arguments.isEmpty()) arguments.removeFirst();
    for (std::size_t i = 1; i < copies_.size(); ++i) {
        char* copy = copies_[i].data();
        if (const std::size_t prefix = PasswordPrefix(copy); prefix > 0)
            SecureZero(copy + prefix, std::strlen(copy + prefix));
    }
    return arguments;
}

bool IsPasswordArgument(const QString& argument, qsizetype* prefix)
{
    for (const char* text : kPrefixes) {
        const QLatin1String switchText(text);
        if (argument.startsWith(switchText, Qt::CaseInsensitive)) {
            if (prefix != nullptr) *prefix = switchText.size();
            return true;
        }
    }
    return false;
}

std::vector<CommandLinePassword> TakeCommandLinePasswords(QStringList& arguments)
{
    std::vector<CommandLinePassword> passwords;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        qsizetype prefix = 0;
        if (!IsPasswordArgument(arguments.at(i), &prefix)) continue;
        QString& argument = arguments[i];
        CommandLinePassword password;
        QByteArray utf8 = QStringView(argument).mid(prefix).toUtf8();
        const std::string_view text(utf8.constData(), static_cast<std::size_t>(utf8.size()));
        password.Scrambled = PasswordBytes(text);
        ScramblePassword(password.Scrambled.data(), password.Scrambled.size());
        password.LongEnough = CharacterCount(text) >= kMinPasswordChars;
        SecureZero(utf8.data(), static_cast<std::size_t>(utf8.size()));
        // Text shared with another list (or a literal) is that holder's; the list's own is overwritten.
        if (argument.isDetached())
            SecureZero(argument.data() + prefix, static_cast<std::size_t>(argument.size() - prefix) * sizeof(QChar));
        argument.truncate(prefix);
        passwords.push_back(std::move(password));
    }
    return passwords;
}

void GiveCommandLinePassword(TKV_Pwd& pwd, CommandLinePassword password)
{
    // The password the engine object held before goes with `password`, cleared.
    pwd.Password.swap(password.Scrambled);
    pwd.PwdLength = static_cast<std::int32_t>(pwd.Password.size());
    pwd.Entered = password.LongEnough;
}
