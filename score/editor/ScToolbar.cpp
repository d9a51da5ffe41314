/*
 * Builds the strip above the score and keeps its info line in step with the selection. The
 * constructor ties the strip to the shared status values and lays out its child views once, from
 * the global layer bits; most controls are bound directly to value objects, so using them needs no
 * handler here. When the status values report a change, update gathers the selected events for the
 * info line and announces the selection to other editors by a posted message. The tools hold their
 * own reference to the status values or none at all, and the registration function has to run
 * before the classes can be found by name.
 */
#include "score/editor/ScToolbar.h"

#include "editors/eventframework/PSelectionInfoView.h"
#include "editors/midi/PMidiSelectionChanger.h"
#include "editors/midi/PMidiStepInput.h"
#include "editors/timeview/PStdButton.h"
#include "foundation/containers/CmArray.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"
#include "foundation/text/UTranslator.h"
#include "framework/editors/GToolButton.h"
#include "midi/setup/MQuantizePresetValue.h"
#include "midi/setup/PMidiEditSettings.h"
#include "midi/setup/PMidiLengthSnap.h"
#include "midi/setup/PMidiSetup.h"
#include "model/MContext.h"
#include "model/MRoot.h"
#include "score/editor/ScoreEditor.h"
#include "score/editor/ScoreFrame.h"
#include "score/editor/ScoreNoteValueBar.h"
#include "score/editor/UScoreView.h"
#include "score/model/ScEventRef.h"
#include "score/model/Score.h"
#include "score/model/Voice.h"
#include "score/settings/ScSettingsSets.h"
#include "transport/TTimeDomain.h"
#include "transport/values/TTimeValue.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UImage.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/USwitch.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/controls/UToolBar.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UDrawPort.h"
#include "midi/setup/PMidiValues.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UCursor.h"
#include "ui/windows/UDesktop.h"

#include <vector>

