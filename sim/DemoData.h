#pragma once
// What a newcomer finds in the simulated register: a small shop's items,
// departments, operators, receipt lines and a day of sales.
#include "sim/EcrTables.h"
#include "sim/Registers.h"

namespace ecrsim {

void LoadDemoData(EcrTables& tables, Registers& registers);

} // namespace ecrsim
