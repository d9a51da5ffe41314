/*
 * Holds the score shown in a score window and keeps it in step with the project's parts, the
 * user's commands and the tools. rebuild() releases the old ScoreContext and Score, makes new ones
 * from the parts, lays them out and restores page, selection and note preview. A part's change
 * arrives in update(): it is either queued as a range for flushPendingUpdate() or noted as a
 * request for runPendingRebuild(), where a hash of the parts tells whether a new score is needed.
 * Edits go through addCommand() and become one undo step in commitCommands(). Pointers to staves
 * and elements are valid until the next releaseScore(), so state that outlives a rebuild is kept
 * as page numbers, a mouse point and flags.
 */
#include "score/editor/ScoreFrame.h"

#include "score/data/ScNoteAttrib.h"
#include "score/layout/LayoutCommands.h"
#include "score/layout/MLayout.h"
#include "ui/windows/UWindow.h"
#include "score/editor/ScoreProjectSets.h"
#include "score/ui/ScorePanels.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>
#include <numeric>

#include "foundation/object/FClass.h"
#include "score/data/ScAttrib.h"
#include "score/editor/ScoreEditorRegistration.h"
#include "model/MContext.h"
#include "model/MModelServices.h"
#include "model/MRoot.h"
#include "transport/TGTransport.h"
#include "transport/TTime.h"
#include "transport/values/TTimeValue.h"
#include "model/commands/MCommand.h"
#include "score/draw/ScoreGeometry.h"
#include "score/draw/ScoreSymbols.h"
#include "score/editor/ScoreEditTools.h"
#include "score/editor/ScoreEditor.h"
#include "score/editor/ScoreNoteValueBar.h"
#include "score/editor/ScoreVoiceCommands.h"
#include "score/editor/UScoreView.h"
#include "model/MDataNode.h"
#include "model/MEvent.h"
#include "score/model/El.h"
#include "score/model/ScEventRef.h"
#include "score/model/TickMapping.h"
#include "ui/controls/UScrollBar.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/skin/UFontDesc.h"
#include "score/editor/ScoreTextEditSession.h"
#include "score/model/ScoreTextEntry.h"
#include "ui/windows/UWindow.h"
#include "score/model/Score.h"
#include "score/model/Voice.h"
#include "score/model/ScoreContext.h"
#include "score/elements/ScTextEl.h"
#include "score/data/ScTextAttrib.h"
#include "score/symbols/ScGrafic.h"
#include "score/model/WholeScoreBuild.h"
#include "score/layout/AutoLayout.h"
#include "score/spacing/ScoreRespacer.h"
#include "framework/GCommand.h"
#include "framework/GCommandManager.h"
#include "midi/data/MMidiEvent.h"
#include "midi/setup/MMidiQuantize.h"
#include "midi/setup/PMidiSetup.h"
#include "midi/setup/PMidiValues.h"
#include "score/data/ScSymbolPalette.h"
#include "score/settings/ScSettingsSets.h"
#include "score/ui/ScoreMenu.h"
#include "ui/controls/UValue.h"
#include "score/ui/AutoLayoutDialog.h"
#include "ui/windows/UController.h"
#include "ui/windows/UMenu.h"
#include "foundation/object/FClassRegistry.h"
#include "framework/editors/GToolButton.h"
#include "framework/editors/GTool.h"
#include "framework/editors/GViewer.h"
#include "midi/data/MMidiCommands.h"
#include "model/commands/MMoveCommand.h"
#include "score/model/Voice.h"
#include "ui/windows/UWindow.h"
#include "foundation/messaging/FMessage.h"
#include "ui/windows/UAlert.h"
#include "foundation/text/UTranslatedString.h"

