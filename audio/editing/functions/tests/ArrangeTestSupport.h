#pragma once
// A project for the arrangement functions' tests: audio tracks in a root (so that events are placed
// in the project and their tracks lend their operations), clips with hitpoints, and an editor over
// the tracks' contexts whose viewer holds the selection a test sets.

#include "audio/clips/MHitPointEvent.h"
#include "audio/clips/PAudioClip.h"
#include "audio/editing/MAudioPartEvent.h"
#include "audio/editing/functions/MAudioEventOperations.h"
#include "editors/eventframework/MEditContextHolder.h"
#include "foundation/object/FAutoRelease.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "framework/GSelection.h"
#include "framework/editors/GViewer.h"
#include "model/MContext.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "project/tracks/audio/MAudioTrackEvent.h"
#include "project/tracks/audio/tests/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace lumetra::test {

constexpr double kArrangeRate = 44100.0;

// The events of the node in their order.
inline std::vector<MEvent*> eventsOf(MDataNode* node)
{
    std::vector<MEvent*> events;
    for (int32_t i = 0; node && i < node->getEventCount(); ++i)
        events.push_back(node->getEvent(i));
    return events;
}

// An edit-context holder over given contexts (the first is current), a CmObject as the time views
// are, whose viewer holds the selection.
class ArrangeEditor : public CmObject, public MEditContextHolder {
public:
    ArrangeEditor() : viewer_(new GViewer) { select({}); }
    ~ArrangeEditor() override { viewer_->release(); }
    ArrangeEditor(const ArrangeEditor&) = delete;
    ArrangeEditor& operator=(const ArrangeEditor&) = delete;

    GViewer* getView() const override { return viewer_; }
    void select(std::initializer_list<MEvent*> objects)
    {
        auto* selection = new GSelectionList(viewer_);
        for (MEvent* object : objects)
            selection->add(object);
        viewer_->setSelection(selection);
    }

private:
    GViewer* viewer_;
};

class ArrangeFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetAudioEditHooks();
        installAudioEventOperations();
        installAudioPartOperations();
        root = new MRoot(nullptr, "Tracks");
        root->setFlag(MRoot::kUnattached, false);
        root->setLength(600.0);
        root->setSampleRate(float(kArrangeRate));
        rootContext = new MEditContext(root);
        editor = new ArrangeEditor;
    }
    void TearDown() override
    {
        delete editor;
        for (MEditContext* context : contexts)
            context->release();
        rootContext->release();
        for (PAudioClip* clip : clips)
            clip->release();
        MProject::resetForTesting();
        root->release();
        resetAudioEditHooks();
    }

    // A new audio track at the end of the project, its context held by the editor.
    MAudioTrackEvent* addTrack(const char* name)
    {
        auto* track = new MAudioTrackEvent(root, PortReference(), name);
        EXPECT_TRUE(root->getNode()->addEvent(track));
        auto* context = new MEditContext(rootContext, track);
        contexts.push_back(context);
        editor->addContext(context);
        return track;
    }
    MEditContext* contextOf(MEvent* track) const
    {
        for (MEditContext* context : contexts)
            if (context->getEvent() == track)
                return context;
        return nullptr;
    }
    // A silent clip of that many seconds (kept until the test ends).
    PAudioClip* clip(const char* name, double seconds)
    {
        PAudioClip* made = makeClip(name, kArrangeRate, int64_t(seconds * kArrangeRate));
        clips.push_back(made);
        return made;
    }
    // Hitpoints locked on, so that they count whatever the threshold.
    static void addHits(PAudioClip* clip, std::initializer_list<double> frames)
    {
        for (double frame : frames) {
            auto* hit = new MHitPointEvent(int32_t(frame), 0.5);
            hit->setLocked(true);
            EXPECT_TRUE(clip->addEvent(hit));
        }
    }
    // An event from `start` to `end` seconds on the track, `offset` seconds into its clip.
    static MAudioEvent* put(MEvent* track, PAudioClip* clip, double start, double end, double offset = 0.0)
    {
        auto* event = new MAudioEvent(clip);
        event->setStart(start);
        event->setOffset(offset * kArrangeRate);
        event->setLength((end - start) * kArrangeRate);
        EXPECT_TRUE(track->getNode()->addEvent(event));
        return event;
    }
    // An empty audio part from `start` to `end` seconds on the track.
    MAudioPartEvent* putPart(MEvent* track, double start, double end, const char* name = "Part")
    {
        auto* part = new MAudioPartEvent(name, contextOf(track)->getDomain());
        part->setStart(start);
        part->setLength(end - start);
        EXPECT_TRUE(track->getNode()->addEvent(part));
        return part;
    }
    // An event inside the part, `start` and `end` relative to the part in seconds.
    static MAudioEvent* putInPart(MAudioPartEvent* part, PAudioClip* clip, double start, double end,
                                  double offset = 0.0)
    {
        auto* event = new MAudioEvent(clip);
        event->setStart(start);
        event->setOffset(offset * kArrangeRate);
        event->setLength((end - start) * kArrangeRate);
        EXPECT_TRUE(part->getNode()->addEvent(event));
        return event;
    }
    int32_t send(const char* category, const char* name, bool checkOnly = false)
    {
        FReleasedPtr<GAction> action(new GAction(category, name));
        return MAudioEventOperations::get().handleAction(*editor, *action, checkOnly);
    }
    GActionProcessorBase* history() const { return root->getActionProcessor(); }
    static std::vector<Bytes> bytesOf(const std::vector<MEvent*>& events)
    {
        std::vector<Bytes> bytes;
        for (MEvent* event : events)
            bytes.push_back(write(event));
        return bytes;
    }
    // Global start and end of an event of a track, in seconds.
    std::pair<double, double> span(MEvent* track, MEvent* event) const
    {
        MEditContext* context = contextOf(track);
        return {context->eventStartToGlobal(event), context->eventEndToGlobal(event)};
    }

    MRoot* root = nullptr;
    MEditContext* rootContext = nullptr;
    ArrangeEditor* editor = nullptr;
    std::vector<MEditContext*> contexts;
    std::vector<PAudioClip*> clips;
};

// A snapshot of tracks' events and their bytes, to compare after undo.
struct TrackState {
    std::vector<std::vector<MEvent*>> events;
    std::vector<std::vector<Bytes>> bytes;
    bool operator==(const TrackState&) const = default;
};

inline TrackState stateOf(std::initializer_list<MEvent*> tracks)
{
    TrackState state;
    for (MEvent* track : tracks) {
        std::vector<MEvent*> events;
        for (int32_t i = 0; i < track->getNode()->getEventCount(); ++i)
            events.push_back(track->getNode()->getEvent(i));
        std::vector<Bytes> bytes;
        for (MEvent* event : events)
            bytes.push_back(write(event));
        state.events.push_back(events);
        state.bytes.push_back(bytes);
    }
    return state;
}

} // namespace lumetra::test
