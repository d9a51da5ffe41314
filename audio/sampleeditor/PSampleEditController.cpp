/*
 * Edits one audio clip, opened either from the pool or through an audio event in the project, and
 * links its waveform views, preview playback and window to the rest of the program. Controls work
 * through shared values: a button or menu item changes a value, and update() recognises the sender
 * and acts on it. Messages enter through handleMessage(), which passes actions on to
 * performAction() and follows the previewer's end and idle ticks. Frame numbers count from the
 * clip's start, and the context's origin turns them into project time. The lane content has to
 * exist before the level scale's corner or the region panel can appear.
 */
#include "audio/sampleeditor/PSampleEditController.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "audio/clips/PAudioClip.h"
#include "audio/files/streams/AudioStream.h"
#include "audio/files/streams/PAudioSegment.h"
#include "foundation/containers/CmIDLinkedList.h"
#include "audio/sampleeditor/MSEFactory.h"
#include "audio/sampleeditor/PAudioScaleView.h"
#include "audio/sampleeditor/PSampleInformation.h"
#include "audio/sampleeditor/PSampleOverview.h"
#include "audio/sampleeditor/PHitpointControls.h"
#include "audio/sampleeditor/PRegionView.h"
#include "audio/sampleeditor/PSampleSelectionValues.h"
#include "editors/eventframework/MEditContextHolder.h"
#include "editors/eventframework/MTimeView.h"
#include "foundation/containers/CmContainer.h"
#include "framework/GSelection.h"
#include "ui/controls/UDecor.h"
#include "audio/sampleeditor/PSampleViewer.h"
#include "audio/sampleeditor/SampleEditActionFilter.h"
#include "devices/core/PStudio.h"
#include "devices/transport/TransportDevice.h"
#include "editors/eventframework/MTimeEditController.h"
#include "editors/eventframework/MWindowFactory.h"
#include "editors/timeview/PRangeSelection.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/timeview/PTimeScaleView.h"
#include "foundation/containers/CmArray.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/CmStr.h"
#include "foundation/text/UTranslatedString.h"
#include "foundation/text/UTranslator.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "framework/GFilteredActionProcessor.h"
#include "editors/timeview/PRangeSelectTool.h"
#include "editors/tracklist/tools/PScrubTool.h"
#include "editors/tracklist/tools/PSpeakerTool.h"
#include "editors/tracklist/tools/PZoomTool.h"
#include "audio/sampleeditor/PHitpointTool.h"
#include "framework/editors/GToolButton.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MModelServices.h"
#include "model/MRoot.h"
#include "model/commands/MReplaceCommand.h"
#include "model/PPool.h"
#include "model/PPreviewer.h"
#include "framework/trees/GTree.h"
#include "persistence/attributes/FAttributes.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "transport/TGTransport.h"
#include "transport/TMapStreamers.h"
#include "transport/TSignatureMap.h"
#include "transport/TTempoMap.h"
#include "transport/TTime.h"
#include "transport/values/TTimeValue.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/controls/UScrollValue.h"
#include "ui/controls/UScale.h"
#include "ui/skin/UIElement.h"
#include "ui/skin/UIViewElement.h"
#include "ui/controls/UMatrixView.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UContextMenu.h"
#include "ui/windows/UController.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/UWindowManager.h"
#include "ui/windows/UWindowOwner.h"

