/*
 * Builds a dialog that changes prices. Change() reads the mode radios, the amount spin box and the
 * rounding combo into a PriceChange, and Preview() passes it to PreviewPriceChange to refill
 * lines_. LinesModel refers to lines_ rather than copying it, so after each Preview() replaces the
 * vector the model is reset and the table reads it again. Apply() previews once more before
 * ApplyPriceChange, so it applies the lines for the settings shown at that moment, and it tags the
 * page's table only when some row changed.
 */
#include "tool/gui/PriceChangeDialog.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

namespace tillora {

namespace {

// One rounding choice: Text is what the combo shows and Raw is what Change() puts into RoundTo.
// The combo's index picks the entry, so the combo items must be added in this array's order.
struct Step {
    const char* Text;
    std::int64_t Raw;
};
constexpr std::array<Step, 3> kSteps{{{"0.01", 100}, {"0.05", 500}, {"0.10", 1000}}};

} // namespace

// The lines of a preview as a table: code, name, price and the new price (or
// why the row keeps its price).
class TPriceChangeDialog::LinesModel final : public QAbstractTableModel {
public:
    // Holds a reference to the dialog's lines_, not a copy, so each Preview() that assigns a new
    // vector is seen after Reset().
    LinesModel(const std::vector<PriceChangeLine>& lines, QObject* parent)
        : QAbstractTableModel(parent), lines_(lines) {}

    // A full reset with nothing in between: lines_ has already been replaced as a whole, so views
    // must ask rowCount and data again rather than expect row-by-row signals.
    void Reset() {
        beginResetModel();
        endResetModel();
    }
    // A flat table: only the invisible root has rows.
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(lines_.size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 4; }
    // Gives display text only. The last column shows Problem when it is set and After otherwise,
    // so a refused line shows its reason where the new price would be.
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        const PriceChangeLine& line = lines_[static_cast<std::size_t>(index.row())];
        switch (index.column()) {
        case 0:
            return QString::fromStdString(line.Key);
        case 1:
            return QString::fromStdString(line.Name);
        case 2:
            return QString::fromStdString(line.Before);
        default:
            return QString::fromStdString(line.Problem.empty() ? line.After : line.Problem);
        }
    }
    // The four horizontal titles line up with the four columns that columnCount reports. Any other
    // role or orientation goes to the base class.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
            return QAbstractTableModel::headerData(section, orientation, role);
        static const std::array<const char*, 4> titles{"Code", "Name", "Price", "New price"};
        return QString::fromLatin1(titles[static_cast<std::size_t>(section)]);
    }

private:
    const std::vector<PriceChangeLine>& lines_;
};

// Lays out, top to bottom: the scope label, the form, the preview table with stretch 1, the
// summary and the buttons. The preview stays empty until Preview() runs.
TPriceChangeDialog::TPriceChangeDialog(TfrmBaseFrame& page, std::vector<Bookmark> rows,
                                       QWidget* parent)
    : QDialog(parent), page_(page), rows_(std::move(rows)) {
    setObjectName(QStringLiteral("PriceChangeDialog"));
    setWindowTitle(QString::fromStdString(page.Title()) + QStringLiteral(" - Change prices"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(rows_.empty()
                                     ? QStringLiteral("Every row of the page.")
                                     : QStringLiteral("The %1 selected rows.").arg(rows_.size()),
                                 this));
    auto* form = new QFormLayout;
    auto* percent = new QRadioButton(QStringLiteral("By a percentage"), this);
    amount_ = new QRadioButton(QStringLiteral("By an amount"), this);
    // Both radios have this dialog as parent, so they are auto-exclusive, and Change() only needs
    // to test amount_.
    percent->setChecked(true);
    form->addRow(percent, amount_);
    by_ = new QDoubleSpinBox(this);
    // Negative values are allowed. Three decimals are kept until Change() scales them.
    by_->setRange(-100000, 100000);
    by_->setDecimals(3);
    form->addRow(QStringLiteral("Change by"), by_);
    round_ = new QComboBox(this);
    // Items are added in kSteps order, so currentIndex() indexes kSteps directly.
    for (const Step& step : kSteps)
        round_->addItem(QString::fromLatin1(step.Text));
    form->addRow(QStringLiteral("Round to"), round_);
    layout->addLayout(form);

    preview_ = new QTableView(this);
    linesModel_ = new LinesModel(lines_, this);
    preview_->setModel(linesModel_);
    preview_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows of one height: the view measures none of them.
    preview_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    preview_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(preview_, 1);
    summary_ = new QLabel(this);
    layout->addWidget(summary_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    QPushButton* preview =
        buttons->addButton(QStringLiteral("&Preview"), QDialogButtonBox::ActionRole);
    QPushButton* apply = buttons->addButton(QStringLiteral("&Apply"), QDialogButtonBox::AcceptRole);
    connect(preview, &QPushButton::clicked, this, [this] { Preview(); });
    // Apply, then close with accept. The dialog closes even when no row changed, and the count is
    // not used here.
    connect(apply, &QPushButton::clicked, this, [this] {
        Apply();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(640, 520);
}

// By is the spin value times Fixed::kScale, rounded to the nearest raw unit by llround. The index
// is clamped at 0 so an empty combo's -1 cannot index kSteps.
PriceChange TPriceChangeDialog::Change() const {
    PriceChange change;
    change.Percent = !amount_->isChecked();
    change.By = Fixed::FromRaw(std::llround(by_->value() * Fixed::kScale));
    change.RoundTo = kSteps[static_cast<std::size_t>(std::max(0, round_->currentIndex()))].Raw;
    return change;
}

// Lines with a Problem count as staying. For example, 10 lines with 2 problems read "8 prices
// change, 2 stay."
void TPriceChangeDialog::Preview() {
    lines_ = PreviewPriceChange(page_, rows_, Change());
    linesModel_->Reset();
    const auto refused =
        std::count_if(lines_.begin(), lines_.end(),
                      [](const PriceChangeLine& line) { return !line.Problem.empty(); });
    summary_->setText(QStringLiteral("%1 prices change, %2 stay.")
                          .arg(static_cast<qsizetype>(lines_.size()) - refused)
                          .arg(refused));
}

// Returns ApplyPriceChange's count. The table's tag is set to 1 only when that count is positive.
int TPriceChangeDialog::Apply() {
    Preview(); // what is applied is what the settings give now
    const int changed = ApplyPriceChange(page_, lines_);
    if (changed > 0)
        page_.MemTable.SetTag(1);
    return changed;
}

} // namespace tillora
