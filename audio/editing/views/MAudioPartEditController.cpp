/*
 * Runs the editor unit for an audio part: it builds the lane view, keeps the view's zoom, scroll
 * and snap settings, and auditions the part through a previewer looked up in the studio. A
 * "Preview" message leads through startPreview() and collectPart() to the previewer, whose change
 * notices return through update() and set the parent controller's controls. The speaker and scrub
 * tools use the same previewer, so its client decides whose playback it is. previewOrigin_ ties
 * them together: it is the global second at which the previewer's position zero lies, and it
 * places the cursor during playback. startup() files the constructor and window factory through
 * which such editors open.
 */
#include "audio/editing/views/MAudioPartEditController.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "audio/clips/PAudioClip.h"
#include "audio/editing/MAudioPartEvent.h"
#include "audio/editing/MAudioPlayer.h"
#include "audio/editing/views/PAudioPartViewer.h"
#include "devices/core/PStudio.h"
#include "editors/eventframework/MEventImage.h"
#include "editors/eventframework/MTimeEditController.h"
#include "editors/eventframework/MTimeView.h"
#include "editors/eventframework/MTimeEditorConstructor.h"
#include "editors/eventframework/MWindowFactory.h"
#include "editors/eventframework/PSnapper.h"
#include "editors/timeview/PColorController.h"
#include "editors/timeview/PRangeSelectTool.h"
#include "editors/timeview/PRangeSelection.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/timeview/PTimeScaleValues.h"
#include "editors/tracklist/tools/PEraseTool.h"
#include "editors/tracklist/tools/PMuteTool.h"
#include "editors/tracklist/tools/PNudgePalette.h"
#include "editors/tracklist/tools/PScrubTool.h"
#include "editors/tracklist/tools/PSpeakerTool.h"
#include "editors/tracklist/tools/PSplitTool.h"
#include "editors/tracklist/tools/PZoomTool.h"
#include "foundation/containers/CmArray.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/CmStr.h"
#include "foundation/text/UTranslatedString.h"
#include "foundation/text/UTranslator.h"
#include "framework/GAction.h"
#include "framework/GCommand.h"
#include "framework/GSelection.h"
#include "framework/editors/GTool.h"
#include "framework/editors/GToolButton.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "midi/setup/MQuantizePresetValue.h"
#include "model/MRoot.h"
#include "model/PPreviewer.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/attributes/FAttributes.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "transport/TGTransport.h"
#include "ui/controls/UScale.h"
#include "ui/draw/UColorSet.h"
#include "ui/controls/UScrollView.h"
#include "ui/controls/USlider.h"
#include "ui/controls/UToolBar.h"
#include "ui/controls/UValue.h"
#include "ui/skin/UIViewElement.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UWindowManager.h"

