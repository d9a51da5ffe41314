/*
 * Draws a value or text over artwork or a plain background, and builds an editable text field and
 * a number field on top of that. A field's edit starts in takeFocus, which copies the stored text
 * to editBuffer; onKeyDown changes that copy, and looseFocus stores or drops it and tells the
 * listener if the text changed. Two globals shared by the fields carry the edit under way: which
 * field has it, and whether it was cancelled. The number field works out its mapped value from the
 * stored text, so text and number are converted back and forth.
 */
#include "effects/framework/gui/CParamDisplay.h"

#include <algorithm>
#include <charconv>
#include <cstring>

// Set by Escape just before looseFocus, which reads it to decide whether the typed text is kept.
// It stays set until the next takeFocus.
bool gTextEditCanceled = false;
// The field being edited, or null. The pointer is not counted, so a field clears it when its edit
// ends and when it is destroyed.
CTextEdit* gTextEditEventHandler = nullptr;

namespace {
// "%.Nf" in the C locale whatever locale the host runs in.
void printFixed(float value, int precision, char* out, size_t size)
{
    // to_chars writes no terminator, hence the byte held back for it. A value that does not fit
    // gives an empty text rather than a cut number.
    auto result = std::to_chars(out, out + size - 1, value, std::chars_format::fixed, precision);
    *(result.ec == std::errc() ? result.ptr : out) = 0;
}

// out needs kMaxText + 1 bytes; a longer text is cut and null gives an empty one.
void copyText(char* out, const char* in)
{
    size_t n = in ? std::min(std::strlen(in), CTextEdit::kMaxText) : 0;
    if (n)
        std::memcpy(out, in, n);
    out[n] = 0;
}
}

// ---------------------------------------------------------------------------------------------

CParamDisplay::CParamDisplay(const CRect& s, CBitmap* bitmap, const int32_t st)
    : CControl(s, nullptr, 0, bitmap), style(st)
{
    // A display that draws nothing has no reason to ask for a redraw.
    if (style & kNoDrawStyle)
        setDirty(false);
}

void CParamDisplay::draw(CDrawContext* context)
{
    char text[256] = {};
    // The converter with user data wins over the plain one, and two decimals are the fallback: 0.5
    // shows as "0.50". A converter must stay within the 256 bytes of text.
    if (stringConvert2)
        stringConvert2(value, text, userData);
    else if (stringConvert)
        stringConvert(value, text);
    else
        printFixed(value, 2, text, sizeof text);
    drawText(context, text);
}

void CParamDisplay::drawText(CDrawContext* context, const char* text, CBitmap* bitmap)
{
    // Cleared before the early return, so a display with kNoDrawStyle does not stay dirty.
    setDirty(false);
    if (style & kNoDrawStyle)
        return;
    // A bitmap passed in replaces the normal background for this one drawing; COptionMenu shows
    // its click artwork this way.
    CBitmap* back = bitmap ? bitmap : background;
    if (back) {
        CRect r = size;
        if (transparency)
            back->drawTransparent(context, r, backOffset);
        else
            back->draw(context, r, backOffset);
    } else if (!transparency) {
        // Without artwork, a transparent display skips this and leaves whatever is already beneath
        // it.
        context->setFillColor(backColor);
        context->fillRect(size);
        if (!(style & (k3DIn | k3DOut))) {
            context->setFrameColor(frameColor);
            context->drawRect(size);
        }
    }
    if (style & (k3DIn | k3DOut)) {
        // The first stroke covers the left and top edges, the second the right and bottom ones.
        // k3DIn paints them in backColor and frameColor respectively, k3DOut the other way round;
        // with both set, k3DIn decides.
        context->setFrameColor((style & k3DIn) ? backColor : frameColor);
        context->moveTo(CPoint(size.left, size.bottom));
        context->lineTo(CPoint(size.left, size.top));
        context->lineTo(CPoint(size.right + 1, size.top));
        context->setFrameColor((style & k3DIn) ? frameColor : backColor);
        context->moveTo(CPoint(size.right, size.top + 1));
        context->lineTo(CPoint(size.right, size.bottom));
        context->lineTo(CPoint(size.left, size.bottom));
    }
    if ((style & kNoTextStyle) || !text)
        return;
    context->setFont(fontID, 0, txtFace);
    // The shadow goes down first, one pixel right and down, so that the text lands on top of it.
    if (style & kShadowText) {
        CRect shadow = size;
        shadow.offset(1, 1);
        context->setFontColor(shadowColor);
        context->drawString(text, shadow, !textTransparency, horiTxtAlign);
    }
    context->setFontColor(fontColor);
    context->drawString(text, size, !textTransparency, horiTxtAlign);
}