namespace lumetra {

namespace {

constexpr int16_t kEditUnit = 4;
constexpr int16_t kPageUnit = 16;
// The score setup's option: a single click in a symbol palette picks without taking the tool.
constexpr int32_t kPaletteClickPicksOnly = 0x2;

// The test behind "Hide Unused": it stops at the first MMidiNote. A null context, or one without a
// node, counts as having no notes.
bool hasNotes(MContext* context)
{
    MDataNode* node = context ? context->getNode() : nullptr;
    for (int32_t e = 0; node && e < node->getEventCount(); ++e)
        if (dynamic_cast<MMidiNote*>(node->getEvent(e)))
            return true;
    return false;
}

} // namespace

// Items that are not an MContext are skipped; those that are also an MEditContext go into
// editContexts_, which partAtTick() searches. The frame becomes a dependent of each part and of
// the part's node, and the destructor has to take both back.
ScoreFrame::ScoreFrame(const CmContainer& items, UScoreView* view) : parts_(0, 4), view_(view)
{
    // The mode is the status set's when the frame is made; a change of it makes a new frame.
    if (ScStatusSet::global().printMode)
        viewFlags |= kPageMode;
    ScStatusValues* window = view_ ? view_->getStatusValues() : nullptr;
    // The window's own tool comes first; the global one, which takeTool() keeps up to date, serves
    // a frame without a view or without status values.
    tool_ = window ? window->getTool() : ScStatusSet::global().tool;
    parts_.setOwnershipMode(CmContainer::kModeShared);
    for (int32_t i = 0; i < items.getCount(); ++i)
        if (auto* context = dynamic_cast<MContext*>(items.at(i))) {
            parts_.add(context);
            if (auto* edit = dynamic_cast<MEditContext*>(context)) {
                editContexts_.push_back(edit);
                holder_.addContext(edit);
            }
            context->addDependent(this);
            // The part's events announce their changes through its node.
            if (MDataNode* node = context->getNode())
                node->addDependent(this);
        }
    // The project keeps the score settings and the page format from now on.
    if (MRoot* root = currentRoot())
        attachScoreProjectSets(*root);
    // A pick in a symbol palette takes the symbol tool.
    ScSymbolPalette::instance().addDependent(this);
    // Comes last because the build reads the parts, the page-mode flag and the view set above.
    rebuild();
}

// Every object that could still call update() loses this frame as a dependent before the score
// goes. The text edit, which was given a reference to the frame, ends uncommitted while the score
// still exists, and commands not yet committed are released without an undo step.
ScoreFrame::~ScoreFrame()
{
    watchLayout(nullptr);
    ScSymbolPalette::instance().removeDependent(this);
    endTextEdit(false);
    setPageValue(nullptr);
    setVoiceValue(nullptr);
    discardCommands();
    for (int32_t i = 0; i < parts_.getCount(); ++i) {
        parts_.at(i)->removeDependent(this);
        if (MDataNode* node = static_cast<MContext*>(parts_.at(i))->getNode())
            node->removeDependent(this);
    }
    releaseScore();
}

// The first part stands for all of them. Null with no parts or a part outside a project, so
// callers need a fallback: the time conversions below then use the transport's own.
MRoot* ScoreFrame::currentRoot() const
{
    auto* first = parts_.getCount() > 0 ? dynamic_cast<MContext*>(parts_.at(0)) : nullptr;
    return first ? first->getRoot() : nullptr;
}

// Cuts the frame off from its view while the object lives on. The text edit ends first, while
// view_ is still set. Afterwards detached_ stops postUpdate() and runUpdate(), and the null view
// stops requestRebuild(), so part changes that still arrive queue no work. The score itself stays
// until the destructor.
void ScoreFrame::detach()
{
    endTextEdit(false);
    view_ = nullptr;
    detached_ = true;
    forceRebuild_ = false;
    updatePending_ = false;
    engine_.clearPending();
    rebuildPending_ = false;
    setPageValue(nullptr);
    setVoiceValue(nullptr);
}

// The result is in ticks. With a project the time is converted through its tempo and signature
// maps; without one the transport converts the seconds. The device hook's displayed position is
// preferred to the transport's when there is a hook.
double ScoreFrame::getTransportPosition() const
{
    MRoot* root = currentRoot();
    MTransportDeviceHook* device = MModelServices::instance().transportDevice;
    const TTime shown = device ? device->getDisplayedPositionTime() : TGTransport::instance().getPosition();
    if (!root)
        return TGTransport::instance().secondsToTicks(shown.convertInto(gSecondsDomain));
    TTime musical(root->getTempoMap(), root->getSignatureMap(), 0.0);
    musical.setTime(shown);
    return musical.getValue();
}

// Finds the part under a tick on the current staff's track. A part covers its start but not its
// end, and where parts overlap the one starting last wins; with equal starts it is the later in
// the list. With parts at 0 to 3840 and 1920 to 5760, tick 1000 gives the first, tick 2000 the
// second and tick 5760 none.
MEditContext* ScoreFrame::partAtTick(int32_t tick) const
{
    if (!score_ || !score_->currentStaff || !context_)
        return nullptr;
    MEditContext* found = nullptr;
    int32_t foundStart = 0;
    for (MEditContext* context : editContexts_) {
        int32_t start = 0, end = 0;
        if (context_->trackIndexOfContext(context) != score_->currentStaff->trackIndex ||
            !ScoreContext::partRange(*context, start, end) || start > tick || tick >= end)
            continue;
        if (!found || start >= foundStart) {
            found = context;
            foundStart = start;
        }
    }
    return found;
}

// Converting a double outside the int32_t range, or NaN, is undefined in C++. So the value is
// rounded and clamped before the cast, and NaN, which a clamp would let through, gets INT32_MIN.
int32_t ScoreFrame::ticksToInt32(double ticks)
{
    if (std::isnan(ticks))
        return INT32_MIN;
    return int32_t(std::clamp(std::round(ticks), double(INT32_MIN), double(INT32_MAX)));
}

// Sets staff to the visible staff at the point's height, or to null. kScoreNoTime can also come
// back with a staff set, when its line has no tick at that x, so callers must test the tick and
// not just the staff.
int32_t ScoreFrame::tickAtPoint(const UPoint& where, Voice*& staff) const
{
    staff = score_ ? score_->staffAtY(where.y) : nullptr;
    if (staff && !staff->isVisible())
        staff = nullptr;
    const int32_t tick = staff ? tickAtPixel(ScoreRef(staff), staff, where.x) : kScoreNoTime;
    if (tick == kScoreNoTime)
        return tick;
    // Keeps the tick inside the staff's line: for a line from 3840 to 7680 the results run from
    // 3840 to 7679. The inner max keeps the upper bound from falling below the lower one when the
    // line is empty, as std::clamp requires.
    return std::clamp(tick, staff->time, std::max(staff->time, staff->end - 1));
}

// The first lock makes the port and later ones add a reference, so nested drawing shares one port.
// Each lock that returned a port needs its own unlockDrawPort(). Null when there is neither a port
// nor a view.
UDrawPort* ScoreFrame::lockDrawPort()
{
    if (drawPort_)
        drawPort_->retain();
    else if (view_)
        drawPort_ = new UDrawPort(view_);
    return drawPort_;
}

void ScoreFrame::unlockDrawPort()
{
    if (!drawPort_)
        return;
    // The member is cleared before the last reference goes, so the next lock makes a new port
    // instead of retaining a destroyed one.
    UDrawPort* port = drawPort_;
    if (port->getRetainCount() <= 1)
        drawPort_ = nullptr;
    port->release();
}

UScrollBar* ScoreFrame::scrollBarOf(int16_t orientation) const
{
    UWindow* window = view_ ? view_->getWindow() : nullptr;
    if (!window)
        return nullptr;
    CmArray bars(0, 4);
    bars.setOwnershipMode(CmContainer::kModeShared);
    window->collectViews("UScrollBar", bars);
    UScrollBar* found = nullptr;
    for (int32_t i = 0; i < bars.getCount() && !found; ++i)
        if (auto* bar = dynamic_cast<UScrollBar*>(bars.at(i)); bar && bar->getOrientation() == orientation)
            found = bar;
    bars.removeAll();
    return found;
}

UScrollBar* ScoreFrame::getVerticalScrollBar() const { return scrollBarOf(UScrollBar::kVertical); }

UScrollBar* ScoreFrame::getHorizontalScrollBar() const { return scrollBarOf(UScrollBar::kHorizontal); }

// False when the mouse is over no visible staff or at a place without a tick; otherwise the answer
// is that of locateToTick().
bool ScoreFrame::locateToMouse()
{
    if (!view_)
        return false;
    UPoint mouse;
    view_->getMousePosition(mouse);
    Voice* staff = nullptr;
    const int32_t tick = tickAtPoint(mouse, staff);
    return tick != kScoreNoTime && locateToTick(tick);
}

// The reverse of getTransportPosition(), with the same fallback: without a project the tick
// becomes seconds by the transport's conversion.
TTime ScoreFrame::timeOfTick(int32_t tick) const
{
    MRoot* root = currentRoot();
    return root ? TTime(root->getTempoMap(), root->getSignatureMap(), double(tick))
                : TTime(gSecondsDomain, TGTransport::instance().ticksToSeconds(double(tick)));
}

// The device hook's answer is passed on, so a refused locate gives false. The transport used
// without a hook gives no answer, and the result is then true.
bool ScoreFrame::locateToTick(int32_t tick) const
{
    const TTime at = timeOfTick(tick);
    if (MTransportDeviceHook* device = MModelServices::instance().transportDevice)
        return device->locate(at);
    TGTransport::instance().locate(at);
    return true;
}

// Drops the score and everything that points into it. Afterwards score_, context_ and
// statusObject_ are null until rebuild() makes new ones, so code that runs in between has to test
// them.
void ScoreFrame::releaseScore()
{
    // The ghost stands on the score's staves: it goes with them (the mouse still asks for it).
    if (preview_) {
        invalidateView(preview_->area());
        preview_.reset();
    }
    statusObject_ = nullptr;
    selectedObjects_ = selectedNotes_ = 0;
    // The score goes before the context it was made with; deleting the context first would leave
    // the score holding a dead pointer during its own release.
    if (score_)
        score_->release();
    score_ = nullptr;
    delete context_;
    context_ = nullptr;
}

// Tells a change of what is shown from a mere change of marks or selection. Times count in
// sixteenths of a tick: 10.0 gives 160 and 10.0625 gives 161, while 10.05 still gives 160. Score
// records count by address, so exchanging a record alters the hash and an edit inside the same
// record does not.
uint64_t ScoreFrame::partsSignature() const
{
    // FNV-1a over each event's start, length, key and score records, part by part.
    uint64_t hash = 14695981039346656037ull;
    auto mix = [&hash](uint64_t value) {
        for (int byte = 0; byte < 8; ++byte) {
            hash ^= (value >> (8 * byte)) & 0xFF;
            hash *= 1099511628211ull;
        }
    };
    for (int32_t i = 0; i < parts_.getCount(); ++i) {
        auto* context = static_cast<MContext*>(parts_.at(i));
        MEvent* part = context->getEvent();
        MDataNode* node = context->getNode();
        // A part moved as a whole alters no event inside it, so its own start has to enter the
        // hash.
        mix(part ? uint64_t(int64_t(part->getStart() * 16.0)) : 0);
        for (int32_t e = 0; node && e < node->getEventCount(); ++e) {
            MEvent* event = node->getEvent(e);
            mix(uint64_t(int64_t(event->getStart() * 16.0)));
            mix(uint64_t(int64_t(event->getLength() * 16.0)));
            mix(uint64_t(uint32_t(event->getKey())));
            // A score record added to an event, taken from it or replaced by another (an
            // accent on a note, a mark moved, their undo) changes what is shown.
            if (const CmAttribCollection* records = scoreAttributesOf(event, false))
                for (int32_t r = 0; r < records->getCount(); ++r)
                    mix(uint64_t(reinterpret_cast<uintptr_t>(records->at(r))));
            // So does a note's display record (stems, spelling), which its commands exchange.
            mix(uint64_t(reinterpret_cast<uintptr_t>(event->getAttributes().getObject(ScNoteAttrib::kAttributeId))));
        }
        // -1 for a part without a node keeps it apart from a part whose node is empty, which gives
        // 0.
        mix(uint64_t(node ? node->getEventCount() : -1));
    }
    return hash;
}

// Makes the score anew from the parts, whatever the signature says. It reads the shown bar from
// the old score, releases it, builds and lays out the new one, then restores selection, page and
// preview. Pending updates are dropped at the start because the new score is built from the parts
// as they are now.
void ScoreFrame::rebuild()
{
    rebuildPending_ = false;
    forceRebuild_ = false;
    eventCount_ = eventCount();
    // The new score holds whatever was pending.
    engine_.clearPending();
    updatePending_ = false;
    signature_ = partsSignature();
    std::vector<MContext*> contexts;
    for (int32_t i = 0; i < parts_.getCount(); ++i)
        contexts.push_back(static_cast<MContext*>(parts_.at(i)));
    // "Hide Unused" leaves out the parts without a note, unless that leaves none.
    if (viewFlags & kHideUnused) {
        std::vector<MContext*> used;
        std::copy_if(contexts.begin(), contexts.end(), std::back_inserter(used), hasNotes);
        if (!used.empty())
            contexts.swap(used);
    }
    // A window's first score opens at the transport's bar; one made anew keeps the bar it
    // showed first (a frame without a view shows its parts from the start).
    const bool fromParts = !score_ && !view_;
    // Has to be read before releaseScore(), which sets score_ to null and would lose the bar shown
    // so far.
    int32_t openAt = score_ ? score_->shownStart : view_ ? getTransportTicks() : 0;
    // The old score goes first: its staves hear the parts as the new one does.
    releaseScore();
    // The drawing unit of the mode (its symbol table and spacing follow it) before the score
    // measures anything.
    setUnit((viewFlags & kPageMode) ? kPageUnit : kEditUnit);
    context_ = new ScoreContext(contexts, this);
    score_ = new Score(this, context_, this);
    ++scoresMade_;
    // The first part's start is written into openAt by partRange(); with no parts left it stays 0.
    if (fromParts) {
        int32_t firstEnd = 0;
        if (!context_->contexts().empty())
            ScoreContext::partRange(*context_->contexts().front(), openAt, firstEnd);
    }
    score_->init(openAt);
    if (!(viewFlags & kPageMode))
        score_->zoomDen = editZoomDen_;
    // The lines fit the window's screen; without a view, a new score window's. Page mode's
    // paper comes from the printer whether a view shows it or not.
    if (view_) {
        const URect& screen = view_->lineFrame();
        score_->visibleRect = ScRect{0, 0, screen.getWidth(), screen.getHeight()};
    } else {
        score_->visibleRect = ScRect{0, 0, ScoreWindow::kRight - ScoreWindow::kLeft, ScoreWindow::kBottom - ScoreWindow::kTop};
    }
    updatePageGeometry(*score_);
    // A page's layout is there before the build: it says which staves show their names.
    if (viewFlags & kPageMode)
        score_->layout.attach();
    // The score broken into lines, each line's bars spaced and the staves stacked; a score
    // the passes gave up on is shown unspaced.
    std::vector<std::string> errors;
    // Build and layout collect their error codes instead of stopping here, so the frame still gets
    // a usable score. A ScoreError thrown by the layout is caught for the same reason, and
    // reportFirstError() tells the first one at the end.
    std::vector<int16_t> codes;
    if (buildWholeScore(*score_, errors, &codes)) {
        try {
            layOutScore(*score_);
        } catch (const ScoreError& error) {
            codes.push_back(error.code);
        }
    }
    // A note whose event is selected in the project (selected here before, or elsewhere)
    // shows selected.
    for (Voice* staff = score_->firstStaff; staff; staff = staff->nextStaff)
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
            if (ScEventRef* ref = e->getKind() == kElNote ? e->getEventRef() : nullptr;
                ref && ref->getEvent() && ref->getEvent()->isSelected())
                score_->setSelected(e, staff, true, false, false);
    // A page-mode score made anew shows the page shown before (the last when there are
    // fewer now).
    if (viewFlags & kPageMode) {
        // The page wished for is capped to what the 16-bit field can hold. pageChanged() may
        // settle on another page, so the one it chose is read back, with 0 as the least.
        score_->currentPage = int16_t(std::clamp<int32_t>(shownPage_, 0, INT16_MAX));
        pageChanged(*score_, &codes);
        shownPage_ = std::max<int16_t>(score_->currentPage, 0);
    }
    score_->setCurrentStaff(score_->firstVisibleStaff() ? score_->firstVisibleStaff() : score_->firstStaff, false);
    // From here the score is complete. The view and the page value hear of it first, then the
    // selection is counted and the preview placed on the new staves. The error report comes last
    // because it can show an alert and ask for the window to close.
    afterRebuild();
    selectionChanged();
    replaceNotePreview();
    reportFirstError(codes);
}

// Skips negative codes and reports one error at most: of {-1, 12, 7} the user is told 12.
void ScoreFrame::reportFirstError(const std::vector<int16_t>& codes)
{
    // What was made stands in the view while the first error the build met is told (a staff
    // the builder found nothing to start from reports no code).
    const auto reported = std::find_if(codes.begin(), codes.end(), [](int16_t code) { return code >= 0; });
    if (reported != codes.end())
        reportScoreError(ScoreError{*reported});
}

// Recounts the selection over all staves. statusObject_ is set when exactly one element is
// selected and null otherwise, so describeSelection() can rely on it for a single object. The
// counts are written before the kNotDrawn test and are right even when the status display is not
// told.
void ScoreFrame::selectionChanged()
{
    selectedObjects_ = selectedNotes_ = 0;
    statusObject_ = nullptr;
    El* single = nullptr;
    for (Voice* staff = score_ ? score_->firstStaff : nullptr; staff; staff = staff->nextStaff)
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next) {
            if (!e->isSelected())
                continue;
            // The sum is made in 32 bits and capped, so the 16-bit counter stays at 32767 in a
            // huge selection instead of turning negative.
            selectedObjects_ = int16_t(std::min<int32_t>(selectedObjects_ + 1, INT16_MAX));
            if (e->getKind() == kElNote)
                selectedNotes_ = int16_t(std::min<int32_t>(selectedNotes_ + 1, INT16_MAX));
            single = e;
        }
    if (selectedObjects_ == 1)
        statusObject_ = single;
    // The status display hears it, unless the view is not drawing the score.
    if (flags2 & kNotDrawn)
        return;
    if (ScStatusValues* status = view_ ? view_->getStatusValues() : nullptr)
        status->changed(1);
}

