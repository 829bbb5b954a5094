// SPDX-License-Identifier: GPL-3.0-or-later
// The program's icon: the icon theme's "kelvane" first, then the SVG the installation ships, then the
// padlock the program draws. Each case has an icon theme folder of its own.
#include "app/Icons.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtTest/QTest>

namespace {

void WriteText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// An icon theme "test" in `root`, with a 32-pixel "kelvane" of one colour when `color` is valid.
void MakeTheme(const QString& root, const QColor& color)
{
    QDir(root).mkpath(QStringLiteral("test/32x32/apps"));
    WriteText(root + QStringLiteral("/test/index.theme"),
              "[Icon Theme]\nName=test\nDirectories=32x32/apps\n\n[32x32/apps]\nSize=32\nType=Fixed\n");
    if (color.isValid()) {
        QImage image(32, 32, QImage::Format_ARGB32);
        image.fill(color);
        QVERIFY(image.save(root + QStringLiteral("/test/32x32/apps/kelvane.png")));
    }
    QIcon::setThemeSearchPaths({root});
    QIcon::setThemeName(QStringLiteral("test"));
}

QColor Centre(const QIcon& icon)
{
    return icon.pixmap(32).toImage().pixelColor(16, 16);
}

} // namespace

class AppIconTest : public QObject
{
    Q_OBJECT

private slots:
    void theThemesIconComesFirst()
    {
        QTemporaryDir dir;
        MakeTheme(dir.path(), Qt::red);
        const QIcon icon = AppIcon();
        QCOMPARE(icon.name(), QStringLiteral("kelvane"));
        QCOMPARE(Centre(icon), QColor(Qt::red));
    }

    void withoutOneTheInstalledSvgServes()
    {
        if (!QImageReader::supportedImageFormats().contains("svg"))
            QSKIP("Qt's SVG plug-ins are not installed (Debian package libqt6svg6)");
        QTemporaryDir dir;
        MakeTheme(dir.path(), QColor());
        const QString svg = dir.filePath(QStringLiteral("kelvane.svg"));
        WriteText(svg, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\">"
                       "<rect width=\"32\" height=\"32\" fill=\"#0000ff\"/></svg>");
        const QIcon icon = AppIcon({dir.filePath(QStringLiteral("missing.svg")), svg});
        QVERIFY(icon.name().isEmpty());
        QCOMPARE(Centre(icon), QColor(Qt::blue));
    }

    void withNeitherTheProgramDrawsItsPadlock()
    {
        QTemporaryDir dir;
        MakeTheme(dir.path(), QColor());
        // A file that is no image draws nothing, so it does not count either.
        const QString broken = dir.filePath(QStringLiteral("kelvane.png"));
        WriteText(broken, "not an image");
        const QIcon icon = AppIcon({broken});
        QVERIFY(!icon.pixmap(32).isNull());
        QCOMPARE(icon.pixmap(32).toImage(), DrawnAppIcon().pixmap(32).toImage());
    }
};

QTEST_MAIN(AppIconTest)
#include "test_appicon.moc"
