// SPDX-License-Identifier: GPL-3.0-or-later
// The window as a screen reader and a keyboard user find it: the accessibility tree of the main
// window, its menus and every dialog walked in process (no accessibility bus needed); the names of
// the main controls; the status line's panels and the progress bars read as text and values; the
// pop-up menus from the keyboard; every tool bar command in a menu; the focus order; the active list
// told otherwise than by colour; readable colours under a dark palette.
#include "app/ComboChange.h"
#include "app/Forms.h"
#include "app/ReadableColours.h"
#include "app/StatusBar.h"
#include "passwords/gui/TMasterPwd_Form.h"
#include "passwords/gui/TPasswordPrompt.h"
#include "passwords/gui/TPreferences.h"
#include "passwords/gui/TStoredPwd_Form.h"
#include "tests/gui/ListTestSupport.h"
#include "windowcore/TDelDialog.h"
#include "windowcore/TKV_PrgState.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFocusFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMetaEnum>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QtTest/QTest>

#include <cmath>
#include <functional>
#include <vector>

namespace {

QString RoleName(QAccessible::Role role)
{
    const char* key = QMetaEnum::fromType<QAccessible::Role>().valueToKey(role);
    return key != nullptr ? QString::fromLatin1(key) : QString::number(role);
}

// The roles a user acts on, and the progress bars, which tell how far the work has come: each must
// have a name of its own. Texts, pictures, panes and the entries of lists are named by what they show.
bool NeedsName(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::Dial:
    case QAccessible::List:
    case QAccessible::Tree:
    case QAccessible::Table:
    case QAccessible::MenuItem:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ButtonDropGrid:
    case QAccessible::PageTab:
    case QAccessible::Link:
    case QAccessible::HotkeyField:
    case QAccessible::ColumnHeader:
    case QAccessible::ProgressBar:
    case QAccessible::StatusBar:
        return true;
    default:
        return false;
    }
}

// The entries of item views: named by their data, and many.
bool IsEntry(QAccessible::Role role)
{
    return role == QAccessible::Cell || role == QAccessible::Row || role == QAccessible::ListItem ||
           role == QAccessible::TreeItem;
}

QString Describe(QAccessibleInterface* iface)
{
    const QObject* object = iface->object();
    QString what = RoleName(iface->role());
    if (object != nullptr)
        what +=
            QLatin1Char(' ') + (object->objectName().isEmpty() ? QString::fromLatin1(object->metaObject()->className())
                                                               : object->objectName());
    return what;
}

// The name a screen reader gives the element. A combo box's accessible name on Linux is the item it
// shows; what it is for comes from the label it is the buddy of.
QString ReadName(QAccessibleInterface* iface)
{
    if (iface->role() != QAccessible::ComboBox) return iface->text(QAccessible::Name);
    const auto labels = iface->relations(QAccessible::Label);
    return labels.isEmpty() || labels.front().first == nullptr ? QString()
                                                               : labels.front().first->text(QAccessible::Name);
}

// Every element below `iface` (itself included) whose role needs a name and has none, by its path.
void FindUnnamed(QAccessibleInterface* iface, const QString& path, QStringList& unnamed, int depth = 0)
{
    if (iface == nullptr || !iface->isValid() || depth > 40) return;
    const QString here = path.isEmpty() ? Describe(iface) : path + QStringLiteral(" / ") + Describe(iface);
    if (NeedsName(iface->role()) && ReadName(iface).trimmed().isEmpty()) unnamed.append(here);
    if (IsEntry(iface->role())) return;
    for (int i = 0; i < iface->childCount(); ++i)
        FindUnnamed(iface->child(i), here, unnamed, depth + 1);
}

QStringList UnnamedBelow(QObject* object)
{
    QStringList unnamed;
    FindUnnamed(QAccessible::queryAccessibleInterface(object), QString(), unnamed);
    return unnamed;
}

QAccessibleInterface* Iface(QObject* object)
{
    return QAccessible::queryAccessibleInterface(object);
}

QString AccName(QObject* object)
{
    QAccessibleInterface* iface = Iface(object);
    return iface != nullptr ? ReadName(iface) : QStringLiteral("<no interface>");
}

QString AccDescription(QObject* object)
{
    QAccessibleInterface* iface = Iface(object);
    return iface != nullptr ? iface->text(QAccessible::Description) : QStringLiteral("<no interface>");
}

// A dialog to walk, made from the window that owns it, and the names its main controls must have (by
// object name). Dialogs added to the program get a row here.
struct TKV_DialogCase
{
    const char* Name;
    std::function<QWidget*(TMainWin&)> Make;
    std::vector<std::pair<const char*, const char*>> Names;
};

