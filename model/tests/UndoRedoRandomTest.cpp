// Random edits over a small project with virtual groups across tracks, range operations
// on every track and tempo edits: undoing everything gives back the project as it was,
// in its own text and in its stored bytes, and redoing everything gives back the edited
// one. Any failure names the seed that makes it.
#include "framework/GActionProcessor.h"
#include "model/MContext.h"
#include "model/MEditTransaction.h"
#include "model/MRangeOperationVisitor.h"
#include "model/MTempoOperations.h"
#include "model/MTempoTrackEvent.h"
#include "model/MVirtualGroup.h"
#include "model/commands/MVGroupCommand.h"
#include "model/tests/ProjectFixture.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// Everything random in a round comes from the one generator passed by reference, so each draw
// shifts those after it: adding, dropping or moving one changes what the seeds produce. build()
// makes the start, edit() changes it, and text() and bytes() are the two views compared.
class UndoRedoRandomTest : public ProjectFixture {
protected:
    GActionProcessor& history() { return *root->getActionProcessor(); }

    void build(std::mt19937& random)
    {
        std::uniform_real_distribution<double> length(0.2, 4.0);
        for (int t = 0; t < 3; ++t) {
            MTrackEvent* track = addTrack(("Track " + std::to_string(t)).c_str());
            double at = 0.0;
            for (int e = 0; e < 12; ++e) {
                // The gap is 0.5 to 4.4, for example 0.5 + 27 / 10.0 = 3.2 for a draw of 27, so
                // starts strictly rise within a track. Lengths reach up to 4.0, so an event can
                // overlap the next.
                at += 0.5 + double(random() % 40) / 10.0;
                const double span = length(random);
                ASSERT_TRUE(track->getNode()->addEvent(new TestEvent(at, span)));
            }
        }
        MTempoTrackEvent* tempo = root->getTempoTrack();
        ASSERT_TRUE(tempo->setTempo(1920.0, 90.0f, MTempoEvent::kRamp));
        ASSERT_TRUE(tempo->setTempo(7680.0, 140.0f, MTempoEvent::kJump));
        for (int g = 0; g < 2; ++g)
            group(random);
        // The steps of the setup are forgotten here, so that undoing everything stops at the
        // project that startText and startBytes describe.
        history().clear();
    }
    MEvent* randomEvent(std::mt19937& random, int32_t trackIndex)
    {
        MDataNode* node = trackAt(trackIndex)->getNode();
        const int32_t count = node->getEventCount();
        // An empty track gives null without a draw, which also keeps the modulo from dividing by
        // zero.
        return count > 0 ? node->getEvent(int32_t(random() % uint32_t(count))) : nullptr;
    }
    // A virtual group of one event each of two different tracks.
    void group(std::mt19937& random)
    {
        const int32_t first = int32_t(random() % 3);
        // Adding 1 or 2 modulo 3 makes the two tracks differ: first = 2 with an odd draw gives (2
        // + 1 + 1) % 3 = 1.
        const int32_t second = (first + 1 + int32_t(random() % 2)) % 3;
        MEvent* a = randomEvent(random, first);
        MEvent* b = randomEvent(random, second);
        // Giving up here performs no command, so an edit need not leave an undo step. Events
        // already in a group are passed over rather than asked to join a second one.
        if (!a || !b || a->hasFlag(MEvent::kGroupMember) || b->hasFlag(MEvent::kGroupMember))
            return;
        auto* create = new MVGroupCreateCommand(root);
        create->addEvent(a);
        create->addEvent(b);
        create->perform("Group", root);
        create->release();
    }
    void edit(std::mt19937& random)
    {
        std::uniform_real_distribution<double> time(0.0, 40.0);
        std::uniform_real_distribution<double> span(0.1, 10.0);
        // Kinds 0 to 3 are range operations and are cast straight to the visitor's enum, so they
        // depend on its values; 4 groups, 5 sets a tempo, 6 and 7 delete tempo time.
        const uint32_t kind = random() % 8;
        if (kind < 4) {
            performRangeOperation(root, MRangeOperationVisitor::Kind(kind), time(random), span(random), false, "Range");
        } else if (kind == 4) {
            group(random);
        } else if (kind == 5) {
            root->getTempoTrack()->setTempo(double(random() % 20000), 40.0f + float(random() % 160),
                                            int32_t(random() % 2));
        } else {
            // Tempo Delete Time, often from the map's start.
            MTempoTrackEvent* tempo = root->getTempoTrack();
            const double from = kind == 6 ? 0.0 : time(random);
            MContext context(root, tempo->getNode());
            MEditTransaction transaction(root);
            MTempoOperations::instance().deleteTime(transaction, context, from, span(random), false, false, nullptr);
            transaction.commit("Delete Time");
        }
    }
    // Every track's events with their flags and group, the tempo map with its times, and
    // the number of groups; a walk that meets an event twice stops there.
    std::string text() const
    {
        std::string out;
        char line[160];
        for (int32_t t = 0; t < tracks->getEventCount(); ++t) {
            MDataNode* node = trackAt(t)->getNode();
            out += std::string(trackAt(t)->getName()) + ":";
            int32_t walked = 0;
            MAccessor* accessor = node->createAccessor(MAccessor::kRead);
            accessor->first();
            while (MEvent* e = accessor->next()) {
                // A list damaged into a ring would never end; the 10001st step writes a mark
                // instead, so the damage shows as differing text and not as a hang.
                if (++walked > 10000) {
                    out += " cycle";
                    break;
                }
                // The group is looked up through the root, apart from the event's own flags, so a
                // member flag that has lost its group, or the reverse, shows in the text.
                const MVirtualGroupEvent* group = root->findVirtualGroup(e);
                std::snprintf(line, sizeof line, " %.9g+%.9g/%x%s", e->getStart(), e->getLength(),
                              unsigned(e->getFlags()), group ? "g" : "");
                out += line;
            }
            accessor->release();
            out += "\n";
        }
        MTempoTrackEvent* tempo = root->getTempoTrack();
        MAccessor* accessor = tempo->getNode()->createAccessor(MAccessor::kRead);
        accessor->first();
        while (auto* e = static_cast<MTempoEvent*>(accessor->next())) {
            // The event's time is printed beside its position, so a map whose positions came back
            // but whose times did not still differs.
            std::snprintf(line, sizeof line, " %.12g:%.6g/%d@%.12g", e->getStart(), e->getTempo(), e->getType(),
                          e->getTime());
            out += line;
        }
        accessor->release();
        std::snprintf(line, sizeof line, "\nt2s(960) %.15g, groups %d\n", tempo->ticksToSeconds(960.0),
                      root->getVirtualGroups().getCount());
        return out + line;
    }
    std::vector<uint8_t> bytes() const
    {
        FMemoryStream stream;
        {
            // The inner block destroys the archive before the buffer is read, so anything it
            // writes on its way out is in the stream by then.
            FBinaryArchive out(&stream, true);
            // EXPECT rather than ASSERT, because a fatal assertion returns without a value and
            // this method returns one.
            EXPECT_TRUE(out.writeObject(root, true));
        }
        return std::vector<uint8_t>(stream.getBuffer(), stream.getBuffer() + stream.getSize());
    }
};

