#include "server/app/ServerLog.h"

#include <QDateTime>

#include <cstdio>

namespace kassgate {

ServerLog::ServerLog(qint64 maxFileBytes) : maxFileBytes_(maxFileBytes) {}

bool ServerLog::OpenFile(const QString& path, QString* error) {
    CloseFile();
    const bool opened =
        path == QLatin1String("-")
            ? file_.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered)
            : (file_.setFileName(path), file_.open(QIODevice::WriteOnly | QIODevice::Append));
    if (!opened) {
        if (error)
            *error = file_.errorString();
        return false;
    }
    path_ = path;
    return true;
}

void ServerLog::CloseFile() {
    file_.close();
    path_.clear();
}

void ServerLog::AddSink(Sink sink) {
    sinks_.push_back(std::move(sink));
}

void ServerLog::Write(const QString& line) {
    // Nobody reads the line: the time stamp alone would cost more than relaying
    // a command takes.
    if (!file_.isOpen() && sinks_.empty())
        return;
    const QString stamped =
        QDateTime::currentDateTime().toString(Qt::ISODateWithMs) + QLatin1Char(' ') + line;
    if (file_.isOpen()) {
        const QByteArray bytes = stamped.toUtf8() + '\n';
        if (path_ != QLatin1String("-") && file_.size() + bytes.size() > maxFileBytes_)
            Rotate();
        file_.write(bytes);
        file_.flush();
    }
    for (const Sink& sink : sinks_)
        sink(stamped);
}

void ServerLog::Rotate() {
    file_.close();
    const QString older = path_ + QStringLiteral(".1");
    QFile::remove(older);
    QFile::rename(path_, older);
    // When the old file cannot be moved aside it is started again all the same.
    file_.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

} // namespace kassgate
