// The progress window and RunWithProgress: status texts before the work goes
// on, the error after the window has closed, cancel without a report; and
// the same through the main window against a real kassgate and dead servers.
#include "sim/PtySimulator.h"
#include "tests/support/KassgateProcess.h"
#include "tests/tool/gui/WindowSupport.h"
#include "tool/catalog/PageCatalog.h"
#include "tool/data/Error.h"
#include "tool/gui/Main.h"
#include "tool/gui/MemTableModel.h"
#include "tool/gui/PageView.h"
#include "tool/gui/SmallProgressForm.h"
#include "tool/operations/SmProgressThread.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace tillora;

namespace {

// An operation whose work the test writes.
class ScriptedOperation final : public TSmProgressThread {
public:
    // DoWork calls this on the operation's thread. Each test sets it before RunWithProgress, since
    // an empty std::function would throw std::bad_function_call.
    std::function<void(ScriptedOperation&)> Work;

    // Makes the protected SetStatus reachable from the test's Work lambda.
    void Status(const std::string& text) { SetStatus(text); }
    // The call runs on the GUI thread. An exception it throws ends up raised by RunWithProgress,
    // as statusFirstErrorAfterTheWindow shows.
    void OnHost(const std::function<void()>& call) { Host().RunOnHostThread(call); }

    // The base cancel runs first. The flag is then set under the mutex, so WaitForCancel cannot
    // miss it, and the notify after the lock is released wakes the waiting worker.
    void Cancel() override {
        TSmProgressThread::Cancel();
        {
            std::lock_guard lock(mutex_);
            cancelled_ = true;
        }
        cv_.notify_all();
    }
    // Blocks the worker until Cancel has run. The predicate also returns at once when Cancel came
    // before the wait, and it ignores spurious wakeups.
    void WaitForCancel() {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [this] { return cancelled_; });
    }

protected:
    void DoWork() override { Work(*this); }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool cancelled_ = false;
};

// The progress form only while it is the active modal widget, otherwise null, so every caller
// checks it first.
TSmallProgressForm* ProgressForm() {
    return qobject_cast<TSmallProgressForm*>(QApplication::activeModalWidget());
}

// Counts progress forms among the top-level widgets that are visible, so a closed form that still
// exists is not counted.
int VisibleProgressForms() {
    int n = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<TSmallProgressForm*>(widget) && widget->isVisible())
            ++n;
    return n;
}

// Port 0 lets the system choose a free port. The probe stops listening when it is destroyed on
// return, leaving a port nothing listens on; 0 means listen failed.
quint16 FreePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// The main window with its boxes recorded (Yes to every question).
struct Window {
    // MsgBox records error texts, with the number of progress forms visible at that moment, and
    // every other box as a question. Both return Yes. ChooseFolder answers with Folder.
    explicit Window(const QString& ini, const QString& tab = "Cliche") {
        MainDialogs dialogs;
        dialogs.MsgBox = [this](const MsgBoxRequest& request) {
            if (request.Kind == mkError) {
                Errors.push_back(request.Text);
                FormsAtError = VisibleProgressForms();
            } else {
                Questions.push_back(request.Text);
            }
            return kIdYes;
        };
        dialogs.ChooseFolder = [this](const QString&) { return Folder; };
        // TfmMain takes the ini path, the page factory and these dialogs. It is shown and switched
        // to the tab before any test action.
        main = std::make_unique<TfmMain>(ini, &CreatePage, dialogs);
        main->show();
        test::ShowTab(*main, tab);
    }
    // Returns the view of whichever tab is current, which is the tab given to the constructor.
    TPageView* Cliche() const { return main->CurrentView(); }
    MemTable& Table() const { return main->CurrentPage()->MemTable; }
    // Finds an action by object name in the current view and triggers it; a missing name fails the
    // test.
    void Trigger(const char* action) {
        QAction* found = Cliche()->findChild<QAction*>(action);
        QVERIFY(found != nullptr);
        found->trigger();
    }

    std::unique_ptr<TfmMain> main;
    std::vector<std::string> Errors;
    std::vector<std::string> Questions;
    // Stays -1 until an error box appears.
    int FormsAtError = -1;
    QString Folder; // what the folder dialog answers
};

} // namespace

