#pragma once
// The view descriptions of a skin template (kinds 30 to 61) and the size expressions that
// place a view by the geometry of other views and by scheme metrics.

#include "ui/draw/UDrawAttributes.h"
#include "ui/skin/UIElement.h"

#include <memory>

namespace lumetra {

class UWindowShapeInterface;

class UIViewElement : public UIElement {
    LUMETRA_SKIN_ELEMENT(UIViewElement, kSkinView)
public:
    bool readBinary(FStream* stream) override;
    bool writeBinary(FStream* stream) const override;
    // Chains of references deeper than this fail.
    static constexpr int32_t kMaxSizeDepth = 10;

    void readAttributes(const FXmlAttributeList& list) override;
    void writeAttributes(FXmlAttributeList& list) const override;
    // Evaluates the size expression, then resolves the children.
    void resolve() override;
    bool isValid() const override { return !name_.isEmpty(); }
    // The nearest enclosing "template"; null when none.
    UIElement* getTemplate() const { return findAncestorOfKind(kSkinTemplate); }
    // The size expression into x, y, width and height; false (the expression kept) for a
    // chain deeper than kMaxSizeDepth.
    virtual bool evaluateSize(int32_t depth);
    // "left", "top", "right", "bottom", "width", "height"; 0 for any other name.
    int32_t getTermValue(const char* term) const;

    UPoint position;
    int32_t width = 0;
    int32_t height = 0;
    CmStr sizeExpression;
    int32_t attachment = 0;
    CmStr title;
    CmStr tip;
    CmStr cursor;

private:
    bool evaluateItem(const char* item, int32_t depth, int32_t& value);
    bool evaluateTerm(const CmStr& term, int32_t depth, int32_t& value);
};

// (x, y, x + width, y + height).
URect getSkinViewRect(const UIViewElement* element);
// The first view element of that name below start, depth first, passing over variants whose
// condition fails.
UIViewElement* findViewByName(const UIElement* start, const char* name);

// Declares a view kind without fields of its own; `Valid` is its validity.
#define LUMETRA_PLAIN_VIEW(Class, Base, Kind, Valid)                       \
    class Class : public Base {                                            \
        LUMETRA_SKIN_ELEMENT(Class, Kind)                                  \
    public:                                                                \
        bool isValid() const override { return Valid; }                    \
    };

class UITemplateElement : public UIViewElement {
    LUMETRA_SKIN_ELEMENT(UITemplateElement, kSkinTemplate)
public:
    bool readBinary(FStream* stream) override;
    bool writeBinary(FStream* stream) const override;
    ~UITemplateElement() override;
    void readAttributes(const FXmlAttributeList& list) override;
    void writeAttributes(FXmlAttributeList& list) const override;
    // Retains the new shape, releases the old.
    void setShape(UWindowShapeInterface* shape);
    UWindowShapeInterface* getShape() const { return shape_; }

