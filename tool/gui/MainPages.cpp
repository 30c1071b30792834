// The pages of the chosen model: made, shown in their tabs, told where
// their register is, and what the window does after each page command.
#include "tool/gui/Main.h"

#include "tool/catalog/PageCatalog.h"
#include "tool/data/QtText.h"
#include "tool/exchange/PriceChange.h"
#include "tool/gui/DBNavigator.h"
#include "tool/gui/FilterBar.h"
#include "tool/gui/GridProxy.h"
#include "tool/gui/PageList.h"
#include "tool/gui/PageView.h"
#include "tool/gui/PageViewFactory.h"
#include "tool/gui/StatusTexts.h"
#include "tool/pages/PageSetup.h"
#include "tool/session/RegisterSession.h"
#include "tool/shell/MainTexts.h"

#include <QLabel>
#include <QTabBar>
#include <QTabWidget>

#include <fmt/format.h>

#include <algorithm>

namespace tillora {

// Teardown runs in this order: the navigator drops its view, the page list is emptied, every tab's
// view is deleted, and only then the pages. The blocker stops the tab widget from emitting
// currentChanged on each removal while tabs and pages are half gone.
void TfmMain::DestroyPages() {
    if (DBNavigator != nullptr)
        DBNavigator->SetView(nullptr);
    if (lvPages != nullptr)
        lvPages->Clear();
    if (pcFrames != nullptr) {
        const QSignalBlocker blocker(pcFrames);
        // Always takes tab 0, since the remaining tabs shift down after each removal.
        while (pcFrames->count() > 0) {
            QWidget* view = pcFrames->widget(0);
            pcFrames->removeTab(0);
            delete view; // before its page, whose table it listens to
        }
    }
    // The slots are reset, not erased, so Pages keeps its size and stays indexed by tag.
    for (auto& page : Pages)
        page.reset();
    for (QString& name : PageFileNames)
        name.clear();
}

// Rebuilds everything for settings_.EcrModelIndex, one page and one view per frame tag from 1 to
// FramesCount. A tag is both the index into Pages and the data of its tab, so Pages[0] stays
// empty. For example, a model with 5 frames fills Pages[1]..Pages[5] and tabs 0..4.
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
        // The start hook begins timing in commandTime_. The end hook passes this page's tag, so
        // PageCommandDone can find the page again and report the time since that start.
        view->SetCommandHooks([this](const PageAction&) { commandTime_.start(); },
                              [this, tag](const PageAction& action, const CommandEnd& end) {
                                  PageCommandDone(tag, action, end);
                              });
        view->SetRegisterPlace(PlaceOf(*page));
        view->Journal().OnChanged = [this] { UpdateUndoActions(); };
        // Only the visible view's description change refreshes the window. A hidden page's change
        // triggers nothing here.
        connect(view, &TPageView::descriptionChanged, this, [this, view] {
            if (view == CurrentView())
                pcFramesChange();
        });
        // Compare with ECR is added only to pages that have a table file and offer both a read-all
        // and a write-all action.
        if (page->HasTableFile() && page->FindAction(ActionRole::ReadAll) != nullptr &&
            page->FindAction(ActionRole::WriteAll) != nullptr)
            view->AddViewAction("acCompareWithEcr", "Compare with ECR", "tillora-compare",
                                [this, tag] { CompareWithEcr(tag); });
        // Moving the unique_ptr leaves the page at its address, so the view and the hooks built on
        // *page stay valid.
        Pages[static_cast<std::size_t>(tag)] = std::move(page);
        // The tag stored as tab data is read back by CurrentTag, ViewOf and KeepUnsavedWork. The
        // page list gets the tab index instead.
        const int index = pcFrames->addTab(view, Qs(info.Title));
        pcFrames->tabBar()->setTabData(index, tag);
        lvPages->AddPage(info.Group, Qs(info.Title), index);
    }
    // Runs after the loop because a filter may take its names from any page, including ones
    // created after its own.
    NameFilterValues();
    lvPages->SetCurrent(pcFrames->currentIndex());
    setWindowTitle(Qs(WindowCaption(appTitle_, model.ModelName)));
    pcFramesChange();
}

