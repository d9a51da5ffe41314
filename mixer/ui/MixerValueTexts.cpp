/*
 * Reads typed numbers with either decimal mark, finds a text's last character and defines the
 * translatable labels that the mixer's values share.
 */
#include "mixer/ui/MixerValueTexts.h"

#include <cstring>
#include <string>

#include "foundation/text/FormattedNumbers.h"

namespace lumetra {

float readTypedNumber(const char* text)
{
    if (!text)
        return 0.0f;
    std::string copy(text);
    // Only the first comma is replaced: "3,5" reads as 3.5, while "1,234,5" becomes "1.234,5" and
    // reads as 1.234.
    if (const size_t comma = copy.find(','); comma != std::string::npos)
        copy[comma] = '.';
    float value = 0.0f;
    scanFloat(copy.c_str(), value);
    return value;
}

char lastCharacterOf(const char* text)
{
    const size_t length = text ? std::strlen(text) : 0;
    return length ? text[length - 1] : '\0';
}

namespace mixerTexts {
UTranslatedString noBus{"No Bus"};
UTranslatedString master{"Master"};
UTranslatedString noEffect{"No Effect"};
UTranslatedString noInstrument{"No ZOV Instrument"};
UTranslatedString lowShelf{"Low S."};
UTranslatedString highShelf{"High S."};
UTranslatedString lowPass{"Low P."};
UTranslatedString highPass{"High P."};
} // namespace mixerTexts

} // namespace lumetra
