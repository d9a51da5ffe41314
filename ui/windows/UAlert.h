#pragma once
// The standard note alert through the alert service (one "OK" button). Answers the
// button number: 1, or 0 when the alert could not be shown.

#include <cstdint>

namespace lumetra {

int32_t showNoteAlert(const char* message);

} // namespace lumetra