// The record is filled with the values of a default ScFontDesc first, so it is usable even when
// the answer is false. False means that not exactly one object is selected, or that its kind has
// no font here. A text element gives its own style, a ScGrafic its size, and the kinds in the
// switch take their entry of the global text set.
bool ScoreFrame::describeSelection(ScFontRecord& record, bool& ownFont) const
{
    ownFont = false;
    ScTextStyle defaults;
    ScFontDesc().toStyle(defaults);
    record = ScFontRecord{defaults.size, defaults.style, defaults.flags, defaults.set, defaults.font};
    if (!statusObject_)
        return false;
    // The text kind of the global text set each kind's text takes.
    int16_t textKind = -1;
    // The numbers pick the entry of ScTextSet that getFont() reads below. A kind not listed leaves
    // through default, so -1 does not reach that call.
    switch (statusObject_->getKind()) {
    case kElBarnum: textKind = 0; break;
    case kElSysName: textKind = 1; break;
    case kElTuplet: textKind = 3; break;
    case kElRehearsal: textKind = 4; break;
    case kElEnding: textKind = 7; break;
    case kElMarkerEvent: textKind = 8; break;
    case kElScGrafic: {
        const auto* grafic = dynamic_cast<const ScGrafic*>(statusObject_);
        const ScCoordAttrib* data = grafic ? grafic->getGraficData() : nullptr;
        // The set is carried over from the defaults written above, and a ScGrafic without data
        // reports size 0.
        record = ScFontRecord{data ? int16_t(data->size) : int16_t(0), 0, 0, record.set, 6};
        return true;
    }
    case kElScTextEl: {
        const auto* element = dynamic_cast<const ScTextEl*>(statusObject_);
        const ScTextAttrib* text = element ? element->textRecord() : nullptr;
        if (!text)
            return false;
        record = ScFontRecord{text->style.size, text->style.style, text->style.flags, text->style.set, text->style.font};
        return true;
    }
    default: return false;
    }
    getFont(ScTextSet::global(), record, textKind);
    return true;
}

// Ends the work on a score that cannot go on: the commands not yet committed are released, the
// edit state is reset, the user is told and the window is asked to close. Once kClosing is set,
// later errors return at the top, without another alert.
void ScoreFrame::reportScoreError(const ScoreError& error)
{
    if (flags2 & kClosing)
        return;
    discardCommands();
    if (score_) {
        score_->inEdit = 0;
        if (ScoreEditState* state = score_->editState) {
            // The switch is carried over the reset; the rest of the edit state starts from its
            // defaults.
            const uint8_t editSwitch = state->editSwitch;
            *state = ScoreEditState{};
            state->editSwitch = editSwitch;
        }
    }
    // The code goes in where the (translated) text has "%d"; the text is never a format.
    static UTranslatedString kScoreError{"Score Error %d"};
    // Code 12 turns "Score Error %d" into "Score Error 12". A translation without "%d" is shown as
    // it stands, without the number.
    std::string text = kScoreError.getText();
    if (const size_t at = text.find("%d"); at != std::string::npos)
        text.replace(at, 2, std::to_string(error.code));
    showNoteAlert(text.c_str());
    flags2 |= kClosing;
    postCloseWindow();
}

