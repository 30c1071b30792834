/*
 * Wraps Qt's file dialog. ShowFileDialog sets it up from a FileDialogRequest and returns the
 * chosen path together with the filter it was chosen under. FilterSuffix reads the first "*.ext"
 * pattern of a filter, and WithFilterSuffix and ChooseSaveFile use it so that a saved name carries
 * the chosen format's extension.
 */
#include "tool/gui/FileChoice.h"

#include <QFileDialog>
#include <QRegularExpression>

namespace tillora {

QString FilterSuffix(const QString& filter) {
    // Only letters and digits after "*." count, so "*.*" or "*" yields no suffix. The expression
    // is compiled once.
    static const QRegularExpression pattern(QStringLiteral(R"(\*\.([A-Za-z0-9]+))"));
    const QRegularExpressionMatch match = pattern.match(filter);
    return match.hasMatch() ? match.captured(1) : QString();
}

QString WithFilterSuffix(const QString& path, const QString& filter) {
    const QString suffix = FilterSuffix(filter);
    // An empty path (a cancelled dialog) or a filter without an extension passes through
    // unchanged.
    if (path.isEmpty() || suffix.isEmpty() ||
        path.endsWith(QLatin1Char('.') + suffix, Qt::CaseInsensitive))
        return path;
    return path + QLatin1Char('.') + suffix;
}

ChosenFile ShowFileDialog(QWidget* parent, const FileDialogRequest& request) {
    QFileDialog dialog(parent, request.Title, request.Folder, request.Filter);
    dialog.setAcceptMode(request.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!request.DefaultSuffix.isEmpty()) {
        dialog.setDefaultSuffix(request.DefaultSuffix);
    } else if (request.Save) {
        // A name typed without an extension gets the one of the chosen type.
        const auto follow = [&dialog](const QString& filter) {
            dialog.setDefaultSuffix(FilterSuffix(filter));
        };
        follow(request.Filter.section(QStringLiteral(";;"), 0, 0));
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, follow);
    }
    if (!request.FileName.isEmpty())
        dialog.selectFile(request.FileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return {dialog.selectedFiles().constFirst(), dialog.selectedNameFilter()};
}

QString ChooseSaveFile(QWidget* parent, const QString& title, const QString& name,
                       const QString& filter) {
    FileDialogRequest request;
    request.Save = true;
    request.Title = title;
    request.FileName = name;
    request.Filter = filter;
    const ChosenFile chosen = ShowFileDialog(parent, request);
    // Falls back to the requested filter when the dialog reports no selected filter.
    return WithFilterSuffix(chosen.Path, chosen.Filter.isEmpty() ? filter : chosen.Filter);
}

} // namespace tillora
