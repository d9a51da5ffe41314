#pragma once
// A text the score asks the user to type in place: the request holds the text and the font it
// is typed in, and hears how the entry ended. The score window opens its editor over a
// rectangle of the view on the request (Return or a click elsewhere ends it, Escape drops it);
// without a window that edits text nothing opens.

#include "foundation/object/FShared.h"
#include "score/data/ScTextAttrib.h"

#include <cstdint>

namespace lumetra {

class El;
class ScEventRef;
class Score;
struct ScRect;

class TextEntryRequest : public FShared {
    LUMETRA_DECLARE_CLASS(TextEntryRequest, FShared)
public:
    // The default score text style (the program's default score font at size 9).
    TextEntryRequest();
    CmObject* clone() const override { return nullptr; }

    // The typed text was taken (style.text holds it), on the window's shown score; `goOn`
    // when the user asked to go on to the next element (Option with Return).
    virtual void textChanged(Score& score, bool goOn) = 0;
    // The entry ended without a text taken: Escape, Return on an unchanged text, or on an
    // emptied one where the element needs a text.
    virtual void entryDropped(Score&) {}
    // Whether an emptied text is taken as the element's text (a label that may be blank);
    // otherwise emptying keeps the old text.
    virtual bool takesEmptyText() const { return false; }
    // The element the text stands for in the score as it is now (the score may have been made
    // anew since the entry opened), from which an entry that goes on looks for the next chord;
    // none by default.
    virtual El* entryElement(Score&) { return nullptr; }

    // The text and its font; the field opens on style.text.
    ScTextStyle style;
};

// The window's session modes: kGoOnAlways takes the text whenever the user asks to go on,
// empty or unchanged too (the lyric entry moves on to the next chord either way).
enum : uint8_t { kTextEntryPlain = 0, kTextEntryGoOnAlways = 1 };

// Opens the score window's in-place editor on the request over `deviceRect` (the view's
// pixels: a staff's rectToDevice of the element's bounds); the window keeps a reference to
// the request while the entry is open. False without a window that edits text.
bool beginTextEntry(Score& score, TextEntryRequest* request, const ScRect& deviceRect, uint8_t mode);

// The element of the score whose reference is `ref` (the same event and attached record), not
// deleted; none.
El* elementOfRef(Score& score, const ScEventRef& ref);

void registerTextEntryClasses();

} // namespace lumetra
