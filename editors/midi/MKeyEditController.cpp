/*
 * Builds the note display and the note scale beside it and joins them to the base class's lane
 * handling. createLaneContent reads the snap state and vertical zoom from the settings, creates
 * both views and ends by handing them to setLaneHosts. writeUnitSettings later stores the zoom
 * read back from the display, under the key the next editor reads. Two hooks run apart from any
 * instance: one registers the editor unit, the other sets the settings' defaults.
 */
#include "editors/midi/MKeyEditController.h"

#include <vector>

#include "editors/eventframework/MEditContextHolder.h"
#include "editors/eventframework/MTimeEditController.h"
#include "editors/eventframework/MTimeEditorConstructor.h"
#include "editors/eventframework/MWindowFactory.h"
#include "editors/eventframework/PCurveTool.h"
#include "editors/midi/MMidiEditorContructor.h"
#include "editors/midi/PKeyEditViewer.h"
#include "editors/midi/PKeyboardView.h"
#include "editors/midi/PMidiScaleView.h"
#include "editors/timeview/PTimeEditController.h"
#include "editors/tracklist/tools/PEraseTool.h"
#include "editors/tracklist/tools/PGlueTool.h"
#include "editors/tracklist/tools/PMuteTool.h"
#include "editors/tracklist/tools/PSplitTool.h"
#include "editors/tracklist/tools/PZoomTool.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/CmStr.h"
#include "foundation/text/UTranslatedString.h"
#include "framework/editors/GTool.h"
#include "framework/editors/GToolButton.h"
#include "model/MContext.h"
#include "model/MEvent.h"
#include "ui/controls/UScale.h"
#include "ui/controls/UScrollView.h"
#include "ui/controls/UToolBar.h"
#include "ui/controls/UValue.h"
#include "ui/skin/UIElement.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UWindowManager.h"

