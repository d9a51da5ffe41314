#pragma once
// A project of MIDI tracks with one part of evenly spaced notes each, as the MIDI benchmarks
// play it: the play context is the project's while it lives.
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "model/MContext.h"
#include "model/MProject.h"
#include "model/MRoot.h"

#include <functional>
#include <vector>

namespace lumetra::bench {

struct MidiBenchProject {
    static constexpr double kTicksPerSecond = 960.0;
    MRoot* root = nullptr;
    std::vector<MMidiTrackEvent*> tracks;

    // `tracks` tracks of `events` notes, one every `step` seconds; `prepare` sees each track
    // once its part is in it.
    MidiBenchProject(int trackCount, int events, double step,
                     const std::function<void(MMidiTrackEvent&)>& prepare = nullptr)
    {
        root = new MRoot(nullptr, "Bench");
        root->setFlag(MRoot::kUnattached, false);
        root->setLength(events * step + 10.0);
        for (int t = 0; t < trackCount; ++t) {
            MMidiTrackEvent* track = MMidiTrackEvent::create(root);
            root->getNode()->addEvent(track);
            track->activate();
            auto* part = new MMidiPartEvent("Part", track->getDomain());
            part->setStart(0.0);
            part->setLength(events * step * kTicksPerSecond);
            for (int i = 0; i < events; ++i) {
                auto* note = new MMidiNote(36 + (i + t) % 60, 100);
                note->setStart(i * step * kTicksPerSecond);
                note->setLength(step * 0.5 * kTicksPerSecond);
                part->getNode()->addEvent(note);
            }
            track->getNode()->addEvent(part);
            if (prepare)
                prepare(*track);
            tracks.push_back(track);
        }
        auto* context = new MContext(root);
        MProject::instance().setPlayContext(context, root);
        context->release();
    }
    ~MidiBenchProject()
    {
        for (MMidiTrackEvent* track : tracks) {
            track->getMidiTrack()->flushQueue();
            track->deactivate();
        }
        MProject::resetForTesting();
        root->release();
    }
    MidiBenchProject(const MidiBenchProject&) = delete;
    MidiBenchProject& operator=(const MidiBenchProject&) = delete;
};

} // namespace lumetra::bench
