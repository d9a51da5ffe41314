/*
 * Builds an editor's controls from its bitmaps and ties their texts to the editor. The factories
 * take or work out a rectangle, make the control with a non-throwing new and pass it through
 * attach or keep, which settles who owns it. A frame must be set before controls are attached, and
 * the bitmaps must be loaded before a factory measures them, since a missing one counts as 0 by 0.
 * The static callbacks lead back from a control to its editor through the control's frame.
 */
#include "effects/framework/editor/CEditorBasis.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "effects/framework/editor/CResourceInfo.h"
#include "effects/framework/params/COpcodesBasis.h"

#ifdef ZOV_FRAMEWORK_OLD
#define ZOV_TAG_MAPPING_DEF
// With no list to pass, the factories hand these constants to attach and keep, which then take the
// plain addView path.
#define ZOV_TAG_MAPPING_ARGS 0, nullptr
#define ZOV_TAG_MAPPING_FORWARD
#else
// The three macros let one factory body serve both frameworks. DEF and FORWARD bring their own
// leading comma, because they must vanish entirely in the older one; ARGS does not, as attach and
// keep take a count and a list in both.
#define ZOV_TAG_MAPPING_DEF , int count, int* parameters
#define ZOV_TAG_MAPPING_ARGS count, parameters
#define ZOV_TAG_MAPPING_FORWARD , count, parameters
#endif

CEditorBasis::CEditorBasis(ZovEffect* effect, COpcodesBasis* parameters) : AEffGUIEditor(effect), opcodes(parameters)
{
}

CEditorBasis::~CEditorBasis()
{
    // The frame goes before the bitmaps its controls hold references to (the base would
    // destroy it after the container).
    setFrame(nullptr);
    aboutBox = nullptr;
}

intptr_t CEditorBasis::open(void* window)
{
    rect = ERect{0, 0, 0, 0};
    // Must come before the frame is made, since getSurface reads the window recorded here.
    AEffGUIEditor::open(window);
    // rect was just cleared, so this frame is 0 by 0.
    CFrame* made = new (std::nothrow) CFrame(CRect(0, 0, rect.right - rect.left, rect.bottom - rect.top),
                                             getSurface(), this);
    if (!made)
        return 0;
    setFrame(made);
    editorOpen = true;
    postUpdate();
    return 1;
}

void CEditorBasis::close()
{
    editorOpen = false;
    // The box is one of the frame's views, and the base's close deletes the frame, so the pointer
    // is dropped first.
    aboutBox = nullptr;
    AEffGUIEditor::close();
}

void CEditorBasis::idle()
{
    AEffGUIEditor::idle();
    if (opcodes)
        opcodes->readBackPending.store(true, std::memory_order_relaxed);
}

// Overrides the base version, which posts an update: here a parameter change posts nothing unless
// the effect's editor overrides this in turn.
void CEditorBasis::setParameter(int32_t, float) {}
void CEditorBasis::valueChanged(CDrawContext*, CControl*) {}
int CEditorBasis::init() { return 0; }
void CEditorBasis::setParamArray(int32_t, void*, int32_t, unsigned long) {}
void CEditorBasis::setSampleRate(float) {}

void CEditorBasis::stringConvert(float value, char* text, int)
{
    // text must have room for kTextSize bytes; longer output is cut and still ends in a zero. 2.34
    // becomes "2.3".
    if (text)
        std::snprintf(text, kTextSize, "%.1f", double(value));
}

void CEditorBasis::editConvert(char* in, char* out, int)
{
    if (!out)
        return;
    // A null input gives an empty text rather than leaving the old contents of out in place.
    if (!in) {
        out[0] = 0;
        return;
    }
    std::snprintf(out, kTextSize, "%s", in);
}

namespace {
// Null when the control is null, has no frame, or sits in a frame whose editor is of another
// class. The callbacks then write nothing, so the text buffer keeps what it held.
CEditorBasis* editorOf(CControl* control)
{
    CFrame* frame = control ? control->getParent() : nullptr;
    return frame ? dynamic_cast<CEditorBasis*>(frame->getEditor()) : nullptr;
}
}