namespace lumetra {

namespace {

UTranslatedString gTitle{"Audio Part Editor: "};
// One selector serves every controller in the program. While it is null, findSelectedInPool()
// still opens the pool but selects nothing there.
MAudioPartEditController::PoolSelector gPoolSelector = nullptr;

// The scroll frame: a vertical bar with the zoom slider.
constexpr int32_t kScrollOptions = PTimeEditController::kVerticalScrollBar | PTimeEditController::kVerticalZoomSlider;

// One entry of the select tool's option list: the name is translated before display, and a null
// picture means that no bitmap is looked up.
struct ToolOption {
    int32_t tag;
    const char* name;
    const char* picture;
};
constexpr ToolOption kSizingModes[] = {
    {0, "Normal Sizing", nullptr},
    {1, "Sizing Moves Contents", "bmSizingMoveContextsMode"},
    {2, "Sizing Applies Time Stretch", "bmTimeStrechTool"},
};

// The viewer's range selection: its start and end in global seconds.
bool selectedRange(PAudioPartViewer* viewer, double& start, double& end)
{
    // Without a viewer or a range selection the answer is false, and startPreview() then goes by
    // the transport position instead.
    GSelection* selection = viewer ? viewer->getSelection() : nullptr;
    // The kind is compared before the static_cast, which is valid only for a PRangeSelection; a
    // list selection leaves here.
    if (!selection || selection->getKind() != PRangeSelection::kKind ||
        static_cast<PRangeSelection*>(selection)->isEmptyRange())
        return false;
    TTime from(gSecondsDomain, 0.0), to(gSecondsDomain, 0.0);
    if (!viewer->getObjectRange(selection, from, to))
        return false;
    start = from.convertInto(gSecondsDomain);
    end = to.convertInto(gSecondsDomain);
    // A range without length counts as no range, although start and end have been written by then.
    return end > start;
}

// The zoom slider the scroll frame put into the view or beside it.
USlider* findSlider(UView* view)
{
    // The first USlider found is returned. With none, the result is null and createLaneContent()
    // leaves the lane zoom unconnected to a slider.
    std::vector<UView*> children;
    view->getChildren(children);
    if (UView* parent = view->getParent())
        parent->getChildren(children);
    for (UView* child : children)
        if (auto* slider = dynamic_cast<USlider*>(child))
            return slider;
    return nullptr;
}

} // namespace

// Used by the class registry, which creates instances without arguments; createUnit() goes through
// the constructor with contexts. Both share init() so that the options are the same either way.
MAudioPartEditController::MAudioPartEditController() { init(); }

MAudioPartEditController::MAudioPartEditController(const CmLinkedList& contexts) : MEditUnitController(contexts)
{
    init();
}

// The new bits are added to the options the base class has already set, rather than replacing
// them.
void MAudioPartEditController::init() { setOptions(getOptions() | kAllowsBarsBeatsRuler | kStandardLayout); }

MAudioPartEditController::~MAudioPartEditController()
{
    if (PPreviewer* previewer = previewer_) {
        // The member is cleared before stop(), so a change notice sent while stopping no longer
        // matches previewer_ in update() and cannot drive the parent's controls from a
        // half-destroyed object.
        previewer_ = nullptr;
        // Playback is stopped only if this editor started it; another client's preview goes on.
        if (previewer->isPlaying() && previewer->getClient() == this)
            previewer->stop();
        previewer->removeDependent(this);
        previewer->release();
    }
    if (viewer_) {
        // Others may still hold the viewer after the release, so its link back to this controller
        // is cut first.
        viewer_->forgetOwner();
        viewer_->release();
    }
    // These members are created on demand, so each may still be null here. The casts give the list
    // one element type.
    for (FShared* value : {static_cast<FShared*>(laneScale_), static_cast<FShared*>(dataZoom_),
                           static_cast<FShared*>(snapper_), static_cast<FShared*>(colorMenu_),
                           static_cast<FShared*>(quantizeChoice_)})
        if (value)
            value->release();
}

// Walks the contexts up to the first null one and skips those whose event is not an audio part.
// The out parameter is written only on success, which is why callers start it at null.
MAudioPartEvent* MAudioPartEditController::firstPart(MEditContext** out) const
{
    for (int32_t i = 0; MEditContext* context = getContext(i); ++i)
        if (auto* part = dynamic_cast<MAudioPartEvent*>(context->getEvent())) {
            if (out)
                *out = context;
            return part;
        }
    return nullptr;
}

// Mind the parameter order: height comes first, then width.
bool MAudioPartEditController::getMinimumSize(int32_t& height, int32_t& width)
{
    height = kMinimumHeight;
    width = kMinimumWidth;
    return true;
}

UView* MAudioPartEditController::createToolBar(const URect& rect)
{ return createSkinToolBar(kToolBarTemplate, rect); }

bool MAudioPartEditController::getTitle(CmStr& text)
{
    text = gTitle.getText();
    if (MAudioPartEvent* part = firstPart())
        text.append(part->getName());
    return true;
}

// The same section name and version are used in initSettings(); if they differed, the defaults
// would go into a section this editor does not read.
bool MAudioPartEditController::getSettingsName(CmStr& name, int32_t& version)
{
    name = kSectionName;
    version = kSettingsVersion;
    return true;
}

bool MAudioPartEditController::getEditorIdentifier(CmStr& text) const
{
    text = kEditorIdentifier;
    return true;
}

// Resolves a control name from the skin to its value object, or to null for an unknown name. The
// colour and quantize values are created on first request and kept until the destructor, so
// repeated requests share one object.
UValue* MAudioPartEditController::getValue(const char* name)
{
    if (!name)
        return nullptr;
    if (std::strcmp(name, "audioSnapButton") == 0)
        return PSnapper::getZeroCrossingValue();
    if (std::strcmp(name, "scaleSnap") == 0) {
        MTimeEditController* parent = getTimeController();
        // This value belongs to the parent's time scale, so it is neither kept nor released here.
        return parent && parent->getTimeScale() ? parent->getTimeScale()->getSnapValue() : nullptr;
    }
    if (std::strcmp(name, "eventColor") == 0) {
        if (!colorMenu_) {
            MRoot* root = getRoot();
            CmObject* set =
                root ? root->getAttributes().getObject(MEventImage::kEventColorsAttribute, "UColorSet") : nullptr;
            // Nothing is stored on this path, so the next request looks for the colour set again.
            if (!set)
                return nullptr;
            colorMenu_ = new PColorMenuController(static_cast<UColorSet*>(set));
        }
        return colorMenu_->getValue("colorMenu");
    }
    if (std::strcmp(name, "quantMenu") == 0) {
        if (!quantizeChoice_)
            quantizeChoice_ = MQuantizePresetValue::make(nullptr, true);
        return quantizeChoice_;
    }
    return nullptr;
}

UView* MAudioPartEditController::createCustomView(UIElement* element, UIDescription*)
{
    if (!element)
        return nullptr;
    if (element->getName().compare("audioControls") == 0)
        return UIWizard::instance().createView("AudioControls", this);
    if (element->getName().compare("nudge") == 0) {
        // Only kinds from kSkinView up to, but not including, kSkinKindCount are view elements.
        // The check guards the static_cast below; any other element gives the palette a default
        // rectangle's corner.
        const bool isView = element->getKind() >= kSkinView && element->getKind() < kSkinKindCount;
        const URect rect = isView ? getSkinViewRect(static_cast<UIViewElement*>(element)) : URect();
        return new PNudgePalette(UPoint(rect.left, rect.top));
    }
    return nullptr;
}

// Every tool is added only if the group lacks it, so calling this again for the same group makes
// no duplicates.
void MAudioPartEditController::addTools(GToolGroup* group)
{
    if (!group)
        return;
    if (!group->hasTool("GSelectTool"))
        if (GOptionToolButton* button = group->addOptionToolButton(new GSelectTool()))
            for (const ToolOption& option : kSizingModes)
                button->addOption(tr(option.name), option.tag,
                                  option.picture ? findEditorBitmap(option.picture) : nullptr);
    // The factory runs only after the check, so no tool object is made just to be dropped. The
    // lambdas passed in capture nothing, which lets them convert to plain function pointers, and
    // their casts make each return type exactly GTool*, as that conversion requires.
    auto add = [group](const char* className, GTool* (*make)()) {
        if (!group->hasTool(className))
            group->addToolButton(make());
    };
    add("PRangeSelectTool", [] { return static_cast<GTool*>(new PRangeSelectTool()); });
    add("PZoomTool", [] { return static_cast<GTool*>(new PZoomTool()); });
    add("PEraseTool", [] { return static_cast<GTool*>(new PEraseTool()); });
    add("PSplitTool", [] { return static_cast<GTool*>(new PSplitTool()); });
    add("PMuteTool", [] { return static_cast<GTool*>(new PMuteTool()); });
    add("PSpeakerTool", [] { return static_cast<GTool*>(new PSpeakerTool()); });
    add("PScrubTool", [] { return static_cast<GTool*>(new PScrubTool()); });
}

// --- Content -----------------------------------------------------------------------------------

bool MAudioPartEditController::findPreviewer()
{
    // The lookup is done once and its result kept. If the studio or the previewer is not there
    // yet, previewer_ stays null and the next caller tries again.
    if (previewer_)
        return true;
    PStudio* studio = PStudio::getStudio();
    previewer_ = studio ? dynamic_cast<PPreviewer*>(studio->lookupByName(kPreviewerName)) : nullptr;
    if (previewer_) {
        // Held while observed: the studio may let it go first.
        previewer_->retain();
        // From here on the previewer's changes arrive in update(). The destructor undoes both this
        // and the retain.
        previewer_->addDependent(this);
    }
    return previewer_ != nullptr;
}

UView* MAudioPartEditController::createLaneContent(const URect& rect, int32_t left, int32_t)
{
    // The result is not needed here: looking the previewer up early only means its changes are
    // heard before the first preview, and a view without one still works.
    findPreviewer();
    FDefaults* settings = getSettings();
    const double verticalZoom = settings ? settings->getDouble("Vertical Zoom") : kDefaultVerticalZoom;
    auto* frame = new PTimeEditFrame(rect, this);
    // Scale, data zoom and snapper outlive a rebuild of the content and are reused; only the
    // viewer is made anew.
    if (!laneScale_)
        laneScale_ = new UScale(1.0, 0.0, 1.0);
    // The limits are set first so that they are in force when the stored zoom is applied.
    laneScale_->setZoomLimits(PAudioPartViewer::kMinLaneZoom, PAudioPartViewer::kMaxLaneZoom);
    laneScale_->setZoom(verticalZoom);
    if (!dataZoom_)
        dataZoom_ = new UZoomValue(kMinDataZoom, kMaxDataZoom);
    if (settings)
        dataZoom_->setValue(settings->getInt("Data Zoom"));
    if (!snapper_) {
        snapper_ = new PSnapper(this);
        snapper_->setMode(settings ? settings->getInt("Snap Mode") : 0);
    }
    if (MTimeEditController* parent = getTimeController())
        parent->setSnapper(snapper_);
    const MEditContextHolder holder(getOwnContexts());
    // On a rebuild the old viewer may still be held by its former frame, so it must forget this
    // controller before the reference is given up.
    if (viewer_) {
        viewer_->forgetOwner();
        viewer_->release();
    }
    viewer_ = new PAudioPartViewer(URect(0, 0, rect.getWidth() - left, rect.getHeight()), holder, this);
    viewer_->setLaneScale(laneScale_);
    viewer_->setDataZoom(dataZoom_);
    viewer_->fitLanes();
    // This is the controller's own reference, balanced by the release in the destructor or in the
    // next call; viewer_ stays valid even if the frame lets the view go.
    viewer_->retain();
    PTimeEditController::createScrollFrame(this, frame, viewer_, URect(left, 0, rect.getWidth(), rect.getHeight()),
                                           kScrollOptions);
    viewer_->fitHeight();
    // The scroll frame's zoom slider zooms the lanes.
    if (UView* scrollView = viewer_->getScrollView())
        if (USlider* slider = findSlider(scrollView))
            slider->setValue(laneScale_->getZoomValue());
    // The scroll position is restored last, when the viewer sits in its scroll view and has its
    // fitted height.
    if (auto* scroll = dynamic_cast<UScrollView*>(viewer_->getScrollView()))
        scroll->setVScrollPosition(settings ? settings->getInt("Vertical Scroll") : 0);
    return frame;
}

// Without a scroll view the answer is the position last read by loadAttributes(). If 120 was
// loaded before a view existed, saving writes 120 again.
int32_t MAudioPartEditController::currentVerticalScroll() const
{
    auto* scroll = viewer_ ? dynamic_cast<UScrollView*>(viewer_->getScrollView()) : nullptr;
    return scroll ? scroll->getVScrollPosition() : verticalScroll_;
}

void MAudioPartEditController::writeUnitSettings()
{
    // Stores the values under the keys that createLaneContent() reads. Members not created yet are
    // skipped, so their stored values stay as they are.
    FDefaults* settings = getSettings();
    if (!settings)
        return;
    if (snapper_)
        settings->setInt("Snap Mode", snapper_->getMode());
    if (laneScale_)
        settings->setDouble("Vertical Zoom", laneScale_->getZoom());
    if (dataZoom_)
        settings->setInt("Data Zoom", dataZoom_->getValue());
    settings->setInt("Vertical Scroll", currentVerticalScroll());
}

// Takes the zooms and the scroll position, but not the snap mode, which goes only into the
// settings. The base class adds its own attributes afterwards.
bool MAudioPartEditController::saveAttributes(FAttributes& attributes)
{
    if (laneScale_)
        attributes.setFloat("Vertical Zoom", laneScale_->getZoom());
    attributes.setInt("Vertical Scroll", currentVerticalScroll());
    if (dataZoom_)
        attributes.setInt("Data Zoom", dataZoom_->getValue());
    return MEditUnitController::saveAttributes(attributes);
}

// An attribute that is absent leaves the current value alone. The zooms are applied only if their
// objects exist, which createLaneContent() sees to, while the scroll position is remembered even
// without a view.
bool MAudioPartEditController::loadAttributes(FAttributes& attributes)
{
    double zoom = 0.0;
    if (laneScale_ && attributes.getDouble("Vertical Zoom", zoom))
        laneScale_->setZoom(zoom);
    int32_t value = 0;
    if (attributes.getInt32("Vertical Scroll", value)) {
        verticalScroll_ = value;
        if (auto* scroll = viewer_ ? dynamic_cast<UScrollView*>(viewer_->getScrollView()) : nullptr)
            scroll->setVScrollPosition(value);
    }
    if (dataZoom_ && attributes.getInt32("Data Zoom", value))
        dataZoom_->setValue(value);
    return MEditUnitController::loadAttributes(attributes);
}

// --- Preview -----------------------------------------------------------------------------------

bool MAudioPartEditController::collectPart(double relativeStart, double length, CmContainer& segments,
                                           double& origin) const
{
    // Gathers the part's audio from relativeStart, in seconds after the part's start, and reports
    // where playback position zero lies globally. With the part at 10 s and relativeStart 2,
    // origin becomes 12.
    MEditContext* context = nullptr;
    MAudioPartEvent* part = firstPart(&context);
    MEditContext* parent = context ? context->getParent() : nullptr;
    if (!part || !parent)
        return false;
    MAudioCollector collector;
    if (!collector.collect(*parent, part, -relativeStart, length))
        return false;
    // The collector is local, so its results are handed to the caller's container before it goes
    // out of scope.
    CmIDLinkedList& result = collector.getResult();
    for (int32_t i = 0; i < result.getCount(); ++i)
        segments.add(result.at(i));
    origin = parent->eventStartToGlobal(part) + relativeStart;
    return segments.getCount() > 0;
}

bool MAudioPartEditController::startPreview()
{
    MEditContext* context = nullptr;
    MAudioPartEvent* part = firstPart(&context);
    if (!part || !context || !context->getParent() || !findPreviewer())
        return false;
    // Takes a selected range if there is one, otherwise the rest of the part from the transport
    // position. For a part from 10 to 20 s, a range of 8 to 13 gives from 0 and length 3, and a
    // range of 12 to 15 gives from 2 and length 3.
    const double partStart = context->getParent()->eventStartToGlobal(part);
    const double partEnd = context->getParent()->eventEndToGlobal(part);
    double from = 0.0, length = 0.0;
    double rangeStart = 0.0, rangeEnd = 0.0;
    if (selectedRange(viewer_, rangeStart, rangeEnd)) {
        // A range that begins before the part begins at it.
        from = std::max(rangeStart, partStart) - partStart;
        length = rangeEnd - std::max(rangeStart, partStart);
        // A range that ends before the part begins has nothing to play: with the part at 10 s, a
        // range of 5 to 9 gives length -1.
        if (length <= 0.0)
            return false;
    } else {
        // With the part from 10 to 20 s and the transport at 14, from is 4 and length 6. At 20 or
        // beyond, or before 10, the whole part is played.
        const double song = TGTransport::instance().getPositionSeconds();
        from = song >= partStart && song < partEnd ? song - partStart : 0.0;
        length = partEnd - partStart - from;
    }
    CmArray segments(0, 10);
    segments.setOwnershipMode(CmContainer::kModeShared);
    double origin = 0.0;
    bool collected = collectPart(from, length, segments, origin);
    // Nothing may sound from the chosen point on, for example when the cursor stands after the
    // last event. The whole part is then tried once from its start.
    if (!collected && from > 0.0) {
        segments.removeAll();
        collected = collectPart(0.0, partEnd - partStart, segments, origin);
    }
    if (!collected)
        return false;
    // Set before playback begins, because followPreview() adds the previewer's position to it.
    previewOrigin_ = origin;
    return previewer_->playSegments(segments, this);
}

void MAudioPartEditController::stopPreview()
{
    if (previewer_ && previewer_->isPlaying())
        previewer_->stop();
}

// The client is compared because the previewer is shared: it may be playing for another editor.
bool MAudioPartEditController::isPreviewPlaying() const
{
    return previewer_ && previewer_->isPlaying() && previewer_->getClient() == this;
}

void MAudioPartEditController::setPreviewControl(int32_t value, bool start)
{
    // update() uses the plain form to show a state that already holds; start is passed as true
    // only when a looped preview has to begin.
    if (MTimeEditController* parent = getTimeController())
        if (UValue* control = parent->getValue("preview")) {
            // As the user's switch, it starts (or stops) the preview through its owner.
            if (start)
                control->changeValue(value);
            else
                control->setValue(value);
        }
}

// The editor's own cursor follows what it auditions, whether its project is the active one
// or not: the time edit controller's own placement, not the transport's filter.
void MAudioPartEditController::followPreview()
{
    // With an origin of 12 and a previewer position of 1.5, the cursor goes to 13.5 s. While a
    // scrub runs, beginScrub() and scrubTo() place the cursor themselves, so this stays out of the
    // way.
    if (!isPreviewPlaying() || toolDrivesCursor_)
        return;
    if (MTimeEditController* parent = getTimeController())
        parent->PTimeEditController::setTransportPosition(TTime(gSecondsDomain, previewOrigin_ + previewer_->getPosition()));
}

bool MAudioPartEditController::playEvent(MAudioEvent* event, MEditContext* context, double global)
{
    PAudioClip* clip = event ? event->getClip() : nullptr;
    if (!clip || !context || !findPreviewer())
        return false;
    const double eventStart = context->eventStartToGlobal(event);
    const double eventEnd = context->eventEndToGlobal(event);
    // A click outside the event is moved to its nearer edge. At the end edge few or no frames
    // remain to be played.
    global = std::clamp(global, eventStart, eventEnd);
    // Positions in the clip are its frames.
    const int32_t first = int32_t(context->globalToContentPosition(event, global) + 0.5);
    // Adding 0.5 before the cast rounds to the nearest frame: 100.4 becomes 100 and 100.6 becomes
    // 101. The end is the event's offset into the clip plus its length.
    const int32_t last = int32_t(event->getOffset() + event->getLength() + 0.5);
    if (previewer_->isPlaying())
        previewer_->stop();
    previewOrigin_ = global;
    speakerPlaying_ = previewer_->playClip(clip, first, std::max(last - first, 0), this);
    return speakerPlaying_;
}

void MAudioPartEditController::stopSpeaker()
{
    // Playback is stopped only if the speaker tool started it and this editor is still the client.
    // The flag is cleared in any case, so a second call does nothing.
    if (speakerPlaying_ && previewer_ && previewer_->getClient() == this)
        previewer_->stop();
    speakerPlaying_ = false;
}

double MAudioPartEditController::pixelSeconds(int32_t x) const
{
    // Without a viewer the time stays at its initial 0.0.
    TTime time(gSecondsDomain, 0.0);
    if (viewer_)
        viewer_->pixelToTime(x, time);
    return time.convertInto(gSecondsDomain);
}

bool MAudioPartEditController::beginScrub(int32_t x)
{
    if (!findPreviewer())
        return false;
    MEditContext* context = nullptr;
    MAudioPartEvent* part = firstPart(&context);
    if (!part || !context || !context->getParent())
        return false;
    // A scrub can move anywhere, so the whole part is collected, whatever is selected.
    CmArray segments(0, 10);
    segments.setOwnershipMode(CmContainer::kModeShared);
    double origin = 0.0;
    if (!collectPart(0.0, context->getParent()->eventLengthToGlobal(part), segments, origin))
        return false;
    previewOrigin_ = origin;
    // The previewer counts from the start of its segments, hence the subtraction: a pixel at 13 s
    // with an origin of 10 starts the scrub at 3.
    if (!previewer_->startScrub(segments, pixelSeconds(x) - origin, this))
        return false;
    scrubbing_ = true;
    toolDrivesCursor_ = true;
    if (MTimeEditController* parent = getTimeController())
        parent->PTimeEditController::setTransportPosition(TTime(gSecondsDomain, pixelSeconds(x)));
    return true;
}

void MAudioPartEditController::scrubTo(int32_t x)
{
    // scrubbing_ is set only after startScrub() has succeeded, so previewer_ needs no null check
    // past this point.
    if (!scrubbing_)
        return;
    const double at = pixelSeconds(x);
    previewer_->setScrubPosition(at - previewOrigin_);
    if (MTimeEditController* parent = getTimeController())
        parent->PTimeEditController::setTransportPosition(TTime(gSecondsDomain, at));
}

void MAudioPartEditController::endScrub()
{
    if (!scrubbing_)
        return;
    scrubbing_ = false;
    toolDrivesCursor_ = false;
    // The position is read while the scrub is still active, before stop() ends it.
    const double at = previewOrigin_ + previewer_->getPosition();
    previewer_->stop();
    MTimeEditController* parent = getTimeController();
    // The transport follows to where the scrub ended, unless the parent editor is detached from
    // it.
    if (!parent || !parent->isDetached())
        TGTransport::instance().locate(TTime(gSecondsDomain, at));
}

// --- Messages ----------------------------------------------------------------------------------

void MAudioPartEditController::update(CmObject* sender, int32_t hint)
{
    if (sender && sender == previewer_) {
        MTimeEditController* parent = getTimeController();
        // Only an actual change of state is passed on: the parent's previewing flag is compared
        // first, so repeated notices do not set the controls again.
        if (!previewer_->isPlaying()) {
            if (parent && parent->isPreviewing()) {
                parent->setPreviewing(false);
                setPreviewControl(0);
                // While a stop is still awaited the cursor is left where it is and no "Post
                // Preview" is handled.
                if (!(previewer_->getState() & PPreviewer::kStopAwaited)) {
                    // The cursor goes back to the transport once the preview is over.
                    FMessage message("Post Preview");
                    handleMessage(&message);
                }
            }
        } else if (previewer_->getClient() == this && parent && !parent->isPreviewing()) {
            // Reached only when the previewer plays for this editor; another client's playback
            // leaves the preview control alone.
            parent->setPreviewing(true);
            setPreviewControl(1);
        }
        if (parent)
            if (UValue* loop = parent->getValue("previewLoop"))
                loop->setValue(previewer_->isLooping() ? 1 : 0);
        return;
    }
    MEditUnitController::update(sender, hint);
}

int32_t MAudioPartEditController::findSelectedInPool(bool query)
{
    // A query only answers whether the command is available, 1 or -1, and changes nothing.
    // Otherwise the pool is opened first, and then the selector is given the clips.
    CmLinkedList clips;
    collectSelectedClips(clips);
    if (query)
        return clips.isEmpty() ? -1 : 1;
    if (clips.isEmpty())
        return -1;
    GCommand open("Project", "Open Pool", "Open Pool");
    open.execute(0);
    if (gPoolSelector)
        gPoolSelector(getRoot(), clips);
    return 1;
}

void MAudioPartEditController::collectSelectedClips(CmContainer& clips) const
{
    GSelection* selection = viewer_ ? viewer_->getSelection() : nullptr;
    // Only a list selection holds events; a range selection yields no clips.
    if (!selection || selection->getKind() != GSelection::kKindList)
        return;
    for (int32_t i = 0; i < selection->getCount(); ++i) {
        auto* event = dynamic_cast<MAudioEvent*>(selection->at(i));
        PAudioClip* clip = event ? event->getClip() : nullptr;
        // Several selected events may use one clip, which is added just once: three events on two
        // clips give two entries.
        if (clip && !clips.containsIdentical(clip))
            clips.add(clip);
    }
}

void MAudioPartEditController::setPoolSelector(PoolSelector selector) { gPoolSelector = selector; }

MAudioPartEditController::PoolSelector MAudioPartEditController::getPoolSelector() { return gPoolSelector; }

// Requests meant for this unit are answered and end here. The periodic, selection and closing
// messages are acted on and still reach the base class.
bool MAudioPartEditController::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    if (message->is("Preview")) {
        const bool on = message->getInt("Active") != 0;
        bool started = false;
        // If the start fails, the control is set back to off and the answer is -1. Switching off
        // always answers 1, even if nothing was playing.
        if (!on)
            stopPreview();
        else if (!(started = startPreview()))
            setPreviewControl(0);
        setMessageAnswer(message, !on || started ? 1 : -1);
        return true;
    }
    if (message->is("Preview Loop")) {
        if (findPreviewer()) {
            const bool loop = message->getInt("Active") != 0;
            previewer_->setLooping(loop);
            // Switching the loop on also starts a silent previewer; switching it off lets current
            // playback run on.
            if (loop && !previewer_->isPlaying())
                setPreviewControl(1, true);
        }
        setMessageAnswer(message, 1);
        return true;
    }
    if (message->isID(kPeriodicMessage))
        followPreview();
    if (message->is("Post Preview")) {
        if (MTimeEditController* parent = getTimeController()) {
            // The state bit is set only around the jump back to the transport position, so that
            // autoscroll does not react to it. This is the virtual call, unlike the qualified one
            // used during the preview.
            parent->setStateBits(PTimeEditController::kAutoscrollStopped, true);
            parent->setTransportPosition(TGTransport::instance().getPosition());
            parent->setStateBits(PTimeEditController::kAutoscrollStopped, false);
        }
        return true;
    }
    if (message->is("Selection Changed")) {
        auto* view = dynamic_cast<MTimeView*>(message->getObject("Initiator"));
        MRoot* root = getRoot();
        // Selections made in the editor's own viewer are skipped, as are those from another
        // project's model.
        if (followsSelection_ && view && view != static_cast<MTimeView*>(viewer_) && root &&
            message->getObject("Model") == static_cast<CmObject*>(root))
            followSelection(view, "MAudioPartEvent", 0);
    }
    if (message->is("Before Close")) {
        if (MTimeEditController* parent = getTimeController())
            if (UValue* solo = parent->getSoloValue(); solo && solo->getValue() != 0)
                solo->setValue(0);
        // The next editor opens as this one closes.
        writeUnitSettings();
    }
    // Both ids carry the same action: one asks whether it can run, the other runs it. Other
    // actions fall through to the base class.
    const bool query = message->isID(2001);
    if (query || message->isID(2000))
        if (auto* action = dynamic_cast<GAction*>(message->getObject("Action"));
            action && action->is("Audio", "Find Selected in Pool")) {
            setMessageAnswer(message, findSelectedInPool(query));
            return true;
        }
    return MEditUnitController::handleMessage(message);
}

