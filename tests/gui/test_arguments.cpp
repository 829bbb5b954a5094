// SPDX-License-Identifier: GPL-3.0-or-later
// A password on the command line is gone from the process list once the program has read it, and
// shows nothing of its length there; the window's copies of the arguments keep no password text.
#include "app/SecretArguments.h"
#include "engine/container/Keys.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QtTest/QTest>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

constexpr char kChildMode[] = "KELVANE_SCRUB_CHILD";

// The clear text of a password taken from the command line.
QByteArray ClearText(const CommandLinePassword& password)
{
    QByteArray text;
    for (const std::uint8_t byte : password.Scrambled)
        text.append(static_cast<char>(byte ^ kScrambleMask));
    return text;
}

// The child: starts as the program does and prints what the process list shows of its arguments,
// then what Qt and the window's list hold of them, and the passwords taken, a line each.
int RunChild(int argc, char** argv)
{
    ProcessArguments process(argc, argv);
    QCoreApplication application(process.Argc(), process.Argv());
    QStringList arguments = process.TakeArguments();
    const std::vector<CommandLinePassword> passwords = TakeCommandLinePasswords(arguments);
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string shown((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    QByteArray report = QByteArray::fromStdString(shown).toHex() + '\n';
    report += QCoreApplication::arguments().mid(1).join(QLatin1Char('|')).toUtf8() + '\n';
    report += arguments.join(QLatin1Char('|')).toUtf8() + '\n';
    QByteArrayList clear;
    for (const CommandLinePassword& password : passwords)
        clear << ClearText(password) + (password.LongEnough ? "+" : "-");
    report += clear.join('|') + '\n';
    std::fwrite(report.constData(), 1, static_cast<std::size_t>(report.size()), stdout);
    return 0;
}

struct ChildReport
{
    QByteArray shown;     // /proc/self/cmdline
    QString qtArguments;  // QCoreApplication::arguments() afterwards, without the program
    QString taken;        // the window's list once the passwords were taken
    QByteArray passwords; // the passwords taken, in clear, each with + when long enough
};

ChildReport RunChildWith(const QStringList& arguments)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildMode), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    ChildReport report;
    if (!child.waitForFinished(10000)) return report;
    const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
    if (lines.size() < 4) return report;
    report.shown = QByteArray::fromHex(lines[0]);
    report.qtArguments = QString::fromUtf8(lines[1]);
    report.taken = QString::fromUtf8(lines[2]);
    report.passwords = lines[3];
    return report;
}

class ArgumentsTest : public QObject
{
    Q_OBJECT

private slots:
    // The process list shows the arguments as one string without the passwords: the same string
    // whatever their length. Qt's own copies lose them too.
    void passwordsLeaveTheProcessList()
    {
        const QString program = QCoreApplication::applicationFilePath();
        const ChildReport first =
            RunChildWith({QStringLiteral("/PASS:Secret123"), QStringLiteral("a.txt"),
                          QStringLiteral("/masterpass:Master456"), QStringLiteral("/passage.txt")});
        const ChildReport second =
            RunChildWith({QStringLiteral("/PASS:a-much-longer-Secret-than-that"), QStringLiteral("a.txt"),
                          QStringLiteral("/masterpass:M"), QStringLiteral("/passage.txt")});
        const QByteArray expected = program.toLocal8Bit() + " /PASS: a.txt /masterpass: /passage.txt" + '\0';
        QCOMPARE(first.shown, expected);
        QCOMPARE(second.shown, expected);
        for (const ChildReport* report : {&first, &second}) {
            QCOMPARE(report->qtArguments, QStringLiteral("/PASS:|a.txt|/masterpass:|/passage.txt"));
            QCOMPARE(report->taken, QStringLiteral("/PASS:|a.txt|/masterpass:|/passage.txt"));
        }
        QCOMPARE(first.passwords, QByteArray("Secret123+|Master456+"));
        QCOMPARE(second.passwords, QByteArray("a-much-longer-Secret-than-that+|M-"));
    }

    // Without a password argument the process list shows the arguments as they were given.
    void otherArgumentsStayAsGiven()
    {
        const ChildReport report = RunChildWith({QStringLiteral("/passage.txt"), QStringLiteral("/pass:")});
        QCOMPARE(report.shown, QCoreApplication::applicationFilePath().toLocal8Bit() + '\0' + "/passage.txt" + '\0' +
                                   "/pass:" + '\0');
        QCOMPARE(report.taken, QStringLiteral("/passage.txt|/pass:"));
        QCOMPARE(report.passwords, QByteArray("-"));
    }

    // Each value leaves the list in its turn, the switch stays as written, and the text of a value
    // the list held alone is overwritten where it stood.
    void theWindowsListKeepsOnlyTheSwitches()
    {
        QStringList arguments;
        for (const char* text : {"/PASS:Secret123", "x.txt", "/masterpass:short", "/passage.txt", "/pass:"})
            arguments << QString::fromUtf8(text);
        const QChar* stored = arguments.at(0).constData();
        const qsizetype length = arguments.at(0).size();

        const std::vector<CommandLinePassword> passwords = TakeCommandLinePasswords(arguments);
        QCOMPARE(arguments,
                 QStringList({QStringLiteral("/PASS:"), QStringLiteral("x.txt"), QStringLiteral("/masterpass:"),
                              QStringLiteral("/passage.txt"), QStringLiteral("/pass:")}));
        QCOMPARE(passwords.size(), std::size_t(3));
        QCOMPARE(ClearText(passwords[0]), QByteArray("Secret123"));
        QVERIFY(passwords[0].LongEnough);
        QCOMPARE(ClearText(passwords[1]), QByteArray("short"));
        QVERIFY(!passwords[1].LongEnough);
        QVERIFY(passwords[2].Scrambled.empty());
        // The same memory, its value overwritten.
        QCOMPARE(arguments.at(0).constData(), stored);
        for (qsizetype i = 6; i < length; ++i)
            QCOMPARE(stored[i], QChar(0));
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (std::getenv(kChildMode) != nullptr) return RunChild(argc, argv);
    QCoreApplication application(argc, argv);
    ArgumentsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_arguments.moc"
