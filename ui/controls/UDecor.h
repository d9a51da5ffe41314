#pragma once
// Decorations: passive views that draw in the background hook, under the views they hold,
// and keep no value. A frame (with or without a title, a bevel, a tab), a line of text and
// a separator line.

#include <cstdint>

#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UFont.h"
#include "ui/windows/UView.h"

namespace lumetra {

class UDecor : public UView {
    LUMETRA_DECLARE_CLASS(UDecor, UView)
public:
    UDecor() = default;
    UDecor(const URect& frame, const char* name) : UView(frame, name) {}
    bool onMouseDown(const UPoint& where) override { return UView::onMouseDown(where); }
    bool onMouseUp(const UPoint& where) override { return UView::onMouseUp(where); }
};

// Draws scheme element `style` over the whole frame (a negative style fills it with the
// frame's brush); the client area is the frame inset by 2, below the title for the titled
// styles 2 and 3.
class UFrame : public UDecor {
    LUMETRA_DECLARE_CLASS(UFrame, UDecor)
public:
    static constexpr int32_t kInset = 2;
    static constexpr int32_t kTitleGap = 4;

    UFrame() = default;
    // The brush is a copy of scheme brush 13 (window background).
    UFrame(const URect& frame, int32_t style, const char* name);
    ~UFrame() override;

    int32_t getStyle() const { return style_; }
    void setBrush(const UBrush& brush) { brush_ = brush; }
    bool drawBackground(const URect& area) override;
    const UBrush& getBackgroundColor() const override { return brush_; }
    // A title may appear or go; no redraw.
    void setName(const char* name) override;
    void updateBounds() override;
    // The client area gets the rect's size; the left and top edges stay.
    void setClientSize(const URect& size, bool invalidate);

private:
    int32_t style_ = 0;
    UBrush brush_;
};

// The name drawn in the label's font with an alignment (0x01 left, 0x02 right, neither
// centred; 0x10 top, 0x20 bottom, neither centred). With auto-size (flag 0x01) the frame
// follows the text's size, keeping the edge or the centre the alignment names.
class ULabel : public UDecor {
    LUMETRA_DECLARE_CLASS(ULabel, UDecor)
public:
    static constexpr int32_t kAutoSize = 0x01;

    ULabel() = default;
    // Font 1 of the current scheme in its colour 16.
    ULabel(const URect& frame, const char* name, int32_t alignment, int32_t flags);
    ~ULabel() override;

    bool drawBackground(const URect& area) override;
    void setName(const char* name) override;
    void setFrame(const URect& frame, bool invalidate) override;
    // The margins are not used.
    void sizeToChildren(int32_t marginX, int32_t marginY) override;
    virtual void setFont(const UFont& font);

    const UFont& getFont() const { return font_; }
    int32_t getAlignment() const { return alignment_; }
    int32_t getLabelFlags() const { return labelFlags_; }

private:
    UFont font_;
    int32_t alignment_ = 0;
    int32_t labelFlags_ = 0;
};

class USeparator : public UDecor {
    LUMETRA_DECLARE_CLASS(USeparator, UDecor)
public:
    USeparator() = default;
    explicit USeparator(const URect& frame) : UDecor(frame, nullptr) {}
    ~USeparator() override;

    bool drawBackground(const URect& area) override;
    void setFrame(const URect& frame, bool invalidate) override;
};

void registerDecorClasses();

} // namespace lumetra
