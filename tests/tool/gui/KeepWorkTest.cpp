// The window keeps a technician's work: a read that does not end leaves the
// page as it was and a read that ends is one step to undo; closing the window,
// opening a file over a page and changing the model ask before edits go; an
// export is written in the type chosen; a cancelled write says what reached
// the register; the window's layout and the columns the user sized come back
// at the next start.
#ifndef Q_MOC_RUN // moc cannot read the C++20 of the core headers
#include "sim/Options.h"
#include "sim/PtySimulator.h"
#include "tests/support/KassgateProcess.h"
#include "tool/catalog/PageCatalog.h"
#endif
#include "tests/tool/gui/WindowSupport.h"
#include "tool/gui/Main.h"
#include "tool/gui/MemTableModel.h"
#include "tool/gui/PageView.h"
#include "tool/gui/SmallProgressForm.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace tillora;

namespace {

TSmallProgressForm* ProgressForm() {
    return qobject_cast<TSmallProgressForm*>(QApplication::activeModalWidget());
}

// The main window on the items page, its boxes recorded: questions are
// answered Yes, the unsaved-work question as SaveAnswer says.
struct Window {
    explicit Window(const QString& ini, const QString& tab = "Items") {
        MainDialogs dialogs;
        dialogs.MsgBox = [this](const MsgBoxRequest& request) {
            if (request.Kind == mkError) {
                Errors.push_back(request.Text);
                return kIdOk;
            }
            Boxes.push_back(request.Text);
            return (request.Buttons & 0xF) == kMbSaveDiscardCancel ? SaveAnswer : kIdYes;
        };
        dialogs.ChooseFile = [this](const FileDialogRequest& request) {
            FileDialogs.push_back(request.Title);
            return ChosenFile{File, Filter};
        };
        main = std::make_unique<TfmMain>(ini, &CreatePage, dialogs);
        main->show();
        test::ShowTab(*main, tab);
    }
    TPageView* View() const { return main->CurrentView(); }
    MemTable& Table() const { return main->CurrentPage()->MemTable; }
    void Trigger(const char* action) {
        QAction* found = View()->findChild<QAction*>(action);
        QVERIFY(found != nullptr);
        found->trigger();
    }
    // The page's rows as its table file would hold them.
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (int row = 0; row < Table().RecordCount(); ++row) {
            std::string text;
            for (int field = 0; field < Table().FieldCount(); ++field)
                text += Table().RowValue(row, field).AsText() + ";";
            rows.push_back(text);
        }
        return rows;
    }
    bool NoteShown() const {
        const auto* note = View()->findChild<QLabel*>("CancelNote");
        return note != nullptr && note->isVisible();
    }
    // Whether any box said `text`.
    bool Said(const std::string& text) const {
        for (const std::string& box : Boxes)
            if (box.find(text) != std::string::npos)
                return true;
        return false;
    }

    std::unique_ptr<TfmMain> main;
    std::vector<std::string> Errors;
    std::vector<std::string> Boxes;
    std::vector<QString> FileDialogs;
    int SaveAnswer = kIdCancel;
    QString File;   // what the file dialog answers
    QString Filter; // ... and the type chosen in it
};

} // namespace

class KeepWorkTest : public QObject {
    Q_OBJECT
private slots:
    void init() { QVERIFY(dir_.isValid()); }
    void readThatDoesNotEndKeepsThePage_data();
    void readThatDoesNotEndKeepsThePage();
    void readIsOneStepToUndo();
    void editsAreNotDroppedWithoutAsking_data();
    void editsAreNotDroppedWithoutAsking();
    void exportWritesTheTypeChosen_data();
    void exportWritesTheTypeChosen();
    void cancelledWriteSaysWhatReachedTheRegister();
    void layoutComesBackAtTheNextStart();

private:
    QTemporaryDir dir_;
};

void KeepWorkTest::readThatDoesNotEndKeepsThePage_data() {
    QTest::addColumn<bool>("cancel");
    QTest::newRow("nothing answers") << false;
    QTest::newRow("cancelled while the server is silent") << true;
}

