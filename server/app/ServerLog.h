#pragma once
// The server's log: one line per event, with the time, to a file that never
// grows without bound and to any number of views (the dialog's pane).
#include <QFile>
#include <QString>

#include <functional>
#include <vector>

namespace kassgate {

class ServerLog {
public:
    using Sink = std::function<void(const QString& line)>;

    // When the file would pass this size it becomes FILE.1 (replacing the one
    // before) and FILE starts again empty: the log never takes more than twice it.
    static constexpr qint64 kMaxFileBytes = 1024 * 1024;

    explicit ServerLog(qint64 maxFileBytes = kMaxFileBytes);

    // Appends to path ("-": standard error). False with the reason when it cannot.
    bool OpenFile(const QString& path, QString* error = nullptr);
    void CloseFile();
    void AddSink(Sink sink);

    // Writes "yyyy-MM-ddTHH:mm:ss.zzz line" to the file and hands it to the sinks.
    void Write(const QString& line);

private:
    void Rotate();

    qint64 maxFileBytes_;
    QFile file_;
    QString path_;
    std::vector<Sink> sinks_;
};

} // namespace kassgate