    CmStr background;
    CmStr shapeName;
    uint8_t buttons = 0;
    int32_t windowStyle = 0;
    CmStr help;

private:
    UWindowShapeInterface* shape_ = nullptr;
};

class UIControlElement : public UIViewElement {
    LUMETRA_SKIN_ELEMENT(UIControlElement, kSkinControl)
public:
    bool readBinary(FStream* stream) override;
    bool writeBinary(FStream* stream) const override;
    void readAttributes(const FXmlAttributeList& list) override;
    void writeAttributes(FXmlAttributeList& list) const override;
    bool isValid() const override;
    bool getControlClass(CmStr& out) const { return getControlAttribute("class", out); }
    bool getControlAttribute(const char* name, CmStr& out) const;
    bool getControlJust(int32_t& out) const;
    std::unique_ptr<FXmlAttributeList> attributes;
};

// The value of a control element's stored attribute; empty when missing.
CmStr getSkinAttribute(const UIControlElement* element, const char* name);

class UIGroupViewElement : public UIViewElement {
    LUMETRA_SKIN_ELEMENT(UIGroupViewElement, kSkinGroupView)
public:
    bool readBinary(FStream* stream) override;
    bool writeBinary(FStream* stream) const override;
    void readAttributes(const FXmlAttributeList& list) override;
    void writeAttributes(FXmlAttributeList& list) const override;
    int32_t style = 0x1;
};

LUMETRA_PLAIN_VIEW(UIButtonElement, UIViewElement, kSkinButton, !name_.isEmpty())

class UIHelpButtonElement : public UIViewElement {
    LUMETRA_SKIN_ELEMENT(UIHelpButtonElement, kSkinHelpButton)
public:
    bool readBinary(FStream* stream) override;
    bool writeBinary(FStream* stream) const override;
    void readAttributes(const FXmlAttributeList& list) override;
    void writeAttributes(FXmlAttributeList& list) const override;
    bool isValid() const override { return true; }
    CmStr locator;
};

class UISwitchElement : public UIViewElement {
    LUMETRA_SKIN_ELEMENT(UISwitchElement, kSkinSwitch)
public:
    bool readBinary(FStream* stream) override;
    bool writeBinary(FStream* stream) const override;
    static constexpr int32_t kEventCount = 6;
    static const char* const kEventNames[kEventCount];
    void readAttributes(const FXmlAttributeList& list) override;
    void writeAttributes(FXmlAttributeList& list) const override;
    bool hasEventNames() const;
    int32_t style = 0x1;
    CmStr bitmap, icon, blink;
    CmStr events[kEventCount];
};

class UICheckBoxElement : public UIViewElement {
    LUMETRA_SKIN_ELEMENT(UICheckBoxElement, kSkinCheckBox)
public:
    bool readBinary(FStream* stream) override;
    bool writeBinary(FStream* stream) const override;
    void readAttributes(const FXmlAttributeList& list) override;
    void writeAttributes(FXmlAttributeList& list) const override;
    int32_t style = 0;
    CmStr bitmap;
};

LUMETRA_PLAIN_VIEW(UIRadioButtonElement, UIViewElement, kSkinRadioButton, !name_.isEmpty())

class UIRadioGroupElement : public UIViewElement {
    LUMETRA_SKIN_ELEMENT(UIRadioGroupElement, kSkinRadioGroup)
public:
    bool readBinary(FStream* stream) override;
    bool writeBinary(FStream* stream) const override;
    void readAttributes(const FXmlAttributeList& list) override;
    void writeAttributes(FXmlAttributeList& list) const override;
    bool isValid() const override { return true; }
    int32_t alignment = 0;
    CmStr bitmaps;
    int32_t spacing = 0;
};

class UIScrollBarElement : public UIViewElement {
    LUMETRA_SKIN_ELEMENT(UIScrollBarElement, kSkinScrollBar)
public:
    bool readBinary(FStream* stream) override;
    bool writeBinary(FStream* stream) const override;
    void readAttributes(const FXmlAttributeList& list) override;
    void writeAttributes(FXmlAttributeList& list) const override;
    int32_t style = 0;
    CmStr bitmaps;
};

LUMETRA_PLAIN_VIEW(UITitleBarElement, UIViewElement, kSkinTitleBar, true)

class UISliderElement : public UIViewElement {
    LUMETRA_SKIN_ELEMENT(UISliderElement, kSkinSlider)
public:
    bool readBinary(FStream* stream) override;
    bool writeBinary(FStream* stream) const override;
    void readAttributes(const FXmlAttributeList& list) override;
    void writeAttributes(FXmlAttributeList& list) const override;
    int32_t style = 0;
    CmStr handle, background;
    UPoint offset;
    int32_t defaultValue = 0;
    UColor stripColor{uint32_t(0)};
};

class UIKnobElement : public UIViewElement {
    LUMETRA_SKIN_ELEMENT(UIKnobElement, kSkinKnob)
public:
    bool readBinary(FStream* stream) override;
    bool writeBinary(FStream* stream) const override;
    void readAttributes(const FXmlAttributeList& list) override;
    void writeAttributes(FXmlAttributeList& list) const override;
    CmStr bitmap, handle, background;
    UPoint offset;
    int32_t style = 0;
    int32_t defaultValue = 0;
};

class UITextElement : public UIViewElement {
    LUMETRA_SKIN_ELEMENT(UITextElement, kSkinText)
public:
    bool readBinary(FStream* stream) override;
    bool writeBinary(FStream* stream) const override;
    void readAttributes(const FXmlAttributeList& list) override;
    void writeAttributes(FXmlAttributeList& list) const override;
    int32_t style = 0;
    int32_t justification = 0;
    std::unique_ptr<UBrush> background; // none when unset
    UColor backgroundColor;
    int32_t displayWidth = -1;

protected:
    // The kind's second style table, ORed in and written after the first.
    virtual USkinKeywords extraStyles() const { return {}; }
    // Between the first and the second table's keywords when both have some.
    virtual const char* extraSeparator() const { return "|"; }
};

LUMETRA_PLAIN_VIEW(UIEditElement, UITextElement, kSkinEdit, !name_.isEmpty())

class UIValueBoxElement : public UITextElement {
    LUMETRA_SKIN_ELEMENT(UIValueBoxElement, kSkinValueBox)
public:
    bool readBinary(FStream* stream) override;
    bool writeBinary(FStream* stream) const override;
    void readAttributes(const FXmlAttributeList& list) override;
    void writeAttributes(FXmlAttributeList& list) const override;
    int32_t defaultValue = 0;

protected:
    USkinKeywords extraStyles() const override;
};

class UIRationalBoxElement : public UITextElement {
    LUMETRA_SKIN_ELEMENT(UIRationalBoxElement, kSkinRationalBox)
protected:
    USkinKeywords extraStyles() const override;
};

class UIUpDownBoxElement : public UIViewElement {
    LUMETRA_SKIN_ELEMENT(UIUpDownBoxElement, kSkinUpDownBox)
public:
    bool readBinary(FStream* stream) override;
    bool writeBinary(FStream* stream) const override;
    void readAttributes(const FXmlAttributeList& list) override;
    void writeAttributes(FXmlAttributeList& list) const override;
    int32_t style = 0;
};

class UIOptMenuElement : public UITextElement {
    LUMETRA_SKIN_ELEMENT(UIOptMenuElement, kSkinOptMenu)
public:
    static constexpr int32_t kPopDown = 0x2000;
    void readAttributes(const FXmlAttributeList& list) override;

protected:
    USkinKeywords extraStyles() const override;
    const char* extraSeparator() const override { return ""; }
};

class UIOptToggleElement : public UITextElement {
    LUMETRA_SKIN_ELEMENT(UIOptToggleElement, kSkinOptToggle)
protected:
    USkinKeywords extraStyles() const override;
    const char* extraSeparator() const override { return ""; }
};

class UIImageElement : public UIViewElement {
    LUMETRA_SKIN_ELEMENT(UIImageElement, kSkinImage)
public:
    bool readBinary(FStream* stream) override;
    bool writeBinary(FStream* stream) const override;
    void readAttributes(const FXmlAttributeList& list) override;
    void writeAttributes(FXmlAttributeList& list) const override;
    bool isValid() const override { return !bitmap.isEmpty(); }
    CmStr bitmap;
    int32_t style = 0;
};

class UILabelElement : public UIViewElement {
    LUMETRA_SKIN_ELEMENT(UILabelElement, kSkinLabel)
public:
    bool readBinary(FStream* stream) override;
    bool writeBinary(FStream* stream) const override;
    void readAttributes(const FXmlAttributeList& list) override;
    void writeAttributes(FXmlAttributeList& list) const override;
    bool isValid() const override { return true; }
    int32_t justification = 0;
    int32_t style = 0;
};

class UIExpandableElement : public UIViewElement {
    LUMETRA_SKIN_ELEMENT(UIExpandableElement, kSkinExpandable)
public:
    bool readBinary(FStream* stream) override;
    bool writeBinary(FStream* stream) const override;
    void readAttributes(const FXmlAttributeList& list) override;
    void writeAttributes(FXmlAttributeList& list) const override;
    bool isValid() const override { return true; }
    int32_t style = 0;
    CmStr expandTemplate, switchBitmap, switchIcon;
    UPoint switchPosition{-1, -1};
};

class UIRowColElement : public UIViewElement {
    LUMETRA_SKIN_ELEMENT(UIRowColElement, kSkinRowCol)
public:
    bool readBinary(FStream* stream) override;
    bool writeBinary(FStream* stream) const override;
    void readAttributes(const FXmlAttributeList& list) override;
    void writeAttributes(FXmlAttributeList& list) const override;
    bool isValid() const override { return (style & 0x3) != 0; }
    int32_t reserved = 0;
    int32_t style = 0;
    UPoint spacing1, spacing2;
};

LUMETRA_PLAIN_VIEW(UIRackElement, UIRowColElement, kSkinRack, true)

class UIBitmapScaleElement : public UIViewElement {
    LUMETRA_SKIN_ELEMENT(UIBitmapScaleElement, kSkinBitmapScale)
public:
    bool readBinary(FStream* stream) override;
    bool writeBinary(FStream* stream) const override;
    void readAttributes(const FXmlAttributeList& list) override;
    void writeAttributes(FXmlAttributeList& list) const override;
    bool isValid() const override { return !name_.isEmpty() && !bitmap.isEmpty() && !background.isEmpty(); }
    CmStr maximum;
    int32_t style = 0;
    CmStr bitmap, background;
    int32_t segmentSize = 1;
    UPoint offset;
};

class UIBitmapDisplayElement : public UIViewElement {
    LUMETRA_SKIN_ELEMENT(UIBitmapDisplayElement, kSkinBitmapDisplay)
public:
    bool readBinary(FStream* stream) override;
    bool writeBinary(FStream* stream) const override;
    void readAttributes(const FXmlAttributeList& list) override;
    void writeAttributes(FXmlAttributeList& list) const override;
    bool isValid() const override { return !name_.isEmpty() && !bitmap.isEmpty(); }
    CmStr bitmap;
};

class UIDecorElement : public UIViewElement {
    LUMETRA_SKIN_ELEMENT(UIDecorElement, kSkinDecor)
public:
    bool readBinary(FStream* stream) override;
    bool writeBinary(FStream* stream) const override;
    void readAttributes(const FXmlAttributeList& list) override;
    void writeAttributes(FXmlAttributeList& list) const override;
    bool isValid() const override { return true; }
    int32_t style = 0;
    std::unique_ptr<UBrush> background;
    UColor backgroundColor;
};

class UIListBoxElement : public UIViewElement {
    LUMETRA_SKIN_ELEMENT(UIListBoxElement, kSkinListBox)
public:
    bool readBinary(FStream* stream) override;
    bool writeBinary(FStream* stream) const override;
    void readAttributes(const FXmlAttributeList& list) override;
    void writeAttributes(FXmlAttributeList& list) const override;
    int32_t style = 0;
};

class UIProgressBarElement : public UIViewElement {
    LUMETRA_SKIN_ELEMENT(UIProgressBarElement, kSkinProgressBar)
public:
    void readAttributes(const FXmlAttributeList& list) override;
    void writeAttributes(FXmlAttributeList& list) const override;
    bool isValid() const override { return true; }
    int32_t style = 0;
};

LUMETRA_PLAIN_VIEW(UIBitmapRadioButtonElement, UIViewElement, kSkinBitmapRadioButton, !name_.isEmpty())

} // namespace lumetra
