/*
 * Opens a score window on a set of parts and keeps its toolbar, scroll pane and settings in step
 * with the score shown. MScoreEditorConstructor::openEditor hands the parts to a score view that
 * already shows the same root, or builds a window owned by a ScStatusValues with a
 * ScoreEditController as its unit 0. The status object holds the shared values, the step position
 * and the two MIDI input helpers, and offers action messages to the shown ScoreFrame before it
 * tries its own switches and the base class. The controller builds the views and rebuilds them
 * when the mode, ruler or layers change, while the status object stays and so keeps the values.
 * Both write to ScStatusSet::global(), so part of their state outlives the window.
 */
#include "score/editor/ScoreEditor.h"

#include <climits>
#include "midi/setup/PMidiValues.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "devices/core/PMidiEvent.h"
#include "editors/midi/MMidiEditController.h"
#include "editors/midi/MMidiEditorContructor.h"
#include "editors/midi/PMidiSelectionChanger.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/presets/FPresetList.h"
#include "midi/setup/MMidiQuantize.h"
#include "midi/setup/MQuantizePresetValue.h"
#include "midi/setup/PMidiEditSettings.h"
#include "midi/setup/PMidiLengthSnap.h"
#include "model/commands/MMoveCommand.h"
#include "midi/setup/PMidiSetup.h"
#include "transport/TGTransport.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "score/editor/ScoreEditorRegistration.h"
#include "foundation/object/FInitializer.h"
#include "framework/GActionProcessor.h"
#include "framework/GCommandManager.h"
#include "framework/GFilteredActionProcessor.h"
#include "midi/data/MMidiCommands.h"
#include "midi/data/MMidiEvent.h"
#include "model/MContext.h"
#include "model/MRoot.h"
#include "transport/values/TTimeValue.h"
#include "model/commands/MCommand.h"
#include "score/editor/ScoreEditTools.h"
#include "score/editor/ScoreEditActions.h"
#include "score/editor/ScoreFrame.h"
#include "score/editor/ScoreNoteValueBar.h"
#include "score/editor/ScToolbar.h"
#include "score/editor/UScoreView.h"
#include "score/elements/Note.h"
#include "score/model/ScEventRef.h"
#include "score/model/Score.h"
#include "score/model/ScoreContext.h"
#include "score/model/Voice.h"
#include "score/settings/ScSettingsSets.h"
#include "score/ui/ScoreFilters.h"
#include "score/ui/MScoreWindowFactory.h"
#include "score/ui/ScoreMenu.h"
#include "score/ui/ScorePanels.h"
#include "score/editor/ScoreTextSettings.h"
#include "ui/controls/UScrollView.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UUpDownBox.h"
#include "ui/draw/UDrawPort.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UMenu.h"

