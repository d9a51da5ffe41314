/*
 * Builds and runs the lane in which a project's tempo and signature tracks are edited.
 * openMasterTrackEditor makes a time edit controller, hangs this unit under it and creates the
 * window; the unit lays out the signature row, the tempo ruler and the curve, and hands controls
 * their values by name. The on/off value and the tempo track's rehearsal mode are kept opposite to
 * each other through update, in both directions. The project is reached through the first context,
 * so without one the lane has neither signature row nor curve.
 */
#include "editors/mastertrack/PMasterTrackEditController.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "editors/eventframework/MTimeEditController.h"
#include "editors/mastertrack/PTempoScale.h"
#include "editors/mastertrack/PTempoViewer.h"
#include "editors/timeview/PTimeEditController.h"
#include "ui/controls/UScale.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/tracklist/tools/PEraseTool.h"
#include "editors/tracklist/tools/PZoomTool.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/text/CmStr.h"
#include "foundation/text/UTranslatedString.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "framework/GFilteredActionProcessor.h"
#include "framework/editors/GTool.h"
#include "framework/editors/GToolButton.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MRoot.h"
#include "model/MSignatureTrackEvent.h"
#include "editors/mastertrack/PSignatureView.h"
#include "model/MTempoTrackEvent.h"
#include "model/commands/MCommand.h"
#include "transport/values/TTempoValue.h"
#include "ui/controls/UScrollView.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/controls/UToolBar.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIViewElement.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

UTranslatedString gJump{"Jump"};
UTranslatedString gRamp{"Ramp"};
UTranslatedString gTitle{"Tempo Track"};

constexpr uint32_t kMasterWindowStyle = UWindow::kStyleGrowBox;
constexpr int32_t kStatusFont = 5;
constexpr int32_t kStatusColor = 10;

// The order fixes the indexes: 0 is Jump and 1 is Ramp, with the null entry ending the list. The
// caller owns the returned reference.
UStringListValue* newKindValue()
{
    const char* texts[] = {gJump.getText(), gRamp.getText(), nullptr};
    return new UStringListValue(texts);
}

template <class T>
void releaseValue(T*& value)
{
    if (value) {
        value->release();
        value = nullptr;
    }
}

class MasterTrackFilter : public GActionFilter {
public:
    explicit MasterTrackFilter(MRoot* root) : root_(root) {}
    bool accept(GAction* action) override { return touchesMasterTracks(action, root_); }

private:
    MRoot* root_; // not retained: the editor's window closes with its project
};

} // namespace

PMasterTrackEditController::PMasterTrackEditController() { init(); }

PMasterTrackEditController::PMasterTrackEditController(MEditContext* context) : MEditUnitController(context)
{
    init();
}

void PMasterTrackEditController::init()
{
    setOptions(getOptions() | kAllowsBarsBeatsRuler | kStandardLayout);
}

// observedTempoNode_ is not copied: the new unit has not registered with that node, so its
// destructor must not remove itself there. The shared on/off value keeps the original as its
// owner.
PMasterTrackEditController::PMasterTrackEditController(const PMasterTrackEditController& other)
    : MEditUnitController(other),
      masterOnOff_(other.masterOnOff_),
      mouseBPM_(other.mouseBPM_),
      tempoKind_(other.tempoKind_),
      newTempoKind_(other.newTempoKind_),
      selectedBar_(other.selectedBar_),
      tempo_(other.tempo_),
      verticalScale_(other.verticalScale_)
{
    for (CmObject* shared : std::initializer_list<CmObject*>{masterOnOff_, mouseBPM_, tempoKind_, newTempoKind_,
                                                            selectedBar_, tempo_, verticalScale_})
        if (shared)
            shared->retain();
}

PMasterTrackEditController::~PMasterTrackEditController()
{
    if (observedTempoNode_)
        observedTempoNode_->removeDependent(this);
    releaseValue(tempoKind_);
    releaseValue(newTempoKind_);
    releaseValue(tempo_);
    if (verticalScale_)
        verticalScale_->release();
    releaseValue(mouseBPM_);
    releaseValue(selectedBar_);
    // The value can outlive this unit through a reference held elsewhere, such as a copy's, so the
    // link back is cut before the release. The owner test keeps a copy from cutting the link of an
    // original that is still in use.
    if (masterOnOff_ && masterOnOff_->getOwner() == this)
        masterOnOff_->setOwner(nullptr, 0);
    releaseValue(masterOnOff_);
}

