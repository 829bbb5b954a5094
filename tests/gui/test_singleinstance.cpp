// SPDX-License-Identifier: GPL-3.0-or-later
// One window per user: a later start hands its command line to the running window and ends with the
// window's answer; the window works on it in turn, never inside other work; a socket or folder another
// user could have made is never used. "--help" and "--version" answer without a window. The window's
// exit status tells whether every file its command line named was processed.
#include "app/SingleInstance.h"
#include "app/Usage.h"
#include "tests/gui/WorkflowTestSupport.h"

#include <QDialog>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const QByteArray kContent = QByteArrayLiteral("handed over\n");

// The window program, started as a user or a file manager would, without a display unless given.
struct TKV_Program
{
    QProcess Process;

    TKV_Program(const QStringList& arguments, const QString& runtimeFolder, const QString& workingDirectory,
                const QString& settings)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (runtimeFolder.isEmpty())
            environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        else
            environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
        environment.insert(QStringLiteral("KELVANE_SETTINGS"), settings);
        Process.setProcessEnvironment(environment);
        Process.setWorkingDirectory(workingDirectory);
        Process.start(QStringLiteral(KELVANE_PROGRAM), arguments);
    }
    ~TKV_Program()
    {
        if (Process.state() != QProcess::NotRunning) {
            Process.kill();
            Process.waitForFinished(5000);
        }
    }
};

// A socket file at `path`, bound by no one any more.
bool LeaveSocketFile(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

} // namespace

