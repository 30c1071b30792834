#pragma once
// The two zip-and-XML spreadsheet formats shops keep price lists in: Office
// Open XML (.xlsx) and OpenDocument (.ods). One sheet is read: the one named,
// or the first.
#include "tool/exchange/Sheet.h"

#include <string>

namespace tillora {

Sheet ReadXlsx(const std::string& path, const std::string& sheetName);
Sheet ReadOds(const std::string& path, const std::string& sheetName);

// A number as a spreadsheet stores it ("12.300000000000001", "4.6E+12") in
// the form a user typed it ("12.3", "4600000000000").
std::string PlainNumber(const std::string& stored);

} // namespace tillora