// Tells the view of a new layout and brings the page value in line with it. shownPage_ counts from
// 0 and the value from 1. If page 5 was shown (shownPage_ 4) and the new score has three pages
// with the last one current, the maximum becomes 3, shownPage_ 2 and the value 3.
void ScoreFrame::afterRebuild()
{
    if (view_)
        view_->scoreRebuilt();
    // The page value ranges over the laid-out pages.
    if (page_ && score_) {
        const int32_t pages = (viewFlags & kPageMode) ? std::max<int32_t>(score_->layout.pageCount, 1) : 1;
        page_->setMax(pages);
        // The score's page: an auto layout may end on another.
        shownPage_ = std::clamp<int32_t>((viewFlags & kPageMode) ? score_->currentPage : 0, 0, pages - 1);
        // Setting the value can come back through update() to goToPage(), which ignores it because
        // shownPage_ already has that page.
        if (page_->getValue() != shownPage_ + 1)
            page_->setValue(shownPage_ + 1);
    }
}

// Swaps the value held in a slot, with its reference, dependency and ownership. True means that a
// new value was taken; the same value again, or null to let go, gives false, and setPageValue()
// then has nothing to set up.
bool ScoreFrame::holdValue(UIntValue*& slot, UIntValue* value)
{
    if (slot == value)
        return false;
    if (slot) {
        // The dependency ends before the reference is given back, since the release may destroy
        // the value. The owner is cleared if it is still this frame, so an owner set by somebody
        // else stays.
        slot->removeDependent(this);
        if (slot->getOwner() == this)
            slot->setOwner(nullptr, 0);
        slot->release();
    }
    slot = value;
    if (!slot)
        return false;
    slot->retain();
    slot->setOwner(this, 0);
    slot->addDependent(this);
    return true;
}

// Gives a newly taken value the current page; afterRebuild() then sets its range from the layout
// and corrects the value if the page changed. Null lets go of the old value.
void ScoreFrame::setPageValue(UIntValue* page)
{
    if (!holdValue(page_, page))
        return;
    page_->setValue(shownPage_ + 1);
    afterRebuild();
}

void ScoreFrame::setVoiceValue(UIntValue* voice) { holdValue(voice_, voice); }

void ScoreFrame::voiceChosen()
{
    ScStatusSet::global().voice = int8_t(voice_->getValue());
    // With the command key held the selected notes go into that voice (of the upper four
    // when the current staff is one of them).
    UController* controller = UController::getController();
    if (!controller || !(controller->getModifiers() & kCommandModifier) || !score_)
        return;
    // Choosing 2 while the current staff has voice index 5 means voice 6: the value selects within
    // a group of four, and the current staff decides which group.
    int16_t voice = int16_t(voice_->getValue());
    if (score_->currentStaff && score_->currentStaff->voiceIndex >= 4)
        voice = int16_t(voice + 4);
    if (ScoreVoiceCommands::canMoveToVoice(*this, voice))
        ScoreVoiceCommands::moveToVoice(*this, voice);
}

// The page counts from 0. Returns 1 when the page changed, and 0 for a page out of range, the page
// already shown, no score or a page that showPage() refused. Outside page mode there is a single
// page, so only page 0 is in range.
int32_t ScoreFrame::goToPage(int32_t page)
{
    const int32_t pages = score_ && (viewFlags & kPageMode) ? std::max<int32_t>(score_->layout.pageCount, 1) : 1;
    std::vector<int16_t> codes;
    if (page < 0 || page >= pages || page == shownPage_ || !score_ || !showPage(*score_, page, &codes))
        return 0;
    // Set before page_ gets its new value: the call that comes back through update() then asks for
    // the page already shown and ends there.
    shownPage_ = page;
    if (view_) {
        view_->scoreRebuilt();
        // The new page from its top.
        view_->scrollRectIntoView(URect(0, 0, 1, 1));
        view_->invalidate(view_->getBounds());
    }
    if (page_ && page_->getValue() != page + 1)
        page_->setValue(page + 1);
    reportFirstError(codes);
    return 1;
}

// Rebuilds at once instead of asking for an idle rebuild, because partsSignature() knows only the
// parts and their events: runPendingRebuild() would find it unchanged and merely redraw.
void ScoreFrame::filtersChanged()
{
    if (!view_)
        return;
    rebuild();
}

int32_t ScoreFrame::eventCount() const
{
    int32_t count = 0;
    for (int32_t i = 0; i < parts_.getCount(); ++i)
        if (MDataNode* node = static_cast<MContext*>(parts_.at(i))->getNode())
            count += node->getEventCount();
    return count;
}

// Tries to answer a part's change with a queued range update. False sends the caller to
// requestRebuild(); for a change that leaves the signature alone, runPendingRebuild() then just
// repaints, so that path stays cheap.
bool ScoreFrame::postPartChange(MContext& part)
{
    MDataNode* node = part.getNode();
    double changedFrom = 0.0, changedTo = 0.0;
    // Events added or removed, or a change of the part itself, make the score anew; so does
    // a change of nothing the score shows (the marks a build leaves).
    if (!view_ || !score_ || !context_ || !node || !node->getChangedRange(changedFrom, changedTo) ||
        eventCount() != eventCount_ || partsSignature() == signature_)
        return false;
    ScMask mask;
    mask.score = score_;
    mask.rebuild = 1;
    mask.kind = ScMask::kEventsChanged;
    mask.setStaff(context_->trackIndexOfContext(&part));
    std::vector<const MEvent*> changed;
    for (int32_t e = 0; e < node->getEventCount(); ++e) {
        MEvent* event = node->getEvent(e);
        double start = 0.0, end = 0.0;
        event->getRange(start, end, false);
        // Both ends count as touched: with a change from 960 to 1920, an event from 0 to 960 is
        // taken and one ending at 959 is left out.
        if (start > changedTo || end < changedFrom)
            continue;
        changed.push_back(event);
        mask.from = std::min(mask.from, ScoreContext::eventStart(part, event));
        // One tick past the event's end, so the end itself lies inside the range: an event ending
        // at 1200 in the score gives at least 1201.
        mask.to = std::max(mask.to, ScoreContext::eventEnd(part, event) + 1);
    }
    if (changed.empty())
        return false;
    // Where the changed events were shown before: a moved note leaves its old bar too.
    for (Voice* staff = score_->firstStaff; staff; staff = staff->nextStaff)
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
            if (ScEventRef* ref = e->getEventRef();
                ref && std::find(changed.begin(), changed.end(), ref->getEvent()) != changed.end()) {
                // The elements still carry the times of the last pass. A note moved from tick 0 to
                // 3840 therefore adds 0 to the range here and 3840 above, and both bars are
                // updated.
                mask.from = std::min(mask.from, e->time);
                mask.to = std::max(mask.to, e->time + 1);
            }
    postUpdate(mask);
    return true;
}

// Requests add up to one flag, so many changes before the next idle pass cost one rebuild. Without
// a view nothing is noted.
void ScoreFrame::requestRebuild()
{
    if (view_)
        rebuildPending_ = true;
}

// forceRebuild_ skips the comparison, for changes the signature cannot see.
void ScoreFrame::runPendingRebuild()
{
    if (!rebuildPending_)
        return;
    rebuildPending_ = false;
    if (forceRebuild_ || partsSignature() != signature_)
        rebuild();
    else if (view_)
        // Only the selection or the events' marks changed: the picture follows.
        view_->invalidate(view_->getBounds());
}

// Follows one layout at a time, or none with null. The layout is retained, so its address cannot
// be reused by another object while update() compares senders with it.
void ScoreFrame::watchLayout(MLayout* layout)
{
    if (layout == watchedLayout_)
        return;
    if (watchedLayout_) {
        watchedLayout_->removeDependent(this);
        watchedLayout_->release();
    }
    watchedLayout_ = layout;
    if (watchedLayout_) {
        watchedLayout_->retain();
        watchedLayout_->addDependent(this);
    }
}

