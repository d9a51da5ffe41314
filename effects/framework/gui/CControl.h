/*
 * Keeps a control's number, range and listener, and supplies the drag loop that mouse handlers
 * share. A handler such as CBar::mouse opens a gesture with beginEdit, hands a step to trackMouse
 * and closes with endEdit; the step stores the new value and calls tell, which passes the control
 * to its listener. Buttons, knobs and sliders derive from CControl and override draw and mouse,
 * and knobs and sliders take the wheel and keys as well. The numeric setters overwrite plain
 * fields, so keeping a value in range is up to the code that computes it.
 */
#pragma once
// Controls: views with a value, a tag and a listener. Every user edit is framed by the frame's
// beginEdit and endEdit, tells the listener when the value really changed and keeps the host
// running while the mouse is tracked.

#include "effects/framework/gui/CView.h"

class CControl;

// Runs inside tell, so during a drag it sits between two mouse samples and delays the next one for
// as long as it takes. It gets the control but not the number, so it has to read the value back;
// for CCurve that means getValueX and getValueY, since its drag leaves value alone.
class CControlListener {
public:
    virtual ~CControlListener() = default;
    virtual void valueChanged(CDrawContext* context, CControl* control) = 0;
};

class CControl : public CView {
public:
    CControl(const CRect& size, CControlListener* listener = nullptr, int32_t tag = 0, CBitmap* background = nullptr);
    ~CControl() override;

    bool isDirty() override;
    void setDirty(const bool val = true) override;

    virtual void doIdleStuff();
    // Stores the number as given: it is not held to vmin..vmax, the listener is not told and the
    // control is not marked dirty, so a caller that needs any of these does it itself.
    virtual void setValue(float val) { value = val; }
    virtual float getValue() { return value; }
    virtual void setMin(float val) { vmin = val; }
    virtual float getMin() { return vmin; }
    virtual void setMax(float val) { vmax = val; }
    virtual float getMax() { return vmax; }
    virtual void setOldValue(float val) { oldValue = val; }
    virtual float getOldValue() { return oldValue; }
    virtual void setDefaultValue(float val) { defaultValue = val; }
    virtual float getDefaultValue() { return defaultValue; }
    virtual void setTag(int32_t val) { tag = val; }
    int32_t getTag() const { return tag; }
    // Goes through swapCounted and not a plain assignment because bitmaps are reference counted
    // and delete themselves in CBitmap::forget when the count reaches zero.
    virtual void setBackground(CBitmap* bitmap) { swapCounted(background, bitmap); }
    virtual CBitmap* getBackground() { return background; }
    virtual void setWheelInc(float val) { wheelInc = val; }
    virtual float getWheelInc() { return wheelInc; }
    virtual void bounceValue();
    CControlListener* getListener() const { return listener; }
    // Only the pointer is stored here, so the listener has to live as long as it is set. Null is
    // allowed, because tell checks for it.
    void setListener(CControlListener* l) { listener = l; }

protected:
    // Each path that opens a gesture must also close it with endEdit. CCurve and CBar therefore do
    // all their early returns before this call.
    void beginEdit();
    void endEdit();
    // Gestures of the older framework's buttons, fields, menus, wheel and keys go unannounced.
    void beginEditNew() { if (!kZovFrameworkOld) beginEdit(); }
    // Pairs with beginEditNew, not with beginEdit: in the older framework this does nothing, so a
    // gesture opened by a plain beginEdit would stay open.
    void endEditNew() { if (!kZovFrameworkOld) endEdit(); }
    // Does not compare anything itself. The caller has to establish that the value changed, as the
    // steps of CCurve and CBar do by remembering what they last told.
    void tell(CDrawContext* context) { if (listener) listener->valueChanged(context, this); }
    // Runs step(position, buttons) for the press and then for every mouse position until the left
    // button is released, keeping the host running between the steps.
    template <typename Step>
    void trackMouse(CDrawContext* context, CPoint where, int32_t buttons, Step&& step)
    {
        // The step runs before the first button check, so a press that is released at once is
        // still handled once. The position read together with the release is not handed on:
        // pressed at 10, held at 20 and released at 30, the step sees 10 and 20. The point is a
        // copy, so the caller's stays at the press, and context must not be null.
        while (true) {
            step(where, buttons);
            doIdleStuff();
            context->getMouseLocation(where);
            buttons = context->getMouseButtons();
            // Control going down during the drag ends the loop too, because getMouseButtons then
            // reports the right button in place of the left.
            if (!(buttons & kLButton))
                break;
        }
    }
    // Wheel and arrow-key steps of knobs and sliders.
    bool wheelStep(CDrawContext* context, float distance, bool fine);
    int32_t arrowKey(ZovKeyCode& key);

    CControlListener* listener;
    int32_t tag;
    // Starts different from value (1 against 0), so comparing the two defaults finds a change.
    float oldValue = 1.0f;
    float defaultValue = 0.5f;
    float value = 0.0f;
    float vmin = 0.0f;
    float vmax = 1.0f;
    float wheelInc = 0.1f;
    CBitmap* background = nullptr;
};

class COnOffButton : public CControl {
public:
    COnOffButton(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background);
    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where) override;
};

class CKickButton : public CControl {
public:
    CKickButton(const CRect& size, CControlListener* listener, int32_t tag, int32_t heightOfOneImage,
                CBitmap* background, const CPoint& offset = CPoint());
    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where) override;

protected:
    CPoint offset;
    int32_t heightOfOneImage;
};