namespace lumetra {

namespace {

UTranslatedString gTitle{"Key Editor: "};

constexpr int32_t kZoomValueType = 4;

struct CurveOption {
    int32_t tag;
    const char* icon;
};
// The array is sized by kModeCount, so an extra row fails to compile, while a missing one leaves a
// zero tag and a null icon that addTools would pass on.
constexpr CurveOption kCurveOptions[PCurveTool::kModeCount] = {
    {PCurveTool::kDraw, "bmDrawIcon"},   {PCurveTool::kPaint, "bmPaintIcon"},       {PCurveTool::kLine, "bmLineIcon"},
    {PCurveTool::kParabola, "bmCurveIcon"}, {PCurveTool::kSine, "bmSineIcon"}, {PCurveTool::kTriangle, "bmTriangleIcon"},
    {PCurveTool::kSquare, "bmSquareIcon"},
};

} // namespace

MKeyEditController::MKeyEditController() { init(); }

MKeyEditController::MKeyEditController(MEditContext* context) : MMidiEditController(context) { init(); }

// The first context goes to the base class and the rest through addContext in list order; an empty
// list gives the base a null context.
MKeyEditController::MKeyEditController(const CmLinkedList& contexts)
    : MMidiEditController(contexts.getCount() > 0 ? static_cast<MEditContext*>(contexts.at(0)) : nullptr)
{
    for (int32_t i = 1; i < contexts.getCount(); ++i)
        addContext(static_cast<MEditContext*>(contexts.at(i)));
    init();
}

void MKeyEditController::init() { setOptions(getOptions() | kAllowsBarsBeatsRuler | kStandardLayout); }

bool MKeyEditController::getMinimumSize(int32_t& height, int32_t& width)
{
    height = kMinimumHeight;
    width = kMinimumWidth;
    return true;
}

UView* MKeyEditController::createToolBar(const URect& rect) { return makeToolBar(rect, kToolBarTemplate); }

bool MKeyEditController::getTitle(CmStr& text)
{
    titleOfParts(text, gTitle.getText());
    return true;
}

bool MKeyEditController::getEditorIdentifier(CmStr& text) const
{
    text = kIdentifier;
    return true;
}

// Returns the frame that owns the views made here. The steps depend on each other: the scale needs
// the zoom and the viewer, and it can take over a scroll value and height only once
// createScrollFrame has put a scroll view around the viewer.
UView* MKeyEditController::createLaneContent(const URect& rect, int32_t left, int32_t)
{
    FDefaults* settings = getSettings();
    // Any stored value other than 0 turns snap on, so a stored 5 becomes 1.
    if (PTimeEditController* editor = getTimeEditController(); editor && editor->getSnapValue() && settings)
        editor->getSnapValue()->setValue(settings->getInt("Snap State") != 0 ? 1 : 0);
    double factor = 1.0;
    if (settings)
        settings->lookupDouble("Vertical Zoom", factor);
    auto* zoom = new UScale(factor, PKeyEditViewer::kMinZoom, PKeyEditViewer::kMaxZoom);
    zoom->getZoomValue()->setType(kZoomValueType);

    auto* frame = new PTimeEditFrame(rect, this);
    const MEditContextHolder holder(getOwnContexts());
    viewer_ = new PKeyEditViewer(holder);
    viewer_->setObserved(zoom);
    // Gives up the reference from new; zoom is used again below, which relies on the viewer
    // keeping one through setObserved.
    zoom->release();

    const int32_t height = rect.getHeight();
    // The scale takes the strip of kScaleWidth just left of the display: with left at 50 it runs
    // from 0 to 50.
    scale_ = new PMidiScaleView(URect(left - kScaleWidth, 0, left, height), zoom->getZoom(), viewer_);
    scale_->setSizeMode(kScaleSizeMode);
    scale_->setNoteSource(getValue("mouseNoteValue"));
    frame->addChild(scale_);
    viewer_->setScaleView(scale_);

    PTimeEditController::createScrollFrame(this, frame, viewer_, URect(left, 0, rect.getWidth(), height), kScrollOptions);
    const URect f = viewer_->getFrame();
    // The frame first gets its height at zoom 1, whatever the stored factor is; the update call
    // further down hands the viewer the actual zoom.
    viewer_->setFrame(URect(f.left, f.top, f.right, f.top + PKeyEditViewer::kHeightAtZoom1), false);
    if (UScrollView* scroll = scrollViewOf(viewer_)) {
        // Sharing the scroll view's vertical value keeps the scale level with the display when it
        // scrolls.
        scale_->setVScrollValue(scroll->getVScrollValue());
        scroll->setSizeMode(kScrollSizeMode);
        const URect s = scale_->getFrame();
        scale_->setFrame(URect(s.left, s.top, s.right, s.top + scroll->getFrame().getHeight()), false);
    }
    viewer_->update(zoom, 0);
    // No view sits at the bottom left here, so removeLane lets even the last lane go.
    setLaneHosts(viewer_, scale_, nullptr);
    return frame;
}

void MKeyEditController::writeUnitSettings()
{
    MMidiEditController::writeUnitSettings();
    // Until createLaneContent has run, viewer_ is null and the stored zoom stays as it was.
    if (FDefaults* settings = getSettings(); settings && viewer_)
        settings->setDouble("Vertical Zoom", viewer_->getZoom());
}

// Each tool is added only if the group lacks it, so tools already there are not doubled. The class
// name asked for must be that of the tool made, or the check would miss it.
void MKeyEditController::addTools(GToolGroup* group)
{
    if (!group)
        return;
    if (!group->hasTool("GSelectTool"))
        group->addToolButton(new GSelectTool());
    if (!group->hasTool("PTimeCurveTool"))
        if (GOptionToolButton* button = group->addOptionToolButton(new PTimeCurveTool())) {
            for (const CurveOption& option : kCurveOptions)
                button->addOption(PCurveTool::getModeTitle(option.tag), option.tag, findEditorBitmap(option.icon));
            button->selectOption(0, false);
        }
    auto add = [group](const char* className, GTool* (*make)()) {
        if (!group->hasTool(className))
            group->addToolButton(make());
    };
    add("PEraseTool", [] { return static_cast<GTool*>(new PEraseTool()); });
    add("PZoomTool", [] { return static_cast<GTool*>(new PZoomTool()); });
    add("PMuteTool", [] { return static_cast<GTool*>(new PMuteTool()); });
    add("PSplitTool", [] { return static_cast<GTool*>(new PSplitTool()); });
    add("PGlueTool", [] { return static_cast<GTool*>(new PGlueTool()); });
}

GEditUnitController* MKeyEditController::createUnit(const CmContainer& contexts)
{
    return unitFor<MKeyEditController>(contexts);
}

bool MKeyEditController::startup()
{
    static MTimeWindowFactory* factory = nullptr;
    registerEditorUnit(new MTimeEditorConstructor("MMidiPartEvent", &createUnit, "MKeyEditController"), kEditorName,
                       true, kSettingsSection, factory);
    return true;
}

bool MKeyEditController::startProgram()
{
    // Without a section the defaults are skipped and the start still counts as done.
    if (FDefaults* section = FDefaultPool::getSection(kSettingsSection, 0, true))
        initSettingsDefaults(*section);
    return true;
}

void registerKeyEditControllerClasses()
{
    registerClass<MKeyEditController>(MMidiEditController::classRecord(), &createDefaultInstance<MKeyEditController>);
}

void registerKeyEditControllerHook()
{
    // Both objects are function-local statics: they are made on the first call, and later calls
    // add no second hook.
    static FInitializer start(&MKeyEditController::startup, "MKeyEditController");
    // The settings' defaults go into each program's own settings.
    static FInitializer settings(&MKeyEditController::startProgram, "MKeyEditController Settings",
                                 "MKeyEditController", FHookScope::kProgram);
}

} // namespace lumetra
