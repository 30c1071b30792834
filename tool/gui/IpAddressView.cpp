#include "tool/gui/IpAddressView.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tillora {

namespace {

// Qt's "0" is Delphi's "9": a digit or a blank; the blank is a space.
constexpr const char* kInputMask = "000.000.000.000; ";

} // namespace

TIpAddressView::TIpAddressView(TfrmFrameIpAddress& page, QWidget* parent)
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
        label->setObjectName(QString::fromLatin1(field.LabelName));
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(field.EditName));
        edit->setFont(font);
        edit->setInputMask(QString::fromLatin1(kInputMask));
        edit->setMaxLength(static_cast<int>(TfrmFrameIpAddress::kMaskLength));
        edit->setFixedWidth(QFontMetrics(font).horizontalAdvance(QString(18, QChar('0'))));
        label->setBuddy(edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        edits_[i] = edit;
        // The text as the mask shows it, blanks as spaces.
        connect(edit, &QLineEdit::textEdited, this,
                [this, i, edit] { page_.SetAddress(i, edit->displayText().toStdString()); });
    }
    grid->setColumnStretch(2, 1);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(grid);
    outer->addStretch(1);

    ShowPage();
    // The page changes its texts on the GUI thread (OperationDone is handed there).
    page_.OnAddressesChanged = [this] {
        QMetaObject::invokeMethod(this, &TIpAddressView::ShowPage, Qt::AutoConnection);
    };
}

TIpAddressView::~TIpAddressView() {
    page_.OnAddressesChanged = nullptr;
}

void TIpAddressView::ShowPage() {
    for (std::size_t i = 0; i < edits_.size(); ++i)
        edits_[i]->setText(QString::fromStdString(page_.Address(i)));
}

} // namespace tillora