void CEditorBasis::stringConvertCallback(float value, char* text, void* control)
{
    auto* c = static_cast<CControl*>(control);
    // Calls the virtual conversion, so an effect's editor changes the text by overriding
    // stringConvert and needs no callback of its own.
    if (CEditorBasis* editor = editorOf(c))
        editor->stringConvert(value, text, c->getTag());
}

void CEditorBasis::editConvertCallback(char* in, char* out, void* control)
{
    auto* c = static_cast<CControl*>(control);
    if (CEditorBasis* editor = editorOf(c))
        editor->editConvert(in, out, c->getTag());
}

// Goes through addViewExt only when there is both a positive count and a list, else through
// addView. After false the caller must drop its pointer: the view was null, was released here, or
// belongs to the frame although its tag entry failed.
bool CEditorBasis::attach(CView* view, int tag, int count, int* parameters)
{
    CFrame* f = getCFrame();
    bool added = false;
    if (f && view)
        added = (count > 0 && parameters) ? f->addViewExt(view, tag, count, parameters) : f->addView(view);
    // addViewExt may have added the view and failed only at the tag table: the view is the
    // frame's then.
    if (!added && view && !(f && f->isChild(view))) {
        view->forget();
        return false;
    }
    return added;
}

// ---------------------------------------------------------------------------------------------
// Factories. Each stores the control it made (none when it could not be made or added).

namespace {
// out may be null when the caller has no use for the control. When given, it is overwritten even
// on failure, so no pointer from an earlier opening remains in it.
template <typename T>
void store(T** out, T* control)
{
    if (out)
        *out = control;
}

void prepareSlider(CSlider* slider)
{
    // The slider may be null here: a failed allocation is dealt with only afterwards, in keep.
    if (slider) {
        slider->setDrawTransparentHandle(true);
        slider->setFreeClick(false);
    }
}
}

// Without add the tag and the parameters go unused, so a caller that adds the view later must give
// them to the frame itself.
bool CEditorBasis::keep(CView* view, bool add, int tag, int count, int* parameters)
{
    return add ? attach(view, tag, count, parameters) : view != nullptr;
}

void CEditorBasis::addOnOffButton(COnOffButton** out, int x, int y, int tag, int bitmapId ZOV_TAG_MAPPING_DEF)
{
    CBitmap* bitmap = bitmaps.getBitmap(bitmapId);
    // The bitmap is taken as two pictures of equal height, one above the other, so the button is
    // half as high: a bitmap of 40 by 60 at (10, 20) gives the rectangle 10, 20, 50, 50.
    CRect size(x, y, x + bitmaps.getWidth(bitmapId), y + bitmaps.getHeight(bitmapId) / 2);
    auto* button = new (std::nothrow) COnOffButton(size, this, tag, bitmap);
    // attach accepts the null of a failed allocation and has already released a button it could
    // not add, so null is stored instead of a dangling pointer.
    store(out, attach(button, tag, ZOV_TAG_MAPPING_ARGS) ? button : nullptr);
}

void CEditorBasis::addOnOffButton(COnOffButton** out, CPoint where, int tag, int bitmapId ZOV_TAG_MAPPING_DEF)
{
    addOnOffButton(out, where.h, where.v, tag, bitmapId ZOV_TAG_MAPPING_FORWARD);
}

void CEditorBasis::addKickButton(CKickButton** out, int x, int y, int tag, int bitmapId ZOV_TAG_MAPPING_DEF)
{
    CBitmap* bitmap = bitmaps.getBitmap(bitmapId);
    // Serves as both the button's height and the picture height given to the control, so the two
    // stay equal. An odd height loses a row: 31 gives 15.
    const int half = bitmaps.getHeight(bitmapId) / 2;
    CRect size(x, y, x + bitmaps.getWidth(bitmapId), y + half);
    auto* button = new (std::nothrow) CKickButton(size, this, tag, half, bitmap, CPoint(0, 0));
    store(out, attach(button, tag, ZOV_TAG_MAPPING_ARGS) ? button : nullptr);
}

void CEditorBasis::addKickButton(CKickButton** out, CPoint where, int tag, int bitmapId ZOV_TAG_MAPPING_DEF)
{
    addKickButton(out, where.h, where.v, tag, bitmapId ZOV_TAG_MAPPING_FORWARD);
}