// In each view's filter bar, a field whose NamesPage equals some page's ShortName gets a NameOf
// that looks the value up in that page's MemTable through RowName. A field matching no page keeps
// its NameOf unchanged. The lambda holds a raw page pointer, which is valid until DestroyPages
// resets that page.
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

// SetRegisterPlaces recomputes this for every view from the current settings.
RegisterPlace TfmMain::PlaceOf(const TfrmBaseFrame& page) const {
    return {settings_.ServerIP, settings_.ServerPort, settings_.EcrLogNo,
            std::string(page.Info().ShortName)};
}

void TfmMain::SetRegisterPlaces() {
    for (TPageView* view : Views())
        view->SetRegisterPlace(PlaceOf(view->Page()));
}

// Refused stops before anything is shown. Every other ending writes the status text and the row
// count, with 0 rows when the table is inactive. Only Done goes on to clear the page's edit tag
// and take the baseline.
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
    // Throwing here skips TakeBaseline, although a read, write or report has already cleared the
    // tag.
    if (!end.NotRemembered.empty())
        throw Error("The register's rows are not remembered: " + end.NotRemembered);
    if (TPageView* view = ViewOf(tag); end.Remembered && view != nullptr)
        view->TakeBaseline();
}

// Returns true when the caller may go on. An empty tags vector means every tab is checked.
// Discarding (kIdNo) goes on without saving, and any answer other than kIdYes stops. Saving picks
// a file for each page that has none, and cancelling that dialog returns false after earlier pages
// are already saved. For example, tags {2,4} where only page 4 has unsaved work lists a single
// "Title: work" line.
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

// Forms, images and inactive tables show no count. Otherwise RowCountText gets both the table's
// full count and the count the proxy shows, such as 120 and 15.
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

// Creates and sets up a page of the same frame for another host, without the hooks, view, tab or
// tag reset that BuildPages adds.
std::unique_ptr<TfrmBaseFrame> TfmMain::NewPageLike(int tag, TPageHost& host) {
    std::unique_ptr<TfrmBaseFrame> page =
        createPage_(ModelFrame(settings_.EcrModelIndex, tag), host);
    SetupPage(*page, EcrModel(settings_.EcrModelIndex), settings_.DecPoint);
    return page;
}

// 0 means no tab is current; real tags start at 1.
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

// A linear search over the tab data; returns null when no tab carries the tag.
TPageView* TfmMain::ViewOf(int tag) const {
    for (int i = 0; i < pcFrames->count(); ++i)
        if (pcFrames->tabBar()->tabData(i).toInt() == tag)
            return qobject_cast<TPageView*>(pcFrames->widget(i));
    return nullptr;
}

// pcFramesChange is called directly because setCurrentIndex emits nothing when tab 0 is already
// current.
void TfmMain::ShowFirstPage() {
    if (pcFrames->count() == 0)
        return;
    pcFrames->setCurrentIndex(0);
    pcFramesChange();
    if (TPageView* view = CurrentView())
        view->DBG()->setFocus();
}

// Brings the window in line with the current tab: the navigator, which actions are enabled, and
// the row-count watches. filesAllowed is false when page is null, so the page-> calls in the &&
// chains below are never reached without a page.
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
    // Change prices is enabled only when the table has a price field (PriceField not negative).
    acChangePrices->setEnabled(filesAllowed && PriceField(page->MemTable) >= 0);
    acWriteChanged->setEnabled(page != nullptr && WritesChangedRows(*page));
    UpdateUndoActions();
    // The previous grid's four connections are dropped before the new proxy is watched, so only
    // the current view's changes update the count. On the first call they are empty, and
    // disconnecting them does nothing.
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

} // namespace tillora
