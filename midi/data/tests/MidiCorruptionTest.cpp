// Every prefix and single-byte mutations of valid MIDI files and stored MIDI parts go
// through the fuzz targets' readers: under the sanitizers none may fault or leak, and a
// stored part cut short never reads as complete.
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPart.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/data/MSmfEvent.h"
#include "midi/data/fuzz/FuzzReaders.h"
#include "midi/data/tests/MidiDataTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using Bytes = std::vector<uint8_t>;

const std::filesystem::path kData = LUMETRA_MIDI_TEST_DATA;

Bytes fileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<Bytes> smfFixtures()
{
    std::vector<Bytes> files;
    for (const char* name : {"running-status", "sysex", "meta", "header8", "foreign-chunk", "written"})
        files.push_back(fileBytes(kData / (std::string(name) + ".mid")));
    return files;
}

// A part event whose part holds every kind, a meta event and an event held elsewhere,
// stored with the selector byte of the fuzz target in front.
std::vector<Bytes> archiveFixtures()
{
    auto* part = new MMidiPartEvent("Every kind", TTimeDomain());
    part->setTranspose(3);
    MDataNode* node = part->getNode();
    const uint8_t sysex[] = {0xF0, 0x43, 0x10, 0x4C, 0xF7};
    const uint8_t text[] = {'V', 'e', 'r', 's', 'e'};
    MEvent* events[] = {new MMidiNote(60, 100),  new MMidiPolyPressure(60, 5), new MMidiController(7, 100),
                        new MMidiProgramChange(3), new MMidiAfterTouch(9),    new MMidiPitchBend(0, 64),
                        new MMidiSysex(sysex, 5), new MChordEvent(1, 2),       new MSmfEvent(0x06, text, 5, 0)};
    double start = 0.0;
    for (MEvent* event : events) {
        event->setStart(start += 60.0);
        node->addEvent(event);
    }
    events[2]->retain(); // held elsewhere: stored as a full object
    std::vector<Bytes> out;
    for (uint8_t selector : {0, 1}) {
        Bytes bytes = test::storeObject(selector ? static_cast<CmObject*>(part) : node);
        bytes.insert(bytes.begin(), selector);
        out.push_back(bytes);
    }
    events[2]->release();
    part->release();
    return out;
}

// The bytes with one byte changed in each of a few ways.
template <class Read>
void mutateEveryByte(const Bytes& good, Read read)
{
    for (size_t at = 0; at < good.size(); ++at)
        for (uint8_t value : {uint8_t(good[at] ^ 0xFF), uint8_t(0x00), uint8_t(0x7F), uint8_t(0x80), uint8_t(0xFF)}) {
            Bytes bytes = good;
            bytes[at] = value;
            read(bytes.data(), bytes.size());
        }
}

TEST(MidiCorruptionTest, MidiFilesFailCleanly)
{
    for (const Bytes& good : smfFixtures()) {
        ASSERT_FALSE(good.empty());
        EXPECT_TRUE(fuzzing::readSmf(good.data(), good.size()));
        for (size_t n = 0; n < good.size(); ++n)
            EXPECT_EQ(fuzzing::readSmf(good.data(), n), n >= 14) << "a header is all a file needs";
        mutateEveryByte(good, [](const uint8_t* data, size_t size) { (void)fuzzing::readSmf(data, size); });
    }
}

TEST(MidiCorruptionTest, StoredPartsFailCleanly)
{
    const std::vector<Bytes> fixtures = archiveFixtures();
    // The checked-in seeds of midi_part_archive are these fixtures; LUMETRA_MIDI_SEED_DIR
    // names a folder to write them to afresh.
    if (const char* folder = std::getenv("LUMETRA_MIDI_SEED_DIR"))
        for (size_t i = 0; i < fixtures.size(); ++i)
            std::ofstream(std::filesystem::path(folder) / (i ? "part-event" : "part"), std::ios::binary)
                .write(reinterpret_cast<const char*>(fixtures[i].data()), std::streamsize(fixtures[i].size()));
    auto* event = test::loadObject<MMidiPartEvent>(Bytes(fixtures[1].begin() + 1, fixtures[1].end()), "MEvent");
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->getNode()->getEventCount(), 9) << "every kind, the meta event and the shared one";
    event->release();
    for (const Bytes& good : fixtures) {
        EXPECT_TRUE(fuzzing::readMidiPartArchive(good.data(), good.size()));
        for (size_t n = 0; n < good.size(); ++n)
            EXPECT_FALSE(fuzzing::readMidiPartArchive(good.data(), n)) << "cut at " << n << " of " << good.size();
        mutateEveryByte(good,
                        [](const uint8_t* data, size_t size) { (void)fuzzing::readMidiPartArchive(data, size); });
    }
}

}} // namespace
} // namespace lumetra