void CParamDisplay::setFont(CFont font)
{
    // The redraw is asked for only when the value really changes; the setters below keep to the
    // same pattern.
    if (fontID != font)
        setDirty();
    fontID = font;
}

void CParamDisplay::setFontColor(CColor c)
{
    // sameColor ignores the unused byte, so a colour differing only there is stored without a
    // redraw.
    if (!fontColor.sameColor(c))
        setDirty();
    fontColor = c;
}

void CParamDisplay::setBackColor(CColor c)
{
    if (!backColor.sameColor(c))
        setDirty();
    backColor = c;
}

void CParamDisplay::setFrameColor(CColor c)
{
    if (!frameColor.sameColor(c))
        setDirty();
    frameColor = c;
}

void CParamDisplay::setShadowColor(CColor c)
{
    if (!shadowColor.sameColor(c))
        setDirty();
    shadowColor = c;
}

void CParamDisplay::setHoriAlign(CHoriTxtAlign align)
{
    if (horiTxtAlign != align)
        setDirty();
    horiTxtAlign = align;
}

void CParamDisplay::setBackOffset(CPoint& offset)
{
    if (!(backOffset == offset))
        setDirty();
    backOffset = offset;
}

void CParamDisplay::setStringConvert(StringConvert convert)
{
    if (stringConvert != convert)
        setDirty();
    stringConvert = convert;
}

void CParamDisplay::setStringConvert(StringConvert2 convert, void* data)
{
    // The data is compared as well, since the same function can give another text for other data.
    if (stringConvert2 != convert || userData != data)
        setDirty();
    stringConvert2 = convert;
    userData = data;
}

void CParamDisplay::setStyle(int32_t val)
{
    if (style != val)
        setDirty();
    style = val;
}

void CParamDisplay::setTxtFace(CTxtFace val)
{
    if (txtFace != val)
        setDirty();
    txtFace = val;
}

void CParamDisplay::setTextTransparency(bool val)
{
    if (textTransparency != val)
        setDirty();
    textTransparency = val;
}

// ---------------------------------------------------------------------------------------------

CTextEdit::CTextEdit(const CRect& s, CControlListener* l, int32_t t, const char* txt, CBitmap* bitmap,
                     const int32_t st)
    : CParamDisplay(s, bitmap, st)
{
    // The base constructor passes no listener and a tag of 0 to CControl, so both are filled in
    // here.
    listener = l;
    tag = t;
    copyText(textBuffer, txt);
}

CTextEdit::~CTextEdit()
{
    if (gTextEditEventHandler == this)
        gTextEditEventHandler = nullptr;
}

bool CTextEdit::attached(CView* p)
{
    // The platform's interval, never below 250 ms.
    if (ZovSurface* window = parent ? parent->getWindow() : nullptr; window && window->doubleClickTime)
        doubleClickTime = std::max<int32_t>(window->doubleClickTime(window), 250);
    return CParamDisplay::attached(p);
}

void CTextEdit::setText(const char* txt)
{
    // Null and an unchanged text are ignored. The equality test also keeps copyText from copying
    // textBuffer onto itself.
    if (!txt || std::strncmp(txt, textBuffer, kMaxText) == 0)
        return;
    copyText(textBuffer, txt);
    // A text set during an edit replaces what was typed and is selected whole, so the next
    // character typed starts afresh.
    if (editing) {
        editBuffer = textBuffer;
        allSelected = true;
    }
    setDirty();
}

void CTextEdit::getText(char* txt)
{
    // The caller's buffer needs kMaxText + 1 bytes.
    if (txt)
        std::strcpy(txt, textBuffer);
}

void CTextEdit::draw(CDrawContext* context)
{
    if (editing) {
        // The editing object: the typed text on the background colour.
        setDirty(false);
        context->setFillColor(backColor);
        context->fillRect(size);
        context->setFont(fontID, 0, txtFace);
        context->setFontColor(fontColor);
        context->drawString(editBuffer.c_str(), size, 0, horiTxtAlign);
        return;
    }
    char shown[256] = {};
    // The converter is handed textBuffer itself, not a copy, so one that writes to its input
    // changes the stored text.
    if (textEditConvert2)
        textEditConvert2(textBuffer, shown, textEditUserData);
    else if (textEditConvert)
        textEditConvert(textBuffer, shown);
    else
        copyText(shown, textBuffer);
    drawText(context, shown);
}

bool CTextEdit::isDoubleClick()
{
    int32_t now = parent ? int32_t(parent->getTicks()) : 0;
    // A successful pair resets the time to -1, so a third click starts a new pair. With an
    // interval of 250, clicks at 1000 and 1200 answer true on the second, and one at 1300 answers
    // false.
    if (lastClickTime >= 0 && now - lastClickTime <= doubleClickTime) {
        lastClickTime = -1;
        return true;
    }
    lastClickTime = now;
    return false;
}

