#pragma once
// The window's file dialogs: what a command asks for and what the user chose,
// so that a file saved in a chosen format is named as that format.
#include <QString>

class QWidget;

namespace tillora {

// A file dialog as the file commands open it.
struct FileDialogRequest {
    bool Save = false;
    QString Title;
    QString Folder;   // initial folder; empty for the current one
    QString FileName; // offered name
    QString Filter;   // ";;"-separated Qt filters
    // The extension a name typed without one gets (the table files' "CSV");
    // empty: the chosen filter's.
    QString DefaultSuffix;
};

// The file chosen and the filter it was chosen under; an empty path when
// the dialog was cancelled.
struct ChosenFile {
    QString Path;
    QString Filter;
};

// The extension of a Qt filter: that of its first pattern ("xlsx" of
// "Excel workbook (*.xlsx)"); empty for a filter of every file.
QString FilterSuffix(const QString& filter);

// `path` as a file of the chosen filter: a name that does not end in the
// filter's extension (in either letter case) gets it, so that "prices" saved
// as an Excel workbook is "prices.xlsx" and "prices.csv" is
// "prices.csv.xlsx". A filter without an extension leaves the path alone.
QString WithFilterSuffix(const QString& path, const QString& filter);

// Qt's file dialog over `parent` for a request.
ChosenFile ShowFileDialog(QWidget* parent, const FileDialogRequest& request);

// A file to save in one format (a PDF): Qt's save dialog, the name given the
// format's extension. Empty when cancelled.
QString ChooseSaveFile(QWidget* parent, const QString& title, const QString& name,
                       const QString& filter);

} // namespace tillora
