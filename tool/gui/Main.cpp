#include "tool/gui/Main.h"

#include "tool/backup/ConfirmedHost.h"
#include "tool/backup/RegisterTasks.h"
#include "tool/catalog/PageCatalog.h"
#include "tool/data/QtText.h"
#include "tool/data/TableFile.h"
#include "tool/exchange/SheetExport.h"
#include "tool/exchange/TableCopy.h"
#include "tool/gui/AboutBox.h"
#include "tool/gui/ChooseEcrModelDialog.h"
#include "tool/gui/ColumnFit.h"
#include "tool/gui/ConCfg.h"
#include "tool/gui/DBNavigator.h"
#include "tool/gui/FilterBar.h"
#include "tool/gui/FindInPage.h"
#include "tool/gui/GridProxy.h"
#include "tool/gui/HistoryWindow.h"
#include "tool/gui/Icons.h"
#include "tool/gui/ImportDialog.h"
#include "tool/gui/MessageBoxes.h"
#include "tool/gui/PageList.h"
#include "tool/gui/PageView.h"
#include "tool/gui/PageViewFactory.h"
#include "tool/gui/PriceChangeDialog.h"
#include "tool/gui/SmallProgressForm.h"
#include "tool/gui/StatusTexts.h"
#include "tool/gui/WindowLayout.h"
#include "tool/history/Collect.h"
#include "tool/history/HistoryDatabase.h"
#include "tool/pages/PageSetup.h"
#include "tool/session/ChangedWrite.h"
#include "tool/shell/EcrLogNoInput.h"
#include "tool/shell/LocaleSettings.h"
#include "tool/shell/MainTexts.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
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

#include <fmt/format.h>

#include <algorithm>
#include <sstream>

namespace tillora {

namespace {

// The table files' dialogs. The patterns name both letter cases, as file
// names are case-sensitive here and the default extension is upper case.
const QString kTableFileFilter = QStringLiteral("CSV files (*.csv *.CSV);;All files (*)");
const QString kTableFileSuffix = QStringLiteral("CSV");

// A filter in the form "Bitmaps|*.bmp|All|*.*" as Qt's "Bitmaps (*.bmp);;All (*.*)".
QString QtFilter(const std::string& filter) {
    const QStringList parts = Qs(filter).split(QLatin1Char('|'));
    if (parts.size() < 2)
        return Qs(filter);
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(';', ' ') +
                       QLatin1Char(')');
    return filters.join(QStringLiteral(";;"));
}

constexpr int kCheckedRows = 20; // rows read back before a write of the changed ones

} // namespace

TfmMain::TfmMain(const QString& settingsPath, PageFactoryFunction createPage, MainDialogs dialogs,
                 QWidget* parent)
    : QMainWindow(parent), createPage_(std::move(createPage)), dialogs_(std::move(dialogs)) {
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
            return ok ? text : preset;
        };

    appTitle_ = tillora::AppTitle();
    setWindowTitle(Qs(appTitle_));
    setWindowIcon(AppIcon());

    pcFrames = new QTabWidget(this);
    pcFrames->setObjectName("pcFrames");
    pcFrames->setDocumentMode(true);
    pcFrames->setUsesScrollButtons(true);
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
    central->setObjectName("spPages");
    central->setChildrenCollapsible(false);
    central->addWidget(lvPages);
    central->addWidget(pageSide);
    central->setStretchFactor(0, 0);
    central->setStretchFactor(1, 1);
    setCentralWidget(central);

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
    CreateMenus();

    resize(960, 640);
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());

    Guarded([&] {
        IniFile = std::make_unique<SettingsFile>(settingsPath);
        LoadSettings();
    });
    Guarded([this] { BuildPages(); });
    ApplyLocaleSettings();
    UpdateStatusBar();
    RestoreWindowState();
}

TfmMain::~TfmMain() {
    DestroyPages();
}