void KeepWorkTest::readThatDoesNotEndKeepsThePage() {
    QFETCH(bool, cancel);
    // A server that accepts and never answers, for the cancel; a port where
    // nothing listens, for the failure.
    QTcpServer silent;
    std::vector<QTcpSocket*> clients;
    quint16 port = static_cast<quint16>(test::FreePort());
    if (cancel) {
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        port = silent.serverPort();
        connect(&silent, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket* client = silent.nextPendingConnection())
                clients.push_back(client);
            if (TSmallProgressForm* form = ProgressForm())
                QMetaObject::invokeMethod(form->btnCancel, &QPushButton::click,
                                          Qt::QueuedConnection);
        });
    }
    Window w(test::WriteServerSettings(dir_, "read.INI", port));
    test::FillItems(w.Table(), 330); // imported and edited, written nowhere
    const std::vector<std::string> before = w.Rows();

    w.Trigger("acReadAllItems");
    // The question said what the read would replace.
    QVERIFY(w.Said("The page has 330 changed rows not written to the ECR"));
    QCOMPARE(w.Errors.size(), std::size_t(cancel ? 0 : 1));
    QCOMPARE(w.Rows(), before);
    QCOMPARE(w.Table().Tag(), 1); // still unsaved
    QCOMPARE(w.Table().State(), TableState::Browse);
    QVERIFY(w.NoteShown());
    const QString status = w.main->sbOperation->text();
    QVERIFY2(status.contains(cancel ? "cancelled after" : "failed after"), qPrintable(status));
    QCOMPARE(w.main->sbRows->text(), QString("330 rows"));
}

void KeepWorkTest::readIsOneStepToUndo() {
    const test::KassgateProcess kassgate;
    Window w(test::WriteServerSettings(dir_, "undo.INI", static_cast<quint16>(kassgate.Port())),
             "Departments");
    w.Trigger("acReadDepartments");
    QCOMPARE(w.Errors, std::vector<std::string>{});
    const std::vector<std::string> read = w.Rows();
    QVERIFY(!read.empty());
    QCOMPARE(w.Table().Tag(), 0); // the page holds what the register holds
    QVERIFY(!w.NoteShown());
    QVERIFY2(w.main->sbOperation->text().contains("Read " + QString::number(read.size()) +
                                                  " rows of Departments"),
             qPrintable(w.main->sbOperation->text()));

    // Edited, then read over: the edit goes, and Undo brings it back.
    MemTable& table = w.Table();
    table.First();
    table.Edit();
    table.FieldByName("DepName").SetText("EDITED");
    table.Post();
    const std::vector<std::string> edited = w.Rows();
    w.Trigger("acReadDepartments");
    QVERIFY(w.Said("The page has 1 changed row not written to the ECR"));
    QCOMPARE(w.Rows(), read);
    w.main->acUndo->trigger();
    QCOMPARE(w.Rows(), edited);
    w.main->acRedo->trigger();
    QCOMPARE(w.Rows(), read);
}

void KeepWorkTest::editsAreNotDroppedWithoutAsking_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("goesOn");
    QTest::addColumn<bool>("saved");
    QTest::newRow("close, Cancel") << "close" << kIdCancel << false << false;
    QTest::newRow("close, Discard") << "close" << kIdNo << true << false;
    QTest::newRow("close, Save") << "close" << kIdYes << true << true;
    QTest::newRow("open, Cancel") << "open" << kIdCancel << false << false;
    QTest::newRow("open, Save") << "open" << kIdYes << true << true;
}

void KeepWorkTest::editsAreNotDroppedWithoutAsking() {
    QFETCH(QString, command);
    QFETCH(int, answer);
    QFETCH(bool, goesOn);
    QFETCH(bool, saved);
    const QString saveTo = dir_.filePath("kept-" + QString::number(answer) + command + ".csv");
    QFile::remove(saveTo);
    Window w(test::WriteServerSettings(dir_, "ask.INI", 1));
    test::FillItems(w.Table(), 25);
    const std::vector<std::string> before = w.Rows();
    w.SaveAnswer = answer;
    w.File = saveTo; // the page has no file yet: Save asks for one
    bool wentOn = false;
    if (command == "close") {
        wentOn = w.main->close();
    } else {
        w.main->acOpen->trigger();
        // The save dialog, then the open dialog; or neither after Cancel.
        wentOn = !w.FileDialogs.empty() && w.FileDialogs.back().endsWith(" - Open");
    }
    QCOMPARE(w.Boxes.size(), std::size_t(1));
    QVERIFY2(w.Said("Items: 25 changed rows not written to the ECR"), w.Boxes[0].c_str());
    QCOMPARE(wentOn, goesOn);
    QCOMPARE(QFile::exists(saveTo), saved);
    if (!goesOn) {
        QVERIFY(w.main->isVisible());
        QCOMPARE(w.Rows(), before);
    }
    if (command == "open" && saved)
        QCOMPARE(w.Rows(), before); // the file opened is the one just saved
}

