/*
 * Builds the main window and acts as the pages' host: the layout, the status bar, the settings
 * file, the dialogs that pages and commands ask through, and the configuration commands. The
 * constructor first fills in any dialog the caller left empty and builds the widgets and menus.
 * Then, each inside Guarded, it opens the settings file and builds the pages, so a failure shows
 * an error box instead of leaving the constructor. Settings live in settings_ and go to and from
 * IniFile only when it exists. Window layout, the current page and column widths are restored
 * after the pages exist and saved on close.
 */
#include "tool/gui/Main.h"

#include "tool/data/QtText.h"
#include "tool/gui/AboutBox.h"
#include "tool/gui/ChooseEcrModelDialog.h"
#include "tool/gui/ColumnFit.h"
#include "tool/gui/ConCfg.h"
#include "tool/gui/DBNavigator.h"
#include "tool/gui/Icons.h"
#include "tool/gui/MessageBoxes.h"
#include "tool/gui/PageList.h"
#include "tool/gui/PageView.h"
#include "tool/gui/SmallProgressForm.h"
#include "tool/gui/WindowLayout.h"
#include "tool/shell/EcrLogNoInput.h"
#include "tool/shell/LocaleSettings.h"
#include "tool/shell/MainTexts.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tillora {

namespace {

// A filter in the form "Bitmaps|*.bmp|All|*.*" as Qt's "Bitmaps (*.bmp);;All (*.*)".
QString QtFilter(const std::string& filter) {
    // Parts pair up as name and pattern. "Bitmaps|*.bmp|All|*.*" splits into four parts and gives
    // "Bitmaps (*.bmp);;All (*.*)". Semicolons inside a pattern become spaces, since Qt separates
    // patterns by spaces.
    const QStringList parts = Qs(filter).split(QLatin1Char('|'));
    // A text with no bar is passed on unchanged; with an odd number of parts, the last one is
    // dropped.
    if (parts.size() < 2)
        return Qs(filter);
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(';', ' ') +
                       QLatin1Char(')');
    return filters.join(QStringLiteral(";;"));
}

} // namespace

TfmMain::TfmMain(const QString& settingsPath, PageFactoryFunction createPage, MainDialogs dialogs,
                 QWidget* parent)
    : QMainWindow(parent), createPage_(std::move(createPage)), dialogs_(std::move(dialogs)) {
    UseQtDialogsWhereNoneGiven();
    appTitle_ = tillora::AppTitle();
    setWindowTitle(Qs(appTitle_));
    setWindowIcon(AppIcon());

    BuildLayout();
    BuildStatusBar();
    CreateMenus();

    resize(960, 640);
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());

    // If opening the file throws, IniFile stays null, settings_ keeps its initial values, and
    // every later settings read or write is skipped.
    Guarded([&] {
        IniFile = std::make_unique<SettingsFile>(settingsPath);
        LoadSettings();
    });
    // A separate guarded step, so a settings failure still leaves the pages built.
    Guarded([this] { BuildPages(); });
    ApplyLocaleSettings();
    UpdateStatusBar();
    // Comes last, because it selects the tab of the last run and sets column widths in the views
    // that BuildPages has just made.
    RestoreWindowState();
}

// Qt's own dialogs for those the caller (a test) did not give.
void TfmMain::UseQtDialogsWhereNoneGiven() {
    if (!dialogs_.MsgBox)
        dialogs_.MsgBox = [this](const MsgBoxRequest& request) {
            return ShowMessageBox(this, request, appTitle_);
        };
    if (!dialogs_.ChooseFile)
        dialogs_.ChooseFile = [this](const FileDialogRequest& request) {
            return ShowFileDialog(this, request);
        };
    if (!dialogs_.ChooseFolder)
        dialogs_.ChooseFolder = [this](const QString& title) {
            return QFileDialog::getExistingDirectory(this, title);
        };
    if (!dialogs_.InputBox)
        dialogs_.InputBox = [this](const QString& caption, const QString& prompt,
                                   const QString& preset) {
            bool ok = false;
            const QString text =
                QInputDialog::getText(this, caption, prompt, QLineEdit::Normal, preset, &ok);
            // A cancelled box gives back the preset, so callers see the unchanged value rather
            // than an empty one.
            return ok ? text : preset;
        };
}

