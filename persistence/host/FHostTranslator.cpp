/*
 * Lets components add translations, ask for the language and translate interface texts through the
 * program's UTranslator and UTranslatedString. Texts come back in buffers the caller supplies.
 */
#include "persistence/host/FHostTranslator.h"

#include <cstring>

#include "foundation/text/UTranslatedString.h"
#include "foundation/text/UTranslator.h"

namespace lumetra {

FHostTranslator& FHostTranslator::instance()
{
    static auto* service = new FHostTranslator; // never destroyed
    return *service;
}

int32_t FHostTranslator::addTranslations(const char* data, int32_t length, int32_t* out)
{
    if (out)
        *out = 0;
    if (!data || length < 0)
        return kCmResultInvalidArgument;
    // The out value stays 0 on success too, so the result code alone tells whether the
    // translations were taken.
    return UTranslator::instance().addTranslations(data, length) ? kCmResultOk : kCmResultFalse;
}

int32_t FHostTranslator::getLanguage(char* buffer)
{
    if (!buffer)
        return kCmResultOk;
    const char* code = UTranslator::instance().getLanguage();
    // A two-letter code and its zero: the three bytes the interface promises to fill.
    const size_t length = code ? strnlen(code, 2) : 0;
    if (length > 0)
        std::memcpy(buffer, code, length);
    // A code of "eng" would end as "en", and a null code gives the empty string.
    buffer[length] = 0;
    return kCmResultOk;
}

int32_t FHostTranslator::translate(const char* english, char* buffer, int32_t bufferSize)
{
    if (!english || !buffer || bufferSize == 0)
        return kCmResultInvalidArgument;
    UTranslatedString fresh{english};
    const char* text = fresh.getText();
    const size_t length = std::strlen(text);
    // A text of five characters needs a bufferSize of 6; with 5 the caller gets the empty string,
    // still with kCmResultOk.
    if (bufferSize > 0 && length < size_t(bufferSize))
        std::memcpy(buffer, text, length + 1);
    else
        buffer[0] = 0;
    return kCmResultOk;
}

} // namespace lumetra