TKV_PromptSetup PromptSetup(bool withMethods)
{
    TKV_PromptSetup setup;
    setup.Name = QStringLiteral("a.txt");
    setup.FileLabel = QStringLiteral("/tmp/a.txt");
    setup.MethodText = QStringLiteral("IDEA");
    setup.EnterText = QStringLiteral("Enter the password (6 - 16 symbols)");
    setup.MaxChars = 16;
    setup.OneForListEnabled = true;
    setup.SaveEnabled = true;
    if (withMethods) {
        setup.Methods = {{1, QStringLiteral("IDEA"), QStringLiteral("Enter the password (6 - 16 symbols)"), 16},
                         {3, QStringLiteral("DES"), QStringLiteral("Enter the password (6 - 8 symbols)"), 8}};
        setup.Method = 1;
    }
    return setup;
}

const std::vector<TKV_DialogCase>& DialogCases()
{
    static const std::vector<TKV_DialogCase> cases = {
        {"encryption prompt",
         [](TMainWin& w) {
             w.Forms.Encrypt->Prepare(PromptSetup(true));
             w.Forms.Encrypt->SetCancelAllShown(true);
             return static_cast<QWidget*>(w.Forms.Encrypt);
         },
         {{"MaskEdit1", "Password"},
          {"MaskEdit2", "Password again"},
          {"Method_ComboBox", "Encryption method:"},
          {"Submit_Button", "Submit"},
          {"Button1", "Cancel"},
          {"CancelAll", "Cancel All"}}},
        {"decryption prompt",
         [](TMainWin& w) {
             w.Forms.Decrypt->Prepare(PromptSetup(false));
             w.Forms.Decrypt->SetCancelAllShown(true);
             return static_cast<QWidget*>(w.Forms.Decrypt);
         },
         {{"MaskEdit1", "Password"}, {"Submit_Button", "Submit"}, {"Button1", "Cancel"}, {"CancelAll", "Cancel All"}}},
        {"master password",
         [](TMainWin& w) { return static_cast<QWidget*>(w.Forms.MasterPwd_Form); },
         {{"MaskEdit1", "Master password"},
          {"MaskEdit2", "Master password again"},
          {"Submit_Button", "Submit"},
          {"SubmitLater_Button", "Do not use now"},
          {"NotUse_Button", "Do not use at all"}}},
        {"preferences",
         [](TMainWin& w) { return static_cast<QWidget*>(w.Forms.Preferences); },
         {{"ExpTime_SpinEdit", "Password expires in minutes"},
          {"Never_Button", "Password never expires"},
          {"Path_Edit", "Path to key file"},
          {"Browse", "Set path..."},
          {"MasterPwdExpTime_SpinEdit", "Master password expires in minutes"},
          {"Button1", "Master password never expires"},
          {"Ok_Button", "Ok"},
          {"Button2", "Cancel"}}},
        {"stored passwords",
         [](TMainWin& w) {
             w.Forms.StoredPwd_Form->ShowNames(
                 {{"/tmp/a.txt", ContainerState::Present}, {"/tmp/b.txt", ContainerState::Missing}},
                 QStringLiteral("/tmp/xwords.001"), false);
             return static_cast<QWidget*>(w.Forms.StoredPwd_Form);
         },
         {{"Names_ListView", "Files with stored passwords"},
          {"Remove_Button", "Remove"},
          {"RemoveMissing_Button", "Remove entries of missing files"},
          {"Close_Button", "Close"}}},
        {"delete",
         [](TMainWin& w) {
             w.Forms.DelDialog->FName_Label->setText(QStringLiteral("/tmp/a.txt?"));
             return static_cast<QWidget*>(w.Forms.DelDialog);
         },
         {{"Button1", "Delete"}, {"Button3", "Delete All"}, {"Button2", "Cancel"}, {"CancelAll_Button", "Cancel All"}}},
        {"tip of the day",
         [](TMainWin& w) { return static_cast<QWidget*>(w.Forms.TIP_Form); },
         {{"TIP_Memo", "Tip"}, {"Ok_Button", "OK"}, {"Button3", "Next Tip"}, {"Button2", "More Info..."}}},
        {"about", [](TMainWin& w) { return static_cast<QWidget*>(w.Forms.About); }, {{"Ok_Button", "Ok"}}},
        {"drive not ready",
         [](TMainWin& w) {
             w.Forms.ComboChange->SetDrives({QStringLiteral("/")}, [](const QString&) { return true; });
             return static_cast<QWidget*>(w.Forms.ComboChange);
         },
         {{"DriveComboBox1", "Please specify another"}, {"Ok_Button", "Ok"}}},
        {"help window",
         [](TMainWin& w) { return static_cast<QWidget*>(new THelpWindow(&w)); },
         {{"Help_Browser", "Help page"},
          {"Back_Button", "Back"},
          {"Forward_Button", "Forward"},
          {"Contents_Button", "Contents"},
          {"Browser_Button", "Open in browser"},
          {"Close_Button", "Close"}}},
    };
    return cases;
}

