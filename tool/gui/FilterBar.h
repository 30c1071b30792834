#pragma once
// The bar over an items grid that narrows its rows to one department or
// group: one drop-down per such field, "All" first, the values the page
// holds filled in when it opens.
#ifndef Q_MOC_RUN // moc cannot read the C++20 of the core headers
#include "tool/exchange/FilterFields.h"
#endif

#include <QComboBox>
#include <QWidget>

#include <functional>
#include <vector>

namespace tillora {

class TGridProxy;

// A drop-down that takes its values afresh each time it opens.
class TValueCombo final : public QComboBox {
    Q_OBJECT
public:
    TValueCombo(const MemTable& table, int field, QWidget* parent = nullptr);
    // The table's values (UTF-8), each with its name where NameOf gives
    // one, the chosen one kept.
    void Refill();
    // The value of the current item (UTF-8); empty for "All".
    QString Value() const;
    // The name of a value (Windows-1251 in and out); empty for none.
    std::function<std::string(const std::string& value)> NameOf;
    void showPopup() override;

private:
    const MemTable& table_;
    int field_;
};

class TFilterBar final : public QWidget {
    Q_OBJECT
public:
    TFilterBar(const MemTable& table, std::vector<FilterField> fields, TGridProxy& proxy,
               QWidget* parent = nullptr);

    // Shows only the rows whose field holds `text` (UTF-8; empty: all rows).
    void SetValue(int field, const QString& text);
    TValueCombo* ComboOf(int field) const;
    const std::vector<FilterField>& Fields() const { return fields_; }

private:
    void Apply(int field, const QString& text);

    TGridProxy& proxy_;
    std::vector<FilterField> fields_;
    std::vector<TValueCombo*> combos_;
};

} // namespace tillora
