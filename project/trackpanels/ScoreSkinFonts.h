#pragma once
// The program's score fonts are the skin's font descriptions: score texts name them by
// number in that table or by their name.

namespace lumetra {

// Installs the table and sets the default score font (the table's default font, size 10).
void installScoreSkinFonts();

} // namespace lumetra
