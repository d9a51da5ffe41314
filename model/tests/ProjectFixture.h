#pragma once
// A small project for the tests of commands, parts and tracks: a root over the "Tracks"
// list, tracks made of a content node and a track object, parts with part nodes, and an
// event that records what is done to it.

#include "model/MPartEvent.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/MTrack.h"
#include "model/MTrackEvent.h"
#include "model/MTrackList.h"
#include "model/tests/TestEvents.h"

#include <gtest/gtest.h>

namespace lumetra::test {

// What happened to a SpyEvent, kept outside it so that its end can be seen.
struct SpyLog {
    int activations = 0;
    int deactivations = 0;
    int addedUsers = 0;
    int removedUsers = 0;
    bool destroyed = false;
};

class SpyEvent : public TestEvent {
public:
    explicit SpyEvent(SpyLog& log, double start = 0.0, double length = 1.0) : TestEvent(start, length), log_(&log) {}
    ~SpyEvent() override { log_->destroyed = true; }
    bool activate() override
    {
        ++log_->activations;
        return TestEvent::activate();
    }
    bool deactivate() override
    {
        ++log_->deactivations;
        return TestEvent::deactivate();
    }
    void addNodeUser(MDataNode* from) override
    {
        ++log_->addedUsers;
        TestEvent::addNodeUser(from);
    }
    void removeNodeUser(MDataNode* from) override
    {
        ++log_->removedUsers;
        TestEvent::removeNodeUser(from);
    }

private:
    SpyLog* log_;
};

// An event whose name is that of a content node of its own.
inline TestEvent* namedEvent(const char* name, double start = 0.0, double length = 1.0)
{
    auto* event = new TestEvent(start, length);
    auto* node = new MListNode(name);
    event->setNode(node);
    node->release();
    return event;
}

class ProjectFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerTestEvents();
        root = new MRoot(nullptr, "Tracks");
        tracks = root->getTrackList();
        // Attached, as after its first activation: node changes are queued.
        root->setFlag(MRoot::kUnattached, false);
        root->setLength(600.0);
    }
    void TearDown() override
    {
        MProject::instance().removeRoot(root);
        MProject::resetForTesting();
        root->release();
    }
    // The active project, as the list of open projects makes it.
    void makeActive()
    {
        MProject::instance().addRoot(root);
        MProject::instance().activateRoot(root);
    }

    // A track named after its content node, appended to `list` (the project's by default).
    MTrackEvent* addTrack(const char* name, MTrackList* list = nullptr)
    {
        auto* node = new MListNode(name);
        auto* track = new MTrack(root, PortReference());
        auto* event = new MTrackEvent(node, track);
        node->release();
        track->release();
        EXPECT_TRUE((list ? list : tracks)->addEvent(event));
        return event;
    }
    // A folder: a track whose content is a track list of that name.
    MTrackEvent* addFolder(const char* name, MTrackList*& inner)
    {
        inner = new MTrackList(name);
        auto* event = new MTrackEvent(inner, nullptr);
        inner->release();
        EXPECT_TRUE(tracks->addEvent(event));
        return event;
    }
    // A part named after its part node, in the content of `track`.
    MPartEvent* addPart(MTrackEvent* track, const char* name, double start, double length)
    {
        auto* part = new MPartEvent;
        auto* node = new MPartNode(name);
        part->setNode(node);
        node->release();
        part->setStart(start);
        part->setLength(length);
        EXPECT_TRUE(track->getNode()->addEvent(part));
        return part;
    }
    MTrackEvent* trackAt(int32_t index, MTrackList* list = nullptr) const
    {
        return static_cast<MTrackEvent*>((list ? list : tracks)->getEvent(index));
    }

    MTrackList* tracks = nullptr;
    MRoot* root = nullptr;
};

} // namespace lumetra::test