TEST_F(UndoRedoRandomTest, UndoingEverythingRestoresTheProjectAndRedoingEverythingTheEdit)
{
    // 200 rounds, each its own project; the seeds are fixed so that a failure repeats.
    int32_t failures = 0;
    for (uint32_t seed = 1; seed <= 200 && failures < 3; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // A crash names its round too.
        std::fprintf(stderr, "[round seed %u]\n", seed);
        // The framework has already run SetUp() and will run TearDown() after the body, so each
        // round tears down first and then sets up, which keeps the two paired.
        TearDown();
        SetUp();
        std::mt19937 random(seed);
        build(random);
        const std::string startText = text();
        const std::vector<uint8_t> startBytes = bytes();
        const int32_t edits = 4 + int32_t(random() % 8);
        for (int32_t i = 0; i < edits; ++i)
            edit(random);
        const std::string editedText = text();
        const std::vector<uint8_t> editedBytes = bytes();
        // Counted from the history, not taken from edits, since an edit may leave no step. The
        // same count then drives the redo loop.
        const int32_t steps = history().countUndoActions();
        for (int32_t i = 0; i < steps; ++i)
            history().undo();
        // The result is kept as a bool for the failure count. The checks below are not fatal, so
        // redo is still tried after a bad undo, and the bytes are compared inside EXPECT_TRUE so
        // that whole buffers are not printed.
        const bool undone = text() == startText && bytes() == startBytes;
        EXPECT_EQ(text(), startText) << "seed " << seed << ": undo-all differs";
        EXPECT_TRUE(bytes() == startBytes) << "seed " << seed << ": undo-all stores differently";
        for (int32_t i = 0; i < steps; ++i)
            history().redo();
        const bool redone = text() == editedText && bytes() == editedBytes;
        EXPECT_EQ(text(), editedText) << "seed " << seed << ": redo-all differs";
        EXPECT_TRUE(bytes() == editedBytes) << "seed " << seed << ": redo-all stores differently";
        if (!undone || !redone)
            ++failures;
        // The history is emptied while its project still stands, before the next round tears that
        // down.
        history().clear();
    }
}

}} // namespace
} // namespace lumetra::test