namespace lumetra {

namespace {

constexpr int32_t kScrollBarMetric = 6;
constexpr int32_t kScrollBarWidth = 16;
constexpr int32_t kScrollViewStyle = 16;
// The page box's width at the right of the page mode's horizontal bar, and its arrows'.
constexpr int32_t kPageBoxWidth = 62;
// A scroll limit that stays as the scroll view has it.
constexpr int32_t kKeepLimit = -2;
constexpr int32_t kPageArrowsWidth = 12;
constexpr int32_t kPageBackgroundColour = 10;
constexpr int32_t kPageFont = 5;
// The ruler units of the status set.
constexpr int16_t kRulerOff = 6, kRulerPoints = 4, kRulerInches = 0, kRulerCentimetres = 1;
// The width of the position field under the score, with feature bit 0x8.
constexpr int32_t kPositionFieldWidth = 80;
constexpr int32_t kPositionFieldFeature = 0x8;
constexpr int32_t kPositionFieldFont = 5;
constexpr int32_t kPositionFieldColour = 10;

// The score menu's items are shown while a score window other than `leaving` is in front.
void syncScoreMenu(const UWindow* leaving)
{
    // ScoreWindow passes itself as `leaving` on deactivation and from its destructor, so it does
    // not count even if the desktop still names it as the front window. On activation it passes
    // null, and whichever score window is in front then shows the items.
    UDesktop* desktop = UDesktop::getDesktop();
    UWindow* front = desktop ? desktop->getFrontDocumentWindow() : nullptr;
    if (front && front != leaving && front->isA("ScoreWindow"))
        ScoreMenu::showScoreMenu();
    else
        ScoreMenu::hideScoreMenu();
}

// The page box of page mode: the page number field and its arrows, both on the page value.
class ScorePageBox : public UView {
public:
    ScorePageBox(const URect& frame, UIntValue* page) : UView(frame, nullptr)
    {
        const int32_t w = frame.getWidth(), h = frame.getHeight();
        // The field takes what the arrows leave: in a box 62 wide it runs from 0 to 50 and the
        // arrows from 50 to 62. The page value may be null, as buildPane passes null when there is
        // no status object.
        auto* field = new UTextEdit(URect(0, 0, w - kPageArrowsWidth, h), 3, page, "Page", 0);
        field->setWantsFocus(false);
        // The number in the scheme's small font, dark on white.
        if (UScheme* scheme = UScheme::getCurrentScheme()) {
            UFont font = scheme->getFont(kPageFont);
            font.setColor(UColor(UColor::kBlack));
            field->setFont(font);
        }
        field->setTextBrush(UBrush(UColor(UColor::kWhite)));
        field->setAlignment(UTextDisplay::kAlignCentre);
        addChild(field);
        addChild(new UUpDownBox(URect(w - kPageArrowsWidth, 0, w, h), 1, page, "Page Arrows"));
    }
    // The box cannot be copied; a caller that clones it gets null and has to allow for that.
    CmObject* clone() const override { return nullptr; }
};

// The square between the two scroll bars, in the window's background.
class ScoreCornerView : public UView {
public:
    explicit ScoreCornerView(const URect& frame) : UView(frame, ScoreEditController::kCornerViewName) {}
    void draw(const URect& update) override
    {
        UDrawPort port(this);
        port.eraseRect(update);
    }
};

// The scheme's metric wins when it is positive. With no scheme, or a metric of 0 or less, the
// width is 16, so the pane's layout never has to deal with a bar of no width.
int32_t scrollBarWidth()
{
    UScheme* scheme = UScheme::getCurrentScheme();
    const int32_t metric = scheme ? scheme->getMetric(kScrollBarMetric) : 0;
    return metric > 0 ? metric : kScrollBarWidth;
}

// Null past the end and also for an item that is not an MContext, so index 0 of an empty container
// can be asked for without a test. The index must not be negative.
MContext* contextAt(const CmContainer& items, int32_t index)
{
    return index < items.getCount() ? dynamic_cast<MContext*>(items.at(index)) : nullptr;
}

// The score views of the desktop, front window first.
void collectScoreViews(CmLinkedList& views)
{
    // Without a desktop the list stays as it was, so callers have to allow for an empty one.
    if (UDesktop* desktop = UDesktop::getDesktop())
        desktop->collectViews("UScoreView", views);
}

// The pitch moves of the selection: "Navigate" "Add Up"/"Add Down" by an octave, "Nudge"
// "Top"/"Bottom" by a step.
struct PitchMove {
    const char* category;
    const char* name;
    // Signed, 12 to the octave; handed to nudgeSelection as its pitch argument together with a
    // time offset of 0.
    int32_t steps;
};
constexpr PitchMove kPitchMoves[] = {
    {"Navigate", "Add Up", 12},
    {"Navigate", "Add Down", -12},
    {"Nudge", "Top", 1},
    {"Nudge", "Bottom", -1},
};

// Category and name must both match, and compare answers 0 for equal strings. The result points
// into the constant table, so nobody owns or releases it; null means the action is no pitch move.
// The action itself must not be null.
const PitchMove* pitchMoveOf(GAction* action)
{
    for (const PitchMove& move : kPitchMoves)
        if (action->getCategory().compare(move.category) == 0 && action->getName().compare(move.name) == 0)
            return &move;
    return nullptr;
}

// Shares the category "Nudge" with the pitch table but takes other names: "Left" gives -1 and
// "Right" 1, while "Top" gives 0 and so false. `direction` is not written when the category
// differs, so the caller sets it beforehand.
bool isNudgeInTime(GAction* action, int32_t& direction)
{
    if (action->getCategory().compare("Nudge") != 0)
        return false;
    direction = action->getName().compare("Left") == 0 ? -1 : action->getName().compare("Right") == 0 ? 1 : 0;
    return direction != 0;
}

} // namespace

// --- ScStatusValues --------------------------------------------------------------------------

ScStatusValues::ScStatusValues(MContext* first)
    : first_(first), page_(new UIntValue(1, 1)), voice_(new UIntValue(0, kVoiceMax)), autoscroll_(new UIntValue(0, 1)),
      pitch_(new PMidiNoteValue(0)), count_(new UIntValue(0, INT32_MAX)), lines_(new UIntValue(1, 20)),
      position_(new TTimeValue(gSecondsDomain, true)),
      time_(new TTimeValue(gSecondsDomain, false))
{
    if (first_)
        first_->retain();
    page_->setValue(1);
    lines_->setValue(4);
    // The stored voice may lie outside the value's range and is held to 0 to kVoiceMax: a stored
    // -1 becomes 0.
    voice_->setValue(std::clamp<int32_t>(ScStatusSet::global().voice, 0, kVoiceMax));
    tool_ = ScStatusSet::global().tool;
    // The quantize value follows the setup's quantize; it is not set from the status set,
    // which would replace the user's quantize every time a score opens.
    quantize_ = MQuantizePresetValue::make(nullptr, true);
    // The insert length is kept between windows as `snap` in the status set: read here, written
    // back by the destructor.
    insertLength_ = new PLengthSnapValue();
    insertLength_->setValue(ScStatusSet::global().snap);
    // Both helpers are given this object to call back. The destructor cuts that link with
    // clearClient and clearEditor before it lets go of them, since someone else may still hold a
    // reference.
    stepInput_ = new PMidiStepInput(this);
    selectionChanger_ = new PMidiSelectionChanger(this);
    autoscroll_->setValue((ScStatusSet::global().layer & kAutoscrollLayerBit) ? 1 : 0);
    // The step position is in the project's seconds; it starts at the project's start.
    stepPosition_ = TTime(gSecondsDomain, 0.0);
    // The aids' switches of the project stay off until an aid runs.
    applyInputState(false, true);
    // Made last, because it is handed `this` and the values it can reach through it exist by now.
    // The destructor releases it first for the same reason.
    noteValues_ = new ScNoteValues(this);
}

ScStatusValues::~ScStatusValues()
{
    noteValues_->release();
    ScStatusSet& status = ScStatusSet::global();
    // Replaces the autoscroll bit alone. The other bits of `layer` belong to the switches that
    // layerValueChanged handles and have to come through unchanged.
    status.layer = int8_t(autoscroll_->getValue() ? (status.layer | kAutoscrollLayerBit)
                                                   : (status.layer & ~kAutoscrollLayerBit));
    if (FDefaults* section = FDefaultPool::getSection(MMidiEditController::kStepInputSection, 0, true)) {
        // The two states are stored before the selection changer is switched off below; stored
        // after that, it would be remembered as off each time. activate() reads them back for the
        // next window.
        section->setInt(MMidiEditController::kStepInputStatusKey, stepInput_->isActive() ? 1 : 0);
        section->setInt(MMidiEditController::kSelChangerStatusKey, selectionChanger_->isActive() ? 1 : 0);
    }
    if (selectionChanger_->isActive())
        selectionChanger_->setActive(false, nullptr);
    selectionChanger_->clearEditor();
    stepInput_->clearClient();
    selectionChanger_->release();
    stepInput_->release();
    autoscroll_->release();
    pitch_->release();
    count_->release();
    lines_->release();
    position_->release();
    time_->release();
    // The last read of the insert length, so it has to come before the release on the next line.
    status.snap = int16_t(insertLength_->getValue());
    insertLength_->release();
    quantize_->release();
    if (page_)
        page_->release();
    voice_->release();
    if (first_)
        first_->release();
}

bool ScStatusValues::getContentTitle(CmStr& text)
{
    text = ScoreWindow::kContentTitle;
    return true;
}

void ScStatusValues::frameGone(ScoreFrame* frame)
{
    // When a pane is rebuilt, the old frame lives on until the run loop releases it, and by then
    // the new frame may have announced itself. The comparison keeps the late notice of the old
    // frame from clearing the new one.
    if (frame_ == frame)
        frame_ = nullptr;
}

MEditContext* ScStatusValues::getStepContext() const
{
    // The current staff's part at the step position.
    return frame_ ? frame_->partAtTick(stepTick()) : nullptr;
}

bool ScStatusValues::changeSelectedNote(const PMidiEvent& key)
{
    Score* score = frame_ ? frame_->getScore() : nullptr;
    if (!score)
        return false;
    // The earliest selected note of the score (the upper staff first at one time).
    El* first = nullptr;
    // Counts each selected note element that has an event, because the step to the next note
    // further down is taken for a single selected note and not for a group.
    int32_t selected = 0;
    for (Voice* staff = score->firstStaff; staff; staff = staff->nextStaff)
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
            if (e->getKind() == kElNote && e->isSelected() && e->getEventRef()) {
                ++selected;
                // The strict comparison keeps the element found first. With selected notes at tick
                // 960 on the first and the second staff, the one on the first staff is corrected.
                if (!first || e->time < first->time)
                    first = e;
            }
    ScEventRef* ref = first ? first->getEventRef() : nullptr;
    // Either cast may fail, for instance when nothing is selected; a null note then ends the
    // method before anything has changed. If the changer refuses the key, the selection also stays
    // as it is.
    auto* note = ref ? dynamic_cast<MMidiNote*>(ref->getEvent()) : nullptr;
    auto* context = ref ? dynamic_cast<MEditContext*>(ref->getContext()) : nullptr;
    if (!note || !selectionChanger_->changeNote(note, key, context))
        return false;
    // The selection moves on: the next key corrects the next note of the part.
    score->setSelected(first, first->getStaff(), false);
    // With three notes selected, each key corrects the earliest and deselects it, so three keys
    // work through the group. With one selected, the next note of the part is looked up and
    // selected, so a player can go on key by key.
    MMidiNote* next = selected == 1 ? PMidiSelectionChanger::nextNoteInPart(note, context) : nullptr;
    for (Voice* staff = next ? score->firstStaff : nullptr; staff; staff = staff->nextStaff)
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
            if (e->getKind() == kElNote && e->getEventRef() && e->getEventRef()->getEvent() == next) {
                // A note split at a bar line is shown by several elements. The search goes staff
                // by staff from the top and stops at the first element that shows the event.
                score->setSelected(e, staff, true);
                return true;
            }
    // Also reached when there is no next note to select: the key did change a note, so it counts
    // as used.
    return true;
}

bool ScStatusValues::getStepPosition(TTime& time)
{
    time = stepPosition_;
    return true;
}

int32_t ScStatusValues::stepTick() const
{
    // The stored position is kept in whatever domain it was set, so it is converted to seconds
    // before the first part turns it into ticks. Without a part the answer is tick 0.
    return first_ ? ScoreContext::secondsToTicks(*first_, stepPosition_.convertInto(gSecondsDomain)) : 0;
}

void ScStatusValues::setStepPosition(const TTime& time)
{
    // With step input off the call is ignored, and the last position is kept for the next time it
    // is switched on.
    if (!stepInput_->isActive())
        return;
    position_->setTime(time);
    // The cursor moves: taken away at the old position, drawn at the new one.
    if (frame_)
        frame_->showStepCursor(stepTick(), false);
    // stepTick() reads this member, so the assignment has to stand between the two cursor calls.
    // Placed before the first one, that call would clear the new position and leave the old cursor
    // on the screen.
    stepPosition_ = time;
    if (frame_)
        frame_->showStepCursor(stepTick(), true);
    changed(1);
}

void ScStatusValues::showStepCursor(bool on)
{
    if (frame_)
        frame_->showStepCursor(stepTick(), on);
    // Step input and the selection changer exclude each other: showing the cursor switches the
    // changer off here, and the changer's activate message does the reverse in handleMessage.
    if (on) {
        if (selectionChanger_->isActive())
            selectionChanger_->setActive(false, nullptr);
        position_->setTime(stepPosition_);
    }
    if (getStepContext())
        applyInputState(on, true);
}

// Writes the input state into the setup and the root's attributes; without a part or a root it
// does nothing. For step input the callers pass `includeMoveInsert` as true, for the selection
// changer as false.
void ScStatusValues::applyInputState(bool enabled, bool includeMoveInsert)
{
    MRoot* root = first_ ? first_->getRoot() : nullptr;
    if (root)
        applyMidiEditorLayoutData(PMidiSetup::get(), &root->getAttributes(), enabled, includeMoveInsert);
}

bool ScStatusValues::activate(bool active)
{
    // The switches stored by an earlier window are restored at the first activation instead of in
    // the constructor. They go through the "active" values, so a restored switch takes the same
    // way as one that is set by hand.
    if (flags_ & kStatesPending) {
        if (FDefaults* section = FDefaultPool::getSection(MMidiEditController::kStepInputSection, 0, true)) {
            if (section->getInt(MMidiEditController::kStepInputStatusKey) != 0)
                stepInput_->getValue("active")->changeValue(1);
            if (section->getInt(MMidiEditController::kSelChangerStatusKey) != 0)
                selectionChanger_->getValue("active")->changeValue(1);
        }
        // Cleared even when no settings section was found, so the restoring is tried once for each
        // status object and later activations keep what the user has set since.
        flags_ &= uint16_t(~kStatesPending);
    }
    // 0 stands for no helper, 1 for step input, 2 for the selection changer; step input is asked
    // first.
    int32_t mode = 0;
    if (stepInput_->isActive()) {
        stepInput_->connect(active);
        mode = 1;
    } else if (selectionChanger_->isActive()) {
        selectionChanger_->connect(active, active ? getStepContext() : nullptr);
        mode = 2;
    }
    // Leaving a window with step input on gives (false, true), which switches the state off.
    // Entering one with no helper on gives (false, false), which clears what another window may
    // have set. Leaving with no helper on touches nothing.
    if (getStepContext() && (active || mode != 0))
        applyInputState(active && mode != 0, mode == 1);
    return GEditController::activate(active);
}

// Three answers: 1 when the action was taken, 0 when it is none of these and the caller should go
// on, -1 when the action is known but its switch is missing.
int32_t ScStatusValues::answerAction(FMessage* message)
{
    CmObject* object = message->getObject("Action");
    auto* action = object && object->isA("GAction") ? static_cast<GAction*>(object) : nullptr;
    if (!action)
        return 0;
    // While step input runs, the navigation actions that reach this point are offered to it. An
    // answer of 0 sends the action on to the base class, as handleMessage goes on after 0.
    if (action->getCategory().compare("Navigate") == 0 && stepInput_->isActive())
        return stepInput_->answer(message) != 0 ? 1 : 0;
    for (auto [name, value] : {std::pair{"Toggle MIDI Input", selectionChanger_->getValue("active")},
                               std::pair{"Toggle Step Input", stepInput_->getValue("active")}})
        if (action->getName().compare(name) == 0) {
            if (!value)
                return -1;
            // A query must not change anything: it gets the answer 1 below without the switch
            // being flipped.
            if (message->isID(kActionPerform))
                value->changeValue(value->getValue() != 0 ? 0 : 1);
            return 1;
        }
    return 0;
}

bool ScStatusValues::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    if (message->is(kFrameInitMessage)) {
        auto* frame = dynamic_cast<ScoreFrame*>(message->getObject("ScoreFrame"));
        // The frame is borrowed, not retained; frameGone takes the pointer away again. A message
        // that carries no ScoreFrame clears it.
        frame_ = frame;
        // A frame made while step input runs (the pane rebuilt) shows its cursor.
        if (frame_ && stepInput_->isActive())
            frame_->showStepCursor(stepTick(), true);
        changed(1);
        setMessageAnswer(message, 1);
        return true;
    }
    // The text settings panel's font goes to the shown score.
    if (message->is(ScTextSettingsController::kFontSetMessage))
        return frame_ && frame_->handleMessage(message);
    if (message->isID(kActionPerform) || message->isID(kActionQuery)) {
        // The shown score's commands come first (the tools among them: the window has no
        // tool group of its own).
        if (frame_ && frame_->handleMessage(message))
            return true;
        // The -1 ends the search as well: it is set as the answer and the method returns false, so
        // the base class is not asked about an action that is already known here.
        if (const int32_t answer = answerAction(message)) {
            setMessageAnswer(message, answer);
            return answer > 0;
        }
        return GEditController::handleMessage(message);
    }
    if (message->is(PMidiSelectionChanger::kNoteOnMessage)) {
        auto* event = dynamic_cast<PMidiEvent*>(message->getObject("PMidiEvent"));
        // The message counts as handled in either case. Whether a note was really changed is told
        // by the answer, which is also 0 when the message carries no event.
        setMessageAnswer(message, event && changeSelectedNote(*event) ? 1 : 0);
        return true;
    }
    if (message->is(PMidiSelectionChanger::kActivateMessage)) {
        const bool on = message->getInt("Status") > 0;
        if (on) {
            if (stepInput_->isActive()) {
                // Step input gives way first. showStepCursor(false) switches the input state off
                // along the way, and the applyInputState call below switches it on again for the
                // selection changer; in the reverse order it would end up off.
                stepInput_->setActive(false);
                showStepCursor(false);
            }
            selectionChanger_->setActive(true, getStepContext());
        } else {
            selectionChanger_->setActive(false, nullptr);
        }
        if (getStepContext())
            applyInputState(on, false);
        setMessageAnswer(message, 1);
        return true;
    }
    if (message->is("WillScroll") || message->is("HorizontalScroll") || message->is("VerticalScroll")) {
        // Scrolling by hand while the transport runs stops the view following it.
        if (TGTransport::instance().getPlayState() == TGTransport::kRunning && autoscroll_->getValue() != 0) {
            // The flag marks that scrolling ended the following, which the value's 0 alone does
            // not tell. The message is not used up here and still goes to the base class.
            flags_ |= kAutoscrollStopped;
            autoscroll_->setValue(0);
        }
    }
    return GEditController::handleMessage(message);
}

