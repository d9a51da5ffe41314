#pragma once
// Static multi-line text: the view's name is the text it shows, one line per line break,
// from the top left in its font.

#include "ui/draw/UFont.h"
#include "ui/windows/UView.h"

namespace lumetra {

class UTextView : public UView {
    LUMETRA_DECLARE_CLASS(UTextView, UView)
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
