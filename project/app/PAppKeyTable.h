#pragma once
// The application's default key commands: 167 records {category, command, key}, most of
// them without a key (they only create the command). The start-up hook registers them.

#include "framework/GCommandManager.h"

#include <cstdint>

namespace lumetra {

// The table, in its order; `count` receives its length.
const GKeyTableEntry* appKeyTable(int32_t& count);
void registerAppKeyTable();

} // namespace lumetra