MRoot* PMasterTrackEditController::firstRoot() const
{
    MEditContext* context = getContext(0);
    return context ? context->getRoot() : nullptr;
}

void PMasterTrackEditController::observeTempoTrack()
{
    // Registers at most once, to match the single removal in the destructor. Without a track or
    // node the pointer stays null, and a later call can try again.
    if (observedTempoNode_)
        return;
    if (MRoot* root = firstRoot())
        if (MTempoTrackEvent* track = root->getTempoTrack())
            if (MDataNode* node = track->getNode()) {
                node->addDependent(this);
                observedTempoNode_ = node;
            }
}

void PMasterTrackEditController::update(CmObject* sender, int32_t hint)
{
    MRoot* root = firstRoot();
    MTempoTrackEvent* track = root ? root->getTempoTrack() : nullptr;
    // The user's side: 0 switches the tempo track into rehearsal mode, another value switches it
    // out. This is handled here in full and not passed to the base.
    if (sender && sender == masterOnOff_) {
        if (track)
            track->setRehearsalMode(masterOnOff_->getValue() == 0);
        return;
    }
    // The project's side: the track may report as itself or through its data node, and either way
    // the views are invalidated. The button follows just when the rehearsal flag is among the
    // changes, so plain tempo edits leave it alone. The base class still gets the notification
    // afterwards.
    if (track && sender && (sender == static_cast<MEvent*>(track) || sender == track->getNode())) {
        invalidateViews();
        MDataNode* node = track->getNode();
        if (masterOnOff_ && node && (node->getChangeFlags() & MTempoTrackEvent::kChangedRehearsal))
            masterOnOff_->setValue(track->getRehearsalMode() ? 0 : 1);
    }
    MEditUnitController::update(sender, hint);
}

bool PMasterTrackEditController::handleMessage(FMessage* message)
{
    if (message && message->is("ModelCompare")) {
        CmObject* model = message->getObject("Model");
        MRoot* root = firstRoot();
        bool same = false;
        if (model && root) {
            if (MTempoTrackEvent* tempo = root->getTempoTrack())
                same = model == static_cast<CmObject*>(static_cast<MEvent*>(tempo));
            if (MSignatureTrackEvent* signature = root->getSignatureTrack())
                same = same || model == static_cast<CmObject*>(static_cast<MEvent*>(signature));
        }
        // The desktop reads the bool, the routing the answer.
        setMessageAnswer(message, same ? 1 : 0);
        return same;
    }
    return PEditUnitController::handleMessage(message);
}

bool PMasterTrackEditController::getMinimumSize(int32_t& height, int32_t& width)
{
    height = kMinimumHeight;
    width = kMinimumWidth;
    return true;
}

UView* PMasterTrackEditController::createToolBar(const URect& rect)
{ return createSkinToolBar(kToolBarTemplate, rect); }

bool PMasterTrackEditController::getTitle(CmStr& text)
{
    text = gTitle.getText();
    return true;
}

bool PMasterTrackEditController::getEditorIdentifier(CmStr& text) const
{
    text = kEditorIdentifier;
    return true;
}