class ProgressTest : public QObject {
    Q_OBJECT
private slots:
    void formWithoutOperationClosesAtOnce();
    void barCountsTheRowsOfAKnownTotal_data();
    void barCountsTheRowsOfAKnownTotal();
    void statusFirstErrorAfterTheWindow_data();
    void statusFirstErrorAfterTheWindow();
    void cancelWaitsServesStatusReportsNothing_data();
    void cancelWaitsServesStatusReportsNothing();
    void headerLinesThroughTheWindowAndKassgate();
    void paymentsThroughTheWindowShowTheLineLeftOut();
    void cancelDuringReadFromSilentServer();
    void cancelInTheMiddleOfATableThroughKassgate();
    void backUpAndCompareThroughTheWindow();
    void deadServerErrorAfterTheWindowClosed();

private:
    // One temporary folder serves the whole class. The settings files and the backup folder go
    // under it, and it is removed with the test object.
    QTemporaryDir dir_;
};

void ProgressTest::formWithoutOperationClosesAtOnce() {
    TSmallProgressForm form;
    QCOMPARE(form.windowTitle(), QString("Progress"));
    QCOMPARE(form.btnCancel->text(), QString("Cancel"));
    QVERIFY(form.eStat->isReadOnly());
    QVERIFY(form.eStat->font().bold());
    // With no operation attached, exec returns Rejected by itself and leaves the form hidden.
    QCOMPARE(form.exec(), int(QDialog::Rejected)); // returns by itself
    QVERIFY(!form.isVisible());
}

void ProgressTest::barCountsTheRowsOfAKnownTotal_data() {
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("barMaximum");
    QTest::addColumn<int>("barValue");
    QTest::addColumn<QString>("rows");
    // With a total of 3 the bar runs to 3 and stands at 2 after row 2. With no total the maximum
    // stays 0, the value is not compared and the label has no "of".
    QTest::newRow("known") << 3 << 3 << 2 << "Row 2 of 3";
    QTest::newRow("not known") << 0 << 0 << 0 << "Row 2";
}

void ProgressTest::barCountsTheRowsOfAKnownTotal() {
    QFETCH(int, total);
    QFETCH(int, barMaximum);
    QFETCH(int, barValue);
    QFETCH(QString, rows);
    ScriptedOperation operation;
    int maximum = -1;
    int value = -1;
    QString shown;
    QString page;
    // The second status names row 2, which the bar and label must show. OnHost reads them on the
    // GUI thread after both statuses have been set.
    operation.Work = [&](ScriptedOperation& self) {
        self.Status("Record of the row 1 from table 8");
        self.Status("Record of the row 2 from table 8");
        self.OnHost([&] {
            if (TSmallProgressForm* form = ProgressForm()) {
                maximum = form->pbRows->maximum();
                value = form->pbRows->value();
                shown = form->lRows->text();
                page = form->lPage->isVisible() ? form->lPage->text() : QString();
            }
        });
    };
    // The last argument gives the page name shown in lPage and the row total.
    RunWithProgress(operation, "Write departments into ECR 1", nullptr,
                    {"Departments", static_cast<std::size_t>(total)});
    QCOMPARE(maximum, barMaximum);
    if (total != 0)
        QCOMPARE(value, barValue);
    QVERIFY2(shown.startsWith(rows), qPrintable(shown));
    QCOMPARE(page, QString("Departments"));
}

void ProgressTest::statusFirstErrorAfterTheWindow_data() {
    QTest::addColumn<bool>("failOnHost");
    QTest::newRow("error of the work") << false;
    QTest::newRow("error of a call on the GUI thread") << true;
}

void ProgressTest::statusFirstErrorAfterTheWindow() {
    QFETCH(bool, failOnHost);
    ScriptedOperation operation;
    QString shown, caption;
    bool onGuiThread = false;
    // Either error must be raised only after the progress window has gone. When the GUI-thread
    // call throws, the work stops there, so its message is raised instead of the later one.
    operation.Work = [&](ScriptedOperation& self) {
        self.Status("Read row 1 from table 6");
        self.OnHost([&] {
            onGuiThread = QThread::currentThread() == qApp->thread();
            if (TSmallProgressForm* form = ProgressForm()) {
                shown = form->eStat->text();
                caption = form->windowTitle();
            }
        });
        if (failOnHost)
            self.OnHost([] { throw Error("Refused on the GUI thread"); });
        throw Error("The ECR did not answer");
    };
    QString raised;
    try {
        RunWithProgress(operation, "Read cliche from ECR 1");
    } catch (const tillora::Error& error) {
        raised = error.what();
        QCOMPARE(VisibleProgressForms(), 0); // raised once the window has gone
    }
    QCOMPARE(raised,
             failOnHost ? QString("Refused on the GUI thread") : QString("The ECR did not answer"));
    QVERIFY(onGuiThread);
    QCOMPARE(shown, QString("Read row 1 from table 6"));
    QCOMPARE(caption, QString("Read cliche from ECR 1"));
    // Afterwards the operation is finished and keeps no error, because the error was handed to the
    // caller.
    QVERIFY(operation.Finished());
    QVERIFY(operation.Error() == nullptr); // handed over, not kept
}

