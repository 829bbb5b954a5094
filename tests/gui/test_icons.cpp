// SPDX-License-Identifier: GPL-3.0-or-later
// Encrypted files show the lock in the Crypted list however they came there (read with the directory,
// moved there by an encryption, read again with F5), also on a desktop that knows the ".cry" type but
// has no icon for it in its theme.
#include "app/FileListModel.h"
#include "app/FileTypes.h"
#include "tests/gui/WorkflowTestSupport.h"

#include <QMimeDatabase>
#include <QProcess>
#include <QTemporaryDir>

class IconsTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir data_;

    // Every entry of the Crypted list shows the one lock icon, never none and never a plain file's.
    static QString LockProblem(const TMainWin& window)
    {
        TKV_FileTypes types;
        const TKV_FileListModel& model = *window.Crypted_Model;
        if (model.Count() == 0) return QStringLiteral("empty list");
        for (int row = 0; row < model.Count(); ++row) {
            const QVariant icon = model.data(model.index(row, 0), Qt::DecorationRole);
            const TKV_FileItem& item = model.Item(row);
            if (item.ImageIndex <= 0 || icon.isNull())
                return item.Caption + QStringLiteral(": icon ") + QString::number(item.ImageIndex);
            if (item.ImageIndex != model.Item(0).ImageIndex) return item.Caption + QStringLiteral(": another icon");
        }
        return QString();
    }

private slots:
    // The desktop knows the type from the program's own MIME package, without an icon in the theme.
    void initTestCase()
    {
        const QString packages = data_.filePath(QStringLiteral("mime/packages"));
        QVERIFY(QDir().mkpath(packages));
        QVERIFY(QFile::copy(QStringLiteral(KELVANE_HELP_SOURCE "/../kelvane.xml"),
                            packages + QStringLiteral("/kelvane.xml")));
        QCOMPARE(QProcess::execute(QStringLiteral("update-mime-database"), {data_.filePath(QStringLiteral("mime"))}),
                 0);
        qputenv("XDG_DATA_HOME", QFile::encodeName(data_.path()));
        QCOMPARE(QMimeDatabase().mimeTypeForFile(QStringLiteral("a.txt.cry"), QMimeDatabase::MatchExtension).name(),
                 QStringLiteral("application/x-kelvane-crypt"));
    }

    void theCryptedListShowsLocks_data()
    {
        QTest::addColumn<bool>("showCry");
        QTest::newRow("ShowCry off") << false;
        QTest::newRow("ShowCry on") << true;
    }

    void theCryptedListShowsLocks()
    {
        QFETCH(bool, showCry);
        TKV_ScriptedInteraction ui;
        TKV_WorkflowWindow w(ui, showCry);
        QVERIFY(w.WriteContainer(QStringLiteral("a.txt.cry"), "a"));
        QVERIFY(w.WriteContainer(QStringLiteral("B.CRY"), "b"));
        QVERIFY(WriteBytes(w.Path(QStringLiteral("c.txt")), "c"));
        w.Reread();
        QCOMPARE(LockProblem(*w.window), QString());

        // Stored in the list by an encryption.
        QVERIFY(w.window->EncrFile(QStringLiteral("c.txt")));
        QCOMPARE(w.window->Crypted_Model->Count(), 3);
        QCOMPARE(LockProblem(*w.window), QString());

        w.window->Refresh_MenuItemClick();
        QCOMPARE(w.window->Crypted_Model->Count(), 3);
        QCOMPARE(LockProblem(*w.window), QString());
    }
};

QTEST_MAIN(IconsTest)
#include "test_icons.moc"
