/*
 * Builds a root with tracks, parts and notes and opens a ScoreContext over the part contexts
 * handed to it. Each context made here goes into one list, which teardown releases after the score
 * context built on it is deleted. Queued idle work and undo run before that, while the events they
 * may touch still exist.
 */
#pragma once
// A project of MIDI tracks with parts, opened as a score context over the chosen parts.

#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "score/model/ScoreContext.h"
#include "score/model/tests/ScoreTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumetra::test {

// A project of MIDI tracks with parts, in ticks (480 to the quarter at the root's tempo).
class ScoreProject : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = new MRoot(nullptr, "Score");
        root->setFlag(MRoot::kUnattached, false);
        root->setLength(600.0);
    }
    void TearDown() override
    {
        frame.drainIdle();
        frame.undoAll();
        delete context;
        for (MContext* part : parts)
            part->release();
        MProject::resetForTesting();
        root->release();
    }

    MMidiTrackEvent* addTrack(const char* name)
    {
        MMidiTrackEvent* track = MMidiTrackEvent::create(root);
        if (name)
            track->setName(name);
        root->getNode()->addEvent(track);
        return track;
    }
    MMidiPartEvent* addPart(MMidiTrackEvent* track, int32_t start, int32_t length)
    {
        auto* part = new MMidiPartEvent("Part", track->getDomain());
        part->setStart(start);
        part->setLength(length);
        track->getNode()->addEvent(part);
        return part;
    }
    // The start counts from the part, not the song: a note at 960 in a part that starts at 7680
    // sounds at tick 8640.
    MEvent* addNote(MMidiPartEvent* part, int32_t at, int32_t length, int32_t pitch = 60)
    {
        auto* note = new MMidiNote(pitch, 100);
        note->setStart(at);
        note->setLength(length);
        part->getNode()->addEvent(note);
        return note;
    }
    MContext* contextOf(MMidiTrackEvent* track, MMidiPartEvent* part)
    {
        MContext top(root);
        MContext onTrack(top, track);
        auto* context = new MContext(onTrack, part);
        parts.push_back(context);
        return context;
    }
    // The part's context that a test made, else one built for it.
    MContext* partContext(MMidiPartEvent* part)
    {
        for (MContext* made : parts)
            if (made->getEvent() == part)
                return made;
        MContext* made = MContext::createForNode(part->getNode());
        parts.push_back(made);
        return made;
    }
    // Deletes the context of an earlier call, so a Score built on that one must be gone by then.
    ScoreContext* open(const std::vector<MContext*>& contexts)
    {
        delete context;
        context = new ScoreContext(contexts, &frame);
        return context;
    }

    MRoot* root = nullptr;
    RecordingFrame frame;
    ScoreContext* context = nullptr;
    std::vector<MContext*> parts;
};

} // namespace lumetra::test
