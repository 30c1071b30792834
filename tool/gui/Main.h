#pragma once
// The main window: one tab per page of the chosen ECR model, the navigator of
// the current page, the status line with the connection, the menus, the
// configuration dialogs and the table data file commands. It is the pages'
// host: their questions, progress windows and settings come from here.
// Its parts live by job: Main.cpp (the layout, the host, the settings and the
// configuration commands), MainMenus.cpp, MainPages.cpp (the pages' life and
// what follows a page command), MainFiles.cpp (the table files) and
// MainCommands.cpp (the commands beyond a page's read and write).
#ifndef Q_MOC_RUN // moc cannot read the C++20 of the core headers
#include "tool/exchange/LastKnownState.h"
#include "tool/gui/FileChoice.h"
#include "tool/pages/BaseFrame.h"
#include "tool/pages/PageHost.h"
#include "tool/shell/ModelList.h"
#include "tool/shell/Settings.h"
#endif

#include <QElapsedTimer>
#include <QMainWindow>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QTabWidget;

namespace tillora {

class TDBNavigator;
class TPageList;
class TPageView;
struct CommandEnd;

// What the window asks of the user, replaceable by tests.
struct MainDialogs {
    // Every message box, question and error box.
    MsgBoxFunction MsgBox;
    // A file dialog; an empty path when cancelled.
    std::function<ChosenFile(const FileDialogRequest&)> ChooseFile;
    // A folder dialog; an empty text when cancelled.
    std::function<QString(const QString& title)> ChooseFolder;
    // The input box: the answer, or the preset text when cancelled.
    std::function<QString(const QString& caption, const QString& prompt, const QString& preset)>
        InputBox;
};

using PageFactoryFunction =
    std::function<std::unique_ptr<TfrmBaseFrame>(const PageInfo&, TPageHost&)>;

class TfmMain final : public QMainWindow, public TPageHost {
    Q_OBJECT
public:
    // Opens the settings file at `settingsPath`, loads the settings and builds
    // the pages that `createPage` makes (it returns null for pages that do not
    // exist yet). Dialogs left empty in `dialogs` are Qt's own.
    TfmMain(const QString& settingsPath, PageFactoryFunction createPage, MainDialogs dialogs = {},
            QWidget* parent = nullptr);
    ~TfmMain() override;

    // TPageHost.
    bool AskYesNo(const std::string& text) override;
    int MsgBox(const MsgBoxRequest& request) override;
    void RunWithProgress(TEcrCommThread& operation, const std::string& caption) override;
    Settings& MainSettings() override { return settings_; }
    const ConnectionSettings& Connection() override { return connection_; }
    std::optional<std::string> ChooseFile(const std::string& title,
                                          const std::string& filter) override;
    void StorePageSetting(SettingId id, int value) override;
    std::string ReadDropsNote(const TfrmBaseFrame& page) override;

    const std::string& AppTitle() const { return appTitle_; }
    void LoadSettings();
    void SaveSettings();
    void BuildPages();
    void DestroyPages();
    void ShowFirstPage();
    void UpdateStatusBar();
    void SetDecPoint(int value);

    // The page, view and tag of the active tab (null / 0 without tabs).
    TfrmBaseFrame* CurrentPage() const;
    TPageView* CurrentView() const;
    int CurrentTag() const;
    TPageView* ViewOf(int tag) const;
    // The view of every page, in tab order.
    std::vector<TPageView*> Views() const;

    void SaveTableFile(int tag, const QString& fileName);
    void LoadTableFile(int tag, const QString& fileName);
    QString PageFileName(int tag) const;

    // The application's error box.
    void ShowError(const std::string& message);

