#pragma once
// The modal progress window of a background operation: it starts the
// operation when shown, shows its status texts, closes when the operation
// ends, and cancels it when closed before.
#ifndef Q_MOC_RUN
#include "tool/operations/ProgressMeter.h"
#endif

#include <QDialog>

#include <cstddef>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QThread;

namespace tillora {

class TSmProgressThread;

class TSmallProgressForm : public QDialog {
    Q_OBJECT
public:
    explicit TSmallProgressForm(QWidget* parent = nullptr);

    // The operation and the thread that runs its Execute; both may be null
    // (the window then closes at once). Neither is owned.
    void SetThread(TSmProgressThread* operation, QThread* worker);
    // The rows the operation works through, when known: the bar then fills
    // and the time left is shown. One status text is one row.
    void SetTotal(std::size_t rows);
    // The page the operation works for, shown above its status.
    void SetPageName(const std::string& name);

    QLabel* lPage = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* eStat = nullptr;
    QProgressBar* pbRows = nullptr;
    QLabel* lRows = nullptr;
    QPushButton* btnCancel = nullptr;

public slots:
    // Every way of closing the window ends here (Cancel, the close box, Esc,
    // the end of the operation).
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void FormCloseQuery();
    void ShowStatus(const std::string& text);

    TSmProgressThread* Thread = nullptr;
    QThread* worker_ = nullptr;
    bool started_ = false;
    bool closing_ = false;
    std::size_t total_ = 0;
    std::optional<TProgressMeter> meter_;
};

// Waits on the calling (GUI) thread until `worker` has ended, serving the
// calls the worker hands to this thread meanwhile; user input waits.
void WaitForThreadEnd(QThread& worker);

// Runs `operation` under a progress window titled `caption` and returns once
// its thread has ended. Raises the error the operation ended with as a
// tillora::Error after the window has closed; a cancelled operation reports
// nothing. Status texts and completion calls of the operation run on the GUI
// thread.
// What the progress window shows beside the operation's own status texts.
struct ProgressDetails {
    std::string PageName;  // UTF-8; none when empty
    std::size_t Total = 0; // the rows the operation works through, 0 when not known
};

void RunWithProgress(TSmProgressThread& operation, const std::string& caption,
                     QWidget* parent = nullptr, const ProgressDetails& details = {});

} // namespace tillora
