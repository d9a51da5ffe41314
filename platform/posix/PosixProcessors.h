#pragma once

#include <cstdint>

namespace lumetra::posix {

// Processors this process may run on now (at least 1).
int32_t processorCount();

} // namespace lumetra::posix