void CEditorBasis::addKnob(CKnob** out, int x, int y, int width, int height, int tag, int handleId,
                           int backgroundId ZOV_TAG_MAPPING_DEF)
{
    CBitmap* background = backgroundId == -1 ? bitmaps.getBackgroundBitmap() : bitmaps.getBitmap(backgroundId);
    CBitmap* handle = bitmaps.getBitmap(handleId);
    // A knob on a larger picture shows the part of it that lies under the knob.
    CPoint offset(0, 0);
    // Both dimensions must be smaller. A 40 by 40 knob at (100, 60) on a 600 by 300 picture gets
    // the offset (100, 60), while a background of the knob's own size is drawn from (0, 0).
    if (background && width < background->getWidth() && height < background->getHeight())
        offset = CPoint(x, y);
    auto* knob = new (std::nothrow) CKnob(CRect(x, y, x + width, y + height), this, tag, background, handle, offset);
    store(out, attach(knob, tag, ZOV_TAG_MAPPING_ARGS) ? knob : nullptr);
}

void CEditorBasis::addKnob(CKnob** out, CRect size, int tag, int handleId, int backgroundId ZOV_TAG_MAPPING_DEF)
{
    addKnob(out, size.left, size.top, size.width(), size.height(), tag, handleId, backgroundId ZOV_TAG_MAPPING_FORWARD);
}

void CEditorBasis::addAnimKnob(CAnimKnob** out, CRect size, int tag, CBitmap* bitmap, CPoint offset,
                               bool add ZOV_TAG_MAPPING_DEF)
{
    const int frameHeight = size.height();
    // The pictures are stacked, each as high as the control: a bitmap 640 high and a control 40
    // high give 16, and a remainder is dropped. A missing bitmap or a rectangle without height
    // gives 0, which also avoids dividing by zero.
    const int pictures = (bitmap && frameHeight > 0) ? bitmap->getHeight() / frameHeight : 0;
    auto* knob = new (std::nothrow) CAnimKnob(size, this, tag, pictures, frameHeight, bitmap, offset);
    if (knob)
        knob->setTransparency(true);
    store(out, keep(knob, add, tag, ZOV_TAG_MAPPING_ARGS) ? knob : nullptr);
}

void CEditorBasis::addVerticalSlider(CVerticalSlider** out, int x, int y, int tag, int handleId, int backgroundId,
                                     bool add ZOV_TAG_MAPPING_DEF)
{
    CBitmap* handle = bitmaps.getBitmap(handleId);
    CBitmap* background = bitmaps.getBitmap(backgroundId);
    const int backgroundHeight = bitmaps.getHeight(backgroundId);
    CRect size(x, y, x + bitmaps.getWidth(handleId), y + backgroundHeight);
    // The travel ends one handle height above the background's lower edge, so the handle stays
    // inside: at y 50, with a background 120 high and a handle 20 high, it runs from 50 to 150.
    auto* slider = new (std::nothrow) CVerticalSlider(size, this, tag, y, y + backgroundHeight - bitmaps.getHeight(handleId),
                                                      handle, background, CPoint(0, 0), kBottom);
    prepareSlider(slider);
    store(out, keep(slider, add, tag, ZOV_TAG_MAPPING_ARGS) ? slider : nullptr);
}

void CEditorBasis::addHorizontalSlider(CHorizontalSlider** out, int x, int y, int tag, int handleId, int backgroundId,
                                       bool add ZOV_TAG_MAPPING_DEF)
{
    CBitmap* handle = bitmaps.getBitmap(handleId);
    CBitmap* background = bitmaps.getBitmap(backgroundId);
    const int backgroundWidth = bitmaps.getWidth(backgroundId);
    CRect size(x, y, x + backgroundWidth, y + bitmaps.getHeight(handleId));
    // The same rule sideways: at x 30, with a background 200 wide and a handle 25 wide, the travel
    // runs from 30 to 205. The control's height comes from the handle here, not from the
    // background.
    auto* slider = new (std::nothrow) CHorizontalSlider(size, this, tag, x, x + backgroundWidth - bitmaps.getWidth(handleId),
                                                        handle, background, CPoint(0, 0), kLeft);
    prepareSlider(slider);
    store(out, keep(slider, add, tag, ZOV_TAG_MAPPING_ARGS) ? slider : nullptr);
}