// The captions carry their mnemonics ("&"), so that every command is a few
// keys away: Alt+F N is New, Alt+C M the model dialog.
void TfmMain::CreateMenus() {
    miFile = menuBar()->addMenu(QStringLiteral("&File"));
    miFile->setObjectName("miFile");
    acNew = AddAction(miFile, "acNew", "&New", "document-new", &TfmMain::acNewExecute,
                      QKeySequence(Qt::CTRL | Qt::Key_N));
    acOpen = AddAction(miFile, "acOpen", "&Open...", "document-open", &TfmMain::acOpenExecute,
                       QKeySequence(Qt::CTRL | Qt::Key_O));
    acSave = AddAction(miFile, "acSave", "&Save", "document-save", &TfmMain::acSaveExecute,
                       QKeySequence(Qt::CTRL | Qt::Key_S));
    acSaveAs =
        AddAction(miFile, "acSaveAs", "Save &As...", "document-save-as", &TfmMain::acSaveAsExecute);
    miFile->addSeparator();
    acImportPriceList = AddAction(miFile, "acImportPriceList", "&Import price list...",
                                  "document-open", &TfmMain::acImportPriceListExecute);
    acExport =
        AddAction(miFile, "acExport", "&Export...", "document-export", &TfmMain::acExportExecute);
    acChangePrices = AddAction(miFile, "acChangePrices", "&Change prices...", "document-edit",
                               &TfmMain::acChangePricesExecute);
    acWriteChanged = AddAction(miFile, "acWriteChanged", "&Write changed rows",
                               "tillora-write-selected", &TfmMain::acWriteChangedExecute);
    acFind = AddAction(miFile, "acFind", "&Find...", "edit-find", &TfmMain::acFindExecute,
                       QKeySequence(Qt::CTRL | Qt::Key_F));
    acFindNext = AddAction(miFile, "acFindNext", "Fin&d next", "edit-find",
                           &TfmMain::acFindNextExecute, QKeySequence(Qt::Key_F3));
    miFile->addSeparator();
    acBackupEcr = AddAction(miFile, "acBackupEcr", "&Back up ECR...", "tillora-backup",
                            &TfmMain::acBackupEcrExecute);
    acRestoreEcr = AddAction(miFile, "acRestoreEcr", "&Restore ECR...", "tillora-restore",
                             &TfmMain::acRestoreEcrExecute);
    acSalesHistory = AddAction(miFile, "acSalesHistory", "Sales &history...", "tillora-report",
                               &TfmMain::acSalesHistoryExecute);
    acCollectNow = AddAction(miFile, "acCollectNow", "Co&llect now", "tillora-report",
                             &TfmMain::acCollectNowExecute);
    miFile->addSeparator();
    acExit = AddAction(miFile, "acExit", "E&xit", "application-exit", &TfmMain::acExitExecute);

    miEdit = menuBar()->addMenu(QStringLiteral("&Edit"));
    miEdit->setObjectName("miEdit");
    acUndo = AddAction(miEdit, "acUndo", "&Undo", "edit-undo", &TfmMain::acUndoExecute,
                       QKeySequence(Qt::CTRL | Qt::Key_Z));
    acRedo = AddAction(miEdit, "acRedo", "&Redo", "edit-redo", &TfmMain::acRedoExecute,
                       QKeySequence(Qt::CTRL | Qt::Key_Y));

    miConfig = menuBar()->addMenu(QStringLiteral("&Configuration"));
    miConfig->setObjectName("miConfig");
    acServerCfg = AddAction(miConfig, "acServerCfg", "ECR &Server", "network-server",
                            &TfmMain::acServerCfgExecute);
    acChooseEcrModel = AddAction(miConfig, "acChooseEcrModel", "ECR &Model", "tillora-ecr-model",
                                 &TfmMain::acChooseEcrModelExecute);
    acChangeEcrLogNo = AddAction(miConfig, "acChangeEcrLogNo", "ECR &Log. No.",
                                 "tillora-ecr-number", &TfmMain::acChangeEcrLogNoExecute);

    miHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    miHelp->setObjectName("miHelp");
    miAbout = AddAction(miHelp, "miAbout", "&About", "help-about", &TfmMain::miAboutClick);
}

