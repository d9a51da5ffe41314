/*
 * Breaks a text into lines for a rect's width and keeps them as CmString objects in the list
 * itself. layout chooses word wrap or, for a Japanese interface, character wrap; both pass byte
 * ranges to emit, which copies each one and takes the line height from the first. The constructor
 * lays out at once, and drawing and measuring then walk the finished list. The free wrapping and
 * measuring functions build a temporary layout per call, while shortenTextToWidth works on a
 * single line without one.
 */
#include "ui/controls/UTextLines.h"

#include <cstring>
#include <string>

#include "foundation/text/CmString.h"
#include "ui/draw/UDrawDevice.h"
#include "ui/draw/UPhysicalDrawDevice.h"

namespace lumetra {

namespace {

bool isBreak(char c) { return c == 9 || c == 10 || c == 13; }

// The first byte of a two-byte Shift-JIS character.
bool isLeadByte(char c)
{
    // char may be signed, in which case 0x81 would compare as -127 and miss both ranges.
    const auto u = static_cast<uint8_t>(c);
    return (u >= 0x81 && u <= 0x9F) || (u >= 0xE0 && u <= 0xFC);
}

int32_t skipBreaks(const char* text, int32_t at, int32_t length)
{
    while (at < length && isBreak(text[at]))
        ++at;
    return at;
}

int32_t textWidth(const UFont& font, const std::string& text) { return measureTextWidth(font, text.c_str()); }

} // namespace

UTextLines::UTextLines(const char* text, const URect& rect, const UFont& font) : font_(font), rect_(rect)
{
    // Set before the first layout, so that the list owns the lines emit allocates.
    setOwnershipMode(kModeOwned);
    layout(text);
}

UTextLines::~UTextLines() { removeAll(); }

void UTextLines::layout(const char* text)
{
    removeAll();
    // Zero makes emit measure again on the next line, and keeps the total height 0 if no line
    // follows.
    lineHeight_ = 0;
    if (!text)
        return;
    const auto length = int32_t(std::strlen(text));
    if (UFont::isJapanese())
        layoutCharacters(text, length);
    else
        layoutWords(text, length);
}

void UTextLines::emit(const char* text, int32_t from, int32_t to, bool characterWrap)
{
    // Drops empty ranges: a text that starts with a line feed arrives here with from 0 and to 0.
    if (to <= from)
        return;
    auto* line = new CmString(text + from, to - from);
    if (lineHeight_ == 0) {
        URect size;
        measureText(font_, line->text(), size);
        lineHeight_ = size.getHeight() + (characterWrap ? 2 : 1);
    }
    addLast(line);
}

// Lines break after the last word that fits; a word wider than the rect alone is a line.
void UTextLines::layoutWords(const char* text, int32_t length)
{
    const int32_t width = rect_.right - rect_.left;
    std::string buffer;
    // s is the start of the current line, b the end of the last word that fitted and i the reading
    // position. With room for five characters, "aa bb cc" sets b to 2 and then 5; at the end the
    // whole is too wide, so bytes 0 to 5 become a line and reading resumes at 6 with "cc".
    int32_t s = 0, b = 0, i = 0;
    while (i <= length) {
        // The position after the last byte reads as 0, so the last word is measured like one
        // followed by a space.
        const char c = i < length ? text[i] : 0;
        if (c != 0 && isBreak(c)) {
            emit(text, s, i, false);
            s = b = i = skipBreaks(text, i, length);
            buffer.clear();
            continue;
        }
        if (c != ' ' && c != 0) {
            buffer += c;
            ++i;
            continue;
        }
        if (textWidth(font_, buffer) <= width) {
            buffer += c;
            b = i;
            if (c == 0) {
                emit(text, s, b, false);
                return;
            }
            ++i;
            continue;
        }
        buffer.clear();
        // No word has fitted on this line yet, so the wide word is taken whole. Otherwise the
        // range would be empty and the loop would start again at the same place for ever.
        if (b == s)
            b = i;
        emit(text, s, b, false);
        // Goes back to the break, since the word that did not fit must be read again. The spaces
        // and break characters there are dropped, so the next line starts with a word.
        i = b;
        while (i < length && (text[i] == ' ' || isBreak(text[i])))
            ++i;
        s = b = i;
        if (i >= length && c == 0 && b == length)
            return;
    }
}

// Lines break before the first character (or two-byte pair) that does not fit. A rect
// narrower than one character gets one character per line, so that the layout ends.
void UTextLines::layoutCharacters(const char* text, int32_t length)
{
    const int32_t width = rect_.right - rect_.left;
    std::string buffer;
    int32_t s = 0, i = 0;
    while (i <= length) {
        if (i == length) {
            emit(text, s, length, true);
            return;
        }
        const char c = text[i];
        // A lead byte right before the end is one character: the end is no second byte.
        const int32_t size = isLeadByte(c) && i + 1 < length ? 2 : 1;
        if (size == 1 && isBreak(c)) {
            emit(text, s, i, true);
            s = i = skipBreaks(text, i, length);
            buffer.clear();
            continue;
        }
        buffer.append(text + i, size_t(size));
        if (textWidth(font_, buffer) > width) {
            buffer.clear();
            // Normally the character that made the line too wide is left for the next one: with
            // room for three, "abcde" gives "abc" and goes on at "d".
            const int32_t end = i == s ? i + size : i;
            emit(text, s, end, true);
            s = i = skipBreaks(text, end, length);
            continue;
        }
        i += size;
    }
}

int32_t UTextLines::getMaxWidth() const
{
    int32_t widest = 0;
    CmIterator* it = newIterator();
    while (CmObject* line = it->next()) {
        const int32_t w = measureTextWidth(font_, static_cast<CmString*>(line)->text());
        if (w > widest)
            widest = w;
    }
    // newIterator hands over an allocated iterator, which each walk has to delete.
    delete it;
    return widest;
}

const char* UTextLines::lineAt(int32_t index) const
{
    CmObject* line = at(index);
    return line ? static_cast<CmString*>(line)->text() : nullptr;
}

void UTextLines::draw(UDrawDevice& port, int32_t alignment) const
{
    // The font the lines were broken in.
    port.setFont(font_);
    URect r = rect_;
    // Each line gets one slot below the last. The rect's bottom is not consulted, so a long text
    // runs on past it.
    r.bottom = r.top + lineHeight_;
    CmIterator* it = newIterator();
    while (CmObject* line = it->next()) {
        port.drawTextInRect(static_cast<CmString*>(line)->text(), r, alignment & 0x03, 0);
        r.offset(0, lineHeight_);
    }
    delete it;
}

int32_t drawTextWrapped(UDrawDevice& port, const char* text, const URect& rect, const UFont& font, int32_t alignment)
{
    UTextLines lines(text, rect, font);
    lines.draw(port, alignment);
    return lines.getTotalHeight();
}

int32_t measureWrappedHeight(const char* text, int32_t width, const UFont& font)
{
    // The height of 10 has no effect, as only the rect's width is used for breaking.
    return UTextLines(text, URect(0, 0, width, 10), font).getTotalHeight();
}

bool measureTextBlock(const char* text, const UFont& font, UPoint& size)
{
    UTextLines lines(text, URect(0, 0, 100000, 10), font);
    size.x = lines.getMaxWidth();
    size.y = lines.getTotalHeight();
    // A null or empty text, or one of break characters alone, has no lines and so gives 0, 0 and
    // false.
    return size.x != 0 && size.y != 0;
}

bool shortenTextToWidth(UDrawDevice& port, CmStr& text, const URect& rect)
{
    // The cuts below are made at byte positions and could split a two-byte character.
    if (UFont::isJapanese())
        return false;
    const int32_t available = rect.right - rect.left;
    const int32_t n = text.length();
    if (n < 8)
        return false;
    if (port.getTextWidth(text.text()) <= available)
        return true;
    if (n > 250)
        return false;
    const std::string whole(text.text(), size_t(n));
    const std::string tail = whole.substr(size_t(n - 2));
    std::string candidate;
    // Tries the longest beginning first. Ten bytes "abcdefghij" start with k = 5 as "abcde..ij",
    // one byte shorter than the whole, then "abcd..ij"; at least three leading bytes are kept.
    for (int32_t k = n - 5;; --k) {
        if (k < 3)
            return true;
        candidate = whole.substr(0, size_t(k)) + ".." + tail;
        if (port.getTextWidth(candidate.c_str()) < available)
            break;
    }
    text = candidate.c_str();
    return true;
}

} // namespace lumetra
