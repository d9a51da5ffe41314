// The generic editor: one 305 x 30 row per parameter in a column that scrolls by whole
// rows; the window is resized only in height, between one row and every row.

#include "zovhost/editors/ZOVFXParamEditor.h"

#include <algorithm>
#include <cstdio>

#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/CmStr.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UImage.h"
#include "ui/controls/URowColumn.h"
#include "ui/controls/UScrollView.h"
#include "ui/controls/USlider.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/controls/UValue.h"
#include "ui/controls/UValueBox.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UFont.h"
#include "ui/draw/UScheme.h"
#include "zovhost/editors/ZOVFXHeaderView.h"
#include "zovhost/plugins/ANEffect.h"

namespace lumetra {

namespace {

// The row's background and the slider's handle, from the "ZOVFXParam" start-up hook to its
// shut-down hook.
UBitmap* gRowPictures[2] = {};

// Each slot is tested on its own, so a repeated run replaces nothing. The handle gets its key
// colour once, when it is created.
bool loadParamPictures()
{
    if (gRowPictures[0] == nullptr)
        gRowPictures[0] = new UBitmapResource(ZOVFXParam::kBackgroundPicture);
    if (gRowPictures[1] == nullptr) {
        gRowPictures[1] = new UBitmapResource(ZOVFXParam::kHandlePicture);
        gRowPictures[1]->setTransparentColor(UColor(1));
    }
    return true;
}

bool releaseParamPictures()
{
    editor_support::releaseBitmaps(gRowPictures, 2);
    return true;
}

// Both are keys inside the section from sectionName(). The constructor reads what closeWindow()
// wrote, so a changed key leaves the stored position or row count unread.
constexpr const char* kLocation = "Location";
constexpr const char* kViewable = "Number Viewable Param";

using editor_support::scrollBarWidth;

UFont rowFont(int32_t slotKind) { return editor_support::schemeFont(2, ZOVFXParam::rowColor(slotKind)); }

} // namespace

// --- ZOVFXParam --------------------------------------------------------------------------

int32_t ZOVFXParam::rowColor(int32_t slotKind)
{
    // The default gives every other effect kind a colour too, so a new kind needs no case here to
    // be drawn.
    switch (slotKind) {
    case kSendEffectKind:
        return 19;
    case kMasterEffectKind:
        return 25;
    case kInsertEffectKind:
        return 13;
    default:
        return 16;
    }
}

// Creates the children from back to front and fills the texts last. The labels start empty because
// updateTexts() is the one place that asks the plug-in for names and units.
ZOVFXParam::ZOVFXParam(const URect& frame, ANEffect* effect, int32_t index)
    : UView(frame, "ZOVFXParam"), effect_(effect), index_(index)
{
    // A row without an effect takes the send colour, 19, and not the default of rowColor().
    const int32_t kind = effect_ != nullptr ? effect_->getKind() : kSendEffectKind;
    const UFont font = rowFont(kind);
    addChild(new UFrame(URect(0, 0, kWidth, kHeight), 0, nullptr));
    UBitmap* background = editor_support::drawable(gRowPictures[0]);
    UBitmap* handle = editor_support::drawable(gRowPictures[1]);
    if (background != nullptr)
        addChild(new UImage(URect(0, 0, kWidth, kHeight), background));
    name_ = new ULabel(URect(6, 8, 71, 20), "", 0, 0);
    name_->setFont(font);
    addChild(name_);
    // Parameter values have consecutive tags: the row with index 3 uses kFirstParameterTag + 3.
    // updateTexts() computes the same tag, so the two have to agree.
    UValue* value = effect_ != nullptr ? effect_->getValueForTag(ANEffect::kFirstParameterTag + index) : nullptr;
    // Typed entry only where the plug-in converts text for this parameter.
    typed_ = effect_ != nullptr && effect_->dispatch(effString2Parameter, index, 0, nullptr, 0.0f) != 0;
    // The unit's top row lies under the value's bottom row. The value redraws itself at once on
    // every change, over the unit; behind it, a full redraw shows the same row.
    unit_ = new ULabel(URect(73, 14, 128, 25), "", 2, 0);
    unit_->setFont(editor_support::schemeFont(3, ZOVFXParam::rowColor(kind)));
    addChild(unit_);
    // Both kinds of display take the same place and the same value; the cast gives the two
    // branches one common type.
    UTextDisplay* shown = typed_ ? static_cast<UTextDisplay*>(new UValueBox(URect(73, 3, 128, 15), 0x1040, value, "", 0))
                                 : new UTextDisplay(URect(73, 3, 128, 15), 0, value, "", -1);
    shown->setFont(font);
    addChild(shown);
    // The slider shows its pictures only as a pair: a handle over no track would smear.
    const bool pictured = background != nullptr && handle != nullptr;
    // The last argument repeats the slider's left and top corner within the row, whose background
    // picture starts at (0, 0). If the slider moves, both have to change together.
    addChild(new UBitmapSlider(URect(143, 7, 297, 22), 8, value, pictured ? handle : nullptr,
                               pictured ? background : nullptr, UPoint(143, 7)));
    updateTexts();
}

// Without an effect both strings stay empty and the labels are cleared. It runs at construction
// and again for every "Update Parameter" message.
void ZOVFXParam::updateTexts()
{
    std::string name, unit;
    if (effect_ != nullptr) {
        effect_->getParamName(index_, name);
        effect_->getParamLabel(index_, unit);
    }
    if (name_ != nullptr)
        name_->setName(name.c_str());
    if (unit_ != nullptr)
        unit_->setName(unit.c_str());
    // Announces a change without setting a number, so the controls on this value refresh even when
    // only the plug-in's text for it differs.
    if (effect_ != nullptr)
        if (UValue* value = effect_->getValueForTag(ANEffect::kFirstParameterTag + index_))
            value->changed(1);
}

// --- ZOVFXParamEditorView ----------------------------------------------------------------

ZOVFXParamEditorView::ZOVFXParamEditorView(ANEffect* effect, int32_t rows, bool withHeader, int32_t headerStyle)
    : UView(URect(0, 0, ZOVFXParam::kWidth, 0), "ZOVFXParamEditorView"), effect_(effect)
{
    // An effect whose record is gone counts as having no parameters, so no row is built that would
    // call into it.
    const int32_t params = effect_ != nullptr && effect_->getRecord() != nullptr ? effect_->getNumParams() : 0;
    // A request for 12 rows of a plug-in with 5 parameters shows 5, and a negative one shows none.
    const int32_t shown = std::clamp(rows, 0, params);
    const int32_t w = scrollBarWidth();
    // The scroll bar stands beside the rows, not over them: a bar 16 wide makes the view 321.
    const int32_t width = ZOVFXParam::kWidth + w;

    if (withHeader) {
        // Only the kPrograms bit of the request counts, and kTwoRows is not passed on, so this
        // header is one row of 23 pixels. The frame's zero height is replaced by the header's
        // constructor, which is why the height is read back afterwards.
        const int32_t style = (headerStyle & ZOVFXHeaderView::kPrograms) ? ZOVFXHeaderView::kPrograms
                                                                         : ZOVFXHeaderView::kSwitches | ZOVFXHeaderView::kPrograms;
        header_ = new ZOVFXHeaderView(URect(0, 0, width, 0), style, effect_);
        headerHeight_ = header_->getHeight();
    }
    // The column has the height of all rows, not just the visible ones: 40 parameters make 1200
    // pixels, of which the scroll view shows a part.
    rows_ = new URowColumn(URect(0, 0, ZOVFXParam::kWidth, params * ZOVFXParam::kHeight),
                           URowColumn::kColumn | URowColumn::kNoAutoSize);
    // The rows arrive with their final frames, row 2 at 60 to 90 for instance, so layout is held
    // back until all of them are in.
    rows_->setLayoutSuspended(true);
    for (int32_t i = 0; i < params; ++i)
        rows_->addChild(new ZOVFXParam(URect(0, i * ZOVFXParam::kHeight, ZOVFXParam::kWidth, (i + 1) * ZOVFXParam::kHeight),
                                       effect_, i));
    rows_->setLayoutSuspended(false);

    // The view's own size is set before any child follows its edges.
    setFrame(URect(0, 0, width, headerHeight_ + shown * ZOVFXParam::kHeight), false);
    scroll_ = new UScrollView(URect(0, headerHeight_, width, headerHeight_ + shown * ZOVFXParam::kHeight),
                              UScrollView::kVerticalBar, rows_, 16);
    scroll_->setScrollUnits(0, ZOVFXParam::kHeight);
    scroll_->setSizeMode(int16_t(0xA00 | 0x500));
    addChild(scroll_);
    if (header_ != nullptr) {
        header_->setSizeMode(int16_t(0x500));
        addChild(header_);
    }
    setSizeMode(int16_t(0xA00));
    // Smallest width and height, then largest. The two widths are equal, which fixes the width;
    // with the 23-pixel header and 10 parameters the height runs from 53 to 323.
    limits_ = URect(width, headerHeight_ + ZOVFXParam::kHeight, width, headerHeight_ + params * ZOVFXParam::kHeight);
}

// A partly visible row is not counted: a height of 160 less a header of 23 leaves 137, which is 4
// rows. The result is what closeWindow() stores for the next opening.
int32_t ZOVFXParamEditorView::getViewableRows() const
{
    return std::max(0, (getHeight() - headerHeight_) / ZOVFXParam::kHeight);
}

bool ZOVFXParamEditorView::handleMessage(FMessage* message)
{
    if (message != nullptr && message->is("Update Parameter")) {
        // With no rows the message is reported as not handled and the refresh counter stays as it
        // is.
        if (rows_ == nullptr || rows_->getChildCount() == 0)
            return false;
        ++refreshes_;
        std::vector<UView*> children;
        rows_->getChildren(children);
        for (UView* child : children)
            if (auto* row = dynamic_cast<ZOVFXParam*>(child))
                row->updateTexts();
        // Called once for the whole effect after the rows have their new texts, not once per row.
        if (effect_ != nullptr)
            effect_->refreshParamValues();
        return true;
    }
    return UView::handleMessage(message);
}

// --- ZOVFXParamEditor --------------------------------------------------------------------

std::string ZOVFXParamEditor::sectionName(ANEffect* effect)
{
    // The empty name tells the constructor to skip the stored settings.
    if (effect == nullptr)
        return {};
    // The longest insert name fits: 17 characters of prefix, 255 of instance name, a space, up to
    // 11 for the slot and the end mark make 285.
    char section[320] = {};
    if (effect->getKind() == kInsertEffectKind)
        std::snprintf(section, sizeof section, "ZOVFXParamEditor %.255s %d", effect->getInstanceName().c_str(),
                      int(effect->getSlot()));
    else
        std::snprintf(section, sizeof section, "ZOVFXParamEditor %d %d", int(effect->getKind()), int(effect->getSlot()));
    return section;
}

// The size given here is provisional. The main constructor keeps the frame's left and top and
// takes width and height from the view.
ZOVFXParamEditor::ZOVFXParamEditor(const char* name, ANEffect* effect, UValue* editSwitch)
    : ZOVFXParamEditor(URect(0, 0, 321, 100), name, effect, editSwitch)
{
}

ZOVFXParamEditor::ZOVFXParamEditor(const URect& frame, const char* name, ANEffect* effect, UValue* editSwitch)
    : UBaseView(frame, kWindowStyle, name), effect_(effect)
{
    // Attached first, so that update() can close the pane when the switch goes away.
    editSwitch_.attach(this, editSwitch);
    std::string title;
    if (effect_ != nullptr)
        effect_->getTitle(title, name);
    setName(title.c_str());
    const std::string section = sectionName(effect_);
    int32_t rows = kDefaultRows;
    if (!section.empty()) {
        // The cast yields null for a missing entry as well as for one of another type, and the
        // position is then left alone.
        if (auto* at = dynamic_cast<UPoint*>(FDefaultPool::getObject(section.c_str(), kLocation, "UPoint", 0)))
            setPosition(*at);
        FDefaultPool::lookupInt(section.c_str(), kViewable, rows);
    }
    const int32_t params = effect_ != nullptr ? effect_->getNumParams() : 0;
    // The stored count may come from a plug-in that had more parameters: 12 stored with 8 present
    // gives 8.
    rows = std::clamp(rows, 0, params);
    view_ = new ZOVFXParamEditorView(effect_, rows, true, 0);
    // The limits are computed by the view but set on the pane, which takes over the view's size.
    setSizeLimits(view_->getSizeLimits());
    // The pane takes the view's size first, so that adding it lays nothing out.
    setFrame(URect(frame.left, frame.top, frame.left + view_->getWidth(), frame.top + view_->getHeight()), false);
    addChild(view_);
    sizeToChildren(0, 0);
    // From here the effect points back at this pane. The destructor and closeWindow() compare that
    // pointer with this before clearing it, so another pane's entry survives.
    if (effect_ != nullptr) {
        effect_->setEditorPane(this);
        effect_->setEditorShown(true);
    }
}

ZOVFXParamEditor::~ZOVFXParamEditor()
{
    // A pane released without closing leaves no pointer to itself behind.
    if (effect_ != nullptr && effect_->getEditorPane() == this) {
        effect_->setEditorPane(nullptr);
        effect_->setEditorShown(false);
    }
    // A refresh posted to the view may still be waiting; delivered later, it would reach a
    // destroyed object.
    if (FMessenger* messenger = FMessenger::getMessenger()) {
        messenger->cancelPosted(this, nullptr);
        if (view_ != nullptr)
            messenger->cancelPosted(view_, nullptr);
    }
    editSwitch_.drop(this);
}

// Saves the settings while the effect and the view can still be asked, then cuts the links to
// messages, switch, header and effect, and closes the window last. A second call finds effect_
// null and skips both the saving and the resetting.
void ZOVFXParamEditor::closeWindow()
{
    if (effect_ != nullptr) {
        const std::string section = sectionName(effect_);
        UPoint where;
        getPosition(where);
        FDefaultPool::setObject(section.c_str(), kLocation, new UPoint(where), 0);
        if (view_ != nullptr)
            FDefaultPool::setInt(section.c_str(), kViewable, view_->getViewableRows());
    }
    if (view_ != nullptr)
        if (FMessenger* messenger = FMessenger::getMessenger())
            messenger->cancelPosted(view_, nullptr);
    // Fetched before drop(), because the switch is still needed below. Dropping it first means the
    // pane is no longer attached when the switch is set to 0.
    UValue* editSwitch = editSwitch_.get();
    editSwitch_.drop(this);
    // The two values are reset only while the effect still has a pane recorded. The header stops
    // watching before they change.
    if (effect_ != nullptr && effect_->getEditorPane() != nullptr) {
        if (view_ != nullptr && view_->getHeader() != nullptr)
            view_->getHeader()->stopWatching();
        if (UValue* open = effect_->getValueForTag(ANEffect::kEditorTag))
            open->setValue(0);
        if (editSwitch != nullptr)
            editSwitch->setValue(0);
        if (effect_->getEditorPane() == this)
            effect_->setEditorPane(nullptr);
        effect_->setEditorShown(false);
    }
    // Makes the destructor skip its own clean-up of the effect, which has been done here.
    effect_ = nullptr;
    UBaseView::closeWindow();
}

bool ZOVFXParamEditor::handleMessage(FMessage* message)
{
    if (message != nullptr && message->is("Update Parameter")) {
        // The pane leaves the refresh to the view's handler and goes through a posted message,
        // which closeWindow() and the destructor can cancel while it waits.
        editor_support::postOnce(view_, "Update Parameter");
        return true;
    }
    return UBaseView::handleMessage(message);
}

void ZOVFXParamEditor::update(CmObject* sender, int32_t hint)
{
    // Returns right after closing: the change is not passed on to the base class once the window
    // has been closed.
    if (editSwitch_.isGoing(this, sender, hint)) {
        closeWindow();
        return;
    }
    UBaseView::update(sender, hint);
}

void registerZOVFXParamEditor()
{
    registerClass<ZOVFXParam>(UView::classRecord(), &createDefaultInstance<ZOVFXParam>);
    registerClass<ZOVFXParamEditorView>(UView::classRecord(), &createDefaultInstance<ZOVFXParamEditorView>);
    registerClass<ZOVFXParamEditor>(UBaseView::classRecord(), &createDefaultInstance<ZOVFXParamEditor>);
    // Function statics again: the first call creates the hook pair for the row pictures, and
    // repeated calls create no other.
    static FInitializer start(&loadParamPictures, "ZOVFXParam", nullptr, FHookScope::kProgram);
    static FTerminator stop(&releaseParamPictures, "ZOVFXParam", FHookScope::kProgram);
}

} // namespace lumetra