// The main window's controls and the names a screen reader gives them.
const std::vector<std::pair<const char*, const char*>> kMainNames = {
    {"ToolBar1", "Tool bar"},
    {"Encrypt_Button", "Encrypt"},
    {"Decrypt_Button", "Decrypt"},
    {"MasterPwdExpire_Button", "Make master password expire now!"},
    {"PwdExpire_Button", "Make password expire now!"},
    {"StopProcess_Button", "Stop current process!"},
    {"Help_Button", "Help"},
    {"EncryptAgain_Button", "Encrypt again now"},
    {"DriveComboBox1", "Drive"},
    {"User_DirectoryListBox", "Folders"},
    {"Source_ListView", "Available for encryption"},
    {"Crypted_ListView", "Crypted files"},
    {"ProgressBar1", "Progress of the plain file"},
    {"ProgressBar2", "Progress of the crypted file"},
    {"StatusBar2", "Elapsed, remaining and throughput"},
    {"StatusBar1", "Estimated, done and size"},
    {"Method_Panel", "Default encryption method"},
    {"DES_Button", "DES"},
    {"TDES_Button", "Triple DES"},
    {"IDEA_Button", "IDEA"},
    {"StatusBar3", "Status line"},
};

// The names and roles of a status bar's panels, as a screen reader reads them.
QStringList PanelsRead(TKV_StatusBar* bar)
{
    QStringList read;
    QAccessibleInterface* iface = Iface(bar);
    if (iface == nullptr) return {QStringLiteral("<no interface>")};
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface* panel = iface->child(i);
        read.append(RoleName(panel->role()) + QStringLiteral(" \"") + panel->text(QAccessible::Name) +
                    QLatin1Char('"'));
    }
    return read;
}