void CTextEdit::mouse(CDrawContext* context, CPoint&)
{
    if (!mouseEnabled || !context || !parent || !(context->getMouseButtons() & kLButton))
        return;
    beginEditNew();
    if (parent->getEditView() != this) {
        // With kDoubleClickStyle the first click only records its time, and the edit starts on the
        // second.
        if (!(style & kDoubleClickStyle) || isDoubleClick()) {
            parent->setEditView(this);
            takeFocus(context);
        }
    }
    endEditNew();
}

void CTextEdit::takeFocus(CDrawContext*)
{
    // One field edits at a time.
    if (gTextEditEventHandler && gTextEditEventHandler != this)
        gTextEditEventHandler->looseFocus(nullptr);
    returnPressed = false;
    // Without this, an edit ended by Escape would make the next one lose its text too. It comes
    // after the other field's looseFocus, which still reads the flag.
    gTextEditCanceled = false;
    editing = true;
    editBuffer = textBuffer;
    // The whole text counts as selected at first: typing 5 over "12" gives "5", not "125".
    allSelected = true;
    gTextEditEventHandler = this;
    setDirty();
    if (parent)
        parent->draw(this);
}

int32_t CTextEdit::onKeyDown(ZovKeyCode& key)
{
    if (!editing)
        return -1;
    int32_t c = key.character;
    if (key.virt == kVirtReturn || c == 13 || key.virt == kVirtEnter || c == 3) {
        returnPressed = true;
        looseFocus(nullptr);
    } else if (key.virt == kVirtEscape || c == 27) {
        // The flag must be set before looseFocus, which would otherwise store the typed text.
        gTextEditCanceled = true;
        looseFocus(nullptr);
    } else if (key.virt == kVirtBack || c == 8) {
        if (allSelected)
            editBuffer.clear();
        else if (!editBuffer.empty())
            editBuffer.pop_back();
        allSelected = false;
    } else if (key.virt == kVirtDelete || c == 127) {
        // Typing and erasing happen at the end of the text, so Delete has nothing after it to
        // remove and acts only on a selection.
        if (allSelected)
            editBuffer.clear();
        allSelected = false;
    } else if (c >= 32 && c < 256 && key.virt == 0) {
        if (allSelected)
            editBuffer.clear();
        allSelected = false;
        // A full field swallows further characters; the key still counts as handled.
        if (editBuffer.size() < kMaxText)
            editBuffer.push_back(char(c));
    }
    // Return and Escape have ended the edit by now, and looseFocus has already marked the field
    // dirty.
    if (editing) {
        setDirty();
        if (parent)
            parent->draw(this);
    }
    return 1;   // keys belong to the field while it edits
}

void CTextEdit::looseFocus(CDrawContext* context)
{
    if (!editing)
        return;
    // Cleared before the calls below, so that a nested looseFocus returns at the guard above.
    editing = false;
    if (parent && parent->getEditView() == this)
        parent->setEditView(nullptr);
    std::string old = textBuffer;
    // The new text is stored and the global handler released before the listener is called, so a
    // listener that asks for the text gets the new one. A cancelled edit leaves the text equal to
    // old, and the listener is not called.
    if (!gTextEditCanceled)
        copyText(textBuffer, editBuffer.c_str());
    editBuffer.clear();
    if (gTextEditEventHandler == this)
        gTextEditEventHandler = nullptr;
    setDirty();
    if (old != textBuffer && listener)
        listener->valueChanged(context ? context : parent ? parent->getFrameContext() : nullptr, this);
    if (parent)
        parent->notify(this, "LooseFocus");
}

// ---------------------------------------------------------------------------------------------

CNumberEdit::CNumberEdit(const CRect& s, CControlListener* l, int32_t t, const char* txt, CBitmap* bitmap,
                         const int32_t st)
    : CTextEdit(s, l, t, txt, bitmap, st)
{
    setTextEditConvert(&CNumberEdit::textConvert);
}

float CNumberEdit::textToValue(const char* text)
{
    if (!text)
        return 0.0f;
    std::string t(text, std::min(std::strlen(text), kMaxText));
    // from_chars wants a decimal point and accepts neither leading blanks nor a plus sign, so
    // these are dealt with first. " +1,5 dB" gives 1.5, the rest being ignored, and a text without
    // a number gives 0.
    std::replace(t.begin(), t.end(), ',', '.');
    const char* p = t.c_str();
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
        ++p;
    if (*p == '+')
        ++p;
    float v = 0.0f;
    auto result = std::from_chars(p, t.c_str() + t.size(), v);
    return result.ec == std::errc() ? v : 0.0f;
}

