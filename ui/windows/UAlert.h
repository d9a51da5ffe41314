#pragma once
// The standard alerts through the alert service: a note for information and errors, a
// caution for questions and warnings. Null button texts make no button (a missing first
// text shows "OK"). Answers the button number: 1 first, 2 second, 3 third, 0 when the
// alert was closed without a button or could not be shown.

#include <cstdint>

namespace lumetra {

int16_t showNoteAlert(const char* message, const char* first = nullptr, const char* second = nullptr,
                      const char* third = nullptr);
// With a flag the alert offers "Do not show this message again"; the flag starts false
// and holds the check box's state when the alert closes.
int32_t showCautionAlert(const char* message, const char* first = nullptr, const char* second = nullptr,
                         const char* third = nullptr, bool* doNotAsk = nullptr);

} // namespace lumetra
