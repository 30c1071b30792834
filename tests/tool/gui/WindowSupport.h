#pragma once
// What the window tests share: the settings file that names a server, the
// tab of a page, the progress windows shown, and items to fill a page with.
#ifndef Q_MOC_RUN // moc cannot read the C++20 of the core headers
#include "sim/PtySimulator.h"
#endif
#include "tool/gui/Main.h"
#include "tool/gui/SmallProgressForm.h"

#include <QApplication>
#include <QEvent>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>

#include <QPushButton>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace tillora::test {

// A settings file in `dir` naming the server at 127.0.0.1:`port`.
inline QString WriteServerSettings(const QTemporaryDir& dir, const QString& name, quint16 port) {
    const QString ini = dir.filePath(name);
    QSettings settings(ini, QSettings::IniFormat);
    settings.setValue("SETTINGS/ServerIP", "127.0.0.1");
    settings.setValue("SETTINGS/ServerPort", port);
    return ini;
}

// Makes the tab titled `title` the window's current one.
inline void ShowTab(TfmMain& window, const QString& title) {
    for (int i = 0; i < window.pcFrames->count(); ++i)
        if (window.pcFrames->tabText(i) == title)
            window.pcFrames->setCurrentIndex(i);
}

// Records the progress windows that were shown and hidden.
class ProgressWatcher final : public QObject {
public:
    QStringList Captions;
    int Hidden = 0;

    ProgressWatcher() { qApp->installEventFilter(this); }
    ~ProgressWatcher() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* object, QEvent* event) override {
        if (auto* form = qobject_cast<TSmallProgressForm*>(object)) {
            if (event->type() == QEvent::Show)
                Captions << form->windowTitle();
            else if (event->type() == QEvent::Hide)
                ++Hidden;
        }
        return false;
    }
};

// Presses Cancel in the progress window once the simulated register has
// served `frames` frames, from a thread of its own while the window runs the
// operation. Cancelled() after Join(): whether it found a window to cancel.
class CancelAfterFrames {
public:
    CancelAfterFrames(ecrsim::PtySimulator& ecr, int frames)
        : thread_([this, &ecr, frames] {
              if (!ecr.WaitForFrames(frames, std::chrono::seconds(60)))
                  return;
              QMetaObject::invokeMethod(
                  qApp,
                  [this] {
                      if (auto* form = qobject_cast<TSmallProgressForm*>(
                              QApplication::activeModalWidget())) {
                          cancelled_ = true;
                          form->btnCancel->click();
                      }
                  },
                  Qt::QueuedConnection);
          }) {}
    ~CancelAfterFrames() { Join(); }
    CancelAfterFrames(const CancelAfterFrames&) = delete;
    CancelAfterFrames& operator=(const CancelAfterFrames&) = delete;

    void Join() {
        if (thread_.joinable())
            thread_.join();
    }
    bool Cancelled() const { return cancelled_; }

private:
    std::atomic<bool> cancelled_ = false;
    std::thread thread_;
};

// Fills an items table with `count` items in an order of their own (not by
// PLU): prices from 0.05 to 99.95, departments 1 to 5, groups 1 to 3.
inline void FillItems(MemTable& table, int count) {
    table.DisableControls();
    for (int i = 0; i < count; ++i) {
        const int plu = (i * 7919) % count + 1;
        table.Append();
        table.FieldByName("PLU").SetAsInteger(plu);
        table.FieldByName("Name").SetText("Item " + std::to_string(plu));
        table.FieldByName("Prc").SetText(std::to_string(plu % 100) + "." +
                                         std::to_string(plu % 10) + "5");
        table.FieldByName("Stn").SetAsInteger(plu % 5 + 1);
        table.FieldByName("Grp").SetAsInteger(plu % 3 + 1);
        table.Post();
    }
    table.EnableControls();
}

} // namespace tillora::test