// Contrast between two colours as the web's accessibility guidelines define it: 1 to 21.
double Luminance(const QColor& colour)
{
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

double Contrast(const QColor& a, const QColor& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A desktop's dark colour scheme.
QPalette DarkPalette()
{
    QPalette dark;
    const QColor window(0x2B, 0x2B, 0x2B);
    const QColor text(0xE6, 0xE6, 0xE6);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        dark.setColor(group, QPalette::Window, window);
        dark.setColor(group, QPalette::WindowText, text);
        dark.setColor(group, QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
        dark.setColor(group, QPalette::AlternateBase, QColor(0x33, 0x33, 0x33));
        dark.setColor(group, QPalette::Text, text);
        dark.setColor(group, QPalette::Button, QColor(0x3A, 0x3A, 0x3A));
        dark.setColor(group, QPalette::ButtonText, text);
        dark.setColor(group, QPalette::Highlight, QColor(0x2F, 0x65, 0xCA));
        dark.setColor(group, QPalette::HighlightedText, Qt::white);
        dark.setColor(group, QPalette::Light, QColor(0x50, 0x50, 0x50));
        dark.setColor(group, QPalette::Midlight, QColor(0x45, 0x45, 0x45));
        dark.setColor(group, QPalette::Mid, QColor(0x30, 0x30, 0x30));
        dark.setColor(group, QPalette::Dark, QColor(0x20, 0x20, 0x20));
        dark.setColor(group, QPalette::Shadow, Qt::black);
    }
    return dark;
}

// The application's palette for the test's time, and the one before it back afterwards. The widgets
// follow a change with the next turn of the event loop.
class TKV_PaletteScope
{
public:
    explicit TKV_PaletteScope(const QPalette& palette) : previous_(QApplication::palette())
    {
        QApplication::setPalette(palette);
    }
    ~TKV_PaletteScope() { QApplication::setPalette(previous_); }
    TKV_PaletteScope(const TKV_PaletteScope&) = delete;
    TKV_PaletteScope& operator=(const TKV_PaletteScope&) = delete;

private:
    QPalette previous_;
};

// Each text of the main window that the window colours itself, or that sits on a background of the
// palette, against that background: a line per text below the contrast that keeps it readable.
QStringList Unreadable(TMainWin& window, const QPalette& palette, bool withNotReady = true)
{
    constexpr double kReadable = 4.5;
    QStringList low;
    const auto check = [&low](const QString& what, const QColor& text, const QColor& background) {
        const double ratio = Contrast(text, background);
        if (ratio < kReadable)
            low.append(
                QStringLiteral("%1: %2 on %3, %4:1").arg(what, text.name(), background.name()).arg(ratio, 0, 'f', 2));
    };
    const QColor window_ = palette.color(QPalette::Window);
    for (const QLabel* label : {window.Avail_Label, window.Crypted_Label})
        check(label->objectName(), label->palette().color(QPalette::WindowText), window_);
    for (const QToolButton* button : {window.DES_Button, window.TDES_Button, window.IDEA_Button})
        check(button->objectName(), button->palette().color(QPalette::ButtonText),
              button->palette().color(QPalette::Button));
    for (const TKV_StatusBar* bar : {window.StatusBar1, window.StatusBar2, window.StatusBar3})
        check(bar->objectName(), bar->palette().color(QPalette::WindowText), bar->palette().color(QPalette::Window));
    for (const QAbstractItemView* view : {static_cast<QAbstractItemView*>(window.Source_ListView),
                                          static_cast<QAbstractItemView*>(window.Crypted_ListView),
                                          static_cast<QAbstractItemView*>(window.User_DirectoryListBox)})
        check(view->objectName(), view->palette().color(QPalette::Text), view->palette().color(QPalette::Base));
    if (withNotReady && window.Forms.ComboChange != nullptr) {
        const QLabel* notReady = window.Forms.ComboChange->NotReady_Label;
        check(QStringLiteral("NotReady_Label"), notReady->palette().color(QPalette::WindowText),
              window.Forms.ComboChange->palette().color(QPalette::Window));
    }
    return low;
}

} // namespace

class AccessibilityTest : public QObject
{
    Q_OBJECT

private slots:
    // No element a user acts on is left without a name: in the main window with the tool bar, the
    // drive box, the tree, both lists in every view style, the status bars and the method buttons; in
    // the menu bar's menus and the pop-up menus; and in every dialog.
    void everyInteractiveElementNamed_data()
    {
        QTest::addColumn<int>("dialog");
        QTest::newRow("main window") << -1;
        QTest::newRow("menus") << -2;
        for (int i = 0; i < static_cast<int>(DialogCases().size()); ++i)
            QTest::newRow(DialogCases()[static_cast<std::size_t>(i)].Name) << i;
    }

    void everyInteractiveElementNamed()
    {
        QFETCH(int, dialog);
        TKV_ListFixture fx;
        fx.Scratch.Write(QStringLiteral("a.txt"), "1");
        fx.Scratch.Write(QStringLiteral("b.cry"), "KV98");
        QDir(fx.Scratch.Path()).mkdir(QStringLiteral("sub"));
        TMainWin* window = fx.Open();
        CreateForms(*window);
        window->ReadFLists();
        QStringList unnamed;
        if (dialog == -1) {
            for (TKV_ViewStyle style : {vsReport, vsIcon, vsSmallIcon, vsList}) {
                window->SetListViewStyle(style);
                unnamed += UnnamedBelow(window);
            }
            unnamed.removeDuplicates();
        } else if (dialog == -2) {
            for (QAction* top : window->menuBar()->actions())
                if (top->menu() != nullptr) unnamed += UnnamedBelow(top->menu());
            for (QMenu* popup : {window->Dir_PopupMenu, window->Source_PopupMenu, window->Crypted_PopupMenu})
                unnamed += UnnamedBelow(popup);
        } else {
            QWidget* form = DialogCases()[static_cast<std::size_t>(dialog)].Make(*window);
            QVERIFY(form != nullptr);
            unnamed = UnnamedBelow(form);
        }
        for (const QString& element : unnamed)
            qWarning().noquote() << "without a name:" << element;
        QVERIFY2(unnamed.isEmpty(), qPrintable(QString::number(unnamed.size()) + QStringLiteral(" without a name")));
    }

    // The names a screen reader gives the main controls of the window and of each dialog.
    void mainControlsHaveTheirNames()
    {
        TKV_ListFixture fx;
        TMainWin* window = fx.Open();
        CreateForms(*window);
        QStringList wrong;
        const auto expect = [&wrong](QWidget* root, const QString& where, const char* objectName, const char* name) {
            QWidget* widget = root->objectName() == QLatin1String(objectName)
                                  ? root
                                  : root->findChild<QWidget*>(QString::fromLatin1(objectName));
            const QString actual = widget != nullptr ? AccName(widget) : QStringLiteral("<missing>");
            if (actual != QLatin1String(name))
                wrong.append(QStringLiteral("%1 %2: \"%3\", not \"%4\"")
                                 .arg(where, QLatin1String(objectName), actual, QLatin1String(name)));
        };
        for (const auto& [objectName, name] : kMainNames)
            expect(window, QStringLiteral("main window"), objectName, name);
        // In the icon styles the icons have the keyboard focus: they answer to their list's name.
        for (TKV_ListView* list : {window->Source_ListView, window->Crypted_ListView})
            if (AccName(list->IconsView()) != AccName(list))
                wrong.append(list->objectName() + QStringLiteral(" icons: \"") + AccName(list->IconsView()) +
                             QLatin1Char('"'));
        for (const TKV_DialogCase& dialog : DialogCases()) {
            QWidget* form = dialog.Make(*window);
            for (const auto& [objectName, name] : dialog.Names)
                expect(form, QString::fromLatin1(dialog.Name), objectName, name);
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));

        // Where a name alone does not say what happens, the description does.
        for (QWidget* widget : std::initializer_list<QWidget*>{
                 window->Encrypt_Button, window->Decrypt_Button, window->MasterPwdExpire_Button,
                 window->PwdExpire_Button, window->StopProcess_Button, window->EncryptAgain_Button, window->DES_Button,
                 window->TDES_Button, window->IDEA_Button, window->User_DirectoryListBox, window->Source_ListView,
                 window->Crypted_ListView, window->Forms.DelDialog->Button3, window->Forms.DelDialog->CancelAll_Button,
                 window->Forms.MasterPwd_Form->NotUse_Button, window->Forms.Encrypt->CancelAll})
            QVERIFY2(!AccDescription(widget).isEmpty(), qPrintable(widget->objectName()));
    }

    // Each panel of the status bars is read as text, its label and value together, and follows what
    // the panel shows; the status line is found by its name.
    void statusPanelsReadAsText()
    {
        TKV_ListFixture fx;
        TMainWin* window = fx.Open();
        QCOMPARE(PanelsRead(window->StatusBar3), QStringList({QStringLiteral("StaticText \"Idle\"")}));
        QCOMPARE(PanelsRead(window->StatusBar2),
                 QStringList({QStringLiteral("StaticText \"Elapsed:\""), QStringLiteral("StaticText \"Remaining:\""),
                              QStringLiteral("StaticText \"Throughout:\"")}));
        QCOMPARE(PanelsRead(window->StatusBar1),
                 QStringList({QStringLiteral("StaticText \"Estimated:\""), QStringLiteral("StaticText \"Done:\""),
                              QStringLiteral("StaticText \"Size:\"")}));

        window->UpdateStatus(QStringLiteral("Encrypting file a.txt ..."));
        window->StatusBar2->SetPanelText(0, QStringLiteral("Elapsed: 00m:01s"));
        window->StatusBar1->SetPanelText(2, QStringLiteral("Size: 1024 Kbytes"));
        QCOMPARE(PanelsRead(window->StatusBar3),
                 QStringList({QStringLiteral("StaticText \"Encrypting file a.txt ...\"")}));
        QCOMPARE(PanelsRead(window->StatusBar2).front(), QStringLiteral("StaticText \"Elapsed: 00m:01s\""));
        QCOMPARE(PanelsRead(window->StatusBar1).back(), QStringLiteral("StaticText \"Size: 1024 Kbytes\""));

        // What a screen reader's user hears, bar by bar.
        for (TKV_StatusBar* bar : {window->StatusBar2, window->StatusBar1, window->StatusBar3})
            qInfo().noquote() << AccName(bar) << "-" << PanelsRead(bar).join(QStringLiteral(", "));
        // A panel is found where it is painted.
        QAccessibleInterface* line = Iface(window->StatusBar3);
        QVERIFY(line != nullptr && line->childCount() == 1);
        QVERIFY(!line->child(0)->rect().isEmpty());
        QCOMPARE(line->indexOfChild(line->child(0)), 0);
        QCOMPARE(line->child(0)->parent()->object(), window->StatusBar3);
    }

    // The progress bars tell their names and values.
    void progressBarsTellTheirValues()
    {
        TKV_ListFixture fx;
        TMainWin* window = fx.Open();
        window->ProgressBar1->setValue(63);
        window->ProgressBar2->setValue(37);
        for (const auto& [bar, value] : {std::pair{window->ProgressBar1, 63}, std::pair{window->ProgressBar2, 37}}) {
            QAccessibleInterface* iface = Iface(bar);
            QVERIFY(iface != nullptr);
            QCOMPARE(iface->role(), QAccessible::ProgressBar);
            QVERIFY2(!iface->text(QAccessible::Name).isEmpty(), qPrintable(bar->objectName()));
            QVERIFY(iface->valueInterface() != nullptr);
            QCOMPARE(iface->valueInterface()->currentValue().toInt(), value);
        }
    }

    // The pop-up menus of the tree and of both lists open from the keyboard, with Shift+F10 and the
    // Menu key, at the entry that has the focus, which is then the one the menu works on.
    void popUpMenusFromTheKeyboard_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("key"); // 0: Shift+F10, 1: the Menu key, 2: the platform's keyboard menu event
        for (const QString& view : {QStringLiteral("tree"), QStringLiteral("plain"), QStringLiteral("crypted")}) {
            for (int key = 0; key < 3; ++key) {
                const char* keyName = key == 0 ? "Shift+F10" : key == 1 ? "Menu" : "menu event";
                QTest::newRow(qPrintable(view + QLatin1Char(' ') + QLatin1String(keyName)))
                    << view << int(vsReport) << key;
            }
        }
        QTest::newRow("plain large icons Shift+F10") << QStringLiteral("plain") << int(vsIcon) << 0;
        QTest::newRow("crypted list Menu") << QStringLiteral("crypted") << int(vsList) << 1;
    }

    void popUpMenusFromTheKeyboard()
    {
        QFETCH(QString, view);
        QFETCH(int, style);
        QFETCH(int, key);
        TKV_ListFixture fx;
        fx.Scratch.Write(QStringLiteral("a.txt"), "1");
        fx.Scratch.Write(QStringLiteral("b.txt"), "2");
        fx.Scratch.Write(QStringLiteral("c.cry"), "KV98");
        fx.Scratch.Write(QStringLiteral("d.cry"), "KV98");
        QDir(fx.Scratch.Path()).mkdir(QStringLiteral("sub"));
        TMainWin* window = fx.Open();
        CreateForms(*window);
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        window->ReadFLists();
        window->SetListViewStyle(static_cast<TKV_ViewStyle>(style));

        QAbstractItemView* focused = nullptr;
        QMenu* menu = nullptr;
        if (view == QLatin1String("tree")) {
            focused = window->User_DirectoryListBox;
            menu = window->Dir_PopupMenu;
        } else {
            TKV_ListView* list = view == QLatin1String("plain") ? window->Source_ListView : window->Crypted_ListView;
            focused = list->ShownView();
            menu = view == QLatin1String("plain") ? window->Source_PopupMenu : window->Crypted_PopupMenu;
            // The focus cursor on the second entry, nothing selected: the menu is about that entry.
            focused->setFocus(Qt::MouseFocusReason);
            focused->clearSelection();
            focused->selectionModel()->setCurrentIndex(focused->model()->index(1, 0), QItemSelectionModel::NoUpdate);
        }
        focused->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(focused->hasFocus());
        const QModelIndex current = focused->currentIndex();
        QVERIFY(current.isValid());
        QVERIFY(!menu->isVisible());

        if (key == 0) {
            QTest::keyClick(focused, Qt::Key_F10, Qt::ShiftModifier);
        } else if (key == 1) {
            QTest::keyClick(focused, Qt::Key_Menu);
        } else {
            // As the window system hands the Menu key over: a keyboard context-menu event to the focus.
            QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(0, 0), focused->mapToGlobal(QPoint(0, 0)));
            QCoreApplication::sendEvent(focused, &event);
        }
        QTRY_VERIFY(menu->isVisible());
        // At the entry, not at the mouse or in a corner of the list.
        const QRect entry(focused->viewport()->mapToGlobal(focused->visualRect(current).topLeft()),
                          focused->visualRect(current).size());
        QVERIFY2(
            menu->y() >= entry.top() && menu->y() <= entry.bottom() + 1,
            qPrintable(QStringLiteral("menu at %1, entry %2..%3").arg(menu->y()).arg(entry.top()).arg(entry.bottom())));
        menu->close();
        QTRY_VERIFY(!menu->isVisible());
        if (view != QLatin1String("tree")) {
            const QModelIndexList selected = focused->selectionModel()->selectedRows();
            QCOMPARE(selected.size(), 1);
            QCOMPARE(selected.front().row(), 1);
        }
    }

    // Every command of the tool bar is in a menu too, enabled exactly when its button is, and does
    // what the button does.
    void toolBarCommandsInMenus()
    {
        TKV_ListFixture fx;
        TMainWin* window = fx.Open();
        CreateForms(*window);
        struct Row
        {
            QToolButton* Button;
            const char* Menu;
            const char* Item;
        };
        const std::vector<Row> rows = {
            {window->Encrypt_Button, "&File", "&Encrypt"},
            {window->Decrypt_Button, "&File", "&Decrypt"},
            {window->MasterPwdExpire_Button, "&File", "Make &master password expire now!"},
            {window->PwdExpire_Button, "&File", "Make &password expire now!"},
            {window->StopProcess_Button, "&File", "S&top current process!"},
            {window->Help_Button, "&Help", "&Contents"},
            {window->EncryptAgain_Button, "&File", "Encrypt &again now"},
        };
        const auto item = [window](const Row& row) {
            return MenuItem(window, QString::fromLatin1(row.Menu), QString::fromLatin1(row.Item));
        };
        const auto inStep = [&] {
            QStringList apart;
            for (const Row& row : rows) {
                QAction* action = item(row);
                if (action == nullptr)
                    apart.append(row.Button->objectName() + QStringLiteral(": no menu item"));
                else if (action->isEnabled() != row.Button->isEnabled())
                    apart.append(row.Button->objectName() + QStringLiteral(": enabled ") +
                                 QString::number(row.Button->isEnabled()) + QStringLiteral(", its item ") +
                                 QString::number(action->isEnabled()));
            }
            return apart.join(QStringLiteral("; "));
        };
        QCOMPARE(inStep(), QString());
        // Passwords entered: both expiry commands can be given, from the menu as from the buttons.
        window->PwdControls.ButtonOn = true;
        window->PwdTable->MasterPwdControls.ButtonOn = true;
        window->ApplyExpiryControls();
        QVERIFY(window->PwdExpire_Button->isEnabled());
        QCOMPARE(inStep(), QString());
        item(rows[3])->trigger();
        QVERIFY(!window->PwdExpire_Button->isEnabled());
        item(rows[2])->trigger();
        QVERIFY(!window->MasterPwdExpire_Button->isEnabled());
        QCOMPARE(inStep(), QString());
        // The stop command while a list is worked on, here while its first file's prompt is shown; Esc
        // gives it as well.
        QAction* stop = item(rows[4]);
        QVERIFY(stop != nullptr);
        QCOMPARE(stop->shortcut(), QKeySequence(Qt::Key_Escape));
        fx.Scratch.Write(QStringLiteral("a.txt"), "1");
        fx.Scratch.Write(QStringLiteral("b.txt"), "2");
        window->ReadFLists();
        window->Source_ListView->selectAll();
        QString duringRun = QStringLiteral("<no prompt>");
        bool stopShown = false;
        fx.Ui.WhilePasswordPrompt = [&] {
            duringRun = inStep();
            stopShown = window->StopProcess_Button->isEnabled();
            stop->trigger();
        };
        // Stopped after the first file: the second is never asked for.
        fx.Ui.ExpectEncryptPrompt(QStringLiteral("a.txt"), prSkip);
        window->EncrFileList();
        QCOMPARE(fx.Ui.Pending(), 0);
        QVERIFY(stopShown);
        QCOMPARE(duringRun, QString());
        QVERIFY(!window->StopProcess_Button->isEnabled());
        QCOMPARE(inStep(), QString());
        // The encrypt-again item is there only while the button is.
        QVERIFY(!item(rows[6])->isVisible());
    }

    // Tab goes through the window as it is laid out: the tool bar, the drive box, the tree, the Plain
    // list, the Crypted list, the method buttons, and round again; the focus can always be seen.
    void focusFollowsTheLayout()
    {
        TKV_ListFixture fx;
        fx.Scratch.Write(QStringLiteral("a.txt"), "1");
        fx.Scratch.Write(QStringLiteral("b.cry"), "KV98");
        TMainWin* window = fx.Open();
        CreateForms(*window);
        window->show();
        window->activateWindow();
        QTRY_COMPARE(FocusName(), QStringLiteral("User_DirectoryListBox"));
        // Focusing the Crypted list makes it the active one: Decrypt takes Encrypt's place on the tool bar.
        // The method buttons are one group: Tab stops at the one that is down, the arrow keys move on.
        const QString method = window->DES_Button->isChecked()    ? QStringLiteral("DES_Button")
                               : window->TDES_Button->isChecked() ? QStringLiteral("TDES_Button")
                                                                  : QStringLiteral("IDEA_Button");
        QCOMPARE(TabWalk(window, 12),
                 QStringList({QStringLiteral("User_DirectoryListBox"), QStringLiteral("Source_ListView"),
                              QStringLiteral("Crypted_ListView"), method, QStringLiteral("Decrypt_Button"),
                              QStringLiteral("Help_Button"), QStringLiteral("DriveComboBox1"),
                              QStringLiteral("User_DirectoryListBox")}));
        // The list or tree that has the focus is ringed: a selection looks the same with or without the
        // focus, and an empty list shows none.
        const auto* ring = window->findChild<QFocusFrame*>(QStringLiteral("Focus_Ring"));
        QVERIFY(ring != nullptr);
        QStringList ringed;
        for (int tab = 0; tab < 4; ++tab) {
            ringed.append(ring->widget() != nullptr && ring->isVisible() ? ring->widget()->objectName()
                                                                         : QStringLiteral("-"));
            PressKey(window, Qt::Key_Tab);
        }
        QCOMPARE(ringed, QStringList({QStringLiteral("User_DirectoryListBox"), QStringLiteral("Source_ListView"),
                                      QStringLiteral("Crypted_ListView"), QStringLiteral("-")}));
        window->User_DirectoryListBox->setFocus(Qt::OtherFocusReason);
        // In an icon style the icons take the lists' places in the order.
        window->SetListViewStyle(vsIcon);
        window->User_DirectoryListBox->setFocus(Qt::OtherFocusReason);
        QCOMPARE(TabWalk(window, 2), QStringList({QStringLiteral("User_DirectoryListBox"),
                                                  QStringLiteral("TKV_IconsView"), QStringLiteral("TKV_IconsView")}));
        QCOMPARE(QApplication::focusWidget(), window->Crypted_ListView->IconsView());
        PressKey(window, Qt::Key_Tab);
        QCOMPARE(FocusName(), method);
    }

    // The active list is told by more than the colour of its caption: the captions' and the lists'
    // accessible names and descriptions say which one it is.
    void activeListToldWithoutColour()
    {
        TKV_ListFixture fx;
        TMainWin* window = fx.Open();
        const auto state = [window] {
            return QStringList({AccName(window->Avail_Label), AccName(window->Crypted_Label),
                                AccDescription(window->Source_ListView).contains(QStringLiteral("active list"))
                                    ? QStringLiteral("Plain list said active")
                                    : QStringLiteral("Plain list not said active"),
                                AccDescription(window->Crypted_ListView).contains(QStringLiteral("active list"))
                                    ? QStringLiteral("Crypted list said active")
                                    : QStringLiteral("Crypted list not said active")});
        };
        const QStringList plainActive = {QStringLiteral("Available for encryption, active list"),
                                         QStringLiteral("Crypted files"), QStringLiteral("Plain list said active"),
                                         QStringLiteral("Crypted list not said active")};
        const QStringList cryptedActive = {
            QStringLiteral("Available for encryption"), QStringLiteral("Crypted files, active list"),
            QStringLiteral("Plain list not said active"), QStringLiteral("Crypted list said active")};
        QCOMPARE(state(), plainActive);
        QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
        QCoreApplication::sendEvent(window->Crypted_ListView, &focusIn);
        QCOMPARE(state(), cryptedActive);
        QCoreApplication::sendEvent(window->Source_ListView, &focusIn);
        QCOMPARE(state(), plainActive);
        // The lock pictures say what they show.
        for (const QLabel* picture :
             {window->Open_Image, window->Open_Image_Hl, window->Closed_Image, window->Closed_Image_Hl})
            QVERIFY2(!AccName(const_cast<QLabel*>(picture)).isEmpty(), qPrintable(picture->objectName()));
    }

    // The colour rule on its own: designed colours kept on light backgrounds, made lighter, in their
    // hue, just enough on dark ones.
    void readableColours_data()
    {
        QTest::addColumn<QColor>("designed");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<bool>("kept");
        QTest::newRow("blue on light grey") << QColor(Qt::blue) << QColor(0xEF, 0xEF, 0xEF) << 4.5 << true;
        QTest::newRow("red on light grey, below the ratio")
            << QColor(Qt::red) << QColor(0xEF, 0xEF, 0xEF) << 4.5 << true;
        QTest::newRow("navy on dark grey") << QColor(0, 0, 0x80) << QColor(0x2B, 0x2B, 0x2B) << 7.0 << false;
        QTest::newRow("blue on dark grey") << QColor(Qt::blue) << QColor(0x2B, 0x2B, 0x2B) << 4.5 << false;
        QTest::newRow("black on dark button") << QColor(Qt::black) << QColor(0x3A, 0x3A, 0x3A) << 7.0 << false;
        QTest::newRow("red on black") << QColor(Qt::red) << QColor(Qt::black) << 4.5 << true;
        QTest::newRow("navy on black") << QColor(0, 0, 0x80) << QColor(Qt::black) << 4.5 << false;
    }

    void readableColours()
    {
        QFETCH(QColor, designed);
        QFETCH(QColor, background);
        QFETCH(double, minimum);
        QFETCH(bool, kept);
        QCOMPARE(ContrastRatio(Qt::black, Qt::white), 21.0);
        QCOMPARE(ContrastRatio(background, background), 1.0);
        QCOMPARE(ContrastRatio(designed, background), Contrast(designed, background));
        const QColor shown = ReadableColour(designed, background, minimum);
        if (kept) {
            QCOMPARE(shown, designed);
            return;
        }
        QVERIFY2(Contrast(shown, background) >= minimum, qPrintable(shown.name()));
        // Just enough: a step darker would not do.
        QVERIFY(Contrast(QColor::fromHslF(shown.hslHueF(), shown.hslSaturationF(), shown.lightnessF() - 0.02F),
                         background) < minimum);
        QCOMPARE(shown.hslHue(), designed.hslHue());
    }

    // Under the desktop's dark colours the window's own colours stay readable, whether the window
    // starts under them or the desktop switches while it runs; under light colours they are the
    // designed ones.
    void darkPaletteKeepsTextReadable()
    {
        TKV_ListFixture fx;
        TMainWin* window = fx.Open();
        CreateForms(*window);
        const QPalette light = QApplication::palette();
        QCOMPARE(window->Avail_Label->palette().color(QPalette::WindowText), QColor(Qt::blue));
        QCOMPARE(window->Crypted_Label->palette().color(QPalette::WindowText), QColor(0, 0, 0x80));
        QCOMPARE(window->DES_Button->palette().color(QPalette::ButtonText), QColor(Qt::blue));
        QCOMPARE(window->IDEA_Button->palette().color(QPalette::ButtonText), QColor(Qt::black));
        QCOMPARE(window->Forms.ComboChange->NotReady_Label->palette().color(QPalette::WindowText), QColor(Qt::red));
        // "Device is not ready. " keeps its designed bold red on light colours.
        QVERIFY2(Unreadable(*window, light, false).isEmpty(),
                 qPrintable(Unreadable(*window, light, false).join(QStringLiteral("; "))));
        {
            const QPalette dark = DarkPalette();
            TKV_PaletteScope scope(dark);
            // The desktop switched while the window runs.
            QTRY_VERIFY2(Unreadable(*window, dark).isEmpty(),
                         qPrintable(Unreadable(*window, dark).join(QStringLiteral("; "))));
            QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
            QCoreApplication::sendEvent(window->Crypted_ListView, &focusIn);
            QTRY_VERIFY2(Unreadable(*window, dark).isEmpty(),
                         qPrintable(Unreadable(*window, dark).join(QStringLiteral("; "))));
            // The active caption still stands out from the other one.
            QVERIFY(window->Avail_Label->palette().color(QPalette::WindowText) !=
                    window->Crypted_Label->palette().color(QPalette::WindowText));
            // A window started under them.
            TKV_ListFixture second;
            TMainWin* other = second.Open();
            CreateForms(*other);
            QVERIFY2(Unreadable(*other, dark).isEmpty(),
                     qPrintable(Unreadable(*other, dark).join(QStringLiteral("; "))));
        }
        // Back to light colours: the designed ones again.
        QTRY_COMPARE(window->Avail_Label->palette().color(QPalette::WindowText), QColor(0, 0, 0x80));
        QCOMPARE(window->Crypted_Label->palette().color(QPalette::WindowText), QColor(Qt::blue));
        QCOMPARE(window->DES_Button->palette().color(QPalette::ButtonText), QColor(Qt::blue));
        QCOMPARE(window->Forms.ComboChange->NotReady_Label->palette().color(QPalette::WindowText), QColor(Qt::red));
    }
};

QTEST_MAIN(AccessibilityTest)
#include "test_accessibility.moc"
