// SPDX-License-Identifier: GPL-3.0-or-later
// Every dialog opens wholly on the screen that shows the window: the forms designed to stand centred
// on the screen on that screen, the others (message boxes of the seam, the lists of stored passwords,
// the drive dialog) centred on the window; the prompts also for a name far wider than the screen.
#include "app/QtInteraction.h"
#include "passwords/gui/TPasswordPrompt.h"
#include "tests/gui/WorkflowTestSupport.h"

#include <QDialog>
#include <QLabel>
#include <QScreen>

namespace {

// Where `dialog` stands wrong: off the screen, or not centred on `window` (with `onScreen`: on the
// screen that shows `window`) although it would fit.
QString Misplaced(const QWidget* dialog, const QWidget* window, bool onScreen = false)
{
    const QRect available = window->screen()->availableGeometry();
    const QRect frame = dialog->frameGeometry();
    if (!available.contains(frame))
        return QStringLiteral("off the screen: %1,%2 %3x%4")
            .arg(frame.x())
            .arg(frame.y())
            .arg(frame.width())
            .arg(frame.height());
    QRect centred(QPoint(), frame.size());
    centred.moveCenter(onScreen ? available.center() : window->frameGeometry().center());
    if (available.contains(centred) && (centred.topLeft() - frame.topLeft()).manhattanLength() > 2)
        return QStringLiteral("not centred on the %1: at %2,%3, centred would be %4,%5")
            .arg(onScreen ? QStringLiteral("screen") : QStringLiteral("window"))
            .arg(frame.x())
            .arg(frame.y())
            .arg(centred.x())
            .arg(centred.y());
    return QString();
}

// The window shown at `geometry`.
void ShowAt(QWidget* window, const QRect& geometry)
{
    window->setGeometry(geometry);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

} // namespace

class PlacementTest : public QObject
{
    Q_OBJECT

private slots:
    void everyFormOpensWhereItBelongs_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("onScreen");
        for (const char* name :
             {"TEncrypt", "TDecrypt", "TAbout", "TPreferences", "TDelDialog", "TMasterPwd_Form", "TTIP_Form"})
            QTest::newRow(name) << QString::fromLatin1(name) << true;
        for (const char* name : {"TComboChange", "TStoredPwd_Form"})
            QTest::newRow(name) << QString::fromLatin1(name) << false;
    }

    // The window in the screen's top left corner, smaller than the screen, so that the two centres differ.
    void everyFormOpensWhereItBelongs()
    {
        QFETCH(QString, form);
        QFETCH(bool, onScreen);
        TKV_RealDialogsWindow w;
        const QRect available = w.window->screen()->availableGeometry();
        ShowAt(w.window.get(), QRect(available.topLeft() + QPoint(10, 10), QSize(560, 420)));
        auto* dialog = w.window->findChild<QDialog*>(form);
        QVERIFY(dialog != nullptr);
        dialog->show();
        QCoreApplication::processEvents();
        QCOMPARE(Misplaced(dialog, w.window.get(), onScreen), QString());
        dialog->hide();
    }

    // A name far longer than the screen is wide, in a window as large as the screen: the prompt is
    // shown whole, centred on the screen.
    void thePromptForAVeryLongNameStaysOnTheScreen()
    {
        TKV_RealDialogsWindow w;
        ShowAt(w.window.get(), w.window->screen()->availableGeometry());
        const QString name = QString(240, QLatin1Char('n')) + QStringLiteral(".txt");
        WriteFile(w.Path(name), QStringLiteral("x"));
        w.window->DirCryptor->Directory = QDir::currentPath();
        QString problem = QStringLiteral("no prompt");
        QString label;
        TKV_ModalAnswerer answerer([&](QWidget* modal) {
            QCoreApplication::processEvents();
            problem = Misplaced(modal, w.window.get(), true);
            if (auto* prompt = qobject_cast<TPasswordPrompt*>(modal)) label = prompt->FName_Label->text();
            static_cast<QDialog*>(modal)->reject();
        });
        QCOMPARE(w.window->PromptToEncrypt(name), int(prSkip));
        QCOMPARE(problem, QString());
        // Shortened in the middle: both ends of the name are still there.
        QVERIFY2(label.endsWith(QStringLiteral("nnn.txt")), qPrintable(label));
        QVERIFY(label.size() < name.size());
    }

    // A message box of the seam for a window that stands partly off the screen.
    void aMessageBoxStaysOnTheScreen()
    {
        TKV_RealDialogsWindow w;
        const QRect available = w.window->screen()->availableGeometry();
        ShowAt(w.window.get(), QRect(available.bottomRight() - QPoint(200, 150), QSize(560, 420)));
        QString problem = QStringLiteral("no box");
        TKV_ModalAnswerer answerer([&](QWidget* modal) {
            QCoreApplication::processEvents();
            problem = Misplaced(modal, w.window.get());
            static_cast<QDialog*>(modal)->accept();
        });
        w.window->Interaction().ErrorBox(QStringLiteral("Something went wrong with a file of a long name."));
        QCOMPARE(problem, QString());
    }
};

QTEST_MAIN(PlacementTest)
#include "test_placement.moc"
