#pragma once
// What the mixer's values share: the reading of typed numbers, the fixed texts and the
// minus-infinity text.

#include "devices/audio/VolumeTable.h"
#include "foundation/text/UTranslatedString.h"

namespace lumetra {

// The number a user typed: the first ',' counts as '.', and the number is read as "%f"
// reads it, without the locale; 0 when the text holds none.
float readTypedNumber(const char* text);

// The last character of a text ('\0' for none).
char lastCharacterOf(const char* text);

namespace mixerTexts {
extern UTranslatedString noBus;
extern UTranslatedString master;
extern UTranslatedString noEffect;
extern UTranslatedString noInstrument;
extern UTranslatedString lowShelf;
extern UTranslatedString highShelf;
extern UTranslatedString lowPass;
extern UTranslatedString highPass;
} // namespace mixerTexts

// "∞" in the application's encoding; kMinusInfinityText is the sign and this.
inline constexpr char kInfinityText[] = "\xB0";

} // namespace lumetra