// The sender decides what happens, and each known sender ends the call; the rest go to FShared.
// The null tests on the slots matter because a null sender would otherwise match an empty slot.
void ScoreFrame::update(CmObject* sender, int32_t hint)
{
    if (watchedLayout_ && sender == watchedLayout_) {
        // The layout's brace groups changed (or were undone): every line starts anew.
        if (hint == LayoutBraceGroups::kChangedHint)
            rebuildWhenIdle();
        return;
    }
    if (sender == &ScSymbolPalette::instance()) {
        // With the setup's palette option a single click only picks; a double click always
        // takes the tool.
        UController* controller = UController::getController();
        if (!(ScoreSetup::global().options & kPaletteClickPicksOnly) || (controller && controller->isDoubleClick()))
            setTool(ScoreEditTools::kText);
        return;
    }
    if (page_ && sender == page_) {
        goToPage(page_->getValue() - 1);
        return;
    }
    if (voice_ && sender == voice_) {
        voiceChosen();
        return;
    }
    // An edited part changed (its events, its place): the range its events changed in is
    // updated on the next idle pass, once the change is complete; without one the score is
    // made anew.
    for (int32_t i = 0; i < parts_.getCount(); ++i) {
        auto* part = static_cast<MContext*>(parts_.at(i));
        // The test of sender keeps a null sender from matching a part that has no node.
        if (part == sender || (sender && part->getNode() == sender)) {
            if (!postPartChange(*part))
                requestRebuild();
            return;
        }
    }
    FShared::update(sender, hint);
}

int32_t ScoreFrame::autoLayoutHook(int16_t mode, int32_t a, int32_t b) {
    return runAutoLayoutHook(score_ ? &score_->layoutAbort : nullptr, mode, a, b);
}

bool ScoreFrame::performCommand(MCommand* command, const char* name)
{
    // The score's edits wait for the gesture's end (the view's idle pass), one undo step.
    return addCommand(command, name);
}

void ScoreFrame::finishScoreEdit() { commitCommands(); }

// Takes over the caller's reference. Normally the command runs at once and is kept for undo if it
// changed something, or released if not. With kDeferExecution set it is kept unexecuted until
// commitCommands(). True means accepted, not changed. The last description given names the whole
// step, and a null one empties the name.
bool ScoreFrame::addCommand(MCommand* command, const char* description)
{
    if (!command)
        return false;
    if (deferExecution_ & kDeferExecution) {
        if (!unexecuted_)
            unexecuted_ = new MMacroCommand();
        unexecuted_->addCommand(command);
    } else {
        command->executeNow();
        if (command->hasFlag(MCommand::kChanged)) {
            if (!performed_)
                performed_ = new MMacroCommand();
            performed_->addCommand(command);
        } else {
            command->release();
        }
    }
    description_ = description ? description : "";
    return true;
}

// Closes the gesture. The performed commands have run already and are just registered as one undo
// step; the deferred ones run now as a step of their own. The result speaks for the performed ones
// alone, so it is false when there were only deferred commands.
bool ScoreFrame::commitCommands()
{
    MMacroCommand* performed = performed_;
    MMacroCommand* unexecuted = unexecuted_;
    // Both members are emptied before anything runs, so a command added during perform() starts a
    // new list instead of joining the one being committed.
    performed_ = unexecuted_ = nullptr;
    const bool hadPerformed = performed != nullptr;
    MRoot* root = currentRoot();
    if (performed) {
        performed->registerPerformed(description_.c_str(), root, false);
        performed->release();
    }
    if (unexecuted) {
        unexecuted->perform(description_.c_str(), root);
        unexecuted->release();
    }
    // A relayout the forms or a staff undo asked for.
    if (viewFlags & (kSuspended | kSuspendedFull)) {
        // The flags go before the rebuild, so a request made while it runs stays for the next
        // commit.
        viewFlags &= ~uint32_t(kSuspended | kSuspendedFull);
        if (view_)
            rebuild();
    }
    return hadPerformed;
}

// Releases the lists without calling undo: what the performed commands changed stays in the parts,
// with no undo step for it.
void ScoreFrame::discardCommands()
{
    if (performed_)
        performed_->release();
    if (unexecuted_)
        unexecuted_->release();
    performed_ = unexecuted_ = nullptr;
}

// Whole ticks of the current grid, its fraction cut off; 120 when the quantize is not a grid.
int32_t ScoreFrame::getQuantizeTicks()
{
    auto* grid = dynamic_cast<MGridQuantize*>(PMidiSetup::get().getQuantize());
    return grid ? int32_t(grid->getGridLength()) : 120;
}

// Snaps to the nearest grid line counted from the bar's start, but not past the bar's end. In a
// bar from 3840 to 5760 with a grid of 480, 4079 goes to 3840 and 4080, halfway, to 4320. With a
// grid of 700, 5700 would give 5940 and is held at 5760.
int32_t ScoreFrame::snapToGrid(int32_t position, int32_t barStart, int32_t numerator, int32_t denominator, int32_t grid)
{
    if (grid <= 0)
        return position;
    // Worked in 64 bits so that positions near the int32_t limits do not overflow before the cap
    // below.
    const int64_t snapped = int64_t(barStart) + int64_t(grid) * ((int64_t(position) - barStart + grid / 2) / grid);
    const int64_t barLength = denominator > 0 ? int64_t(kScoreTicksPerWhole / denominator) * numerator : kScoreTicksPerWhole;
    return int32_t(std::min(snapped, int64_t(barStart) + barLength));
}

int32_t ScoreFrame::snapPosition(int32_t position) const
{
    if (!score_)
        return position;
    ScBarInfo bar;
    score_->barMap.getBarInfo(bar, position);
    return snapToGrid(position, bar.start, bar.numerator, bar.denominator, getQuantizeTicks());
}

// The reverse of zoomForPercent(): 5/96 gives 5 × 120 / 6 = 100. A denominator below 16, zero
// included, divides by 1.
int32_t ScoreFrame::zoomPercent(int16_t numerator, int16_t denominator)
{
    return int32_t(numerator) * 120 / std::max(1, int32_t(denominator) / 16);
}

// The items name commands of the ruler category, and the zoom, fit and hide ones are the names
// performViewCommand() compares, so the two must change together. Page mode offers rulers and
// paper zooms, edit mode its three zooms and "Hide Unused".
void ScoreFrame::buildContextMenu(UMenu& menu) const
{
    GCommandManager& commands = GCommandManager::instance();
    const auto add = [&](const char* name, const char* title, bool checked) {
        if (UMenuItem* item = menu.appendItem(title, 0, commands.getCommand(ScoreMenu::kRulerCategory, name)))
            item->setChecked(checked);
    };
    if (viewFlags & kPageMode) {
        const int16_t ruler = ScStatusSet::global().ruler;
        add("rulerOFF", "Off", ruler == 6);
        add("rulerPT", "PT", ruler == 4);
        add("rulerIN", "Inch", ruler == 0);
        add("rulerCM", "CM", ruler == 1);
        menu.addSeparator();
        const int32_t zoom = score_ ? zoomPercent(score_->zoomNum, score_->zoomDen) : 0;
        static constexpr struct {
            const char* name;
            const char* title;
            int32_t percent;
        } kZooms[] = {{"zoom600", "600%", 600}, {"zoom400", "400%", 400}, {"zoom300", "300%", 300},
                      {"zoom200", "200%", 200}, {"zoom120", "120%", 120}, {"zoom100", "100%", 100},
                      {"zoom75", "75%", 75},    {"zoom50", "50%", 50}};
        for (const auto& z : kZooms)
            add(z.name, z.title, zoom == z.percent);
        menu.addSeparator();
        add("fitWidth", "Fit Width", false);
        add("fitPage", "Fit Page", false);
        return;
    }
    const int16_t den = score_ ? score_->zoomDen : 0;
    // The denominators relate to 4 as the full size: 4/5 is 80% and 4/8 is 50%.
    // performViewCommand() holds the same three pairs.
    add("edmode zoom100", "100%", den == 4);
    add("edmode zoom80", "80%", den == 5);
    add("edmode zoom50", "50%", den == 8);
    menu.addSeparator();
    add("edmode hide", "Hide Unused", (viewFlags & kHideUnused) != 0);
}

