// The commands on a page's rows and on the register beyond reading and
// writing a page: changed rows, compare, price lists, find, backup, restore
// and the sales history.
#include "tool/gui/Main.h"

#include "tool/backup/RegisterTasks.h"
#include "tool/catalog/PageCatalog.h"
#include "tool/data/QtText.h"
#include "tool/exchange/SheetExport.h"
#include "tool/exchange/TableCopy.h"
#include "tool/gui/FindInPage.h"
#include "tool/gui/HistoryWindow.h"
#include "tool/gui/ImportDialog.h"
#include "tool/gui/PageView.h"
#include "tool/gui/PriceChangeDialog.h"
#include "tool/history/Collect.h"
#include "tool/history/HistoryDatabase.h"
#include "tool/session/ChangedWrite.h"

#include <QLabel>
#include <QTabWidget>

#include <fmt/format.h>

#include <sstream>

namespace tillora {

namespace {

constexpr int kCheckedRows = 20; // rows read back before a write of the changed ones

} // namespace

// Sends only the rows changed since the last read or write, working from a copy of the page. When
// rows are written, the view takes a new baseline and the page's tag is cleared. When nothing
// changed, a message gives the time of the last read or write. When the run stops, nothing is
// shown.
void TfmMain::acWriteChangedExecute() {
    const int tag = CurrentTag();
    TfrmBaseFrame* page = CurrentPage();
    TPageView* view = CurrentView();
    // Pages that cannot write changed rows do nothing.
    if (page == nullptr || view == nullptr || !WritesChangedRows(*page))
        return;
    PostPendingEdit();
    if (!AskYesNo(fmt::format("Write the rows changed since the last read or write to ECR {}?",
                              settings_.EcrLogNo)))
        return;
    // The rows are written from a copy, so that the steps' selections stay
    // off the user's page; their questions were answered once, above.
    const std::unique_ptr<TfrmBaseFrame> copy = NewPageLike(tag, *this);
    copy->MemTable.DisableControls();
    // Each row of the page goes into the copy while the copy's controls are disabled.
    for (int row = 0; row < page->MemTable.RecordCount(); ++row)
        CopyRow(page->MemTable, row, copy->MemTable);
    copy->MemTable.EnableControls();
    std::ostringstream named;
    // The run makes fresh pages like this one when its steps need them. Text it writes into named
    // is put before the message if the write throws.
    ChangedWriteRun run{[this, tag] { return NewPageLike(tag, *this); }, named};
    ConfirmedBefore confirmed;
    RegisterSession session(*copy, PlaceOf(*page), &confirmed);
    ChangedWriteResult result;
    try {
        // Any exception is thrown on as Error, with the text gathered in named placed before its
        // message.
        result = WriteChangedRows(session, {kCheckedRows, false}, run);
    } catch (const std::exception& error) {
        throw Error(named.str() + error.what());
    }
    // The time of the last read or write, in local time, as ISO text for the NothingChanged
    // message.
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
    // Pages is indexed without a check, so the tag must name a built page.
    const TfrmBaseFrame& page = *Pages[static_cast<std::size_t>(tag)];
    // The result of comparing the register with the page is shown as row marks in the page's view.
    ViewOf(tag)->SetRowMarks(CompareWithRegister(*this, model, settings_.DecPoint,
                                                 ModelFrame(settings_.EcrModelIndex, tag), page));
}

void TfmMain::acImportPriceListExecute() {
    const int tag = CurrentTag();
    TfrmBaseFrame* page = CurrentPage();
    // The action's enabled state is checked here as well, so a call on a page that cannot import
    // does nothing.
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
    // An empty path, as after a cancel, exports nothing.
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
    // BeginStep and EndStep stay paired even when the dialog throws, so the journal is never left
    // inside an open step.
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
    // The last search text is the preset. A cancel returns it, so Find Next runs again with that
    // text.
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
    // FindNextRow gets the view's proxy, or null when there is no view. A false result means no
    // row holds the text.
    if (!FindNextRow(*page, findText_, view != nullptr ? view->Proxy() : nullptr))
        ShowError("\"" + findText_.toStdString() + "\" is in no row of the page.");
}

void TfmMain::acBackupEcrExecute() {
    // An empty folder, as after a cancel, starts nothing.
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
    // The window is looked up among this window's children, so one made earlier is reused and
    // brought to the front.
    auto* window = findChild<THistoryWindow*>();
    if (window == nullptr) {
        window = new THistoryWindow(DefaultHistoryPath(), this);
        // Collecting from the history window goes through Guarded, so its errors appear as an
        // error box.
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
        // The database closes at the end of this block, before the history window reopens it to
        // show the new snapshot.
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

} // namespace tillora
