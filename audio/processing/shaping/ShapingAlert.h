#pragma once
// The note alert with one "OK" button that the shaping processes show when they refuse.

namespace lumetra::shaping {

// The message translated.
void noteAlert(const char* message);

} // namespace lumetra::shaping
