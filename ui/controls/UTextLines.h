#pragma once
// Texts that do not fit on one line: a layout that breaks a text into lines for a rect and
// a font (word wrap, or character wrap for a Japanese interface), the drawing and
// measuring built on it, and the shortening of one line with two dots in its middle.
//
// Break characters are tab, line feed and carriage return; a run of them ends one line and
// empty lines are dropped. Every line slot is one line height high, the first line's text
// height + 1 (+ 2 in character wrap).

#include <cstdint>

#include "foundation/containers/CmLinkedList.h"
#include "foundation/text/CmStr.h"
#include "ui/draw/UFont.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {

class UDrawDevice;

// The lines (owned CmString objects, never empty) of one text laid out for a rect and a
// font; the text itself is not kept.
class UTextLines : public CmLinkedList {
    LUMETRA_DECLARE_CLASS(UTextLines, CmLinkedList)
public:
    UTextLines(const char* text, const URect& rect, const UFont& font);
    ~UTextLines() override;

    // Lays the text out again (null: no lines).
    void layout(const char* text);
    int32_t getLineHeight() const { return lineHeight_; }
    const UFont& getFont() const { return font_; }
    const URect& getRect() const { return rect_; }
    // The widest line's width in the font; 0 without lines.
    int32_t getMaxWidth() const;
    // One slot per line from the rect's top down, with the horizontal bits of the
    // alignment only. The caller sets the port's font beforehand.
    void draw(UDrawDevice& port, int32_t alignment) const;
    // The line at an index (from 0), or null.
    const char* lineAt(int32_t index) const;
    // Line count × line height.
    int32_t getTotalHeight() const { return getCount() * lineHeight_; }

private:
    void layoutWords(const char* text, int32_t length);
    void layoutCharacters(const char* text, int32_t length);
    void emit(const char* text, int32_t from, int32_t to, bool characterWrap);

    int32_t lineHeight_ = 0;
    UFont font_;
    URect rect_;
};

// Sets the port's font, lays the text out for the rect, draws it and answers the height
// used.
int32_t drawTextWrapped(UDrawDevice& port, const char* text, const URect& rect, const UFont& font, int32_t alignment);
// The height the text needs wrapped to the width.
int32_t measureWrappedHeight(const char* text, int32_t width, const UFont& font);
// The size of the text broken only at its break characters; true when neither is 0.
bool measureTextBlock(const char* text, const UFont& font, UPoint& size);
// Shortens a one-line text in place to the rect's width in the port's current font
// ("first k" + ".." + "last 2"); true when the text fits, now or as it was.
bool shortenTextToWidth(UDrawDevice& port, CmStr& text, const URect& rect);

} // namespace lumetra
