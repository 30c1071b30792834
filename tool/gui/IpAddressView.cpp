#include "tool/gui/IpAddressView.h"

#include <QAbstractItemModel>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <array>
#include <utility>

namespace tillora {

namespace {

// Qt's "0" is Delphi's "9": a digit or a blank; the blank is a space.
constexpr const char* kInputMask = "000.000.000.000; ";

} // namespace

// The widget names each field had in the first version of the form.
constexpr std::array<std::pair<const char*, const char*>, TfrmFrameIpAddress::kAddressCount>
    kWidgetNames{{{"eIPAddress", "Label9"},
                  {"eSubnetmask", "Label10"},
                  {"eGateway", "Label11"},
                  {"eDNS", "Label12"},
                  {"eSecDNS", "Label13"}}};

TIpAddressView::TIpAddressView(TfrmFrameIpAddress& page, QAbstractItemModel& table, QWidget* parent)
    : QWidget(parent), page_(page) {
    setObjectName("Panel2");
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    auto* grid = new QGridLayout;
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    for (std::size_t i = 0; i < edits_.size(); ++i) {
        const TfrmFrameIpAddress::AddressField& field = TfrmFrameIpAddress::kAddressFields[i];
        const int row = static_cast<int>(i);
        auto* label = new QLabel(QString::fromLatin1(field.Caption), this);
        label->setObjectName(QString::fromLatin1(kWidgetNames[i].second));
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(kWidgetNames[i].first));
        edit->setFont(font);
        edit->setInputMask(QString::fromLatin1(kInputMask));
        edit->setMaxLength(static_cast<int>(TfrmFrameIpAddress::kMaskLength));
        edit->setFixedWidth(QFontMetrics(font).horizontalAdvance(QString(18, QChar('0'))));
        label->setBuddy(edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        edits_[i] = edit;
        // The text as the mask shows it, blanks as spaces.
        connect(edit, &QLineEdit::textEdited, this, [this, i, edit] {
            // The edit shows what it gives the page: the table's change is not shown back.
            const ScopedFlag giving(giving_);
            page_.SetAddress(i, edit->displayText().toStdString());
        });
    }
    grid->setColumnStretch(2, 1);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(grid);
    outer->addStretch(1);

    ShowPage();
    connect(&table, &QAbstractItemModel::dataChanged, this, &TIpAddressView::ShowPage);
    connect(&table, &QAbstractItemModel::modelReset, this, &TIpAddressView::ShowPage);
    connect(&table, &QAbstractItemModel::rowsInserted, this, &TIpAddressView::ShowPage);
}

// An edit that already shows its text keeps its cursor.
void TIpAddressView::ShowPage() {
    if (giving_)
        return;
    for (std::size_t i = 0; i < edits_.size(); ++i) {
        const QString text = QString::fromStdString(page_.Address(i));
        if (edits_[i]->displayText() != text)
            edits_[i]->setText(text);
    }
}

QWidget* CreateIpAddressView(TfrmBaseFrame& page, QAbstractItemModel& table) {
    auto* ip = dynamic_cast<TfrmFrameIpAddress*>(&page);
    return ip != nullptr ? new TIpAddressView(*ip, table) : nullptr;
}

} // namespace tillora
