#pragma once
// The editor base of every effect's editor: the effect's parameter table, the editor's bitmaps,
// one factory per kind of control (each computes the control's rectangle from its bitmaps, makes
// it with the editor as listener and adds it to the frame), the text conversions of displays and
// fields, and the about box with the texts of the bundle's version resource.
//
// The older framework (the twin-tap delay's) has no tag-to-parameter table: its factories take
// no parameter list and always add with addView.

#include "effects/framework/editor/AEffGUIEditor.h"
#include "effects/framework/editor/CBitmapContainer.h"
#include "effects/framework/gui/CControl.h"
#include "effects/framework/gui/CParamDisplay.h"
#include "effects/framework/gui/CSplashScreen.h"

class COpcodesBasis;

#ifdef ZOV_FRAMEWORK_OLD
#define ZOV_TAG_MAPPING_PARAMS
#else
// The parameters a control's tag stands for, given to the frame's tag table.
#define ZOV_TAG_MAPPING_PARAMS , int count = 0, int* parameters = nullptr
#endif

class CEditorBasis : public AEffGUIEditor, public CControlListener {
public:
    // The texts that displays and fields convert into hold this many bytes.
    static constexpr int kTextSize = 256;
    // The font of the displays and fields the factories make.
    static constexpr int kFieldFont = 6;

    CEditorBasis(ZovEffect* effect, COpcodesBasis* parameters);
    ~CEditorBasis() override;

    // Makes an empty frame on the window; each effect's editor replaces it with its own.
    intptr_t open(void* window) override;
    void close() override;
    // After the base's idle, asks the effect's algorithm to report its state into the table.
    void idle() override;

    void setParameter(int32_t index, float value) override;
    void valueChanged(CDrawContext* context, CControl* control) override;
    virtual int init();
    void setParamArray(int32_t index, void* data, int32_t size, unsigned long offset) override;
    void setSampleRate(float rate) override;
    // Text of a display or field with this tag: "%.1f" unless the effect's editor says else.
    virtual void stringConvert(float value, char* text, int tag);
    virtual void editConvert(char* in, char* out, int tag);

    virtual void addOnOffButton(COnOffButton** out, int x, int y, int tag, int bitmapId ZOV_TAG_MAPPING_PARAMS);
    virtual void addOnOffButton(COnOffButton** out, CPoint where, int tag, int bitmapId ZOV_TAG_MAPPING_PARAMS);
    virtual void addKickButton(CKickButton** out, int x, int y, int tag, int bitmapId ZOV_TAG_MAPPING_PARAMS);
    virtual void addKickButton(CKickButton** out, CPoint where, int tag, int bitmapId ZOV_TAG_MAPPING_PARAMS);
    // backgroundId -1: the editor's background, drawn from under the knob when the knob is
    // smaller than it.
    virtual void addKnob(CKnob** out, int x, int y, int width, int height, int tag, int handleId, int backgroundId
                         ZOV_TAG_MAPPING_PARAMS);
    virtual void addKnob(CKnob** out, CRect size, int tag, int handleId, int backgroundId ZOV_TAG_MAPPING_PARAMS);
    virtual void addAnimKnob(CAnimKnob** out, CRect size, int tag, CBitmap* bitmap, CPoint offset, bool add
                             ZOV_TAG_MAPPING_PARAMS);
    virtual void addVerticalSlider(CVerticalSlider** out, int x, int y, int tag, int handleId, int backgroundId,
                                   bool add ZOV_TAG_MAPPING_PARAMS);
    virtual void addHorizontalSlider(CHorizontalSlider** out, int x, int y, int tag, int handleId, int backgroundId,
                                     bool add ZOV_TAG_MAPPING_PARAMS);
    virtual void addDisplay(CParamDisplay** out, CRect size, int tag, bool add);
    virtual void addDisplay(CParamDisplay** out, CRect size, CParamDisplay::StringConvert convert);
    virtual void addEditDisplay(CNumberEdit** out, CRect size, int tag ZOV_TAG_MAPPING_PARAMS);
    virtual void addTextEdit(CTextEdit** out, CRect size, int tag ZOV_TAG_MAPPING_PARAMS);
    // area: where a click opens the box; the picture shows at the editor's top-left corner.
    virtual void addAboutBox(CRect area, int bitmapId, CRect versionRect, CRect noticeRect, CColor color,
                             CHoriTxtAlign align);
    virtual void setAboutBoxProperties(CRect versionRect, CRect noticeRect, CColor color, CHoriTxtAlign align);

    // The conversions given to displays and fields; the user data is the control, whose frame's
    // editor converts with the control's tag.
    static void stringConvertCallback(float value, char* text, void* control);
    static void editConvertCallback(char* in, char* out, void* control);

    COpcodesBasis* getOpcodes() const { return opcodes; }
    CAboutBox* getAboutBox() const { return aboutBox; }
    const CBitmapContainer& getBitmaps() const { return bitmaps; }
    bool isOpen() const { return editorOpen; }
    CFrame* getCFrame() const { return dynamic_cast<CFrame*>(frame); }

protected:
    // Adds a made control to the frame, with its parameters when there are any; a control the
    // frame does not take is destroyed. False then.
    bool attach(CView* view, int tag, int count, int* parameters);
    // attach when add, else the view stays the caller's; false when there is none to keep.
    bool keep(CView* view, bool add, int tag, int count, int* parameters);

    COpcodesBasis* opcodes;
    CAboutBox* aboutBox = nullptr;   // one of the frame's views while open
    CBitmapContainer bitmaps;
    bool editorOpen = false;   // true while the host has the window open
};
