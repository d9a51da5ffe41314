#pragma once
// The editors' millisecond clock: the steady clock, or a test's own source.

#include <cstdint>

namespace zovclock {
using Source = uint32_t (*)();
uint32_t nowMs();
// Installs a clock for tests; null goes back to the steady clock.
void setSource(Source source);
}