QAction* TfmMain::AddAction(QMenu* menu, const char* name, const char* caption, const char* icon,
                            void (TfmMain::*handler)(), QKeySequence shortcut) {
    auto* action = new QAction(ThemeIcon(icon), QString::fromUtf8(caption), this);
    action->setObjectName(QString::fromUtf8(name));
    action->setShortcut(shortcut);
    connect(action, &QAction::triggered, this,
            [this, handler] { Guarded([&] { (this->*handler)(); }); });
    menu->addAction(action);
    return action;
}

void TfmMain::Guarded(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& error) {
        ShowError(error.what());
    }
}

void TfmMain::ShowError(const std::string& message) {
    dialogs_.MsgBox(MsgBoxRequest{message, mkError, kMbOk, {}, 0});
}

// ---- the pages' host ----

bool TfmMain::AskYesNo(const std::string& text) {
    return MsgBox(MsgBoxRequest{text, mkWarning, kMbYesNo, {}, 0}) == kIdYes;
}

int TfmMain::MsgBox(const MsgBoxRequest& request) {
    return dialogs_.MsgBox(request);
}

std::string TfmMain::ReadDropsNote(const TfrmBaseFrame& page) {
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
    if (file.isEmpty())
        return std::nullopt;
    return file.toStdString();
}

// ---- settings ----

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
    if (IniFile)
        SaveMaxBlackChar(*IniFile, value);
}

void TfmMain::SetDecPoint(int value) {
    settings_.DecPoint = value;
}

void TfmMain::UpdateStatusBar() {
    sbMainPanel->setText(Qs(StatusLine(settings_)));
}

// ---- pages ----

void TfmMain::DestroyPages() {
    if (DBNavigator != nullptr)
        DBNavigator->SetView(nullptr);
    if (lvPages != nullptr)
        lvPages->Clear();
    if (pcFrames != nullptr) {
        const QSignalBlocker blocker(pcFrames);
        while (pcFrames->count() > 0) {
            QWidget* view = pcFrames->widget(0);
            pcFrames->removeTab(0);
            delete view; // before its page, whose table it listens to
        }
    }
    for (auto& page : Pages)
        page.reset();
    for (QString& name : PageFileNames)
        name.clear();
}

void TfmMain::BuildPages() {
    DestroyPages();
    const int modelIndex = settings_.EcrModelIndex;
    const TEcrModel& model = EcrModel(modelIndex);
    const TPageView::Services services{
        [this](const std::string& message) { ShowError(message); },
        [this](const std::string& question) { return AskYesNo(question); }};
    for (int tag = 1; tag <= model.FramesCount; ++tag) {
        const PageInfo& info = ModelFrame(modelIndex, tag);
        settings_.ItemLinesCount = model.ItemLinesCount;
        std::unique_ptr<TfrmBaseFrame> page = createPage_(info, *this);
        SetupPage(*page, model, settings_.DecPoint);
        page->MemTable.SetTag(0); // the rows a page starts with are nobody's edits
        page->OnDecPointChange = [this](int value) { SetDecPoint(value); };
        TPageView* view = CreatePageView(*page, services);
        view->setObjectName(Qs(info.ShortName));
        view->SetCommandHooks([this](const PageAction&) { commandTime_.start(); },
                              [this, tag](const PageAction& action, const CommandEnd& end) {
                                  PageCommandDone(tag, action, end);
                              });
        view->SetRegisterPlace(PlaceOf(*page));
        view->Journal().OnChanged = [this] { UpdateUndoActions(); };
        connect(view, &TPageView::descriptionChanged, this, [this, view] {
            if (view == CurrentView())
                pcFramesChange();
        });
        if (page->HasTableFile() && page->FindAction(ActionRole::ReadAll) != nullptr &&
            page->FindAction(ActionRole::WriteAll) != nullptr)
            view->AddViewAction("acCompareWithEcr", "Compare with ECR", "tillora-compare",
                                [this, tag] { CompareWithEcr(tag); });
        Pages[static_cast<std::size_t>(tag)] = std::move(page);
        const int index = pcFrames->addTab(view, Qs(info.Title));
        pcFrames->tabBar()->setTabData(index, tag);
        lvPages->AddPage(info.Group, Qs(info.Title), index);
    }
    NameFilterValues();
    lvPages->SetCurrent(pcFrames->currentIndex());
    setWindowTitle(Qs(WindowCaption(appTitle_, model.ModelName)));
    pcFramesChange();
}

