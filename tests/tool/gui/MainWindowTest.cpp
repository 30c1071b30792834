// The main window: start, tabs per model, model change, the configuration
// dialogs, the table file commands and the error box.
#include "tests/tool/gui/TestPage.h"
#include "tool/catalog/PageCatalog.h"
#include "tool/gui/AboutBox.h"
#include "tool/gui/ChooseEcrModelDialog.h"
#include "tool/gui/ConCfg.h"
#include "tool/gui/DBNavigator.h"
#include "tool/gui/Main.h"
#include "tool/gui/MemTableModel.h"
#include "tool/gui/PageList.h"
#include "tool/gui/PageView.h"
#include "tool/shell/MainTexts.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QSpinBox>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include <algorithm>
#include <deque>

using namespace tillora;

namespace {

// Runs `act` on the dialog of class Dialog once it is shown modally.
template <class Dialog, class Act> void WhenModal(Act act) {
    // A zero timer runs the check once the modal dialog's own event loop is running. If another
    // kind of dialog is active, it is closed so the test does not wait forever.
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            QApplication::activeModalWidget()->close();
            return;
        }
        act(dialog);
    });
}

// The window's boxes and dialogs, answered from scripts and recorded.
struct Answers {
    // Every message box request is kept here in order, including questions.
    std::vector<MsgBoxRequest> Boxes;
    // Each box takes the front reply, so {kIdNo, kIdYes} answers the first box No and the second
    // Yes.
    std::deque<int> Replies; // kIdYes when empty
    std::vector<FileDialogRequest> FileDialogs;
    // Each file dialog takes the front name. An empty queue returns a default ChosenFile, which
    // the tests treat as a cancelled dialog.
    std::deque<QString> Files;
    // Every input box gets this same text, whatever its prompt.
    QString Input;

    MainDialogs Dialogs() {
        MainDialogs dialogs;
        dialogs.MsgBox = [this](const MsgBoxRequest& request) {
            Boxes.push_back(request);
            if (Replies.empty())
                return kIdYes;
            const int reply = Replies.front();
            Replies.pop_front();
            return reply;
        };
        dialogs.ChooseFile = [this](const FileDialogRequest& request) {
            FileDialogs.push_back(request);
            if (Files.empty())
                return ChosenFile{};
            const QString file = Files.front();
            Files.pop_front();
            return ChosenFile{file, {}};
        };
        dialogs.InputBox = [this](const QString&, const QString&, const QString&) { return Input; };
        return dialogs;
    }
    // Only boxes of kind mkError are returned, in the order they were shown. Questions are left
    // out.
    std::vector<std::string> Errors() const {
        std::vector<std::string> errors;
        for (const MsgBoxRequest& box : Boxes)
            if (box.Kind == mkError)
                errors.push_back(box.Text);
        return errors;
    }
};

// The test page in every tab; the IP configuration's keeps no table file.
std::unique_ptr<TfrmBaseFrame> AnyPage(const PageInfo& info, TPageHost& host) {
    // Every tab gets the test page, so the set of tabs follows the model while each page behaves
    // the same. Only "ip" has TableFile set to false.
    auto page = std::make_unique<tillora::test::TestPage>(host);
    page->TableFile = info.ShortName != "ip";
    return page;
}

QStringList TabTitles(const TfmMain& window) {
    QStringList titles;
    for (int i = 0; i < window.pcFrames->count(); ++i)
        titles << window.pcFrames->tabText(i);
    return titles;
}

int TabOf(const TfmMain& window, const QString& title) {
    return TabTitles(window).indexOf(title);
}

QString Setting(const QString& path, const QString& key) {
    // The value is read from the SETTINGS group. A key that was never written gives a null
    // QString, which freshStartWithDefaults relies on.
    return QSettings(path, QSettings::IniFormat).value("SETTINGS/" + key).toString();
}

