#pragma once
// A static, possibly long text word-wrapped inside the view: explanations in dialogs,
// descriptions in info panels. The text is the view's name; it is drawn as the view's
// background (so children appear on top of it), inset by the margin on the left and the
// right, and wrapped anew when the width changes. The context menu offers "Copy", which
// puts the text on the clipboard.

#include <cstdint>

#include "ui/controls/UDecor.h"
#include "ui/draw/UFont.h"

namespace lumetra {

class UTextView : public UDecor {
    LUMETRA_DECLARE_CLASS(UTextView, UDecor)
public:
    static constexpr int32_t kCopyTag = 1;
    static constexpr int32_t kDefaultMargin = 4;

    // Empty: no text, the default font record, alignment 0 (centred), margin 0.
    UTextView() = default;
    // Alignment: 0 centred, 1 left, 2 right (the low two bits count). The font is a copy of
    // the scheme's font 1 in named colour 0.
    UTextView(const URect& frame, const char* text, int32_t alignment);
    ~UTextView() override;

    // Copies the whole font record; the new font shows on the next redraw.
    virtual void setFont(const UFont& font);
    const UFont& getFont() const { return font_; }
    int32_t getAlignment() const { return alignment_; }
    int32_t getMargin() const { return margin_; }

    bool handleMessage(FMessage* message) override;
    bool drawBackground(const URect& area) override;
    void setName(const char* name) override;
    void onResized(const URect& oldBounds) override;

private:
    UFont font_;
    int32_t alignment_ = 0;
    int32_t margin_ = 0;
};

void registerTextViewClasses();

} // namespace lumetra
