#pragma once
// What a command prints for programs: with --json, one JSON document on
// standard output and nothing else there; and the usage error a command
// finds only once its page is open (exit 2, as CLI11's own).
#include "tool/data/Error.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <ostream>

namespace tillora {

class EUsage : public Error {
public:
    using Error::Error;
};

inline void PrintJson(std::ostream& out, const QJsonObject& document) {
    out << QJsonDocument(document).toJson(QJsonDocument::Indented).toStdString() << std::flush;
}

} // namespace tillora