namespace lumetra {

namespace {

UTranslatedString gTitle{"Sample Editor: "};
// The waveform's zoom slider at the bottom right; the level scroll bar stands above it.
constexpr int32_t kScrollOptions = PTimeEditController::kVerticalZoomSlider;
constexpr int32_t kScrollBarMetric = 6;
// A provisional range for the scroll value while the content is built; updateVerticalScroll()
// replaces it with the reach that follows from the zoom, the height and the channel count.
constexpr int32_t kInitialScrollMax = 10;
// Top and bottom edges follow the parent and the view keeps to its right edge.
constexpr int16_t kRightColumn = 0xE00;
// Top and bottom edges follow the parent.
constexpr int16_t kStretchVertically = 0xA00;
// Left, right and bottom edges follow the parent: a strip along the bottom.
constexpr int16_t kBottomStrip = 0xD00;
// The panel's content follows the panel's size.
constexpr int16_t kFollowPanel = 0xF00;
constexpr int16_t kFillParent = 0xF00;

// A frame count the previewer's 32-bit range holds.
bool fitsPreviewer(int64_t start, int64_t count)
{
    // The last frame played is start + count - 1, so the sum may exceed INT32_MAX by one: start
    // 2147483647 with count 1 passes, with count 2 it is refused. The separate limits come first,
    // so the 64-bit sum can't overflow.
    return start >= 0 && count > 0 && start <= INT32_MAX && count <= INT32_MAX && start + count <= int64_t(INT32_MAX) + 1;
}

} // namespace

// --- Construction ------------------------------------------------------------------------------

PSampleEditController::PSampleEditController() { init(); }

// An editor for a pool clip: event_ stays unset, which the title, the preview gain and
// updateContexts() take into account. The clip has to be stored before init(), because
// observeClip() retains and watches whatever clip_ holds at that moment.
PSampleEditController::PSampleEditController(PAudioClip* clip, MEditContext* context) : MEditUnitController(context)
{
    clip_ = clip;
    init();
}

// An editor for an event takes its clip from the event. The event itself is not retained here, so
// event_ has to be moved on when the project replaces the event; rebindEvent() and
// syncEventToContext() do that.
PSampleEditController::PSampleEditController(MAudioEvent* event, MEditContext* context) : MEditUnitController(context)
{
    event_ = event;
    clip_ = event ? event->getClip() : nullptr;
    init();
}

void PSampleEditController::init()
{
    setOptions(getOptions() | kStandardLayout);
    observeClip();
    // The previewer is looked up by name in the studio. Without a studio or a previewer of that
    // name previewer_ stays null, and the play methods then return false instead of playing.
    PStudio* studio = PStudio::getStudio();
    if (auto* previewer = studio ? dynamic_cast<PPreviewer*>(studio->lookupByName(kPreviewerName)) : nullptr)
        setPreviewer(previewer);
}

// Views and values are reference counted and may outlive this controller, so each one that points
// back here is told to forget it before its reference is released. The vertical controls and the
// region panel go before the viewer, because letting them go still calls into it.
PSampleEditController::~PSampleEditController()
{
    if (idleReceiver_)
        if (UController* events = UController::getController())
            events->removeIdleReceiver(this);
    // Clears previewer_ before it stops a running preview, so the notice of that stop no longer
    // matches the sender test in update() and starts no follow-up work during teardown.
    setPreviewer(nullptr);
    releaseClip();
    releaseShowInfo();
    for (UValue* value : {previewValue_, previewLoopValue_, hitpointModeValue_, showEventValue_, cursorPosValue_, levelScaleValue_})
        if (value) {
            // A control may still hold the value after this release. Without clearing the owner,
            // its next change would be reported to a destroyed controller.
            value->setOwner(nullptr, 0);
            value->release();
        }
    if (selectionValues_)
        selectionValues_->release();
    if (hitpointControls_)
        hitpointControls_->release();
    for (UView* panel : {selectionPanel_, hitpointPanel_})
        if (panel)
            panel->release();
    releaseVerticalControls();
    releaseRegionPanel();
    if (viewer_) {
        viewer_->setEditor(nullptr);
        viewer_->release();
    }
    if (corner_)
        corner_->release();
    if (levelScale_) {
        levelScale_->setViewer(nullptr);
        levelScale_->release();
    }
    if (infoLine_) {
        infoLine_->setViewer(nullptr);
        infoLine_->release();
    }
    if (overview_) {
        overview_->setViewer(nullptr);
        overview_->release();
    }
    // Messages such as "Post Preview" are queued for this object and delivered later. They are
    // cancelled here so that none arrives after the destructor has run.
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->cancelPosted(this, nullptr);
}

// The counterpart of releaseClip(): takes one reference to clip_ and registers for its changes. It
// expects clip_ to be set already and does nothing without a clip.
void PSampleEditController::observeClip()
{
    if (!clip_)
        return;
    clip_->retain();
    clip_->addDependent(this);
    // The hitpoint values are the clip's own.
    if (hitpointControls_)
        hitpointControls_->release();
    // The controls are made anew for each clip and would start without knowing the mode, so the
    // state of the hitpoint switch is handed to them. If the switch was never requested, they
    // start disabled.
    hitpointControls_ = new PHitpointControls(this);
    hitpointControls_->setEnabled(hitpointModeValue_ && hitpointModeValue_->getValue() != 0);
    // A clip that leaves its pool closes its editor.
    if ((pool_ = clip_->getOwner()) && pool_->getTree()) {
        pool_->retain();
        pool_->getTree()->addDependent(this);
    } else {
        pool_ = nullptr;
    }
}

// Undoes observeClip() and leaves clip_ and pool_ null. The dependency on the tree is removed
// while the pool is still retained, because the tree is reached through it. A second call finds
// nothing to do.
void PSampleEditController::releaseClip()
{
    if (pool_) {
        if (GTree* tree = pool_->getTree())
            tree->removeDependent(this);
        pool_->release();
        pool_ = nullptr;
    }
    if (clip_) {
        clip_->removeDependent(this);
        clip_->release();
        clip_ = nullptr;
    }
}

// The value belongs to the surrounding frame and is borrowed here with a counted reference. Its
// owner is cleared only if it is still this controller, so an owner set by someone else in the
// meantime is left in place.
void PSampleEditController::releaseShowInfo()
{
    if (!showInfoValue_)
        return;
    if (showInfoValue_->getOwner() == static_cast<CmObject*>(this))
        showInfoValue_->setOwner(nullptr, 0);
    showInfoValue_->release();
    showInfoValue_ = nullptr;
}

// Exchanges the previewer along with the reference and the dependency that go with it. Passing the
// current one returns at once, so a running preview isn't interrupted.
void PSampleEditController::setPreviewer(PPreviewer* previewer)
{
    if (previewer == previewer_)
        return;
    if (PPreviewer* old = previewer_) {
        // The member is cleared first so that the notice sent by stop() is not taken for a normal
        // end of the preview. A playback started for another client is left running.
        previewer_ = nullptr;
        if (old->isPlaying() && old->getClient() == this)
            old->stop();
        old->removeDependent(this);
        old->release();
    }
    previewer_ = previewer;
    if (previewer_) {
        previewer_->retain();
        previewer_->addDependent(this);
    }
}

// Connects the editor with the frame that holds it. The value borrowed from a previous frame is
// returned first, so after a change to null no link to the old frame's value remains.
void PSampleEditController::setController(GEditController* controller)
{
    MEditUnitController::setController(controller);
    releaseShowInfo();
    MTimeEditController* frame = getTimeController();
    if (!frame)
        return;
    // A pool clip plays in the editor alone; the editor snaps to nothing.
    if (isClipMode())
        frame->setDetached(true);
    if (UValue* snap = frame->getSnapValue())
        snap->setValue(0);
    // Making this controller the owner brings changes of the frame's information switch to
    // update(), which then shows or hides the editor's own line under the waveform.
    if ((showInfoValue_ = frame->getShowInfoValue())) {
        showInfoValue_->retain();
        showInfoValue_->setOwner(this, kShowInfoTag);
    }
}

GEditUnitController* PSampleEditController::createDefault() { return new PSampleEditController(); }

// --- Window content ----------------------------------------------------------------------------

bool PSampleEditController::getMinimumSize(int32_t& height, int32_t& width)
{
    height = kMinimumHeight;
    width = kMinimumWidth;
    return true;
}

UView* PSampleEditController::createToolBar(const URect& rect)
{ return createSkinToolBar(kToolBarTemplate, rect); }

// May be called for a group that already has some of these tools: each class name is looked up
// first, and the tool object is created only if it is missing, so no button appears twice.
void PSampleEditController::addTools(GToolGroup* group)
{
    if (!group)
        return;
    auto add = [group](const char* className, GTool* (*make)()) {
        if (!group->hasTool(className))
            group->addToolButton(make());
    };
    add("PRangeSelectTool", [] { return static_cast<GTool*>(new PRangeSelectTool()); });
    add("PZoomTool", [] { return static_cast<GTool*>(new PZoomTool()); });
    add("GDrawTool", [] { return static_cast<GTool*>(new GDrawTool()); });
    add("PSpeakerTool", [] { return static_cast<GTool*>(new PSpeakerTool()); });
    add("PScrubTool", [] { return static_cast<GTool*>(new PScrubTool()); });
    if (group->hasTool("PHitpointTool"))
        return;
    static const struct {
        const char* name;
        int32_t mode;
        const char* icon;
    } kModes[] = {{"Disable", PHitpointTool::kDisable, "bmHitpointDisableIcon"},
                  {"Lock", PHitpointTool::kLock, "bmHitpointLockIcon"},
                  {"Move", PHitpointTool::kMove, "bmHitpointMoveIcon"}};
    // The hitpoint tool gets one button with three modes instead of three buttons. If the group
    // gives no button back, the modes are skipped.
    if (GOptionToolButton* button = group->addOptionToolButton(new PHitpointTool()))
        for (const auto& mode : kModes)
            button->addOption(tr(mode.name), mode.mode, findEditorBitmap(mode.icon));
}

// Needs the level scale from createLaneContent() and answers null before that exists. The new
// corner starts with the controller's reference, which setLevelScaleShown() relies on when it
// takes the corner out and puts it back.
UView* PSampleEditController::createTopLeftView(const URect& rect)
{
    if (!levelScale_)
        return nullptr;
    if (corner_)
        corner_->release();
    corner_ = new PAudioScaleCorner(rect, levelScale_);
    corner_->retain(); // the window's frame takes the other reference
    return corner_;
}

// An event with a description puts its clip in brackets: "Verse" on the clip "Drums" gives "Sample
// Editor: Verse (Drums)". Without a description, or for a pool clip, the title is "Sample Editor:
// Drums". The prefix is translated.
bool PSampleEditController::getTitle(CmStr& text)
{
    text = gTitle.getText();
    CmStr clipName;
    if (clip_)
        clipName = clip_->getName();
    if (event_ && event_->getDescription()) {
        text.append(event_->getDescription());
        text.append(" (");
        text.append(clipName.text());
        text.append(")");
    } else {
        text.append(clipName.text());
    }
    return true;
}

bool PSampleEditController::getSettingsName(CmStr& name, int32_t& version)
{
    name = kSectionName;
    version = kSettingsVersion;
    return true;
}

bool PSampleEditController::getWindowIdentifier(CmStr& text) const
{
    text = kWindowIdentifier;
    return true;
}

// Creates the switch on first request and stores it through the reference to the member, so a
// button, the menu and the settings all share one value. The caller gets a borrowed pointer; the
// reference is released in the destructor.
UValue* PSampleEditController::makeSwitch(UValue*& value, int32_t tag)
{
    if (!value) {
        // The owner path brings its changes; its dependents are the controls.
        value = new UValue();
        value->setOwner(this, tag);
    }
    return value;
}

UValue* PSampleEditController::getPreviewValue() { return makeSwitch(previewValue_, kPreviewTag); }
UValue* PSampleEditController::getPreviewLoopValue() { return makeSwitch(previewLoopValue_, kPreviewLoopTag); }
UValue* PSampleEditController::getHitpointModeValue() { return makeSwitch(hitpointModeValue_, kHitpointModeTag); }
UValue* PSampleEditController::getShowEventValue() { return makeSwitch(showEventValue_, kShowEventTag); }
UValue* PSampleEditController::getLevelScaleValue() { return makeSwitch(levelScaleValue_, kLevelScaleTag); }

// Finds the value behind a control's name. The frame's values and the editor's own switches are
// tried first, then the hitpoint controls and the region panel, and whatever is left goes to the
// selection values. The first match wins, so a name reused further down the chain would never be
// reached.
UValue* PSampleEditController::getValue(const char* name)
{
    if (!name)
        return nullptr;
    MTimeEditController* frame = getTimeController();
    if (std::strcmp(name, "infoButton") == 0)
        return frame ? frame->getShowInfoValue() : nullptr;
    if (std::strcmp(name, "autoScrollButton") == 0)
        return frame ? frame->getAutoscrollValue() : nullptr;
    if (std::strcmp(name, "snapOnOff") == 0)
        return frame ? frame->getSnapValue() : nullptr;
    if (std::strcmp(name, "preview") == 0)
        return getPreviewValue();
    if (std::strcmp(name, "previewLoop") == 0)
        return getPreviewLoopValue();
    if (std::strcmp(name, "hitpointMode") == 0)
        return getHitpointModeValue();
    if (std::strcmp(name, "showEvent") == 0)
        return getShowEventValue();
    // This value gets no owner, unlike the switches, so writing a new cursor position into it does
    // not come back to update() through the owner path.
    if (std::strcmp(name, "cursorPos") == 0) {
        if (!cursorPosValue_)
            cursorPosValue_ = new UValue();
        return cursorPosValue_;
    }
    if (UValue* value = hitpointControls_ ? hitpointControls_->getValue(name) : nullptr)
        return value;
    if (UValue* value = regionView_ ? regionView_->getValue(name) : nullptr)
        return value;
    // The tool bar may be built before the content: the values wait for the viewer.
    if (!selectionValues_)
        selectionValues_ = new PSampleSelectionValues(viewer_);
    return selectionValues_->getValue(name);
}

UView* PSampleEditController::createCustomView(UIElement* element, UIDescription* description)
{
    const bool toolGroup = element && std::strcmp(element->getName().text(), "toolGroup") == 0;
    // Reached while buildRegionPanel() creates the panel from its template: the panel object
    // already exists and regionTable_ is still null. The second condition keeps a second element
    // of the same name from replacing the table.
    if (element && regionView_ && !regionTable_ && std::strcmp(element->getName().text(), kRegionListElement) == 0 &&
        element->getKind() >= kSkinView && element->getKind() < kSkinKindCount) {
        regionTable_ = PRegionView::createTable(getSkinViewRect(static_cast<UIViewElement*>(element)), viewer_);
        return regionTable_;
    }
    if (!element || (!toolGroup && std::strcmp(element->getName().text(), kPanelElement) != 0))
        return MEditUnitController::createCustomView(element, description);
    // An element's kind is checked before it is cast to a view element, since only the kinds in
    // this range carry a frame. Any other element gets an empty rectangle.
    const bool isView = element->getKind() >= kSkinView && element->getKind() < kSkinKindCount;
    const URect rect = isView ? getSkinViewRect(static_cast<UIViewElement*>(element)) : URect();
    if (toolGroup) {
        auto* group = new GToolGroup(rect.left);
        addTools(group);
        group->setFrame(rect, false);
        return group;
    }
    // The tool bar's panel: the selection's fields, or in hitpoint mode the hitpoint controls.
    auto* panel = new UView(rect, kPanelElement);
    for (UView* old : {selectionPanel_, hitpointPanel_})
        if (old)
            old->release();
    // Both pointers are cleared before the templates are built, because createView() may fail or
    // the wizard may be absent. Later code then sees null instead of a panel that was already
    // released.
    selectionPanel_ = hitpointPanel_ = nullptr;
    const URect inside(0, 0, rect.getWidth(), rect.getHeight());
    if (UIWizard::exists()) {
        selectionPanel_ = UIWizard::instance().createView(kSelectionTemplate, this);
        hitpointPanel_ = UIWizard::instance().createView(kHitpointTemplate, this);
    }
    for (UView* made : {selectionPanel_, hitpointPanel_})
        if (made)
            made->setFrame(inside, false);
    panelContainer_ = panel;
    const bool hitpoints = hitpointModeValue_ && hitpointModeValue_->getValue() != 0;
    // If hitpoint mode is on but its template gave no view, the selection panel is shown instead.
    // The extra reference is for the container, while the controller keeps its own on both panels
    // so that they can be swapped later.
    if (UView* shown = hitpoints && hitpointPanel_ ? hitpointPanel_ : selectionPanel_) {
        shown->retain();
        panel->addChild(shown);
    }
    return panel;
}

UView* PSampleEditController::verifyView(UView* view, UIElement* element)
{
    view = MEditUnitController::verifyView(view, element);
    return hitpointControls_ ? hitpointControls_->verifyView(view, element) : view;
}

// The panel on show is found by its parent rather than by a stored flag, so the answer stays right
// after setHitpointMode() has exchanged the two. Before the tool bar's panel is built the answer
// is null.
UView* PSampleEditController::getShownPanel() const
{
    for (UView* panel : {hitpointPanel_, selectionPanel_})
        if (panel && panelContainer_ && panel->getParent() == panelContainer_)
            return panel;
    return nullptr;
}

// Switches the tool bar's panel, the ruler and the hitpoint controls together. The ruler comes
// before the tempo refresh because setRulerTempo() and setRulerSignature() ignore calls until the
// ruler has maps of its own.
void PSampleEditController::setHitpointMode(bool on)
{
    UView* leaving = on ? selectionPanel_ : hitpointPanel_;
    UView* coming = on ? hitpointPanel_ : selectionPanel_;
    // The swap happens only if the leaving panel is the one in the container. Repeating the same
    // mode therefore leaves the panels alone: with the hitpoint panel showing, a second "on" finds
    // the selection panel without that parent.
    if (panelContainer_ && coming && leaving && leaving->getParent() == panelContainer_) {
        // The container's reference goes back to it; the controller keeps its own.
        panelContainer_->removeChild(leaving);
        leaving->release();
        coming->retain();
        panelContainer_->addChild(coming);
        panelContainer_->invalidate(panelContainer_->getBounds());
    }
    if (on)
        showClipTimeOnRuler();
    else
        showProjectTimeOnRuler();
    if (!hitpointControls_)
        return;
    if (on)
        hitpointControls_->refreshTempo();
    hitpointControls_->setEnabled(on);
}

// Whether the ruler is linear in time is read before the maps are exchanged and restored
// afterwards, so new maps do not change the kind of display the user had.
void PSampleEditController::giveRulerMaps(TTempoMap* tempo, TSignatureMap* signatures)
{
    MTimeEditController* frame = getTimeController();
    PTimeScale* scale = frame ? frame->getTimeScale() : nullptr;
    if (!scale)
        return;
    const bool timeLinear = scale->isTimeLinear();
    scale->setMaps(tempo, signatures);
    if (timeLinear)
        scale->setTimeLinear();
}

// Puts the ruler on a tempo and signature map of the editor's own, counted from the loop start. A
// non-null ownTempoMap_ marks this state; a second call returns early and keeps the tempo and
// signature set since the first.
void PSampleEditController::showClipTimeOnRuler()
{
    MTimeEditController* frame = getTimeController();
    PTimeScale* scale = frame ? frame->getTimeScale() : nullptr;
    PTimeScaleView* ruler = frame ? frame->getTimeScaleView() : nullptr;
    if (!scale || !ruler || !clip_ || ownTempoMap_)
        return;
    frame->setDetached(true);
    TTempoMap* tempo = createDefaultTempoMap();
    TSignatureMap* signatures = createDefaultSignatureMap();
    if (tempo && signatures) {
        // A fixed tempo: the loop's once the controls know it, else the map's 120.
        tempo->setRehearsalMode(true);
        if (hitpointControls_)
            if (const double loopTempo = hitpointControls_->computeTempo(); loopTempo > 0.0)
                tempo->setRehearsalTempo(float(loopTempo));
        giveRulerMaps(tempo, signatures);
        // The two members are plain pointers without a reference: the local references are
        // released below, and the scale that was given the maps keeps them alive. They must
        // therefore be cleared before the scale gets other maps.
        ownTempoMap_ = tempo;
        ownSignatureMap_ = signatures;
    }
    if (tempo)
        tempo->release();
    if (signatures)
        signatures->release();
    showLoopOnRuler();
    ruler->invalidate(ruler->getBounds());
}

// Makes new locator values from the clip's two loop markers. With the context's origin at 2 s and
// a marker at frame 44100 at 44100 Hz, the locator stands at 3 s on the project's timeline.
void PSampleEditController::showLoopOnRuler()
{
    MTimeEditController* frame = getTimeController();
    PTimeScaleView* ruler = frame ? frame->getTimeScaleView() : nullptr;
    if (!ruler || !clip_)
        return;
    // The loop markers on the project's timeline, as the ruler's locators.
    const TTimeDomain samples(kDomainSamples, sampleRate());
    const TTime origin = getContext(0) ? getContext(0)->getOrigin() : TTime(gSecondsDomain, 0.0);
    const auto markerValue = [&](int32_t kind, int32_t tag) {
        TTime at(samples, double(clip_->getMarkerPosition(kind)));
        at.add(origin);
        auto* value = new TTimeValue(samples, true);
        value->setTime(at);
        value->setOwner(this, tag);
        return value;
    };
    TTimeValue* start = markerValue(PAudioClip::kLoopLeft, kLoopStartTag);
    TTimeValue* end = markerValue(PAudioClip::kLoopRight, kLoopEndTag);
    // The values' owner is this controller, so dragging a locator arrives in update() and from
    // there in loopMarkerMoved(). The local references are released once the start time has been
    // read from the first value.
    ruler->setLocatorValues(start, end);
    countRulerFrom(start->getTime());
    start->release();
    end->release();
}

// The scale's origin is set to the negative of the loop start, which makes the loop start the
// ruler's zero. A loop starting at sample 132300 gives an origin of -132300.
void PSampleEditController::countRulerFrom(const TTime& loopStart)
{
    MTimeEditController* frame = getTimeController();
    PTimeScale* scale = frame ? frame->getTimeScale() : nullptr;
    if (!scale)
        return;
    const TTimeDomain samples(kDomainSamples, sampleRate());
    scale->setOrigin(TTime(samples, -loopStart.convertInto(samples)));
    if (PTimeScaleView* ruler = frame->getTimeScaleView())
        ruler->invalidate(ruler->getBounds());
}

void PSampleEditController::loopMarkersChanged()
{
    if (ownTempoMap_)
        showLoopOnRuler();
}

// Undoes showClipTimeOnRuler() and does nothing if the ruler already shows project time. Origin
// and locators are reset first, then the project's maps are put back.
void PSampleEditController::showProjectTimeOnRuler()
{
    MTimeEditController* frame = getTimeController();
    PTimeScale* scale = frame ? frame->getTimeScale() : nullptr;
    PTimeScaleView* ruler = frame ? frame->getTimeScaleView() : nullptr;
    if (!scale || !ruler || !ownTempoMap_)
        return;
    scale->setOrigin(TTime(gSecondsDomain, 0.0));
    ruler->setLocatorValues(nullptr, nullptr);
    // Cleared before the scale receives the project's maps, because that exchange may end the life
    // of the editor's own maps. From here on setRulerTempo() and setRulerSignature() have no
    // effect.
    ownTempoMap_ = nullptr;
    ownSignatureMap_ = nullptr;
    if (MRoot* root = getRoot())
        giveRulerMaps(root->getTempoMap(), root->getSignatureMap());
    // An event's editor follows the transport again; a pool clip's stays on its own.
    if (event_ && !isClipMode())
        frame->setDetached(false);
    scale->changed(1);
    ruler->invalidate(ruler->getBounds());
}

// Changes the tempo of the editor's own map and leaves the project's tempo map alone. A tempo of
// zero or below, or a ruler that shows project time, makes the call a no-op.
void PSampleEditController::setRulerTempo(float bpm)
{
    MTimeEditController* frame = getTimeController();
    if (!ownTempoMap_ || bpm <= 0.0f || !frame || !frame->getTimeScale())
        return;
    ownTempoMap_->setRehearsalTempo(bpm);
    frame->getTimeScale()->changed(1);
}

// The scale is told to redraw only when the map reports that it took the signature, so a rejected
// or unchanged one causes no notice.
void PSampleEditController::setRulerSignature(int16_t numerator, int16_t denominator)
{
    MTimeEditController* frame = getTimeController();
    if (!ownSignatureMap_ || !frame || !frame->getTimeScale())
        return;
    if (ownSignatureMap_->setSignature(0, numerator, denominator))
        frame->getTimeScale()->changed(1);
}

// The reverse of showLoopOnRuler(): the dragged time minus the origin gives the clip frame. A
// locator at sample 132300 with the origin at sample 88200 sets frame 44100, and one dragged to
// before the clip's start sets frame 0.
void PSampleEditController::loopMarkerMoved(TTimeValue* value)
{
    if (!clip_ || !value)
        return;
    const TTimeDomain samples(kDomainSamples, sampleRate());
    const TTime origin = getContext(0) ? getContext(0)->getOrigin() : TTime(gSecondsDomain, 0.0);
    const double frame = value->getTime().convertInto(samples) - origin.convertInto(samples);
    const bool start = value->getTag() == kLoopStartTag;
    clip_->setMarkerPosition(start ? PAudioClip::kLoopLeft : PAudioClip::kLoopRight, int64_t(std::max(frame, 0.0)));
    // The value itself stays the ruler's (this runs inside its notice); the count follows.
    if (start && ownTempoMap_)
        countRulerFrom(TTime(samples, origin.convertInto(samples) + double(clip_->getMarkerPosition(PAudioClip::kLoopLeft))));
    if (hitpointControls_)
        hitpointControls_->refreshTempo();
    if (viewer_)
        viewer_->invalidate(viewer_->getBounds());
}

// Lets a window template ask for the condition "event", which holds when the editor was opened on
// an event and not on a pool clip. A null or different name is false.
bool PSampleEditController::checkCondition(const char* name) { return name && std::strcmp(name, "event") == 0 && event_; }

double PSampleEditController::sampleRate() const { return sampleRateOf(getRoot()); }

// Answers false when there is no viewer or the viewer saw no new rate, so update() can call it on
// any notice from the project. After a real change the range is recomputed before the viewer
// adapts to the scale.
bool PSampleEditController::followSampleRate()
{
    if (!viewer_ || !viewer_->followSampleRate())
        return false;
    // The clip's frames now last another time: the range, the overview and the view follow.
    if (overview_) {
        overview_->fitToWidth();
        overview_->invalidate(overview_->getBounds());
    }
    if (MTimeEditController* frame = getTimeController()) {
        frame->updateRange(true);
        frame->fitRangeIfSmaller();
    }
    viewer_->followScale();
    return true;
}

// Builds the waveform with everything around it and may run again for the same controller. Each
// earlier part is therefore detached and released before its successor is made. The viewer comes
// first, since the scroll bar, the information line, the level scale and the region panel are all
// built on it.
UView* PSampleEditController::createLaneContent(const URect& rect, int32_t left, int32_t width)
{
    auto* frame = new PTimeEditFrame(rect, this);
    if (viewer_) {
        viewer_->setEditor(nullptr);
        viewer_->release();
    }
    FDefaults* stored = getSettings();
    infoShown_ = !stored || stored->getInt("Show Info") > 0;
    // Width and height are kept at one pixel or more, so a window smaller than the left column or
    // the information line doesn't produce a view with a zero or negative size.
    const int32_t waveWidth = std::max(width - left, 1);
    const int32_t waveHeight = std::max(rect.getHeight() - (infoShown_ ? kInfoLineHeight : 0), 1);
    viewer_ = new PSampleViewer(URect(0, 0, waveWidth, waveHeight), clip_, getContext(0));
    viewer_->setEditor(this);
    // The controller's own reference: the one from new goes with the view into the scroll frame,
    // and the controller has to be able to use the viewer independently of that frame.
    viewer_->retain();
    // Frames are selected by dragging over the waveform.
    viewer_->setTool(new PRangeSelectTool());
    // The tool bar's fields keep their values: the values follow the new viewer.
    if (selectionValues_)
        selectionValues_->setViewer(viewer_);
    else
        selectionValues_ = new PSampleSelectionValues(viewer_);
    // The overview may have been made before the viewer, in which case it has none yet or still
    // points to the previous one. It is connected here and its columns are fitted again.
    if (overview_) {
        overview_->setViewer(viewer_);
        overview_->fitToWidth();
    }
    // The old scroll and scale objects have to go before new ones are stored in the same members;
    // called any later, this would release the new ones.
    releaseVerticalControls();
    verticalScale_ = new UScale(verticalZoom_, kMinVerticalZoom, kMaxVerticalZoom);
    viewer_->setObserved(verticalScale_);
    verticalScroll_ = new UScrollValue();
    verticalScroll_->setMax(kInitialScrollMax);
    if (FDefaults* settings = getSettings()) {
        viewer_->setViewFlag(PSampleViewer::kZeroAxis, settings->getInt("Show Zero Axis") > 0);
        viewer_->setViewFlag(PSampleViewer::kHalfLevelAxis, settings->getInt("Show Half LevelAxis") > 0);
    }
    PTimeEditController::createScrollFrame(this, frame, viewer_, URect(left, 0, width, waveHeight), kScrollOptions,
                                           verticalScale_->getZoomValue());
    // The scroll value reports to this controller, and update() answers by redrawing the waveform
    // and the level scale, which both depend on the offset.
    verticalScroll_->setOwner(this, kVerticalScrollTag);
    UScheme* scheme = UScheme::getCurrentScheme();
    const int32_t barWidth = scheme ? scheme->getMetric(kScrollBarMetric) : 16;
    // The bar ends above the zoom slider, whose length is subtracted from the waveform's height,
    // so the two controls on the right edge do not overlap.
    const URect barRect(width - barWidth, 0, width, waveHeight - PTimeEditController::kZoomSliderLength);
    if (UView* bar = PTimeEditController::createScrollBar(barRect, verticalScroll_, true)) {
        verticalScrollBar_ = bar;
        verticalScrollBar_->retain();
        // The reach is worked out before the stored offset is applied. In the other order the
        // offset would be set against the provisional range from the start of this method.
        updateVerticalScroll(false);
        if (FDefaults* settings = getSettings())
            verticalScroll_->setValue(settings->getInt("Vertical Scroll"));
        bar->setSizeMode(kRightColumn);
        frame->addChild(bar);
    }
    if (infoLine_) {
        infoLine_->setViewer(nullptr);
        infoLine_->release();
    }
    infoLine_ = new PSampleInformation(URect(left, waveHeight, width - barWidth, waveHeight + kInfoLineHeight), viewer_);
    infoLine_->setSizeMode(kBottomStrip);
    infoLine_->retain();
    // The line holds two references at this point, one for the controller and one for the frame.
    // When it starts hidden, the second is given back, and setInfoLineShown() takes a new one when
    // it inserts the line.
    if (infoShown_)
        frame->addChild(infoLine_);
    else
        infoLine_->release();
    if (levelScale_) {
        levelScale_->setViewer(nullptr);
        levelScale_->release();
    }
    levelScale_ = new PAudioScaleView(URect(0, 0, left, viewer_->getHeight()), viewer_);
    levelScale_->setScrollValue(verticalScroll_);
    levelScale_->setSizeMode(kStretchVertically);
    if (FDefaults* settings = getSettings())
        levelScale_->setMode(settings->getInt("Level Scale Mode"));
    // As with the information line, the controller keeps a reference besides the frame's, so
    // setLevelScaleShown() can remove the scale and put the same object back with its mode
    // unchanged.
    levelScale_->retain();
    frame->addChild(levelScale_);
    getLevelScaleValue()->setValue(1);
    levelScale_->setShowValue(getLevelScaleValue());
    // One column per twentieth of a frame's time: the clip's first frames, sample by sample.
    if (MTimeEditController* parent = getTimeController())
        if (PTimeScale* scale = parent->getTimeScale())
            scale->setResolution(kZoomFramesPerPixel / sampleRate());
    // The scale above counts seconds per pixel and the viewer frames per pixel, so both are
    // derived from one constant. If only one of them changed, the ruler and the waveform would
    // show different zooms.
    viewer_->setSamplesPerPixel(kZoomFramesPerPixel);
    if (showEventValue_ || event_)
        viewer_->setDisplayOption(PSampleViewer::kShowEvent, getShowEventValue()->getValue() != 0);
    // The panel is built even if it stays hidden, since the menu offers "Regions" only when the
    // panel exists. It joins the frame afterwards and only if the setting asks for it.
    buildRegionPanel(URect(left, 0, width - barWidth, kRegionPanelHeight));
    if (FDefaults* settings = getSettings(); settings && settings->getInt("Show Regions") > 0)
        setRegionListShown(true);
    return frame;
}

void PSampleEditController::getStart(TTime& time)
{
    MEditContext* context = getContext(0);
    time = TTime(gSecondsDomain, context ? context->getOrigin().convertInto(gSecondsDomain) : 0.0);
}

// The clip's length in frames is divided by the project's sample rate. With the origin at 2 s,
// 96000 frames at 48000 Hz end at 4 s. Without a clip the end equals the start.
void PSampleEditController::getEnd(TTime& time)
{
    getStart(time);
    if (clip_)
        time = TTime(gSecondsDomain, time.getValue() + double(clip_->getLength()) / sampleRate());
}

// The scroll value loses its owner and the viewer stops observing the scale before the references
// go, so neither is used afterwards by something that still points to it. Parts that were never
// built are skipped.
void PSampleEditController::releaseVerticalControls()
{
    if (verticalScrollBar_) {
        verticalScrollBar_->release();
        verticalScrollBar_ = nullptr;
    }
    if (verticalScroll_) {
        verticalScroll_->setOwner(nullptr, 0);
        verticalScroll_->release();
        verticalScroll_ = nullptr;
    }
    if (verticalScale_) {
        if (viewer_)
            viewer_->setObserved(nullptr);
        verticalScale_->release();
        verticalScale_ = nullptr;
    }
}

int32_t PSampleEditController::getVerticalScrollOffset() const { return verticalScroll_ ? verticalScroll_->getValue() : 0; }

// How far the waveform can be scrolled up or down from the middle. A height of 400 at zoom 4 with
// two channels gives (1600 - 400) / (2 * 2) = 300: each 200 pixel lane grows to 800 and overhangs
// by 300 on either side. At zoom 1 the reach is 0, and so it is without channels, which also
// avoids a division by zero.
int32_t PSampleEditController::verticalScrollReach(int32_t height, double zoom, int32_t channels)
{
    if (channels <= 0)
        return 0;
    const double reach = (double(height) * zoom - double(height)) / (2.0 * channels);
    return reach > 0.0 ? int32_t(reach) : 0;
}

// Adapts the scroll range to the current height, zoom and channel count. Pass true when the zoom
// changes in an open window, and false while content is built or settings are read, where no
// listener needs to react yet.
void PSampleEditController::updateVerticalScroll(bool notify)
{
    if (!verticalScroll_ || !viewer_)
        return;
    verticalScroll_->setLineStep(kScrollLineStep);
    verticalScroll_->setPageStep(kScrollPageStep);
    const int32_t height = viewer_->getHeight();
    const int32_t reach = verticalScrollReach(height, viewer_->getVerticalScale(), clip_ ? clip_->getNumChannels() : 0);
    const int32_t before = verticalScroll_->getValue();
    if (reach > 0) {
        verticalScroll_->setViewSize(height);
        verticalScroll_->setMin(-reach);
        verticalScroll_->setMax(reach);
    } else {
        // With nothing to scroll, the value returns to the middle before the range closes around
        // 0, so no old offset remains outside the new limits.
        verticalScroll_->setValue(0);
        verticalScroll_->setMin(0);
        verticalScroll_->setMax(0);
    }
    // Listeners hear of it only if the new range has actually moved the value, for example when
    // zooming out shrinks the reach below the old offset. Otherwise redrawing the bar is enough,
    // as its thumb may have a new size.
    if (notify && verticalScroll_->getValue() != before)
        verticalScroll_->changed(0);
    else if (verticalScrollBar_)
        verticalScrollBar_->invalidate(verticalScrollBar_->getBounds());
}

void PSampleEditController::verticalZoomChanged()
{
    updateVerticalScroll(true);
    if (levelScale_)
        levelScale_->invalidate(levelScale_->getBounds());
}

// May run before the lane content exists; viewer_ is then null and createLaneContent() supplies
// the viewer later. The outer frame is returned to the caller, while the controller keeps a
// counted pointer to the overview inside it.
UView* PSampleEditController::createOverview(const URect& rect, bool& alwaysShown, int32_t)
{
    alwaysShown = true;
    auto* frame = new UFrame(rect, 0, nullptr);
    URect inner(UFrame::kInset, UFrame::kInset, rect.getWidth() - UFrame::kInset, rect.getHeight() - UFrame::kInset);
    if (overview_) {
        overview_->setViewer(nullptr);
        overview_->release();
    }
    overview_ = new PSampleOverview(inner, clip_, viewer_, dynamic_cast<PTimeEditController*>(getController()));
    overview_->setSizeMode(kFillParent);
    overview_->retain();
    frame->addChild(overview_);
    return frame;
}

// --- Settings ----------------------------------------------------------------------------------

void PSampleEditController::initSettings()
{
    // The keys have to match those in readUnitSettings() and writeUnitSettings() letter for
    // letter, including the capitals in "Show Audio EVent". A key respelled in one place would
    // separate the stored value from its default.
    FDefaults* section = FDefaultPool::getSection(kSectionName, kSettingsVersion, true);
    if (!section)
        return;
    section->initInt("Show Loops", 0);
    section->initInt("Show Hitpoints", 0);
    section->initInt("Show Pitch Events", 0);
    section->initInt("Show Info", 1);
    section->initInt("Show Audio EVent", 1);
    section->initInt("Snap State", 0);
    section->initInt("Show Level Scale", 1);
    section->initInt("Show Zero Axis", 1);
    section->initInt("Show Half LevelAxis", 0);
    section->initInt("Level Scale Mode", 0);
    section->initDouble("Vertical Zoom", kMinVerticalZoom);
    section->initInt("Vertical Scroll", 0);
    section->initInt("Region View Width", 250);
    section->initInt("Show Regions", 0);
}

// Applies the stored settings when a window opens normally. Windows restored from a layout skip
// this and get their state from loadAttributes(). Parts that have not been built are left out.
void PSampleEditController::readUnitSettings()
{
    FDefaults* settings = getSettings();
    if (!settings)
        return;
    infoShown_ = settings->getInt("Show Info") > 0;
    // The stored number is not taken as it is: anything outside the allowed zoom range is moved to
    // the nearest limit before it reaches the viewer and the scroll calculation.
    verticalZoom_ = std::clamp(settings->getDouble("Vertical Zoom"), kMinVerticalZoom, kMaxVerticalZoom);
    // A clip without hitpoints never opens in hitpoint mode; hitpoints wait for their tools.
    if (hitpointModeValue_)
        hitpointModeValue_->setValue(0);
    if (settings->getInt("Show Audio EVent") != 0)
        getShowEventValue()->setValue(1);
    // changeValue() is used here and not setValue(), because the scale is visible after
    // construction and has to be removed through update().
    if (settings->getInt("Show Level Scale") == 0 && levelScale_)
        getLevelScaleValue()->changeValue(0);
    if (viewer_) {
        // Zoom, range and offset depend on each other in this order. With 400 pixels and two
        // channels, an offset of 200 fits at zoom 4, where the reach is 300, but not at zoom 1,
        // where it is 0.
        viewer_->setVerticalScale(verticalZoom_);
        updateVerticalScroll(false);
        if (verticalScrollBar_)
            verticalScroll_->setValue(settings->getInt("Vertical Scroll"));
        viewer_->setViewFlag(PSampleViewer::kZeroAxis, settings->getInt("Show Zero Axis") > 0);
        viewer_->setViewFlag(PSampleViewer::kHalfLevelAxis, settings->getInt("Show Half LevelAxis") > 0);
        viewer_->setDisplayOption(PSampleViewer::kShowEvent, getShowEventValue()->getValue() != 0 && event_);
    }
}

// Stores the state of those parts that exist when the window closes. An editor without a level
// scale or a viewer leaves the corresponding entries as an earlier window wrote them.
void PSampleEditController::writeUnitSettings()
{
    FDefaults* settings = getSettings();
    if (!settings)
        return;
    settings->setInt("Show Info", infoShown_ ? 1 : 0);
    settings->setInt("Show Regions", regionsShown_ ? 1 : 0);
    if (hitpointModeValue_)
        settings->setInt("Show Hitpoints", hitpointModeValue_->getValue());
    if (showEventValue_)
        settings->setInt("Show Audio EVent", showEventValue_->getValue());
    if (levelScale_) {
        settings->setInt("Level Scale Mode", levelScale_->getMode());
        settings->setInt("Show Level Scale", getLevelScaleValue()->getValue());
    }
    if (viewer_) {
        settings->setDouble("Vertical Zoom", viewer_->getVerticalScale());
        if (verticalScrollBar_)
            settings->setInt("Vertical Scroll", getVerticalScrollOffset());
        settings->setInt("Show Zero Axis", viewer_->showsZeroAxis() ? 1 : 0);
        settings->setInt("Show Half LevelAxis", viewer_->showsHalfLevelAxis() ? 1 : 0);
    }
}

// The state of one window for a stored layout, separate from the settings that new windows start
// with. Some keys differ from the settings' keys, such as "Scale Style" for "Level Scale Mode", so
// the two sets can't be exchanged.
bool PSampleEditController::saveAttributes(FAttributes& attributes)
{
    if (viewer_) {
        attributes.setInt("Show Zero Axis", viewer_->showsZeroAxis() ? 1 : 0);
        attributes.setInt("Show HalfLevel Axis", viewer_->showsHalfLevelAxis() ? 1 : 0);
        attributes.setFloat("Vertical Zoom", viewer_->getVerticalScale());
    }
    if (verticalScrollBar_)
        attributes.setInt("Vertical Scroll", getVerticalScrollOffset());
    if (levelScale_) {
        attributes.setInt("Scale Style", levelScale_->getMode());
        attributes.setInt("Scale Visible", getLevelScaleValue()->getValue());
    }
    attributes.setInt("Infoview Visible", infoShown_ ? 1 : 0);
    if (hitpointModeValue_)
        attributes.setInt("HitpointMode", hitpointModeValue_->getValue());
    MEditUnitController::saveAttributes(attributes);
    return true;
}

// Each entry is applied only if it was found, so an older or shorter record leaves the rest of the
// window as it is. The zoom is limited to the allowed range and set before the scroll offset.
bool PSampleEditController::loadAttributes(FAttributes& attributes)
{
    int32_t value = 0;
    double zoom = 0.0;
    if (viewer_) {
        if (attributes.getInt32("Show Zero Axis", value))
            viewer_->setViewFlag(PSampleViewer::kZeroAxis, value != 0);
        if (attributes.getInt32("Show HalfLevel Axis", value))
            viewer_->setViewFlag(PSampleViewer::kHalfLevelAxis, value != 0);
        if (attributes.getDouble("Vertical Zoom", zoom))
            viewer_->setVerticalScale(std::clamp(zoom, kMinVerticalZoom, kMaxVerticalZoom));
    }
    if (verticalScrollBar_ && attributes.getInt32("Vertical Scroll", value))
        verticalScroll_->changeValue(value);
    if (levelScale_ && attributes.getInt32("Scale Style", value))
        levelScale_->setMode(value);
    if (levelScale_ && attributes.getInt32("Scale Visible", value) && (value != 0) != (getLevelScaleValue()->getValue() != 0))
        getLevelScaleValue()->changeValue(value != 0 ? 1 : 0);
    // A window stored without it reopens with the information line hidden; "HitpointMode"
    // is not read back (hitpoint mode returns only through the settings).
    const bool info = attributes.getInt32("Infoview Visible", value) && value != 0;
    // The switch may be missing or may already have the wanted state, so the line is also set
    // directly afterwards. If update() has already done the work, setInfoLineShown() sees the line
    // in the right place and returns.
    if (showInfoValue_)
        showInfoValue_->changeValue(info ? 1 : 0);
    setInfoLineShown(info);
    MEditUnitController::loadAttributes(attributes);
    return true;
}

// Shows or hides the scale by adding it to or removing it from the content frame, with the
// waveform moving over to fill the gap. Whether it is visible is read from its parent, so a call
// for the present state changes nothing.
void PSampleEditController::setLevelScaleShown(bool shown)
{
    UView* scroll = viewer_ ? viewer_->getScrollView() : nullptr;
    UView* frame = scroll ? scroll->getParent() : nullptr;
    if (!levelScale_ || !frame || (levelScale_->getParent() != nullptr) == shown)
        return;
    if (shown) {
        levelScale_->setFrame(URect(0, 0, kLeftColumnWidth, scroll->getFrame().getHeight()), false);
        // The reference for the frame is taken before the insertion and returned if the frame
        // refuses the view. Without it, a later removal would use up the controller's own
        // reference.
        levelScale_->retain();
        if (!frame->insertChildShifting(levelScale_, 0, UView::kShiftTowardsEnd))
            levelScale_->release();
    } else if (frame->removeChildShifting(levelScale_, 0, UView::kShiftTowardsEnd)) {
        levelScale_->release(); // the frame's reference came back
    }
    // The corner above the scale goes and comes with it, in the content frame's parent.
    if (corner_) {
        UView* root = frame->getParent();
        if (!shown && corner_->getParent()) {
            // The area is marked for redrawing while the corner still has a parent; after
            // removeChild() there would be no parent left to ask.
            corner_->getParent()->invalidate(corner_->getFrame());
            if (corner_->getParent()->removeChild(corner_))
                corner_->release();
        } else if (shown && root && !corner_->getParent()) {
            corner_->retain();
            if (!root->addChild(corner_))
                corner_->release();
        }
    }
    // The ruler follows the waveform's left edge; this unit has moved its own views.
    if (GEditController* controller = getController()) {
        FMessage insets("WorkArea Insets");
        insets.setInt("InsetLeft", shown ? kLeftColumnWidth : 0);
        insets.setInt("InsetRight", -1);
        // The message names this unit as the sender, so that its receiver can tell the views
        // already moved here from those that still have to follow.
        insets.setObject("Sender", this, 0);
        controller->handleOwnerMessage(&insets);
    }
}

// The choice is recorded before anything else, so the menu and the stored settings reflect it even
// if the views to show it in do not exist yet.
void PSampleEditController::setInfoLineShown(bool shown)
{
    infoShown_ = shown;
    if (!infoLine_ || !viewer_)
        return;
    UView* scroll = viewer_->getScrollView();
    UView* frame = scroll ? scroll->getParent() : nullptr;
    if (!frame || (infoLine_->getParent() != nullptr) == shown)
        return;
    if (shown) {
        // The strip along the waveform's bottom; the waveform gives up its height.
        const URect below = scroll->getFrame();
        // The strip is cut from the waveform's lower edge. With the waveform ending at 300 and a
        // line height of 20 it covers 280 to 300, and the insertion then shortens the waveform by
        // the same amount.
        infoLine_->setFrame(URect(below.left, below.bottom - kInfoLineHeight, below.right, below.bottom), false);
        infoLine_->retain();
        if (!frame->insertChildShifting(infoLine_, 0, UView::kShiftVertical))
            infoLine_->release();
    } else if (frame->removeChildShifting(infoLine_, 0, UView::kShiftVertical)) {
        infoLine_->release(); // the frame's reference came back
    }
}

// Works like setInfoLineShown(), but the panel keeps the height it already has. The choice is
// recorded first, so writeUnitSettings() stores it even when the panel could not be built.
void PSampleEditController::setRegionListShown(bool shown)
{
    regionsShown_ = shown;
    if (!regionView_ || !viewer_)
        return;
    UView* scroll = viewer_->getScrollView();
    UView* frame = scroll ? scroll->getParent() : nullptr;
    if (!frame || (regionView_->getParent() != nullptr) == shown)
        return;
    if (shown) {
        // Along the waveform's bottom, above the information line; the waveform gives up
        // its height.
        const URect below = scroll->getFrame();
        const URect& panel = regionView_->getFrame();
        regionView_->setFrame(URect(below.left, below.bottom - panel.getHeight(), below.right, below.bottom), false);
        regionView_->retain();
        if (!frame->insertChildShifting(regionView_, 0, UView::kShiftVertical))
            regionView_->release();
        // Called after the panel is in the frame, since the clip or its regions may have changed
        // while the panel was hidden.
        regionView_->refresh();
    } else if (frame->removeChildShifting(regionView_, 0, UView::kShiftVertical)) {
        regionView_->release(); // the frame's reference came back
    }
}

// The frame may still hold the panel after this release, so the panel is told to forget the viewer
// first. The controller must not use its pointer any longer, hence the null.
void PSampleEditController::releaseRegionPanel()
{
    if (!regionView_)
        return;
    regionView_->setViewer(nullptr);
    regionView_->release();
    regionView_ = nullptr;
}

// The order matters: the panel object has to exist before its template is built, because
// createCustomView() makes the table only for an existing panel, and getValue() asks that panel
// for the values of its buttons.
void PSampleEditController::buildRegionPanel(const URect& rect)
{
    releaseRegionPanel();
    // Made by class name, as a window built from a stored layout makes it.
    regionView_ = static_cast<PRegionView*>(FClassRegistry::getRegistry().createObject("PRegionView"));
    if (!regionView_)
        return;
    regionView_->setViewer(viewer_);
    regionView_->setFrame(rect, false);
    regionView_->setSizeMode(kBottomStrip);
    // Null means that no table has been made yet. createCustomView() fills the member while the
    // template is built, and the test below uses it to find out whether the template contained a
    // table at all.
    regionTable_ = nullptr;
    UView* content = UIWizard::exists() ? UIWizard::instance().createView(kRegionTemplate, this) : nullptr;
    if (!content || !regionTable_) {
        // Without its table the panel has nothing to act on.
        if (content)
            content->release();
        regionTable_ = nullptr;
        releaseRegionPanel();
        return;
    }
    content->setFrame(URect(0, 0, rect.getWidth(), rect.getHeight()), false);
    content->setSizeMode(kFollowPanel);
    regionView_->addChild(content);
    // The member only carried the table from createCustomView() to this point. The panel takes it
    // over as a pointer to one of its own children, and the member is cleared for the next build.
    regionView_->setTable(regionTable_);
    regionTable_ = nullptr;
}

// --- Display toggles ---------------------------------------------------------------------------

void PSampleEditController::appendElementsMenu(UContextMenu& menu)
{
    // Lists the elements that can be switched in this window; a part that was not built gets no
    // entry. The tags are those that toggleElement() understands, and the check marks come from
    // the same state it flips.
    auto* elements = new UMenu(tr("Elements"));
    const auto item = [&](const char* title, int32_t tag, bool checked) {
        if (UMenuItem* entry = elements->appendItem(tr(title), tag, this))
            entry->setChecked(checked);
    };
    if (showEventValue_)
        item("Audio Event", kShowEventTag, showEventValue_->getValue() != 0);
    item("Info Line", kShowInfoTag, showInfoValue_ ? showInfoValue_->getValue() != 0 : infoShown_);
    if (regionView_)
        item("Regions", kShowRegionsTag, regionsShown_);
    if (levelScale_)
        item("Level Scale", kLevelScaleTag, getLevelScaleValue()->getValue() != 0);
    item("Zero Axis", kZeroAxisTag, viewer_ && viewer_->showsZeroAxis());
    item("Half Level Axis", kHalfLevelAxisTag, viewer_ && viewer_->showsHalfLevelAxis());
    menu.appendItem(UMenuItem::kSeparator, 0);
    menu.appendSubMenu(elements);
    elements->release(); // the item keeps it
}

// Elements with a switch are toggled through their value, so the tool bar's button and the check
// mark stay in step and update() does the actual work. A tag that is not one of these returns
// false.
bool PSampleEditController::toggleElement(int32_t tag)
{
    const auto toggle = [](UValue* value) {
        if (value)
            value->changeValue(value->getValue() != 0 ? 0 : 1);
    };
    switch (tag) {
    case kShowEventTag: toggle(showEventValue_); return true;
    case kShowInfoTag:
        if (showInfoValue_)
            toggle(showInfoValue_);
        else
            setInfoLineShown(!infoShown_);
        return true;
    case kLevelScaleTag: toggle(levelScale_ ? getLevelScaleValue() : nullptr); return true;
    case kShowRegionsTag: setRegionListShown(!regionsShown_); return true;
    case kZeroAxisTag:
    case kHalfLevelAxisTag: {
        if (!viewer_)
            return true;
        const uint32_t flag = tag == kZeroAxisTag ? PSampleViewer::kZeroAxis : PSampleViewer::kHalfLevelAxis;
        // The flag is a single bit in the viewer's set: it is switched on if it was clear and off
        // if it was set, and the other flags stay as they are.
        viewer_->setViewFlag(flag, (viewer_->getViewFlags() & flag) == 0);
        viewer_->invalidate(viewer_->getBounds());
        return true;
    }
    default: return false;
    }
}

// --- Preview -----------------------------------------------------------------------------------

double PSampleEditController::previewGain() const
{
    // A pool clip plays at full level. An event's volume is used as it is, but never below the
    // lowest preview gain, so an event turned all the way down is still passed on with that
    // minimum.
    if (!event_)
        return 1.0;
    return std::max(double(event_->getVolume()), kLowestPreviewGain);
}

double PSampleEditController::cursorPosition() const
{
    // In local play mode the editor's own play cursor, else the project's position.
    MTimeEditController* frame = isLocalPlayMode() ? getTimeController() : nullptr;
    return frame ? frame->getTransportPosition().convertInto(gSecondsDomain) : TGTransport::instance().getPositionSeconds();
}

int64_t PSampleEditController::cursorFrame() const
{
    // Rounds down rather than towards zero. A cursor half a frame before the clip gives -1 and not
    // 0, so previewRange() can see that it lies outside. Half a second after the origin at 48000
    // Hz gives frame 24000.
    return int64_t(std::floor((cursorPosition() - clipOrigin()) * sampleRate()));
}

// Converts the project's two locators into clip frames. The results are not limited to the clip: a
// locator before its start gives a negative frame, and one behind its end a frame beyond the
// length.
bool PSampleEditController::getLoopFrames(int64_t& start, int64_t& end) const
{
    const TGTransport& transport = TGTransport::instance();
    const double left = transport.getLeftLocator().convertInto(gSecondsDomain);
    const double right = transport.getRightLocator().convertInto(gSecondsDomain);
    start = int64_t(std::floor((left - clipOrigin()) * sampleRate()));
    end = int64_t(std::floor((right - clipOrigin()) * sampleRate()));
    return true;
}

// In local play mode the transport actions drive the preview and the cursor belongs to the editor;
// otherwise both belong to the project. Before a frame is attached, the answer depends on whether
// a pool clip is being edited.
bool PSampleEditController::isLocalPlayMode() const
{
    MTimeEditController* frame = getTimeController();
    return frame ? frame->isDetached() : isClipMode();
}

double PSampleEditController::clipOrigin() const
{
    MEditContext* context = getContext(0);
    return context ? context->getOrigin().convertInto(gSecondsDomain) : 0.0;
}

// The qualified call selects the base class's version and bypasses an override, which is what
// limits the move to this editor. Written as a normal virtual call, it could reach the project's
// transport.
void PSampleEditController::moveCursorToFrame(int64_t frame)
{
    // The editor's play cursor only: the project's transport stays where it is.
    if (MTimeEditController* controller = getTimeController())
        controller->PTimeEditController::setTransportPosition(TTime(gSecondsDomain, clipOrigin() + double(frame) / sampleRate()));
}

// Places the cursor during a preview, on idle ticks, and once more when it has ended. While
// playing, it is the start of the range plus the frames already played: 1000 + 500 gives frame
// 1500.
void PSampleEditController::followPreview(bool ended)
{
    MTimeEditController* frame = getTimeController();
    if (!frame || !previewer_)
        return;
    if (ended && !isLocalPlayMode()) {
        // The project's transport went on without the preview: the cursor shows where it is.
        const MTransportDeviceHook* device = MModelServices::instance().transportDevice;
        frame->PTimeEditController::setTransportPosition(device ? device->getDisplayedPositionTime()
                                                                : TGTransport::instance().getPosition());
        return;
    }
    double played = 0.0;
    if (ended && TransportDevice::returnsToStartOnStop()) {
        played = 0.0;
    } else if (ended && previewDeferred_) {
        // The first preview's end, or one after a click-sized selection: back to the selection.
        previewDeferred_ = false;
        int64_t start = 0, count = 0;
        if (viewer_ && viewer_->getSelectedFrames(start, count))
            moveCursorToFrame(start);
        return;
    } else {
        played = std::max(previewer_->getPosition(), 0.0);
    }
    moveCursorToFrame(previewStart_ + int64_t(played));
}

// Plays from the given project time to the clip's end. Times outside the clip need no test of
// their own: they give a negative start or a count of zero or less, which playFrames() refuses,
// and the answer is then false.
bool PSampleEditController::restartPreview(const TTime& time)
{
    if (!clip_ || !previewer_)
        return false;
    const int64_t p = int64_t((time.convertInto(gSecondsDomain) - clipOrigin()) * sampleRate());
    const int64_t count = clip_->getLength() - p;
    // The old playback's stop is not the preview's end; a restart plays once.
    restarting_ = true;
    if (previewLoopValue_ && previewLoopValue_->getValue() != 0)
        previewLoopValue_->changeValue(0);
    previewer_->setLooping(false);
    const bool played = playRange(p, count);
    // The flag has to cover the whole of playRange(), because starting anew ends the old playback
    // inside it. While it is set, previewerChanged() posts no "Post Preview", which would
    // otherwise move the cursor after the new start.
    restarting_ = false;
    return played;
}

// When looping, the selection comes first, then the loop markers, each only if it reaches the
// shortest loop length. Otherwise play runs from the cursor to the end: a cursor at 30000 in a
// clip of 100000 frames gives {30000, 70000}.
PSampleEditController::Range PSampleEditController::previewRange(int64_t clipLength, int64_t cursor, bool looping,
                                                                  bool hasSelection, int64_t selStart,
                                                                  int64_t selCount, int64_t loopStart, int64_t loopEnd)
{
    if (clipLength <= 0)
        return {};
    if (looping) {
        if (hasSelection && selCount >= kShortestLoopFrames)
            return {selStart, selCount};
        if (loopEnd - loopStart >= kShortestLoopFrames)
            return {loopStart, loopEnd - loopStart};
    }
    // A cursor before the clip, behind it or within the last few frames would leave little or
    // nothing to hear, so play starts from 0. In a clip no longer than the end zone that is the
    // case for any cursor.
    const int64_t start = cursor < 0 || cursor >= clipLength - kEndZoneFrames ? 0 : cursor;
    return {start, clipLength - start};
}

// A roll of zero or less is replaced by the default time. The range ends at the clip's end:
// position 90000 with a roll of 20000 in 100000 frames plays 10000. At the very end the count is
// 0, which performAction() rejects.
PSampleEditController::Range PSampleEditController::playFrom(int64_t position, int64_t roll, double rate,
                                                              int64_t clipLength)
{
    int64_t count = roll > 0 ? roll : int64_t(kDefaultRollSeconds * rate);
    if (position + count > clipLength)
        count = clipLength - position;
    return {position, count};
}

// Plays up to the position. If the roll reaches back before the clip, the count shrinks by the
// missing part: position 5000 with a roll of 20000 starts at -15000, which becomes start 0 and
// count 5000.
PSampleEditController::Range PSampleEditController::playTo(int64_t position, int64_t roll, double rate)
{
    int64_t count = roll > 0 ? roll : int64_t(kDefaultRollSeconds * rate);
    int64_t start = position - count;
    if (start < 0) {
        count += start;
        start = 0;
    }
    return {start, count};
}

// The common way into the previewer for normal previews and auditions. The gain is set on each
// call, as the event's volume may have changed since the last one. The start is remembered only
// after success, because followPreview() counts from it.
bool PSampleEditController::playFrames(int64_t start, int64_t count, CmObject* client)
{
    // The previewer counts frames in 32 bits: a range it cannot hold is refused, not wrapped.
    if (!previewer_ || !clip_ || !fitsPreviewer(start, count))
        return false;
    previewer_->setVolume(previewGain());
    if (!previewer_->playClip(clip_, int32_t(start), int32_t(count), client))
        return false;
    previewStart_ = start;
    return true;
}

// Names this controller as the client, which is what makes previewerChanged() and the idle
// handling treat the playback as the editor's own. The viewer marks the range only if playback
// really began.
bool PSampleEditController::playRange(int64_t start, int64_t count)
{
    if (!playFrames(start, count, this))
        return false;
    if (viewer_)
        viewer_->setPlayedRange(start, count);
    return true;
}

// Plays a range without a client, so the preview switch does not light up and the cursor does not
// follow. Looping is switched off first, as it may still be on from an earlier preview.
bool PSampleEditController::audition(int64_t start, int64_t count)
{
    if (!previewer_)
        return false;
    previewer_->setLooping(false);
    return playFrames(start, count, nullptr);
}

// Hands the whole clip to the previewer so that the scrub can move anywhere in it. Positions are
// given in the stream's own sample rate, which may differ from the project's rate used for the
// cursor.
bool PSampleEditController::beginScrub(int64_t frame)
{
    AudioStream* stream = clip_ ? clip_->getAudioStream() : nullptr;
    if (!previewer_ || !stream || stream->getSampleRate() <= 0.0)
        return false;
    previewer_->setLooping(false);
    CmIDLinkedList segments;
    collectStreamSegments(*stream, 0, clip_->getLength(), segments);
    // No client: the scrub moves the cursor itself, the preview's following stays out.
    if (!previewer_->startScrub(segments, double(frame) / stream->getSampleRate(), nullptr))
        return false;
    // Set only after the previewer has accepted the scrub; scrubTo() and endScrub() do nothing
    // without it, so the caller may call them even after a refused start.
    scrubbing_ = true;
    scrubFrame_ = frame;
    if (MTimeEditController* controller = getTimeController())
        controller->setPreviewing(true);
    moveCursorToFrame(frame);
    return true;
}

// The frame is kept as well as passed on, because endScrub() needs the last position to place the
// project's transport.
void PSampleEditController::scrubTo(int64_t frame)
{
    AudioStream* stream = clip_ ? clip_->getAudioStream() : nullptr;
    if (!scrubbing_ || !previewer_ || !stream)
        return;
    previewer_->setScrubPosition(double(frame) / stream->getSampleRate());
    scrubFrame_ = frame;
    moveCursorToFrame(frame);
}

void PSampleEditController::endScrub()
{
    if (!scrubbing_)
        return;
    scrubbing_ = false;
    if (MTimeEditController* controller = getTimeController())
        controller->setPreviewing(false);
    if (previewer_ && previewer_->isPlaying())
        previewer_->stop();
    // With the project's transport in charge, it is moved to where the scrub stopped. In local
    // mode the cursor is already there, and waiting messages are cancelled so that a late "Post
    // Preview" can't move it away.
    if (!isLocalPlayMode())
        TGTransport::instance().locate(TTime(gSecondsDomain, clipOrigin() + double(scrubFrame_) / sampleRate()));
    else if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->cancelPosted(this, nullptr);
}

// Gathers the selection, cursor and loop markers for previewRange(). Whether to loop is asked of
// the previewer, not of the switch, so the choice matches what the previewer will really do.
bool PSampleEditController::startPreview()
{
    if (!viewer_ || !clip_ || clip_->getLength() <= 0 || !previewer_)
        return false;
    int64_t selStart = 0, selCount = 0;
    const bool selected = viewer_->getSelectedFrames(selStart, selCount);
    const Range range = previewRange(clip_->getLength(), cursorFrame(), previewer_->isLooping(), selected, selStart,
                                     selCount, clip_->getMarkerPosition(PAudioClip::kLoopLeft),
                                     clip_->getMarkerPosition(PAudioClip::kLoopRight));
    return playRange(range.start, range.count);
}

// Moves the editor to another clip. The viewer changes first, because the region panel takes its
// clip from there. Passing the current clip must do nothing, since releaseClip() could otherwise
// drop the last reference to the clip about to be used.
void PSampleEditController::setClip(PAudioClip* clip)
{
    if (!clip || clip == clip_)
        return;
    if (viewer_)
        viewer_->setClip(clip);
    releaseClip();
    // Assigned between the two calls because releaseClip() clears the member and observeClip()
    // retains what it finds in it.
    clip_ = clip;
    observeClip();
    if (regionView_)
        regionView_->refresh();
    if (actionFilter_)
        actionFilter_->addClip(clip_);
    if (overview_)
        overview_->setClip(clip_);
}

// Decides after a project change whether the editor stays, moves or closes. True means that the
// change was dealt with here or by the base class, and false that the editor carries on with the
// same event. The tests run from the clip to the event and then to the part containing it.
bool PSampleEditController::updateContexts()
{
    if (!viewer_ || !event_)
        return MEditUnitController::updateContexts();
    if (event_->getClip() && event_->getClip() != clip_) {
        // Read before setClip(), so that a preview running on the old clip can be started again on
        // the new one. Playback for another client is not counted.
        const bool previewing = previewer_ && previewer_->isPlaying() && previewer_->getClient() == this;
        setClip(event_->getClip());
        if (MTimeEditController* frame = getTimeController()) {
            frame->updateWindowTitle();
            frame->updateRange(true);
            frame->fitRangeIfSmaller();
        }
        if (previewing && previewValue_) {
            // First quietly off, then on with a notice: the second call is then a real change from
            // 0 to 1, and update() starts the preview with the new clip.
            previewValue_->setValue(0);
            previewValue_->changeValue(1);
        }
        return true;
    }
    MEditContext* context = getContext(0);
    MEditContext* parent = context ? context->getParent() : nullptr;
    std::vector<MEvent*> replacements;
    if (!event_->getParentNode() && parent &&
        (MReplaceCommand::findReplacements(event_, replacements) || reportsChange(parent->getNode()))) {
        // Taken out of the project: the first replacement of the same kind still in it takes
        // the editor along (one editor follows one event, also when a split made two).
        for (MEvent* replacement : replacements)
            if (std::strcmp(replacement->getClassName(), event_->getClassName()) == 0 && replacement->getParentNode()) {
                rebindEvent(static_cast<MAudioEvent*>(replacement), parent);
                return true;
            }
        closeWindow();
        return true;
    }
    // The part that showed the event no longer places its content (deleted, or given a copy of
    // its own): another part placing the same content that an editor holds takes the editor;
    // with none, the window closes.
    if (parent && event_->getParentNode() && !placesNode(parent->getEvent(), event_->getParentNode())) {
        if (MEditContext* other = findPlacingContext(event_->getParentNode())) {
            rebindEvent(event_, other);
            attachToHolderOf(other);
            return true;
        }
        closeWindow();
        return true;
    }
    // A part that no longer lies in the project closes the window (the base's check).
    if (MEditUnitController::updateContexts()) {
        // The base class may have exchanged the contexts while handling the change, so event_ and
        // the clip are brought into line with the first context before anything else uses them.
        syncEventToContext();
        return true;
    }
    // The event moved or was trimmed in the project: its shading and flags follow.
    if (viewer_->isElementShown(PSampleViewer::kEventElement, event_)) {
        viewer_->invalidate(viewer_->getBounds());
        if (overview_)
            overview_->invalidate(overview_->getBounds());
    }
    return false;
}

bool PSampleEditController::placesNode(const MEvent* part, const MDataNode* node)
{
    // A track or part event places its node while it lies in the project; the root has no
    // parent node but places the tracks.
    return part && node && part->getNode() == node && (part->getParentNode() || part == part->getRoot());
}

// Goes through the events that use the node and returns the first context an editor holds for one
// that still places it. Null means that no open editor can take this one over.
MEditContext* PSampleEditController::findPlacingContext(const MDataNode* node)
{
    if (!node)
        return nullptr;
    for (MEvent* user : node->getUserEvents()) {
        std::vector<MEditContext*> contexts;
        if (placesNode(user, node) && MEditContext::collectForEvent(user, contexts))
            return contexts.front();
    }
    return nullptr;
}

void PSampleEditController::attachToHolderOf(MEditContext* context)
{
    // Opened from the editor of the part that went, the window would close with that one's.
    GEditController* controller = getController();
    UWindow* window = controller ? controller->getWindow() : nullptr;
    UWindow* home = window ? window->getParentWindow() : nullptr;
    if (!home)
        return;
    UDesktop* desktop = UDesktop::getDesktop();
    std::vector<UWindow*> windows;
    if (desktop)
        desktop->collectWindows("UWindow", windows);
    for (UWindow* candidate : windows) {
        UWindowOwner* owner = candidate == window ? nullptr : candidate->getOwner();
        auto* frame = owner ? dynamic_cast<MTimeEditController*>(owner->getOwnerObject()) : nullptr;
        // The loop doesn't start for windows whose owner is not a time editor, and the window
        // being moved was already excluded above. The first editor that holds the context takes
        // the window, unless it is the present parent.
        for (int32_t i = 0; frame && i < frame->countUnits(); ++i) {
            auto* unit = dynamic_cast<MEditUnitController*>(frame->getUnit(i));
            if (unit && unit->getOwnContexts().containsIdentical(context)) {
                if (candidate != home)
                    candidate->attachWindow(window);
                return;
            }
        }
    }
    // No editor shows the part: the window stands on its own.
    home->detachWindow(window);
}

void PSampleEditController::syncEventToContext()
{
    MEditContext* context = getContext(0);
    auto* event = context ? dynamic_cast<MAudioEvent*>(context->getEvent()) : nullptr;
    if (event && event != event_) {
        event_ = event;
        if (event_->getClip() && event_->getClip() != clip_)
            setClip(event_->getClip());
    }
}

// Moves the editor to another event under the given parent context and returns the context now in
// use. The clip changes with the event if the event has one.
MEditContext* PSampleEditController::rebindEvent(MAudioEvent* event, MEditContext* parent)
{
    MEditContext* old = getContext(0);
    // The old event may go with its context: the pointer moves first.
    event_ = event;
    auto* fresh = new MEditContext(parent, event);
    // The new context is added before the old one is removed, so the editor is never without one
    // in between. The local reference from new lasts until after update(), which still uses the
    // object.
    addContext(fresh);
    if (old)
        removeContext(old);
    if (event->getClip())
        setClip(event->getClip());
    if (viewer_)
        viewer_->invalidate(viewer_->getBounds());
    update(fresh, 1);
    fresh->release();
    if (MTimeEditController* frame = getTimeController()) {
        frame->refreshUnits();
        frame->updateWindowTitle();
    }
    return getContext(0);
}

// Lets an open event editor follow the selection in another view of the same project when editors
// are linked. 0 leaves the message to the base class, while 1 settles it here, also when the
// selection offers no other audio event.
int32_t PSampleEditController::followLinkedSelection(FMessage* message)
{
    CmObject* initiator = message->getObject("Initiator");
    CmObject* model = message->getObject("Model");
    if (!initiator || !model || model != static_cast<CmObject*>(getRoot()) || !MEditContextHolder::isLinkEditors() ||
        !event_)
        return 0;
    auto* view = dynamic_cast<MTimeView*>(initiator);
    GSelection* selection = view ? view->getSelection() : nullptr;
    if (!selection)
        return 0;
    // The first other audio event the view selected.
    MAudioEvent* next = nullptr;
    CmIterator* iterator = selection->newIterator();
    while (CmObject* object = iterator ? iterator->next() : nullptr) {
        auto* audio = dynamic_cast<MAudioEvent*>(object);
        if (audio && audio != event_ && audio->getClip()) {
            next = audio;
            break;
        }
    }
    delete iterator;
    // The new event is shown under the context in which the other view holds it, so its position
    // is right even if the same content is placed more than once.
    MEditContext* holder = next ? view->findContext(next) : nullptr;
    if (!holder || !getContext(0))
        return 1;
    rebindEvent(next, holder);
    if (MTimeEditController* frame = getTimeController())
        frame->updateRange(true);
    zoomToEvent(false);
    return 1;
}

// As a query it reports only whether there is an event, a parent context and a frame to zoom. The
// parent context converts the event's edges, since they are stored relative to the part that
// contains it.
bool PSampleEditController::zoomToEvent(bool query)
{
    MEditContext* context = getContext(0);
    MEditContext* parent = context ? context->getParent() : nullptr;
    MTimeEditController* frame = getTimeController();
    if (!event_ || !parent || !frame)
        return false;
    if (query)
        return true;
    return frame->zoomToRange(TTime(gSecondsDomain, parent->eventStartToGlobal(event_)),
                              TTime(gSecondsDomain, parent->eventEndToGlobal(event_)), true, true);
}

// Closing is not refused, but a running preview is switched off first through its switch. update()
// then stops the previewer if it plays for this editor.
bool PSampleEditController::canClose()
{
    if (previewer_ && previewer_->isPlaying() && previewValue_)
        previewValue_->changeValue(0);
    return true;
}

// The close is posted and not carried out here, because callers are in the middle of update() or
// updateContexts(), and closing may destroy this controller. Messages already waiting for it are
// dropped first.
void PSampleEditController::closeWindow()
{
    FMessenger* messenger = FMessenger::getMessenger();
    GEditController* controller = getController();
    UWindow* window = controller ? controller->getWindow() : nullptr;
    if (!messenger || !window)
        return;
    messenger->cancelPosted(this, nullptr);
    messenger->post(window, new FMessage("closeWindow"));
}

// Brings the editor in line with the previewer, which other parts of the program may use too. The
// switches are set with setValue(), since a notice from here would make update() start or stop the
// playback again.
void PSampleEditController::previewerChanged()
{
    if (!previewer_)
        return;
    const bool ours = previewer_->getClient() == static_cast<CmObject*>(this);
    UController* events = UController::getController();
    if (previewer_->isPlaying() && ours) {
        // The flag keeps the controller from being registered twice when the previewer reports
        // several changes during one playback. It is cleared together with the registration.
        if (events && !idleReceiver_) {
            events->addIdleReceiver(this);
            idleReceiver_ = true;
        }
        if (previewValue_)
            previewValue_->setValue(1);
    } else if (!previewer_->isPlaying()) {
        // The end is posted so that the cursor moves after the previewer has finished its notices.
        // A restart is left out, because there the old playback only makes room for the new one.
        if (ours && !restarting_)
            if (FMessenger* messenger = FMessenger::getMessenger())
                messenger->post(this, new FMessage("Post Preview"));
        if (events && idleReceiver_) {
            events->removeIdleReceiver(this);
            idleReceiver_ = false;
        }
        if (previewValue_)
            previewValue_->setValue(0);
        if (ours && viewer_)
            viewer_->clearPlayedRange();
    }
    if (previewLoopValue_)
        previewLoopValue_->setValue(previewer_->isLooping() ? 1 : 0);
}

// Finds out by comparing the sender with the members what has changed. Branches for the editor's
// own objects return at once, and what remains, including the project's own notices, goes on to
// the base class.
void PSampleEditController::update(CmObject* sender, int32_t hint)
{
    // A value being destroyed must not be taken for a user's change, or the branches below would
    // read it and act on it.
    if (hint == UValue::kHintDestroyed && dynamic_cast<UValue*>(sender)) {
        MEditUnitController::update(sender, hint);
        return;
    }
    if (auto* marker = dynamic_cast<TTimeValue*>(sender);
        marker && marker->getOwner() == this && (marker->getTag() == kLoopStartTag || marker->getTag() == kLoopEndTag)) {
        loopMarkerMoved(marker);
        return;
    }
    if (sender && sender == previewValue_) {
        // If no playback could be started, the switch is set back quietly so that the button does
        // not stay lit. Switching off stops the previewer only if it is playing for this editor.
        if (previewValue_->getValue() != 0) {
            if (!startPreview())
                previewValue_->setValue(0);
        } else if (previewer_ && previewer_->isPlaying() && previewer_->getClient() == this) {
            previewer_->stop();
        }
        return;
    }
    if (sender && sender == previewLoopValue_) {
        if (previewer_) {
            const bool loop = previewLoopValue_->getValue() != 0;
            previewer_->setLooping(loop);
            if (loop && previewer_->isPlaying() && previewValue_)
                previewValue_->changeValue(1);
        }
        return;
    }
    if (sender && sender == showEventValue_) {
        if (viewer_)
            viewer_->setDisplayOption(PSampleViewer::kShowEvent, showEventValue_->getValue() != 0 && event_);
        // The overview shades and flags the event only while the viewer shows it.
        if (overview_)
            overview_->invalidate(overview_->getBounds());
        return;
    }
    if (sender && sender == showInfoValue_) {
        setInfoLineShown(showInfoValue_->getValue() != 0);
        return;
    }
    if (sender && sender == levelScaleValue_) {
        setLevelScaleShown(levelScaleValue_->getValue() != 0);
        return;
    }
    if (sender && sender == static_cast<CmObject*>(verticalScroll_)) {
        if (viewer_)
            viewer_->invalidate(viewer_->getBounds());
        if (levelScale_)
            levelScale_->invalidate(levelScale_->getBounds());
        return;
    }
    if (sender && sender == hitpointModeValue_) {
        setHitpointMode(hitpointModeValue_->getValue() != 0);
        if (viewer_)
            viewer_->setDisplayOption(PSampleViewer::kShowHitpoints, hitpointModeValue_->getValue() != 0);
        return;
    }
    if (sender && sender == static_cast<CmObject*>(previewer_)) {
        previewerChanged();
        return;
    }
    if (pool_ && sender && sender == static_cast<CmObject*>(pool_->getTree())) {
        // A tree being destroyed is asked nothing.
        if (hint != 2 && clip_ && !pool_->getTree()->findEntry(clip_))
            closeWindow();
        return;
    }
    // The controller is registered with the clip and hands its notice on to the viewer, the
    // hitpoint controls and the selection values. The overview gets a more precise call, because
    // redrawing all its columns is more work.
    if (sender && sender == static_cast<CmObject*>(clip_)) {
        if (viewer_)
            viewer_->update(sender, hint);
        if (hitpointControls_)
            hitpointControls_->update(sender, hint);
        if (selectionValues_)
            selectionValues_->update(sender, hint);
        if (infoLine_)
            infoLine_->invalidate(infoLine_->getBounds());
        if (overview_) {
            const uint32_t flags = clip_->getChangeFlags();
            int64_t first = 0, count = 0;
            // Without a range (the image's worker finished, the length changed) the cached
            // columns may all be stale.
            if ((flags & PAudioClip::kChangedAudioLength) || !clip_->getChangedRange(first, count)) {
                // New audio or a new image makes the overview's cached columns useless, so they
                // are rebuilt; for other changes a redraw is enough. With a known range, first
                // 1000 and count 500 refresh frames 1000 to 1500, and the last argument tells
                // whether the audio image there is stale too.
                if (flags & (PAudioClip::kChangedAudioLength | PAudioClip::kChangedAudioRange | PAudioClip::kChangedWaveform))
                    overview_->waveformChanged();
                else
                    overview_->invalidate(overview_->getBounds());
            }
            else if (flags & (PAudioClip::kChangedAudioRange | PAudioClip::kChangedWaveform | PAudioClip::kChangedClipEvents))
                overview_->clipChanged(first, first + count,
                                       (flags & (PAudioClip::kChangedAudioRange | PAudioClip::kChangedWaveform)) != 0);
        }
        return;
    }
    // The project told its views of a change: a new sample rate re-times the editor.
    if (sender && sender == static_cast<CmObject*>(getRoot()))
        followSampleRate();
    MEditUnitController::update(sender, hint);
}

// Handles both the query, which asks if an action is available, and its execution. An answer of 0
// passes the message to the base class, while any other answer settles it in handleMessage().
int32_t PSampleEditController::performAction(FMessage* message, bool query)
{
    auto* action = dynamic_cast<GAction*>(message->getObject("Action"));
    if (!action)
        return 0;
    const bool local = isLocalPlayMode();
    // A pool clip's editor inserts its clip into the project as the pool does its selection.
    for (const char* name : {"Insert into Project at Cursor", "Insert into Project at Origin",
                             "Insert into Project at Timecode Position"})
        if (action->is("Media", name)) {
            // Only a pool clip's editor in local play mode with a known pool can insert its clip.
            // An event's clip is already in the project, so there the action is left to others.
            if (event_ || !local || !pool_ || !clip_)
                return 0;
            return pool_->insertIntoProject(action, {clip_}, query);
        }
    if (action->is("Zoom", "Zoom to Event"))
        return zoomToEvent(query) ? 1 : -1;
    if (action->is("Transport", "StartStop Preview")) {
        if (!query)
            getPreviewValue()->changeValue(getPreviewValue()->getValue() ? 0 : 1);
        return 1;
    }
    int64_t selStart = 0, selCount = 0;
    const bool selected = viewer_ && viewer_->getSelectedFrames(selStart, selCount);
    struct Roll {
        const char* name;
        bool fromEnd;
        bool after;
    };
    // The first flag chooses the edge of the selection and the second the direction, so one loop
    // serves all four actions. For a selection from 1000 with 500 frames, "Play to Selection End"
    // uses position 1500.
    static constexpr Roll kRolls[] = {{"Play from Selection Start", false, true},
                                      {"Play from Selection End", true, true},
                                      {"Play to Selection Start", false, false},
                                      {"Play to Selection End", true, false}};
    for (const Roll& roll : kRolls)
        if (action->is("Transport", roll.name)) {
            if (!selected)
                return -1;
            if (query)
                return 1;
            const int64_t p = roll.fromEnd ? selStart + selCount : selStart;
            MTransportDeviceHook* device = MModelServices::instance().transportDevice;
            const TTime rollTime = device ? (roll.after ? device->getPostrollTime() : device->getPrerollTime()) : TTime();
            // The post-roll or pre-roll time becomes a number of frames: 1 s at 48000 Hz gives
            // 48000. For "play to" position 1500, playTo() shortens this to start 0 and count
            // 1500. A time of 0 selects the default roll.
            const int64_t frames = int64_t(rollTime.convertInto(gSecondsDomain) * sampleRate());
            const Range range =
                roll.after ? playFrom(p, frames, sampleRate(), clip_ ? clip_->getLength() : 0) : playTo(p, frames, sampleRate());
            if (range.count <= 0)
                return -1;
            return playRange(range.start, range.count) ? 1 : -1;
        }
    for (const bool loop : {false, true})
        if (action->is("Transport", loop ? "Loop Selection" : "Play Selection Range")) {
            if (query)
                return selected ? 1 : -1;
            if (previewer_ && previewer_->isPlaying())
                previewer_->stop();
            else if (selected && previewer_) {
                previewer_->setLooping(loop);
                playRange(selStart, selCount);
            }
            return -1;
        }
    // From here on the transport's own commands are taken over only in local play mode. A query
    // still answers 0, so the base class decides whether the command is available, but its
    // execution controls the preview.
    if (local && action->is("Transport", "Start")) {
        if (query)
            return 0;
        // A click-sized selection elsewhere while the preview plays: the cursor goes there.
        if (previewer_ && previewer_->isPlaying() && selected && selCount < kShortestLoopFrames && selStart != previewStart_)
            moveCursorToFrame(selStart);
        getPreviewValue()->changeValue(1);
        return 1;
    }
    if (local && action->is("Transport", "Return to Zero")) {
        if (query)
            return 0;
        if (MTimeEditController* frame = getTimeController())
            frame->PTimeEditController::setTransportPosition(TTime(gSecondsDomain, 0.0));
        return 1;
    }
    if (local && action->is("Transport", "Stop")) {
        if (query)
            return 0;
        getPreviewValue()->changeValue(0);
        return 1;
    }
    if (local && action->is("Transport", "StartStop")) {
        if (query)
            return 0;
        getPreviewValue()->changeValue(getPreviewValue()->getValue() ? 0 : 1);
        return 1;
    }
    return 0;
}

// Messages dealt with here get an answer and return true. The open, close and menu messages are
// acted on and still reach the base class at the end.
bool PSampleEditController::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    // Both the clip and the event count as this editor's model, so a search for either one
    // recognises the window.
    if (message->is("ModelCompare")) {
        CmObject* model = message->getObject("Model");
        const bool ours = model && (model == static_cast<CmObject*>(clip_) || model == static_cast<CmObject*>(event_));
        setMessageAnswer(message, ours ? 1 : 0);
        return ours;
    }
    // The idle tick moves the cursor along with the editor's own preview. It returns false so that
    // the tick is not used up here.
    if (message->isID(kIdleMessage)) {
        if (previewer_ && previewer_->isPlaying() && previewer_->getClient() == this)
            followPreview(false);
        return false;
    }
    // Posted by previewerChanged() when the editor's own playback has ended. The mark for the
    // played range is removed before the cursor gets its final place.
    if (message->is("Post Preview")) {
        if (viewer_)
            viewer_->clearPlayedRange();
        followPreview(true);
        return true;
    }
    if (message->is("RestartPreview")) {
        auto* time = dynamic_cast<TTime*>(message->getObject("Time"));
        setMessageAnswer(message, time && restartPreview(*time) ? 1 : -1);
        return true;
    }
    if (message->is("Selection Changed")) {
        if (const int32_t answer = followLinkedSelection(message)) {
            setMessageAnswer(message, answer);
            return true;
        }
        return MEditUnitController::handleMessage(message);
    }
    if (message->isID(kContextMenu)) {
        // The base class fills the menu first, so the "Elements" submenu with its separator comes
        // after the general entries.
        MEditUnitController::handleMessage(message);
        if (auto* menu = dynamic_cast<UContextMenu*>(message->getObject("ContextMenu")))
            appendElementsMenu(*menu);
        setMessageAnswer(message, 1);
        return true;
    }
    if (message->isID(UController::kMenuCommandMessage))
        toggleElement(message->getInt("Tag"));
    // The frame has read its settings: the editor's own follow.
    if (message->is("Before Open") && !UWindowManager::isLayoutInProgress())
        readUnitSettings();
    if (message->is("Before Close"))
        writeUnitSettings();
    const bool query = message->isID(kQueryMessage);
    if (query || message->isID(kPerformMessage))
        if (const int32_t answer = performAction(message, query)) {
            setMessageAnswer(message, answer);
            return true;
        }
    return MEditUnitController::handleMessage(message);
}

