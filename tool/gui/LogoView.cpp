/*
 * Shows the logo page's picture in a scroll area on a grey sheet, with a line under it giving the
 * printed size and the size of the loaded picture. The constructor builds the sheet and sets the
 * page's OnPictureChanged callback, so each picture change redraws through ShowPicture. The
 * destructor clears that callback. The view holds the page by reference, so without that step the
 * page would call into a destroyed view.
 */
#include "tool/gui/LogoView.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace tillora {

TLogoView::TLogoView(TfrmFrameLogo_QX_700_Plus& page, QWidget* parent)
    : QScrollArea(parent), page_(page) {
    setObjectName("LogoView");
    setWidgetResizable(true);
    auto* sheet = new QWidget(this);
    sheet->setAutoFillBackground(true);
    QPalette grey = sheet->palette();
    grey.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    grey.setColor(QPalette::WindowText, Qt::white);
    sheet->setPalette(grey);

    img_ = new QLabel(sheet);
    img_->setObjectName("Img");
    img_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    size_ = new QLabel(sheet);
    size_->setObjectName("SizeLine");

    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    column->addWidget(img_, 0, Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(size_, 0, Qt::AlignLeft | Qt::AlignTop);
    column->addStretch(1);
    setWidget(sheet);

    page_.OnPictureChanged = [this] { ShowPicture(); };
    ShowPicture();
}

TLogoView::~TLogoView() {
    page_.OnPictureChanged = nullptr;
}

void TLogoView::ShowPicture() {
    const TLogoImage& logo = page_.Img();
    if (logo.IsEmpty()) {
        img_->clear();
        img_->hide();
        size_->setText(QStringLiteral("No logo loaded"));
        return;
    }
    img_->setPixmap(QPixmap::fromImage(logo.Preview()));
    // Fixing the label to the preview's size keeps one screen pixel per dot, so the layout neither
    // stretches nor shrinks the picture.
    img_->setFixedSize(logo.Preview().size());
    img_->show();
    size_->setText(QStringLiteral("Printed %1 x %2 dots, picture %3 x %4 pixels")
                       .arg(kLogoWidth)
                       .arg(logo.Height())
                       .arg(logo.LoadedSize().width())
                       .arg(logo.LoadedSize().height()));
}

QWidget* CreateLogoView(TfrmBaseFrame& page) {
    // Any page other than the logo page fails the cast and gets no view.
    auto* logo = dynamic_cast<TfrmFrameLogo_QX_700_Plus*>(&page);
    return logo != nullptr ? new TLogoView(*logo) : nullptr;
}

} // namespace tillora