void TfmMain::NameFilterValues() {
    for (TPageView* view : Views()) {
        TFilterBar* bar = view->FilterBar();
        if (bar == nullptr)
            continue;
        for (const FilterField& filter : bar->Fields())
            for (const auto& names : Pages)
                if (names && names->Info().ShortName == filter.NamesPage)
                    bar->ComboOf(filter.Field)->NameOf =
                        [page = names.get()](const std::string& value) {
                            return RowName(page->MemTable, value);
                        };
    }
}

RegisterPlace TfmMain::PlaceOf(const TfrmBaseFrame& page) const {
    return {settings_.ServerIP, settings_.ServerPort, settings_.EcrLogNo,
            std::string(page.Info().ShortName)};
}

void TfmMain::SetRegisterPlaces() {
    for (TPageView* view : Views())
        view->SetRegisterPlace(PlaceOf(view->Page()));
}

void TfmMain::PageCommandDone(int tag, const PageAction& action, const CommandEnd& end) {
    // A refused question ran nothing.
    if (end.Ended == CommandEnd::How::Refused)
        return;
    TfrmBaseFrame& page = *Pages[static_cast<std::size_t>(tag)];
    sbOperation->setText(Qs(CommandResultText(
        action, page.Title(), end, page.MemTable.Active() ? page.MemTable.RecordCount() : 0,
        commandTime_.elapsed(), settings_.ServerIP + ":" + std::to_string(settings_.ServerPort))));
    UpdateRowCount();
    if (end.Ended != CommandEnd::How::Done)
        return;
    // A page that now holds what the register holds has nothing unsaved.
    if (action.Role == ActionRole::ReadAll || action.Role == ActionRole::WriteAll ||
        action.Role == ActionRole::Report)
        page.MemTable.SetTag(0);
    if (!end.NotRemembered.empty())
        throw Error("The register's rows are not remembered: " + end.NotRemembered);
    if (TPageView* view = ViewOf(tag); end.Remembered && view != nullptr)
        view->TakeBaseline();
}

bool TfmMain::KeepUnsavedWork(const std::vector<int>& tags, const std::string& what) {
    std::vector<int> unsaved;
    std::string list;
    for (int i = 0; i < pcFrames->count(); ++i) {
        const int tag = pcFrames->tabBar()->tabData(i).toInt();
        if (!tags.empty() && std::find(tags.begin(), tags.end(), tag) == tags.end())
            continue;
        auto* view = qobject_cast<TPageView*>(pcFrames->widget(i));
        const std::string work = view != nullptr ? view->UnsavedWork() : std::string();
        if (work.empty())
            continue;
        unsaved.push_back(tag);
        list += "\r\n" + pcFrames->tabText(i).toStdString() + ": " + work;
    }
    if (unsaved.empty())
        return true;
    const int answer = MsgBox({fmt::format("{} drops what these pages hold unsaved:\r\n{}\r\n\r\n"
                                           "Save them to their files first?",
                                           what, list),
                               mkWarning,
                               kMbSaveDiscardCancel,
                               {},
                               0});
    if (answer == kIdNo)
        return true;
    if (answer != kIdYes)
        return false;
    for (const int tag : unsaved) {
        QString fileName = PageFileName(tag);
        if (fileName.isEmpty())
            fileName = dialogs_.ChooseFile(FileRequest(tag, true)).Path;
        if (fileName.isEmpty())
            return false;
        SaveTableFile(tag, fileName);
    }
    return true;
}

void TfmMain::UpdateRowCount() {
    const TPageView* view = CurrentView();
    const TfrmBaseFrame* page = CurrentPage();
    if (view == nullptr || page == nullptr || page->Layout() == PageLayout::Form ||
        page->Layout() == PageLayout::Image || !page->MemTable.Active()) {
        sbRows->clear();
        return;
    }
    sbRows->setText(Qs(RowCountText(page->MemTable.RecordCount(), view->Proxy()->rowCount())));
}

