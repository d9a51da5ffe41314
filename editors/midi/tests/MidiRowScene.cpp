/*
 * Builds a project with two MIDI tracks and pushes it through the track list model into the view.
 * Events go in first, then the model is updated, the row heights are set, and the layout and view
 * follow. Note and controller times count from the start of their part, not of the project.
 */
#include "editors/midi/tests/MidiRowScene.h"

#include "editors/midi/PMidiTrackView.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "model/MDataNode.h"
#include "model/MRoot.h"
#include "project/model/PTrackList.h"
#include "ui/controls/UScale.h"
#include "ui/windows/UWindow.h"

namespace lumetra::testing {

namespace {

// The track's node takes the reference, so the returned pointer is borrowed and must not be
// released by the caller.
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

MidiRowScene::MidiRowScene() : TrackListScene(false)
{
    static const bool registered = PMidiTrackView::registerComponents();
    (void)registered;
    MRoot* project = root();
    auto* tracks = static_cast<PTrackList*>(project->getTrackListModel());

    keys = new MMidiTrackEvent(project, PortReference(), "Keys");
    project->getNode()->addEvent(keys);
    keysPart = addPart(keys, 2.0, 22.0);
    // A rising run, a chord and a held low note; a volume sweep under them.
    for (int32_t i = 0; i < 8; ++i)
        addNote(keysPart, 0.5 + 1.25 * i, 1.0, 40 + 8 * i);
    for (const int32_t pitch : {60, 64, 67})
        addNote(keysPart, 11.0, 3.0, pitch);
    // A note of zero length: at 16.5 s in the project its start and end share a pixel, and the
    // seen test expects a line one pixel wide.
    addNote(keysPart, 14.5, 0.0, 90);
    addNote(keysPart, 15.0, 6.0, 30);
    // Values run from 0 to 108; the seen test expects no bar for the 0, as its top would lie on
    // the bottom edge.
    for (int32_t i = 0; i < 10; ++i)
        addController(keysPart, 0.25 + 2.0 * i, 7, 12 * i);

    kit = new MMidiTrackEvent(project, PortReference(), "Kit");
    kit->getMidiTrack()->setStatus(MMidiTrack::kDrumMapActive, true);
    project->getNode()->addEvent(kit);
    kitPart = addPart(kit, 26.0, 20.0);
    // Kick, snare and hats on a grid; a pan sweep.
    for (int32_t i = 0; i < 16; ++i) {
        // Steps 0, 1, 2, 3 give pitches 36, 42, 38, 42; every third step adds 49 at the same time.
        addNote(kitPart, 1.0 * i + 0.5, 0.25, i % 4 == 0 ? 36 : (i % 4 == 2 ? 38 : 42));
        if (i % 3 == 0)
            addNote(kitPart, 1.0 * i + 0.5, 0.25, 49);
    }
    for (int32_t i = 0; i < 8; ++i)
        addController(kitPart, 1.0 + 2.4 * i, 10, 127 - 16 * i);

    // The flag is raised only around the model's update and cleared straight after.
    project->getNode()->setChangeFlags(MDataNode::kChangedEvents);
    tracks->update(project, 1);
    project->getNode()->clearChangeFlags(MDataNode::kChangedEvents);
    // Row heights are set after the update, on the entries it leaves in the list, and before the
    // relayout.
    for (int32_t row = 0; row < tracks->getEntryCount(); ++row)
        tracks->getEntry(row)->setRows(kRowUnits);
    tracks->relayout(true);
    list()->update(tracks, 1);
    window()->invalidateAll();
}

} // namespace lumetra::testing