void ProgressTest::cancelWaitsServesStatusReportsNothing_data() {
    QTest::addColumn<int>("how");
    QTest::newRow("Cancel button") << 0;
    QTest::newRow("close box") << 1;
    QTest::newRow("Esc") << 2;
}

void ProgressTest::cancelWaitsServesStatusReportsNothing() {
    QFETCH(int, how);
    ScriptedOperation operation;
    QString afterCancel;
    operation.Work = [&](ScriptedOperation& self) {
        self.Status("Waiting for the ECR");
        // Each way of cancelling is queued onto the GUI event loop. It therefore runs after OnHost
        // has returned, while the worker waits in WaitForCancel.
        self.OnHost([how] {
            TSmallProgressForm* form = ProgressForm();
            if (form == nullptr)
                return;
            QMetaObject::invokeMethod(
                form,
                [form, how] {
                    if (how == 0)
                        form->btnCancel->click();
                    else if (how == 1)
                        form->close();
                    else
                        QTest::keyClick(form, Qt::Key_Escape);
                },
                Qt::QueuedConnection);
        });
        self.WaitForCancel();
        // The GUI thread waits for the end and still serves these.
        self.Status("Stopping");
        // After the cancel the worker still sets a status and runs a call on the GUI thread. The
        // form must show "Stopping", so the GUI thread keeps serving both while it waits for the
        // end.
        self.OnHost([&] {
            if (TSmallProgressForm* form = ProgressForm())
                afterCancel = form->eStat->text();
        });
        throw Error("Connection closed by cancel");
    };
    // The error thrown after a cancel is not raised: the operation counts as terminated and keeps
    // no error, and no form stays visible.
    RunWithProgress(operation, "Cancel me"); // raises nothing
    QVERIFY(operation.Terminated());
    QVERIFY(operation.Finished());
    QCOMPARE(afterCancel, QString("Stopping"));
    QVERIFY(operation.Error() == nullptr);
    QCOMPARE(VisibleProgressForms(), 0);
}

void ProgressTest::headerLinesThroughTheWindowAndKassgate() {
    // A real kassgate process serves the window; its port goes into the settings file the window
    // starts from.
    const test::KassgateProcess kassgate;
    const auto port = static_cast<quint16>(kassgate.Port());

    test::ProgressWatcher watcher;
    Window window(test::WriteServerSettings(dir_, "kassgate.INI", port));
    MemTable& table = window.Table();
    const auto setLine = [&](int line, const std::string& text) {
        table.Append();
        table.FieldByName("Line").SetAsInteger(line);
        table.FieldByName("Text").SetText(text);
        table.Post();
    };
    setLine(1, "TILLORA TEST");
    setLine(2, "\xCA\xE0\xF4\xE5 1251"); // Windows-1251
    // The write asks one question, answered yes, and runs under the "Write cliche into ECR 1"
    // window.
    window.Trigger("acWriteCliche");
    QCOMPARE(window.Errors, std::vector<std::string>{});
    QCOMPARE(window.Questions.size(), std::size_t(1));
    QVERIFY(watcher.Captions.contains("Write cliche into ECR 1"));

    // Emptying the table first means every row found afterwards came from the read. By then two
    // progress windows, one per command, have been hidden.
    table.EmptyTable();
    window.Trigger("acReadCliche");
    QCOMPARE(window.Errors, std::vector<std::string>{});
    QVERIFY(watcher.Captions.contains("Read cliche from ECR 1"));
    QCOMPARE(watcher.Hidden, 2);
    QVERIFY(table.RecordCount() >= 2);
    QVERIFY(table.Locate("Line", Value(1)));
    // rfind at position 0 is a prefix test, so text the register returns after the written line is
    // allowed.
    QCOMPARE(table.FieldByName("Text").AsText().rfind("TILLORA TEST", 0), std::size_t(0));
    QVERIFY(table.Locate("Line", Value(2)));
    QCOMPARE(table.FieldByName("Text").AsText().rfind("\xCA\xE0\xF4\xE5 1251", 0), std::size_t(0));
    // The grid shows what was read, in UTF-8.
    TMemTableModel* model = window.Cliche()->Model();
    // The model has as many rows as the table and shows the Windows-1251 line as UTF-8.
    QCOMPARE(model->rowCount(), table.RecordCount());
    QVERIFY(model->index(1, 1).data().toString().startsWith(QString::fromUtf8("Кафе 1251")));
}

