/*
 * Converts track names between the bytes of a MIDI file and the application's encoding, one
 * function for each direction. Both hand the name back unchanged when their checks show that
 * nothing needs converting or when the conversion fails, so neither reports an error.
 */
#include "midi/files/SmfNames.h"

#include "foundation/text/CmStr.h"
#include "persistence/files/NativeText.h"
#include "platform/textcodec/PlatformString.h"

#include <algorithm>

namespace lumetra::smfnames {

namespace {

bool plainAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0x80) == 0; });
}

bool validUtf8(std::string_view text) { return !PlatformString::fromUtf8(text).isNull(); }

} // namespace

std::string fromFile(std::string_view bytes)
{
    // Plain ASCII is valid UTF-8 too, so it is ruled out first and skips the conversion.
    if (plainAscii(bytes) || !validUtf8(bytes))
        return std::string(bytes);
    CmStr text(std::string(bytes).c_str());
    if (!nativetext::toApplication(text))
        return std::string(bytes);
    return std::string(text.text(), size_t(text.length()));
}

std::string toFile(std::string_view name)
{
    if (plainAscii(name) || validUtf8(name))
        return std::string(name);
    std::string utf8;
    if (!nativetext::toUtf8(CmStr(std::string(name).c_str()), utf8))
        return std::string(name);
    return utf8;
}

} // namespace lumetra::smfnames