void CNumberEdit::textConvert(char* in, char* out)
{
    if (!in || !out)
        return;
    // Rewrites the input as well as the output: "2,345" becomes "2.3" in both. in therefore needs
    // kMaxText + 1 bytes, whatever its present length.
    printFixed(textToValue(in), 1, in, kMaxText + 1);
    std::strcpy(out, in);
}

// The bounds are sorted first because std::clamp requires them in order, so a range with vmin
// above vmax works too.
void CNumberEdit::checkRange(float& x) { x = std::clamp(x, std::min(vmin, vmax), std::max(vmin, vmax)); }

float CNumberEdit::getValueMapped()
{
    // The stored text decides, and value is overwritten from it. In a range of -10 to 10 the text
    // "12" gives 10, while the text itself stays as it is.
    float x = textToValue(textBuffer);
    checkRange(x);
    value = x;
    return value;
}

float CNumberEdit::getValue()
{
    float x = getValueMapped();
    // Answers the position within the range: from 20 to 120, "70" gives 0.5. An empty range gives
    // 0 instead of dividing by zero.
    return vmax != vmin ? (x - vmin) / (vmax - vmin) : 0.0f;
}

void CNumberEdit::setValueMapped(float x)
{
    checkRange(x);
    value = x;
    char text[256] = {};
    // The converter's output becomes the stored text that getValueMapped parses later, so
    // textToValue must be able to read it back, and any rounding in it carries over to the number.
    if (numberConvert)
        numberConvert(value, text);
    else if (numberConvert2)
        numberConvert2(value, text, numberUserData);
    setText(text);
}

// Takes a position within the range, the inverse of getValue: 0.25 between 20 and 120 becomes 45.
void CNumberEdit::setValue(float v) { setValueMapped(vmin + v * (vmax - vmin)); }

void CNumberEdit::draw(CDrawContext* context)
{
    if (editing) {
        CTextEdit::draw(context);
        return;
    }
    char text[256] = {};
    if (numberConvert)
        numberConvert(value, text);
    else if (numberConvert2)
        numberConvert2(value, text, numberUserData);
    else
        printFixed(value, 2, text, sizeof text);
    drawText(context, text);
}

void CNumberEdit::setFontSize(int n)
{
    if (n > 0)
        fontSize = n;
    // The loop runs on after a match, so the last index with that size wins; with no match the
    // font stays as it was.
    for (int i = 0; i < kNumStandardFonts; ++i)
        if (standardFontSize[i] == fontSize)
            fontID = i;
    setDirty();
}

void CNumberEdit::mouseDown(CDrawContext* context, CPoint where, CPoint last)
{
    int32_t buttons = context ? context->getMouseButtons() : 0;
    float v;
    if (buttons == (kLButton | kControl))
        v = getDefaultValue();
    else
        v = getValue() - float(where.v - last.v) * (buttons == (kLButton | kShift) ? fineStepWidth : stepWidth);
    setValue(std::clamp(v, 0.0f, 1.0f));
    moved = true;
}

void CNumberEdit::mouse(CDrawContext* context, CPoint& where)
{
    moved = false;
    if (!mouseEnabled || !context || !parent)
        return;
    beginEditNew();
    int32_t buttons = context->getMouseButtons();
    // Dragging is ruled out while a field is being edited.
    if ((buttons & kLButton) && (style & kDragStyle) && !gTextEditEventHandler) {
        if (buttons & kControl)
            setValue(getDefaultValue());
        parent->setCursor(2);
        parent->draw(this);
        CPoint last = where, at = where;
        // Holds control until the left button is released, polling the mouse on each pass. at is
        // compared with the last handled position, so a resting mouse neither changes the value
        // nor calls tell.
        while (buttons & kLButton) {
            if (!(at == last)) {
                mouseDown(context, at, last);
                last = at;
                parent->draw(this);
                tell(context);
            }
            doIdleStuff();
            context->getMouseLocation(at);
            buttons = context->getMouseButtons();
        }
        tell(context);
    }
    parent->setCursor(0);
    CPoint now;
    context->getMouseLocation(now);
    // A press that did not move the value and ends inside the field opens it for typing; moved,
    // set by mouseDown, tells the two apart.
    if (size.pointInside(now) && parent->getEditView() != this && !(context->getMouseButtons() & kControl) && !moved) {
        parent->setEditView(this);
        takeFocus(context);
    }
    endEditNew();
}

void CNumberEdit::looseFocus(CDrawContext* context)
{
    // The base method has this guard too, but it is needed before getValueMapped, which would
    // overwrite value from the text even when no edit is under way.
    if (!editing)
        return;
    getValueMapped();
    CTextEdit::looseFocus(context);
}