// --- ScoreWindow -------------------------------------------------------------------------------

ScoreWindow::ScoreWindow() { setScorePanelsReopen(0); }

ScoreWindow::ScoreWindow(const URect& frame, uint32_t style) : UDocWindow(frame, style) { setScorePanelsReopen(0); }

// Passes itself, so the menu items go unless another score window is in front.
ScoreWindow::~ScoreWindow() { syncScoreMenu(this); }

void ScoreWindow::onWindowActivated()
{
    UDocWindow::onWindowActivated();
    syncScoreMenu(nullptr);
    // The panels attach to the front score window, which this is only now.
    if (!panelsReopened_) {
        // Set before the panels open, so an activation caused by their opening does not open them
        // a second time. It is set even if the window has no score frame yet, so there is one try
        // for each window.
        panelsReopened_ = true;
        if (ScoreFrame* frame = getScoreFrameOfWindow(this))
            reopenScorePanels(frame);
    }
}

bool ScoreWindow::requestClose()
{
    // The flag is shared by all score windows and is raised only around the base call, so panels
    // closed along with the window can be told from those closed by the user. It goes back to 0
    // even when the close is refused.
    setScorePanelsReopen(1);
    const bool closing = UDocWindow::requestClose();
    setScorePanelsReopen(0);
    return closing;
}

