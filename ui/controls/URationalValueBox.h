#pragma once
// Two further number fields on the text display. URationalValueBox edits a fraction: a
// text field in the middle takes "numerator/denominator", and two small steppers at its
// sides step the numerator (0 .. 10000) and the denominator (1 .. 10000); nothing reduces
// the fraction. USegmentedValueBox keeps its value's text and draws its text box as a
// plain filled box.

#include <cstdint>

#include "foundation/text/CmStr.h"
#include "ui/controls/UTextDisplay.h"

namespace lumetra {

class UTextEdit;
class UUpDownBox;

class URationalValueBox : public UTextDisplay {
    LUMETRA_DECLARE_CLASS(URationalValueBox, UTextDisplay)
public:
    static constexpr int32_t kNumeratorTag = 6;
    static constexpr int32_t kDenominatorTag = 7;
    static constexpr int32_t kLargest = 10000;

    // Empty; initDefaults builds the children (the class factory's).
    URationalValueBox() = default;
    // A null value becomes a new fraction 1/1 held by the box alone.
    URationalValueBox(const URect& frame, uint32_t style, const char* name, UValue* value);
    ~URationalValueBox() override;

    bool initDefaults() override;
    using UTextDisplay::update;
    void update(CmObject* sender, int32_t hint) override;
    void draw(const URect& area) override { UView::draw(area); }
    bool update(const URect&) override { return true; }
    // The inner field's, not the box's.
    void setFont(const UFont& font) override;
    void setAlignment(uint8_t alignment) override;
    void setTextBrush(const UBrush& brush) override;
    void setStyle(uint32_t style) override;

    UValue* getNumeratorValue() const;
    UValue* getDenominatorValue() const;
    UTextEdit* getEdit() const { return edit_; }
    UUpDownBox* getNumeratorBox() const { return numerator_; }
    UUpDownBox* getDenominatorBox() const { return denominator_; }

private:
    UTextEdit* edit_ = nullptr;
    UUpDownBox* numerator_ = nullptr;
    UUpDownBox* denominator_ = nullptr;
};

class USegmentedValueBox : public UTextDisplay {
    LUMETRA_DECLARE_CLASS(USegmentedValueBox, UTextDisplay)
public:
    static constexpr int32_t kNamedInset = 100;

    USegmentedValueBox() = default;
    ~USegmentedValueBox() override;

    bool initDefaults() override;
    using UTextDisplay::update;
    void update(CmObject* sender, int32_t hint) override;
    void draw(const URect& area) override;
    bool update(const URect& area) override { return UView::update(area); }
    bool onMouseDown(const UPoint& where) override { return UView::onMouseDown(where); }
    bool onKeyDown(const UKeyCode&) override { return true; }
    void onFocusGained() override {}
    void onFocusLost() override { invalidateAll(); }
    void drawText(UDrawDevice&, const URect&) override {}

    const CmStr& getShownText() const { return text_; }

private:
    CmStr text_;
};

void registerRationalValueBoxClasses();

} // namespace lumetra