    QTabWidget* pcFrames = nullptr; // the pages; its tabs are chosen from lvPages
    TPageList* lvPages = nullptr;
    TDBNavigator* DBNavigator = nullptr;
    QLabel* sbMainPanel = nullptr; // the connection settings
    QLabel* sbOperation = nullptr; // the last operation and how it ended
    QLabel* sbRows = nullptr;      // the current page's rows
    QMenu* miFile = nullptr;
    QMenu* miEdit = nullptr;
    QMenu* miConfig = nullptr;
    QMenu* miHelp = nullptr;
    QAction* acNew = nullptr;
    QAction* acOpen = nullptr;
    QAction* acSave = nullptr;
    QAction* acSaveAs = nullptr;
    QAction* acImportPriceList = nullptr;
    QAction* acExport = nullptr;
    QAction* acChangePrices = nullptr;
    QAction* acWriteChanged = nullptr;
    QAction* acUndo = nullptr;
    QAction* acRedo = nullptr;
    QAction* acFind = nullptr;
    QAction* acFindNext = nullptr;
    QAction* acBackupEcr = nullptr;
    QAction* acRestoreEcr = nullptr;
    QAction* acSalesHistory = nullptr;
    QAction* acCollectNow = nullptr;
    QAction* acExit = nullptr;
    QAction* acServerCfg = nullptr;
    QAction* acChooseEcrModel = nullptr;
    QAction* acChangeEcrLogNo = nullptr;
    QAction* miAbout = nullptr;

    // The menu commands.
    void acNewExecute();
    void acOpenExecute();
    void acSaveExecute();
    void acSaveAsExecute();
    void acImportPriceListExecute();
    void acExportExecute();
    void acChangePricesExecute();
    void acWriteChangedExecute();
    void acUndoExecute();
    void acRedoExecute();
    void acFindExecute();
    void acFindNextExecute();
    void acBackupEcrExecute();
    void acRestoreEcrExecute();
    void acSalesHistoryExecute();
    void acCollectNowExecute();
    void acExitExecute();
    void acServerCfgExecute();
    void acChooseEcrModelExecute();
    void acChangeEcrLogNoExecute();
    void miAboutClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void UseQtDialogsWhereNoneGiven();
    void BuildLayout();
    void BuildStatusBar();
    void CreateMenus();
    QAction* AddAction(QMenu* menu, const char* name, const char* caption, const char* icon,
                       void (TfmMain::*handler)(), QKeySequence shortcut = {});
    void Guarded(const std::function<void()>& call);
    void pcFramesChange();
    // Finishes the typing and posts the pending edit of the current page.
    void PostPendingEdit();
    void SaveAsTo(int tag);
    // "Compare with ECR" of the page with this tag.
    void CompareWithEcr(int tag);
    FileDialogRequest FileRequest(int tag, bool save) const;
    // The department and group filters name their values by the rows of the
    // pages that hold those names.
    void NameFilterValues();
    // The register a page's rows come from and go to, as the settings say.
    RegisterPlace PlaceOf(const TfrmBaseFrame& page) const;
    // Tells every page view the register of its marks (after a change of
    // the server or the ECR number).
    void SetRegisterPlaces();
    // After a page command: a whole read or write that ended well is
    // remembered, and the status bar says how the command ended.
    void PageCommandDone(int tag, const PageAction& action, const CommandEnd& end);
    // Before something drops what the pages with these tags (every page when
    // empty) hold unsaved: asks Save, Discard or Cancel. Save saves each to
    // its table file (asking for a name where it has none). False: go no
    // further (Cancel, or a save not made).
    bool KeepUnsavedWork(const std::vector<int>& tags, const std::string& what);
    // The current page's row count (and how many the filter shows).
    void UpdateRowCount();
    // The window's layout kept in the settings file between runs.
    void SaveWindowState();
    void RestoreWindowState();
    // A new page like the one with this tag, on `host`.
    std::unique_ptr<TfrmBaseFrame> NewPageLike(int tag, TPageHost& host);
    void UpdateUndoActions();

    std::string appTitle_;
    std::unique_ptr<SettingsFile> IniFile;
    Settings settings_;
    ConnectionSettingsOf<Settings> connection_{settings_};
    PageFactoryFunction createPage_;
    MainDialogs dialogs_;
    // Indexed by the tab's tag, 1..kMaxFrames.
    std::array<std::unique_ptr<TfrmBaseFrame>, kMaxFrames + 1> Pages;
    std::array<QString, kMaxFrames + 1> PageFileNames;
    bool shown_ = false;
    QString findText_;                         // what Find looked for last
    QElapsedTimer commandTime_;                // since the page command began
    QMetaObject::Connection rowCountWatch_[4]; // the current page's grid
};

} // namespace tillora
