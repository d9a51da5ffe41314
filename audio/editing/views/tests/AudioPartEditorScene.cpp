/*
 * Builds a small song with one audio track and one part, opens the real part editor on it and
 * keeps the pieces for tests to use. The constructor goes from the model to the contexts, then to
 * the window, and finally to the controller and its viewer. If no editor opens it stops early, so
 * tests should check viewer() for null. The destructor takes the window down before the contexts
 * and model it shows.
 */
#include "audio/editing/views/tests/AudioPartEditorScene.h"

#include "audio/clips/PAudioClip.h"
#include "audio/editing/MAudioPartEvent.h"
#include "audio/editing/views/MAudioPartEditController.h"
#include "audio/editing/views/PAudioPartViewer.h"
#include "devices/core/PortReference.h"
#include "editors/eventframework/MTimeEditController.h"
#include "editors/timeview/MEditorConstructor.h"
#include "foundation/containers/CmLinkedList.h"
#include "framework/GSelection.h"
#include "model/MContext.h"
#include "model/MRoot.h"
#include "model/MTrackList.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "project/tracks/audio/MAudioTrackEvent.h"
#include "project/tracks/audio/tests/AudioTestSupport.h"
#include "ui/controls/UScale.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"

namespace lumetra::testing {

namespace {
// Samples per second, used to write lengths and positions in the clip as seconds.
constexpr double kRate = 44100.0;
}

AudioPartEditorScene::AudioPartEditorScene()
{
    MEditorConstructor::resetForTesting();
    MEditorConstructor::startup();
    MAudioPartEditController::startup();
    // What each program's start files: the settings' defaults.
    MAudioPartEditController::initSettings();
    root_ = new MRoot(nullptr, "Song");
    root_->setFlag(MRoot::kUnattached, false);
    root_->setLength(600.0);
    rootContext_ = new MEditContext(root_);
    track_ = new MAudioTrackEvent(root_, PortReference(), "Guitar");
    root_->getTrackList()->addEvent(track_);
    trackContext_ = new MEditContext(rootContext_, track_);
    // 441000 samples at 44100 per second make a clip of 10 seconds.
    clip_ = test::makeClip("Take", kRate, 441000);
    part_ = new MAudioPartEvent("Verse", gSecondsDomain);
    part_->setStart(0.0);
    part_->setLength(20.0);
    track_->getNode()->addEvent(part_);
    const double starts[3] = {1.0, 3.0, 6.0};
    for (int32_t lane = 0; lane < 3; ++lane) {
        // Each event lasts 4 seconds on its own lane, so neighbours overlap in time: 1 to 5, 3 to
        // 7 and 6 to 10, all inside the part's 20 seconds.
        events[lane] = test::makeEvent(clip_, starts[lane], 0.0, 4.0 * kRate);
        events[lane]->setVertical(lane);
        part_->getNode()->addEvent(events[lane]);
    }
    // One second into the clip, which puts this event's sync point at 4 seconds.
    events[1]->setSnapPoint(kRate);

    CmLinkedList contexts;
    // The list owns the part's context, which is why the destructor has no release for it.
    contexts.setOwnershipMode(CmContainer::kModeOwned);
    contexts.add(new MEditContext(trackContext_, part_));
    CmLinkedList opened;
    MEditorConstructor::openEditors(contexts, opened, nullptr);
    window_ = opened.isEmpty() ? nullptr : static_cast<UWindow*>(opened.at(0));
    if (!window_)
        return;
    auto* editor = dynamic_cast<MTimeEditController*>(window_->getOwner()->getOwnerObject());
    unit_ = editor ? dynamic_cast<MAudioPartEditController*>(editor->getUnit(0)) : nullptr;
    if (!unit_)
        return;
    // At zoom 1.0 a lane is 35 pixels high, enough for the sync handle, which needs 28. Selecting
    // the middle event then makes its handle appear.
    unit_->getLaneScale()->setZoom(1.0);
    viewer()->selectEvent(events[1], true);
    window_->show();
    window_->invalidateAll();
}

AudioPartEditorScene::~AudioPartEditorScene()
{
    if (window_) {
        if (UController* application = UController::getController())
            application->removeWindow(window_);
        window_->release();
    }
    MEditorConstructor::resetForTesting();
    // Contexts are released child first, and the root they refer to goes last.
    trackContext_->release();
    rootContext_->release();
    clip_->release();
    root_->release();
}

PAudioPartViewer* AudioPartEditorScene::viewer() const { return unit_ ? unit_->getViewer() : nullptr; }

MEditContext* AudioPartEditorScene::partContext() const
{
    PAudioPartViewer* shown = viewer();
    return shown ? shown->contextAt(0) : nullptr;
}

} // namespace lumetra::testing
