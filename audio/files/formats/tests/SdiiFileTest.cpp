/*
 * Builds small SDII files, a data fork of sample frames plus a resource fork, and checks how the
 * handler reads and writes them. Resources made by text and regions are serialized by makeFile
 * into the fixture's in-memory fork store, and opened then opens the file once so that its header
 * is parsed and the tests can query the object. The store has to be installed before a file is
 * opened. Two tests remove it again, so that forks go through sidecar files on disk. A file object
 * returned by a helper carries one reference, which the test releases.
 */
#include "audio/files/formats/AIFFFileHandler.h"
#include "audio/files/formats/AudioAttribute.h"
#include "audio/files/formats/SDIIFileHandler.h"
#include "audio/files/streams/AudioFile.h"
#include "platform/fsmeta/AppleDoubleForkStore.h"
#include "platform/fsmeta/FsMeta.h"
#include "platform/resfork/ResourceFile.h"
#include "support/FormatTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace lumetra::testing;
using resfork::Resource;
using resfork::ResourceFile;
using resfork::resourceType;

// The data is a Pascal string, a length byte followed by the characters without a terminator: "3"
// becomes the bytes 1 and '3'. The length is cast to one byte, so value must stay within 255
// characters.
Resource text(int16_t id, const char* name, const std::string& value)
{
    Resource r{resourceType("STR "), id, name, 0, {}};
    // The fill puts the length into the whole buffer. Byte 0 keeps it, and the copy below
    // overwrites the rest with the characters.
    r.data.assign(value.size() + 1, uint8_t(value.size()));
    std::copy(value.begin(), value.end(), r.data.begin() + 1);
    return r;
}

// A region resource: the table at offset 8, entry 0 with the origin stamp, then the named
// regions (name "" ends the list).
Resource regions(int32_t origin, const std::vector<std::pair<std::string, std::pair<int32_t, int32_t>>>& named,
                 uint32_t storedCount = 0)
{
    Bytes b(true);
    // These three fields take 2 + 4 + 2 = 8 bytes, so the table starts exactly at the offset 8
    // stored here. Adding a field before the table means changing that offset too.
    b.u16(0).u32(8).u16(0); // table offset at +2
    // With storedCount 0 the count is true: two named regions plus entry 0 give 3. Another value
    // is stored as it is, which lets a row claim more entries than the resource holds.
    const uint32_t count = storedCount ? storedCount : uint32_t(named.size() + 1);
    b.u16(0).u32(count);
    // An entry is 56 bytes: six 32-bit fields, the name's length byte and 31 bytes of name padded
    // with zeros. The length byte takes the full name size, so names must not exceed 31
    // characters.
    auto entry = [&b](int32_t start, int32_t end, int32_t stamp, const std::string& name) {
        b.u32(0).u32(uint32_t(start)).u32(uint32_t(end)).u32(0).u32(uint32_t(stamp)).u32(0);
        b.u8(uint32_t(name.size()));
        for (size_t i = 0; i < 31; ++i)
            b.u8(i < name.size() ? uint8_t(name[i]) : 0);
    };
    entry(0, 0, origin, "");
    // The stamp is start + 1 so that a reader mixing up the two fields is caught: a region from 10
    // to 110 must report start 10 and origin 11.
    for (const auto& [name, span] : named)
        entry(span.first, span.second, span.first + 1, name);
    return {resourceType("ddRL"), 1000, "", 0, b.data};
}

class SdiiFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        startFormats();
        // The fork store is one global pointer, so it must be set before a test opens a file whose
        // resources it put into this store.
        fsmeta::setForkStore(&store);
    }
    // The store is a member and dies with the fixture, so the global pointer must be cleared first
    // or it would dangle. Clearing it twice, after a test that did so itself, changes nothing.
    void TearDown() override { fsmeta::setForkStore(nullptr); }
    std::string path(const std::string& name) const { return folder / name; }
    // A data fork of the given size and a resource fork of the resources.
    void makeFile(const std::string& file, size_t dataBytes, const std::vector<Resource>& resources)
    {
        writeFileBytes(file, std::vector<uint8_t>(dataBytes, 0x42));
        std::vector<uint8_t> fork;
        // ASSERT_TRUE returns from the enclosing function on failure, which is why this helper has
        // to be void.
        ASSERT_TRUE(ResourceFile::serialize(resources, fork));
        store.fork(file) = fork;
    }
    // The object is returned whether or not the open succeeded, and the caller must release it in
    // both cases. After a successful open the file is closed again, so the tests look at what the
    // object kept from the header.
    AudioFile* opened(const std::string& file, bool& ok)
    {
        AudioFile* audio = audioFileAt(file);
        ok = audio->openInMode(kAudioOpenRead);
        if (ok)
            audio->close();
        return audio;
    }

    fsmeta::MemoryForkStore store;
    TempFolder folder;
};

// The frame count follows from data size and format: 600000 bytes / (3 bytes * 2 channels) =
// 100000 frames. A resource that is absent falls back to 16 bits, one channel or 44100 Hz, so 1000
// bytes without resources are 500 frames. A rate text that is no number also falls back to 44100.
TEST_F(SdiiFileTest, FormatComesFromTheStringResources)
{
    struct Row {
        const char* what;
        std::vector<Resource> resources;
        size_t bytes;
        int32_t bits, channels, type;
        double rate;
        int64_t frames;
    };
    const Row rows[] = {
        {"24-bit stereo 48 kHz",
         {text(1000, "sample-size", "3"), text(1001, "sample-rate", "48000.000000"), text(1002, "channels", "2")},
         600000, 24, 2, kSampleSigned, 48000, 100000},
        {"4 bytes are floating point", {text(1000, "sample-size", "4")}, 4000, 32, 1, kSampleFloat, 44100, 1000},
        {"no rate resource", {text(1000, "sample-size", "2"), text(1002, "channels", "2")}, 4000, 16, 2,
         kSampleSigned, 44100, 1000},
        {"no resources at all", {}, 1000, 16, 1, kSampleSigned, 44100, 500},
        {"an unreadable rate", {text(1001, "sample-rate", "fast")}, 1000, 16, 1, kSampleSigned, 44100, 500},
        {"rate 384000", {text(1001, "sample-rate", "384000.000000")}, 10, 16, 1, kSampleSigned, 384000, 5},
        {"1 byte", {text(1000, "sample-size", "1")}, 10, 8, 1, kSampleSigned, 44100, 10},
        {"256 channels", {text(1002, "channels", "256")}, 1024, 16, 256, kSampleSigned, 44100, 2},
    };
    // The rows share one path. That works because makeFile replaces both the data and the fork, so
    // nothing of the previous row remains.
    for (const Row& row : rows) {
        const std::string file = path("f.sd2");
        makeFile(file, row.bytes, row.resources);
        bool ok = false;
        AudioFile* audio = opened(file, ok);
        EXPECT_TRUE(ok) << row.what;
        EXPECT_EQ(audio->getBitsPerSample(), row.bits) << row.what;
        EXPECT_EQ(audio->getNumChannels(), row.channels) << row.what;
        EXPECT_EQ(audio->getSampleType(), row.type) << row.what;
        EXPECT_EQ(audio->getSampleRate(), row.rate) << row.what;
        EXPECT_EQ(audio->getLength(), row.frames) << row.what;
        // The data fork holds bare big-endian frames without a header, hence offset 0 in each row.
        EXPECT_EQ(audio->isBigEndian(), 1) << row.what;
        EXPECT_EQ(audio->getDataOffset(), 0) << row.what;
        audio->release();
    }
}

