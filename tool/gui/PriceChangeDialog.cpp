#include "tool/gui/PriceChangeDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <array>
#include <cmath>

namespace tillora {

namespace {

struct Step {
    const char* Text;
    std::int64_t Raw;
};
constexpr std::array<Step, 3> kSteps{{{"0.01", 100}, {"0.05", 500}, {"0.10", 1000}}};

} // namespace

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
    percent->setChecked(true);
    form->addRow(percent, amount_);
    by_ = new QDoubleSpinBox(this);
    by_->setRange(-100000, 100000);
    by_->setDecimals(3);
    form->addRow(QStringLiteral("Change by"), by_);
    round_ = new QComboBox(this);
    for (const Step& step : kSteps)
        round_->addItem(QString::fromLatin1(step.Text));
    form->addRow(QStringLiteral("Round to"), round_);
    layout->addLayout(form);

    preview_ = new QTableWidget(0, 4, this);
    preview_->setHorizontalHeaderLabels({QStringLiteral("Code"), QStringLiteral("Name"),
                                         QStringLiteral("Price"), QStringLiteral("New price")});
    preview_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    preview_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(preview_, 1);
    summary_ = new QLabel(this);
    layout->addWidget(summary_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    QPushButton* preview =
        buttons->addButton(QStringLiteral("&Preview"), QDialogButtonBox::ActionRole);
    QPushButton* apply = buttons->addButton(QStringLiteral("&Apply"), QDialogButtonBox::AcceptRole);
    connect(preview, &QPushButton::clicked, this, [this] { Preview(); });
    connect(apply, &QPushButton::clicked, this, [this] {
        Apply();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(640, 520);
}

PriceChange TPriceChangeDialog::Change() const {
    PriceChange change;
    change.Percent = !amount_->isChecked();
    change.By = Fixed::FromRaw(std::llround(by_->value() * Fixed::kScale));
    change.RoundTo = kSteps[static_cast<std::size_t>(std::max(0, round_->currentIndex()))].Raw;
    return change;
}

void TPriceChangeDialog::Preview() {
    lines_ = PreviewPriceChange(page_, rows_, Change());
    preview_->setRowCount(static_cast<int>(lines_.size()));
    int refused = 0;
    for (int r = 0; r < static_cast<int>(lines_.size()); ++r) {
        const PriceChangeLine& line = lines_[static_cast<std::size_t>(r)];
        const QString after = line.Problem.empty() ? QString::fromStdString(line.After)
                                                   : QString::fromStdString(line.Problem);
        refused += line.Problem.empty() ? 0 : 1;
        const std::array<QString, 4> cells{QString::fromStdString(line.Key),
                                           QString::fromStdString(line.Name),
                                           QString::fromStdString(line.Before), after};
        for (int c = 0; c < 4; ++c)
            preview_->setItem(r, c, new QTableWidgetItem(cells[static_cast<std::size_t>(c)]));
    }
    summary_->setText(QStringLiteral("%1 prices change, %2 stay.")
                          .arg(static_cast<int>(lines_.size()) - refused)
                          .arg(refused));
}

int TPriceChangeDialog::Apply() {
    Preview(); // what is applied is what the settings give now
    const int changed = ApplyPriceChange(page_, lines_);
    if (changed > 0)
        page_.MemTable.SetTag(1);
    return changed;
}

} // namespace tillora