void ScoreWindow::close()
{
    setScorePanelsReopen(1);
    UDocWindow::close(); // may destroy the window: nothing of it is touched after
    setScorePanelsReopen(0);
}

void ScoreWindow::onWindowDeactivated()
{
    UDocWindow::onWindowDeactivated();
    syncScoreMenu(this);
}

// --- ScoreEditController ---------------------------------------------------------------------

ScoreEditController::ScoreEditController(const CmContainer& items, ScStatusValues* status)
    : items_(0, 4), status_(status)
{
    items_.setOwnershipMode(CmContainer::kModeShared);
    for (int32_t i = 0; i < items.getCount(); ++i)
        items_.add(items.at(i));
    if (status_)
        status_->retain();
}

ScoreEditController::~ScoreEditController()
{
    // openEditor made this controller a dependent of the menu. Without the removal the menu could
    // still notify it after it is gone.
    if (ScoreMenu* menu = ScoreMenu::current())
        menu->removeDependent(this);
    if (status_)
        status_->release();
}

UView* ScoreEditController::createView(const URect& rect) { return createFrame(rect); }

UView* ScoreEditController::createFrame(const URect& rect)
{
    auto* frame = new GEditFrame(rect, this);
    editFrame_ = frame;
    // The toolbar comes first, because the pane starts at its lower edge. The maximum keeps the
    // pane from a negative height: in a frame 30 high with a toolbar of 40, the pane runs from 40
    // to 40.
    toolbar_ = makeToolbar(rect.getWidth());
    editFrame_->addChild(toolbar_);
    const int32_t top = toolbar_->getFrame().bottom;
    buildPane(URect(0, top, rect.getWidth(), std::max(top, rect.getHeight())), true);
    return frame;
}

ScToolbar* ScoreEditController::makeToolbar(int32_t width)
{
    // The strip is given a height of 0, and callers read the bottom of its frame afterwards to
    // place the pane.
    return new ScToolbar(URect(0, 0, width, 0), status_, contextAt(items_, 0), this);
}

// Both rebuild methods ask this before they touch a view pointer. The four pointers are borrowed
// from the view tree and are dropped together, so none of them is left pointing at a view that
// went with the frame. It also answers false before createFrame has run.
bool ScoreEditController::hasLiveFrame()
{
    // The window may close while this controller still hears the menu (a print task or a
    // release waiting in the run loop keeps it): its views went with the frame.
    if (editFrame_ && getFrame() != editFrame_) {
        editFrame_ = nullptr;
        toolbar_ = nullptr;
        pane_ = nullptr;
        view_ = nullptr;
    }
    return editFrame_ != nullptr;
}