// Values made here are created on first request and kept, so controls asking for the same name
// share one object. The unit holds the reference and the caller borrows the pointer; an unknown or
// null name gives null.
UValue* PMasterTrackEditController::getValue(const char* name)
{
    if (!name)
        return nullptr;
    auto is = [name](const char* other) { return std::strcmp(name, other) == 0; };
    // These two come from the parent time controller, so they are null as long as the unit has no
    // parent.
    if (is("autoScrollButton") || is("snapOnOff")) {
        MTimeEditController* parent = getTimeController();
        if (!parent)
            return nullptr;
        return is("snapOnOff") ? parent->getSnapValue() : parent->getAutoscrollValue();
    }
    if (is("tempoKind")) {
        if (!tempoKind_)
            tempoKind_ = newKindValue();
        return tempoKind_;
    }
    if (is("newTempoKind")) {
        if (!newTempoKind_)
            newTempoKind_ = newKindValue();
        return newTempoKind_;
    }
    if (is("tempo")) {
        if (!tempo_) {
            tempo_ = new TTempoValue();
            tempo_->setPrecision(kTempoDecimals);
        }
        return tempo_;
    }
    if (is("mouseBPM")) {
        if (!mouseBPM_)
            mouseBPM_ = new UIntValue(1, kMaxMouseBPM);
        return mouseBPM_;
    }
    if (is("selectedBar")) {
        if (!selectedBar_) {
            selectedBar_ = new TSignatureValue();
            selectedBar_->setEnabled(false);
        }
        return selectedBar_;
    }
    if (is("masterOnOff")) {
        if (!masterOnOff_) {
            masterOnOff_ = new UValue();
            MRoot* root = firstRoot();
            MTempoTrackEvent* track = root ? root->getTempoTrack() : nullptr;
            // The value is the reverse of rehearsal mode: on gives 0, off or no track gives 1. It
            // is set before this unit becomes the owner, so the initial state does not come back
            // through update as if the user had changed it.
            masterOnOff_->setValue(track && track->getRehearsalMode() ? 0 : 1);
            masterOnOff_->setOwner(this, kMasterOnOffTag);
            observeTempoTrack();
        }
        return masterOnOff_;
    }
    return nullptr;
}

UView* PMasterTrackEditController::createLaneContent(const URect& rect, int32_t left, int32_t)
{
    // With left 25, a width of 600 and a height of 300, the signature row covers x 25 to 600 and y
    // 0 to 20, the ruler x 0 to 25 over the full height, and the curve the remaining 575 by 280.
    // The ruler is built even without a root; the other two need the project.
    auto* frame = new PTimeEditFrame(rect, this);
    const int32_t h = rect.getHeight();
    MRoot* root = firstRoot();
    if (root)
        frame->addChild(new PSignatureView(URect(left, 0, rect.getWidth(), kSignatureRowHeight), root));
    // The ruler starts level with the tempo curve, below the signature row.
    auto* scaleView = new PTempoScaleView(URect(left - kLeftMargin, 0, left, h), kSignatureRowHeight, 0);
    scaleView->setSizeMode(kScaleSizeMode);
    // One scroll value for the ruler and the curve, so that both scroll together.
    auto* scroll = new UFloatValue(0.0f, kVerticalScrollMaximum);
    if (UScrollView* scaleScroll = scaleView->getScrollView())
        scaleScroll->setVScrollValue(scroll);
    frame->addChild(scaleView);
    if (root && root->getTempoTrack()) {
        auto* context = new MEditContext(root, root->getTempoTrack()->getNode());
        auto* viewer = new PTempoViewer(URect(0, 0, rect.getWidth() - left, h - kSignatureRowHeight), context);
        context->release();
        viewer->setTempoScale(scaleView);
        // Kept across calls, so that building the lane content again does not reset the vertical
        // zoom.
        if (!verticalScale_)
            verticalScale_ = new UScale(kVerticalZoom, kMinVerticalZoom, kMaxVerticalZoom);
        viewer->setObserved(verticalScale_);
        PTimeEditController::createScrollFrame(this, frame, viewer, URect(left, kSignatureRowHeight, rect.getWidth(), h),
                                               kViewerScrollOptions);
        // The viewer is put into its scroll frame by the call above, so the shared scroll value is
        // set after it. The cast skips a scroll view of another kind.
        if (auto* viewerScroll = dynamic_cast<UScrollView*>(viewer->getScrollView())) {
            viewerScroll->setSizeMode(kScaleSizeMode);
            viewerScroll->setVScrollValue(scroll);
        }
    }
    scroll->release();
    return frame;
}

UTextDisplay* PMasterTrackEditController::createStatusDisplay(const URect& rect)
{
    auto* display = new UTextDisplay(rect, UTextDisplay::kFramed, getValue("mouseBPM"), nullptr, -1);
    if (UScheme* scheme = UScheme::getDefaultScheme()) {
        UFont font = scheme->getFont(kStatusFont);
        font.setColor(scheme->getColor(kStatusColor));
        display->setFont(font);
    }
    return display;
}

