/*
 * Runs a background operation under a modal dialog. RunWithProgress gives the operation a GUI
 * host, wraps its Execute in a QThread and hands both to the form, which starts the thread the
 * first time it is shown. Status texts reach ShowStatus on this thread and step a TProgressMeter
 * that fills the bar when a total is known; the end of the operation posts a close. Every close
 * passes through done, which cancels an unfinished operation and waits for its thread, serving
 * queued calls but not user input. Once the dialog and thread are gone, the callbacks and host are
 * reset and a kept error is raised.
 */
#include "tool/gui/SmallProgressForm.h"

#include "tool/gui/GuiOperationHost.h"
#include "tool/operations/SmProgressThread.h"

#include <QEventLoop>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <memory>

namespace tillora {

namespace {

// Tries Courier New first and falls back to the system's fixed font when the resolved font is not
// fixed-pitch, so status texts line up in columns.
QFont StatusFont() {
    QFont font("Courier New");
    font.setStyleHint(QFont::Monospace);
    if (!QFontInfo(font).fixedPitch())
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setBold(true);
    return font;
}

// QProgressBar takes int ranges and values, so a row count above INT_MAX is shown as INT_MAX.
int BarValue(std::size_t rows) {
    return static_cast<int>(std::min<std::size_t>(rows, std::numeric_limits<int>::max()));
}

} // namespace

TSmallProgressForm::TSmallProgressForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Progress"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(true);

    lPage = new QLabel(this);
    lPage->setObjectName("lPage");
    QFont large = lPage->font();
    large.setBold(true);
    large.setPointSizeF(large.pointSizeF() * 1.2);
    lPage->setFont(large);
    // Stays hidden until SetPageName gives it a non-empty name.
    lPage->hide();

    Label1 = new QLabel(QStringLiteral("Status:"), this);
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);

    eStat = new QLineEdit(this);
    eStat->setObjectName("eStat");
    eStat->setReadOnly(true);
    eStat->setFrame(false);
    eStat->setFocusPolicy(Qt::NoFocus);
    eStat->setFont(StatusFont());

    pbRows = new QProgressBar(this);
    pbRows->setObjectName("pbRows");
    pbRows->setRange(0, 0); // busy until the total is known
    pbRows->setTextVisible(false);
    lRows = new QLabel(this);
    lRows->setObjectName("lRows");

    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName("btnCancel");
    // Cancel only rejects; the cancelling itself happens in done, which every close passes
    // through.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* panel = new QHBoxLayout;
    panel->addStretch();
    panel->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lPage);
    layout->addWidget(Label1);
    layout->addWidget(eStat);
    layout->addWidget(pbRows);
    layout->addWidget(lRows);
    layout->addStretch();
    layout->addLayout(panel);

    resize(420, 170);
    setMinimumWidth(420);
}

void TSmallProgressForm::SetThread(TSmProgressThread* operation, QThread* worker) {
    Thread = operation;
    worker_ = worker;
}

void TSmallProgressForm::SetTotal(std::size_t rows) {
    total_ = rows;
    // A total of 0 sets the range back to 0..0, the busy indicator, and hides the percentage text.
    pbRows->setRange(0, BarValue(rows));
    pbRows->setTextVisible(rows != 0);
}

void TSmallProgressForm::SetPageName(const std::string& name) {
    lPage->setText(QString::fromStdString(name));
    lPage->setVisible(!name.empty());
}

void TSmallProgressForm::ShowStatus(const std::string& text) {
    eStat->setText(QString::fromStdString(text));
    // Before FormShow there is no meter, so an early status text only updates the line.
    if (!meter_)
        return;
    meter_->Step();
    // Done is capped at the total, so more texts than announced rows keep the bar full: with a
    // total of 100, a 120th text still shows 100.
    if (total_ != 0)
        pbRows->setValue(BarValue(std::min(meter_->Done(), total_)));
    lRows->setText(QString::fromStdString(meter_->RowText(TProgressMeter::Clock::now())));
}

void TSmallProgressForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Show events come again after a hide or restore; started_ makes the operation start only
    // once.
    if (!started_) {
        started_ = true;
        FormShow();
    }
}

void TSmallProgressForm::FormShow() {
    // The close is posted rather than called, so it runs after the show has completed and exec's
    // loop is going.
    if (Thread == nullptr || worker_ == nullptr) {
        QMetaObject::invokeMethod(this, &QDialog::close, Qt::QueuedConnection);
        return;
    }
    // Runs on the worker: it only posts, so it never blocks.
    Thread->OnFinish = [this](TSmProgressThread&) {
        QMetaObject::invokeMethod(this, &QDialog::close, Qt::QueuedConnection);
    };
    // Runs on this thread through the operation's host.
    Thread->OnProgress = [this](TSmProgressThread&, const std::string& text) { ShowStatus(text); };
    // The meter starts timing just before the worker starts, so elapsed time and time left cover
    // only the operation.
    meter_.emplace(total_, TProgressMeter::Clock::now());
    worker_->start();
}

void TSmallProgressForm::done(int result) {
    if (closing_)
        return;
    closing_ = true;
    FormCloseQuery();
    QDialog::done(result);
    closing_ = false;
}

void TSmallProgressForm::FormCloseQuery() {
    // A finished operation keeps its result and error; only an unfinished one is cancelled.
    if (Thread == nullptr || Thread->Finished())
        return;
    Thread->Cancel();
    if (worker_ != nullptr && worker_->isRunning())
        WaitForThreadEnd(*worker_);
    // The error the cancel leaves behind is dropped, so RunWithProgress raises nothing for a
    // cancelled operation.
    Thread->ClearError();
}

void WaitForThreadEnd(QThread& worker) {
    QEventLoop loop;
    QObject::connect(&worker, &QThread::finished, &loop, &QEventLoop::quit);
    // Connected first: a thread that ends now is seen either here or by the loop.
    if (worker.isFinished() || !worker.isRunning())
        return;
    // ExcludeUserInputEvents holds back clicks and keys, while the calls the worker posts to this
    // thread still run.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void RunWithProgress(TSmProgressThread& operation, const std::string& caption, QWidget* parent,
                     const ProgressDetails& details) {
    TGuiOperationHost host;
    operation.SetHost(host);
    // The lambda holds the operation by reference; this function waits for the thread before it
    // returns, so the operation outlives it.
    std::unique_ptr<QThread> worker(QThread::create([&operation] { operation.Execute(); }));
    {
        TSmallProgressForm form(parent);
        form.setWindowTitle(QString::fromStdString(caption));
        form.SetThread(&operation, worker.get());
        form.SetTotal(details.Total);
        form.SetPageName(details.PageName);
        // When the user closed the window, done has already cancelled the operation and waited for
        // its thread by the time exec returns.
        form.exec();
        // The form outlives the thread, whose OnFinish may still post to it.
        if (worker->isRunning())
            WaitForThreadEnd(*worker);
        // wait also returns at once for a thread that was never started, as when the form closed
        // itself without operation or thread.
        worker->wait();
    }
    operation.OnFinish = nullptr;
    operation.OnProgress = nullptr;
    // Later callbacks of the operation go to DirectHost, since the GUI host ends with this
    // function.
    operation.SetHost(DirectHost());
    // The window has cleared the error of a cancelled operation; one cancelled
    // after its work had ended keeps its result.
    if (const tillora::Error* error = operation.Error()) {
        // The error is copied before it is cleared, so the thrown value does not depend on what
        // the operation still holds.
        const tillora::Error raised = *error;
        operation.ClearError();
        throw raised;
    }
}

} // namespace tillora