// Moves the selection one step, or adds the next note to it with extend. False leaves the
// selection as it was, because nothing is deselected until a next element is found.
bool ScoreFrame::selectNext(bool forward, bool extend)
{
    if (!score_)
        return false;
    // The step may scroll the view: the window's owners hear it first (the status values stop
    // following the transport).
    if (UWindow* window = view_ ? view_->getWindow() : nullptr) {
        FMessage notice("WillScroll");
        window->handleMessage(&notice);
    }
    El* from = score_->findSelectedInCurrentStaff(forward);
    El* next = score_->stepSelection(from, forward);
    // Past the line's end: the first (or last) note of the track's staff in the next line.
    Voice* staff = from ? from->getStaff() : score_->currentStaff;
    // Walks staff by staff in the chosen direction until one yields a note. Staves of another
    // track, or with a different kMainHeader flag, are passed over; running out of staves ends the
    // loop with next still null.
    for (Voice* other = staff; !next && other;) {
        Voice* step = nullptr;
        if (forward) {
            step = other->nextStaff;
        } else {
            // The walk back looks for the predecessor from the front of the list. For the first
            // staff there is none, step stays null and the search ends.
            for (Voice* s = score_->firstStaff; s && s != other; s = s->nextStaff)
                step = s;
        }
        other = step;
        if (!other || other->trackIndex != staff->trackIndex || (other->flags & Voice::kMainHeader) != (staff->flags & Voice::kMainHeader))
            continue;
        for (El* e = other->firstElement(); e && !e->isListEnd(); e = e->next)
            if (e->getKind() == kElNote && e->getEventRef() && !e->isHidden()) {
                next = e;
                if (forward)
                    break;
            }
    }
    if (!next)
        return false;
    if (!extend)
        score_->deselectAll(false);
    score_->setSelected(next, next->getStaff(), true);
    score_->makeStaffCurrent(next->getStaff());
    if (view_)
        view_->invalidate(view_->getBounds());
    selectionChanged();
    return true;
}

// A positive direction steps forward; zero or less steps back.
bool ScoreFrame::stepCurrent(int32_t direction)
{
    if (!score_)
        return false;
    const bool forward = direction > 0;
    if (!selectNext(forward, false))
        return false;
    // selectNext() has just made the note's staff current and selected that note alone, so this
    // search finds the note to scroll to.
    if (El* next = view_ ? score_->findSelectedInCurrentStaff(forward) : nullptr) {
        const ScRect r = updates_.elementRect(next);
        if (r.left != ScRect::kEmpty)
            view_->scrollRectIntoView(URect(r.left, r.top, r.right, r.bottom));
    }
    return true;
}

void ScoreFrame::zoomForPercent(int32_t percent, int16_t& numerator, int16_t& denominator)
{
    // 1920 = 120 × 16: the percent over it reads back as itself; reduced only by factors of
    // 120, so the denominator stays a multiple of 16.
    const int32_t p = std::clamp(percent, 1, 32767);
    // For 75 the common factor is 15, giving 5/128, and zoomPercent() reads 5 × 120 / 8 = 75 back.
    // For 120 it is 120, giving 1/16, the smallest denominator.
    const int32_t common = std::gcd(p, 120);
    numerator = int16_t(p / common);
    denominator = int16_t(1920 / common);
}

// True when the name was known, fits the current mode and was carried out. Edit zooms and "edmode
// hide" are refused in page mode, paper zooms and fits outside it. Each change ends in rebuild(),
// which applies the new zoom or filter.
bool ScoreFrame::performViewCommand(const char* name)
{
    if (!name)
        return false;
    const bool pages = (viewFlags & kPageMode) != 0;
    static constexpr struct {
        const char* name;
        int16_t denominator;
    } kEditZooms[] = {{"edmode zoom100", 4}, {"edmode zoom80", 5}, {"edmode zoom50", 8}};
    for (const auto& z : kEditZooms)
        if (std::strcmp(name, z.name) == 0) {
            if (pages)
                return false;
            editZoomDen_ = z.denominator;
            rebuild();
            return true;
        }
    if (std::strcmp(name, "edmode hide") == 0) {
        if (pages)
            return false;
        viewFlags ^= kHideUnused;
        rebuild();
        return true;
    }
    if (!pages)
        return false;
    int32_t percent = 0;
    if (std::strncmp(name, "zoom", 4) == 0) {
        static constexpr int32_t kPercents[] = {600, 400, 300, 200, 120, 100, 75, 50};
        // The whole number after "zoom" must match a listed one; "zoom1000" leaves percent at 0
        // and is refused below.
        for (int32_t p : kPercents)
            if (std::strcmp(name + 4, std::to_string(p).c_str()) == 0)
                percent = p;
    } else if (score_ && view_ && (std::strcmp(name, "fitWidth") == 0 || std::strcmp(name, "fitPage") == 0)) {
        // The paper's width (and for "Fit Page" also its height) into the shown area.
        URect visible;
        view_->getVisibleRect(visible);
        const int64_t paperWidth = std::max(1, score_->paperRect.right - score_->paperRect.left);
        const int64_t paperHeight = std::max(1, score_->paperRect.bottom - score_->paperRect.top);
        // The scale is p / 1920. A visible width of 1000 and a paper width of 9600 give p = 200,
        // which zoomForPercent() turns into 5/48, and 9600 × 5/48 is 1000 again.
        int64_t p = int64_t(visible.getWidth()) * 1920 / paperWidth;
        // The fourth letter tells "fitPage" from "fitWidth". The smaller of the two scales is the
        // one at which both sides of the paper fit.
        if (name[3] == 'P')
            p = std::min(p, int64_t(visible.getHeight()) * 1920 / paperHeight);
        percent = int32_t(std::clamp<int64_t>(p, 1, 32767));
    }
    if (percent <= 0)
        return false;
    zoomForPercent(percent, pageZoomNum_, pageZoomDen_);
    rebuild();
    return true;
}

// Takes over a selection made elsewhere when the sender's model shares a part with this frame;
// parts are compared by their event, since another window may have its own context for the same
// part. The view's own changes are ignored. True means that a part was shared, even if no note had
// to change.
bool ScoreFrame::followSelection(const CmObject* initiator, const CmContainer* model)
{
    if (!score_ || !model || !initiator || initiator == view_)
        return false;
    bool shared = false;
    for (int32_t i = 0; i < model->getCount() && !shared; ++i)
        if (auto* other = dynamic_cast<MContext*>(model->at(i)))
            for (int32_t p = 0; p < parts_.getCount() && !shared; ++p)
                shared = other->getEvent() && other->getEvent() == static_cast<MContext*>(parts_.at(p))->getEvent();
    if (!shared)
        return false;
    for (Voice* staff = score_->firstStaff; staff; staff = staff->nextStaff)
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next) {
            ScEventRef* ref = e->getKind() == kElNote ? e->getEventRef() : nullptr;
            if (!ref || !ref->getEvent() || ref->getEvent()->isSelected() == e->isSelected())
                continue;
            // The highlight's old reach and its new one.
            const ScRect before = updates_.elementRect(e);
            score_->setSelected(e, staff, ref->getEvent()->isSelected(), false, false);
            updates_.invalidate(before);
            updates_.invalidate(updates_.elementRect(e));
        }
    selectionChanged();
    return true;
}

// The frame of every partial update: it counts the depth, runs the pass and then takes a new
// signature. Without that signature, the parts' own announcements of a change already shown would
// look like a new one and cause another rebuild.
template <typename Pass> void ScoreFrame::runUpdate(Pass pass)
{
    if (detached_ || !score_)
        return;
    // The count goes back in a destructor, so it is right even when the pass throws.
    struct Depth {
        int32_t& depth;
        explicit Depth(int32_t& d) : depth(++d) {}
        ~Depth() { --depth; }
    } inPass(updateDepth_);
    pass();
    // The parts announce the change the pass has shown already.
    signature_ = partsSignature();
    replaceNotePreview();
}

// A full update runs at once. Other ranges are handed to the engine and wait for
// flushPendingUpdate(), so several changes can share one pass.
void ScoreFrame::postUpdate(const ScMask& update)
{
    if (detached_ || !score_)
        return;
    if (update.kind == ScMask::kFull) {
        rebuildScore(nullptr);
        return;
    }
    engine_.addPending(update, update.kind);
    updatePending_ = true;
}