// Together with the accepted rows above this pins the limits: 1 to 4 bytes per sample, 1 to 256
// channels and a rate of at most 384000. A sample size that is no number is refused, unlike an
// unreadable rate, which gets the default.
TEST_F(SdiiFileTest, RefusesFormatsItCannotRead)
{
    struct Row {
        const char* what;
        std::vector<Resource> resources;
    };
    const Row rows[] = {
        {"0 bytes per sample", {text(1000, "sample-size", "0")}},
        {"5 bytes per sample", {text(1000, "sample-size", "5")}},
        {"a size that is no number", {text(1000, "sample-size", "two")}},
        {"0 channels", {text(1002, "channels", "0")}},
        {"257 channels", {text(1002, "channels", "257")}},
        {"rate 384001", {text(1001, "sample-rate", "384001.000000")}},
        {"a negative rate", {text(1001, "sample-rate", "-44100.000000")}},
    };
    for (const Row& row : rows) {
        const std::string file = path("bad.sd2");
        makeFile(file, 100, row.resources);
        bool ok = true;
        opened(file, ok)->release();
        EXPECT_FALSE(ok) << row.what;
    }
    // No resource fork at all.
    writeFileBytes(path("plain.sd2"), std::vector<uint8_t>(100, 0));
    // This file was written without makeFile, so the store has no fork for it, and it is refused.
    // A fork that exists but holds no resources is accepted with the defaults.
    bool ok = true;
    opened(path("plain.sd2"), ok)->release();
    EXPECT_FALSE(ok);
    // A string whose length byte runs past its resource counts as missing.
    Resource broken = text(1000, "sample-size", "3");
    // The resource has two bytes but now claims nine characters. The size then falls back to 16
    // bits, so 100 bytes give 50 frames; had the "3" been used, there would be 33.
    broken.data[0] = 9;
    makeFile(path("short.sd2"), 100, {broken});
    AudioFile* audio = opened(path("short.sd2"), ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(audio->getLength(), 50);
    audio->release();
}

// Writes a file whose rate changes after its creation and compares the resource fork, the data
// fork and a fresh read of the file.
TEST_F(SdiiFileTest, WritingReplacesTheThreeResources)
{
    const std::string file = path("new.sd2");
    AudioFile* audio = audioFileAt(file);
    audio->setNumChannels(1);
    audio->setBitsPerSample(16);
    audio->setSampleRate(44100);
    ASSERT_TRUE(audio->create());
    std::vector<int16_t> frames(100, 0x1234);
    ASSERT_EQ(audio->writeFrames(100, frames.data()), 100);
    // The rate changes after create and after the frames, so the value 48000 can reach the fork
    // only through a later header update, at the latest in close.
    audio->setSampleRate(48000);
    ASSERT_TRUE(audio->close());
    audio->release();
    auto fork = ResourceFile::open(file.c_str(), false);
    ASSERT_NE(fork, nullptr);
    EXPECT_EQ(fork->count(), 3u);
    // Skips the length byte and returns the characters. An absent resource gives "(none)", so a
    // failed comparison shows what happened instead of dereferencing null.
    auto textOf = [&](int16_t id) {
        const Resource* r = fork->get(resourceType("STR "), id);
        return r ? std::string(r->data.begin() + 1, r->data.end()) : std::string("(none)");
    };
    EXPECT_EQ(textOf(1000), "2");
    EXPECT_EQ(textOf(1001), "48000.000000");
    EXPECT_EQ(textOf(1002), "1");
    EXPECT_EQ(fork->get(resourceType("STR "), 1001)->name, "sample-rate");
    EXPECT_EQ(readFileBytes(file).size(), 200u); // nothing but the frames
    bool ok = false;
    AudioFile* back = opened(file, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(back->getLength(), 100);
    EXPECT_EQ(back->getSampleRate(), 48000.0);
    back->release();
}

// The file has a valid format resource but a foreign extension, and must not get the SDII handler.
// Having no handler at all is accepted as well.
TEST_F(SdiiFileTest, IsChosenByTypeNeverByContent)
{
    makeFile(path("take.raw"), 100, {text(1000, "sample-size", "2")});
    AudioFile* audio = audioFileAt(path("take.raw"));
    EXPECT_TRUE(audio->getHandler() == nullptr || !audio->getHandler()->isA("SDIIFileHandler"));
    audio->release();
    EXPECT_STREQ(SDIIFileHandler::getFileType(0)->getDescription(), "SoundDesigner II File");
    EXPECT_EQ(SDIIFileHandler::getFileType(1), nullptr);
}

TEST_F(SdiiFileTest, RegionResourceGivesOriginAndRegions)
{
    struct Row {
        const char* what;
        Resource region;
        std::vector<std::string> names;
    };
    // Entry 0 is never listed, and the first empty name ends the list even when "B" still follows.
    // The last row claims 100000 entries while the resource holds two, so the reader must stop at
    // the end of the data.
    const Row rows[] = {
        {"two regions", regions(96000, {{"Verse", {10, 110}}, {"Chorus", {200, 260}}}), {"Verse", "Chorus"}},
        {"the list ends at an empty name", regions(0, {{"A", {1, 2}}, {"", {3, 4}}, {"B", {5, 6}}}), {"A"}},
        {"no named region, still a list", regions(0, {{"", {1, 2}}}), {}},
        {"a name of 31 bytes", regions(0, {{std::string(31, 'n'), {1, 2}}}), {std::string(31, 'n')}},
        {"a count beyond the resource", regions(0, {{"A", {1, 2}}}, 100000), {"A"}},
    };
    for (const Row& row : rows) {
        const std::string file = path("regions.sd2");
        makeFile(file, 100, {text(1001, "sample-rate", "48000.000000"), row.region});
        bool ok = false;
        AudioFile* audio = opened(file, ok);
        ASSERT_TRUE(ok) << row.what;
        // The attribute comes back as a general object, so the cast relies on "RegionList" holding
        // an AudioRegionList.
        auto* list = static_cast<AudioRegionList*>(audio->getObjectAttribute("RegionList"));
        ASSERT_NE(list, nullptr) << row.what;
        ASSERT_EQ(list->getCount(), int32_t(row.names.size())) << row.what;
        for (int32_t i = 0; i < list->getCount(); ++i)
            EXPECT_STREQ(list->at(i).name.text(), row.names[size_t(i)].c_str()) << row.what;
        double origin = -1;
        EXPECT_TRUE(audio->getFloatAttribute("Origin Time Attribute", origin)) << row.what;
        audio->release();
    }
    // Origin and region fields.
    makeFile(path("r.sd2"), 100, {text(1001, "sample-rate", "48000.000000"), regions(96000, {{"V", {10, 110}}})});
    bool ok = false;
    AudioFile* audio = opened(path("r.sd2"), ok);
    double origin = 0;
    ASSERT_TRUE(audio->getFloatAttribute("Origin Time Attribute", origin));
    // The stamp counts samples and the attribute holds seconds: 96000 / 48000 = 2.0.
    EXPECT_EQ(origin, 2.0);
    auto* list = static_cast<AudioRegionList*>(audio->getObjectAttribute("RegionList"));
    ASSERT_EQ(list->getCount(), 1);
    EXPECT_EQ(list->at(0).start, 10);
    // The resource stores start and end, the list start and length: 110 - 10 = 100.
    EXPECT_EQ(list->at(0).length, 100);
    EXPECT_EQ(list->at(0).origin, 11);
    audio->release();
    // Only entry 0: an origin, no region list.
    makeFile(path("o.sd2"), 100, {regions(44100, {})});
    audio = opened(path("o.sd2"), ok);
    // No list at all differs from an empty one: a table with only entry 0 gives null, while a
    // table whose first region is unnamed gives a list of count 0.
    EXPECT_EQ(audio->getObjectAttribute("RegionList"), nullptr);
    EXPECT_TRUE(audio->getFloatAttribute("Origin Time Attribute", origin));
    // Without a rate resource the default 44100 is used for the division, so 44100 samples are 1.0
    // second.
    EXPECT_EQ(origin, 1.0);
    audio->release();
}

// An AIFF file gets its region resource only after it was created and released. A second file
// object is needed, since the first one was made before the fork existed.
TEST_F(SdiiFileTest, AiffFilesReadTheirRegionsToo)
{
    AudioFile* audio = audioFileAt(path("r.aif"));
    ASSERT_TRUE(audio->create());
    ASSERT_TRUE(audio->close());
    audio->release();
    std::vector<uint8_t> fork;
    ASSERT_TRUE(ResourceFile::serialize({regions(88200, {{"Intro", {0, 50}}})}, fork));
    store.fork(path("r.aif")) = fork;
    audio = audioFileAt(path("r.aif"));
    auto* list = static_cast<AudioRegionList*>(audio->getObjectAttribute("RegionList"));
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->at(0).name.text(), "Intro");
    double origin = 0;
    EXPECT_TRUE(audio->getFloatAttribute("Origin Time Attribute", origin));
    EXPECT_EQ(origin, 2.0);
    audio->release();
}

TEST_F(SdiiFileTest, RealSidecarsCarryTheFormat)
{
    // Without a store set, the resources go to a sidecar file beside the audio file, which the
    // checks below read from disk.
    fsmeta::setForkStore(nullptr);
    const std::string file = path("disk.sd2");
    AudioFile* audio = audioFileAt(file);
    audio->setNumChannels(2);
    audio->setBitsPerSample(24);
    audio->setSampleRate(96000);
    ASSERT_TRUE(audio->create());
    // A frame of two 24-bit channels is 6 bytes, so this is ten frames.
    std::vector<uint8_t> frames(6 * 10, 1);
    ASSERT_EQ(audio->writeFrames(10, frames.data()), 10);
    ASSERT_TRUE(audio->close());
    audio->release();
    EXPECT_FALSE(readFileBytes(fsmeta::AppleDoubleForkStore::sidecarPath(file)).empty());
    uint32_t type = 0, creator = 0;
    ASSERT_TRUE(fsmeta::AppleDoubleForkStore::finderInfo(file.c_str(), type, creator));
    EXPECT_EQ(type, resourceType("Sd2f"));
    bool ok = false;
    AudioFile* back = opened(file, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(back->getNumChannels(), 2);
    EXPECT_EQ(back->getBitsPerSample(), 24);
    EXPECT_EQ(back->getSampleRate(), 96000.0);
    EXPECT_EQ(back->getLength(), 10);
    back->release();
}

TEST_F(SdiiFileTest, FilesOfAnotherToolWithASidecarRead)
{
    fsmeta::setForkStore(nullptr);
    // The shell's command -v returns 0 only when the program is found, so the test is skipped
    // where either tool is absent.
    if (std::system("command -v sndfile-convert >/dev/null 2>&1") != 0 ||
        std::system("command -v sox >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "sndfile-convert or sox is not installed";
    const std::string source = path("source.wav");
    const std::string target = path("tool.sd2");
    // The source has 16 bits and the target 24, so reading 24 shows that the format comes from the
    // converted file. 0.1 s at 48000 Hz gives the 4800 frames expected below. The quotes keep
    // paths with spaces in one piece.
    const std::string make = "sox -n -r 48000 -c 2 -b 16 '" + source + "' synth 0.1 sine 440 2>/dev/null && " +
                             "sndfile-convert -pcm24 '" + source + "' '" + target + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0);
    if (readFileBytes(fsmeta::AppleDoubleForkStore::sidecarPath(target)).empty())
        GTEST_SKIP() << "sndfile-convert wrote no sidecar";
    bool ok = false;
    AudioFile* audio = opened(target, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(audio->getNumChannels(), 2);
    EXPECT_EQ(audio->getBitsPerSample(), 24);
    EXPECT_EQ(audio->getSampleRate(), 48000.0);
    EXPECT_EQ(audio->getLength(), 4800);
    audio->release();
}

}} // namespace
} // namespace lumetra
