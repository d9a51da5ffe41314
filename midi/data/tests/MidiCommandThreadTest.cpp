// The MIDI edit commands against a reader on another thread that reads the project in the
// root's read section, as the players' walk does on the transport's timer thread: each
// change is made inside the write side, so the reader never sees one half made.
#include "midi/data/MMidiCommands.h"

#include "devices/core/PMidiEvent.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/data/MSmfEvent.h"
#include "model/MRootSection.h"
#include "model/tests/EditFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// The fixture supplies node, which holds the events, root, whose section guards them, and
// history(), through which performed commands are undone.
class MidiCommandThreadTest : public test::EditFixture {};

TEST_F(MidiCommandThreadTest, ChangesAreMadeInsideTheRootsWriteSide)
{
    auto* note = new MMidiNote(60, 100);
    auto* part = new MMidiPartEvent;
    auto* sysex = new MMidiSysex;
    auto* meta = new MSmfEvent;
    for (MEvent* e : {static_cast<MEvent*>(note), static_cast<MEvent*>(part), static_cast<MEvent*>(sysex),
                      static_cast<MEvent*>(meta)})
        ASSERT_TRUE(node->addEvent(e));
    const uint8_t bytes[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    const uint8_t text[] = {'R', 'i', 'f', 'f'};
    // Every generated value keeps its range over all 200 rounds: velocity 1 to 126, pitch 40 to
    // 79, transpose -12 to 11, meta length 1 to 4.
    struct Case {
        const char* what;
        std::function<MCommand*(int32_t)> make;
    } cases[] = {
        {"velocity", [&](int32_t i) { return new MMidiData2Command(note, node, 1 + i % 126); }},
        {"pitch", [&](int32_t i) { return new MMidiPitchCommand(note, node, 40 + i % 40); }},
        {"part transpose", [&](int32_t i) { return new MMidiPartTransposeCommand(part, node, int16_t(i % 24 - 12)); }},
        {"sysex chunk",
         [&](int32_t i) {
             auto* chunk = new PSysexChunk;
             // The length cycles from 3 to 6, so it stays within the six bytes.
             chunk->setData(bytes, 3 + i % 4);
             auto* command = new MMidiSysexCommand(sysex, node, chunk);
             chunk->release();
             return command;
         }},
        {"meta data", [&](int32_t i) { return new MSmfBufferCommand(meta, node, text, 1 + i % 4); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::atomic<bool> started{false};
        std::atomic<bool> stop{false};
        std::atomic<int64_t> sum{0};
        std::thread reader([&] {
            while (!stop.load()) {
                MRootSection section(root, false);
                int64_t seen = note->getData1() + note->getData2() + part->getTranspose();
                if (PSysexChunk* chunk = sysex->getChunk())
                    seen += chunk->getLength();
                // Length and data are read in one section: a length from before a change with a
                // buffer from after it could run past the end.
                for (int32_t i = 0; i < meta->getDataLength(); ++i)
                    seen += meta->getData()[i];
                // Relaxed order is enough here, because the sum is read after join.
                sum.fetch_add(seen, std::memory_order_relaxed);
                started.store(true);
                started.notify_one();
            }
        });
        // Blocks until the reader has made a first pass; otherwise all 200 changes could be over
        // before it starts.
        started.wait(false);
        for (int32_t i = 0; i < 200; ++i) {
            MCommand* command = c.make(i);
            EXPECT_TRUE(command->perform("Change", root));
            command->release();
            // Undoing at 0, 3, 6 and on to 198 puts 67 backward changes in front of the reader as
            // well.
            if (i % 3 == 0)
                history().undo();
        }
        // Must come before join, since the reader loops until it sees this.
        stop.store(true);
        reader.join();
        history().clear();
        // Each pass adds at least 40 + 1 - 12 = 29, so one pass is enough to make the sum
        // positive.
        EXPECT_GT(sum.load(), 0);
    }
}

}} // namespace
} // namespace lumetra