void ScoreFrame::flushPendingUpdate()
{
    if (!updatePending_)
        return;
    // Cleared before the pass: an update posted while it runs sets the flag again and is handled
    // by the next flush.
    updatePending_ = false;
    runUpdate([this] { engine_.flushPending(false); });
}

void ScoreFrame::applyUpdate(const ScMask& update, bool rebuild)
{
    runUpdate([&] {
        ScMask pass = update;
        pass.rebuild = rebuild ? 1 : 0;
        engine_.updateRange(pass, false);
    });
}

void ScoreFrame::rebuildScore(const ScMask* staves)
{
    runUpdate([&] { engine_.updateAll(staves, true, false, false); });
}

void ScoreFrame::rebuildRange(const ScMask& update)
{
    runUpdate([&] {
        ScMask pass = update;
        pass.rebuild = 1;
        engine_.updateRange(pass, false);
    });
}

// Requests made while the view is drawing are dropped, so that a drawing does not ask for the next
// one.
void ScoreFrame::invalidate(const ScRect& rect)
{
    if (view_ && !view_->isDrawing())
        view_->invalidate(URect(rect.left, rect.top, rect.right, rect.bottom));
}

// --- tools -------------------------------------------------------------------------------

namespace {

// Links a tool's class, its key command and the code kept in tool_. Searches take the first match,
// so order matters where rows share a value: "Tool ?" stands in two rows and marks tools without a
// key command.
constexpr ScoreFrame::ToolRow kTools[ScoreFrame::kToolRows] = {
    {"GSelectTool", "Tool 1", 0},  {"PSpeakerTool", "Tool ?", 4},    {"PEraseTool", "Tool 2", 2},
    {"ScZoomTool", "Tool 3", 11},  {"PNoteTool", "Tool 4", 6},       {"PRestTool", "Tool ?", 7},
    {"GTextDrawTool", "Tool 10", 12}, {"PSplitTool", "Tool 5", 3},   {"PGlueTool", "Tool 6", 5},
    {"PSpacerTool", "Tool 8", 1},  {"PCutTool", "Tool 9", 8},        {"PDispQuantTool", "Tool 7", 10},
    {"GLineTool", "Tool 11", 14},
};

template <typename Match> const ScoreFrame::ToolRow* firstTool(Match match)
{
    for (const ScoreFrame::ToolRow& row : kTools)
        if (match(row))
            return &row;
    return nullptr;
}

// The first view of the class in the window; none.
UView* firstViewOf(UView* window, const char* className)
{
    if (!window)
        return nullptr;
    CmArray views(0, 4);
    window->collectViews(className, views);
    return views.getCount() > 0 ? static_cast<UView*>(views.at(0)) : nullptr;
}

} // namespace

const ScoreFrame::ToolRow* ScoreFrame::toolRows() { return kTools; }

const ScoreFrame::ToolRow* ScoreFrame::toolRowByCode(int16_t code)
{
    return firstTool([code](const ToolRow& row) { return row.code == code; });
}

const ScoreFrame::ToolRow* ScoreFrame::toolRowByCommand(const char* command)
{
    return command ? firstTool([command](const ToolRow& row) { return std::strcmp(row.command, command) == 0; }) : nullptr;
}

const ScoreFrame::ToolRow* ScoreFrame::toolRowByClass(const char* className)
{
    return className ? firstTool([className](const ToolRow& row) { return std::strcmp(row.className, className) == 0; })
                     : nullptr;
}

// isA() also accepts a class derived from the row's, so a specialised tool finds the row of its
// base class.
const ScoreFrame::ToolRow* ScoreFrame::toolRowOf(const CmObject* tool)
{
    return tool ? firstTool([tool](const ToolRow& row) { return tool->isA(row.className); }) : nullptr;
}

bool ScoreFrame::hasKeyCommand(const ToolRow& row) { return std::strcmp(row.command, "Tool ?") != 0; }

// Accepts a command or a class name and refuses rows without a key command: "Tool 4" and
// "PNoteTool" give the same row, while "PRestTool" is found by class but gives null.
const ScoreFrame::ToolRow* ScoreFrame::toolRowByKeyCommand(const char* name)
{
    const ToolRow* row = toolRowByCommand(name);
    if (!row)
        row = toolRowByClass(name);
    return row && hasKeyCommand(*row) ? row : nullptr;
}

// Sends a real press through the view with kProbeTool in place and reports whether it changed the
// staff. The flag is cleared first so that the answer belongs to this press. Only tool_ is
// swapped; the window's status values and the global tool keep theirs.
bool ScoreFrame::probeClick(const UPoint& where)
{
    if (!view_)
        return false;
    flags2 &= ~uint32_t(kStaffChanged);
    // The tool before comes back however the press ends.
    struct Restore {
        int16_t& tool;
        int16_t before;
        ~Restore() { tool = before; }
    } restore{tool_, tool_};
    restore.tool = kProbeTool;
    view_->onMouseDown(where);
    return (flags2 & kStaffChanged) != 0;
}

// The tool is held in three places, and this keeps them equal: the frame for its mouse handling,
// the window's status values and the global set.
void ScoreFrame::takeTool(int16_t code)
{
    tool_ = code;
    if (ScStatusValues* window = view_ ? view_->getStatusValues() : nullptr)
        window->setTool(code);
    // A window opened next starts with it.
    ScStatusSet::global().tool = code;
}

// Chooses a tool from the program's side and brings the tool bar after it. An unknown code changes
// nothing. toolChanged() is the way back from the tool bar; it does not select there, so the two
// cannot call each other in a circle.
void ScoreFrame::setTool(int16_t code)
{
    UView* window = view_ ? view_->getWindow() : nullptr;
    auto* group = dynamic_cast<GToolGroup*>(firstViewOf(window, "GToolGroup"));
    const ToolRow* row = toolRowByCode(code);
    if (!row)
        return;
    // The tools are chosen by their commands too, while no tool bar shows them.
    takeTool(row->code);
    if (row->code != ScoreEditTools::kNote)
        endNotePreview();
    if (!group)
        return;
    if (group->hasTool(row->className)) {
        const GTool* shown = group->getTool(group->getSelectedIndex());
        if (!shown || !shown->isA(row->className))
            group->selectTool(row->className);
        return;
    }
    // The tool bar does not hold this tool, so one is made by its class name and handed to the
    // viewer. Without a viewer it is released here.
    auto* tool = dynamic_cast<GTool*>(FClassRegistry::getRegistry().createObject(row->className));
    auto* viewer = dynamic_cast<GViewer*>(firstViewOf(window, "GViewer"));
    if (tool && viewer)
        viewer->setTool(tool);
    else if (tool)
        tool->release();
}

bool ScoreFrame::setToolByName(const char* name)
{
    const ToolRow* row = toolRowByCommand(name);
    if (!row)
        row = toolRowByClass(name);
    if (!row)
        return false;
    setTool(row->code);
    return true;
}

// Takes over a tool chosen in the tool bar. In a window without a GToolGroup the report is ignored
// and the tool set by setTool() stays.
void ScoreFrame::toolChanged(const CmObject* tool)
{
    UView* window = view_ ? view_->getWindow() : nullptr;
    if (!firstViewOf(window, "GToolGroup"))
        return;
    if (const ToolRow* row = toolRowOf(tool)) {
        takeTool(row->code);
        if (row->code != ScoreEditTools::kNote)
            endNotePreview();
    }
}

// Collects pitch and time commands for the selected notes and runs them together, so each is
// computed from the notes as they were before the move. Notes that would not change get no
// command, and with none at all the macro is released. Commands still uncommitted from before join
// the same undo step.
bool ScoreFrame::moveSelection(int32_t ticks, int32_t steps, const char* description)
{
    if (!score_)
        return false;
    auto* macro = new MMacroCommand();
    int32_t moved = 0;
    for (Voice* staff = score_->firstStaff; staff; staff = staff->nextStaff)
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next) {
            if (e->getKind() != kElNote || !e->isSelected())
                continue;
            ScEventRef* ref = e->getEventRef();
            auto* note = ref ? dynamic_cast<MMidiNote*>(ref->getEvent()) : nullptr;
            MDataNode* node = ref && ref->getContext() ? ref->getContext()->getNode() : nullptr;
            if (!note || !node)
                continue;
            // Each note is held in range on its own: keys 120 and 125 raised by 12 both end at
            // 127. The start is limited in the same way, so 100 moved by -240 becomes 0.
            const int32_t pitch = std::clamp(note->getKey() + steps, 0, 127);
            if (pitch != note->getKey()) {
                macro->addCommand(new MMidiPitchCommand(note, node, pitch));
                ++moved;
            }
            const double start = std::max(0.0, note->getStart() + ticks);
            if (start != note->getStart()) {
                macro->addCommand(new MMoveInsideCommand(note, node, start, note->getPriority()));
                ++moved;
            }
        }
    if (moved == 0) {
        macro->release();
        return false;
    }
    // The move is the whole gesture: its one undo step now.
    addCommand(macro, description);
    return commitCommands();
}

