#pragma once
// What a newcomer finds in the simulated register: a small shop's items,
// departments, operators, receipt lines and a day of sales.
#include "sim/EcrTables.h"
#include "sim/Registers.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace ecrsim {

void LoadDemoData(EcrTables& tables, Registers& registers);

// Replaces the items by `count` generated ones with codes 1 to `count`
// (benchmarks: tables as large as a register holds).
void GenerateItems(EcrTables& tables, std::size_t count);

// The EAN-13 barcode of a 12-digit number: the number and its check digit.
std::string Ean13(std::uint64_t twelveDigits);

} // namespace ecrsim
