#pragma once
// Find (Ctrl+F) and Find next (F3) over the current page: the page's current
// row moves to the row found, and its grid follows.
#ifndef Q_MOC_RUN // moc cannot read the C++20 of the core headers
#include "tool/pages/BaseFrame.h"
#endif

#include <QString>

namespace tillora {

class TGridProxy;

// Moves the page to the next row after its current one that holds `text`, in
// the order the grid shows the rows (`view`: sorted, filtered; null: the
// page's order); a row the grid hides is passed over. False when no row does.
bool FindNextRow(TfrmBaseFrame& page, const QString& text, const TGridProxy* view = nullptr);

} // namespace tillora
