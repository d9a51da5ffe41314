/*
 * A chain of three controls, each adding to the one before. The base class holds the look (font,
 * colours, alignment, style bits) and the callbacks that turn values into text. The edit field
 * adds a stored text and a separate buffer for what is being typed, and shares two globals with
 * other fields, since one field edits at a time. The number field puts value mapping and step
 * widths on top, and keeps its converters in members of its own, apart from those of the base
 * class.
 */
#pragma once
// Text displays and fields: CParamDisplay shows a value as text in a box, CTextEdit edits its
// text in place (a line editor of our own stands in for the platform's text engine), and
// CNumberEdit keeps a real value in a range that is typed or dragged.

#include <string>

#include "effects/framework/gui/CControl.h"

// Each style is a single bit, so styles combine with | and are tested with &.
enum : int32_t {
    kShadowText = 4,
    k3DIn = 0x80,
    k3DOut = 0x100,
    kNoTextStyle = 0x800,
    kNoDrawStyle = 0x1000,
    kDoubleClickStyle = 0x2000,
    // This is the sign bit, hence the cast. Masking it out of a style gives a negative number, so
    // test the result with != 0 and not with > 0.
    kDragStyle = int32_t(0x80000000u),
};

enum CHoriTxtAlign { kLeftText = 0, kCenterText = 1, kRightText = 2 };
using CFont = int32_t;      // a font index 0..7
using CTxtFace = int32_t;   // face bits

// Key codes of the editing keys, as the host sends them in the virtual key or the character.
enum : uint8_t { kVirtBack = 1, kVirtReturn = 4, kVirtEscape = 6, kVirtEnter = 19, kVirtDelete = 22 };

class CParamDisplay : public CControl {
public:
    using StringConvert = void (*)(float value, char* text);
    using StringConvert2 = void (*)(float value, char* text, void* userData);
    using String2FloatConvert = void (*)(char* text, float& value);

    CParamDisplay(const CRect& size, CBitmap* background = nullptr, const int32_t style = 0);

    void draw(CDrawContext* context) override;

    virtual void setFont(CFont font);
    virtual void setFontColor(CColor color);
    virtual void setBackColor(CColor color);
    virtual void setFrameColor(CColor color);
    virtual void setShadowColor(CColor color);
    virtual void setHoriAlign(CHoriTxtAlign align);
    virtual void setBackOffset(CPoint& offset);
    virtual void setStringConvert(StringConvert convert);
    // The callbacks are plain function pointers and cannot carry state; this form passes a
    // caller's pointer along with the function for converters that need some.
    virtual void setStringConvert(StringConvert2 convert, void* userData);
    virtual void setString2FloatConvert(String2FloatConvert convert) { string2FloatConvert = convert; }
    virtual void setStyle(int32_t val);
    virtual void setTxtFace(CTxtFace val);
    virtual void setTextTransparency(bool val);
    int32_t getStyle() const { return style; }
    CFont getFont() const { return fontID; }

protected:
    // The text is an argument and not taken from the value, so a subclass can show a string of its
    // own with the same font, colours and alignment.
    void drawText(CDrawContext* context, const char* text, CBitmap* bitmap = nullptr);

    StringConvert stringConvert = nullptr;
    StringConvert2 stringConvert2 = nullptr;
    String2FloatConvert string2FloatConvert = nullptr;
    void* userData = nullptr;
    CHoriTxtAlign horiTxtAlign = kCenterText;
    bool textTransparency = true;
    // The one attribute here without a default: the constructor has to set it.
    int32_t style;
    CFont fontID = 3;
    CTxtFace txtFace = 0;
    CColor fontColor = kWhiteCColor;
    CColor backColor = kBlackCColor;
    CColor frameColor = kBlackCColor;
    CColor shadowColor = kRedCColor;
    CPoint backOffset;
};

class CTextEdit : public CParamDisplay {
public:
    using TextEditConvert = void (*)(char* in, char* out);
    using TextEditConvert2 = void (*)(char* in, char* out, void* userData);
    // Counts characters without the terminator, so textBuffer is 256 bytes long.
    static constexpr size_t kMaxText = 255;

