// The cursor, the clipboard and the help tag.
#include "platform/ui/WindowServer.h"

#include "platform/raster/Fonts.h"
#include "platform/textcodec/TextCodec.h"

namespace lumetra::ui {

void WindowServer::setCursor(const Cursor& cursor)
{
    if (cursor_ == cursor)
        return;
    cursor_ = cursor;
    backend_->setCursor(cursor);
}

void WindowServer::hideCursor()
{
    // Hides nest, and only the step from 0 to 1 reaches the backend. After two hides the first
    // show just lowers the count to 1; the second makes the pointer visible again.
    if (cursorHidden_++ == 0)
        backend_->showCursor(false);
}

void WindowServer::showCursor()
{
    // A show with no hide before it is dropped, so the count stays at zero and the next hide still
    // reaches the backend.
    if (cursorHidden_ == 0)
        return;
    if (--cursorHidden_ == 0)
        backend_->showCursor(true);
}

bool WindowServer::moveCursorTo(raster::Point where)
{
    if (!backend_->warpMouse(where))
        return false; // some hosts (Wayland) refuse to move the pointer; the program carries on
    mouse_ = where;
    return true;
}

void WindowServer::clearScrap()
{
    scrap_.reset();
    backend_->setClipboardText("");
}

void WindowServer::putScrapText(const std::string& text)
{
    scrap_ = text;
    std::string utf8;
    // Converted byte by byte, with a carriage return sent out as a newline; scrapText turns it
    // back. scrap_ keeps the bytes as given.
    for (unsigned char c : text)
        textcodec::appendUtf8(c == '\r' ? U'\n' : textcodec::macRomanToUnicode(c), utf8);
    backend_->setClipboardText(utf8);
}

std::optional<std::string> WindowServer::scrapText()
{
    const std::string utf8 = backend_->clipboardText();
    // The limit counts UTF-8 bytes before conversion, and text over it is refused whole, not cut
    // short.
    if (utf8.size() > kMaxScrapBytes)
        return std::nullopt;
    // Empty host text has two meanings: an empty string if that is what was last put here, and no
    // text at all after clearScrap.
    if (utf8.empty())
        return scrap_ && scrap_->empty() ? scrap_ : std::nullopt;
    std::string out;
    size_t pos = 0;
    char32_t cp = 0;
    while (pos < utf8.size()) {
        if (!textcodec::nextUtf8(utf8, pos, cp)) {
            ++pos; // a broken byte of the host's text is skipped, not guessed at
            continue;
        }
        unsigned char c = 0;
        if (cp == '\n')
            c = '\r'; // the application's line end
        else if (!textcodec::unicodeToMacRoman(cp, c))
            continue;
        out.push_back(char(c));
    }
    return out;
}

void WindowServer::showHelpTag(std::string text, const Rect& hotRect)
{
    helpTag_ = HelpTag{std::move(text), hotRect};
    markAllDirty();
}

void WindowServer::hideHelpTag()
{
    if (!helpTag_)
        return;
    helpTag_.reset();
    markAllDirty();
}

} // namespace lumetra::ui
