// SPDX-License-Identifier: GPL-3.0-or-later
// Encrypted files opened in their applications and encrypted again when those end; the command line.
// The applications are stand-ins: small scripts behind a desktop entry in a desktop of the test's
// own (XDG folders in a temporary folder), and a stand-in `lp` on PATH. The window's clock is the
// test's, so the test decides whether an application ended "at once".
#include "app/AppLauncher.h"
#include "app/Messages.h"
#include "app/WorkflowMessages.h"
#include "engine/container/Container.h"
#include "engine/container/Keys.h"
#include "filecrypt/FileCryptor.h"
#include "passwords/TKV_PwdTable.h"
#include "passwords/gui/TPasswordPrompt.h"
#include "qtcommon/QtPaths.h"
#include "tests/gui/WorkflowTestSupport.h"
#include "windowcore/OpenFilesJournal.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QToolButton>

#include <csignal>
#include <memory>
#include <sys/types.h>
#include <unistd.h>

namespace {

const QByteArray kContent = QByteArrayLiteral("the notes of a meeting, not for everyone\n");

// Generous: only a stand-in that never ends, or a window that never starts, makes a test wait so long.
constexpr int kWaitMs = 20000;
// Longer than the rule by which an application that ends sooner handed its file over.
constexpr qint64 kLater = TMainWin::kHandOverMs + 1000;

// What the stand-in application does with its file ($1). Each one writes down its pid and file first.
const QByteArray kRuns = "exec sleep 600";
const QByteArray kEndsAtOnce = "exit 0";
const QByteArray kFailsAtOnce = "exit 1";
const QByteArray kWritesABackup = "cp \"$1\" \"$1~\"\nexec sleep 600";

// The state letter of process `pid` in /proc ('Z' for one that ended and was not collected), or '-'
// when there is no such process.
char ProcessState(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return '-';
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && close + 2 < text.size() ? text.at(close + 2) : '-';
}

bool Runs(qint64 pid)
{
    const char state = ProcessState(pid);
    return state != '-' && state != 'Z';
}

// The plain bytes of `container` under `password`, without touching it (a copy is decrypted).
QByteArray Opened(const QString& container, const QString& password)
{
    QTemporaryDir scratch;
    const QString copy = scratch.filePath(QStringLiteral("x.cry"));
    if (!QFile::copy(container, copy)) return QByteArrayLiteral("<no container>");
    TKV_Pwd pwd;
    pwd.SetPassword(password.toStdString());
    if (pwd.DecryptFile(QFile::encodeName(copy).toStdString()) != 0) return QByteArrayLiteral("<does not open>");
    return ReadBytes(scratch.filePath(QStringLiteral("x")));
}

int MethodOf(const QString& container)
{
    return ReadContainerInfo(QFile::encodeName(container).toStdString()).method;
}

bool Visible(const TMainWin& window)
{
    return window.EncryptAgain_Button->isVisible();
}

// Writes `plain` as a container of `content` under `password` with `method`, by the engine itself.
bool MakeContainer(const QString& plain, const QByteArray& content, const char* password, int method = kMethodIdea)
{
    if (!WriteBytes(plain, content)) return false;
    TKV_Pwd maker;
    maker.SetPassword(password);
    const bool ok = maker.EncryptFile(QFile::encodeName(plain).toStdString(), method) == 0;
    return QFile::remove(plain) && ok;
}

const TOpenFile& Slot(const TMainWin& window, int index = 0)
{
    return window.PrgState->OpenFiles[static_cast<std::size_t>(index)];
}

// The window of this process, while it is being built (for what happens during its command line).
TMainWin* TheWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<TMainWin*>(widget)) return window;
    return nullptr;
}

} // namespace

class OpenFilesTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir root_;
    QByteArray originalPath_;
    qint64 clock_ = 0;

    QString At(const QString& relative) const { return root_.filePath(relative); }

    void WriteScript(const QString& relative, const QByteArray& body)
    {
        const QString path = At(relative);
        QVERIFY(WriteBytes(path, "#!/bin/sh\n" + body + "\n"));
        QVERIFY(QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner));
    }

    // The stand-in application's behaviour from now on.
    void App(const QByteArray& body)
    {
        WriteScript(QStringLiteral("bin/app"),
                    "echo $$ \"$1\" >> '" + At(QStringLiteral("out/launches")).toUtf8() + "'\n" + body);
    }
    void Lp(const QByteArray& body)
    {
        WriteScript(QStringLiteral("bin/lp"),
                    "echo $$ \"$2\" >> '" + At(QStringLiteral("out/launches")).toUtf8() + "'\n" + body);
    }

    // "pid file" of every start of a stand-in, in order.
    QStringList Launches() const
    {
        QStringList lines = QString::fromUtf8(ReadBytes(At(QStringLiteral("out/launches")))).split(QLatin1Char('\n'));
        if (lines.value(0) == QLatin1String("<unreadable>")) return {};
        lines.removeAll(QString());
        return lines;
    }
    QStringList LaunchedFiles() const
    {
        QStringList files;
        for (const QString& line : Launches())
            files.append(line.section(QLatin1Char(' '), 1));
        return files;
    }
    qint64 PidOf(int launch) const { return Launches().value(launch).section(QLatin1Char(' '), 0, 0).toLongLong(); }

    // The application of slot `index` ends, later than at once.
    void EndLater(const TMainWin& window, int index = 0)
    {
        clock_ += kLater;
        QVERIFY(Slot(window, index).Process != nullptr);
        QCOMPARE(::kill(static_cast<pid_t>(Slot(window, index).Process->Pid()), SIGTERM), 0);
    }

    std::function<void(TMainWinSetup&)> Setup(const QStringList& arguments = {}, const QString& dataFolder = {})
    {
        return [this, arguments, dataFolder](TMainWinSetup& setup) {
            setup.Clock = [this] { return clock_; };
            setup.Arguments = arguments;
            if (!dataFolder.isEmpty()) setup.DataFolder = dataFolder;
        };
    }

    // A window over a folder holding a.txt.cry of kContent under "secret" (method `method`), selected in
    // the Crypted list.
    static void PrepareOne(TKV_WorkflowWindow& w, int method = kMethodIdea)
    {
        QVERIFY(MakeContainer(w.Path(QStringLiteral("a.txt")), kContent, "secret", method));
        w.Reread();
        Select(w.window->Crypted_ListView, {QStringLiteral("a.txt")});
    }