void ScoreFrame::invalidateView(const URect& rect)
{
    if (view_ && !rect.isEmpty())
        view_->invalidate(rect);
}

int32_t ScoreFrame::getNoteValue(int32_t) const
{
    ScStatusValues* status = view_ ? view_->getStatusValues() : nullptr;
    if (ScNoteValues* values = status ? status->getNoteValues() : nullptr)
        return std::max(values->getTicks(), 1);
    return ScoreEditTools::insertLength(const_cast<ScoreFrame&>(*this));
}

// Places the ghost note and remembers the mouse point and kept staff, from which
// replaceNotePreview() can show it again after a rebuild. A pitch outside 0 to 127, no view or no
// score gives false and leaves an existing ghost alone.
bool ScoreFrame::showNotePreview(Voice& staff, int32_t tick, int32_t pitch, const UPoint& mouse, int32_t keptStaff)
{
    if (!view_ || !score_ || pitch < 0 || pitch > 127)
        return false;
    UController* controller = UController::getController();
    const bool command = controller && (controller->getModifiers() & kCommandModifier);
    previewMouse_ = mouse;
    previewKeptStaff_ = keptStaff;
    previewWanted_ = true;
    const int32_t length = getNoteValue(tick);
    // The same place, length and command key need no drawing, which spares repaints while the
    // mouse moves within one position.
    if (preview_ && preview_->staff() == &staff && preview_->tick() == tick && preview_->pitch() == pitch &&
        preview_->length() == length && previewCommand_ == command)
        return true;
    if (preview_)
        invalidateView(preview_->area());
    // The length is fixed when the preview is made, so a new note value needs a new object;
    // otherwise the old one is moved.
    if (!preview_ || preview_->length() != length)
        preview_ = std::make_unique<ScoreNotePreview>(length);
    previewCommand_ = command;
    preview_->moveTo(staff, tick, pitch, *view_);
    invalidateView(preview_->area());
    if (ScStatusValues* status = view_->getStatusValues()) {
        status->getPitchValue()->setValue(pitch);
        // While step input is on the position display shows the step position.
        if (!status->getStepInput() || !status->getStepInput()->isActive())
            status->getPositionValue()->setTime(TTime(gSecondsDomain, timeOfTick(tick).convertInto(gSecondsDomain)));
    }
    return true;
}

void ScoreFrame::endNotePreview()
{
    // Without this the next rebuild or update would bring the ghost back.
    previewWanted_ = false;
    if (!preview_)
        return;
    const URect area = preview_->area();
    preview_.reset();
    invalidateView(area);
}

// The old ghost refers to staves a rebuild or update may have replaced, so it is dropped and asked
// for again at the remembered mouse point. previewWanted_ carries the wish across a rebuild, where
// releaseScore() has already removed the object.
void ScoreFrame::replaceNotePreview()
{
    if (!previewWanted_)
        return;
    if (preview_) {
        invalidateView(preview_->area());
        preview_.reset();
    }
    if (view_ && score_)
        ScoreEditTools::showInsertPosition(*this, previewMouse_, previewKeptStaff_);
}

void ScoreFrame::drawNotePreview(UDrawDevice& device, const URect& update)
{
    if (preview_ && score_)
        preview_->draw(*score_, device, update);
}

// Catches a ghost whose tool changed, or whose window went, without endNotePreview() being called.
void ScoreFrame::idle()
{
    if (preview_ && (tool_ != ScoreEditTools::kNote || !view_ || !view_->getWindow()))
        endNotePreview();
}

void ScoreFrame::drawStepCursor(int32_t tick)
{
    if (score_)
        invalidateView(stepCursor_.toggle(*score_, tick));
}

void ScoreFrame::showStepCursor(int32_t tick, bool on)
{
    if (score_)
        invalidateView(stepCursor_.show(*score_, tick, on));
}

bool ScoreFrame::hasWindow() const { return view_ && view_->getWindow(); }

void ScoreFrame::setTitle(const std::string& title)
{
    UWindow* window = view_ ? view_->getWindow() : nullptr;
    const char* shown = window ? window->getName().text() : nullptr;
    if (window && title != (shown ? shown : ""))
        window->setName(title.c_str());
}

void ScoreFrame::postCloseWindow()
{
    // After the alert, on the next idle pass.
    closeWindowLater(view_ ? view_->getWindow() : nullptr);
}

// For objects that may still be running one of their own methods: the controller puts the release
// off. Without a controller it happens at once.
void ScoreFrame::releaseLater(FShared* object)
{
    if (!object)
        return;
    if (UController* controller = UController::getController())
        controller->releaseLater(object);
    else
        object->release();
}

void registerScoreFrameClasses()
{
    registerClass<ScoreFrame>(FShared::classRecord(), nullptr);
    registerScoreTextEditClasses();
}

int8_t ScoreFrame::accidentalMode() const { return ScAccSet::global().mode; }

bool ScoreFrame::playsNotesWhileEditing() const { return (ScStatusSet::global().layer & kFeedbackLayerBit) != 0; }

} // namespace lumetra

namespace lumetra {

namespace {

// The size a text of no size is typed in.
constexpr int32_t kDefaultEditSize = 9;

} // namespace

// Opens the typing box for a text request; false with no request or no window. A session still
// open ends uncommitted first. The font is the request's, or the default one when its number is
// unknown, and the box is sized from the font when the text gives no usable area.
bool ScoreFrame::beginTextEdit(TextEntryRequest* request, const ScRect& rect, uint8_t mode)
{
    if (!request || !view_ || !view_->getWindow())
        return false;
    endTextEdit(false);
    const ScTextStyle& style = request->style;
    const UFontDesc* desc = fontDescAt(style.font);
    if (!desc)
        desc = getDefaultFontDesc();
    UFont font;
    if (desc)
        font = *desc;
    font.setSize(style.size > 0 ? style.size : kDefaultEditSize);
    font.setStyle(int16_t(style.style & 0x7));
    URect box(rect.left, rect.top, rect.right, rect.bottom);
    // An empty rectangle becomes a box of no width, which the next test then fills from the font.
    if (rect.left == ScRect::empty().left)
        box = URect(0, 0, 0, 0);
    if (style.text.isEmpty() || box.right <= box.left) {
        int32_t metrics[4] = {0, 0, 0, 0};
        {
            UDrawPort port(view_);
            port.setFont(font);
            port.prepareText();
            port.getFontMetrics(metrics);
        }
        box.top -= metrics[1];
        box.bottom = box.top + metrics[0] + metrics[3];
    }
    box.inset(-2, -2);
    URect sample;
    measureText(font, "WWWWWWWW", sample);
    // The box is at least as wide as eight capital W's, so a short text leaves room to type.
    box.right = std::max(box.right, box.left + sample.getWidth());
    // It then stops at the view's right edge but keeps at least one unit of width. With left 500,
    // a sample of 120 and a view 560 wide, right is 560; with left 580 it is 581.
    box.right = std::min(box.right, std::max(box.left + 1, view_->getWidth()));
    textEdit_ = new ScoreTextEditSession(*this, *request, box, font, mode);
    return true;
}

// A session that is no longer the current one is ignored. The release is put off because the
// caller may be the session itself, still inside its own method.
void ScoreFrame::textEditEnded(ScoreTextEditSession* session)
{
    if (!session || session != textEdit_)
        return;
    textEdit_ = nullptr;
    releaseLater(session);
}

// With commit the session stays in textEdit_ until textEditEnded() reports it; without commit it
// is released here.
void ScoreFrame::endTextEdit(bool commit)
{
    if (!textEdit_)
        return;
    if (commit) {
        textEdit_->commit();
        return;
    }
    ScoreTextEditSession* session = textEdit_;
    // Cleared before the release, so a textEditEnded() call from the closing session finds no
    // match and cannot release it twice.
    textEdit_ = nullptr;
    session->release();
}

} // namespace lumetra
