#pragma once
// Static multi-line text: the view's name is the text it shows, one line per line break,
// from the top left in its font.

#include "ui/draw/UFont.h"
#include "ui/controls/UDecor.h"

namespace lumetra {

class UTextView : public UDecor {
    LUMETRA_DECLARE_CLASS(UTextView, UDecor)
public:
    UTextView();
    UTextView(const URect& frame, const char* name, const char* text);

    void setFont(const UFont& font) { font_ = font; }
    const UFont& getFont() const { return font_; }
    void draw(const URect& area) override;

private:
    UFont font_;
};

void registerTextViewClasses();

} // namespace lumetra