// --- Opening -----------------------------------------------------------------------------------

bool canEditClip(PAudioClip* clip)
{
    // Decides whether a clip can be opened at all: it needs frames, a file status of 1 and a
    // stream that does not loop. A null clip is refused, so callers can pass the result of a
    // failed cast.
    if (!clip)
        return false;
    AudioStream* stream = clip->getAudioStream();
    if (stream && stream->isLooping())
        return false;
    return clip->getLength() > 0 && clip->getFileStatus() == 1;
}

URect sampleEditorRect(const URect& available)
{
    // Leaves a sixteenth free at each side and a fifth above and below. An area of 1600 by 1000 at
    // the origin gives a window from 100 to 1500 across and from 200 to 800 down.
    const int32_t dx = available.getWidth() / 16, dy = available.getHeight() / 5;
    return URect(available.left + dx, available.top + dy, available.right - dx, available.bottom - dy);
}

UWindow* findSampleEditorWindow(CmObject* model)
{
    UDesktop* desktop = UDesktop::getDesktop();
    return desktop && model ? desktop->findWindowForModel("UWindow", model) : nullptr;
}

namespace {

// Takes over the caller's reference to the unit: the controller holds it after addUnit(), and the
// local reference is released. The caller must not use its pointer afterwards.
UWindow* openWindow(PSampleEditController* unit)
{
    auto* controller = new MTimeEditController();
    // The editor shows an information line of its own, under the waveform.
    controller->setStateBits(PTimeEditController::kNoInfoLine, true);
    MRoot* root = unit->getRoot();
    if (GActionProcessor* processor = root ? root->getActionProcessor() : nullptr)
    {
        auto* filter = new SampleEditActionFilter(unit->getClip(), unit->getEvent());
        // The unit gets the filter as well as the processor does, so that setClip() can tell it
        // about a clip the editor moves to later.
        unit->setActionFilter(filter);
        controller->installActionProcessor(new GFilteredActionProcessor(processor, filter));
    }
    controller->addUnit(unit);
    unit->release();
    UWindow* window = controller->createWindow(sampleEditorRect(UDesktop::getAvailableRect()), 0);
    controller->release();
    return window;
}

UWindow* openClipEditorFactory(CmObject* clip, CmObject* context) { return openClipEditor(clip, context); }

} // namespace

