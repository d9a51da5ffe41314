/*
 * Builds a small song and opens a real editor window on it, for tests that compare what is drawn.
 * The constructor works from the model outward: a root with one track, two parts on that track, a
 * lane unit for each part, and then the window. Edit contexts mirror that nesting, each part's
 * context hanging on the track's and the track's on the root's. The scene keeps references to what
 * it built, and the destructor gives them up in the opposite direction, window first and root
 * last.
 */
#include "editors/eventframework/tests/MultiPartEditorScene.h"

#include "editors/eventframework/MEditUnitController.h"
#include "editors/eventframework/MTimeEditController.h"
#include "editors/eventframework/tests/TimeLaneUnit.h"
#include "editors/timeview/PEditUnitController.h"
#include "editors/timeview/PTimeEditController.h"
#include "editors/timeview/PTimeView.h"
#include "model/MContext.h"
#include "model/MPartEvent.h"
#include "model/MRoot.h"
#include "model/MTrack.h"
#include "model/MTrackEvent.h"
#include "model/MTrackList.h"
#include "model/tests/TestEvents.h"
#include "transport/TTime.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"

namespace lumetra::testing {

const char* const kMultiPartToolbarSkin =
    "<skin><templates><template name='MultiEditToolbar' size='0,0,300,30'>"
    "<view name='toolGroup' size='4,2,40,26'/>"
    "<button name='soloButton' title='Solo' size='0,5,44,20'/>"
    "<view name='standardControls' size='0,0,30,30'/>"
    "<button name='snapOnOff' title='Snap' size='0,5,44,20'/>"
    "<button name='autoScrollButton' title='Auto' size='0,5,44,20'/>"
    "</template></templates></skin>";

namespace {

// A lane: a time view over 0 .. 60 s in a scroll frame, under the part's control column.
class SceneLaneUnit : public TimeLaneUnit<MEditUnitController> {
public:
    using TimeLaneUnit::TimeLaneUnit;
    int32_t getExtent() const override { return 90; }
    // The lane's time span is fixed and does not follow the part, which is only 8 seconds long.
    bool getDataStart(TTime& time) override
    {
        time = TTime(gSecondsDomain, 0.0);
        return true;
    }
    bool getDataEnd(TTime& time) override
    {
        time = TTime(gSecondsDomain, kEnd);
        return true;
    }
};

} // namespace

MultiPartEditorScene::MultiPartEditorScene()
{
    test::registerTestEvents();
    // The description has to be registered before openWindow, because the window's tool bar is
    // made from it.
    UIWizard::instance().addDescriptionText(kMultiPartToolbarSkin);
    root_ = new MRoot(nullptr, "Song");
    root_->setLength(600.0);
    rootContext_ = new MEditContext(root_);
    auto* node = new MListNode("Piano");
    auto* trackObject = new MTrack(root_, PortReference());
    track_ = new MTrackEvent(node, trackObject);
    node->release();
    trackObject->release();
    root_->getTrackList()->addEvent(track_);
    trackContext_ = new MEditContext(rootContext_, track_);

    editor_ = new MTimeEditController();
    const char* names[] = {"Verse", "Chorus"};
    for (int i = 0; i < 2; ++i) {
        auto* part = new MPartEvent;
        auto* content = new MPartNode(names[i]);
        part->setNode(content);
        content->release();
        // The parts lie end to end, the first at 0 to 8 and the second, muted one at 8 to 16.
        part->setStart(i * 8.0);
        part->setLength(8.0);
        part->setMuted(i == 1);
        track_->getNode()->addEvent(part);
        auto* context = new MEditContext(trackContext_, part);
        parts_.push_back(context);
        auto* unit = new SceneLaneUnit(context);
        // The unit goes both to the editor and to the scene's own list, which the destructor uses
        // to remove and release it.
        editor_->addUnit(unit);
        units_.push_back(unit);
    }
    // Defaults go into the settings before the window opens, so it comes up with them.
    PTimeEditController::initSettingsDefaults(*editor_->getSettings(), true);
    // The editor's margins are added on both sides, so the area left inside them measures exactly
    // kMultiPartWidth by kMultiPartHeight.
    const URect frame(30, 40, 30 + kMultiPartWidth + GEditController::kContentLeft + GEditController::kContentRight,
                      40 + kMultiPartHeight + GEditController::kContentTop + GEditController::kContentBottom);
    window_ = editor_->openWindow(frame, UWindow::kStyleCloseBox);
    window_->invalidateAll();
}

MultiPartEditorScene::~MultiPartEditorScene()
{
    // There may be no application controller, in which case there is no window list to leave.
    if (UController* application = UController::getController())
        application->removeWindow(window_);
    window_->release();
    // The editor lets go of its scroll view while the lane units still exist.
    editor_->setScrollView(nullptr);
    for (MEditUnitController* unit : units_) {
        // Each unit leaves the editor before the scene drops its reference, so the editor is not
        // left listing a unit that may be gone.
        editor_->removeUnit(unit);
        unit->release();
    }
    editor_->release();
    // Contexts go from the innermost outward, parts before track before root, since each was built
    // on the next.
    for (MEditContext* context : parts_)
        context->release();
    trackContext_->release();
    rootContext_->release();
    root_->release();
    // The wizard is a shared instance, so the tool bar description would otherwise remain for
    // later tests.
    UIWizard::resetForTests();
}

} // namespace lumetra::testing
