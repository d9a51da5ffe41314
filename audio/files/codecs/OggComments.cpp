/*
 * Converts comment text between the application's encoding and UTF-8, and builds, matches and
 * joins the "NAME=value" fields. Characters that cannot be converted turn into '?' rather than
 * failing the call, so neither conversion reports an error. Building and joining share one helper
 * that shortens text, which keeps a bounded text from ending inside a character.
 */
#include "audio/files/codecs/OggComments.h"

#include "foundation/text/CmStr.h"
#include "platform/textcodec/TextCodec.h"

namespace lumetra::oggcomments {

namespace {

uint32_t memoryEncoding() { return CmStr::resolveEncoding(kEncodingDefault); }

// The length of the longest prefix of the UTF-8 text within the limit that ends on a
// character boundary.
size_t cutUtf8(std::string_view text, size_t limit)
{
    if (text.size() <= limit)
        return text.size();
    size_t end = limit;
    // text[end] is the first byte dropped, so a continuation byte there means the cut would split
    // a character. For the bytes 61 C3 A9 and limit 2, A9 moves the end back to 1 and only 61
    // stays.
    while (end > 0 && (uint8_t(text[end]) & 0xC0) == 0x80)
        --end;
    return end;
}

} // namespace

std::string toUtf8(const CmStr& text)
{
    const std::string_view bytes(text.text(), size_t(text.length()));
    std::string out;
    if (!textcodec::decodeToUtf8(bytes, memoryEncoding(), out)) {
        // Bytes the encoding does not define pass as '?'.
        for (const char c : bytes)
            out += uint8_t(c) < 0x80 ? c : '?';
    }
    return out;
}

std::string fromUtf8(std::string_view utf8)
{
    const uint32_t encoding = memoryEncoding();
    std::string out;
    size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t code = 0;
        const size_t start = pos;
        if (!textcodec::nextUtf8(utf8, pos, code)) {
            out += '?';
            // Going on one byte after the start, wherever the failed read left pos, keeps the loop
            // moving and gives one '?' for each byte skipped.
            pos = start + 1;
            continue;
        }
        if (!textcodec::encodeFromUtf8(utf8.substr(start, pos - start), encoding, out))
            out += '?';
    }
    return out;
}

std::string makeField(const char* name, std::string_view value)
{
    std::string field(name);
    field += '=';
    const size_t room = field.size() < kMaxFieldBytes ? kMaxFieldBytes - field.size() : 0;
    field.append(value.substr(0, cutUtf8(value, room)));
    return field;
}

bool valueOf(std::string_view field, std::string_view name, std::string_view& value)
{
    if (field.size() <= name.size() || field[name.size()] != '=')
        return false;
    // Only the field's letters are folded, so name must be passed in upper case.
    for (size_t i = 0; i < name.size(); ++i) {
        char a = field[i];
        if (a >= 'a' && a <= 'z')
            a = char(a - 'a' + 'A');
        if (a != name[i])
            return false;
    }
    value = field.substr(name.size() + 1);
    return true;
}

void join(std::string& joined, std::string_view more)
{
    // Built by appending: GCC 12 warns falsely (-Wrestrict) on "/" + std::string&&.
    std::string piece;
    if (!joined.empty())
        piece = '/';
    piece.append(more);
    // The slash counts towards the bound too; once joined is full, further values are dropped.
    const size_t room = joined.size() < kMaxFieldBytes ? kMaxFieldBytes - joined.size() : 0;
    joined.append(piece.substr(0, cutUtf8(piece, room)));
}

} // namespace lumetra::oggcomments