// The page list beside the pages' tabs and the navigator under them.
void TfmMain::BuildLayout() {
    pcFrames = new QTabWidget(this);
    pcFrames->setObjectName("pcFrames");
    pcFrames->setDocumentMode(true);
    pcFrames->setUsesScrollButtons(true);
    // The tab bar is hidden, and lvPages is the visible way to choose a page. The two stay in step
    // both ways: a tab change selects the list row, and a chosen row sets the tab.
    pcFrames->tabBar()->hide();
    connect(pcFrames, &QTabWidget::currentChanged, this, [this](int index) {
        lvPages->SetCurrent(index);
        pcFramesChange();
    });
    lvPages = new TPageList(this);
    connect(lvPages, &TPageList::pageChosen, pcFrames, &QTabWidget::setCurrentIndex);
    // The next and the previous page from anywhere in the window.
    for (const auto& [keys, step] :
         {std::pair{QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
          std::pair{QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1},
          std::pair{QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
          std::pair{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1}}) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, [this, step = step] {
            const int count = pcFrames->count();
            if (count > 0)
                pcFrames->setCurrentIndex((pcFrames->currentIndex() + step + count) % count);
        });
    }
    DBNavigator = new TDBNavigator(this);
    auto* pageSide = new QWidget(this);
    auto* pageLayout = new QVBoxLayout(pageSide);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    pageLayout->addWidget(pcFrames, 1);
    pageLayout->addWidget(DBNavigator);
    auto* central = new QSplitter(Qt::Horizontal, this);
    // The splitter is found by this name when the window state is saved and restored.
    central->setObjectName("spPages");
    central->setChildrenCollapsible(false);
    central->addWidget(lvPages);
    central->addWidget(pageSide);
    // The page list keeps its width when the window grows, and the page side takes all the extra
    // space.
    central->setStretchFactor(0, 0);
    central->setStretchFactor(1, 1);
    setCentralWidget(central);
}

void TfmMain::BuildStatusBar() {
    // Permanent: hovering a menu or button never hides them.
    sbMainPanel = new QLabel(statusBar());
    sbMainPanel->setObjectName("sbMain");
    sbMainPanel->setMinimumWidth(350);
    statusBar()->addPermanentWidget(sbMainPanel);
    sbOperation = new QLabel(statusBar());
    sbOperation->setObjectName("sbOperation");
    sbOperation->setText(QStringLiteral("No operation yet"));
    statusBar()->addPermanentWidget(sbOperation, 1);
    sbRows = new QLabel(statusBar());
    sbRows->setObjectName("sbRows");
    statusBar()->addPermanentWidget(sbRows);
}

TfmMain::~TfmMain() {
    DestroyPages();
}

void TfmMain::Guarded(const std::function<void()>& call) {
    // Only std::exception is caught. Its message goes to the error box, and the rest of the call
    // is skipped.
    try {
        call();
    } catch (const std::exception& error) {
        ShowError(error.what());
    }
}

void TfmMain::ShowError(const std::string& message) {
    dialogs_.MsgBox(MsgBoxRequest{message, mkError, kMbOk, {}, 0});
}

bool TfmMain::AskYesNo(const std::string& text) {
    return MsgBox(MsgBoxRequest{text, mkWarning, kMbYesNo, {}, 0}) == kIdYes;
}

int TfmMain::MsgBox(const MsgBoxRequest& request) {
    return dialogs_.MsgBox(request);
}

std::string TfmMain::ReadDropsNote(const TfrmBaseFrame& page) {
    // Returns the note that is added when a read would drop unsaved work. It is empty when no view
    // shows the page or the view reports no unsaved work.
    for (TPageView* view : Views())
        if (&view->Page() == &page) {
            const std::string work = view->UnsavedWork();
            if (!work.empty())
                return "\r\n\r\nThe page has " + work +
                       ". The rows the read replaces come back with Edit, Undo.";
        }
    return {};
}

void TfmMain::RunWithProgress(TEcrCommThread& operation, const std::string& caption) {
    sbOperation->setText(QStringLiteral("Connecting to %1:%2...")
                             .arg(Qs(settings_.ServerIP))
                             .arg(settings_.ServerPort));
    // The rows handed over are the rows the operation works through; a read
    // of the whole table gets none, and is as long as the register's rows
    // were at its last whole read or write, when that is remembered.
    std::size_t total = operation.Rows != nullptr ? operation.Rows->size() : 0;
    // Example: an operation with no rows, on the page that is shown now, takes the view's
    // remembered register row count as the progress total. For any other page the total stays 0.
    if (total == 0)
        if (TPageView* view = CurrentView();
            view != nullptr && view->Page().Title() == operation.PageName)
            total = static_cast<std::size_t>(view->RegisterRowCount());
    ::tillora::RunWithProgress(operation, caption, this, {operation.PageName, total});
}

std::optional<std::string> TfmMain::ChooseFile(const std::string& title,
                                               const std::string& filter) {
    FileDialogRequest request;
    request.Title = Qs(title);
    request.Filter = QtFilter(filter);
    const QString file = dialogs_.ChooseFile(request).Path;
    // An empty path means the dialog was cancelled, and it becomes nullopt.
    if (file.isEmpty())
        return std::nullopt;
    return file.toStdString();
}

