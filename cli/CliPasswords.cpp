// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliPasswords.h"

#include "cli/Terminal.h"

std::string PasswordProblem(const PasswordLimits& limits, const std::string& password, int method)
{
    const PasswordLengthCheck check = limits.Check(password);
    if (check == PasswordLengthCheck::Ok) return {};
    std::string text = PasswordLengthMessage(check);
    if (check == PasswordLengthCheck::TooFew)
        return text + " At least " + std::to_string(limits.MinChars) + " characters.";
    const char* name = MethodName(method);
    text += " At most " + std::to_string(limits.MaxBytes) + " bytes";
    text += name != nullptr ? std::string(" for ") + name : std::string(", the longest key of any method");
    return text + " (a letter outside Windows-1252 takes 2 or more).";
}

std::optional<SecretText> ReadPassword(const std::optional<std::string>& file, const PasswordLimits& limits, int method,
                                       const std::string& label, bool twice)
{
    std::atomic<bool>* stop = &StopFlag();
    if (file) {
        std::string error;
        auto password = ReadSecretLine(*file, error, stop);
        if (!password) {
            Complain(error);
            return std::nullopt;
        }
        if (const std::string problem = PasswordProblem(limits, password->str(), method); !problem.empty()) {
            Complain(problem);
            return std::nullopt;
        }
        return password;
    }
    const std::string range = limits.RangeText();
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto password = AskOnTerminal("Enter " + label + " " + range + ": ", stop);
        if (!password && stop->load()) return std::nullopt;
        if (!password) {
            Complain("no terminal to ask for " + label + "; use --" + (label == "the new password" ? "new-" : "") +
                     "password-file");
            return std::nullopt;
        }
        if (const std::string problem = PasswordProblem(limits, password->str(), method); !problem.empty()) {
            Complain(problem);
            continue;
        }
        if (twice) {
            auto again = AskOnTerminal("Reenter " + label + " for verification: ", stop);
            if (!again) return std::nullopt;
            if (again->str() != password->str()) {
                Complain(kVerificationFailedMessage);
                continue;
            }
        }
        return password;
    }
    return std::nullopt;
}

std::optional<SecretText> ObtainPassword(const Options& options, bool encrypting)
{
    if (encrypting)
        return ReadPassword(options.passwordFile, PasswordLimits::ForEncryption(options.method), options.method,
                            "the password", true);
    return ReadPassword(options.passwordFile, PasswordLimits::ForDecryption(), -1, "the password", false);
}
