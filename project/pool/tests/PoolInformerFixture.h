#pragma once
// The fixture of the pool informer's editing and deletion tests: the informer over the pool
// of a project root, scripted alerts and busy cursor, a driven millisecond clock, events
// that use clips, and a view that records what the informer tells it.

#include "audio/clips/PRegionClip.h"
#include "foundation/containers/CmLinkedList.h"
#include "framework/GActionProcessor.h"
#include "model/MAccessor.h"
#include "model/MListNode.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/tests/TestEvents.h"
#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/BusyCursor.h"
#include "project/pool/tests/PoolTestSupport.h"
#include "transport/TGTransport.h"
#include "ui/windows/UView.h"

#include <string>
#include <vector>

namespace lumetra::testing {

// A clip whose take is being written while `recording` is set.
class TakeClip : public PAudioClip {
public:
    explicit TakeClip(FNPath* path) : PAudioClip(path) {}
    bool isRecording() const override { return recording; }
    bool recording = false;
};

// Keeps every entry the informer re-reads, with its hint.
class RecordingView : public UView {
public:
    RecordingView() : UView(URect(0, 0, 400, 300), "Rows") {}
    void update(CmObject* sender, int32_t hint) override
    {
        updates.push_back({sender, hint});
        UView::update(sender, hint);
    }
    struct Update {
        CmObject* sender;
        int32_t hint;
    };
    std::vector<Update> updates;
};

class InformerFixture : public PoolPartTest {
protected:
    void SetUp() override
    {
        PoolPartTest::SetUp();
        test::registerTestEvents();
        dialogs::setAlertBackend(&alerts);
        dialogs::setBusyCursorBackend(&busy);
        root = new MRoot(nullptr, "Tracks");
        root->setFlag(MRoot::kUnattached, false);
        pool->release();
        pool = root->getPool();
        pool->retain();
        informer = new PPoolInformer(pool);
        now = 0;
        PPoolInformer::setClockForTesting([] { return now; });
        uses = new MListNode("uses");
        uses->setRoot(root);
    }
    void TearDown() override
    {
        if (gTransport().isPunchedIn())
            gTransport().punchOut(0.0);
        uses->release();
        informer->release();
        // The root's pool goes with the root; the base releases a pool of its own.
        pool->release();
        root->release();
        pool = new PPool(nullptr);
        PPoolInformer::setClockForTesting(nullptr);
        PoolPartTest::TearDown();
        dialogs::setBusyCursorBackend(nullptr);
        dialogs::setAlertBackend(nullptr);
    }
    // An event of the project that plays the item.
    MEvent* use(PMediaDescriptor* item)
    {
        auto* event = new test::TestEvent(0, 1);
        event->setNode(item);
        uses->addEvent(event); // the list takes the reference
        if (item->getUserCount() < 1)
            item->addUser(nullptr);
        return event;
    }
    // A clip of 50 frames over a new file, in no pool (one reference for the caller).
    PAudioClip* looseClip(const std::string& where)
    {
        test::AudioShape shape;
        shape.samples = std::vector<int16_t>(50, 1);
        return test::clipOver(folder / where, shape);
    }
    // A region row below the clip's row over a new marker in the clip.
    PRegionClip* region(PAudioClip* clip, const char* name, double start = 10.0, double length = 20.0)
    {
        auto* marker = new MRegionMarker(start, length, name);
        test::addEventTo(clip, marker);
        auto* made = new PRegionClip(clip, marker);
        pool->getTree()->insertEntry(entryOf(clip), made, name); // the tree takes it over
        return made;
    }
    // Whether the clip holds the event.
    static bool holds(PAudioClip* clip, MEvent* event)
    {
        MAccessor* reader = clip->createAccessor(MAccessor::kRead);
        const bool held = reader && reader->contains(event);
        if (reader)
            reader->release();
        return held;
    }
    GActionProcessorBase* processor() { return root->getActionProcessor(); }
    std::string lastUndo()
    {
        GAction* action = processor()->getUndoAction();
        return action ? action->getDescription().text() : "";
    }
    std::vector<std::string> messages() const
    {
        std::vector<std::string> out;
        for (const dialogs::AlertRecord& record : alerts.records())
            out.push_back(record.request.message);
        return out;
    }

    static inline int64_t now = 0;
    dialogs::ScriptedAlerts alerts;
    dialogs::ScriptedBusyCursor busy;
    MRoot* root = nullptr;
    PPoolInformer* informer = nullptr;
    MListNode* uses = nullptr;
};

} // namespace lumetra::testing