void TfmMain::LoadSettings() {
    if (IniFile)
        tillora::LoadSettings(*IniFile, settings_);
}

void TfmMain::SaveSettings() {
    if (IniFile)
        tillora::SaveSettings(*IniFile, settings_);
}

void TfmMain::StorePageSetting(SettingId id, int value) {
    TPageHost::StorePageSetting(id, value);
    // Besides the host's own handling, the value is also saved to the settings file through
    // SaveMaxBlackChar.
    if (IniFile)
        SaveMaxBlackChar(*IniFile, value);
}

void TfmMain::SetDecPoint(int value) {
    settings_.DecPoint = value;
}

void TfmMain::UpdateStatusBar() {
    sbMainPanel->setText(Qs(StatusLine(settings_)));
}

void TfmMain::SaveWindowState() {
    if (!IniFile)
        return;
    const TfrmBaseFrame* page = CurrentPage();
    // The current page is saved by its short name, or as an empty name when there is no page. Each
    // view's column widths are stored under its object name, and Sync then writes the file.
    SaveWindowLayout(IniFile->Ini(), *this, *findChild<QSplitter*>(QStringLiteral("spPages")),
                     page != nullptr ? Qs(std::string(page->Info().ShortName)) : QString());
    for (TPageView* view : Views())
        SaveColumnWidths(IniFile->Ini(), view->objectName(), view->ColumnFit()->ChosenWidths());
    IniFile->Sync();
}

void TfmMain::RestoreWindowState() {
    if (!IniFile)
        return;
    RestoreWindowLayout(IniFile->Ini(), *this, *findChild<QSplitter*>(QStringLiteral("spPages")),
                        *pcFrames);
    for (TPageView* view : Views())
        view->ColumnFit()->SetChosenWidths(ColumnWidths(IniFile->Ini(), view->objectName()));
}

void TfmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Runs only on the first show. The tab restored from the last run is read before ShowFirstPage
    // and set again after it when above 0, so the page of the last run ends up current.
    if (!shown_) {
        shown_ = true;
        const int kept = pcFrames->currentIndex(); // the page of the last run
        ShowFirstPage();
        if (kept > 0)
            pcFrames->setCurrentIndex(kept);
    }
}

void TfmMain::closeEvent(QCloseEvent* event) {
    // The row being typed is posted first, so KeepUnsavedWork counts it as unsaved work.
    PostPendingEdit();
    bool close = true;
    // If asking throws, close stays true and the window still closes.
    Guarded([&] { close = KeepUnsavedWork({}, "Closing the window"); });
    if (!close) {
        event->ignore();
        return;
    }
    // The window closes also when the settings cannot be written.
    Guarded([this] {
        SaveSettings();
        SaveWindowState();
    });
    event->accept();
}

void TfmMain::acExitExecute() {
    close();
}

void TfmMain::acServerCfgExecute() {
    {
        TfmConCfg dialog(this);
        if (dialog.EditConnection(settings_.ServerIP, settings_.ServerPort,
                                  settings_.ServerPassword,
                                  settings_.LinkTimeout) == QDialog::Accepted)
            SaveSettings();
    }
    // The status bar and register places are refreshed even when the dialog is cancelled.
    UpdateStatusBar();
    SetRegisterPlaces();
}

void TfmMain::acChooseEcrModelExecute() {
    // The dialog asks its questions through this window's MsgBox, so dialogs given by a test
    // replace those too.
    TfmChooseEcrModel dialog([this](const MsgBoxRequest& request) { return MsgBox(request); },
                             this);
    for (const TEcrModel& model : ModelList)
        dialog.lstEcrModels->addItem(Qs(model.ModelName));
    int index = settings_.EcrModelIndex;
    if (dialog.ChooseModel(index) != QDialog::Accepted)
        return;
    // The model is only chosen here; a Cancel in KeepUnsavedWork leaves settings_ on the old
    // model.
    PostPendingEdit();
    if (!KeepUnsavedWork({}, "Changing the ECR model"))
        return;
    // The new model is stored and saved before the pages are rebuilt for it.
    settings_.EcrModelIndex = index;
    SaveSettings();
    BuildPages();
    ShowFirstPage();
}

void TfmMain::acChangeEcrLogNoExecute() {
    const QString answer =
        dialogs_.InputBox(Qs(appTitle_), Qs(kEcrLogNoPrompt), QString::number(settings_.EcrLogNo));
    // The answer goes through ParseEcrLogNo, or the old number does when the box is cancelled. The
    // status bar and register places then follow the new number.
    settings_.EcrLogNo = ParseEcrLogNo(answer.toStdString());
    SaveSettings();
    UpdateStatusBar();
    SetRegisterPlaces();
}

void TfmMain::miAboutClick() {
    TAboutBox box(Qs(appTitle_), windowIcon(), this);
    box.exec();
}

} // namespace tillora