void ScoreEditController::rebuildToolbar()
{
    if (!hasLiveFrame() || !toolbar_ || !pane_)
        return;
    const int32_t width = editFrame_->getFrame().getWidth();
    ScToolbar* old = toolbar_;
    editFrame_->removeChild(old);
    // The switch that asked for this runs inside the old strip.
    if (UController* controller = UController::getController())
        controller->releaseLater(old);
    else
        old->release();
    toolbar_ = makeToolbar(width);
    editFrame_->addChild(toolbar_);
    const URect pane = pane_->getFrame();
    const int32_t top = toolbar_->getFrame().bottom;
    // Only the top edge moves, so the pane takes up the difference in the strip's height. If the
    // new toolbar ends at 84 instead of 60 and the pane's bottom is 500, the pane becomes 416 high
    // instead of 440.
    pane_->setFrame(URect(pane.left, top, pane.right, std::max(top, pane.bottom)), true);
    if (view_ && view_->getScoreFrame())
        view_->getScoreFrame()->setTool(view_->getScoreFrame()->currentTool());
    editFrame_->invalidate(editFrame_->getBounds());
}

bool ScoreEditController::setTool(GTool* tool)
{
    // The frame hears of the tool before the base class takes it over. Without a view the tool is
    // still set for the controller.
    if (ScoreFrame* frame = view_ ? view_->getScoreFrame() : nullptr)
        frame->toolChanged(tool);
    return GEditUnitController::setTool(tool);
}

// In buildPane a width of 0 means two things at once: no room is kept at the left of the
// horizontal bar, and no field is made.
int32_t ScoreEditController::positionFieldWidth()
{
    return (ScFeatures::global().mask & kPositionFieldFeature) ? kPositionFieldWidth : 0;
}

void ScoreEditController::buildPane(const URect& rect, bool firstBuild)
{
    const int32_t m = scrollBarWidth();
    const int32_t x = positionFieldWidth();
    const int32_t w = rect.getWidth(), h = rect.getHeight();
    const bool page = ScStatusSet::global().printMode;
    pane_ = new UView(rect, nullptr);
    pane_->setSizeMode(kFollowAllEdges);
    // The view leaves room for both bars: in a pane of 800 by 600 with bars of 16 it starts as 784
    // by 584.
    view_ = new UScoreView(URect(0, 0, w - m, h - m), items_, status_, firstBuild);
    UScrollView* scroll = nullptr;
    if (page) {
        // The page box sits at the right of the horizontal bar.
        scroll = new UScrollView(URect(0, 0, w, h), kPageScrollFlags, view_, kScrollViewStyle);
        // The horizontal bar is shortened at both ends, at the left for the position field and at
        // the right for the page box. The two are separate children of the pane and are laid over
        // the room this leaves.
        scroll->setHScrollLimits(x, kPageBoxWidth);
        scroll->setVScrollLimits(16, 0);
        scroll->setBackgroundBrush(UBrush(kPageBackgroundColour));
        scroll->setSizeMode(kFollowAllEdges);
        pane_->addChild(scroll);
        // Read from the scroll view once its bars are set up, so the box lines up with the bar.
        // With a client area that ends at 784 across and 584 down, and m = 16, the box covers 722
        // to 784 by 584 to 600.
        const URect q = scroll->getClientRect();
        UView* box = new ScorePageBox(URect(q.right - kPageBoxWidth, q.bottom, q.right, q.bottom + m),
                                 status_ ? status_->getPageValue() : nullptr);
        box->setSizeMode(kFollowRightAndBottom);
        pane_->addChild(box);
    } else {
        // The scroll view's own bars scroll the placed score both ways.
        scroll = new UScrollView(URect(0, 0, w, h), kEditScrollFlags | UScrollView::kHorizontalBar, view_,
                                 kScrollViewStyle);
        // Without page mode there is no page box, so the limit at the right stays as the scroll
        // view has it.
        scroll->setHScrollLimits(x, kKeepLimit);
        scroll->setVScrollLimits(16, 0);
        scroll->setSizeMode(kFollowAllEdges);
        pane_->addChild(scroll);
    }
    // Both modes: the corner between the bars, and above the vertical bar the box whose press
    // pops up the view's menu.
    const URect q = scroll->getClientRect();
    auto* corner = new ScoreCornerView(URect(q.right, q.bottom, q.right + m, q.bottom + m));
    corner->setSizeMode(kFollowRightAndBottom);
    pane_->addChild(corner);
    auto* menuBox = new UUpDownBox(URect(q.right, q.top, q.right + m, q.top + kMenuBoxHeight), UUpDownBox::kArrowDown,
                                   nullptr, kMenuBoxName);
    // The box has no value of its own; the score view is made its owner, so that a press is the
    // view's business.
    menuBox->setOwner(view_, 0);
    // Follows the right edge alone, so the box stays at the top of the vertical bar when the pane
    // grows downwards, while the corner view follows both edges.
    menuBox->setSizeMode(kFollowRight);
    pane_->addChild(menuBox);
    // Left of the horizontal bar, where its scroll limit left room: the score's time.
    if (x > 0) {
        // Its room is the bar's limit: the frame stays as given, whatever the text's width.
        auto* field = new UTextEdit(URect(q.left, q.bottom, q.left + x, q.bottom + m), 1 | UTextDisplay::kFixedFrame,
                                    status_ ? status_->getTimeValue() : nullptr, kPositionFieldName, 0);
        // Tied to the left and bottom edges, so the field keeps its place beside the horizontal
        // bar and its size when the window changes.
        field->setSizeMode(int16_t(UView::kAttachLeft | UView::kAttachBottom));
        if (UScheme* scheme = UScheme::getCurrentScheme()) {
            UFont font = scheme->getFont(kPositionFieldFont);
            font.setColor(scheme->getColor(kPositionFieldColour));
            field->setFont(font);
        }
        pane_->addChild(field);
    }
    // Added last, when its children are in place, so the window never holds a pane that is half
    // built.
    editFrame_->addChild(pane_);
}

