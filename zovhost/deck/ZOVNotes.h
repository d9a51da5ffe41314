#pragma once
// The audio system's alerts: modal note alerts without button texts, the text translated.
// They go through the alert service, so that headless runs and tests answer them.

#include <string_view>

namespace lumetra {

void showAudioNote(const char* english);
// `format` holds one "%s", filled with `argument` (taken as it is).
void showAudioNote(const char* format, std::string_view argument);
// `format` holds one "%d".
void showAudioNote(const char* format, int value);

} // namespace lumetra
