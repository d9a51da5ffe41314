#pragma once
// Switches that carry text. UTextSwitch shows its name as a caption over a film-strip
// frame or a standard bevel button, can widen itself to the caption, and lets the user
// rename it in place by a double click (mode bit 0x2000). UStateTextSwitch shows one text
// for its normal look and another for its pressed or on look, each in its own font, in a
// text rect of its own. Both keep every switch behaviour.

#include "foundation/text/CmStr.h"
#include "ui/controls/USwitch.h"
#include "ui/draw/UFont.h"

namespace lumetra {

class UStringValue;
class UTextEdit;

class UTextSwitch : public USwitch {
    LUMETRA_DECLARE_CLASS(UTextSwitch, USwitch)
public:
    // What the caption needs beside its text.
    static constexpr int32_t kCaptionMargin = 25;
    // The message that removes the rename editor, posted to the switch.
    static constexpr const char* kRemoveEditorMessage = "Remove EditControl";
    // The rename editor's style.
    static constexpr uint32_t kEditorStyle = 64;

    UTextSwitch() = default;
    // A new text value with the text; the name is the text.
    UTextSwitch(const URect& frame, UBitmap* icon, const char* text, int16_t mode, UValue* value);
    // The text value is retained; the name is its text.
    UTextSwitch(const URect& frame, UBitmap* icon, int16_t mode, UValue* value, UStringValue* textValue);
    ~UTextSwitch() override;

    using USwitch::update;
    void update(CmObject* sender, int32_t hint) override;
    bool handleMessage(FMessage* message) override;
    void draw(const URect& area) override;
    bool onMouseDown(const UPoint& where) override;
    void setName(const char* name) override;
    void sizeToChildren(int32_t marginX, int32_t marginY) override;

    UFont& getFont() { return font_; }
    void setFont(const UFont& font) { font_ = font; }
    const UPoint& getTextOffset() const { return textOffset_; }
    void setTextOffset(const UPoint& offset) { textOffset_ = offset; }
    UStringValue* getTextValue() const { return textValue_; }
    UTextEdit* getEditor() const { return editor_; }
    // The pressed look: for toggles and set switches the value at its maximum exclusive-or
    // the hilite, for the others either.
    bool isPressedLook() const;
    // The caption's rect and alignment flags as draw uses them.
    URect getCaptionRect() const;
    int32_t getCaptionFlags() const;

private:
    void setUpFont();

    UFont font_;
    UPoint textOffset_;
    UStringValue* textValue_ = nullptr;
    UTextEdit* editor_ = nullptr;
};

class UStateTextSwitch : public USwitch {
    LUMETRA_DECLARE_CLASS(UStateTextSwitch, USwitch)
public:
    UStateTextSwitch() = default;
    UStateTextSwitch(const URect& frame, UBitmap* icon, const char* offText, const char* onText, UValue* value,
                     int16_t mode);
    ~UStateTextSwitch() override;

    void draw(const URect& area) override;
    void setTextRect(const URect& rect) { textRect_ = rect; }
    const URect& getTextRect() const { return textRect_; }
    UFont& getOnFont() { return onFont_; }
    UFont& getOffFont() { return offFont_; }
    // Whether the on text shows now (by kind and look).
    bool showsOnText() const;
    bool showsText() const;

private:
    UFont onFont_;
    UFont offFont_;
    CmStr onText_;
    CmStr offText_;
    URect textRect_;
};

void registerTextSwitchClasses();

} // namespace lumetra