    CTextEdit(const CRect& size, CControlListener* listener, int32_t tag, const char* text = nullptr,
              CBitmap* background = nullptr, const int32_t style = 0);
    ~CTextEdit() override;

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where) override;
    int32_t onKeyDown(ZovKeyCode& key) override;
    void takeFocus(CDrawContext* context = nullptr) override;
    void looseFocus(CDrawContext* context = nullptr) override;
    bool attached(CView* parent) override;

    virtual void setText(const char* text);
    virtual void getText(char* text);
    // Sets only the plain converter and leaves textEditConvert2 and its data as they were, so both
    // kinds can be set at the same time.
    virtual void setTextEditConvert(TextEditConvert convert) { textEditConvert = convert; }
    virtual void setTextEditConvert(TextEditConvert2 convert, void* data)
    {
        textEditConvert2 = convert;
        textEditUserData = data;
    }
    // Points into the object itself: the pointer is good only while the field lives, and later
    // changes to the buffer show through it.
    const char* text() const { return textBuffer; }
    bool isEditing() const { return editing; }
    // The text being typed while editing.
    const std::string& editingText() const { return editBuffer; }
    bool isDoubleClick();
    bool wasReturnPressed() const { return returnPressed; }

protected:
    bool editing = false;   // the editing object exists
    std::string editBuffer;
    bool allSelected = false;
    bool returnPressed = false;
    char textBuffer[kMaxText + 1] = {};
    int32_t lastClickTime = -1;
    int32_t doubleClickTime = 250;
    TextEditConvert textEditConvert = nullptr;
    TextEditConvert2 textEditConvert2 = nullptr;
    void* textEditUserData = nullptr;
};

// Process-wide state of the one field that edits at a time.
extern bool gTextEditCanceled;
// A raw pointer does not follow the life of the field it names, so it has to stop naming a field
// before that field is destroyed.
extern CTextEdit* gTextEditEventHandler;

class CNumberEdit : public CTextEdit {
public:
    CNumberEdit(const CRect& size, CControlListener* listener, int32_t tag, const char* text = nullptr,
                CBitmap* background = nullptr, const int32_t style = 0);

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where) override;
    void looseFocus(CDrawContext* context = nullptr) override;
    void setValue(float val) override;
    float getValue() override;

    // Stores into numberConvert, so the stringConvert of the base class stays untouched even when
    // called through a base pointer. Declaring this name here also hides the two-argument overload
    // of CParamDisplay: on a CNumberEdit, a converter with user data goes through
    // setStringConvert2.
    void setStringConvert(StringConvert convert) override { numberConvert = convert; }
    virtual void setStringConvert2(StringConvert2 convert, void* data)
    {
        numberConvert2 = convert;
        numberUserData = data;
    }
    virtual float getValueMapped();
    virtual void setValueMapped(float x);
    virtual void setFontSize(int n);
    virtual void setStepWidth(float step, float fineStep)
    {
        stepWidth = step;
        fineStepWidth = fineStep;
    }
    virtual void mouseDown(CDrawContext* context, CPoint where, CPoint last);
    // Takes a reference, so the caller's own variable can be changed in place.
    virtual void checkRange(float& x);

    // Commas count as decimal points; the reading does not depend on the process's locale.
    static float textToValue(const char* text);
    // Static, with the signature of TextEditConvert, so it can be handed to setTextEditConvert as
    // a plain function pointer.
    static void textConvert(char* in, char* out);

protected:
    StringConvert numberConvert = nullptr;
    StringConvert2 numberConvert2 = nullptr;
    void* numberUserData = nullptr;
    // The normal step is between six and seven times the fine one: 0.01 / 0.0015 is about 6.7.
    // setStepWidth replaces both together.
    float stepWidth = 0.01f;
    float fineStepWidth = 0.0015f;
    int32_t fontSize = 10;
    bool moved = false;
};
