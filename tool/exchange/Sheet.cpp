#include "tool/exchange/Sheet.h"

#include "tool/data/Error.h"
#include "tool/exchange/DelimitedText.h"
#include "tool/exchange/Spreadsheets.h"

#include <QFile>
#include <QFileInfo>
#include <fmt/format.h>

#include <algorithm>

namespace tillora {

namespace {

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool HoldsAnything(const SheetRow& row) {
    return std::any_of(row.Cells.begin(), row.Cells.end(),
                       [](const std::string& cell) { return !Trimmed(cell).empty(); });
}

QByteArray ReadWhole(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        throw Error(
            fmt::format("Cannot open file \"{}\". {}", path, file.errorString().toStdString()));
    QByteArray data = file.read(SheetLimits::kMaxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        throw Error(
            fmt::format("Cannot open file \"{}\". {}", path, file.errorString().toStdString()));
    if (data.size() > SheetLimits::kMaxBytes)
        throw Error(fmt::format("{}: the file is larger than {} MB.", path,
                                SheetLimits::kMaxBytes / (1024 * 1024)));
    return data;
}

} // namespace

Sheet SheetFromRows(std::vector<SheetRow> rows) {
    Sheet sheet;
    auto row = std::find_if(rows.begin(), rows.end(), HoldsAnything);
    if (row == rows.end())
        return sheet;
    sheet.HeaderNumber = row->Number;
    for (const std::string& cell : row->Cells)
        sheet.Header.push_back(Trimmed(cell));
    for (++row; row != rows.end(); ++row) {
        if (!HoldsAnything(*row))
            continue;
        while (!row->Cells.empty() && row->Cells.back().empty())
            row->Cells.pop_back();
        sheet.Rows.push_back(std::move(*row));
    }
    return sheet;
}

Sheet ReadSheet(const std::string& path, const SheetOptions& options) {
    const QString suffix = QFileInfo(QString::fromStdString(path)).suffix().toLower();
    if (suffix == u"xlsx" || suffix == u"xlsm")
        return ReadXlsx(path, options.SheetName);
    if (suffix == u"ods")
        return ReadOds(path, options.SheetName);
    if (suffix == u"xls")
        throw Error(fmt::format("{}: the old Excel format (.xls) is not read; save the sheet as "
                                ".xlsx, .ods or .csv.",
                                path));
    const QByteArray data = ReadWhole(path);
    try {
        return ReadDelimitedText(
            std::string_view(data.constData(), static_cast<std::size_t>(data.size())), options,
            suffix == u"tsv" || suffix == u"tab");
    } catch (const Error& e) {
        throw Error(fmt::format("{}: {}", path, e.what()));
    }
}

} // namespace tillora
