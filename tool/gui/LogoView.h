#pragma once
// The logo page's body: the picture exactly as the printer will print it,
// the printer's full width of dots with the padding white, on grey so that
// the paper's edges show.
#ifndef Q_MOC_RUN // moc cannot read the C++20 of the core headers
#include "tool/pages/FrameLogoPlus.h"
#endif

#include <QScrollArea>

class QLabel;

namespace tillora {

class TLogoView final : public QScrollArea {
    Q_OBJECT
public:
    explicit TLogoView(TfrmFrameLogo_QX_700_Plus& page, QWidget* parent = nullptr);
    ~TLogoView() override;

    // The shown picture (one screen pixel per dot) and its size line.
    QLabel* Img() const { return img_; }
    QLabel* SizeLine() const { return size_; }

    // Shows the page's picture as it is now.
    void ShowPicture();

private:
    TfrmFrameLogo_QX_700_Plus& page_;
    QLabel* img_ = nullptr;
    QLabel* size_ = nullptr;
};

// The picture of the logo page, or null for any other page.
QWidget* CreateLogoView(TfrmBaseFrame& page);

} // namespace tillora