// Keeps to one window per clip: an open one comes to the front and is returned. An object that is
// not an audio clip becomes null in the cast and is refused by canEditClip().
UWindow* openClipEditor(CmObject* object, CmObject* context)
{
    auto* clip = dynamic_cast<PAudioClip*>(object);
    if (!canEditClip(clip))
        return nullptr;
    if (UWindow* open = findSampleEditorWindow(clip)) {
        open->bringToFront();
        return open;
    }
    return openWindow(new PSampleEditController(clip, dynamic_cast<MEditContext*>(context)));
}

// Searches from the end, so the constructor added last is found if there are several. Null means
// that none has been registered yet.
PSampleEditorConstructor* PSampleEditorConstructor::getInstance()
{
    CmArray& registry = getRegistry();
    for (int32_t i = registry.getCount() - 1; i >= 0; --i)
        if (auto* found = dynamic_cast<PSampleEditorConstructor*>(registry.at(i)))
            return found;
    return nullptr;
}

bool PSampleEditorConstructor::acceptsEvent(MEvent* event) { return dynamic_cast<MAudioEvent*>(event) != nullptr; }

// Opens windows for a selection of events and adds the new ones to the list. The answer is true
// only if at least one was created; bringing existing windows to the front does not count.
bool PSampleEditorConstructor::openEditor(const CmContainer& contexts, CmLinkedList& windows)
{
    CmArray handled(0, 10);
    handled.setOwnershipMode(CmContainer::kModeShared);
    bool created = false;
    for (int32_t i = 0; i < contexts.getCount(); ++i) {
        auto* context = dynamic_cast<MEditContext*>(contexts.at(i));
        auto* event = context ? dynamic_cast<MAudioEvent*>(context->getEvent()) : nullptr;
        PAudioClip* clip = event ? event->getClip() : nullptr;
        // Events that share a clip get one editor, for the first of them in the selection. Two
        // events on one clip and a third on another therefore open at most two windows.
        if (!clip || handled.containsIdentical(clip))
            continue;
        handled.add(clip);
        // An open window is looked for before canEditClip() is asked, so it can be brought to the
        // front even if its clip could not be opened again now.
        if (UWindow* open = findSampleEditorWindow(clip)) {
            open->bringToFront();
            continue;
        }
        if (!canEditClip(clip))
            continue;
        if (UWindow* window = openWindow(new PSampleEditController(event, context))) {
            windows.add(window);
            created = true;
        }
    }
    return created;
}

