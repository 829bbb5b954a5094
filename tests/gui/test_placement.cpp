// SPDX-License-Identifier: GPL-3.0-or-later
// Every dialog opens centred on the window and wholly on the screen that shows it: the window's own
// forms, the prompts (also for a name far wider than the screen) and the message boxes of the seam.
#include "app/QtInteraction.h"
#include "passwords/gui/TPasswordPrompt.h"
#include "tests/gui/WorkflowTestSupport.h"

#include <QDialog>
#include <QLabel>
#include <QScreen>

namespace {

// Where `dialog` stands wrong: off the screen, or not centred on `window` although it would fit.
QString Misplaced(const QWidget* dialog, const QWidget* window)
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
    centred.moveCenter(window->frameGeometry().center());
    if (available.contains(centred) && (centred.topLeft() - frame.topLeft()).manhattanLength() > 2)
        return QStringLiteral("not centred on the window: at %1,%2, centred would be %3,%4")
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
    void everyFormOpensCentredOnTheWindow_data()
    {
        QTest::addColumn<QString>("form");
        for (const char* name : {"TEncrypt", "TDecrypt", "TAbout", "TPreferences", "TDelDialog", "TComboChange",
                                 "TMasterPwd_Form", "TTIP_Form", "TStoredPwd_Form"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    // The window in the screen's top left corner, smaller than the screen.
    void everyFormOpensCentredOnTheWindow()
    {
        QFETCH(QString, form);
        TKV_RealDialogsWindow w;
        const QRect available = w.window->screen()->availableGeometry();
        ShowAt(w.window.get(), QRect(available.topLeft() + QPoint(10, 10), QSize(560, 420)));
        auto* dialog = w.window->findChild<QDialog*>(form);
        QVERIFY(dialog != nullptr);
        dialog->show();
        QCoreApplication::processEvents();
        QCOMPARE(Misplaced(dialog, w.window.get()), QString());
        dialog->hide();
    }

    // A name far longer than the screen is wide, in a window as large as the screen: the prompt is
    // shown whole, centred on the window.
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
            problem = Misplaced(modal, w.window.get());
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
