#include "tool/api/ConsoleFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tillora {

namespace {

constexpr const char* kIndex = "index.html";

std::string ContentTypeOf(const QString& name) {
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffix == "html")
        return "text/html; charset=utf-8";
    if (suffix == "js")
        return "text/javascript; charset=utf-8";
    if (suffix == "css")
        return "text/css; charset=utf-8";
    if (suffix == "svg")
        return "image/svg+xml";
    if (suffix == "png")
        return "image/png";
    return "application/octet-stream";
}

} // namespace

const std::vector<std::pair<std::string, std::string>>& ConsoleFiles::SecurityHeaders() {
    // Scripts, styles, pictures and requests from this server only; no
    // plugin, no form sent elsewhere, no <base>, and no page may frame it.
    static const std::vector<std::pair<std::string, std::string>> headers{
        {"Content-Security-Policy",
         "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
         "connect-src 'self'; form-action 'none'; base-uri 'none'; frame-ancestors 'none'"},
        {"X-Content-Type-Options", "nosniff"},
        {"Referrer-Policy", "no-referrer"},
        {"X-Frame-Options", "DENY"},
        {"Cache-Control", "no-cache"},
    };
    return headers;
}

ConsoleFiles::ConsoleFiles(const std::string& folder) {
    const QDir dir(QString::fromStdString(folder));
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        ConsoleFile entry{ContentTypeOf(name), file.readAll().toStdString()};
        const std::string path =
            name == QLatin1String(kIndex) ? std::string("/") : "/console/" + name.toStdString();
        files_.emplace(path, std::move(entry));
    }
}

const ConsoleFile* ConsoleFiles::Find(const std::string& path) const {
    // Only the names read at the start: nothing of the path reaches a file name.
    const auto found = files_.find(path);
    return found == files_.end() ? nullptr : &found->second;
}

} // namespace tillora