void ScoreEditController::rebuildPane()
{
    if (!hasLiveFrame() || !pane_)
        return;
    UWindow* window = editFrame_->getWindow();
    // Held back until the new pane stands, so the gap between the two panes is not drawn. Each way
    // out below this point has to switch it off again.
    if (window)
        window->setUpdateDeferred(true);
    const URect rect = pane_->getFrame();
    // The new frame edits what the old one did.
    if (ScoreFrame* old = view_ ? view_->getScoreFrame() : nullptr) {
        // The frame may have been given other parts since this controller was made, as openEditor
        // does when it reuses a window. The list is therefore taken over from the old frame before
        // the new view is built from it.
        items_.removeAll();
        for (int32_t i = 0; i < old->getParts().getCount(); ++i)
            items_.add(old->getParts().at(i));
        // The old frame stays alive until its pane is released, so it is detached before a new
        // frame takes over the same parts.
        old->detach();
    }
    // The old pane goes through the run loop: a caller may still run inside it.
    UView* oldPane = pane_;
    editFrame_->removeChild(oldPane);
    if (UController* controller = UController::getController())
        controller->releaseLater(oldPane);
    else
        oldPane->release();
    // Cleared before the new pane is built, so code reached from buildPane finds no view rather
    // than the one on its way out.
    pane_ = nullptr;
    view_ = nullptr;
    buildPane(rect, false);
    editFrame_->invalidate(editFrame_->getBounds());
    if (window)
        window->setUpdateDeferred(false);
}

bool ScoreEditController::getTitle(CmStr& text)
{
    ScoreFrame* frame = view_ ? view_->getScoreFrame() : nullptr;
    Score* score = frame ? frame->getScore() : nullptr;
    // An empty title counts as none, so the caller is not given an empty name to show.
    if (!score || score->title().empty())
        return false;
    text = score->title().c_str();
    return true;
}

bool ScoreEditController::getContentTitle(CmStr& text)
{
    text = ScoreWindow::kContentTitle;
    return true;
}

void ScoreEditController::update(CmObject* sender, int32_t hint)
{
    if (sender && sender->isA("ScoreMenu")) {
        menuNotice(hint);
        return;
    }
    // Values owned by this controller are its layer and switch values, told apart by their tags.
    // Other values go on to the base class.
    if (auto* value = dynamic_cast<UValue*>(sender); value && value->getOwner() == this) {
        layerValueChanged(*value);
        return;
    }
    GEditUnitController::update(sender, hint);
}

void ScoreEditController::menuNotice(int32_t hint)
{
    ScStatusSet& status = ScStatusSet::global();
    switch (hint) {
    case ScoreMenu::kToggleMode:
        // Flips the mode and falls into the next case. kModeChanged itself expects printMode to be
        // set already and brings only the menu and the pane in line with it.
        status.printMode = !status.printMode;
        [[fallthrough]];
    case ScoreMenu::kModeChanged:
        // The ruler items are for page mode only.
        if (ScoreMenu* menu = ScoreMenu::current())
            menu->setEnabled(status.printMode);
        if (UController* controller = UController::getController())
            controller->invalidateMenus(nullptr);
        rebuildPane();
        return;
    case ScoreMenu::kRulerOff:
        status.ruler = kRulerOff;
        return;
    case ScoreMenu::kRulerPoints:
        status.ruler = kRulerPoints;
        break;
    case ScoreMenu::kRulerInches:
        status.ruler = kRulerInches;
        break;
    case ScoreMenu::kRulerCentimetres:
        status.ruler = kRulerCentimetres;
        break;
    default:
        return;
    }
    rebuildPane();
}

void ScoreEditController::layerValueChanged(UValue& value)
{
    ScStatusSet& status = ScStatusSet::global();
    // Sets the bit to a given state, whatever it was before. The layer cases further down flip
    // their bit with an exclusive or instead, so they depend on being called once for each change.
    const auto setBit = [&status](int32_t bit, bool on) {
        status.layer = int8_t(on ? (status.layer | bit) : (status.layer & ~bit));
    };
    switch (value.getTag()) {
    case kLayer1:
    case kLayer2:
        // The tag is itself the bit in `layer`. Flipping bit 2 turns a layer of 5 into 7, and the
        // next change turns it back into 5. These two layers also rebuild the toolbar; the third
        // does not.
        status.layer = int8_t(status.layer ^ value.getTag());
        rebuildToolbar();
        break;
    case kLayer3:
        status.layer = int8_t(status.layer ^ value.getTag());
        break;
    case kEditorSoloTag: {
        const bool on = value.getValue() != 0;
        setBit(kEditorSoloTag, on);
        MContext* first = contextAt(items_, 0);
        if (MRoot* root = first ? first->getRoot() : nullptr) {
            // The root is told which parts the solo holds for; items that are no edit contexts are
            // left out. Without a root the switch and the menu below still follow.
            std::vector<MEditContext*> parts;
            for (int32_t i = 0; i < items_.getCount(); ++i)
                if (auto* context = dynamic_cast<MEditContext*>(items_.at(i)))
                    parts.push_back(context);
            root->setEditorSolo(on, parts);
        }
        setEditorSolo(on);
        break;
    }
    case kFeedbackTag:
        setBit(kFeedbackTag, value.getValue() != 0);
        break;
    default:
        break;
    }
}

bool ScoreEditController::performFilter(const char* name)
{
    const ScFilterDescriptor* filter = ScoreFilters::find(name);
    if (!filter)
        return false;
    // The filter is switched even when no frame is there to be told.
    ScoreFilters::toggle(*filter);
    if (ScoreFrame* frame = view_ ? view_->getScoreFrame() : nullptr)
        frame->filtersChanged();
    return true;
}

void ScoreEditController::setEditorSolo(bool on)
{
    // Remembered because "Before Close" has to know whether there is a solo to take back. While
    // the solo is on, the score menu is disabled.
    solo_ = on;
    if (UMenu* menu = ScoreMenu::getMenu())
        menu->setEnabled(!on);
}