private slots:
    void initTestCase()
    {
        QVERIFY(root_.isValid());
        // The system's MIME database under the fake data folder, so that file types are known while the
        // only application is the test's own.
        QVERIFY(QDir().mkpath(At(QStringLiteral("sys"))));
        QVERIFY(QFile::link(QStringLiteral("/usr/share/mime"), At(QStringLiteral("sys/mime"))));
        for (const char* folder : {"home/applications", "config", "etc", "bin", "out"})
            QVERIFY(QDir().mkpath(At(QLatin1String(folder))));
        QVERIFY(WriteBytes(At(QStringLiteral("home/applications/standin.desktop")),
                           "[Desktop Entry]\nType=Application\nName=Stand-in\nExec=" +
                               At(QStringLiteral("bin/app")).toUtf8() + " %f\nMimeType=text/plain;\n"));
        QVERIFY(WriteBytes(At(QStringLiteral("config/mimeapps.list")),
                           "[Default Applications]\ntext/plain=standin.desktop\n"));
        qputenv("XDG_DATA_HOME", At(QStringLiteral("home")).toUtf8());
        qputenv("XDG_DATA_DIRS", At(QStringLiteral("sys")).toUtf8());
        qputenv("XDG_CONFIG_HOME", At(QStringLiteral("config")).toUtf8());
        qputenv("XDG_CONFIG_DIRS", At(QStringLiteral("etc")).toUtf8());
        originalPath_ = qgetenv("PATH");
        qputenv("PATH", At(QStringLiteral("bin")).toUtf8() + ':' + originalPath_);
    }

    void init()
    {
        clock_ = 0;
        App(kRuns);
        Lp("exit 0");
    }

    // No stand-in outlives its test.
    void cleanup()
    {
        for (int i = 0; i < Launches().size(); ++i)
            if (Runs(PidOf(i))) ::kill(static_cast<pid_t>(PidOf(i)), SIGKILL);
        for (const char* file : {"out/launches", "out/go", "out/alive"})
            QFile::remove(At(QLatin1String(file)));
    }

    void cleanupTestCase() { qputenv("PATH", originalPath_); }

    // The file comes back into its container once its application has ended, and no plain copy stays.
    void openEncryptsAgainWhenTheApplicationEnds()
    {
        TKV_ScriptedInteraction ui;
        TKV_WorkflowWindow w(ui, false, QStringLiteral("secret"), Setup());
        PrepareOne(w);
        ui.ExpectDecryptPrompt(QStringLiteral("a.txt"), prAccepted, QStringLiteral("secret"));
        w.window->Open2Click();

        QTRY_COMPARE_WITH_TIMEOUT(LaunchedFiles(), QStringList{w.Path(QStringLiteral("a.txt"))}, kWaitMs);
        QCOMPARE(w.window->PrgState->OpenCount, 1);
        QCOMPARE(ReadBytes(w.Path(QStringLiteral("a.txt"))), kContent);
        QVERIFY(!Exists(w.Path(QStringLiteral("a.txt.cry"))));
        QVERIFY(w.window->NotifyOpenFiles_Timer.isActive());

        EndLater(*w.window);
        QTRY_VERIFY_WITH_TIMEOUT(Exists(w.Path(QStringLiteral("a.txt.cry"))), kWaitMs);
        QVERIFY(!Exists(w.Path(QStringLiteral("a.txt"))));
        QCOMPARE(w.window->PrgState->OpenCount, 0);
        QVERIFY(!w.window->NotifyOpenFiles_Timer.isActive());
        QCOMPARE(Opened(w.Path(QStringLiteral("a.txt.cry")), QStringLiteral("secret")), kContent);
        QCOMPARE(w.Crypted(), QStringList{QStringLiteral("a.txt")});
        QCOMPARE(w.Plain(), QStringList());
    }

    // Closing the window leaves every application it started running: an encrypted file's (after the
    // warning) and a plain file's.
    void theApplicationsOutliveTheWindow_data()
    {
        QTest::addColumn<bool>("encrypted");
        QTest::newRow("an encrypted file") << true;
        QTest::newRow("a plain file") << false;
    }

    void theApplicationsOutliveTheWindow()
    {
        QFETCH(bool, encrypted);
        // The application shows it is alive by answering once the window is gone.
        const QByteArray go = At(QStringLiteral("out/go")).toUtf8();
        const QString alive = At(QStringLiteral("out/alive"));
        App("while [ ! -e '" + go + "' ]; do sleep 0.05; done\ntouch '" + alive.toUtf8() + "'\nexec sleep 600");
        TKV_ScriptedInteraction ui;
        TKV_WorkflowWindow w(ui, false, QStringLiteral("secret"), Setup());
        if (encrypted) {
            PrepareOne(w);
            ui.ExpectDecryptPrompt(QStringLiteral("a.txt"), prAccepted, QStringLiteral("secret"));
            w.window->Open2Click();
            ui.ExpectInfoOkCancel(QString::fromUtf8(kOpenFilesAtExitWarning), true);
        } else {
            QVERIFY(WriteBytes(w.Path(QStringLiteral("a.txt")), kContent));
            w.Reread();
            Select(w.window->Source_ListView, {QStringLiteral("a.txt")});
            w.window->Open1Click();
        }
        QTRY_COMPARE_WITH_TIMEOUT(Launches().size(), 1, kWaitMs);

        QVERIFY(w.window->close());
        w.window.reset();
        QCOMPARE(ui.Pending(), 0);
        QVERIFY(WriteBytes(QString::fromUtf8(go), QByteArray()));
        QTRY_VERIFY_WITH_TIMEOUT(Exists(alive), kWaitMs);
        QVERIFY(Runs(PidOf(0)));
        // The file stays decrypted, as the warning said.
        QCOMPARE(ReadBytes(w.Path(QStringLiteral("a.txt"))), kContent);
    }

    // `lp` has the file in its spool once it ends: the file is encrypted again at once. When printing
    // fails (no printer), the user is told after that.
    void printingEncryptsAgainOnceLpEnds_data()
    {
        QTest::addColumn<QByteArray>("lp");
        QTest::addColumn<bool>("fails");
        QTest::newRow("spooled") << QByteArray("exit 0") << false;
        QTest::newRow("no default destination")
            << QByteArray("echo 'lp: Error - No default destination.' >&2\nexit 1") << true;
    }

    void printingEncryptsAgainOnceLpEnds()
    {
        QFETCH(QByteArray, lp);
        QFETCH(bool, fails);
        Lp(lp);
        TKV_ScriptedInteraction ui;
        TKV_WorkflowWindow w(ui, false, QStringLiteral("secret"), Setup());
        PrepareOne(w);
        ui.ExpectDecryptPrompt(QStringLiteral("a.txt"), prAccepted, QStringLiteral("secret"));
        if (fails) ui.ExpectError(WithName(kUnableToShellMessage, w.Path(QStringLiteral("a.txt"))));
        w.window->Print2Click();

        // The clock stands still: however soon lp ends, it handed nothing over.
        QTRY_VERIFY_WITH_TIMEOUT(Exists(w.Path(QStringLiteral("a.txt.cry"))), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(LaunchedFiles(), QStringList{w.Path(QStringLiteral("a.txt"))}, kWaitMs);
        QVERIFY(!Exists(w.Path(QStringLiteral("a.txt"))));
        QCOMPARE(Opened(w.Path(QStringLiteral("a.txt.cry")), QStringLiteral("secret")), kContent);
        QTRY_COMPARE_WITH_TIMEOUT(ui.Pending(), 0, kWaitMs);
        QCOMPARE(w.window->PrgState->OpenCount, 0);
        QVERIFY(!Visible(*w.window));
    }

    // A plain file is printed as it is; a failure of the printing is told all the same.
    void printingAPlainFileTellsItsFailure_data()
    {
        QTest::addColumn<QByteArray>("lp");
        QTest::addColumn<bool>("fails");
        QTest::newRow("spooled") << QByteArray("exit 0") << false;
        QTest::newRow("fails") << QByteArray("exit 1") << true;
    }

    void printingAPlainFileTellsItsFailure()
    {
        QFETCH(QByteArray, lp);
        QFETCH(bool, fails);
        Lp(lp);
        TKV_ScriptedInteraction ui;
        TKV_WorkflowWindow w(ui, false, QStringLiteral("secret"), Setup());
        QVERIFY(WriteBytes(w.Path(QStringLiteral("a.txt")), kContent));
        w.Reread();
        Select(w.window->Source_ListView, {QStringLiteral("a.txt")});
        if (fails) ui.ExpectError(WithName(kUnableToShellMessage, w.Path(QStringLiteral("a.txt"))));
        w.window->Print1Click();
        QTRY_COMPARE_WITH_TIMEOUT(LaunchedFiles(), QStringList{w.Path(QStringLiteral("a.txt"))}, kWaitMs);
        // Watched until lp has ended and been looked at.
        QTRY_VERIFY_WITH_TIMEOUT(!w.window->NotifyOpenFiles_Timer.isActive(), kWaitMs);
        QCOMPARE(ui.Pending(), 0);
        QCOMPARE(w.window->PrgState->OpenCount, 0);
        QCOMPARE(ReadBytes(w.Path(QStringLiteral("a.txt"))), kContent);
    }

    // An application that ends at once either handed the file to one already running (it ends content:
    // the file stays open until the user says so, then goes back with the password and method that
    // opened it) or could not take it (it ends with an error: a failed launch, encrypted again and told).
    void anApplicationThatEndsAtOnce_data()
    {
        QTest::addColumn<QByteArray>("app");
        QTest::newRow("hands the file over") << kEndsAtOnce;
        QTest::newRow("fails") << kFailsAtOnce;
    }

    void anApplicationThatEndsAtOnce()
    {
        QFETCH(QByteArray, app);
        App(app);
        const bool fails = app == kFailsAtOnce;
        TKV_ScriptedInteraction ui;
        TKV_WorkflowWindow w(ui, false, QStringLiteral("secret"), Setup());
        PrepareOne(w, kMethodTripleDes);
        w.window->DefaultMethod = kMethodDes;
        ui.ExpectDecryptPrompt(QStringLiteral("a.txt"), prAccepted, QStringLiteral("secret"));
        if (fails) ui.ExpectError(WithName(kUnableToShellMessage, w.Path(QStringLiteral("a.txt"))));
        w.window->Open2Click();
        QVERIFY(!Visible(*w.window));

        if (fails) {
            QTRY_VERIFY_WITH_TIMEOUT(Exists(w.Path(QStringLiteral("a.txt.cry"))), kWaitMs);
            QTRY_COMPARE_WITH_TIMEOUT(ui.Pending(), 0, kWaitMs);
            QVERIFY(!Visible(*w.window));
        } else {
            // The window's clock has not moved: the application ended at once.
            QTRY_VERIFY_WITH_TIMEOUT(Visible(*w.window), kWaitMs);
            QVERIFY(Exists(w.Path(QStringLiteral("a.txt"))));
            QVERIFY(!Exists(w.Path(QStringLiteral("a.txt.cry"))));
            QCOMPARE(w.window->PrgState->OpenCount, 1);

            // Closing now asks, as with any file still open.
            ui.ExpectInfoOkCancel(QString::fromUtf8(kOpenFilesAtExitWarning), false);
            bool canClose = true;
            w.window->FormCloseQuery(canClose);
            QVERIFY(!canClose);

            w.window->Pwd->SetPassword("another file's password");
            w.window->EncryptAgainNow();
            QTRY_VERIFY_WITH_TIMEOUT(!Visible(*w.window), kWaitMs);
        }
        QVERIFY(!Exists(w.Path(QStringLiteral("a.txt"))));
        QCOMPARE(Opened(w.Path(QStringLiteral("a.txt.cry")), QStringLiteral("secret")), kContent);
        QCOMPARE(MethodOf(w.Path(QStringLiteral("a.txt.cry"))), static_cast<int>(kMethodTripleDes));
        QCOMPARE(w.window->PrgState->OpenCount, 0);
    }

    // No application for the file: encrypted again at once, then told.
    void aFailedLaunchEncryptsTheFileAgainAndSaysSo()
    {
        TKV_ScriptedInteraction ui;
        TKV_WorkflowWindow w(ui, false, QStringLiteral("secret"), Setup());
        // A type the printing system does not take.
        const QByteArray binary("\0\1\2\3\xff\xfe", 6);
        QVERIFY(MakeContainer(w.Path(QStringLiteral("a.bin")), binary, "secret"));
        w.Reread();
        Select(w.window->Crypted_ListView, {QStringLiteral("a.bin")});
        ui.ExpectDecryptPrompt(QStringLiteral("a.bin"), prAccepted, QStringLiteral("secret"));
        ui.ExpectError(WithName(kUnableToShellMessage, w.Path(QStringLiteral("a.bin"))));
        w.window->Print2Click();
        QCOMPARE(ui.Pending(), 0);
        QVERIFY(Launches().isEmpty());
        QVERIFY(!Exists(w.Path(QStringLiteral("a.bin"))));
        QCOMPARE(Opened(w.Path(QStringLiteral("a.bin.cry")), QStringLiteral("secret")), binary);
        QCOMPARE(w.window->PrgState->OpenCount, 0);
    }

    // A file whose password is stored goes back under it, and the database still holds it, exactly as
    // before: after opening, printing, and "Encrypt again now".
    void aStoredPasswordStaysStored_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("opened") << "open";
        QTest::newRow("printed") << "print";
        QTest::newRow("handed over, encrypted again by the user") << "hand over";
    }

    void aStoredPasswordStaysStored()
    {
        QFETCH(QString, how);
        if (how == QLatin1String("hand over")) App(kEndsAtOnce);
        TKV_ScriptedInteraction ui;
        TKV_WorkflowWindow w(ui, false, QStringLiteral("the session's password"), Setup());
        TKV_MasterPass& master = w.window->PwdTable->Master;
        master.Dir = FsPath(w.Path(QStringLiteral("passwords.key")));
        master.Store = true;
        master.SetPassword("master-pass");
        master.Entered = true;
        const std::string name = DatabaseName(FsPath(w.Path(QStringLiteral("a.txt"))));
        TKV_Pwd stored;
        stored.SetPassword("its own password");
        QVERIFY(w.window->PwdTable->StorePassword(name, stored));
        QVERIFY(MakeContainer(w.Path(QStringLiteral("a.txt")), kContent, "its own password"));
        w.Reread();
        Select(w.window->Crypted_ListView, {QStringLiteral("a.txt")});

        // No prompt: the stored password opens it.
        if (how == QLatin1String("print"))
            w.window->Print2Click();
        else
            w.window->Open2Click();
        QTRY_COMPARE_WITH_TIMEOUT(LaunchedFiles(), QStringList{w.Path(QStringLiteral("a.txt"))}, kWaitMs);
        if (how == QLatin1String("open")) EndLater(*w.window);
        if (how == QLatin1String("hand over")) {
            QTRY_VERIFY_WITH_TIMEOUT(Visible(*w.window), kWaitMs);
            w.window->EncryptAgainNow();
        }
        QTRY_VERIFY_WITH_TIMEOUT(Exists(w.Path(QStringLiteral("a.txt.cry"))), kWaitMs);
        QVERIFY(!Exists(w.Path(QStringLiteral("a.txt"))));
        QCOMPARE(Opened(w.Path(QStringLiteral("a.txt.cry")), QStringLiteral("its own password")), kContent);

        std::vector<StoredName> names;
        QCOMPARE(w.window->PwdTable->ListStoredNames(names), kResultOk);
        QCOMPARE(names.size(), std::size_t{1});
        QVERIFY(names.front().Name == name);
        // And it still opens the file without a prompt, with the stored password.
        TKV_Pwd recalled;
        RecalledPassword held = w.window->PwdTable->TakePassword(name, recalled);
        QVERIFY(held);
        QVERIFY(recalled.Password == stored.Password);
        held.Restore();
        QVERIFY(ui.Asked().isEmpty());
    }

    // A re-encryption that falls due while the command line runs (here: while it asks for the second
    // file's password) waits until the command line is over: the command line's files keep their own
    // folders and names, and the second one is opened from its own folder and watched.
    void theCommandLineRunsToItsEndBeforeAReEncryption()
    {
        QTemporaryDir elsewhere;
        const QString a = elsewhere.filePath(QStringLiteral("one/a.txt"));
        const QString b = elsewhere.filePath(QStringLiteral("two/b.txt"));
        QVERIFY(QDir().mkpath(QFileInfo(a).absolutePath()) && QDir().mkpath(QFileInfo(b).absolutePath()));
        QVERIFY(MakeContainer(a, kContent, "Secret123"));
        QVERIFY(MakeContainer(b, "b's own text\n", "Secret123"));

        TKV_ScriptedInteraction ui;
        ui.ExpectDecryptPrompt(QStringLiteral("a.txt"), prAccepted, QStringLiteral("Secret123"));
        ui.ExpectDecryptPrompt(QStringLiteral("b.txt"), prAccepted, QStringLiteral("Secret123"));
        bool checked = false;
        ui.WhilePasswordPrompt = [&] {
            TMainWin* window = TheWindow();
            if (window == nullptr || window->PrgState->OpenCount != 1) return;
            // a's application ends, later than at once, while b's prompt is up; the poll sees it end.
            clock_ += kLater;
            QCOMPARE(::kill(static_cast<pid_t>(Slot(*window).Process->Pid()), SIGTERM), 0);
            QTRY_VERIFY_WITH_TIMEOUT(!Slot(*window).Running || !Slot(*window).InUse, kWaitMs);
            QVERIFY(Slot(*window).InUse);
            QVERIFY(Exists(a));
            QVERIFY(!Exists(a + QStringLiteral(".cry")));
            checked = true;
        };
        TKV_WorkflowWindow w(ui, false, QStringLiteral("unused"),
                             Setup({QStringLiteral("/open"), a + QStringLiteral(".cry"), b + QStringLiteral(".cry")}));
        QVERIFY(checked);
        QCOMPARE(ui.Pending(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(LaunchedFiles(), QStringList({a, b}), kWaitMs);

        QTRY_VERIFY_WITH_TIMEOUT(Exists(a + QStringLiteral(".cry")), kWaitMs);
        QVERIFY(!Exists(a));
        QCOMPARE(Opened(a + QStringLiteral(".cry"), QStringLiteral("Secret123")), kContent);
        QCOMPARE(w.window->PrgState->OpenCount, 1);
        const auto open = std::find_if(w.window->PrgState->OpenFiles.begin(), w.window->PrgState->OpenFiles.end(),
                                       [](const TOpenFile& slot) { return slot.InUse; });
        QCOMPARE(open->FileName, b);
        QCOMPARE(ReadBytes(b), QByteArray("b's own text\n"));
        QVERIFY(w.window->isVisible());
    }

    // The start-up of a window for a command line: no master password and tip before it has run, the
    // master password asked once; with nothing left open the window closes, and a window a file kept
    // open stays once the file is back, until the user closes it.
    void aWindowStartedForItsCommandLine_data()
    {
        QTest::addColumn<bool>("opening");
        QTest::newRow("encrypting: closes at once") << false;
        QTest::newRow("/open: stays, also once the file is back") << true;
    }

    void aWindowStartedForItsCommandLine()
    {
        QFETCH(bool, opening);
        QTemporaryDir data;
        const QString database = data.filePath(QStringLiteral("xwords.001"));
        const auto settings = [&](QString text) {
            text = WithValue(text, QStringLiteral("Settings\\MasterPass"), QStringLiteral("Dir"), database);
            return WithValue(text, QStringLiteral("Settings\\MasterPass"), QStringLiteral("Store"),
                             QStringLiteral("1"));
        };
        TKV_ScriptedInteraction ui;
        QStringList arguments;
        if (opening) {
            arguments = QStringList{QStringLiteral("/open"), QStringLiteral("a.txt.cry")};
            // Asked once, by the decryption that looks for a stored password.
            ui.ExpectMasterPassword(MasterPasswordAnswer::NotNow);
            ui.ExpectDecryptPrompt(QStringLiteral("a.txt"), prAccepted, QStringLiteral("Secret123"));
        } else {
            arguments = QStringList{QStringLiteral("a.txt")};
            ui.ExpectEncryptPrompt(QStringLiteral("a.txt"), prAccepted, QStringLiteral("Secret123"));
        }
        TKV_WorkflowWindow w(ui, false, QStringLiteral("unused"), Setup(arguments), settings, [opening] {
            const QString plain = QDir::current().filePath(QStringLiteral("a.txt"));
            if (opening)
                QVERIFY(MakeContainer(plain, kContent, "Secret123"));
            else
                QVERIFY(WriteBytes(plain, kContent));
        });
        QCOMPARE(ui.Pending(), 0);
        if (!opening) {
            QVERIFY(!w.window->isVisible());
            QVERIFY(Exists(w.Path(QStringLiteral("a.txt.cry"))));
            return;
        }
        QVERIFY(w.window->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(LaunchedFiles(), QStringList{w.Path(QStringLiteral("a.txt"))}, kWaitMs);
        EndLater(*w.window);
        QTRY_VERIFY_WITH_TIMEOUT(Exists(w.Path(QStringLiteral("a.txt.cry"))), kWaitMs);
        QVERIFY(!Exists(w.Path(QStringLiteral("a.txt"))));
        QCOMPARE(Opened(w.Path(QStringLiteral("a.txt.cry")), QStringLiteral("Secret123")), kContent);
        // The window that kept files open stays until the user closes it.
        QTRY_COMPARE_WITH_TIMEOUT(w.window->PrgState->OpenCount, 0, kWaitMs);
        QVERIFY(w.window->isVisible());
        QCOMPARE(ui.Asked().size(), 2);
    }

    // More files selected than there are free slots: only as many are decrypted, and the user hears how
    // many stayed closed. The command line leaves a file to open encrypted too when no slot is free.
    void noMoreFilesAreDecryptedThanCanBeWatched()
    {
        TKV_ScriptedInteraction ui;
        TKV_WorkflowWindow w(ui, false, QStringLiteral("secret"), Setup());
        QStringList first;
        for (int i = 0; i < kOpenFileSlots - 1; ++i) {
            const QString name = QStringLiteral("f%1.txt").arg(i, 2, 10, QLatin1Char('0'));
            QVERIFY(MakeContainer(w.Path(name), kContent, "secret"));
            first.append(name);
        }
        const QStringList next = {QStringLiteral("g1.txt"), QStringLiteral("g2.txt"), QStringLiteral("g3.txt")};
        for (const QString& name : next)
            QVERIFY(MakeContainer(w.Path(name), kContent, "secret"));
        w.Reread();

        Select(w.window->Crypted_ListView, first);
        ui.ExpectDecryptPrompt(first.front(), prAccepted, QStringLiteral("secret"), true);
        w.window->Open2Click();
        QCOMPARE(w.window->PrgState->OpenCount, kOpenFileSlots - 1);

        Select(w.window->Crypted_ListView, next);
        ui.ExpectDecryptPrompt(QStringLiteral("g1.txt"), prAccepted, QStringLiteral("secret"));
        ui.ExpectInfo(QString::fromUtf8(kLeftClosedMessage).arg(2).arg(kOpenFileSlots));
        w.window->Open2Click();
        QCOMPARE(ui.Pending(), 0);
        QCOMPARE(w.window->PrgState->OpenCount, kOpenFileSlots);
        QVERIFY(Exists(w.Path(QStringLiteral("g1.txt"))));
        for (const QString& name : {QStringLiteral("g2.txt"), QStringLiteral("g3.txt")}) {
            QVERIFY(!Exists(w.Path(name)));
            QVERIFY(Exists(w.Path(name + QStringLiteral(".cry"))));
        }

        ui.ExpectInfo(QString::fromUtf8(kLeftClosedMessage).arg(1).arg(kOpenFileSlots));
        // Not processed, so not a command line that did all it was asked; but not stopped either.
        bool stopped = true;
        QVERIFY(
            !w.window->ProcessCommandLine({QStringLiteral("/open"), w.Path(QStringLiteral("g2.txt.cry"))}, stopped));
        QVERIFY(!stopped);
        QCOMPARE(ui.Pending(), 0);
        QVERIFY(!Exists(w.Path(QStringLiteral("g2.txt"))));

        // Every file goes back as its application ends.
        clock_ += kLater;
        for (const TOpenFile& slot : w.window->PrgState->OpenFiles)
            ::kill(static_cast<pid_t>(slot.Process->Pid()), SIGTERM);
        QTRY_COMPARE_WITH_TIMEOUT(w.window->PrgState->OpenCount, 0, kWaitMs);
        QStringList plain = QDir(w.Directory()).entryList({QStringLiteral("*.txt")}, QDir::Files);
        QCOMPARE(plain, QStringList());
    }

    // The application's plain leftovers (here a backup "a.txt~" made while the file was open) are named
    // after the file is back, and wiped only when the user agrees. A file of such a name that stood
    // there before, unchanged, is the user's own and is not offered.
    void leftoversAreWipedOnlyWithTheUsersWord_data()
    {
        QTest::addColumn<bool>("agreed");
        QTest::newRow("wiped") << true;
        QTest::newRow("left") << false;
    }

    void leftoversAreWipedOnlyWithTheUsersWord()
    {
        QFETCH(bool, agreed);
        App(kWritesABackup);
        TKV_ScriptedInteraction ui;
        TKV_WorkflowWindow w(ui, false, QStringLiteral("secret"), Setup());
        QStringList wiped;
        w.Wipe = [&wiped](const std::string& path) {
            wiped.append(QPath(path));
            return WipeFile(path);
        };
        QVERIFY(WriteBytes(w.Path(QStringLiteral("a.txt.bak")), "the user's own backup\n"));
        PrepareOne(w);
        ui.ExpectDecryptPrompt(QStringLiteral("a.txt"), prAccepted, QStringLiteral("secret"));
        w.window->Open2Click();
        QTRY_COMPARE_WITH_TIMEOUT(ReadBytes(w.Path(QStringLiteral("a.txt~"))), kContent, kWaitMs);

        ui.ExpectConfirmOkCancel(
            WithName(kLeftoversQuestion, w.Path(QStringLiteral("a.txt"))) + QStringLiteral("\n\na.txt~"), agreed);
        EndLater(*w.window);
        QTRY_VERIFY_WITH_TIMEOUT(Exists(w.Path(QStringLiteral("a.txt.cry"))), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(ui.Pending(), 0, kWaitMs);
        QCOMPARE(Exists(w.Path(QStringLiteral("a.txt~"))), !agreed);
        // The wipe and the plain file's own.
        QStringList expected{w.Path(QStringLiteral("a.txt"))};
        if (agreed) expected.append(w.Path(QStringLiteral("a.txt~")));
        QCOMPARE(wiped, expected);
        QCOMPARE(ReadBytes(w.Path(QStringLiteral("a.txt.bak"))), QByteArray("the user's own backup\n"));
    }

    // A window killed while a file is open in its application (a child process running the program
    // itself, killed with SIGKILL) leaves its journal; the application goes on; the next start offers
    // the file: Yes encrypts it again with the method it came from, No leaves it and forgets it,
    // Cancel leaves it and asks again next time.
    void theNextStartOffersWhatAKilledWindowLeftPlain_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("encrypt again") << static_cast<int>(TKV_YesNoCancel::Yes);
        QTest::newRow("leave them") << static_cast<int>(TKV_YesNoCancel::No);
        QTest::newRow("ask next time") << static_cast<int>(TKV_YesNoCancel::Cancel);
    }

    void theNextStartOffersWhatAKilledWindowLeftPlain()
    {
        QFETCH(int, answer);
        QTemporaryDir folder;
        QTemporaryDir home;
        const QString plain = folder.filePath(QStringLiteral("a.txt"));
        QVERIFY(MakeContainer(plain, kContent, "Secret123", kMethodTripleDes));
        const QString journalFolder = home.filePath(QStringLiteral("kelvane"));

        QString settings = DefaultSettingsText();
        settings =
            WithValue(settings, QStringLiteral("Settings\\Options"), QStringLiteral("ShowTIP"), QStringLiteral("0"));
        settings = WithValue(settings, QStringLiteral("Settings\\Options"), QStringLiteral("OnePassword"),
                             QStringLiteral("1"));
        const QString settingsFile = WriteFile(home.filePath(QStringLiteral("crypt file.ini")), settings);

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("KELVANE_SETTINGS"), settingsFile);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
        // Its applications are the test's all the same.
        environment.insert(QStringLiteral("XDG_DATA_DIRS"),
                           At(QStringLiteral("home")) + QLatin1Char(':') + At(QStringLiteral("sys")));
        child.setProcessEnvironment(environment);
        child.start(QStringLiteral(KELVANE_BINARY),
                    {QStringLiteral("/pass:Secret123"), QStringLiteral("/open"), plain + QStringLiteral(".cry")});
        QVERIFY(child.waitForStarted(kWaitMs));
        QTRY_VERIFY_WITH_TIMEOUT(Launches().size() == 1 && !QDir(journalFolder).isEmpty(), kWaitMs);
        const qint64 app = PidOf(0);
        QCOMPARE(ReadBytes(plain), kContent);

        child.kill();
        QVERIFY(child.waitForFinished(kWaitMs));
        QVERIFY(Runs(app));
        const QStringList journals = QDir(journalFolder).entryList(QDir::Files);
        QCOMPARE(journals.size(), 1);
        // Names and methods, never a password.
        const QByteArray journal = ReadBytes(QDir(journalFolder).filePath(journals.front()));
        QVERIFY(journal.contains(QFile::encodeName(plain).toPercentEncoding("/")));
        QVERIFY(!journal.contains("Secret123"));

        TKV_ScriptedInteraction ui;
        ui.ExpectConfirmYesNoCancel(QString::fromUtf8(kLeftPlainQuestion) + QStringLiteral("\n\n") + plain,
                                    static_cast<TKV_YesNoCancel>(answer));
        if (answer == static_cast<int>(TKV_YesNoCancel::Yes))
            ui.ExpectEncryptPrompt(QStringLiteral("a.txt"), prAccepted, QStringLiteral("a new one"));
        {
            TKV_WorkflowWindow w(ui, false, QStringLiteral("unused"), Setup({}, journalFolder));
            QCOMPARE(ui.Pending(), 0);
        }
        if (answer == static_cast<int>(TKV_YesNoCancel::Yes)) {
            QVERIFY(!Exists(plain));
            QCOMPARE(Opened(plain + QStringLiteral(".cry"), QStringLiteral("a new one")), kContent);
            QCOMPARE(MethodOf(plain + QStringLiteral(".cry")), static_cast<int>(kMethodTripleDes));
        } else {
            QCOMPARE(ReadBytes(plain), kContent);
        }
        const bool asksAgain = answer == static_cast<int>(TKV_YesNoCancel::Cancel);
        QCOMPARE(QDir(journalFolder).entryList(QDir::Files), asksAgain ? journals : QStringList());
    }

    // The journal keeps any name the file system allows, one a line, and knows whether its window runs.
    void theJournalKeepsAnyNameAndKnowsItsOwner()
    {
        const std::vector<TKV_JournalEntry> entries = {
            {QStringLiteral("/tmp/plain name.txt"), kMethodIdea},
            {QStringLiteral("/tmp/two\nlines %41 100%.txt"), kMethodTripleDes},
            {QFile::decodeName(QByteArray("/tmp/latin-1 \xe9t\xe9.txt")), kMethodDes},
        };
        const QString owner = CurrentJournalOwner();
        const QByteArray text = JournalText(owner, entries);
        QCOMPARE(text.count('\n'), 2 + static_cast<int>(entries.size()));
        QString readOwner;
        std::vector<TKV_JournalEntry> read;
        QVERIFY(ParseJournal(text, readOwner, read));
        QCOMPARE(readOwner, owner);
        QVERIFY(read == entries);
        QVERIFY(!ParseJournal("kelvane open files 1\nowner 1 2\n", readOwner, read));
        QVERIFY(!ParseJournal("something else\n", readOwner, read));

        QVERIFY(JournalOwnerRuns(owner));
        const QStringList parts = owner.split(QLatin1Char(' '));
        // The same pid started at another time, and the same process before the machine last started.
        QVERIFY(!JournalOwnerRuns(parts[0] + QStringLiteral(" 1 ") + parts[2]));
        QVERIFY(!JournalOwnerRuns(parts[0] + QLatin1Char(' ') + parts[1] + QStringLiteral(" another-boot")));

        QTemporaryDir folder;
        TKV_OpenFilesJournal journal(folder.path());
        QVERIFY(journal.Write(entries));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QFileInfo(journal.OwnFile()).fileName()});
        QCOMPARE(QFileInfo(journal.OwnFile()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
        // This process's own journal is never stale; one whose owner has ended is.
        QVERIFY(journal.FindStale().empty());
        const QString ended = folder.filePath(QStringLiteral("open-files-ended"));
        QVERIFY(WriteBytes(ended, JournalText(parts[0] + QStringLiteral(" 1 ") + parts[2], entries)));
        const std::vector<TKV_StaleJournal> stale = journal.FindStale();
        QCOMPARE(stale.size(), std::size_t{1});
        QCOMPARE(stale.front().File, ended);
        QVERIFY(stale.front().Entries == entries);
        QVERIFY(journal.Write({}));
        QVERIFY(!Exists(journal.OwnFile()));
    }

    // A file left plain whose password is stored goes back under it, without a prompt, and stays stored.
    void aFileLeftPlainGoesBackUnderItsStoredPassword()
    {
        QTemporaryDir data;
        QTemporaryDir folder;
        const QString plain = folder.filePath(QStringLiteral("a.txt"));
        QVERIFY(WriteBytes(plain, kContent));
        const QString owner = CurrentJournalOwner();
        // A window that ran before the machine last started.
        const QString ended = owner.section(QLatin1Char(' '), 0, 1) + QStringLiteral(" another-boot");
        QVERIFY(WriteBytes(QDir(data.path()).filePath(QStringLiteral("open-files-1-1")),
                           JournalText(ended, {{plain, kMethodDes}})));
        const QString database = data.filePath(QStringLiteral("xwords.001"));
        {
            TKV_ScriptedInteraction quiet;
            TKV_PwdTable table(quiet);
            table.Master.Dir = FsPath(database);
            table.Master.SetPassword("master-pass");
            table.Master.Entered = true;
            TKV_Pwd stored;
            stored.SetPassword("its own password");
            QVERIFY(table.StorePassword(DatabaseName(FsPath(plain)), stored));
        }
        const auto settings = [&](QString text) {
            text = WithValue(text, QStringLiteral("Settings\\MasterPass"), QStringLiteral("Dir"), database);
            return WithValue(text, QStringLiteral("Settings\\MasterPass"), QStringLiteral("Store"),
                             QStringLiteral("1"));
        };
        TKV_ScriptedInteraction ui;
        // Asked once at start-up; the offer uses what was given.
        ui.ExpectMasterPassword(MasterPasswordAnswer::Submitted, QStringLiteral("master-pass"));
        ui.ExpectConfirmYesNoCancel(QString::fromUtf8(kLeftPlainQuestion) + QStringLiteral("\n\n") + plain,
                                    TKV_YesNoCancel::Yes);
        TKV_WorkflowWindow w(ui, false, QStringLiteral("unused"), Setup({}, data.path()), settings);
        QCOMPARE(ui.Pending(), 0);
        QVERIFY(!Exists(plain));
        QCOMPARE(Opened(plain + QStringLiteral(".cry"), QStringLiteral("its own password")), kContent);
        QCOMPARE(MethodOf(plain + QStringLiteral(".cry")), static_cast<int>(kMethodDes));
        std::vector<StoredName> names;
        QCOMPARE(w.window->PwdTable->ListStoredNames(names), kResultOk);
        QCOMPARE(names.size(), std::size_t{1});
        QVERIFY(QDir(data.path()).entryList({QStringLiteral("open-files-*")}, QDir::Files).isEmpty());
    }

    // While other work runs (a list run's mark, here set by hand), an application's end is seen but
    // its file waits; with every slot taken, "Open" does nothing.
    void slotsAndBusyWork()
    {
        TKV_ScriptedInteraction ui;
        TKV_WorkflowWindow w(ui, false, QStringLiteral("secret"), Setup());
        PrepareOne(w);

        w.window->PrgState->OpenCount = kOpenFileSlots;
        w.window->Open2Click();
        QVERIFY(ui.Asked().isEmpty());
        QVERIFY(Exists(w.Path(QStringLiteral("a.txt.cry"))));
        w.window->PrgState->OpenCount = 0;

        ui.ExpectDecryptPrompt(QStringLiteral("a.txt"), prAccepted, QStringLiteral("secret"));
        w.window->Open2Click();
        QCOMPARE(w.window->PrgState->OpenCount, 1);
        w.window->PrgState->Busy.Include(psListRun);
        EndLater(*w.window);
        QTRY_VERIFY_WITH_TIMEOUT(!Slot(*w.window).Running, kWaitMs);
        QVERIFY(Slot(*w.window).InUse);
        QVERIFY(Exists(w.Path(QStringLiteral("a.txt"))));
        QVERIFY(!Exists(w.Path(QStringLiteral("a.txt.cry"))));
        w.window->PrgState->Busy.Exclude(psListRun);
        QTRY_VERIFY_WITH_TIMEOUT(Exists(w.Path(QStringLiteral("a.txt.cry"))), kWaitMs);
        QVERIFY(!Exists(w.Path(QStringLiteral("a.txt"))));
    }

    void theCommandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("storedMethod");
        QTest::addColumn<bool>("onePassword");
        QTest::addColumn<bool>("showCry");
        // Prompts in order: "E name" / "D name", answered with the password or, for "E name!", Cancel All.
        QTest::addColumn<QStringList>("prompts");
        QTest::addColumn<QStringList>("after"); // the folder afterwards
        QTest::addColumn<int>("method");        // of a.txt.cry afterwards, -1 when there is none
        QTest::addColumn<bool>("closes");

        const QStringList ab = {QStringLiteral("a.txt"), QStringLiteral("b.txt.cry")};
        QTest::newRow("no arguments") << QStringList() << 3 << false << false << QStringList() << ab << -1 << false;
        QTest::newRow("only switches") << QStringList{QStringLiteral("/idea")} << 3 << false << false << QStringList()
                                       << ab << -1 << true;
        QTest::newRow("/IDEA before the file")
            << QStringList{QStringLiteral("/IDEA"), QStringLiteral("a.txt")} << 3 << false << false
            << QStringList{QStringLiteral("E a.txt")}
            << QStringList{QStringLiteral("a.txt.cry"), QStringLiteral("b.txt.cry")} << 1 << true;
        QTest::newRow("/idea after the file")
            << QStringList{QStringLiteral("a.txt"), QStringLiteral("/idea")} << 3 << false << false
            << QStringList{QStringLiteral("E a.txt")}
            << QStringList{QStringLiteral("a.txt.cry"), QStringLiteral("b.txt.cry")} << 3 << true;
        QTest::newRow(".CRY in capitals, ShowCry off")
            << QStringList{QStringLiteral("B.TXT.CRY")} << 1 << false << false << QStringList{QStringLiteral("D B.TXT")}
            << QStringList{QStringLiteral("B.TXT"), QStringLiteral("a.txt")} << -1 << true;
        QTest::newRow("ShowCry on") << QStringList{QStringLiteral("b.txt.cry")} << 1 << false << true
                                    << QStringList{QStringLiteral("D b.txt.cry")}
                                    << QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")} << -1 << true;
        QTest::newRow("/open then /decrypt")
            << QStringList{QStringLiteral("/open"), QStringLiteral("/decrypt"), QStringLiteral("b.txt.cry")} << 1
            << false << false << QStringList{QStringLiteral("D b.txt")}
            << QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")} << -1 << true;
        QTest::newRow("/pass: with one password for the session")
            << QStringList{QStringLiteral("/pass:Secret123"), QStringLiteral("a.txt")} << 1 << true << false
            << QStringList() << QStringList{QStringLiteral("a.txt.cry"), QStringLiteral("b.txt.cry")} << 1 << true;
        QTest::newRow("/pass: without it still prompts")
            << QStringList{QStringLiteral("/pass:Secret123"), QStringLiteral("a.txt")} << 1 << false << false
            << QStringList{QStringLiteral("E a.txt")}
            << QStringList{QStringLiteral("a.txt.cry"), QStringLiteral("b.txt.cry")} << 1 << true;
        QTest::newRow("/pass: too short is not entered")
            << QStringList{QStringLiteral("/pass:Sec"), QStringLiteral("a.txt")} << 1 << true << false
            << QStringList{QStringLiteral("E a.txt")}
            << QStringList{QStringLiteral("a.txt.cry"), QStringLiteral("b.txt.cry")} << 1 << true;
        QTest::newRow("Cancel All skips only that file")
            << QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt.cry")} << 1 << false << false
            << QStringList{QStringLiteral("E a.txt!"), QStringLiteral("D b.txt")}
            << QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")} << -1 << true;
        QTest::newRow("a directory that cannot be entered stops the rest")
            << QStringList{QStringLiteral("/no/such/folder/x.txt"), QStringLiteral("a.txt")} << 1 << false << false
            << QStringList() << ab << -1 << false;
    }

    void theCommandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, storedMethod);
        QFETCH(bool, onePassword);
        QFETCH(bool, showCry);
        QFETCH(QStringList, prompts);
        QFETCH(QStringList, after);
        QFETCH(int, method);
        QFETCH(bool, closes);

        TKV_ScriptedInteraction ui;
        for (const QString& prompt : prompts) {
            const QString name = prompt.mid(2).chopped(prompt.endsWith(QLatin1Char('!')) ? 1 : 0);
            const int answer = prompt.endsWith(QLatin1Char('!')) ? prCancelAll : prAccepted;
            if (prompt.startsWith(QLatin1Char('E')))
                ui.ExpectEncryptPrompt(name, answer, QStringLiteral("Secret123"));
            else
                ui.ExpectDecryptPrompt(name, answer, QStringLiteral("Secret123"));
        }
        if (arguments.value(0).startsWith(QLatin1String("/no/")))
            ui.ExpectError(QStringLiteral("/no/such/folder: No such file or directory"));
        const auto settings = [&](QString text) {
            const QString options = QStringLiteral("Settings\\Options");
            text = WithValue(text, options, QStringLiteral("Method"), QString::number(storedMethod));
            return WithValue(text, options, QStringLiteral("OnePassword"),
                             onePassword ? QStringLiteral("1") : QStringLiteral("0"));
        };
        const auto prepare = [] {
            WriteBytes(QDir::current().filePath(QStringLiteral("a.txt")), kContent);
            QVERIFY(MakeContainer(QDir::current().filePath(QStringLiteral("b.txt")), kContent, "Secret123"));
        };
        // Another spelling of b.txt.cry's extension where the row names one.
        TKV_WorkflowWindow w(ui, showCry, QStringLiteral("unused"), Setup(arguments), settings, [&] {
            prepare();
            if (arguments.contains(QStringLiteral("B.TXT.CRY")))
                QFile::rename(QStringLiteral("b.txt.cry"), QStringLiteral("B.TXT.CRY"));
        });
        QCOMPARE(ui.Pending(), 0);
        QStringList files = QDir(w.Directory()).entryList(QDir::Files);
        files.sort();
        QStringList expected = after;
        expected.sort();
        QCOMPARE(files, expected);
        QCOMPARE(Exists(w.Path(QStringLiteral("a.txt.cry"))) ? MethodOf(w.Path(QStringLiteral("a.txt.cry"))) : -1,
                 method);
        QCOMPARE(w.window->isVisible(), !closes);
        QVERIFY(Launches().isEmpty());
        QVERIFY(!w.window->PrgState->ListsRaised);
        // The switches lasted for this command line only, and so did its busy mark.
        QCOMPARE(w.window->DefaultMethod, storedMethod);
        QVERIFY(w.window->PrgState->Busy.Empty());
        // A password stays in the engine object alone, not in the window's copy of the arguments.
        for (const QString& argument : w.window->Arguments())
            QVERIFY2(!argument.contains(QStringLiteral("Sec")), qPrintable(argument));
    }

    // "/usekeyfile" stores the password of a file it encrypts, and a later one recalls it without a prompt.
    void theCommandLineUsesTheDatabase()
    {
        QTemporaryDir folder;
        const QString database = folder.filePath(QStringLiteral("xwords.001"));
        const QString plain = folder.filePath(QStringLiteral("a.txt"));
        const auto settings = [&](QString text) {
            return WithValue(text, QStringLiteral("Settings\\MasterPass"), QStringLiteral("Dir"), database);
        };
        const QStringList switches = {QStringLiteral("/usekeyfile"), QStringLiteral("/masterpass:Master456")};
        QVERIFY(WriteBytes(plain, kContent));
        {
            TKV_ScriptedInteraction ui;
            ui.ExpectEncryptPrompt(QStringLiteral("a.txt"), prAccepted, QStringLiteral("Secret123"), false, true);
            TKV_WorkflowWindow w(ui, false, QStringLiteral("unused"), Setup(switches + QStringList{plain}), settings);
            QCOMPARE(ui.Pending(), 0);
            QVERIFY(Exists(database));
            QVERIFY(!Exists(plain));
            // The database was in use for this command line only.
            QVERIFY(!w.window->PwdTable->Master.Store);
        }
        TKV_ScriptedInteraction ui;
        TKV_WorkflowWindow w(ui, false, QStringLiteral("unused"),
                             Setup(switches + QStringList{plain + QStringLiteral(".cry")}), settings);
        QVERIFY(ui.Asked().isEmpty());
        QCOMPARE(ReadBytes(plain), kContent);
        QVERIFY(!Exists(plain + QStringLiteral(".cry")));
    }

    // After "/masterpass:" and a decryption, both expire buttons serve the passwords entered.
    void theCommandLineEnablesBothExpireButtons()
    {
        QTemporaryDir folder;
        const QString database = folder.filePath(QStringLiteral("xwords.001"));
        const auto settings = [&](QString text) {
            return WithValue(text, QStringLiteral("Settings\\MasterPass"), QStringLiteral("Dir"), database);
        };
        const QString plain = folder.filePath(QStringLiteral("a.txt"));
        QVERIFY(MakeContainer(plain, kContent, "Secret123"));
        TKV_ScriptedInteraction ui;
        ui.ExpectDecryptPrompt(QStringLiteral("a.txt"), prAccepted, QStringLiteral("Secret123"));
        TKV_WorkflowWindow w(ui, false, QStringLiteral("unused"),
                             Setup({QStringLiteral("/masterpass:Master456"), plain + QStringLiteral(".cry")}),
                             settings);
        QCOMPARE(ui.Pending(), 0);
        QCOMPARE(ReadBytes(plain), kContent);
        QVERIFY(w.window->PwdTable->Master.Entered);
        QVERIFY(w.window->MasterPwdExpire_Button->isEnabled());
        QVERIFY(w.window->PwdExpire_Button->isEnabled());
    }
};

QTEST_MAIN(OpenFilesTest)
#include "test_openfiles.moc"
