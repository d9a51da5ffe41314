#include "editors/midi/tests/MidiRowScene.h"

#include "editors/midi/PMidiTrackView.h"
#include "editors/timeview/PTimeEditController.h"
#include "editors/timeview/PTimeScale.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "project/model/PTrackList.h"
#include "ui/controls/UScale.h"
#include "transport/TTime.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"

namespace lumetra::testing {

namespace {

MMidiPartEvent* addPart(MMidiTrackEvent* track, double start, double length)
{
    auto* part = new MMidiPartEvent(track->getName(), TTimeDomain());
    part->setStart(start);
    part->setLength(length);
    track->getNode()->addEvent(part);
    return part;
}

void addNote(MMidiPartEvent* part, double at, double length, int32_t pitch)
{
    auto* note = new MMidiNote(pitch, 100);
    note->setStart(at);
    note->setLength(length);
    part->getNode()->addEvent(note);
}

void addController(MMidiPartEvent* part, double at, int32_t number, int32_t value)
{
    auto* controller = new MMidiController(number, value);
    controller->setStart(at);
    part->getNode()->addEvent(controller);
}

} // namespace

MidiRowScene::MidiRowScene() : transport_(std::make_unique<LocatorTransport>())
{
    static const bool registered = PMidiTrackView::registerComponents();
    (void)registered;
    MModelServices::instance().transportDevice = transport_.get();
    root_ = new MRoot(nullptr, "Scene");
    root_->setLength(600.0);
    auto* tracks = static_cast<PTrackList*>(root_->getTrackListModel());
    context_ = new MEditContext(root_, root_->getNode());
    editor_ = new PTimeEditController();
    unit_ = new TrackListUnit(tracks, context_);
    editor_->addUnit(unit_);
    PTimeEditController::initSettingsDefaults(*editor_->getSettings(), true);
    window_ = editor_->openWindow(kTimeEditorRect, UWindow::kStyleCloseBox);
    PTrackViewList* view = unit_->view;
    view->setController(unit_);
    view->setObserved(tracks->getScale());
    editor_->setScrollView(unit_->scroll);
    PTimeScale* scale = editor_->getTimeScale();
    scale->setDisplayFormat(kDomainSeconds);
    scale->setEnd(TTime(gSecondsDomain, 3600.0));
    editor_->setVisibleRange(TTime(gSecondsDomain, 0.0), TTime(gSecondsDomain, 50.0), true, false);

    keys = new MMidiTrackEvent(root_, PortReference(), "Keys");
    root_->getNode()->addEvent(keys);
    keysPart = addPart(keys, 2.0, 22.0);
    // A rising run, a chord and a held low note; a volume sweep under them.
    for (int32_t i = 0; i < 8; ++i)
        addNote(keysPart, 0.5 + 1.25 * i, 1.0, 40 + 8 * i);
    for (const int32_t pitch : {60, 64, 67})
        addNote(keysPart, 11.0, 3.0, pitch);
    addNote(keysPart, 14.5, 0.0, 90);
    addNote(keysPart, 15.0, 6.0, 30);
    for (int32_t i = 0; i < 10; ++i)
        addController(keysPart, 0.25 + 2.0 * i, 7, 12 * i);

    kit = new MMidiTrackEvent(root_, PortReference(), "Kit");
    kit->getMidiTrack()->setStatus(MMidiTrack::kDrumMapActive, true);
    root_->getNode()->addEvent(kit);
    kitPart = addPart(kit, 26.0, 20.0);
    // Kick, snare and hats on a grid; a pan sweep.
    for (int32_t i = 0; i < 16; ++i) {
        addNote(kitPart, 1.0 * i + 0.5, 0.25, i % 4 == 0 ? 36 : (i % 4 == 2 ? 38 : 42));
        if (i % 3 == 0)
            addNote(kitPart, 1.0 * i + 0.5, 0.25, 49);
    }
    for (int32_t i = 0; i < 8; ++i)
        addController(kitPart, 1.0 + 2.4 * i, 10, 127 - 16 * i);

    root_->getNode()->setChangeFlags(MDataNode::kChangedEvents);
    tracks->update(root_, 1);
    root_->getNode()->clearChangeFlags(MDataNode::kChangedEvents);
    for (int32_t row = 0; row < tracks->getEntryCount(); ++row)
        tracks->getEntry(row)->setRows(kRowUnits);
    tracks->relayout(true);
    view->update(tracks, 1);
    window_->invalidateAll();
}

MidiRowScene::~MidiRowScene()
{
    if (UController* application = UController::getController())
        application->removeWindow(window_);
    window_->release();
    editor_->setScrollView(nullptr);
    unit_->release();
    editor_->release();
    context_->release();
    root_->release();
    MProject::resetForTesting();
    MModelServices::resetForTesting();
}

PTrackViewList* MidiRowScene::list() const { return unit_->view; }

} // namespace lumetra::testing
