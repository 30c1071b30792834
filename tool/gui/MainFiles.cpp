// The table files of the pages: New, Open, Save and Save As.
#include "tool/gui/Main.h"

#include "tool/data/QtText.h"
#include "tool/data/TableFile.h"
#include "tool/gui/PageView.h"
#include "tool/shell/MainTexts.h"

#include <QFileInfo>
#include <QTabBar>
#include <QTabWidget>

namespace tillora {

namespace {

// The table files' dialogs. The patterns name both letter cases, as file
// names are case-sensitive here and the default extension is upper case.
const QString kTableFileFilter = QStringLiteral("CSV files (*.csv *.CSV);;All files (*)");
const QString kTableFileSuffix = QStringLiteral("CSV");

} // namespace

void TfmMain::PostPendingEdit() {
    // Finishes the typing in the cell and posts the row if the table is still editing, so the
    // commands that follow see the last edit.
    TPageView* view = CurrentView();
    if (view == nullptr)
        return;
    view->FinishTyping();
    if (view->Table().Editing())
        view->Table().Post();
}

QString TfmMain::PageFileName(int tag) const {
    // Tags outside 1..kMaxFrames, such as 0 when there are no tabs, give an empty name.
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
    // With a known file, the dialog opens in that file's folder with its name; otherwise both stay
    // empty.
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
    // The tag must be in 1..kMaxFrames, because Pages is indexed without a check.
    TfrmBaseFrame* page = Pages[static_cast<std::size_t>(tag)].get();
    if (page == nullptr)
        return;
    TableFile::Save(page->MemTable, fileName.toStdString());
    // The tag is cleared and the file name stored only after Save returns, so a failed save keeps
    // the old name.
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
        // A loaded table replaces the rows, so the old rows' selection and undo history are
        // dropped.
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
    // Only this page's unsaved work is asked about, and before the file dialog, so a Cancel leaves
    // the page as it is.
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
    // A page that has no file yet goes to Save As.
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
    // A cancel leaves the page's file name unchanged.
    if (!fileName.isEmpty())
        SaveTableFile(tag, fileName);
}

} // namespace tillora
