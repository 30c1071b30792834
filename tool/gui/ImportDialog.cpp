/*
 * Runs the price-list import dialog. The constructor shows the first sheet rows, one column
 * drop-down per field of the page's table, and the import options. Both Check and Import call Try,
 * which imports the sheet into a fresh scratch page, so the real page only changes when Import
 * copies the scratch table back. The drop-downs edit `mapping_` and Try reads it. The key field
 * must have a column before any trial runs, and MappingChanged keeps the summary asking for it
 * until it has one.
 */
#include "tool/gui/ImportDialog.h"

#include "common/Cp1251.h"
#include "tool/data/Error.h"
#include "tool/data/QtText.h"
#include "tool/data/TableFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>
#include <fmt/format.h>

namespace tillora {

namespace {

// The columns a mapping would take when nothing matches by name.
ColumnMapping EmptyMapping(const MemTable& table, std::size_t columns) {
    // A value of -1 means "no column" for a field and "no field" for a column, in both directions.
    ColumnMapping mapping;
    mapping.FieldOfColumn.assign(columns, -1);
    mapping.ColumnOfField.assign(static_cast<std::size_t>(table.FieldCount()), -1);
    // A table without a key (a negative KeyField) is treated as keyed by its first field, so a
    // KeyField of -1 becomes 0.
    mapping.KeyField = std::max(table.KeyField(), 0);
    return mapping;
}

} // namespace

TImportDialog::TImportDialog(TfrmBaseFrame& page, Sheet sheet, const QString& fileName,
                             ScratchPage scratch, QWidget* parent)
    : QDialog(parent), page_(page), sheet_(std::move(sheet)), scratch_(std::move(scratch)) {
    setObjectName(QStringLiteral("ImportDialog"));
    setWindowTitle(Qs(page.Title()) + QStringLiteral(" - Import price list"));
    auto* layout = new QVBoxLayout(this);
    QString about = QFileInfo(fileName).fileName();
    if (!sheet_.Notes.empty())
        about += QStringLiteral(" (") + Qs(sheet_.Notes) + QStringLiteral(")");
    // For example, "prices.xlsx (notes): 120 rows", where the count covers the whole sheet, not
    // just the preview.
    about += QStringLiteral(": %1 rows").arg(sheet_.Rows.size());
    layout->addWidget(new QLabel(about, this));

    // The steps must run in this order. BuildMapping fills `mapping_`, whose KeyField AddOptions
    // reads. MappingChanged at the end needs `summary_` and `problems_` to exist already.
    const QStringList titles = BuildPreview();
    layout->addWidget(preview_, 2);
    layout->addLayout(BuildMapping(titles));
    AddOptions(*layout);

    summary_ = new QLabel(this);
    layout->addWidget(summary_);
    problems_ = new QListWidget(this);
    problems_->setObjectName(QStringLiteral("Problems"));
    layout->addWidget(problems_, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    QPushButton* check = buttons->addButton(QStringLiteral("&Check"), QDialogButtonBox::ActionRole);
    QPushButton* import =
        buttons->addButton(QStringLiteral("&Import"), QDialogButtonBox::AcceptRole);
    // The Import button has AcceptRole, but only the rejected signal is connected. The dialog
    // closes on Import only when Import itself calls accept.
    connect(check, &QPushButton::clicked, this, [this] { Check(); });
    connect(import, &QPushButton::clicked, this, [this] { Import(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(760, 640);
    MappingChanged();
}

// The first rows of the sheet as they are; returns the column titles.
QStringList TImportDialog::BuildPreview() {
    preview_ = new QTableWidget(this);
    preview_->setObjectName(QStringLiteral("Preview"));
    preview_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The preview is capped at kPreviewRows: 5 sheet rows show 5, and 500 show 20.
    const int shown = std::min<int>(kPreviewRows, static_cast<int>(sheet_.Rows.size()));
    preview_->setColumnCount(static_cast<int>(sheet_.Header.size()));
    preview_->setRowCount(shown);
    QStringList titles;
    for (const std::string& h : sheet_.Header)
        titles << Qs(h);
    preview_->setHorizontalHeaderLabels(titles);
    for (int r = 0; r < shown; ++r) {
        const SheetRow& row = sheet_.Rows[static_cast<std::size_t>(r)];
        preview_->setVerticalHeaderItem(r, new QTableWidgetItem(QString::number(row.Number)));
        // Cells past the header's width are not shown, and shorter rows leave their trailing cells
        // empty.
        for (std::size_t c = 0; c < row.CellCount() && c < sheet_.Header.size(); ++c)
            preview_->setItem(r, static_cast<int>(c), new QTableWidgetItem(Qs(row.Cell(c))));
    }
    return titles;
}

// A field's column, chosen among the sheet's `titles`, for each field.
QFormLayout* TImportDialog::BuildMapping(const QStringList& titles) {
    const MemTable& table = page_.MemTable;
    try {
        mapping_ = MatchColumns(table, page_.Columns(), sheet_.Header);
    } catch (const Error&) {
        // MatchColumns throws when the sheet cannot be matched. The fallback leaves every field
        // unmapped, including the key.
        mapping_ = EmptyMapping(table, sheet_.Header.size()); // the user maps the key below
    }
    auto* form = new QFormLayout;
    for (int field = 0; field < table.FieldCount(); ++field) {
        auto* box = new QComboBox(this);
        box->setObjectName(Qs("Column" + table.FieldDefAt(field).Name));
        box->addItem(field == mapping_.KeyField ? QStringLiteral("(choose a column)")
                                                : QStringLiteral("(the page's default)"));
        box->addItems(titles);
        // Item 0 is the "none" entry, so column c sits at index c+1 and an unmapped -1 shows as
        // index 0.
        box->setCurrentIndex(mapping_.ColumnOfField[static_cast<std::size_t>(field)] + 1);
        connect(box, &QComboBox::currentIndexChanged, this, [this, field](int index) {
            // Index 0 becomes -1, which unmaps the field.
            MapColumn(mapping_, field, index - 1);
            // A column taken from another field leaves that one without.
            for (std::size_t f = 0; f < boxes_.size(); ++f) {
                // The blocker stops setCurrentIndex from firing this same handler again for every
                // box being resynchronised.
                const QSignalBlocker quiet(boxes_[f]);
                boxes_[f]->setCurrentIndex(mapping_.ColumnOfField[f] + 1);
            }
            MappingChanged();
        });
        QString label = Qs(table.FieldDefAt(field).Name);
        // When several columns name this field, the last one with a non-empty title gives the
        // label; otherwise the field's name is used.
        for (const ColumnDef& column : page_.Columns())
            if (column.FieldName == table.FieldDefAt(field).Name && !column.Title.empty())
                label = Qs(column.Title);
        form->addRow(label, box);
        boxes_.push_back(box);
    }
    return form;
}

// How the rows are taken: update or replace, and the command line's options.
void TImportDialog::AddOptions(QVBoxLayout& layout) {
    const MemTable& table = page_.MemTable;
    // This reads `mapping_.KeyField`, so it relies on BuildMapping having run first.
    const QString key = Qs(table.FieldDefAt(mapping_.KeyField).Name);
    // Updating is the default: replacing drops every row the list lacks.
    update_ = new QRadioButton(
        QStringLiteral("Update the rows by %1 (the columns given), add the others").arg(key), this);
    update_->setObjectName(QStringLiteral("UpdateByKey"));
    replace_ = new QRadioButton(QStringLiteral("Replace the page's rows"), this);
    replace_->setObjectName(QStringLiteral("ReplaceRows"));
    update_->setChecked(true);
    layout.addWidget(update_);
    layout.addWidget(replace_);
    skip_ = new QCheckBox(QStringLiteral("Leave the refused rows out"), this);
    layout.addWidget(skip_);
    auto* taking = new QFormLayout;
    mark_ = new QComboBox(this);
    mark_->setObjectName(QStringLiteral("DecimalMark"));
    // Try casts the current index straight to ImportRules::Mark, so these items' order must match
    // that enum's order.
    mark_->addItems({QStringLiteral("decided per column (--decimal not given)"),
                     QStringLiteral("point (--decimal point)"),
                     QStringLiteral("comma (--decimal comma)")});
    taking->addRow(QStringLiteral("Decimal mark of numbers written as text"), mark_);
    layout.addLayout(taking);
    round_ = new QCheckBox(
        QStringLiteral("Round prices with more decimals than the ECR holds half up (--round)"),
        this);
    round_->setObjectName(QStringLiteral("Round"));
    emptyAsDefault_ = new QCheckBox(
        QStringLiteral("An empty cell takes the page's default (--empty-as-default)"), this);
    emptyAsDefault_->setObjectName(QStringLiteral("EmptyAsDefault"));
    padBarcodes_ = new QCheckBox(
        QStringLiteral("Put back the zeros a spreadsheet dropped from barcodes (--pad-barcodes)"),
        this);
    padBarcodes_->setObjectName(QStringLiteral("PadBarcodes"));
    for (QCheckBox* box : {round_, emptyAsDefault_, padBarcodes_})
        layout.addWidget(box);
}

void TImportDialog::MappingChanged() {
    problems_->clear();
    // The key is mapped when its field has a column index of 0 or more; if not, the summary names
    // the key field to choose.
    const bool keyGiven = mapping_.ColumnOfField[static_cast<std::size_t>(mapping_.KeyField)] >= 0;
    summary_->setText(keyGiven ? QString()
                               : QStringLiteral("Choose the column of %1.")
                                     .arg(Qs(page_.MemTable.FieldDefAt(mapping_.KeyField).Name)));
}

std::unique_ptr<TfrmBaseFrame> TImportDialog::Try(ImportReport& report) {
    // Each call makes a new scratch page. In update mode the page's current rows are copied in
    // first, through a write/read round trip, so sheet rows can update them by key. In replace
    // mode the scratch page starts empty.
    std::unique_ptr<TfrmBaseFrame> trial = scratch_();
    const bool update = update_->isChecked();
    if (update)
        TableFile::Read(trial->MemTable, TableFile::Write(page_.MemTable));
    ImportRules options;
    options.Mode = update ? ImportMode::UpdateByKey : ImportMode::Replace;
    options.Decimal = static_cast<ImportRules::Mark>(mark_->currentIndex());
    options.Round = round_->isChecked();
    options.EmptyAsDefault = emptyAsDefault_->isChecked();
    options.PadBarcodes = padBarcodes_->isChecked();
    // Any earlier content of `report` is overwritten.
    report = ImportSheet(*trial, sheet_, mapping_, options);
    return trial;
}

ImportReport TImportDialog::Check() {
    ImportReport report;
    problems_->clear();
    // With the key unmapped nothing is tried. The report carries a single problem whose text is
    // the summary's request for the key column.
    if (mapping_.ColumnOfField[static_cast<std::size_t>(mapping_.KeyField)] < 0) {
        MappingChanged();
        report.Problems.push_back({0, {}, summary_->text().toStdString()});
        return report;
    }
    // The trial page is discarded; only the report is used here.
    Try(report);
    for (const ImportProblem& problem : report.Problems)
        problems_->addItem(Qs(DescribeProblem(problem)));
    // For example, "3 rows to add, 5 to update, 2 refused."
    summary_->setText(QStringLiteral("%1 rows to add, %2 to update, %3 refused.")
                          .arg(report.Added)
                          .arg(report.Updated)
                          .arg(report.Problems.size()));
    return report;
}

bool TImportDialog::Import() {
    ImportReport report;
    if (mapping_.ColumnOfField[static_cast<std::size_t>(mapping_.KeyField)] < 0) {
        Check();
        return false;
    }
    std::unique_ptr<TfrmBaseFrame> trial = Try(report);
    // Refused rows block the import unless the skip box is ticked. Check runs the trial again to
    // list them, and the dialog stays open.
    if (!report.Problems.empty() && !skip_->isChecked()) {
        Check();
        return false;
    }
    // A pending edit is posted before the table's contents are replaced by the trial's rows.
    if (page_.MemTable.Editing())
        page_.MemTable.Post();
    // The scratch table's rows replace the page's own through the same write/read round trip.
    TableFile::Read(page_.MemTable, TableFile::Write(trial->MemTable));
    page_.MemTable.SetTag(1); // changed since the file was saved
    accept();
    return true;
}

void RunImportDialog(QWidget* parent, TfrmBaseFrame& page, const QString& fileName,
                     TImportDialog::ScratchPage scratch) {
    // An empty header is rejected before the dialog is built, because the mapping and the preview
    // both depend on the header's columns.
    Sheet sheet = ReadSheet(fileName.toStdString(), {});
    if (sheet.Header.empty())
        throw Error(fmt::format("{}: the sheet is empty.", fileName.toStdString()));
    TImportDialog dialog(page, std::move(sheet), fileName, std::move(scratch), parent);
    // The dialog is modal, and the page changes only if Import succeeded inside it.
    dialog.exec();
}

} // namespace tillora
