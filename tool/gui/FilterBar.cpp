/*
 * TValueCombo lists "All" and then the non-empty values one table field holds. Each item's data is
 * the value in UTF-8, while its shown text may add a name from NameOf, and the combo refills
 * itself each time it opens. TFilterBar puts a labelled combo in a row for each FilterField.
 * Whenever a combo's index changes, the bar converts the combo's value back to Windows-1251 and
 * hands it to the proxy's filter for that field.
 */
#include "tool/gui/FilterBar.h"

#include "common/Cp1251.h"
#include "tool/gui/GridProxy.h"
#include "tool/gui/MemTableModel.h"

#include <QHBoxLayout>
#include <QLabel>

namespace tillora {

namespace {

const QString kAll = QStringLiteral("All");

} // namespace

TValueCombo::TValueCombo(const MemTable& table, int field, QWidget* parent)
    : QComboBox(parent), table_(table), field_(field) {
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    setMinimumContentsLength(6);
    addItem(kAll);
}

void TValueCombo::Refill() {
    const QString chosen = Value();
    // Blocked so that clearing and refilling emit no currentIndexChanged, which would send passing
    // values such as "All" to the filter.
    const QSignalBlocker blocker(this);
    clear();
    addItem(kAll);
    if (table_.Active())
        for (const std::string& value : FieldValues(table_, field_)) {
            if (value.empty())
                continue;
            // The shown text is the value and its name, two spaces apart: value "12" named "Bread"
            // shows "12  Bread". The item's data stays "12", so findData matches on the value
            // alone.
            const std::string name = NameOf ? NameOf(value) : std::string();
            const QString text = QString::fromStdString(cp1251::ToUtf8(value));
            addItem(name.empty() ? text
                                 : text + QStringLiteral("  ") +
                                       QString::fromStdString(cp1251::ToUtf8(name)),
                    text);
        }
    // An empty choice means "All" at index 0. A chosen value the table no longer holds is
    // appended, so the filter in force stays visible.
    const int at = chosen.isEmpty() ? 0 : findData(chosen);
    if (at >= 0) {
        setCurrentIndex(at);
    } else { // the value is gone from the page: still the filter
        addItem(chosen, chosen);
        setCurrentIndex(count() - 1);
    }
}

QString TValueCombo::Value() const {
    return currentIndex() > 0 ? currentData().toString() : QString();
}

void TValueCombo::showPopup() {
    Refill();
    QComboBox::showPopup();
}

TFilterBar::TFilterBar(const MemTable& table, std::vector<FilterField> fields, TGridProxy& proxy,
                       QWidget* parent)
    : QWidget(parent), proxy_(proxy), fields_(std::move(fields)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->addWidget(new QLabel(QStringLiteral("Show:"), this));
    for (const FilterField& filter : fields_) {
        auto* label = new QLabel(QString::fromStdString(filter.Title), this);
        auto* combo = new TValueCombo(table, filter.Field, this);
        combo->setObjectName(QStringLiteral("Filter") + QString::fromStdString(filter.Title));
        label->setBuddy(combo);
        layout->addWidget(label);
        layout->addWidget(combo);
        combos_.push_back(combo);
        connect(combo, &QComboBox::currentIndexChanged, this,
                [this, combo, field = filter.Field] { Apply(field, combo->Value()); });
    }
    layout->addStretch(1);
}

// fields_ and combos_ are filled together in the constructor, so the same index names a field and
// its combo.
TValueCombo* TFilterBar::ComboOf(int field) const {
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].Field == field)
            return combos_[i];
    return nullptr;
}

void TFilterBar::SetValue(int field, const QString& text) {
    TValueCombo* combo = ComboOf(field);
    if (combo == nullptr)
        return;
    // Refill runs with signals blocked, so only the setCurrentIndex below can emit. When the index
    // changes, the filter is applied once through the signal and once more by the call after it.
    combo->Refill();
    int at = text.isEmpty() ? 0 : combo->findData(text);
    if (at < 0) {
        combo->addItem(text, text);
        at = combo->count() - 1;
    }
    combo->setCurrentIndex(at);
    Apply(field, text); // also when the index stayed
}

void TFilterBar::Apply(int field, const QString& text) {
    // A text that cannot be converted to Windows-1251 is passed on as an empty string.
    proxy_.SetFilter(field, cp1251::FromUtf8(text.toStdString()).value_or(std::string()));
}

} // namespace tillora
