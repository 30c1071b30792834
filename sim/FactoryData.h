#pragma once
// What a register holds after a factory reset: its list tables (items,
// departments, stock groups, operators) are empty, but the tables of settings
// and fixed lines always have their rows, with the values the factory set.
#include "sim/EcrTables.h"

namespace ecrsim {

void LoadFactoryData(EcrTables& tables);

} // namespace ecrsim