void CEditorBasis::addDisplay(CParamDisplay** out, CRect size, int tag, bool add)
{
    auto* display = new (std::nothrow) CParamDisplay(size, nullptr, 0);
    if (display) {
        display->setFont(kFieldFont);
        // A display is made without listener or tag, so the tag is set separately;
        // stringConvertCallback reads it back to choose the text.
        display->setTag(tag);
        // The display is its own user data, which is how the static callback finds the frame and
        // its editor.
        display->setStringConvert(&stringConvertCallback, display);
    }
    store(out, keep(display, add, tag, 0, nullptr) ? display : nullptr);
}

void CEditorBasis::addDisplay(CParamDisplay** out, CRect size, CParamDisplay::StringConvert convert)
{
    auto* display = new (std::nothrow) CParamDisplay(size, nullptr, 0);
    if (display) {
        display->setFont(kFieldFont);
        // The caller's function takes the place of the editor's stringConvert for this display, so
        // no tag is needed.
        display->setStringConvert(convert);
    }
    store(out, attach(display, 0, 0, nullptr) ? display : nullptr);
}

void CEditorBasis::addEditDisplay(CNumberEdit** out, CRect size, int tag ZOV_TAG_MAPPING_DEF)
{
    auto* field = new (std::nothrow) CNumberEdit(size, this, tag, nullptr, nullptr, 0);
    if (field) {
        field->setFont(kFieldFont);
        // A number field gets its text from stringConvert as displays do; a text edit goes through
        // editConvert instead, which turns one text into another.
        field->setStringConvert2(&stringConvertCallback, field);
    }
    store(out, attach(field, tag, ZOV_TAG_MAPPING_ARGS) ? field : nullptr);
}

void CEditorBasis::addTextEdit(CTextEdit** out, CRect size, int tag ZOV_TAG_MAPPING_DEF)
{
    auto* field = new (std::nothrow) CTextEdit(size, this, tag, nullptr, nullptr, 0);
    if (field) {
        field->setFont(kFieldFont);
        field->setTextEditConvert(&editConvertCallback, field);
    }
    store(out, attach(field, tag, ZOV_TAG_MAPPING_ARGS) ? field : nullptr);
}

void CEditorBasis::addAboutBox(CRect area, int bitmapId, CRect versionRect, CRect noticeRect, CColor color,
                               CHoriTxtAlign align)
{
    CRect toDisplay(0, 0, bitmaps.getWidth(bitmapId), bitmaps.getHeight(bitmapId));
    CPoint offset(0, 0);
    auto* box = new (std::nothrow) CAboutBox(area, this, 0, bitmaps.getBitmap(bitmapId), toDisplay, offset);
    if (!attach(box, 0, 0, nullptr))
        return;
    // Set before the next call, which returns at once while there is no box.
    aboutBox = box;
    setAboutBoxProperties(versionRect, noticeRect, color, align);
}

void CEditorBasis::setAboutBoxProperties(CRect versionRect, CRect noticeRect, CColor color, CHoriTxtAlign align)
{
    if (!aboutBox)
        return;
    CResourceInfo info;
    char text[256 + 16];
    // Leaves room for the prefix of 9 characters: a text of 271 with its terminating zero takes
    // 281 of the 288 bytes.
    char line[sizeof text + 16];
    // A rectangle whose width and height add up to 0 or less means the caller does not want this
    // text; the box's version string is then left as it was.
    if (versionRect.width() + versionRect.height() > 0) {
        info.getFileVersion(text);
        std::snprintf(line, sizeof line, "Version: %s", text);
        aboutBox->setVersionString(line, versionRect, color, align);
    }
    if (noticeRect.width() + noticeRect.height() > 0) {
        info.getCopyright(text);
        // The notice goes in as an argument, not as the format, so a percent sign in it is copied
        // as it stands.
        std::snprintf(line, sizeof line, "%s", text);
        aboutBox->setCopyrightString(line, noticeRect, color, align);
    }
}
