#pragma once
// What the editor panes and rows share: the refresh that is posted once per burst, the
// edit switch a pane follows, and the scheme's scroll-bar width and row fonts.

#include <cstdint>

#include "ui/draw/UFont.h"

namespace lumetra {

class CmObject;
class UBitmap;
class UValue;
class UView;
class ZovHostSurface;
class URect;

namespace editor_support {

// Posts the message to the receiver unless a message for it is already waiting.
void postOnce(CmObject* receiver, const char* message);
// The scheme's scroll-bar width (16 without a scheme).
int32_t scrollBarWidth();
// A copy of scheme font n, transparent, in a named colour.
UFont schemeFont(int32_t n, int32_t namedColour);

// The bitmap of that name in the skin shown now, or null.
UBitmap* currentSkinBitmap(const char* name);
// The bitmap while it has pixels (a skin bitmap that resolves, a picture that loads), else
// null: views without their art draw plain rather than black frames.
UBitmap* drawable(UBitmap* bitmap);

// Draws the area of a plug-in editor's surface into the view at its origin, through the
// bitmap `shown` (made, or remade at the surface's size, as needed; the caller releases it).
void showSurface(UView& view, const ZovHostSurface& surface, UBitmap*& shown, const URect& area);

// Releases each of a start-up hook's bitmaps and clears it (its shut-down hook).
void releaseBitmaps(UBitmap** bitmaps, int count);

// The edit switch that asked for an editor: the pane depends on it while it lives.
class EditSwitch {
public:
    void attach(CmObject* pane, UValue* value);
    void drop(CmObject* pane);
    // True when the sender is the switch telling that it goes (it is dropped then).
    bool isGoing(CmObject* pane, CmObject* sender, int32_t hint);
    UValue* get() const { return value_; }

private:
    UValue* value_ = nullptr;
};

} // namespace editor_support
} // namespace lumetra
