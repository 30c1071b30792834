#pragma once
// File, "Import price list...": the first rows of a price list, a drop-down
// per field of the page naming the column that fills it, the rows the page
// refuses, and a choice to replace the page's rows or update them by key.
// What it takes goes through the page's own checks (SheetImport); the page
// changes only when the user imports and nothing refused stands in the way.
#ifndef Q_MOC_RUN // moc cannot read the C++20 of the core headers
#include "tool/exchange/ColumnMatch.h"
#include "tool/exchange/Sheet.h"
#include "tool/exchange/SheetImport.h"
#include "tool/pages/BaseFrame.h"
#endif

#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QFormLayout;
class QVBoxLayout;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QRadioButton;
class QTableWidget;

namespace tillora {

class TImportDialog final : public QDialog {
    Q_OBJECT
public:
    using ScratchPage = std::function<std::unique_ptr<TfrmBaseFrame>()>;

    // `scratch` makes an empty page of the same class, set up alike, where
    // the rows are tried first.
    TImportDialog(TfrmBaseFrame& page, Sheet sheet, const QString& fileName, ScratchPage scratch,
                  QWidget* parent = nullptr);

    static constexpr int kPreviewRows = 20;

    QTableWidget* Preview() const { return preview_; }
    // The drop-down of a field (index 0: none, then the sheet's columns).
    QComboBox* ColumnBox(int field) const { return boxes_[static_cast<std::size_t>(field)]; }
    QRadioButton* UpdateByKey() const { return update_; }
    QRadioButton* ReplaceRows() const { return replace_; }
    QCheckBox* SkipRefused() const { return skip_; }
    QListWidget* Problems() const { return problems_; }

    // Tries the rows with the mapping shown and lists what the page refuses.
    ImportReport Check();
    // Check, then on success (or with refused rows skipped) replaces the
    // page's rows by the result and closes. False when it stays open.
    bool Import();

private:
    // The parts the constructor builds.
    QStringList BuildPreview();
    QFormLayout* BuildMapping(const QStringList& titles);
    void AddOptions(QVBoxLayout& layout);
    void MappingChanged();
    // The rows the page would hold, tried on a scratch page.
    std::unique_ptr<TfrmBaseFrame> Try(ImportReport& report);

    TfrmBaseFrame& page_;
    Sheet sheet_;
    ScratchPage scratch_;
    ColumnMapping mapping_;
    QTableWidget* preview_ = nullptr;
    std::vector<QComboBox*> boxes_;
    QRadioButton* update_ = nullptr;
    QRadioButton* replace_ = nullptr;
    QCheckBox* skip_ = nullptr;
    QComboBox* mark_ = nullptr;
    QCheckBox* round_ = nullptr;
    QCheckBox* emptyAsDefault_ = nullptr;
    QCheckBox* padBarcodes_ = nullptr;
    QListWidget* problems_ = nullptr;
    QLabel* summary_ = nullptr;
};

// The price list at `fileName` read, and the dialog shown over `parent`;
// raises tillora::Error when the file cannot be read.
void RunImportDialog(QWidget* parent, TfrmBaseFrame& page, const QString& fileName,
                     TImportDialog::ScratchPage scratch);

// File, "Export...": the page's table as .xlsx, .ods or .csv.
// The names say which keep barcodes as they are.
inline constexpr const char* kExportFilter =
    "Excel workbook, barcodes kept (*.xlsx);;OpenDocument spreadsheet, barcodes kept "
    "(*.ods);;CSV: a spreadsheet that opens it drops barcodes' leading zeros (*.csv)";
inline constexpr const char* kImportFilter =
    "Price lists (*.xlsx *.ods *.csv *.tsv *.txt);;All files (*)";

} // namespace tillora