bool ScoreEditController::handleMessage(FMessage* message)
{
    if (message && message->is("Before Close")) {
        if (solo_) {
            // The solo is held by the root and not by the window, so it has to be taken off before
            // the window goes. The parts come from the frame, which may show others than this
            // controller started with.
            if (ScoreFrame* frame = view_ ? view_->getScoreFrame() : nullptr)
                if (MRoot* root = frame->currentRoot()) {
                    std::vector<MEditContext*> parts;
                    for (int32_t i = 0; i < frame->getParts().getCount(); ++i)
                        if (auto* context = dynamic_cast<MEditContext*>(frame->getParts().at(i)))
                            parts.push_back(context);
                    root->setEditorSolo(false, parts);
                }
            if (UMenu* menu = ScoreMenu::getMenu())
                menu->setEnabled(true);
        }
        setMessageAnswer(message, 1);
        return true;
    }
    // Another editor's selection of the parts' events: the score shows it.
    if (message && message->is("Selection Changed")) {
        if (ScoreFrame* frame = view_ ? view_->getScoreFrame() : nullptr)
            frame->followSelection(message->getObject("Initiator"),
                                   dynamic_cast<CmContainer*>(message->getObject("Model")));
        return GEditUnitController::handleMessage(message);
    }
    if (message && (message->isID(kActionPerform) || message->isID(kActionQuery))) {
        CmObject* object = message->getObject("Action");
        auto* action = object && object->isA("GAction") ? static_cast<GAction*>(object) : nullptr;
        // Both tests are needed: an action of the filter category with an unknown name goes on to
        // the checks below.
        if (action && action->getCategory().compare(ScoreFilters::kCategory) == 0 &&
            ScoreFilters::find(action->getName().text())) {
            if (message->isID(kActionPerform))
                performFilter(action->getName().text());
            // Each item checks whether its markers are shown.
            ScoreMenu::refreshMarks();
            setMessageAnswer(message, 1);
            return true;
        }
        const PitchMove* move = action ? pitchMoveOf(action) : nullptr;
        ScoreFrame* frame = view_ ? view_->getScoreFrame() : nullptr;
        if (move && frame) {
            // A query is answered with yes right here; the short circuit keeps nudgeSelection from
            // moving notes when the menu merely asks whether the command can be used.
            const bool done = message->isID(kActionQuery) ||
                              ScoreEditActions::nudgeSelection(*frame, 0, move->steps, "Transpose");
            setMessageAnswer(message, done ? 1 : 0);
            return done;
        }
        // The arrows step the selection through the notes (with Shift it grows).
        if (action && frame && action->getCategory().compare("Navigate") == 0) {
            const CmStr& name = action->getName();
            const bool right = name.compare("Right") == 0 || name.compare("Add Right") == 0;
            const bool left = name.compare("Left") == 0 || name.compare("Add Left") == 0;
            if (right || left) {
                const bool extend = name.compare("Add Right") == 0 || name.compare("Add Left") == 0;
                if (message->isID(kActionPerform))
                    frame->selectNext(right, extend);
                setMessageAnswer(message, 1);
                return true;
            }
            if (name.compare("Down") == 0 || name.compare("Up") == 0) {
                if (message->isID(kActionPerform))
                    frame->stepCurrent(name.compare("Down") == 0 ? 1 : -1);
                setMessageAnswer(message, 1);
                return true;
            }
        }
        // "Left" and "Right" move by the grid quantize (a 1/16 by 120 ticks, a 1/8 triplet
        // by 160).
        if (int32_t direction = 0; action && frame && isNudgeInTime(action, direction)) {
            const bool done = message->isID(kActionQuery) ||
                              ScoreEditActions::nudgeSelection(*frame, direction * ScoreFrame::getQuantizeTicks(), 0,
                                                               "Nudge");
            setMessageAnswer(message, done ? 1 : 0);
            return done;
        }
        if (action && status_ && action->getCategory().compare("Set Insert Length") == 0) {
            if (message->isID(kActionPerform))
                setInsertLength(*status_, action->getName().text());
            setMessageAnswer(message, 1);
            return true;
        }
        // Names that begin with "ruler" are left to the base class; the others of this category
        // are tried as view commands of the frame.
        if (action && frame && action->getCategory().compare(ScoreMenu::kRulerCategory) == 0 &&
            std::strncmp(action->getName().text(), "ruler", 5) != 0) {
            const bool done = message->isID(kActionQuery) || frame->performViewCommand(action->getName().text());
            // The view is told of a rebuilt score after a command that was carried out. A query
            // changes nothing, so it must not start this.
            if (done && message->isID(kActionPerform) && view_)
                view_->scoreRebuilt();
            setMessageAnswer(message, done ? 1 : 0);
            return done;
        }
    }
    return GEditUnitController::handleMessage(message);
}

bool ScoreEditController::setInsertLength(ScStatusValues& status, const char* name)
{
    // Lengths are worked out from the grid quantize of the setup. With another kind of quantize,
    // or without a name, nothing changes and the answer is false.
    auto* grid = dynamic_cast<MGridQuantize*>(PMidiSetup::get().getQuantize());
    if (!grid || !name)
        return false;
    // Both start from the current grid, so a name changes one and keeps the other. In a straight
    // 1/8 grid "T" gives 1/8 triplets, and "T" once more goes back to straight; in a triplet grid
    // "16" gives 1/16 triplets.
    int16_t value = grid->getGrid();
    int16_t kind = grid->getType();
    if (std::strcmp(name, "T") == 0)
        kind = kind == MGridQuantize::kTriplet ? MGridQuantize::kStraight : MGridQuantize::kTriplet;
    else if (std::strcmp(name, ".") == 0)
        kind = kind == MGridQuantize::kDotted ? MGridQuantize::kStraight : MGridQuantize::kDotted;
    // An insert length of 0 means that inserted notes follow the grid, so the name changes the
    // grid. Otherwise the name goes to the insert length itself, and the grid keeps its note
    // value.
    if (status.getInsertLengthValue()->getValue() != 0) {
        status.getInsertLengthValue()->setString(name);
    } else {
        // The index in this table is the grid number: "1" is 0 and "16" is 4. kMaxGrid must
        // therefore not exceed 7, the last index. "T" and "." match nothing here and leave the
        // note value alone.
        static constexpr const char* kValues[] = {"1", "2", "4", "8", "16", "32", "64", "128"};
        for (int16_t i = 0; i <= MGridQuantize::kMaxGrid; ++i)
            if (std::strcmp(name, kValues[i]) == 0)
                value = i;
    }
    FPresetList* presets = MMidiQuantize::getPresetList();
    // The quantize value holds the index of a preset, so the wanted grid is looked up in the list
    // and the first match is taken. If no preset has this note value and type, the quantize stays
    // as it was.
    for (int32_t i = 0; presets && i < presets->getPresetCount(); ++i) {
        auto* preset = dynamic_cast<MGridQuantize*>(presets->getPresetObject(i));
        if (preset && preset->getGrid() == value && preset->getType() == kind) {
            status.getQuantizeValue()->setValue(i);
            break;
        }
    }
    return true;
}

// --- ScorePartFilter -------------------------------------------------------------------------

ScorePartFilter::ScorePartFilter(const CmContainer& parts) : parts_(0, 4)
{
    for (int32_t i = 0; i < parts.getCount(); ++i)
        parts_.add(parts.at(i));
}

// --- MScoreEditorConstructor -----------------------------------------------------------------

