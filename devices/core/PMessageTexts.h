#pragma once
// The table of user-interface texts addressed by number, kept for the host bus set-up and
// for callers that still ask for messages by number.

#include <cstdint>

namespace lumetra {

inline constexpr int kMessageTextCount = 102;

// The current (translated) text of entry `number`; any number outside 0..101, negative ones
// included, gives entry 0.
const char* getMessageText(int16_t number);

} // namespace lumetra