void ProgressTest::paymentsThroughTheWindowShowTheLineLeftOut() {
    const test::KassgateProcess kassgate;
    const auto port = static_cast<quint16>(kassgate.Port());

    test::ProgressWatcher watcher;
    Window window(test::WriteServerSettings(dir_, "payments.INI", port), "Payments");
    window.Trigger("acReadPayments");
    QCOMPARE(window.Errors, std::vector<std::string>{});
    QVERIFY(watcher.Captions.contains("Read payments from ECR 1"));
    MemTable& table = window.Table();
    // Six payment lines are read.
    QCOMPARE(table.RecordCount(), 6);

    // The lowest line is shown as one the write leaves out.
    TMemTableModel* model = window.Cliche()->Model();
    QVERIFY(model->index(0, 1).data(Qt::ToolTipRole).toString().startsWith("Not written"));
    QCOMPARE(model->index(0, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::darkGray));
    QVERIFY(model->index(1, 1).data(Qt::ToolTipRole).isNull());

    // Both the first and the second line are changed. After a write and a fresh read only the
    // second change comes back, because the write leaves the lowest line out.
    table.First();
    table.Edit();
    table.FieldByName("Text").SetText("FIRST");
    table.Next();
    table.Edit();
    table.FieldByName("Text").SetText("SECOND");
    table.Post();
    window.Trigger("acWritePayments");
    QCOMPARE(window.Errors, std::vector<std::string>{});
    QVERIFY(watcher.Captions.contains("Write payments into ECR 1"));
    window.Trigger("acReadPayments");
    QVERIFY(table.Locate("Line", Value(2)));
    QCOMPARE(table.FieldByName("Text").AsText(), std::string("SECOND"));
    QVERIFY(table.Locate("Line", Value(1)));
    QVERIFY(table.FieldByName("Text").AsText() != "FIRST");
}

void ProgressTest::cancelDuringReadFromSilentServer() {
    // A server that accepts and never answers. On each connection it queues a click on Cancel if
    // the progress form is up, so the read is cancelled while it waits for data.
    QTcpServer silent; // accepts, never answers
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    std::vector<QTcpSocket*> clients;
    bool cancelled = false;
    connect(&silent, &QTcpServer::newConnection, this, [&] {
        while (QTcpSocket* client = silent.nextPendingConnection())
            clients.push_back(client);
        if (TSmallProgressForm* form = ProgressForm()) {
            cancelled = true;
            QMetaObject::invokeMethod(form->btnCancel, &QPushButton::click, Qt::QueuedConnection);
        }
    });
    test::ProgressWatcher watcher;
    Window window(test::WriteServerSettings(dir_, "silent.INI", silent.serverPort()));
    window.Trigger("acReadCliche");
    QVERIFY(cancelled);
    QCOMPARE(window.Errors, std::vector<std::string>{});
    QCOMPARE(watcher.Captions, QStringList{"Read cliche from ECR 1"});
    // The cancelled read reports nothing, showed one window, and leaves the table empty and in
    // browse.
    QCOMPARE(window.Table().RecordCount(), 0);
    QCOMPARE(window.Table().State(), TableState::Browse);
    // The window goes on: a second read is cancelled the same way.
    cancelled = false;
    // The same window can read again, and it is cancelled the same way.
    window.Trigger("acReadCliche");
    QVERIFY(cancelled);
    QCOMPARE(window.Errors, std::vector<std::string>{});
}