// Whether the icon draws something at the size of a tool bar button: a theme
// icon, or the built-in image (an icon whose image is missing draws nothing).
bool Drawn(const QIcon& icon) {
    // The icon is drawn at 20 by 20 pixels. Any pixel with an alpha above zero counts as an image,
    // and a fully transparent pixmap counts as none.
    const QImage image = icon.pixmap(QSize(20, 20)).toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

// The commands a user sees on the current tab: the menus', the page's tool
// bars and command menu, and the navigator's buttons.
struct VisibleCommands {
    QStringList Missing; // "where: name" of each command without an image
    int Count = 0;

    void Check(const QString& where, const QString& name, const QIcon& icon) {
        // Count grows for every command checked, so the final test can confirm that the loops
        // actually found commands.
        ++Count;
        if (!Drawn(icon))
            Missing << where + ": " + name;
    }
    void CheckActions(const QString& where, const QList<QAction*>& actions) {
        // Separators, hidden actions, submenus and widget actions are skipped. A widget action
        // shows its own widget rather than an icon.
        for (QAction* action : actions)
            if (!action->isSeparator() && action->isVisible() && action->menu() == nullptr &&
                qobject_cast<QWidgetAction*>(action) == nullptr) // a button of its own
                Check(where, action->objectName() + " " + action->text(), action->icon());
    }
};

QString FileText(const QString& path) {
    QFile file(path);
    // An unreadable file gives an empty string. Reading as Latin-1 maps each byte to one
    // character, so the saved bytes can be searched directly.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll());
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void freshStartWithDefaults();
    void unwritableSettingsFileStillBuildsEveryPage();
    void tabsPerModelAndModelChange();
    void pageListShowsEveryPageByGroup();
    void navigatorOnlyWhereThereAreRows();
    void fileCommandsOffOnIpConfiguration();
    void connectionDialogKeepsPasswordUntouched();
    void logicalNumber_data();
    void logicalNumber();
    void fileCommandsRoundTrip();
    void refusedPendingEditStopsFileCommand();
    void aboutBox();
    void everyCommandShowsAnImage_data();
    void everyCommandShowsAnImage();
    void menusHaveDistinctMnemonics();
    void tabReachesEveryPageCommand();
    void connectionDialogKeyboard();

private:
    QTemporaryDir dir_;
};

void MainWindowTest::freshStartWithDefaults() {
    const QString ini = dir_.filePath("fresh.INI");
    Answers answers;
    {
        // The window lives in its own block, so the settings written when it is closed and
        // destroyed can be checked after the block ends.
        TfmMain window(ini, &CreatePage, answers.Dialogs());
        window.show();
        QCOMPARE(window.windowTitle().toStdString(), WindowCaption(AppTitle(), "QX-700 PLUS"));
        QCOMPARE(window.sbMainPanel->text(),
                 QString("ECR Log. No: 1    ECR Server IP: 127.0.0.1    ECR Server Port: 4999"));
        // One tab per page of the model that exists, in the model's order.
        QStringList expected;
        const TEcrModel& model = ModelList[0];
        // Tabs of the model are numbered from 1 to FramesCount. A page for which CreatePage
        // returns null gets no tab, so it is left out of the expected list.
        for (int tab = 1; tab <= model.FramesCount; ++tab) {
            const PageInfo& info = ModelFrame(1, tab);
            if (CreatePage(info, window))
                expected << QString::fromUtf8(info.Title.data(), info.Title.size());
        }
        QVERIFY(!expected.isEmpty());
        QCOMPARE(TabTitles(window), expected);
        QCOMPARE(window.pcFrames->currentIndex(), 0);
        QCOMPARE(window.DBNavigator->View(), window.CurrentView());
        // Only the logo page has written its key yet; the rest waits for closing.
        QVERIFY(Setting(ini, "ServerIP").isNull());
        QCOMPARE(QSettings(ini, QSettings::IniFormat).value("Logo/MaxBlackChar").toString(),
                 QString("250"));
        window.close();
    }
    // No box of any kind may appear. On failure, the first box's text is printed.
    QVERIFY2(answers.Boxes.empty(), answers.Boxes.empty() ? "" : answers.Boxes[0].Text.c_str());
    QCOMPARE(Setting(ini, "ServerIP"), QString("127.0.0.1"));
    QCOMPARE(Setting(ini, "ServerPort"), QString("4999"));
    QCOMPARE(Setting(ini, "EcrLogNo"), QString("1"));
    QCOMPARE(Setting(ini, "EcrModel"), QString("QX-700 PLUS"));
    QCOMPARE(Setting(ini, "DecPoint"), QString("2"));
    QCOMPARE(Setting(ini, "ItemLinesCount"), QString("30000"));
}

// The logo page writes its key when it is built: a file that cannot be
// written is told once, and the pages after it are built all the same.
void MainWindowTest::unwritableSettingsFileStillBuildsEveryPage() {
    // A plain file takes the name of the folder in the ini path, so the settings file beneath it
    // cannot be written.
    QFile blocker(dir_.filePath("not-a-folder"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString ini = dir_.filePath("not-a-folder/settings.INI");
    Answers answers;
    TfmMain window(ini, &CreatePage, answers.Dialogs());
    // Only one error box appears, even though every page is built.
    QCOMPARE(answers.Errors().size(), std::size_t(1));
    QVERIFY(QString::fromStdString(answers.Errors()[0]).contains("Unable to write to"));
    // A page after the logo in tab order.
    QVERIFY(TabOf(window, "The key parameters DP01..DP99") > TabOf(window, "Logo"));
}

void MainWindowTest::tabsPerModelAndModelChange() {
    const QString ini = dir_.filePath("model.INI");
    Answers answers;
    TfmMain window(ini, &AnyPage, answers.Dialogs());
    window.show();
    // With AnyPage, the first model builds 17 tabs, including IP configuration. The model chosen
    // below builds 16 and leaves that tab out.
    QCOMPARE(window.pcFrames->count(), 17);
    QVERIFY(TabOf(window, "IP configuration") >= 0);
    window.PageFileName(1); // nothing remembered yet
    // Saving remembers the file name under tag 1, and the model change below must drop it.
    window.SaveTableFile(1, dir_.filePath("items.csv"));
    QCOMPARE(window.PageFileName(1), dir_.filePath("items.csv"));

    // The other model, answering No first: the dialog stays open.
    answers.Replies = {kIdNo, kIdYes};
    bool stayedOpen = false;
    WhenModal<TfmChooseEcrModel>([&](TfmChooseEcrModel* dialog) {
        QCOMPARE(dialog->windowTitle(), QString("Choice of Ecr Model"));
        QCOMPARE(dialog->lstEcrModels->count(), 2);
        QCOMPARE(dialog->lstEcrModels->currentRow(), 0);
        dialog->lstEcrModels->setCurrentRow(1);
        dialog->btnOK->click();
        stayedOpen = dialog->isVisible();
        dialog->btnOK->click();
    });
    window.acChooseEcrModel->trigger();
    QVERIFY(stayedOpen);
    // One question is asked for each OK click, giving two boxes in all.
    QCOMPARE(answers.Boxes.size(), std::size_t(2));
    QCOMPARE(answers.Boxes[0].Text, std::string("Are you sure you want to change ECR model ?"));
    QCOMPARE(answers.Boxes[0].Kind, int(mkQuestion));
    QCOMPARE(window.pcFrames->count(), 16);
    QCOMPARE(TabOf(window, "IP configuration"), -1);
    QCOMPARE(window.windowTitle().toStdString(), WindowCaption(AppTitle(), "RT-48 PLUS"));
    QCOMPARE(Setting(ini, "EcrModel"), QString("RT-48 PLUS")); // stored at once
    QVERIFY(window.PageFileName(1).isEmpty());
    QCOMPARE(window.pcFrames->currentIndex(), 0);

    // The same model again: no question, nothing rebuilt.
    TPageView* view = window.CurrentView();
    // Choosing the model that is already in use only clicks OK. No box is added, and the current
    // view is the same object afterwards.
    WhenModal<TfmChooseEcrModel>([](TfmChooseEcrModel* dialog) { dialog->btnOK->click(); });
    window.acChooseEcrModel->trigger();
    QCOMPARE(answers.Boxes.size(), std::size_t(2));
    QCOMPARE(window.CurrentView(), view);
}

// Every page in sight at the window's smallest usual width, under its group,
// chosen by a click or by the keyboard.
void MainWindowTest::pageListShowsEveryPageByGroup() {
    Answers answers;
    TfmMain window(dir_.filePath("list.INI"), &AnyPage, answers.Dialogs());
    // At a width of 1024, every page item must lie inside the list's viewport. Its text must also
    // fit the item's width less the focus frame margin.
    window.resize(1024, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    TPageList& list = *window.lvPages;
    QStringList groups;
    QStringList listed;
    const QRect shown = list.viewport()->rect();
    for (int g = 0; g < list.topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = list.topLevelItem(g);
        groups << group->text(0);
        for (int i = 0; i < group->childCount(); ++i) {
            QTreeWidgetItem* page = group->child(i);
            listed << page->text(0);
            const QRect place = list.visualItemRect(page);
            QVERIFY2(shown.contains(place), qPrintable(page->text(0)));
            QVERIFY2(list.fontMetrics().horizontalAdvance(page->text(0)) <=
                         place.width() - list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin),
                     qPrintable(page->text(0)));
        }
    }
    QCOMPARE(groups, (QStringList{"Programming", "Settings", "Reports"}));
    QStringList tabs = TabTitles(window);
    std::sort(tabs.begin(), tabs.end());
    // Both lists are sorted, so the comparison ignores order but still counts duplicates. Every
    // tab is listed once, and nothing else is listed.
    std::sort(listed.begin(), listed.end());
    QCOMPARE(listed, tabs);
    // The tab bar is hidden, which leaves the list and the keys as the ways to change page.
    QVERIFY(window.pcFrames->tabBar()->isHidden());

    // A click on a report shows it; the keys step to the next and back.
    QTreeWidgetItem* report = list.topLevelItem(2)->child(0);
    list.setCurrentItem(report);
    QCOMPARE(window.pcFrames->tabText(window.pcFrames->currentIndex()), report->text(0));
    const int at = window.pcFrames->currentIndex();
    // Ctrl+PageDown moves to the next tab, and the list's current item follows it.
    QTest::keyClick(&window, Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(window.pcFrames->currentIndex(), at + 1);
    QCOMPARE(list.currentItem()->text(0), window.pcFrames->tabText(at + 1));
    QTest::keyClick(&window, Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(window.pcFrames->currentIndex(), at);
}

// The record navigator stands below pages of rows, not below a form or a picture.
void MainWindowTest::navigatorOnlyWhereThereAreRows() {
    Answers answers;
    TfmMain window(dir_.filePath("nav.INI"), &CreatePage, answers.Dialogs());
    for (const auto& [title, shown] :
         {std::pair{"Items", true}, std::pair{"Logo", false}, std::pair{"Configuration", true},
          std::pair{"IP configuration", false}}) {
        // Each pair gives a tab title and whether the navigator must be shown on that tab.
        window.pcFrames->setCurrentIndex(TabOf(window, title));
        QCOMPARE(window.DBNavigator->isHidden(), !shown);
    }
}

void MainWindowTest::fileCommandsOffOnIpConfiguration() {
    Answers answers;
    TfmMain window(dir_.filePath("ip.INI"), &AnyPage, answers.Dialogs());
    const int ip = TabOf(window, "IP configuration");
    // Requiring ip to be above 0 makes ip - 1 a valid tab for the checks below.
    QVERIFY(ip > 0);
    window.pcFrames->setCurrentIndex(ip);
    QVERIFY(!window.acOpen->isEnabled());
    QVERIFY(!window.acSave->isEnabled());
    QVERIFY(!window.acSaveAs->isEnabled());
    QVERIFY(window.acNew->isEnabled());
    window.acSave->trigger(); // the shortcut does nothing either
    QVERIFY(answers.FileDialogs.empty());
    window.pcFrames->setCurrentIndex(ip - 1);
    QVERIFY(window.acOpen->isEnabled());
    QVERIFY(window.acSave->isEnabled());
    QVERIFY(window.acSaveAs->isEnabled());
    // New uses the platform's standard key, while Open and Save have fixed keys.
    QCOMPARE(window.acNew->shortcut(), QKeySequence(QKeySequence::New));
    QCOMPARE(window.acOpen->shortcut(), QKeySequence("Ctrl+O"));
    QCOMPARE(window.acSave->shortcut(), QKeySequence("Ctrl+S"));
    // The navigator follows the tab and offers its Bulgarian hints.
    QCOMPARE(window.DBNavigator->View(), window.CurrentView());
    QCOMPARE(window.DBNavigator->Button(NavigateBtn::nbFirst)->toolTip(),
             QString::fromUtf8("Първи запис"));
    QCOMPARE(window.DBNavigator->Button(NavigateBtn::nbRefresh)->toolTip(),
             QString::fromUtf8("Опресняване"));
}

void MainWindowTest::connectionDialogKeepsPasswordUntouched() {
    const QString ini = dir_.filePath("conn.INI");
    {
        // The settings object is destroyed at the end of this block, which writes the values
        // before the window reads them.
        QSettings settings(ini, QSettings::IniFormat);
        settings.setValue("SETTINGS/ServerIP", "10.1.1.1");
        settings.setValue("SETTINGS/ServerPort", 5000);
        settings.setValue("SETTINGS/ServerPassword", "secret");
    }
    Answers answers;
    TfmMain window(ini, &AnyPage, answers.Dialogs());
    Settings& settings = window.MainSettings();
    // The password from the file is loaded into the settings when the window is built.
    QCOMPARE(settings.ServerPassword, std::string("secret"));

    // OK with the password untouched: kept, though "********" was shown.
    QString shown;
    WhenModal<TfmConCfg>([&](TfmConCfg* dialog) {
        shown = dialog->ePW->text();
        QCOMPARE(dialog->ePW->echoMode(), QLineEdit::Password);
        QCOMPARE(dialog->windowTitle(), QString("Configure Connection"));
        QCOMPARE(dialog->eIP->text(), QString("10.1.1.1"));
        QCOMPARE(dialog->ePort->text(), QString("5000"));
        dialog->eIP->setText("192.168.0.7");
        // Only a port from 1 to 65535 can be taken.
        for (const char* typed : {"abc", "0", "70000", ""}) {
            dialog->ePort->clear();
            QTest::keyClicks(dialog->ePort, typed);
            QVERIFY2(!dialog->btnOK->isEnabled(), typed);
        }
        dialog->ePort->clear();
        QTest::keyClicks(dialog->ePort, "5001");
        QVERIFY(dialog->btnOK->isEnabled());
        dialog->btnOK->click();
    });
    window.acServerCfg->trigger();
    // The edit shows a mask, but the stored password is still the one read from the file, in
    // memory and on disk.
    QCOMPARE(shown, QString("********"));
    QCOMPARE(settings.ServerPassword, std::string("secret"));
    QCOMPARE(settings.ServerIP, std::string("192.168.0.7"));
    QCOMPARE(int(settings.ServerPort), 5001);
    QCOMPARE(Setting(ini, "ServerIP"), QString("192.168.0.7"));
    QCOMPARE(Setting(ini, "ServerPassword"), QString("secret"));
    // The status bar is rebuilt from the new address and port.
    QCOMPARE(window.sbMainPanel->text(),
             QString("ECR Log. No: 1    ECR Server IP: 192.168.0.7    ECR Server Port: 5001"));

    // Cancel changes nothing.
    WhenModal<TfmConCfg>([](TfmConCfg* dialog) {
        dialog->eIP->setText("1.2.3.4");
        dialog->ePW->setText("other");
        dialog->btnCancel->click();
    });
    window.acServerCfg->trigger();
    QCOMPARE(settings.ServerIP, std::string("192.168.0.7"));
    QCOMPARE(settings.ServerPassword, std::string("secret"));

    // Emptying the edit empties the password.
    WhenModal<TfmConCfg>([](TfmConCfg* dialog) {
        // A key is typed before the edit is cleared, so the password field is changed by the user
        // before OK is clicked. The empty text is then stored.
        QTest::keyClick(dialog->ePW, Qt::Key_A);
        dialog->ePW->clear();
        dialog->btnOK->click();
    });
    window.acServerCfg->trigger();
    QCOMPARE(settings.ServerPassword, std::string());
    QCOMPARE(Setting(ini, "ServerPassword"), QString());

    // An empty password shows an empty edit.
    WhenModal<TfmConCfg>([&](TfmConCfg* dialog) {
        shown = dialog->ePW->text();
        dialog->btnCancel->click();
    });
    window.acServerCfg->trigger();
    QCOMPARE(shown, QString());
    QVERIFY(answers.Errors().empty());
}

// A stored value of 0 marks a refused entry. Numbers from 1 to 99 are taken, and the blanks around
// " 42 " are ignored, giving 42.
void MainWindowTest::logicalNumber_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("stored"); // 0: refused
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("hundred") << "100" << 0;
    QTest::newRow("negative") << "-5" << 0;
    QTest::newRow("text") << "abc" << 0;
    QTest::newRow("one") << "1" << 1;
    QTest::newRow("ninety-nine") << "99" << 99;
    QTest::newRow("blanks") << " 42 " << 42;
}

void MainWindowTest::logicalNumber() {
    QFETCH(QString, typed);
    QFETCH(int, stored);
    const QString ini = dir_.filePath("logno.INI");
    // The ini is removed so a refused entry can be shown to write no file at all.
    QFile::remove(ini);
    Answers answers;
    TfmMain window(ini, &AnyPage, answers.Dialogs());
    // The starting number 7 is set in memory only, and a refused entry must leave it unchanged.
    window.MainSettings().EcrLogNo = 7;
    answers.Input = typed;
    window.acChangeEcrLogNo->trigger();
    if (stored == 0) {
        // The error text is compared exactly as the window shows it.
        QCOMPARE(answers.Errors(),
                 std::vector<std::string>{
                     "Error ECR locgical number !\r\nValid number is between 1 and 99."});
        QCOMPARE(window.MainSettings().EcrLogNo, 7);
        QVERIFY(!QFile::exists(ini));
        // The window goes on working.
        answers.Input = "8";
        // After a refusal, a valid entry is still taken.
        window.acChangeEcrLogNo->trigger();
        QCOMPARE(window.MainSettings().EcrLogNo, 8);
    } else {
        QVERIFY(answers.Errors().empty());
        QCOMPARE(window.MainSettings().EcrLogNo, stored);
        QCOMPARE(Setting(ini, "EcrLogNo"), QString::number(stored));
        QVERIFY(window.sbMainPanel->text().startsWith(QString("ECR Log. No: %1    ").arg(stored)));
    }
}

void MainWindowTest::fileCommandsRoundTrip() {
    Answers answers;
    TfmMain window(dir_.filePath("files.INI"), &CreatePage, answers.Dialogs());
    window.show();
    const int tab = TabOf(window, "Cliche");
    QVERIFY(tab >= 0);
    window.pcFrames->setCurrentIndex(tab);
    TfrmBaseFrame* page = window.CurrentPage();
    MemTable& table = page->MemTable;
    // Each call appends a row, fills Line and Text, and posts it.
    const auto addLine = [&](int line, const std::string& text) {
        table.Append();
        table.FieldByName("Line").SetAsInteger(line);
        table.FieldByName("Text").SetText(text);
        table.Post();
    };
    addLine(1, "\xCA\xE0\xF4\xE5 \"Quote\""); // Windows-1251
    addLine(2, "100% sure");
    // Tag is 1 after the posted rows. It is 0 after the save and after the open below.
    QCOMPARE(table.Tag(), 1);

    // Save without a file: Save As..., into the chosen file.
    const QString file = dir_.filePath("cliche.csv");
    answers.Files = {file};
    // With no file remembered for the page, Save asks through the Save As dialog, and the queued
    // name answers it.
    window.acSave->trigger();
    QCOMPARE(answers.FileDialogs.size(), std::size_t(1));
    const FileDialogRequest& saveAs = answers.FileDialogs[0];
    QVERIFY(saveAs.Save);
    QCOMPARE(saveAs.Title, QString("Cliche - Save As..."));
    QVERIFY(saveAs.Filter.startsWith("CSV files (*.csv"));
    QVERIFY(saveAs.Filter.contains("All files"));
    QVERIFY(saveAs.FileName.isEmpty());
    QCOMPARE(table.Tag(), 0);
    QCOMPARE(window.PageFileName(window.CurrentTag()), file);
    const QString saved = FileText(file);
    // The file has a quoted, semicolon separated header. A percent sign is saved doubled and reads
    // back single below.
    QVERIFY2(saved.startsWith("\"Line\";\"Text\";"), qPrintable(saved));
    QVERIFY(saved.contains("100%% sure"));

    // New: No keeps the rows, Yes empties the table.
    answers.Replies = {kIdNo};
    window.acNew->trigger();
    QCOMPARE(answers.Boxes.back().Text, std::string("Empty Cliche table ?"));
    QCOMPARE(answers.Boxes.back().Kind, int(mkQuestion));
    QCOMPARE(table.RecordCount(), 2);
    window.acNew->trigger();
    QCOMPARE(table.RecordCount(), 0);
    // Emptying the table keeps the page's remembered file name.
    QCOMPARE(window.PageFileName(window.CurrentTag()), file);

    // Open...: starts in the folder of the page's file and offers its name.
    answers.Files = {file};
    // Tag is set to 1, so the open must be seen resetting it to 0.
    table.SetTag(1);
    window.acOpen->trigger();
    const FileDialogRequest& open = answers.FileDialogs.back();
    QVERIFY(!open.Save);
    QCOMPARE(open.Title, QString("Cliche - Open"));
    // The dialog starts in the folder of the remembered file and offers its bare name.
    QCOMPARE(open.Folder, dir_.path());
    QCOMPARE(open.FileName, QString("cliche.csv"));
    QCOMPARE(table.RecordCount(), 2);
    QCOMPARE(table.Tag(), 0);
    table.First();
    // The bytes read back equal those written. The view's model shows the first row as the UTF-8
    // text compared below.
    QCOMPARE(table.FieldByName("Text").AsText(), std::string("\xCA\xE0\xF4\xE5 \"Quote\""));
    table.Next();
    QCOMPARE(table.FieldByName("Text").AsText(), std::string("100% sure"));
    QCOMPARE(window.CurrentView()->Model()->index(0, 1).data().toString(),
             QString::fromUtf8("Кафе \"Quote\""));

    // A pending edit is posted before Save, which asks nothing.
    const std::size_t dialogs = answers.FileDialogs.size();
    table.First();
    table.Edit();
    table.FieldByName("Text").SetText("Edited");
    window.acSave->trigger();
    QCOMPARE(answers.FileDialogs.size(), dialogs);
    QCOMPARE(table.State(), TableState::Browse);
    QVERIFY(FileText(file).contains("\"Edited\""));

    // A file that does not exist: the error box, the table and name stay.
    answers.Files = {dir_.filePath("missing.csv")};
    // A missing file gives one error that names it. The remembered name and the two rows stay.
    window.acOpen->trigger();
    QCOMPARE(answers.Errors().size(), std::size_t(1));
    QVERIFY(answers.Errors()[0].find("missing.csv") != std::string::npos);
    QCOMPARE(window.PageFileName(window.CurrentTag()), file);
    QCOMPARE(table.RecordCount(), 2);

    // Cancelled Save As...: nothing happens.
    window.acSaveAs->trigger();
    QCOMPARE(window.PageFileName(window.CurrentTag()), file);
}

void MainWindowTest::refusedPendingEditStopsFileCommand() {
    Answers answers;
    TfmMain window(dir_.filePath("pending.INI"), &AnyPage, answers.Dialogs());
    // The cast holds because AnyPage builds only the test page.
    auto* page = static_cast<tillora::test::TestPage*>(window.CurrentPage());
    page->Add(1, "Name");
    page->MemTable.Edit();
    // An empty name makes posting fail with kEmptyNameMessage. Save As then stops before asking
    // for a file, the table stays in Edit, and no file is written.
    page->MemTable.FieldByName("Name").SetText("");
    answers.Files = {dir_.filePath("never.csv")};
    window.acSaveAs->trigger();
    QCOMPARE(answers.Errors(), std::vector<std::string>{tillora::test::kEmptyNameMessage});
    QVERIFY(answers.FileDialogs.empty());
    QCOMPARE(page->MemTable.State(), TableState::Edit);
    QVERIFY(!QFile::exists(dir_.filePath("never.csv")));
}

void MainWindowTest::aboutBox() {
    Answers answers;
    TfmMain window(dir_.filePath("about.INI"), &AnyPage, answers.Dialogs());
    QString caption, name;
    bool hasImage = false;
    // The box's caption, product name and image are recorded before OK closes it, then checked
    // after the trigger returns.
    WhenModal<TAboutBox>([&](TAboutBox* box) {
        caption = box->windowTitle();
        name = box->ProdName->text();
        hasImage = !box->Img->pixmap().isNull();
        box->OKButton->click();
    });
    window.miAbout->trigger();
    QCOMPARE(caption, QString("About"));
    QCOMPARE(name.toStdString(), AppTitle());
    QVERIFY(hasImage);
}

void MainWindowTest::everyCommandShowsAnImage_data() {
    QTest::addColumn<QString>("model");
    // Each model in ModelList gets one data row, named after the model.
    for (const TEcrModel& model : ModelList)
        QTest::newRow(model.ModelName.data()) << QString::fromUtf8(model.ModelName.data());
}

// Every page of the model, with its real commands.
void MainWindowTest::everyCommandShowsAnImage() {
    QFETCH(QString, model);
    const QString ini = dir_.filePath("icons.INI");
    // The model is written to the ini before the window is built, so the window starts on it.
    QSettings(ini, QSettings::IniFormat).setValue("SETTINGS/EcrModel", model);
    Answers answers;
    TfmMain window(ini, &CreatePage, answers.Dialogs());
    window.show();
    QVERIFY(Drawn(window.windowIcon()));
    VisibleCommands commands;
    for (QMenu* menu : {window.miFile, window.miConfig, window.miHelp})
        commands.CheckActions(menu->title(), menu->actions());
    for (int tab = 0; tab < window.pcFrames->count(); ++tab) {
        window.pcFrames->setCurrentIndex(tab);
        TPageView* view = window.CurrentView();
        // The layout is activated so that the tool bars have their sizes before the visibility
        // checks below.
        view->layout()->activate();
        const QString where = window.pcFrames->tabText(tab);
        commands.CheckActions(where + " menu", view->PopupMenu()->actions());
        for (QToolBar* bar : view->findChildren<QToolBar*>()) {
            // Bars that are hidden in this view are skipped.
            if (!bar->isVisibleTo(view))
                continue;
            commands.CheckActions(where + " " + bar->objectName(), bar->actions());
            // Buttons show their caption beside the image, and the window's
            // width has room for every one (none is in the bar's overflow menu).
            for (QAction* action : bar->actions()) {
                // Actions whose widget is not a tool button are skipped.
                auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
                if (button == nullptr)
                    continue;
                QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
                QVERIFY2(button->isVisibleTo(bar), qPrintable(where + ": " + action->text()));
            }
        }
        const QToolButton* menuButton = view->ToolButton1();
        // The "Menu" button is not an action of any bar, so it is checked on its own.
        commands.Check(where, menuButton->text(), menuButton->icon());
        QCOMPARE(menuButton->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        // The navigator buttons from 0 through nbRefresh are checked, but only those visible on
        // this tab.
        for (int i = 0; i <= int(NavigateBtn::nbRefresh); ++i) {
            QToolButton* button = window.DBNavigator->Button(NavigateBtn(i));
            if (button->isVisibleTo(window.DBNavigator))
                commands.Check(where + " navigator", button->objectName(), button->icon());
        }
    }
    QVERIFY2(commands.Missing.isEmpty(), qPrintable(commands.Missing.join("\n")));
    QVERIFY(commands.Count > 100); // the loops above found the commands
}

// Alt and a letter reach every menu, and each letter opens one item only.
void MainWindowTest::menusHaveDistinctMnemonics() {
    Answers answers;
    TfmMain window(dir_.filePath("keys.INI"), &AnyPage, answers.Dialogs());
    window.show();
    // The page's command menu (Alt+M) is beside the menu bar's.
    QList<QKeySequence> bar{QKeySequence::mnemonic(window.CurrentView()->ToolButton1()->text())};
    for (QMenu* menu : {window.miFile, window.miConfig, window.miHelp}) {
        bar << QKeySequence::mnemonic(menu->title());
        QList<QKeySequence> items;
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                items << QKeySequence::mnemonic(action->text());
        // Every item must have a letter. A set the same size as the list means that no letter is
        // used twice within the menu.
        QVERIFY2(!items.contains(QKeySequence()), qPrintable(menu->title()));
        QCOMPARE(QSet<QKeySequence>(items.begin(), items.end()).size(), items.size());
    }
    QVERIFY(!bar.contains(QKeySequence()));
    QCOMPARE(QSet<QKeySequence>(bar.begin(), bar.end()).size(), bar.size());
}

// Commands that are only on a tool bar (the header's alignment, loading the
// logo) are a Tab away too: from the "Menu" button Tab visits every enabled
// button of the page's bars in order, then the grid.
void MainWindowTest::tabReachesEveryPageCommand() {
    Answers answers;
    TfmMain window(dir_.filePath("tab.INI"), &CreatePage, answers.Dialogs());
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    for (int tab = 0; tab < window.pcFrames->count(); ++tab) {
        window.pcFrames->setCurrentIndex(tab);
        TPageView* view = window.CurrentView();
        // The buttons expected are those of enabled actions on every bar, leaving out separators
        // and widget actions.
        QList<QWidget*> expected;
        for (QToolBar* bar : view->findChildren<QToolBar*>())
            for (QAction* action : bar->actions())
                if (!action->isSeparator() && action->isEnabled() &&
                    qobject_cast<QWidgetAction*>(action) == nullptr)
                    expected << bar->widgetForAction(action);
        view->ToolButton1()->setFocus();
        QList<QWidget*> visited;
        // Tab is pressed once more than there are buttons. The last focus is the widget after the
        // buttons, which must be DBG when DBG is shown.
        while (visited.size() <= expected.size()) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget();
        }
        // The comparison uses sets and leaves out the last focus. A button visited twice, or a
        // stray widget, makes the sets differ.
        QCOMPARE(QSet<QWidget*>(visited.begin(), visited.end() - 1),
                 QSet<QWidget*>(expected.begin(), expected.end()));
        if (!view->DBG()->isHidden())
            QCOMPARE(visited.back(), view->DBG());
    }
}

// Tab walks the connection dialog from top to bottom; each label's letter
// takes the focus to its field.
void MainWindowTest::connectionDialogKeyboard() {
    TfmConCfg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // This is the expected focus order, starting from eIP.
    const QList<QWidget*> order{dialog.eIP,      dialog.ePort, dialog.ePW,
                                dialog.eTimeout, dialog.btnOK, dialog.btnCancel};
    dialog.eIP->setFocus();
    // The loop runs from 1 up to the list size. The index i % order.size() wraps, so the last Tab
    // must return to eIP.
    for (qsizetype i = 1; i <= order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), order[i % order.size()]);
    }
    for (QLabel* label : {dialog.Label1, dialog.Label2, dialog.Label3, dialog.lTimeout}) {
        // Every label needs a buddy and a letter. Pressing that letter must move the focus to the
        // buddy.
        QVERIFY(label->buddy() != nullptr);
        const QKeySequence key = QKeySequence::mnemonic(label->text());
        QVERIFY2(!key.isEmpty(), qPrintable(label->text()));
        QTest::keySequence(&dialog, key);
        QCOMPARE(QApplication::focusWidget(), label->buddy());
    }
}

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