void KeepWorkTest::exportWritesTheTypeChosen_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QByteArray>("starts");
    const QString xlsx = "Excel workbook, barcodes kept (*.xlsx)";
    QTest::newRow("workbook, no extension")
        << "export-items" << xlsx << "export-items.xlsx" << QByteArray("PK");
    QTest::newRow("workbook, upper case")
        << "Items.XLSX" << xlsx << "Items.XLSX" << QByteArray("PK");
    QTest::newRow("workbook named .csv")
        << "prices.csv" << xlsx << "prices.csv.xlsx" << QByteArray("PK");
    QTest::newRow("OpenDocument") << "shop"
                                  << "OpenDocument spreadsheet, barcodes kept (*.ods)"
                                  << "shop.ods" << QByteArray("PK");
    QTest::newRow("CSV") << "list"
                         << "CSV: a spreadsheet that opens it drops barcodes' leading zeros (*.csv)"
                         << "list.csv" << QByteArray("\xEF\xBB\xBF");
}

void KeepWorkTest::exportWritesTheTypeChosen() {
    QFETCH(QString, typed);
    QFETCH(QString, filter);
    QFETCH(QString, written);
    QFETCH(QByteArray, starts);
    QTemporaryDir out;
    Window w(test::WriteServerSettings(dir_, "export.INI", 1));
    test::FillItems(w.Table(), 5);
    w.File = out.filePath(typed);
    w.Filter = filter;
    w.main->acExport->trigger();
    QCOMPARE(w.Errors, std::vector<std::string>{});
    QFile file(out.filePath(written));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(written));
    QVERIFY(file.read(starts.size()) == starts);
    if (typed != written)
        QVERIFY(!QFile::exists(out.filePath(typed)));
}

void KeepWorkTest::cancelledWriteSaysWhatReachedTheRegister() {
    ecrsim::Options options;
    options.baud = 38400; // the rows take seconds, not milliseconds
    ecrsim::PtySimulator ecr{options};
    const test::KassgateProcess kassgate({"--serial", QString::fromStdString(ecr.Start())});
    Window w(test::WriteServerSettings(dir_, "write.INI", static_cast<quint16>(kassgate.Port())));
    test::FillItems(w.Table(), 200);

    test::CancelAfterFrames canceller(ecr, 20);
    w.Trigger("acWriteAllItems");
    canceller.Join();
    QVERIFY(canceller.Cancelled());
    QCOMPARE(w.Errors, std::vector<std::string>{});
    const std::string& account = w.Boxes.back();
    QVERIFY2(account.starts_with("The write was cancelled.\r\nConfirmed by the ECR: the first "),
             account.c_str());
    QVERIFY2(account.find("\r\nNever sent: ") != std::string::npos, account.c_str());
    QVERIFY(w.main->sbOperation->text().contains("cancelled after"));
}

void KeepWorkTest::layoutComesBackAtTheNextStart() {
    const QString ini = test::WriteServerSettings(dir_, "layout.INI", 1);
    QSize size;
    QList<int> sizes;
    int nameWidth = 0;
    const auto nameColumn = [](Window& w) {
        const std::vector<ColumnDef>& columns = w.View()->Model()->Columns();
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (columns[i].FieldName == "DepName")
                return static_cast<int>(i);
        return -1;
    };
    {
        Window w(ini, "Departments");
        w.main->resize(900, 600);
        // The user widens a column by hand.
        QHeaderView* titles = w.View()->DBG()->horizontalHeader();
        nameWidth = titles->sectionSize(nameColumn(w)) + 37;
        titles->resizeSection(nameColumn(w), nameWidth);
        auto* splitter = w.main->findChild<QSplitter*>("spPages");
        QVERIFY(splitter != nullptr);
        splitter->setSizes({260, 640});
        sizes = splitter->sizes();
        size = w.main->size();
        QVERIFY2(w.main->close(), w.Boxes.empty() ? "" : w.Boxes.back().c_str());
        QCOMPARE(w.Boxes, std::vector<std::string>{}); // nothing to keep: no question
    }
    Window again(ini, {});
    QCOMPARE(again.main->pcFrames->tabText(again.main->pcFrames->currentIndex()),
             QString("Departments"));
    QCOMPARE(again.main->size(), size);
    QCOMPARE(again.main->findChild<QSplitter*>("spPages")->sizes(), sizes);
    QCOMPARE(again.View()->DBG()->horizontalHeader()->sectionSize(nameColumn(again)), nameWidth);
    // A fill of the page (one reset) fits the other columns and keeps the user's.
    again.Table().DisableControls();
    again.Table().EnableControls();
    QCOMPARE(again.View()->DBG()->horizontalHeader()->sectionSize(nameColumn(again)), nameWidth);
}

QTEST_MAIN(KeepWorkTest)
#include "KeepWorkTest.moc"