UView* PMasterTrackEditController::createCustomView(UIElement* element, UIDescription*)
{
    if (!element || element->getName().compare("toolGroup") != 0)
        return nullptr;
    // Kinds from kSkinView up to, but not including, kSkinKindCount are treated as views; the cast
    // below is made just for those, and another element gets a default rectangle.
    const bool isView = element->getKind() >= kSkinView && element->getKind() < kSkinKindCount;
    const URect rect = isView ? getSkinViewRect(static_cast<UIViewElement*>(element)) : URect();
    auto* group = new GToolGroup(rect.left);
    GTool* tools[] = {new GSelectTool(), new PEraseTool(), new PZoomTool(), new GDrawTool()};
    for (GTool* tool : tools)
        group->addToolButton(tool); // takes over the reference
    group->setFrame(rect, false);
    return group;
}

bool touchesMasterTracks(GAction* action, MRoot* root)
{
    if (!action || !root)
        return false;
    MDataNode* tempo = root->getTempoTrack() ? root->getTempoTrack()->getNode() : nullptr;
    MDataNode* signature = root->getSignatureTrack() ? root->getSignatureTrack()->getNode() : nullptr;
    // Each command fills a list of its own, in which the nodes are matched by identity. The null
    // tests keep a project lacking one of the tracks from matching on a null entry.
    return anyActionCommand(action, [&](MCommand* command) {
        CmLinkedList nodes;
        command->collectObjects(&nodes, nullptr);
        return (tempo && nodes.containsIdentical(tempo)) || (signature && nodes.containsIdentical(signature));
    });
}

URect masterTrackEditorRect(const URect& desktop)
{
    // A desktop from 0, 0 to 1920, 1080 gives 1720 by 780, moved to 80, 80 and so ending at 1800,
    // 860. The limits are strict: a bottom of 400 stays, 401 becomes 101.
    URect rect = desktop;
    if (rect.bottom > 400)
        rect.bottom -= 300;
    if (rect.right > 300)
        rect.right -= 200;
    rect.moveTo(UPoint(80, 80));
    return rect;
}

UWindow* openMasterTrackEditor(MRoot* root, PTimeScale* timeScale)
{
    if (!root)
        return nullptr;
    auto* context = new MEditContext(root, root->getNode());
    const URect rect = masterTrackEditorRect(UDesktop::getDesktopRect());
    auto* controller = new MTimeEditController();
    controller->setStateBits(PTimeEditController::kNoInfoLine, true);
    if (timeScale)
        if (PTimeScale* own = controller->getTimeScale()) {
            // The editor has a scale of its own and takes over just these settings, so zooming in
            // it does not change the given scale.
            own->copyResolution(timeScale);
            own->setDisplayDomain(timeScale->getDisplayDomain());
        }
    if (GActionProcessor* processor = root->getActionProcessor())
        controller->installActionProcessor(new GFilteredActionProcessor(processor, new MasterTrackFilter(root)));
    auto* unit = new PMasterTrackEditController(context);
    controller->addUnit(unit);
    unit->release();
    context->release();
    UWindow* window = controller->createWindow(rect, kMasterWindowStyle);
    if (PTimeScale* own = controller->getTimeScale())
        own->setMaps(root->getTempoMap(), root->getSignatureMap());
    controller->release();
    return window;
}

bool isMasterTrackEditorWindow(UWindow* window)
{
    if (!window)
        return false;
    auto* controller = dynamic_cast<MTimeEditController*>(window->getOwner());
    if (!controller)
        return false;
    GEditUnitController* unit = controller->getActiveUnit();
    // A name test instead of a cast, since a cast would also accept units derived from this class.
    return unit && std::strcmp(unit->getClassName(), "PMasterTrackEditController") == 0;
}

void registerMasterTrackEditorClasses()
{
    // An instance made through this record comes from the default constructor, which is given no
    // context, so firstRoot has no project to find until one is added.
    registerClass<PMasterTrackEditController>(MEditUnitController::classRecord(), &createDefaultInstance<PMasterTrackEditController>);
}

} // namespace lumetra