// --- Registration ------------------------------------------------------------------------------

GEditUnitController* MAudioPartEditController::createUnit(const CmContainer& contexts)
{
    // The constructor takes a linked list, so the contexts are copied over from whatever container
    // the caller has.
    CmLinkedList list;
    for (int32_t i = 0; i < contexts.getCount(); ++i)
        list.add(contexts.at(i));
    return new MAudioPartEditController(list);
}

void MAudioPartEditController::initSettings()
{
    FDefaults* section = FDefaultPool::getSection(kSectionName, kSettingsVersion, true);
    if (!section)
        return;
    // These keys must match those read in createLaneContent() and written in writeUnitSettings().
    section->initInt("Snap Mode", 0);
    section->initInt("Data Zoom", 0);
    section->initDouble("Vertical Zoom", kDefaultVerticalZoom);
    section->initInt("Vertical Scroll", 0);
    PTimeEditController::initSettingsDefaults(*section, false);
}

bool MAudioPartEditController::startup()
{
    // The registry owns the constructor; a test's reset drops it, and the next start-up
    // files a new one.
    auto* constructor = new MTimeEditorConstructor("MAudioPartEvent", &createUnit, kSectionName);
    MEditorConstructor::addToRegistry(constructor);
    // One factory for the program's life (constructing it registers it); it opens through
    // the constructor filed last.
    static MTimeWindowFactory* factory = nullptr;
    // The factory is made on the first start-up only. If a later one finds a window manager
    // without it, the same object is added again rather than a second one built.
    if (!factory)
        factory = new MTimeWindowFactory(kSectionName);
    else if (UWindowManager* windows = UWindowManager::getInstance(); !windows->findFactoryById(kSectionName))
        windows->addFactory(factory);
    // Done on every start-up, because the factory would otherwise keep pointing to a constructor
    // that a registry reset has dropped.
    factory->setConstructor(constructor);
    return true;
}

void registerAudioPartEditorClasses()
{
    // The class record lets the registry create a controller by class, using the default
    // constructor.
    registerClass<MAudioPartEditController>(MEditUnitController::classRecord(),
                                            &createDefaultInstance<MAudioPartEditController>);
}

void registerAudioPartEditorHook()
{
    // Both initialisers are function-local statics, so calling this function again files nothing
    // twice. The lambda's comma expression runs initSettings(), which returns nothing, and yields
    // true as the hook's result.
    static FInitializer start(&MAudioPartEditController::startup, MAudioPartEditController::kSectionName);
    // The settings' defaults go into each program's own settings.
    static FInitializer settings([] { return MAudioPartEditController::initSettings(), true; },
                                 "MAudioPartEditController Settings", MAudioPartEditController::kSectionName,
                                 FHookScope::kProgram);
}

} // namespace lumetra