class SingleInstanceTest : public QObject
{
    Q_OBJECT

private slots:
    void helpAndVersionAnswerWithoutAWindow_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("--help") << "--help"
                                << QStringList{"Usage: kelvane",     "/des, /idea, /3xdes",  "/open, /print",
                                               "/encrypt, /decrypt", "/usekeyfile",          "/pass:PASSWORD",
                                               "One password for a", "/masterpass:PASSWORD", "Exit status"};
        QTest::newRow("-h") << "-h" << QStringList{"Usage: kelvane"};
        QTest::newRow("--version") << "--version" << QStringList{"kelvane 0."};
    }

    // No display, no runtime folder, no settings: the answer is on standard output all the same.
    void helpAndVersionAnswerWithoutAWindow()
    {
        QFETCH(QString, option);
        QFETCH(QStringList, expected);
        QTemporaryDir here;
        TKV_Program program({option}, QString(), here.path(), here.filePath(QStringLiteral("none.ini")));
        QVERIFY(program.Process.waitForFinished(10000));
        QCOMPARE(program.Process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.Process.exitCode(), 0);
        const QString out = QString::fromLocal8Bit(program.Process.readAllStandardOutput());
        for (const QString& part : expected)
            QVERIFY2(out.contains(part), qPrintable(out));
        QVERIFY(!out.contains(QStringLiteral("not found")));
        QCOMPARE(QDir(here.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    void onlyTheFirstArgumentAsksForInformation()
    {
        const char* help[] = {"kelvane", "--help"};
        const char* file[] = {"kelvane", "a.txt", "--help"};
        const char* none[] = {"kelvane"};
        std::FILE* sink = std::tmpfile();
        QCOMPARE(AnswerInformationSwitch(2, help, sink), 0);
        QCOMPARE(AnswerInformationSwitch(3, file, sink), -1);
        QCOMPARE(AnswerInformationSwitch(1, none, sink), -1);
        std::fclose(sink);
    }

    // A second start with a file hands it to the window, which encrypts it in its own turn; the start
    // ends with 0, opens no window of its own and writes no settings.
    void aSecondStartHandsItsCommandLineToTheWindow()
    {
        TKV_ScriptedInteraction ui;
        TKV_WorkflowWindow w(ui);
        QTemporaryDir runtime;
        const TKV_InstancePlace place = InstancePlace(runtime.path().toStdString(), std::string(), ::getuid());
        QVERIFY(place.Valid());
        TKV_InstanceServer server([&w](QStringList arguments, std::function<void(char)> answer) {
            w.window->TakeHandedCommandLine(std::move(arguments), [answer](int status) {
                answer(status == 0 ? kAnswerAllProcessed : status < 0 ? kAnswerNotTaken : kAnswerNotAll);
            });
        });
        QVERIFY(server.Listen(QString::fromStdString(place.Socket)));

        QVERIFY(WriteBytes(w.Path(QStringLiteral("a.txt")), kContent));
        QVERIFY(WriteBytes(w.Path(QStringLiteral("b.txt")), kContent));
        ui.ExpectEncryptPrompt(QStringLiteral("a.txt"), prAccepted, QStringLiteral("handed1"));
        ui.ExpectEncryptPrompt(QStringLiteral("b.txt"), prSkip);
        const QString settings = runtime.filePath(QStringLiteral("second.ini"));
        // Named relative to the second start's own working directory.
        TKV_Program second({QStringLiteral("/idea"), QStringLiteral("a.txt"), QStringLiteral("/des")}, runtime.path(),
                           w.Directory(), settings);
        QTRY_VERIFY_WITH_TIMEOUT(second.Process.state() == QProcess::NotRunning, 20000);
        QCOMPARE(second.Process.exitCode(), 0);
        QVERIFY(Exists(w.Path(QStringLiteral("a.txt.cry"))));
        QVERIFY(!Exists(w.Path(QStringLiteral("a.txt"))));
        QVERIFY(!Exists(settings));

        // A file not processed (its prompt cancelled) makes the answer 1.
        TKV_Program third({QStringLiteral("b.txt")}, runtime.path(), w.Directory(), settings);
        QTRY_VERIFY_WITH_TIMEOUT(third.Process.state() == QProcess::NotRunning, 20000);
        QCOMPARE(third.Process.exitCode(), 1);
        QVERIFY(Exists(w.Path(QStringLiteral("b.txt"))));
        QCOMPARE(ui.Pending(), 0);
        // The window stays: it was not started for a command line.
        QVERIFY(w.window->isVisible());
    }

    // While other work runs (a list, a directory run, a prompt), the command line waits; then the
    // command lines run one after the other, in the order they came.
    void aHandedCommandLineWaitsUntilTheWorkHasEnded()
    {
        TKV_ScriptedInteraction ui;
        TKV_WorkflowWindow w(ui);
        QVERIFY(WriteBytes(w.Path(QStringLiteral("a.txt")), kContent));
        QVERIFY(WriteBytes(w.Path(QStringLiteral("b.txt")), kContent));
        QList<int> answers;
        w.window->PrgState->Busy.Include(psDirectory);
        w.window->TakeHandedCommandLine({w.Path(QStringLiteral("a.txt"))}, [&](int status) { answers.append(status); });
        w.window->TakeHandedCommandLine({w.Path(QStringLiteral("b.txt"))}, [&](int status) { answers.append(status); });
        QVERIFY(!w.window->ReadyForCommandLine());
        w.window->RunHandedCommandLines();
        QCOMPARE(answers, QList<int>());
        QCOMPARE(ui.Asked(), QStringList());
        QCOMPARE(w.window->HandedCommandLinesWaiting(), 2);

        // Nor while a dialog is open.
        w.window->PrgState->Busy.Exclude(psDirectory);
        QDialog dialog(w.window.get());
        bool readyUnderDialog = true;
        QTimer::singleShot(0, &dialog, [&] {
            readyUnderDialog = w.window->ReadyForCommandLine();
            w.window->RunHandedCommandLines();
            dialog.reject();
        });
        dialog.exec();
        QVERIFY(!readyUnderDialog);
        QCOMPARE(answers, QList<int>());
        QCOMPARE(w.window->HandedCommandLinesWaiting(), 2);

        // A prompt of the window's own command line is no time to start another.
        ui.ExpectEncryptPrompt(QStringLiteral("a.txt"), prAccepted, QStringLiteral("first1"));
        ui.ExpectEncryptPrompt(QStringLiteral("b.txt"), prAccepted, QStringLiteral("second2"));
        int readyDuringPrompt = -1;
        ui.WhilePasswordPrompt = [&] {
            if (readyDuringPrompt < 0) readyDuringPrompt = w.window->ReadyForCommandLine() ? 1 : 0;
        };
        QTRY_COMPARE_WITH_TIMEOUT(answers, (QList<int>{0, 0}), 10000);
        QCOMPARE(readyDuringPrompt, 0);
        QVERIFY(Exists(w.Path(QStringLiteral("a.txt.cry"))));
        QVERIFY(Exists(w.Path(QStringLiteral("b.txt.cry"))));
        QCOMPARE(ui.Pending(), 0);
    }

    // A window started for a command line closes after the command lines handed to it meanwhile; one
    // that closes first gives back those it has not begun.
    void theWindowClosesAfterTheLastCommandLineAndGivesBackTheRest()
    {
        TKV_ScriptedInteraction ui;
        TKV_WorkflowWindow w(ui);
        QVERIFY(WriteBytes(w.Path(QStringLiteral("a.txt")), kContent));
        QList<int> answers;
        w.window->PrgState->Busy.Include(psDirectory);
        w.window->TakeHandedCommandLine({w.Path(QStringLiteral("a.txt"))}, [&](int status) { answers.append(status); });
        w.window->CloseAfterCommandLines();
        QCoreApplication::processEvents();
        QVERIFY(w.window->isVisible());
        w.window->PrgState->Busy.Exclude(psDirectory);
        ui.ExpectEncryptPrompt(QStringLiteral("a.txt"), prAccepted, QStringLiteral("first1"));
        QTRY_VERIFY_WITH_TIMEOUT(!w.window->isVisible(), 10000);
        QCOMPARE(answers, QList<int>{0});

        w.window->TakeHandedCommandLine({w.Path(QStringLiteral("c.txt"))}, [&](int status) { answers.append(status); });
        w.window->GiveBackHandedCommandLines();
        QCOMPARE(answers, (QList<int>{0, -1}));
    }

    void theExitStatusTellsWhetherEveryFileWasProcessed_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("status");
        QTest::newRow("processed") << int(prAccepted) << 0;
        QTest::newRow("cancelled") << int(prSkip) << 1;
        QTest::newRow("cancel all") << int(prCancelAll) << 1;
    }

    void theExitStatusTellsWhetherEveryFileWasProcessed()
    {
        QFETCH(int, answer);
        QFETCH(int, status);
        TKV_ScriptedInteraction ui;
        QTemporaryDir files;
        const QString a = WriteFile(files.filePath(QStringLiteral("a.txt")), QStringLiteral("a"));
        ui.ExpectEncryptPrompt(QStringLiteral("a.txt"), answer, QStringLiteral("secret1"));
        TKV_WorkflowWindow w(ui, false, QStringLiteral("secret"), [a](TMainWinSetup& setup) { setup.Arguments = {a}; });
        QCOMPARE(ui.Pending(), 0);
        QCOMPARE(w.window->CommandLineExitStatus, status);
    }

    void aMissingFileMakesTheExitStatusOne()
    {
        TKV_ScriptedInteraction ui;
        QTemporaryDir files;
        const QString gone = files.filePath(QStringLiteral("gone.txt"));
        ui.ExpectError(QStringLiteral("File ") + gone + QStringLiteral(" not found."));
        TKV_WorkflowWindow w(ui, false, QStringLiteral("secret"),
                             [gone](TMainWinSetup& setup) { setup.Arguments = {gone}; });
        QCOMPARE(w.window->CommandLineExitStatus, 1);
    }

    // Relative names are made whole with the start's working directory; switches stay as written.
    void theHandedCommandLineNamesFilesWhole()
    {
        const char* argv[] = {"kelvane", "a.txt", "/IDEA", "/pass:x y", "sub/b.cry", "/abs/c.txt", "/openx"};
        const std::vector<std::string> handed = ArgumentsForHandOver(7, argv, "/home/u");
        const std::vector<std::string> expected = {"/home/u/a.txt",     "/IDEA",      "/pass:x y",
                                                   "/home/u/sub/b.cry", "/abs/c.txt", "/openx"};
        QCOMPARE(handed, expected);

        QByteArray message = EncodeCommandLine(handed);
        QStringList decoded;
        bool malformed = true;
        QVERIFY(DecodeCommandLine(message, decoded, malformed));
        QVERIFY(!malformed);
        QCOMPARE(decoded,
                 (QStringList{"/home/u/a.txt", "/IDEA", "/pass:x y", "/home/u/sub/b.cry", "/abs/c.txt", "/openx"}));
        // Part of a message waits for the rest; anything else is refused.
        QVERIFY(!DecodeCommandLine(message.left(message.size() - 1), decoded, malformed));
        QVERIFY(!malformed);
        QVERIFY(!DecodeCommandLine(message + "x", decoded, malformed));
        QVERIFY(malformed);
        QVERIFY(!DecodeCommandLine(QByteArrayLiteral("GET / HTTP/1.0\r\n\r\n"), decoded, malformed));
        QVERIFY(malformed);
    }

    // A folder or socket that another user could have made is never used.
    void onlyTheUsersOwnFolderAndSocketAreUsed()
    {
        QTemporaryDir base;
        const std::string open = base.filePath(QStringLiteral("open")).toStdString();
        QVERIFY(::mkdir(open.c_str(), 0700) == 0);
        QVERIFY(FolderIsPrivate(open, ::getuid()));
        QVERIFY(::chmod(open.c_str(), 0777) == 0);
        QVERIFY(!FolderIsPrivate(open, ::getuid()));
        QVERIFY(!FolderIsPrivate(open, ::getuid() + 1));
        const std::string link = base.filePath(QStringLiteral("link")).toStdString();
        QVERIFY(::symlink(base.path().toLocal8Bit().constData(), link.c_str()) == 0);
        QVERIFY(!FolderIsPrivate(link, ::getuid()));

        // An open runtime folder is passed over for a private one of the program's own.
        const std::string temporary = base.path().toStdString();
        const TKV_InstancePlace place = InstancePlace(open, temporary, ::getuid());
        QVERIFY(place.Valid());
        QCOMPARE(place.Folder, temporary + "/kelvane-" + std::to_string(::getuid()));
        QVERIFY(FolderIsPrivate(place.Folder, ::getuid()));
        // That folder made beforehand by someone else, open to all: no place, every start its own window.
        QVERIFY(::chmod(place.Folder.c_str(), 0777) == 0);
        QVERIFY(!InstancePlace(open, temporary, ::getuid()).Valid());
        QVERIFY(::chmod(place.Folder.c_str(), 0700) == 0);

        // A regular file, or a socket of another user, at the socket's name: nothing is sent there and
        // it is left alone.
        WriteFile(QString::fromStdString(place.Socket), QStringLiteral("not a socket"));
        QVERIFY(!SocketIsOwnedBy(place.Socket, ::getuid()));
        {
            TKV_InstanceClaim claim(place);
            int status = -7;
            QVERIFY(!claim.HandOver({"/x/a.txt"}, status));
            QCOMPARE(status, -7);
        }
        QCOMPARE(ReadFile(QString::fromStdString(place.Socket)), QStringLiteral("not a socket"));
        QVERIFY(::unlink(place.Socket.c_str()) == 0);
        QVERIFY(LeaveSocketFile(place.Socket));
        QVERIFY(SocketIsOwnedBy(place.Socket, ::getuid()));
        QVERIFY(!SocketIsOwnedBy(place.Socket, ::getuid() + 1));
        if (::getuid() == 0) {
            QVERIFY(::chown(place.Socket.c_str(), 65534, 65534) == 0);
            TKV_InstanceClaim claim(place);
            int status = -7;
            QVERIFY(!claim.HandOver({"/x/a.txt"}, status));
            struct stat st
            {
            };
            QVERIFY(::lstat(place.Socket.c_str(), &st) == 0);
            QCOMPARE(st.st_uid, uid_t(65534));
            QVERIFY(::unlink(place.Socket.c_str()) == 0);
            QVERIFY(LeaveSocketFile(place.Socket));
        }
        // One of this user's, left by a window that ended, is cleared away for the new window.
        {
            TKV_InstanceClaim claim(place);
            int status = -7;
            QVERIFY(!claim.HandOver({"/x/a.txt"}, status));
            QVERIFY(!Exists(QString::fromStdString(place.Socket)));
        }
    }
};

QTEST_MAIN(SingleInstanceTest)
#include "test_singleinstance.moc"