// --- Registration ------------------------------------------------------------------------------

namespace {

// Makes the editor known as the view for pool clips, as the editor for audio events and as a
// window that layouts can restore. It can run more than once; the factory is then reused and filed
// again if the window manager no longer has it.
bool startup()
{
    FComponentManager::registerViewComponent("PAudioClip", "Editor Window", "Audio Clip Editor",
                                             [](CmObject* data, CmObject* parent) -> CmObject* {
                                                 return openClipEditorFactory(data, parent);
                                             });
    auto* constructor = new PSampleEditorConstructor();
    MEditorConstructor::addToRegistry(constructor);
    // Window layouts store the editor's windows under "PSampleEditor": an event's reopens
    // through the constructor filed last, a pool clip's by its pool and place. One factory
    // for the program's life.
    static MSEFactory* factory = nullptr;
    if (!factory)
        factory = new MSEFactory(PSampleEditController::kSectionName);
    else if (UWindowManager* windows = UWindowManager::getInstance();
             !windows->findFactoryById(PSampleEditController::kSectionName))
        windows->addFactory(factory);
    // The factory may come from an earlier run, so it is pointed at the constructor that was just
    // registered.
    factory->setConstructor(constructor);
    return true;
}

} // namespace

void registerSampleEditControllerClasses()
{
    registerClass<PSampleEditController>(MEditUnitController::classRecord(),
                                         &createDefaultInstance<PSampleEditController>);
    registerClass<PSampleEditorConstructor>(MEditorConstructor::classRecord(),
                                            &createDefaultInstance<PSampleEditorConstructor>);
}

void registerSampleEditorHook()
{
    // Being local statics, the two hooks are created once, however often this function is called.
    // initSettings() returns nothing, so the comma expression in the second hook supplies the true
    // that reports success.
    static FInitializer start(&startup, "PSampleEditController");
    // The settings' defaults go into each program's own settings.
    static FInitializer settings([] { return PSampleEditController::initSettings(), true; },
                                 "PSampleEditController Settings", "PSampleEditController", FHookScope::kProgram);
}

} // namespace lumetra