void TfmMain::SaveWindowState() {
    if (!IniFile)
        return;
    const TfrmBaseFrame* page = CurrentPage();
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

std::unique_ptr<TfrmBaseFrame> TfmMain::NewPageLike(int tag, TPageHost& host) {
    std::unique_ptr<TfrmBaseFrame> page =
        createPage_(ModelFrame(settings_.EcrModelIndex, tag), host);
    SetupPage(*page, EcrModel(settings_.EcrModelIndex), settings_.DecPoint);
    return page;
}

void TfmMain::acWriteChangedExecute() {
    const int tag = CurrentTag();
    TfrmBaseFrame* page = CurrentPage();
    TPageView* view = CurrentView();
    if (page == nullptr || view == nullptr || !WritesChangedRows(*page))
        return;
    PostPendingEdit();
    if (!AskYesNo(fmt::format("Write the rows changed since the last read or write to ECR {}?",
                              settings_.EcrLogNo)))
        return;
    // The rows are written from a copy, so that the steps' selections and
    // questions stay off the user's page: asked once, above.
    TConfirmedHost host(*this);
    const std::unique_ptr<TfrmBaseFrame> copy = NewPageLike(tag, host);
    copy->MemTable.DisableControls();
    for (int row = 0; row < page->MemTable.RecordCount(); ++row)
        CopyRow(page->MemTable, row, copy->MemTable);
    copy->MemTable.EnableControls();
    std::ostringstream named;
    ChangedWriteRun run{[this, tag, &host] { return NewPageLike(tag, host); }, named};
    RegisterSession session(*copy, PlaceOf(*page));
    ChangedWriteResult result;
    try {
        result = WriteChangedRows(session, {kCheckedRows, false}, run);
    } catch (const std::exception& error) {
        throw Error(named.str() + error.what());
    }
    const std::string since = result.Since.toLocalTime().toString(Qt::ISODate).toStdString();
    switch (result.Result) {
    case ChangedWriteResult::Outcome::NothingChanged:
        MsgBox({fmt::format("Nothing changed since {}: nothing sent.", since),
                mkInformation,
                kMbOk,
                {},
                0});
        break;
    case ChangedWriteResult::Outcome::Written:
        view->TakeBaseline();
        page->MemTable.SetTag(0); // the register holds what the page shows
        MsgBox({fmt::format("{} rows written; {} unchanged rows not sent.", result.Written,
                            result.Unchanged),
                mkInformation,
                kMbOk,
                {},
                0});
        break;
    case ChangedWriteResult::Outcome::Stopped:
        break;
    }
}

void TfmMain::acUndoExecute() {
    if (TPageView* view = CurrentView())
        view->Undo();
    UpdateUndoActions();
}

void TfmMain::acRedoExecute() {
    if (TPageView* view = CurrentView())
        view->Redo();
    UpdateUndoActions();
}

void TfmMain::UpdateUndoActions() {
    TPageView* view = CurrentView();
    // A row being typed can always be undone.
    acUndo->setEnabled(view != nullptr);
    acRedo->setEnabled(view != nullptr && view->Journal().CanRedo());
}

void TfmMain::CompareWithEcr(int tag) {
    PostPendingEdit();
    const TEcrModel& model = EcrModel(settings_.EcrModelIndex);
    const TfrmBaseFrame& page = *Pages[static_cast<std::size_t>(tag)];
    ViewOf(tag)->SetRowMarks(CompareWithRegister(*this, model, settings_.DecPoint,
                                                 ModelFrame(settings_.EcrModelIndex, tag), page));
}

void TfmMain::acImportPriceListExecute() {
    const int tag = CurrentTag();
    TfrmBaseFrame* page = CurrentPage();
    if (page == nullptr || !acImportPriceList->isEnabled())
        return;
    PostPendingEdit();
    const QString file =
        dialogs_
            .ChooseFile({false,
                         pcFrames->tabText(pcFrames->currentIndex()) + " - Import price list",
                         {},
                         {},
                         kImportFilter,
                         {}})
            .Path;
    if (file.isEmpty())
        return;
    // The import is one step to undo.
    ViewOf(tag)->Journal().RecordWhole([&] {
        RunImportDialog(this, *page, file, [this, tag] { return NewPageLike(tag, *this); });
    });
}

void TfmMain::acExportExecute() {
    TfrmBaseFrame* page = CurrentPage();
    if (page == nullptr || !acExport->isEnabled())
        return;
    PostPendingEdit();
    const ChosenFile chosen =
        dialogs_.ChooseFile({true,
                             pcFrames->tabText(pcFrames->currentIndex()) + " - Export",
                             {},
                             {},
                             kExportFilter,
                             {}});
    // The type chosen decides the format, and the name ends as that type.
    const QString file = WithFilterSuffix(chosen.Path, chosen.Filter);
    if (!file.isEmpty())
        ExportTable(page->MemTable, file.toStdString(), page->Title(), page->Columns());
}

void TfmMain::acChangePricesExecute() {
    TfrmBaseFrame* page = CurrentPage();
    if (page == nullptr || !acChangePrices->isEnabled())
        return;
    PostPendingEdit();
    // The rows selected in the grid now, not at the last command.
    if (!CurrentView()->SyncSelection())
        return;
    // The whole change is one step to undo.
    EditJournal& journal = CurrentView()->Journal();
    journal.BeginStep();
    try {
        TPriceChangeDialog dialog(*page, page->Selection(), this);
        dialog.exec();
    } catch (...) {
        journal.EndStep();
        throw;
    }
    journal.EndStep();
}

void TfmMain::acFindExecute() {
    if (CurrentPage() == nullptr)
        return;
    const QString text = dialogs_.InputBox(QStringLiteral("Find"),
                                           QStringLiteral("Code, name or barcode:"), findText_);
    if (!text.isEmpty()) {
        findText_ = text;
        acFindNextExecute();
    }
}

void TfmMain::acFindNextExecute() {
    TfrmBaseFrame* page = CurrentPage();
    if (page == nullptr || findText_.isEmpty())
        return;
    const TPageView* view = CurrentView();
    if (!FindNextRow(*page, findText_, view != nullptr ? view->Proxy() : nullptr))
        ShowError("\"" + findText_.toStdString() + "\" is in no row of the page.");
}

void TfmMain::acBackupEcrExecute() {
    const QString folder = dialogs_.ChooseFolder(QStringLiteral("Back up ECR into folder"));
    if (!folder.isEmpty())
        BackUpRegister(*this, EcrModel(settings_.EcrModelIndex), settings_.DecPoint,
                       folder.toStdString());
}

void TfmMain::acRestoreEcrExecute() {
    const QString folder = dialogs_.ChooseFolder(QStringLiteral("Restore ECR from folder"));
    if (!folder.isEmpty())
        RestoreRegister(*this, EcrModel(settings_.EcrModelIndex), settings_.DecPoint,
                        folder.toStdString());
}

// One window, kept for the run once opened.
void TfmMain::acSalesHistoryExecute() {
    auto* window = findChild<THistoryWindow*>();
    if (window == nullptr) {
        window = new THistoryWindow(DefaultHistoryPath(), this);
        window->OnCollect = [this] { Guarded([this] { acCollectNowExecute(); }); };
        window->OpenDatabase();
    }
    window->show();
    window->raise();
    window->activateWindow();
}

// The register's reports, read now, as a snapshot of the sales history.
void TfmMain::acCollectNowExecute() {
    const RegisterIdentity identity{
        DefaultRegisterName(settings_.ServerIP, settings_.ServerPort, settings_.EcrLogNo),
        settings_.ServerIP, settings_.ServerPort, settings_.EcrLogNo};
    const std::string path = DefaultHistoryPath();
    Collected collected;
    {
        THistoryDatabase database(path);
        collected = CollectSnapshot(*this, EcrModel(settings_.EcrModelIndex), settings_.DecPoint,
                                    identity, database);
    }
    if (auto* window = findChild<THistoryWindow*>())
        window->OpenDatabase();
    sbOperation->setText(Qs(fmt::format("{}: snapshot {} stored: {} pages, {} rows", identity.Name,
                                        collected.Id, collected.Pages, collected.Rows)));
    MsgBox({fmt::format("Snapshot {} of {} stored in {}: {} pages, {} rows.", collected.Id,
                        identity.Name, path, collected.Pages, collected.Rows),
            mkInformation,
            kMbOk,
            {},
            0});
}

int TfmMain::CurrentTag() const {
    const int index = pcFrames->currentIndex();
    return index < 0 ? 0 : pcFrames->tabBar()->tabData(index).toInt();
}

TfrmBaseFrame* TfmMain::CurrentPage() const {
    const int tag = CurrentTag();
    return tag > 0 ? Pages[static_cast<std::size_t>(tag)].get() : nullptr;
}

TPageView* TfmMain::CurrentView() const {
    return qobject_cast<TPageView*>(pcFrames->currentWidget());
}

std::vector<TPageView*> TfmMain::Views() const {
    std::vector<TPageView*> views;
    for (int i = 0; i < pcFrames->count(); ++i)
        if (auto* view = qobject_cast<TPageView*>(pcFrames->widget(i)))
            views.push_back(view);
    return views;
}

TPageView* TfmMain::ViewOf(int tag) const {
    for (int i = 0; i < pcFrames->count(); ++i)
        if (pcFrames->tabBar()->tabData(i).toInt() == tag)
            return qobject_cast<TPageView*>(pcFrames->widget(i));
    return nullptr;
}

void TfmMain::ShowFirstPage() {
    if (pcFrames->count() == 0)
        return;
    pcFrames->setCurrentIndex(0);
    pcFramesChange();
    if (TPageView* view = CurrentView())
        view->DBG()->setFocus();
}

void TfmMain::pcFramesChange() {
    TPageView* view = CurrentView();
    TfrmBaseFrame* page = CurrentPage();
    DBNavigator->SetView(view);
    if (page != nullptr)
        DBNavigator->SetPermissions(page->Permissions());
    // A form (the IP fields) or a picture (the logo) has no rows to move through.
    DBNavigator->setVisible(page != nullptr && page->Layout() != PageLayout::Form &&
                            page->Layout() != PageLayout::Image);
    const bool filesAllowed = page != nullptr && page->HasTableFile();
    acNew->setEnabled(page != nullptr);
    acOpen->setEnabled(filesAllowed);
    acSave->setEnabled(filesAllowed);
    acSaveAs->setEnabled(filesAllowed);
    acImportPriceList->setEnabled(filesAllowed && page->Layout() == PageLayout::Grid);
    acExport->setEnabled(filesAllowed);
    acChangePrices->setEnabled(filesAllowed && PriceField(page->MemTable) >= 0);
    acWriteChanged->setEnabled(page != nullptr && WritesChangedRows(*page));
    UpdateUndoActions();
    for (QMetaObject::Connection& watch : rowCountWatch_)
        disconnect(watch);
    if (view != nullptr) {
        const QAbstractItemModel* grid = view->Proxy();
        const auto count = [this] { UpdateRowCount(); };
        rowCountWatch_[0] = connect(grid, &QAbstractItemModel::modelReset, this, count);
        rowCountWatch_[1] = connect(grid, &QAbstractItemModel::rowsInserted, this, count);
        rowCountWatch_[2] = connect(grid, &QAbstractItemModel::rowsRemoved, this, count);
        rowCountWatch_[3] = connect(grid, &QAbstractItemModel::layoutChanged, this, count);
    }
    UpdateRowCount();
}

// ---- window events ----

void TfmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!shown_) {
        shown_ = true;
        const int kept = pcFrames->currentIndex(); // the page of the last run
        ShowFirstPage();
        if (kept > 0)
            pcFrames->setCurrentIndex(kept);
    }
}

