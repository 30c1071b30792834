#pragma once
// The body of the IP configuration page: five labelled fields with the mask
// "999.999.999.999" (digits or blanks, fixed dots) over the page's one row.
// What is typed goes to the page at once; the row's texts come back whenever
// the page's table changes (a read, a file opened).
#ifndef Q_MOC_RUN // moc cannot read the C++20 of the core headers
#include "tool/pages/FrameIPAddress.h"
#endif

#include <QWidget>

#include <array>
#include <cstddef>

class QAbstractItemModel;
class QLineEdit;

namespace tillora {

class TIpAddressView final : public QWidget {
    Q_OBJECT
public:
    // `table` is the view's model of the page's table.
    TIpAddressView(TfrmFrameIpAddress& page, QAbstractItemModel& table, QWidget* parent = nullptr);

    QLineEdit* Edit(std::size_t field) const { return edits_.at(field); }
    // The page's texts into the fields.
    void ShowPage();

private:
    TfrmFrameIpAddress& page_;
    std::array<QLineEdit*, TfrmFrameIpAddress::kAddressCount> edits_{};
    bool giving_ = false; // a typed text is going to the page
};

// The form of the IP page, or null for any other page.
QWidget* CreateIpAddressView(TfrmBaseFrame& page, QAbstractItemModel& table);

} // namespace tillora