void ProgressTest::cancelInTheMiddleOfATableThroughKassgate() {
    // The simulator behind kassgate is slowed down so the table read lasts long enough to be
    // cancelled part-way.
    ecrsim::Options options;
    options.baud = 38400; // the items take seconds, not milliseconds
    ecrsim::PtySimulator ecr{options};
    const test::KassgateProcess kassgate({"--serial", QString::fromStdString(ecr.Start())});
    const auto port = static_cast<quint16>(kassgate.Port());
    test::ProgressWatcher watcher;
    Window window(test::WriteServerSettings(dir_, "items.INI", port), "Items");

    // Cancel once the register has answered a part of the table.
    test::CancelAfterFrames canceller(ecr, 30);
    // CancelAfterFrames cancels after 30 frames. Fewer than the 327 frames of the whole table must
    // have been served, and the cancel reports no error.
    window.Trigger("acReadAllItems");
    canceller.Join();
    QVERIFY(canceller.Cancelled());
    QVERIFY(ecr.FramesServed() < 327); // before the end of the table
    QCOMPARE(window.Errors, std::vector<std::string>{});
    QCOMPARE(watcher.Captions.size(), qsizetype(1));

    // The server and the window go on: the next read brings every item.
    window.Trigger("acReadAllItems");
    // A second read through the same kassgate and window brings all 327 items.
    QCOMPARE(window.Errors, std::vector<std::string>{});
    QCOMPARE(window.Table().RecordCount(), 327);
}

void ProgressTest::backUpAndCompareThroughTheWindow() {
    const test::KassgateProcess kassgate;
    test::ProgressWatcher watcher;
    Window window(
        test::WriteServerSettings(dir_, "backup.INI", static_cast<quint16>(kassgate.Port())));
    // The folder dialog answers with this path, so the backup lands in "shop" with its manifest,
    // and the last question box says where it is.
    window.Folder = dir_.filePath("shop");
    window.main->acBackupEcr->trigger();
    QCOMPARE(window.Errors, std::vector<std::string>{});
    QVERIFY(QFile::exists(dir_.filePath("shop/manifest.ini")));
    QVERIFY(
        QString::fromStdString(window.Questions.back()).startsWith("The backup of ECR 1 is in"));
    QVERIFY(watcher.Captions.contains("Read ALL items from ECR 1"));

    // Line 2 of the header changed on the page: a write would change it.
    window.Trigger("acReadCliche");
    MemTable& table = window.Table();
    QVERIFY(table.Locate("Line", Value(2)));
    table.Edit();
    table.FieldByName("Text").SetText("CHANGED");
    table.Post();
    window.Trigger("acCompareWithEcr");
    QCOMPARE(window.Errors, std::vector<std::string>{});
    QVERIFY(QString::fromStdString(window.Questions.back()).contains("1 rows differ: 2"));
    TMemTableModel* model = window.Cliche()->Model();
    QVERIFY(model->index(0, 1).data(Qt::BackgroundRole).isNull());
    QVERIFY(!model->index(1, 1).data(Qt::BackgroundRole).isNull());
    QVERIFY(model->index(1, 1).data(Qt::ToolTipRole).toString().startsWith("Differs from the ECR"));
    // A read fills the table again and the marks go.
    window.Trigger("acReadCliche");
    // A fresh read refills the table, and the difference marks are gone.
    QVERIFY(model->index(1, 1).data(Qt::BackgroundRole).isNull());
}

void ProgressTest::deadServerErrorAfterTheWindowClosed() {
    // FreePort gives a port no server listens on, so the connection fails.
    const quint16 port = FreePort(); // nothing listens there
    QVERIFY(port != 0);
    test::ProgressWatcher watcher;
    Window window(test::WriteServerSettings(dir_, "dead.INI", port));
    window.Trigger("acReadCliche");
    QCOMPARE(window.Errors.size(), std::size_t(1));
    QVERIFY(!window.Errors[0].empty());
    // Exactly one non-empty error, shown when no progress form was visible any more. One window
    // was shown and hidden, and nothing was read.
    QCOMPARE(window.FormsAtError, 0);
    QCOMPARE(watcher.Captions, QStringList{"Read cliche from ECR 1"});
    QCOMPARE(watcher.Hidden, 1);
    QCOMPARE(window.Table().RecordCount(), 0);
}

// QTEST_MAIN supplies main and the application. The moc include is needed because a Q_OBJECT class
// is declared in this .cpp.
QTEST_MAIN(ProgressTest)
#include "ProgressTest.moc"
