#pragma once
// Reading the numbers a user types for a parameter: ',' counts as the decimal point, and the
// reading never depends on the process locale.

namespace valuetext {

// Copies text into buffer (capacity bytes, always terminated) with every ',' made '.'.
void commaToPoint(const char* text, char* buffer, int capacity);

// The number at the start of text, as "%f" reads it (leading blanks and a sign allowed, the
// longest number that fits); 0 when text holds none or only "nan".
float readNumber(const char* text);

// readNumber held within min..max.
float readNumberClamped(const char* text, float min, float max);

}  // namespace valuetext
