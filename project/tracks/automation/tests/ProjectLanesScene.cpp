/*
 * Builds a small project in memory, shows it in a window and takes it all down again. The
 * constructor works from the model outwards: tracks, lanes and points come first, then activation
 * and the reading switches, and the window last, over a finished document. The destructor goes the
 * other way and ends by resetting the process-wide project and transport state, so the next scene
 * starts afresh. A lane that can't be opened leaves its public pointer null, which callers have to
 * check.
 */
#include "project/tracks/automation/tests/ProjectLanesScene.h"

#include "editors/midi/PMidiTrackView.h"
#include "foundation/object/FInitializer.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "model/MDataNode.h"
#include "model/MDeviceTrackEvent.h"
#include "model/MListNode.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/automation/MAutomationNode.h"
#include "model/automation/MAutomationTrack.h"
#include "model/automation/MAutomationTrackEvent.h"
#include "model/automation/PAutomation.h"
#include "model/automation/tests/AutomationTestSupport.h"
#include "project/document/PArrangement.h"
#include "project/model/PTrackList.h"
#include "project/tracks/automation/PAutoTrackView.h"
#include "project/window/PArrangeController.h"
#include "project/window/PProjectWindowFactories.h"
#include "transport/TGTransport.h"
#include "transport/TTempoMap.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"

namespace lumetra::testing {

namespace {

constexpr int32_t kVolumeTag = 1;

// Opens the track's automation with the lane of `tag` shown under it.
MAutomationTrackEvent* openLane(MTrackEvent* track, int32_t tag)
{
    MAutomationNode* automation = track->getAutomation();
    if (!automation)
        return nullptr;
    MAutomationTrackEvent* lane = automation->createTrackEvent(tag);
    if (!lane)
        return nullptr;
    // Adds the open bit and keeps the flags the lane already has.
    lane->setTrackFlags(lane->getTrackFlags() | PTrackList::kTrackOpen);
    automation->setExpanded(true);
    return lane;
}

} // namespace

// Raw pointers that the destructor gives back by hand. `active` holds just the tracks whose
// activate() succeeded, so no other track gets a deactivate().
struct ProjectLanesScene::Parts {
    PArrangement* document = nullptr;
    UWindow* window = nullptr;
    std::vector<MTrackEvent*> active;
};

// The registration sits in a local static, so it runs once per process however many scenes are
// built, while the transport is reset for each one.
ProjectLanesScene::ProjectLanesScene() : parts_(std::make_unique<Parts>())
{
    // The rows' factories, as the program's start-up makes them.
    static const bool registered = FInitializer::runAll() && PMidiTrackView::registerComponents();
    (void)registered;
    TGTransport::resetForTesting();
    parts_->document = new PArrangement(nullptr);
    MRoot* root = parts_->document->getRoot();
    root->setLength(600.0);

    keys = new MMidiTrackEvent(root, PortReference(), "Keys");
    root->getNode()->addEvent(keys);
    auto* part = new MMidiPartEvent("Keys", TTimeDomain());
    part->setStart(0.5);
    part->setLength(3.0);
    for (const int32_t pitch : {48, 55, 60, 64}) {
        auto* note = new MMidiNote(pitch, 100);
        // Spreads the starts by pitch: 48 gives 0, 55 gives 0.4375, 60 gives 0.75 and 64 gives
        // 1.0.
        note->setStart(0.25 * (pitch - 48) / 4.0);
        note->setLength(1.0);
        part->getNode()->addEvent(note);
    }
    keys->getNode()->addEvent(part);
    volume = openLane(keys, kVolumeTag);
    pan = openLane(keys, PAutoTrackView::kPanTag);
    if (volume && pan) {
        // The seen test expects exactly one square's width of black at value 0.75, and likewise at
        // 0 in the pan lane, so a second point at either value would fail it.
        test::addPoints(volume->getNode(), {{1.0, 0.25f}, {2.0, 0.75f}, {3.0, 0.5f}});
        test::addPoints(pan->getNode(), {{0.5, 0.5f}, {2.5, 0.0f}});
    }

    group = static_cast<MDeviceTrackEvent*>(createGroupChannelTrack(root));
    group->setName("Group 1");
    root->getNode()->addEvent(group);
    groupVolume = openLane(group, kVolumeTag);
    // The group's track runs in the musical domain: its points are placed in ticks.
    if (groupVolume) {
        const TTempoMap* tempo = root->getTempoMap();
        // The line has to start high, as the seen test looks for gray in the row's upper half.
        test::addPoints(groupVolume->getNode(),
                        {{tempo->secondsToTicks(0.5), 1.0f}, {tempo->secondsToTicks(3.5), 0.0f}});
    }

    master = static_cast<MDeviceTrackEvent*>(createMasterAutomationTrack(root));
    // The seen test expects the master's row last, after the group and its lane.
    root->getNode()->addEvent(master);

    for (MTrackEvent* track : {static_cast<MTrackEvent*>(keys), static_cast<MTrackEvent*>(group),
                               static_cast<MTrackEvent*>(master)})
        if (track->activate())
            parts_->active.push_back(track);
    // Reading stays on for the MIDI track and goes off for the group.
    if (MAutomationTrack* automation = keys->getAutomation() ? keys->getAutomation()->getTrack() : nullptr)
        automation->getAutomation().setReadEnabled(true);
    // With reading off the seen test expects a gray lane without black squares.
    if (MAutomationTrack* automation = group->getAutomation() ? group->getAutomation()->getTrack() : nullptr)
        automation->getAutomation().setReadEnabled(false);

    parts_->window = PArrangeController::createProjectWindow(parts_->document);
    if (parts_->window) {
        parts_->window->show();
        parts_->window->invalidateAll();
    }
}

ProjectLanesScene::~ProjectLanesScene()
{
    // The window goes before the document it was created on.
    if (parts_->window) {
        if (UController* application = UController::getController())
            application->removeWindow(parts_->window);
        parts_->window->release();
    }
    for (MTrackEvent* track : parts_->active)
        track->deactivate();
    parts_->document->release();
    MProject::resetForTesting();
    TGTransport::resetForTesting();
}

UWindow* ProjectLanesScene::window() const { return parts_->window; }

PArrangeController* ProjectLanesScene::controller() const
{
    // Looked up through the document's root at each call, not stored.
    return PProjectWindowFactory::projectControllerOf(parts_->document->getRoot());
}

} // namespace lumetra::testing