class CKnob : public CControl {
public:
    CKnob(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background, CBitmap* handle,
          const CPoint& offset = CPoint());
    ~CKnob() override;

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where) override;
    bool onWheel(CDrawContext* context, const CPoint& where, float distance) override;
    int32_t onKeyDown(ZovKeyCode& key) override;

    virtual void drawHandle(CDrawContext* context);
    virtual void setStartAngle(float val);
    virtual float getStartAngle() { return startAngle; }
    virtual void setRangeAngle(float val);
    virtual float getRangeAngle() { return rangeAngle; }
    virtual void valueToPoint(CPoint& point);
    virtual float valueFromPoint(CPoint& point);
    // Stores the number only, while the two colour setters below also mark the knob dirty.
    virtual void setInsetValue(int32_t val) { inset = val; }
    virtual void setColorShadowHandle(CColor color) { colorShadowHandle = color; setDirty(); }
    virtual void setColorHandle(CColor color) { colorHandle = color; setDirty(); }
    virtual void setHandleBitmap(CBitmap* bitmap);
    virtual void setZoomFactor(float val) { zoomFactor = val; }
    virtual float getZoomFactor() { return zoomFactor; }

protected:
    void compute();

    CPoint offset;
    CColor colorHandle = kWhiteCColor;
    CColor colorShadowHandle = kGreyCColor;
    CBitmap* pHandle = nullptr;
    int32_t inset = 3;
    float startAngle = 0;
    float rangeAngle = 0;
    float halfAngle = 0;
    float aCoef = 0;
    float bCoef = 0;
    float radius = 0;
    float zoomFactor = 1.5f;
};

// Replaces only the drawing; mouse, wheel and key handling and the angle and zoom settings come
// from CKnob. Its constructor takes no handle bitmap.
class CAnimKnob : public CKnob {
public:
    CAnimKnob(const CRect& size, CControlListener* listener, int32_t tag, int32_t subPixmaps,
              int32_t heightOfOneImage, CBitmap* background, const CPoint& offset = CPoint());
    void draw(CDrawContext* context) override;
    void setInverseBitmap(bool val) { inverseBitmap = val; }

protected:
    int32_t subPixmaps;
    int32_t heightOfOneImage;
    bool inverseBitmap = false;
};

// Separate bits, combined in a slider's style and tested one by one: kLeft | kHorizontal is 8 + 1
// = 9.
enum : int32_t {
    kHorizontal = 1, kVertical = 2, kLeft = 8, kRight = 16, kTop = 32, kBottom = 64,
};

class CSlider : public CControl {
public:
    CSlider(const CRect& size, CControlListener* listener, int32_t tag, int32_t iMinPos, int32_t iMaxPos,
            CBitmap* handle, CBitmap* background, const CPoint& offset = CPoint(), const int32_t style = kLeft | kHorizontal);
    ~CSlider() override;

    bool attached(CView* parent) override;
    bool removed(CView* parent) override;
    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where) override;
    bool onWheel(CDrawContext* context, const CPoint& where, float distance) override;
    int32_t onKeyDown(ZovKeyCode& key) override;

    virtual void setDrawTransparentHandle(bool val) { drawTransparentHandle = val; }
    virtual void setFreeClick(bool val) { freeClick = val; }
    virtual bool getFreeClick() { return freeClick; }
    virtual void setOffsetHandle(CPoint& val);
    virtual void setHandle(CBitmap* handle);
    virtual CBitmap* getHandle() { return pHandle; }
    virtual void setZoomFactor(float val) { zoomFactor = val; }
    virtual float getZoomFactor() { return zoomFactor; }
    int32_t getStyle() const { return style; }

protected:
    // Looks at one bit alone: 9 is horizontal, 66 (kBottom | kVertical) is not, and a style with
    // both direction bits counts as horizontal.
    bool horizontal() const { return (style & kHorizontal) != 0; }

    CPoint offset;
    CPoint offsetHandle;
    CBitmap* pHandle = nullptr;
    // Owned by the slider and freed with it; the unique_ptr also keeps the class from being
    // copied.
    std::unique_ptr<COffscreenContext> pOScreen;
    int32_t widthOfSlider = 1;
    int32_t heightOfSlider = 1;
    // Has no initial value here, nor have style, minTmp, widthControl and heightControl, so the
    // constructor must set them before anything reads them.
    int32_t rangeHandle;
    int32_t style;
    int32_t minPos = 0;
    int32_t maxPos = 0;
    int32_t minTmp;
    int32_t widthControl;
    int32_t heightControl;
    bool freeClick = true;
    bool drawTransparentHandle = true;
    float zoomFactor = 10.0f;
};

// Adds just the direction bit to the caller's style, by default 64 | 2 = 66. A caller should not
// pass kHorizontal, since horizontal() would then be true.
class CVerticalSlider : public CSlider {
public:
    CVerticalSlider(const CRect& size, CControlListener* listener, int32_t tag, int32_t iMinPos, int32_t iMaxPos,
                    CBitmap* handle, CBitmap* background, const CPoint& offset = CPoint(), const int32_t style = kBottom)
        : CSlider(size, listener, tag, iMinPos, iMaxPos, handle, background, offset, style | kVertical) {}
};

// The default style becomes 8 | 1 = 9; everything else is CSlider's.
class CHorizontalSlider : public CSlider {
public:
    CHorizontalSlider(const CRect& size, CControlListener* listener, int32_t tag, int32_t iMinPos, int32_t iMaxPos,
                      CBitmap* handle, CBitmap* background, const CPoint& offset = CPoint(), const int32_t style = kLeft)
        : CSlider(size, listener, tag, iMinPos, iMaxPos, handle, background, offset, style | kHorizontal) {}
};