bool MScoreEditorConstructor::openEditor(const CmContainer& contexts, CmLinkedList& windows)
{
    CmArray collected(0, 4);
    collected.setOwnershipMode(CmContainer::kModeShared);
    collectContexts(contexts, collected);
    MContext* first = contextAt(collected, 0);
    // With no part to show there is no window, and `windows` stays untouched.
    if (!first)
        return false;
    // Only the first score view the desktop finds is compared.
    CmLinkedList views;
    collectScoreViews(views);
    if (auto* view = views.isEmpty() ? nullptr : dynamic_cast<UScoreView*>(views.at(0))) {
        ScoreFrame* frame = view->getScoreFrame();
        // A root that is already shown gets no second window: the one found comes to the front and
        // its parts are replaced by the new ones.
        if (frame && frame->currentRoot() == first->getRoot()) {
            views.removeAll();
            UWindow* window = view->getWindow();
            if (window)
                window->bringToFront();
            frame->setParts(collected);
            if (window)
                windows.add(window);
            UController::deliverPostedMessages();
            // False says that no new window was made, not that nothing was found: the reused
            // window is in `windows`, so callers should look there too.
            return false;
        }
    }
    views.removeAll();

    auto* window = new ScoreWindow(URect(ScoreWindow::kLeft, ScoreWindow::kTop, ScoreWindow::kRight, ScoreWindow::kBottom),
                                   ScoreWindow::kStyle);
    window->setContentTitle(ScoreWindow::kContentTitle);
    window->setBackgroundColor(UBrush(ScoreWindow::kBackgroundColour));

    auto* status = new ScStatusValues(first);
    auto* controller = new ScoreEditController(collected, status);
    if (ScoreMenu* menu = ScoreMenu::current())
        menu->addDependent(controller);
    // The controller becomes unit 0, which is where getScoreFrameOfWindow looks for it; a unit
    // added before it would break that search. The reference from `new` is then given up, as the
    // status object holds the controller.
    status->addUnit(controller);
    controller->release();
    window->setOwner(status);

    const URect local(0, 0, window->getFrame().getWidth(), window->getFrame().getHeight());
    if (UView* content = status->createContentView(local)) {
        content->setSizeMode(ScoreEditController::kFollowAllEdges);
        window->addChild(content);
    }
    // The score built its title before the view was in the window.
    if (CmStr title; status->getTitle(title))
        window->setName(title.text());
    // ScorePartFilter copies the entries into a list of its own, so `collected` may go out of
    // scope when this method returns. Without a root or its processor no filtered processor is
    // set.
    if (MRoot* root = first->getRoot(); root && root->getActionProcessor())
        status->setActionProcessor(new GFilteredActionProcessor(root->getActionProcessor(), new ScorePartFilter(collected)));
    status->release();
    windows.add(window);
    return true;
}

namespace {

// The insert lengths a user can give keys to in the key commands; none has a key at first.
const GKeyTableEntry kInsertLengthKeys[] = {
    {"Set Insert Length", "1", UKeyCode()},  {"Set Insert Length", "2", UKeyCode()},
    {"Set Insert Length", "4", UKeyCode()},  {"Set Insert Length", "8", UKeyCode()},
    {"Set Insert Length", "16", UKeyCode()}, {"Set Insert Length", "32", UKeyCode()},
    {"Set Insert Length", "64", UKeyCode()}, {"Set Insert Length", "128", UKeyCode()},
    {"Set Insert Length", "T", UKeyCode()},  {"Set Insert Length", ".", UKeyCode()},
};

} // namespace

bool MScoreEditorConstructor::startup()
{
    GCommandManager::instance().registerKeyTable(kInsertLengthKeys, int32_t(std::size(kInsertLengthKeys)));
    ScoreEditTools::registerToolCommands();
    // Not released here: both the editor registration and the window access below keep using this
    // one object.
    auto* constructor = new MScoreEditorConstructor();
    MMidiEditorContructor::registerEditor(constructor, kEditorName, false);
    // Window layouts store and reopen score windows through the factory.
    MScoreWindowFactory::WindowAccess access;
    access.constructor = constructor;
    access.root = &getWindowRoot;
    // Answers a pointer into the frame, which is good for as long as that frame lives and has to
    // be fetched anew after a pane is rebuilt. Null for a window without a score frame.
    access.contexts = [](UWindow* window) -> const std::vector<MEditContext*>* {
        ScoreFrame* frame = getScoreFrameOfWindow(window);
        return frame ? &frame->getEditContexts() : nullptr;
    };
    MScoreWindowFactory::setWindowAccess(access);
    return true;
}

// --- The free functions -----------------------------------------------------------------------

ScoreFrame* getScoreFrameOfWindow(UWindow* window)
{
    // Walks from the window to its owner, the status object, its unit 0, the view and the frame. A
    // missing link, or an owner of another kind, gives null, so callers can pass any window, null
    // included.
    UWindowOwner* owner = window ? window->getOwner() : nullptr;
    auto* status = owner ? dynamic_cast<GEditController*>(owner->getOwnerObject()) : nullptr;
    auto* unit = status ? dynamic_cast<ScoreEditController*>(status->getUnit(0)) : nullptr;
    UScoreView* view = unit ? unit->getScoreView() : nullptr;
    return view ? view->getScoreFrame() : nullptr;
}

MRoot* getWindowRoot(UWindow* window)
{
    ScoreFrame* frame = getScoreFrameOfWindow(window);
    return frame ? frame->currentRoot() : nullptr;
}

const CmArray* getWindowParts(UWindow* window)
{
    // The list belongs to the frame and must not be released by the caller.
    ScoreFrame* frame = getScoreFrameOfWindow(window);
    return frame ? &frame->getParts() : nullptr;
}

void broadcastToScoreFrames(FMessage* message)
{
    CmLinkedList views;
    collectScoreViews(views);
    // Each frame gets the message whatever the one before it answered, so an answer set by a later
    // frame can replace an earlier one.
    for (int32_t i = 0; i < views.getCount(); ++i)
        if (auto* view = dynamic_cast<UScoreView*>(views.at(i)); view && view->getScoreFrame())
            view->getScoreFrame()->handleMessage(message);
    views.removeAll();
}

void initScoreEditorModule() {}

void registerScoreEditorClasses()
{
    registerClass<ScoreWindow>(UDocWindow::classRecord(), &createDefaultInstance<ScoreWindow>);
    // This class and the controller below get no factory function, because their constructors need
    // the parts to work on; openEditor makes them itself. The window and the editor constructor
    // can be made without arguments.
    registerClass<ScStatusValues>(GEditController::classRecord(), nullptr);
    registerClass<ScoreEditController>(GEditUnitController::classRecord(), nullptr);
    registerClass<MScoreEditorConstructor>(MEventEditorConstructor::classRecord(),
                                           &createDefaultInstance<MScoreEditorConstructor>);
}

void registerScoreEditorHook()
{
    // A static local, so the start function is registered at the first call and further calls add
    // nothing.
    static FInitializer start(&MScoreEditorConstructor::startup, ScoreEditController::kClassName, "PListEditController");
}

} // namespace lumetra
