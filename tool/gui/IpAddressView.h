#pragma once
// The body of the IP configuration page: five labelled fields with the mask
// "999.999.999.999" (digits or blanks, fixed dots). What is typed goes to the
// page at once; the page's texts come back after a read or write.
#ifndef Q_MOC_RUN // moc cannot read the C++20 of the core headers
#include "tool/pages/FrameIPAddress.h"
#endif

#include <QWidget>

#include <array>
#include <cstddef>

class QLineEdit;

namespace tillora {

class TIpAddressView final : public QWidget {
    Q_OBJECT
public:
    explicit TIpAddressView(TfrmFrameIpAddress& page, QWidget* parent = nullptr);
    ~TIpAddressView() override;

    QLineEdit* Edit(std::size_t field) const { return edits_.at(field); }
    // The page's texts into the fields.
    void ShowPage();

private:
    TfrmFrameIpAddress& page_;
    std::array<QLineEdit*, TfrmFrameIpAddress::kAddressCount> edits_{};
};

} // namespace tillora