void TfmMain::closeEvent(QCloseEvent* event) {
    PostPendingEdit();
    bool close = true;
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

// ---- table data files ----

void TfmMain::PostPendingEdit() {
    TPageView* view = CurrentView();
    if (view == nullptr)
        return;
    view->FinishTyping();
    if (view->Table().Editing())
        view->Table().Post();
}

QString TfmMain::PageFileName(int tag) const {
    return tag > 0 && tag <= static_cast<int>(kMaxFrames)
               ? PageFileNames[static_cast<std::size_t>(tag)]
               : QString();
}

FileDialogRequest TfmMain::FileRequest(int tag, bool save) const {
    FileDialogRequest request;
    request.Save = save;
    request.Title = pcFrames->tabText(pcFrames->currentIndex()) +
                    (save ? QStringLiteral(" - Save As...") : QStringLiteral(" - Open"));
    const QString fileName = PageFileName(tag);
    if (!fileName.isEmpty()) {
        const QFileInfo info(fileName);
        request.Folder = info.absolutePath();
        request.FileName = info.fileName();
    }
    request.Filter = kTableFileFilter;
    request.DefaultSuffix = kTableFileSuffix;
    return request;
}

void TfmMain::SaveTableFile(int tag, const QString& fileName) {
    TfrmBaseFrame* page = Pages[static_cast<std::size_t>(tag)].get();
    if (page == nullptr)
        return;
    TableFile::Save(page->MemTable, fileName.toStdString());
    page->MemTable.SetTag(0);
    PageFileNames[static_cast<std::size_t>(tag)] = fileName;
}

void TfmMain::LoadTableFile(int tag, const QString& fileName) {
    TfrmBaseFrame* page = Pages[static_cast<std::size_t>(tag)].get();
    if (page == nullptr)
        return;
    TableFile::Load(page->MemTable, fileName.toStdString());
    page->MemTable.SetTag(0);
    if (TPageView* view = ViewOf(tag)) {
        view->ClearSelection();
        view->Journal().Clear();
    }
    PageFileNames[static_cast<std::size_t>(tag)] = fileName;
}

void TfmMain::acNewExecute() {
    TfrmBaseFrame* page = CurrentPage();
    if (page == nullptr)
        return;
    PostPendingEdit();
    const MsgBoxRequest question{
        EmptyTableQuestion(pcFrames->tabText(pcFrames->currentIndex()).toStdString()),
        mkQuestion,
        kMbYesNo,
        {},
        0};
    if (MsgBox(question) == kIdYes) // one step to undo
        CurrentView()->Journal().RecordWhole([page] { page->ClearTable(); });
}

void TfmMain::acOpenExecute() {
    const int tag = CurrentTag();
    if (CurrentPage() == nullptr || !acOpen->isEnabled())
        return;
    PostPendingEdit();
    if (!KeepUnsavedWork({tag}, "Opening a file over the page"))
        return;
    const QString fileName = dialogs_.ChooseFile(FileRequest(tag, false)).Path;
    if (!fileName.isEmpty())
        LoadTableFile(tag, fileName);
}

void TfmMain::acSaveExecute() {
    const int tag = CurrentTag();
    if (CurrentPage() == nullptr || !acSave->isEnabled())
        return;
    PostPendingEdit();
    if (!PageFileName(tag).isEmpty())
        SaveTableFile(tag, PageFileName(tag));
    else
        SaveAsTo(tag);
}

void TfmMain::acSaveAsExecute() {
    const int tag = CurrentTag();
    if (CurrentPage() == nullptr || !acSaveAs->isEnabled())
        return;
    PostPendingEdit();
    SaveAsTo(tag);
}

void TfmMain::SaveAsTo(int tag) {
    const QString fileName = dialogs_.ChooseFile(FileRequest(tag, true)).Path;
    if (!fileName.isEmpty())
        SaveTableFile(tag, fileName);
}

// ---- other commands ----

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
    UpdateStatusBar();
    SetRegisterPlaces();
}

void TfmMain::acChooseEcrModelExecute() {
    TfmChooseEcrModel dialog([this](const MsgBoxRequest& request) { return MsgBox(request); },
                             this);
    for (const TEcrModel& model : ModelList)
        dialog.lstEcrModels->addItem(Qs(model.ModelName));
    int index = settings_.EcrModelIndex;
    if (dialog.ChooseModel(index) != QDialog::Accepted)
        return;
    PostPendingEdit();
    if (!KeepUnsavedWork({}, "Changing the ECR model"))
        return;
    settings_.EcrModelIndex = index;
    SaveSettings();
    BuildPages();
    ShowFirstPage();
}

void TfmMain::acChangeEcrLogNoExecute() {
    const QString answer =
        dialogs_.InputBox(Qs(appTitle_), Qs(kEcrLogNoPrompt), QString::number(settings_.EcrLogNo));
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