namespace lumetra {

namespace {

constexpr int32_t kStatesInFace = 4;
constexpr int32_t kBackgroundImageMode = 3;
constexpr int32_t kDisplayStyle = 1;
constexpr int32_t kDisplayFont = 5;
constexpr int32_t kDisplayBrush = 10;
constexpr int32_t kLabelFont = 2;
constexpr uint32_t kQuantizeMenuStyle = 0x2011;
constexpr uint32_t kLengthMenuStyle = 0x2001;
// The labels are 30 high less scheme metric 3 (20) less 3.
constexpr int32_t kLabelHeight = 13;
// Split evenly by build, which places the icon bar 2 below the top of its area and so leaves 2
// under it.
constexpr int32_t kIconAreaMargin = 4;

UFont displayFont()
{
    // Without a scheme the caller gets a default-constructed font, so the displays still have one
    // to set.
    UScheme* scheme = UScheme::getDefaultScheme();
    if (!scheme)
        return UFont();
    UFont font = scheme->getFont(kDisplayFont);
    font.setColor(scheme->getBrush(kDisplayBrush).getColor());
    return font;
}

// The editors' standard button on the tool face with the named icon, bound to the value (an own on/off
// value without one).
UIconSwitch* faceSwitch(int32_t x, int32_t top, const char* icon, const char* tip, UValue* value)
{
    UBitmap* face = findEditorBitmap("bmOnOffButton");
    const int32_t w = ScToolbar::buttonWidth(), b = ScToolbar::buttonHeight();
    // Made only when the caller has no value. The button then switches this private value, which
    // keeps its place in the strip filled even when the object it would control is absent.
    auto* own = value ? nullptr : new UIntValue(0, 1);
    auto* button = new PStdButton(URect(x, top, x + w, top + b), face, findEditorBitmap(icon), value ? value : own,
                                  nullptr);
    // Gives up the creating reference, leaving the button as the holder of the value. A value
    // passed in by the caller is not released, since no reference to it was taken here.
    if (own)
        own->release();
    button->setToolTip(UTranslator::instance().translate(tip));
    return button;
}

// A layer switch: its own value starts at the layer bit and reports to the owner.
UIconSwitch* layerSwitch(int32_t x, const char* icon, const char* tip, int32_t bit, CmObject* owner)
{
    UIconSwitch* button = faceSwitch(x, 0, icon, tip, nullptr);
    // The masked bit is reduced to 0 or 1 because the value only spans that range: for kSoloLayer
    // the mask yields 8, which is stored as 1. The state is set before the owner is attached, so
    // the starting state does not reach the owner as a user's switch.
    button->getValue()->setValue((ScStatusSet::global().layer & bit) ? 1 : 0);
    // The layer bit doubles as the tag, so the owner can tell from the tag which bit to change.
    button->setOwner(owner, bit);
    return button;
}

// No control of the strip takes the keyboard: the window's keys (the arrows above all) are the
// score's.
void refuseFocus(UView& view)
{
    view.setWantsFocus(false);
    std::vector<UView*> children;
    view.getChildren(children);
    for (UView* child : children)
        refuseFocus(*child);
}

} // namespace

// --- The tools ---------------------------------------------------------------------------------

PNoteTool::PNoteTool(ScStatusValues* status) : status_(status)
{
    if (status_)
        status_->retain();
}

PNoteTool::PNoteTool(const PNoteTool& other) : GTool(other), status_(other.status_)
{
    // The destructor releases once per tool, so a copy must take its own reference; otherwise
    // destroying a clone would drop the one held by the original.
    if (status_)
        status_->retain();
}

PNoteTool::~PNoteTool()
{
    if (status_)
        status_->release();
}

UCursor* PNoteTool::getCursor(const UPoint& where)
{
    ScNoteValues* values = status_ ? status_->getNoteValues() : nullptr;
    // -1 stands for no cursor, while 0 is a valid id. A missing status, missing note values, a
    // negative id and an id that yields no cursor all end at the base class's cursor.
    const int32_t id = values ? values->getCursorId() : -1;
    if (UCursor* cursor = id >= 0 ? UCursor::getCursor(id, nullptr) : nullptr)
        return cursor;
    return GTool::getCursor(where);
}

const char* PNoteTool::getTitle() const { return UTranslator::instance().translate("Insert Note"); }

UCursor* GTextDrawTool::getCursor(const UPoint&) { return UCursor::getThemeCursor(kCursor); }

const char* GTextDrawTool::getTitle() const { return UTranslator::instance().translate("Insert Text"); }

// --- ScToolbar -------------------------------------------------------------------------------

int32_t ScToolbar::buttonWidth() { return PStdButton::getButtonWidth(); }

int32_t ScToolbar::buttonHeight()
{
    UBitmap* face = findEditorBitmap("bmOnOffButton");
    // The face bitmap stacks its states vertically, so one button is a quarter of its height: a
    // bitmap 120 high gives buttons 30 high.
    return face ? face->getHeight() / kStatesInFace : kDefaultButtonWidth;
}

int32_t ScToolbar::backgroundHeight()
{
    UBitmap* background = findEditorBitmap("bmToolbarBackgroundMid");
    return background ? background->getHeight() : 0;
}

int32_t ScToolbar::heightFor(int32_t layer)
{
    // Only the info and icon bits add height. With a background 40 high, layer 0x1 gives 68, and
    // 0x8 or 0x10 alone leaves 40. The build method computes the same sum for the real frame, so a
    // change to one must be made in the other.
    const int32_t info = (layer & kInfoLayer) ? kInfoHeight : 0;
    const int32_t icons = (layer & kIconLayer) ? getScIconBarHeight() + kIconAreaMargin : 0;
    return backgroundHeight() + info + icons;
}

ScToolbar::ScToolbar(const URect& frame, ScStatusValues* status, MContext* context, CmObject* owner)
    : UView(frame, "Score Toolbar"), status_(status)
{
    if (status_) {
        status_->retain();
        // From here on changes can arrive. Until build has created info_, update passes them to
        // the base class.
        status_->addDependent(this);
    }
    // Only the width of the given frame is used; build replaces its height with the sum of the
    // parts.
    build(frame.getWidth(), context, owner);
}

ScToolbar::~ScToolbar()
{
    if (status_) {
        // Done before the release, while the status values are sure to be alive, and so that they
        // cannot notify a destroyed view.
        status_->removeDependent(this);
        status_->release();
    }
}

void ScToolbar::build(int32_t width, MContext* context, CmObject* owner)
{
    const int32_t w = buttonWidth(), b = buttonHeight(), h = backgroundHeight();
    // The layer bits are read once, so a strip already built keeps its parts and height when they
    // change later.
    const int32_t layer = ScStatusSet::global().layer;
    const int32_t info = (layer & kInfoLayer) ? kInfoHeight : 0;
    const int32_t icons = (layer & kIconLayer) ? getScIconBarHeight() + kIconAreaMargin : 0;

    UImage* background = UImage::create(URect(0, 0, width, h), findEditorBitmap("bmToolbarBackgroundMid"),
                                        kBackgroundImageMode);
    background->setSizeMode(int16_t(kStripSizeMode));
    addChild(background);
    UView* iconArea = nullptr;
    if (icons) {
        iconArea = new UView(URect(0, h + info, width, h + info + icons), "Score Icon Area");
        iconArea->setSizeMode(int16_t(kStripSizeMode));
        addChild(iconArea);
    }
    const URect f = getFrame();
    // The position stays and the height follows from the parts. With a background 40 high and the
    // info line alone, the strip becomes 68 high.
    setFrame(URect(f.left, f.top, f.left + width, f.top + info + h + icons), false);

    // Starts with an empty frame, which sizeToChildren fits at the end. The y centres the buttons
    // and lifts them by one: for a background of 40 and buttons of 30 it is 4.
    auto* tools = new UToolBar(URect(0, (h - b) / 2 - 1, 0, (h - b) / 2 - 1), "Tools");
    tools->addChild(layerSwitch(8, "bmInfoIcon", "Info", kInfoLayer, owner));
    tools->addChild(layerSwitch(w + 8, "bmIcons", "Iconbar", kIconLayer, owner));
    tools->addChild(layerSwitch(2 * w + 12, "bmEditSoloIcon", "Solo Editor", kSoloLayer, owner));
    // With buttons 30 wide the layer switches stand at 8, 38 and 72 and the group at 106, which
    // leaves a gap of 4 before the solo switch and another after it.
    auto* group = new GToolGroup(3 * w + 16);
    // The erase, split and glue tools are the editors' own, found by their classes.
    const auto addTool = [group](GTool* tool) {
        if (tool)
            group->addToolButton(tool);
    };
    const auto registered = [](const char* name) {
        // The cast gives null when no object is created or it is not a GTool, and addTool then
        // skips it, so the group simply has fewer buttons.
        return dynamic_cast<GTool*>(FClassRegistry::getRegistry().createObject(name));
    };
    addTool(new GSelectTool());
    addTool(registered("PEraseTool"));
    addTool(new PNoteTool(status_));
    addTool(registered("PSplitTool"));
    addTool(registered("PGlueTool"));
    addTool(new GTextDrawTool());
    tools->addChild(group);
    // Read after the last tool is added, because everything to the right is placed from this edge
    // and must follow the number of tools actually found.
    const int32_t g = group->getFrame().right;
    tools->addChild(faceSwitch(g + 4, 0, "bmAutoScrollIcon", "Autoscroll", status_ ? status_->getAutoscrollValue() : nullptr));

    // Skips the autoscroll switch with a gap of 4 on each side. From x the offsets are fixed:
    // displays to 80, quantize from 84 to 154, length from 156 to 226, and the next switches at
    // 230.
    const int32_t x = g + 8 + w;
    const UFont font = displayFont();
    // The pitch fills the upper 15 of the 30 high row and the position the lower 15.
    auto* pitch = new UTextDisplay(URect(x, 0, x + 80, 15), kDisplayStyle, status_ ? status_->getPitchValue() : nullptr,
                                   "Score Pitch", 0);
    pitch->setFont(font);
    tools->addChild(pitch);
    auto* position = new UTextDisplay(URect(x, 15, x + 80, 30), kDisplayStyle, status_ ? status_->getPositionValue() : nullptr,
                                      "Score Position", 0);
    position->setFont(font);
    tools->addChild(position);
    UScheme* scheme = UScheme::getDefaultScheme();
    for (auto [left, text] : {std::pair{x + 84, "Quantize"}, std::pair{x + 156, "Length"}}) {
        // In the scheme's label colour: its colour 0 is the button face, which the strip's
        // background would hide the text in.
        auto* label = new ULabel(URect(left, 0, left + 70, kLabelHeight), UTranslator::instance().translate(text), 0, 0);
        if (scheme) {
            UFont labelFont = scheme->getFont(kLabelFont);
            labelFont.setColor(scheme->getColor(SchemeElement::kLabelColor));
            label->setFont(labelFont);
        }
        label->setToolTip(UTranslator::instance().translate(text));
        tools->addChild(label);
    }
    // Unnamed: an option menu shows its name as a label and widens itself for it, over the
    // step-input switches; the labels above are the strip's own.
    auto* quantize = new UOptionMenu(URect(x + 84, kLabelHeight, x + 154, 30), kQuantizeMenuStyle,
                                     status_ ? status_->getQuantizeValue() : nullptr, nullptr, 0);
    quantize->setFont(font);
    tools->addChild(quantize);
    auto* length = new UOptionMenu(URect(x + 156, kLabelHeight, x + 226, 30), kLengthMenuStyle,
                                   status_ ? status_->getInsertLengthValue() : nullptr, nullptr, 0);
    length->setFont(font);
    tools->addChild(length);

    const int32_t s = x + 230;
    PMidiStepInput* step = status_ ? status_->getStepInput() : nullptr;
    PMidiSelectionChanger* changer = status_ ? status_->getSelectionChanger() : nullptr;
    tools->addChild(faceSwitch(s, 0, "bmStepInputIcon", "Step Input", step ? step->getValue("active") : nullptr));
    tools->addChild(faceSwitch(s + w, 0, "bmSelChangerIcon", "MIDI Step Input", changer ? changer->getValue("active") : nullptr));
    MRoot* root = context ? context->getRoot() : nullptr;
    // Needs a context with a root, whose attributes supply the settings. The switches bind to the
    // settings' own values. Without settings the four places stay empty, and the feedback switch
    // still stands at the seventh place.
    if (PMidiEditSettings* settings = root ? getMidiEditorLayoutData(PMidiSetup::get(), &root->getAttributes()) : nullptr) {
        tools->addChild(faceSwitch(s + 2 * w, 0, "bmMoveInsertIcon", "Insert Mode", settings->getMoveInsert()));
        tools->addChild(faceSwitch(s + 3 * w, 0, "bmPitchFilterIcon", "Record Pitch", settings->getPitchFilter()));
        tools->addChild(faceSwitch(s + 4 * w, 0, "bmOnVeloFilterIcon", "Record NoteOn Velocity",
                                   settings->getOnVelocityFilter()));
        tools->addChild(faceSwitch(s + 5 * w, 0, "bmOffVeloFilterIcon", "Record NoteOff Velocity",
                                   settings->getOffVelocityFilter()));
    }
    tools->addChild(layerSwitch(s + 6 * w, "bmSpeakerIcon", "Feedback", kFeedbackLayer, owner));
    // Must follow the last addChild, since the tool bar's frame is taken from its children.
    tools->sizeToChildren(0, 0);
    background->addChild(tools);

    if (info) {
        info_ = new PSelectionInfoView(URect(0, h, width, h + kInfoHeight), "Score Info Line");
        info_->setSizeMode(int16_t(kStripSizeMode));
        info_->setSelection(nullptr, nullptr);
        addChild(info_);
    }
    // Without status values the area keeps its height but stays empty.
    if (iconArea && status_)
        iconArea->addChild(createScIconBar(*status_, UPoint(2, 2)));
    setSizeMode(int16_t(kStripSizeMode));
    // Runs last because it walks the children present now; a control added afterwards would keep
    // its own focus setting.
    refuseFocus(*this);
}

void ScToolbar::draw(const URect& area)
{
    UDrawPort port(this);
    if (UScheme* scheme = UScheme::getDefaultScheme())
        port.setBrush(scheme->getBrush(kBackgroundBrush));
    // Only what is redrawn: the children outside the area are not drawn again over the fill.
    URect fill = getBounds();
    // The fill is cut to the redrawn area and painted before UView::draw, so that the children
    // come out on top of it.
    fill.intersect(area);
    if (!fill.isEmpty())
        port.fillRect(fill);
    UView::draw(area);
}

void ScToolbar::update(CmObject* sender, int32_t hint)
{
    // Other senders, other hints and a strip without an info line are left to the base class.
    if (sender != status_ || hint != UValue::kHintChanged || !info_) {
        UView::update(sender, hint);
        return;
    }
    ScoreFrame* frame = status_->getScoreFrame();
    MRoot* root = frame ? frame->currentRoot() : nullptr;
    Score* score = frame ? frame->getScore() : nullptr;
    // Clears the line so that it does not go on showing events of a score that is gone. The same
    // happens while bit 0x400 is set in the frame's viewFlags, and no message is posted then.
    if (!frame || !root || !score || (frame->viewFlags & 0x400)) {
        info_->setSelection(nullptr, nullptr);
        return;
    }
    // Set before the selection, so that the events are shown against the tempo and signature maps
    // of the current root.
    info_->setDomain(TTimeDomain(root->getTempoMap(), root->getSignatureMap()));
    // The member is refilled in place; a local array would be destroyed on return while the info
    // line still refers to it.
    CmArray& selected = shown_;
    selected.setOwnershipMode(CmContainer::kModeShared);
    selected.removeAll();
    // Walks the staves in order and stops each element list at its end element or at null.
    // Selected elements without an event are passed over, so a selection of only such elements
    // counts as empty below.
    for (Voice* staff = score->firstStaff; staff; staff = staff->nextStaff)
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
            if (e->isSelected())
                if (ScEventRef* ref = e->getEventRef(); ref && ref->getEvent())
                    selected.add(ref->getEvent());
    // Both branches go on to the message, so clearing the selection is announced as well.
    if (selected.getCount() > 0)
        info_->setSelection(&selected, &frame->getEditHolder());
    else
        info_->setSelection(nullptr, nullptr);
    // The other editors of the parts follow the score's selection; the score view ignores its
    // own message.
    FMessenger* messenger = FMessenger::getMessenger();
    UDesktop* desktop = UDesktop::getDesktop();
    // Checked before anything is allocated, so this return leaves no list or message behind.
    if (!messenger || !desktop || !frame->getView())
        return;
    auto* model = new CmLinkedList();
    model->setOwnershipMode(CmContainer::kModeShared);
    // The message carries the frame's edit contexts rather than the selected events, so a receiver
    // has to look up the selection through them.
    for (MEditContext* context : frame->getEditContexts())
        model->add(context);
    auto* message = new FMessage("Selection Changed");
    message->setObject("Initiator", frame->getView(), 0);
    message->setObject("Model", model, 1);
    messenger->post(desktop, message);
}

void registerScToolbarClasses()
{
    // Tools created by the registry come from the default constructor and hold no status values,
    // so such a note tool shows the base class's cursor.
    registerClass<PNoteTool>(GTool::classRecord(), &createDefaultInstance<PNoteTool>);
    registerClass<GTextDrawTool>(GTool::classRecord(), &createDefaultInstance<GTextDrawTool>);
    // Registered without a factory: the strip needs its frame, status, context and owner, and is
    // made through its constructor.
    registerClass<ScToolbar>(UView::classRecord(), nullptr);
    registerScoreNoteValueBarClasses();
}

} // namespace lumetra
