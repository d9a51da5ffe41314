/*
 * Exercises AudioFile and AudioAccessor on real disk files, using the counting handler
 * RawTestHandler, whose static counters and failure switch show when a header is read, written or
 * refused. The fixture saves the global handler registry, adds the test formats and puts the old
 * registry back after each test. Tests build a file object from a name, set its format, create or
 * open it, and then check both the object's answers and the bytes on disk. Objects are reference
 * counted by hand, so each one made with new must be released, and disk contents are checked after
 * the close or flush that writes them.
 */
#include "audio/files/streams/AMetaHandler.h"
#include "audio/files/streams/AudioAccessor.h"
#include "audio/files/streams/AudioFile.h"
#include "audio/files/streams/AudioFileHandler.h"
#include "audio/files/streams/AudioFormat.h"
#include "foundation/containers/CmArray.h"
#include "foundation/object/FClassRegistry.h"
#include "foundation/text/CmString.h"
#include "foundation/text/CmStr.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/files/FPath.h"
#include "persistence/files/tests/TempFolder.h"
#include "persistence/streams/FMemoryStream.h"
#include "support/RawTestHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using testing::RawTestHandler;
using testing::TempFolder;

// GoogleTest builds a new fixture object for each test, so tests share no members. What they do
// share is static: the handler registry and the counters of RawTestHandler.
class AudioFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The copy must be taken before registerTypes, or the test formats would be part of what
        // TearDown puts back.
        saved = AMetaHandler::registry();
        RawTestHandler::registerTypes();
        RawTestHandler::headerReads = RawTestHandler::headerUpdates = RawTestHandler::physicalOpens = 0;
        RawTestHandler::failHeaderWrites = false;
    }
    // The program's other tests find the formats they registered before this one.
    void TearDown() override { AMetaHandler::registry() = saved; }

    std::vector<AMetaHandler> saved;

    // A file object over a native path in the temporary folder (one reference).
    AudioFile* file(const std::string& name)
    {
        // The path starts with one reference, owned by this function. It is released once the
        // AudioFile has been built, and from then on the file object keeps the path alive. The
        // caller owns the returned file and must release it.
        auto* path = new FNPath((folder / name).c_str(), kPathFile);
        auto* made = new AudioFile(path);
        path->release();
        return made;
    }
    // A new file on disk: 48 kHz, stereo, 16 bits, with frames of increasing samples.
    void makeFile(const std::string& name, int64_t frames)
    {
        // The format is set before create because create already writes a header. An ASSERT that
        // fails in this helper returns from the helper alone, so the calling test still runs on.
        AudioFile* f = file(name);
        f->setSampleRate(48000);
        f->setNumChannels(2);
        f->setBitsPerSample(16);
        ASSERT_TRUE(f->create());
        // A frame is 2 channels x 2 bytes = 4 bytes, and i / 4 is the frame number, so all four
        // bytes of frame n hold n. Bytes 28 to 31, for example, hold 7. The values wrap after
        // frame 255.
        std::vector<uint8_t> bytes(size_t(frames) * 4);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(i / 4);
        ASSERT_EQ(f->writeFrames(frames, bytes.data()), frames);
        ASSERT_TRUE(f->close());
        f->release();
        // Making the file raised the counters too. Zeroing them lets a test compare against the
        // exact number of header reads, updates and opens that it causes itself.
        RawTestHandler::headerReads = RawTestHandler::headerUpdates = RawTestHandler::physicalOpens = 0;
    }

    TempFolder folder;
};

// No registered format fits the name, so the file object has no handler. Format getters then
// answer defaults (44100 Hz, one channel, two bytes per frame), yes/no calls answer false, and
// frame and position calls answer -1. The failed create must leave nothing on disk.
TEST_F(AudioFileTest, WithoutAHandler)
{
    AudioFile* f = file("sound.xyz");
    EXPECT_EQ(f->getHandler(), nullptr);
    EXPECT_EQ(f->getSampleRate(), 44100.0);
    EXPECT_EQ(f->getNumChannels(), 1);
    EXPECT_EQ(f->getBytesPerFrame(), 2);
    EXPECT_EQ(f->getLength(), 0);
    EXPECT_EQ(f->isBigEndian(), 1);
    EXPECT_EQ(f->getSampleType(), kSampleSigned);
    EXPECT_EQ(f->getDataOffset(), 0);
    EXPECT_FALSE(f->create());
    EXPECT_FALSE(f->openInMode(0));
    EXPECT_FALSE(f->close());
    EXPECT_FALSE(f->flushHeader(true));
    EXPECT_FALSE(f->canDecode());
    EXPECT_FALSE(f->isValid());
    char buffer[4];
    EXPECT_EQ(f->readFrames(1, buffer), -1);
    EXPECT_EQ(f->writeFrames(1, buffer), -1);
    EXPECT_EQ(f->setPosition(0), -1);
    EXPECT_EQ(f->getPosition(), -1);
    f->release();
    EXPECT_FALSE(std::filesystem::exists(folder / "sound.xyz"));
}

TEST_F(AudioFileTest, CreatedFileReadsBackLazily)
{
    AudioFile* f = file("new.rawt");
    // The handler is chosen from the name alone: the disk file does not exist yet.
    ASSERT_NE(f->getHandler(), nullptr);
    EXPECT_FALSE(f->isFresh());
    f->setSampleRate(48000);
    f->setNumChannels(2);
    f->setBitsPerSample(24);
    // 2 channels x 24 bits / 8 = 6 bytes, worked out from the setters before anything is written.
    EXPECT_EQ(f->getBytesPerFrame(), 6);
    ASSERT_TRUE(f->create());
    EXPECT_TRUE(f->isFresh()); // this program made the disk file
    const uint8_t frame[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(f->writeFrames(1, frame), 1);
    EXPECT_EQ(f->getLength(), 1);
    ASSERT_TRUE(f->close());
    f->release();

    AudioFile* again = file("new.rawt");
    EXPECT_FALSE(again->isFresh()); // a file object over an existing file is not
    // Neither building the object nor asking isFresh touches the header. The sample rate getter
    // below is the first call that needs it and triggers the single parse.
    EXPECT_EQ(RawTestHandler::headerReads, 0);
    EXPECT_EQ(again->getSampleRate(), 48000.0);
    EXPECT_EQ(RawTestHandler::headerReads, 1);
    EXPECT_EQ(again->getNumChannels(), 2);
    EXPECT_EQ(again->getBitsPerSample(), 24);
    EXPECT_EQ(again->getBytesPerFrame(), 6);
    EXPECT_EQ(again->getLength(), 1);
    EXPECT_EQ(again->getDataOffset(), RawTestHandler::kHeaderSize);
    EXPECT_EQ(RawTestHandler::headerReads, 1); // parsed once, answered from the fields
    EXPECT_TRUE(again->isValid());
    EXPECT_TRUE(again->canDecode());
    again->release();
}

// A file written as a stream (a large buffer, the disk's writing started every eight of
// them) holds the same bytes and length as one written plainly: ending one frame short of,
// at and one frame past a buffer and the eighth buffer, in a block size that does not divide
// them, with a header ahead of the frames.
TEST_F(AudioFileTest, AStreamedWriteHoldsWhatAPlainWriteHolds)
{
    constexpr int64_t kBuffer = 16384; // the stream's least buffer
    constexpr int64_t kFrameBytes = 4;
    // With 4-byte frames a buffer holds 4096 frames, so the lengths are 4095, 4096, 4097, then
    // 32767, 32768, 32769 around the eighth buffer, and 81923 for a run that passes the eighth
    // buffer twice and ends inside a later one.
    const int64_t ends[] = {kBuffer / kFrameBytes - 1, kBuffer / kFrameBytes, kBuffer / kFrameBytes + 1,
                            8 * kBuffer / kFrameBytes - 1, 8 * kBuffer / kFrameBytes, 8 * kBuffer / kFrameBytes + 1,
                            20 * kBuffer / kFrameBytes + 3};
    for (const int64_t frames : ends) {
        SCOPED_TRACE(frames);
        std::vector<uint8_t> bytes(size_t(frames * kFrameBytes));
        // With i * 7 alone the bytes would repeat every 256. Adding i / 256 shifts each such block
        // by one (byte 0 is 0, byte 256 is 1), so the pattern repeats only after 65536 bytes and a
        // misplaced or doubled block shows up in the comparison.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(i * 7 + i / 256);
        std::vector<uint8_t> written[2];
        for (const int64_t buffer : {int64_t(0), kBuffer}) {
            AudioFile* f = file(buffer ? "streamed.rawt" : "plain.rawt");
            f->setSampleRate(44100);
            f->setNumChannels(2);
            f->setBitsPerSample(16);
            // A buffer of 0 selects the plain write. The choice is made before create, so it
            // already covers the header.
            f->setStreamedWriteBuffer(buffer);
            ASSERT_TRUE(f->create());
            for (int64_t at = 0; at < frames;) {
                // 509 frames are 2036 bytes. Eight blocks make 16288, so the ninth crosses the
                // 16384-byte buffer end and has to be split between two buffers.
                const int64_t n = std::min<int64_t>(509, frames - at);
                ASSERT_EQ(f->writeFrames(n, bytes.data() + at * kFrameBytes), n);
                at += n;
                // The length must count every accepted frame at once, including those that may
                // still wait in the stream's buffer.
                ASSERT_EQ(f->getLength(), at);
            }
            ASSERT_TRUE(f->close());
            // Asked after close, so that a failure while the last, partly filled buffer is written
            // out would be seen as well.
            EXPECT_FALSE(f->hasWriteFailed());
            f->release();
            // Read with a plain stream instead of an AudioFile, so the comparison covers the raw
            // bytes, header included.
            std::ifstream in(folder / (buffer ? "streamed.rawt" : "plain.rawt"), std::ios::binary);
            written[buffer ? 1 : 0].assign(std::istreambuf_iterator<char>(in), {});
        }
        ASSERT_EQ(written[0].size(), size_t(RawTestHandler::kHeaderSize) + bytes.size());
        EXPECT_TRUE(written[0] == written[1]);
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), written[1].begin() + RawTestHandler::kHeaderSize));
        AudioFile* again = file("streamed.rawt");
        EXPECT_EQ(again->getLength(), frames);
        again->release();
    }
}

TEST_F(AudioFileTest, FailedHeaderWriteLeavesNoFile)
{
    // With this switch on, create gets as far as the header and must then undo its work: the open
    // count returns to 0 and the disk file is removed. SetUp turns the switch off again for the
    // next test.
    RawTestHandler::failHeaderWrites = true;
    AudioFile* f = file("broken.rawt");
    EXPECT_FALSE(f->create());
    EXPECT_EQ(f->getOpenCount(), 0);
    EXPECT_FALSE(std::filesystem::exists(folder / "broken.rawt"));
    f->release();
}

TEST_F(AudioFileTest, OpensNestAndTheFirstModeHolds)
{
    makeFile("nest.rawt", 10);
    AudioFile* f = file("nest.rawt");
    ASSERT_TRUE(f->openInMode(0));
    ASSERT_TRUE(f->openInMode(3));
    EXPECT_EQ(f->getOpenCount(), 2);
    EXPECT_EQ(RawTestHandler::physicalOpens, 1);
    // Opened for reading: the later read-write open only counted.
    const uint8_t frame[4] = {9, 9, 9, 9};
    // The result is 0 frames, not -1: a handler is there, but the stream was opened for reading.
    // -1 is the answer of a file without a handler.
    EXPECT_EQ(f->writeFrames(1, frame), 0);
    // This close only lowers the count from 2 to 1, so the byte stream must survive it. The next
    // one reaches 0 and drops the stream.
    ASSERT_TRUE(f->close());
    EXPECT_NE(f->getHandler()->getByteStream(), nullptr);
    ASSERT_TRUE(f->close());
    EXPECT_EQ(f->getHandler()->getByteStream(), nullptr);
    EXPECT_EQ(f->getOpenCount(), 0);
    // With a handler, closing at count 0 succeeds and changes nothing. Without a handler the same
    // call returns false, as WithoutAHandler shows.
    EXPECT_TRUE(f->close()); // nothing left to close
    f->release();
}

TEST_F(AudioFileTest, ChangedFieldIsWrittenAtTheNextClose)
{
    makeFile("dirty.rawt", 10);
    AudioFile* f = file("dirty.rawt");
    ASSERT_TRUE(f->openInMode(2));
    // The second open exists so that the close below is not the last one. A changed header is
    // written at any close, not just at the one that ends the physical open.
    ASSERT_TRUE(f->openInMode(0));
    EXPECT_FALSE(f->hasFileFlag(AudioFile::kHeaderDirty));
    f->setSampleRate(96000);
    EXPECT_TRUE(f->hasFileFlag(AudioFile::kHeaderDirty));
    ASSERT_TRUE(f->close()); // another open remains
    EXPECT_EQ(RawTestHandler::headerUpdates, 1);
    // The file is still open here, so the update must have reached the disk and not just a buffer
    // of the handler.
    const std::string bytes = testing::readFile(folder / "dirty.rawt");
    EXPECT_EQ(uint8_t(bytes[4]), 0x47); // 96000.0f is 0x47BB8000
    // The old rate 48000 is 0x473B8000 and shares the first byte 0x47 with the new one. This
    // second byte, 0xBB instead of 0x3B, is what proves the change.
    EXPECT_EQ(uint8_t(bytes[5]), 0xBB);
    ASSERT_TRUE(f->close());
    EXPECT_EQ(RawTestHandler::headerUpdates, 1); // clean: nothing more to write
    f->release();
}

TEST_F(AudioFileTest, RecordingKeepsTheHeaderUntilFlushed)
{
    makeFile("take.rawt", 10);
    AudioFile* f = file("take.rawt");
    ASSERT_TRUE(f->openInMode(2));
    // While recording is on, a changed header stays unwritten: an unforced flush returns false and
    // a nested close writes nothing. The change is kept, not lost, and goes out with a forced
    // flush or once recording has ended.
    f->setRecording(true);
    f->setNumChannels(1);
    EXPECT_FALSE(f->flushHeader(false));
    ASSERT_TRUE(f->openInMode(0));
    ASSERT_TRUE(f->close());
    EXPECT_EQ(RawTestHandler::headerUpdates, 0);
    EXPECT_TRUE(f->flushHeader(true)); // forced, it writes
    EXPECT_EQ(RawTestHandler::headerUpdates, 1);
    // The forced flush cleared the dirty state, so a new change is needed to give the unforced
    // flush below something to write.
    f->setNumChannels(2);
    f->setRecording(false);
    EXPECT_TRUE(f->flushHeader(false));
    EXPECT_EQ(RawTestHandler::headerUpdates, 2);
    EXPECT_FALSE(f->flushHeader(false)); // clean now
    ASSERT_TRUE(f->close());
    f->release();
}

TEST_F(AudioFileTest, SettersInsideTheHandlerDoNotDirtyTheHeader)
{
    makeFile("busy.rawt", 4);
    AudioFile* f = file("busy.rawt");
    ASSERT_TRUE(f->ensureFormat()); // the header parse calls every setter
    EXPECT_FALSE(f->hasFileFlag(AudioFile::kHeaderDirty));
    // This flag marks that the handler itself is calling the setters. The values are stored, but
    // the header is not marked dirty, since they come from the header. Without this rule, reading
    // a file would cause a rewrite at its next close.
    f->setFileFlag(AudioFile::kHandlerBusy, true);
    f->setNumChannels(1);
    f->setBitsPerSample(8);
    f->setSampleRate(8000);
    f->setLength(1);
    EXPECT_FALSE(f->hasFileFlag(AudioFile::kHeaderDirty));
    f->setFileFlag(AudioFile::kHandlerBusy, false);
    // The busy flag is off again here, so this shows that the sample type never marks the header
    // by itself, while the length set below does.
    f->setSampleType(kSampleUnsigned); // only stored
    EXPECT_FALSE(f->hasFileFlag(AudioFile::kHeaderDirty));
    f->setLength(2);
    EXPECT_TRUE(f->hasFileFlag(AudioFile::kHeaderDirty));
    f->release();
}

TEST_F(AudioFileTest, Validity)
{
    makeFile("valid.rawt", 4);
    AudioFile* good = file("valid.rawt");
    EXPECT_TRUE(good->isValid());
    good->release();

    auto* relative = new FNPath("relative/valid.rawt", kPathFile);
    relative->setFolder("relative");
    auto* relativeFile = new AudioFile(relative);
    relative->release();
    EXPECT_FALSE(relativeFile->isValid());
    relativeFile->release();

    // Bytes per frame 0 and widths below 8 bits.
    for (const auto& [channels, bits] : {std::pair{0, 16}, std::pair{1, 7}, std::pair{1, 8}}) {
        // 0 channels give 0 bytes per frame and 7 bits are too narrow, while one channel of 8 bits
        // is the smallest format accepted here. All three passes use one name, so create also has
        // to work over the file the previous pass left.
        AudioFile* f = file("narrow.rawt");
        f->setNumChannels(channels);
        f->setBitsPerSample(bits);
        // Creating succeeds even with a format that isValid rejects: the check belongs to isValid,
        // not to create.
        ASSERT_TRUE(f->create());
        ASSERT_TRUE(f->close());
        EXPECT_EQ(f->isValid(), bits >= 8 && channels > 0) << channels << " " << bits;
        f->release();
    }
}

TEST_F(AudioFileTest, AFailedParseRemovesTheHandler)
{
    testing::writeFile(folder / "junk.rawt", "not a header at all");
    AudioFile* f = file("junk.rawt");
    // The name fits a registered format, so a handler exists until the open tries to parse the
    // contents. The failed parse then removes it, sets kOpenFailed and leaves the open count at 0.
    ASSERT_NE(f->getHandler(), nullptr);
    EXPECT_FALSE(f->openInMode(0));
    EXPECT_EQ(f->getHandler(), nullptr);
    EXPECT_TRUE(f->hasFileFlag(AudioFile::kOpenFailed));
    EXPECT_EQ(f->getOpenCount(), 0);
    EXPECT_FALSE(f->isValid()); // chooses again, and the header still fails
    f->release();

    AudioFile* missing = file("missing.rawt");
    EXPECT_FALSE(missing->openInMode(0));
    EXPECT_TRUE(missing->hasFileFlag(AudioFile::kOpenFailed));
    EXPECT_FALSE(missing->isValid());
    EXPECT_FALSE(missing->ensureFormat());
    missing->release();
}

TEST_F(AudioFileTest, CloseAndDelete)
{
    makeFile("gone.rawt", 4);
    AudioFile* f = file("gone.rawt");
    ASSERT_TRUE(f->openInMode(0));
    ASSERT_TRUE(f->openInMode(0));
    // One call unwinds both opens before it deletes the disk file. Calling it again with the file
    // gone still counts as success.
    EXPECT_TRUE(f->closeAndDelete());
    EXPECT_EQ(f->getOpenCount(), 0);
    EXPECT_FALSE(std::filesystem::exists(folder / "gone.rawt"));
    EXPECT_TRUE(f->closeAndDelete()); // already gone
    f->release();

    makeFile("temporary.rawt", 4);
    AudioFile* temporary = file("temporary.rawt");
    temporary->markForDeletion();
    // Releasing the last reference destroys the object, and that is when a file marked for
    // deletion leaves the disk.
    temporary->release();
    EXPECT_FALSE(std::filesystem::exists(folder / "temporary.rawt"));
}

TEST_F(AudioFileTest, ChannelNames)
{
    struct Case {
        int channels, index;
        const char* name;
    };
    // Only mono and stereo have channel names. An index below 0 or at the channel count has none,
    // nor does a channel of a three-channel file. The call reports this by returning false.
    const Case cases[] = {{1, 0, "C"}, {1, 1, nullptr}, {2, 0, "L"}, {2, 1, "R"}, {2, 2, nullptr}, {3, 0, nullptr},
                          {2, -1, nullptr}};
    for (const Case& c : cases) {
        AudioFile* f = file("names.rawt");
        f->setNumChannels(c.channels);
        ASSERT_TRUE(f->create());
        CmStr name;
        EXPECT_EQ(f->getHandler()->getChannelName(c.index, name), c.name != nullptr) << c.channels << c.index;
        if (c.name) {
            EXPECT_STREQ(name.text(), c.name);
        }
        f->close();
        f->release();
    }
}

TEST_F(AudioFileTest, LengthFromTheFileSize)
{
    makeFile("short.rawt", 5);
    AudioFile* f = file("short.rawt");
    ASSERT_TRUE(f->openInMode(0));
    // The length is what follows the data offset, divided by the frame size: 5 frames x 4 bytes =
    // 20 bytes give 5.
    EXPECT_EQ(f->refreshLength(), 5);
    f->setDataOffset(1000); // past the end of the file
    // With the offset beyond the end, the remaining size would be negative. The result is held at
    // 0.
    EXPECT_EQ(f->refreshLength(), 0);
    f->close();
    f->release();
}

TEST_F(AudioFileTest, SparseFileBeyondFourGigabytesReadsAtItsLastFrame)
{
    makeFile("big.rawt", 1);
    // 5 << 29 is 2684354560 bytes, more than the signed 32-bit maximum of 2147483647, so an offset
    // kept in 32 bits would go wrong. That makes 671088640 frames. The cast makes the shift itself
    // run in 64 bits.
    const int64_t frames = (int64_t(5) << 29) / 4; // 2.5 GiB of stereo 16-bit frames
    // Growing the file this way writes no sample data, so on file systems with sparse files it
    // takes hardly any space. The header was written for one frame, so the length expected below
    // has to come from the file size.
    std::filesystem::resize_file(folder / "big.rawt", uintmax_t(RawTestHandler::kHeaderSize + frames * 4));
    {
        // Opening for input as well as output keeps the existing contents. Output alone would
        // truncate the file.
        std::fstream tail(folder / "big.rawt", std::ios::in | std::ios::out | std::ios::binary);
        tail.seekp(RawTestHandler::kHeaderSize + (frames - 1) * 4);
        tail.write("\x12\x34\x56\x78", 4);
    }
    AudioFile* f = file("big.rawt");
    EXPECT_EQ(f->getLength(), frames);
    AudioAccessor accessor(f, 0, 0);
    ASSERT_TRUE(accessor.isOpen());
    EXPECT_EQ(accessor.setPosition(frames - 1), frames - 1);
    uint8_t last[8] = {};
    // Two frames are asked for but one is left, so the read is cut short to 1 and the position
    // stops at the end of the file.
    EXPECT_EQ(accessor.readFrames(2, last), 1);
    EXPECT_EQ(last[0], 0x12);
    EXPECT_EQ(last[3], 0x78);
    EXPECT_EQ(accessor.getPosition(), frames);
    f->release();
}

TEST_F(AudioFileTest, AccessorConvertsAFile)
{
    makeFile("conv.rawt", 100);
    AudioFile* f = file("conv.rawt");
    AudioAccessor accessor(f, 0, 0);
    ASSERT_TRUE(accessor.isOpen());
    EXPECT_EQ(f->getOpenCount(), 1);
    accessor.setNumChannels(1);
    // The samples land in int16_t values, so the accessor is asked for the byte order of a
    // little-endian machine.
    accessor.setBigEndian(0);
    std::vector<int16_t> mono(100);
    ASSERT_EQ(accessor.readFrames(100, mono.data()), 100);
    // Frame 7 holds the bytes 7 7 7 7: both channels 0x0707.
    EXPECT_EQ(mono[7], 0x0707);
    // This drops the test's own reference. Using f on the next line is valid because the accessor
    // keeps a reference and an open until it goes out of scope.
    f->release();
    EXPECT_EQ(f->getOpenCount(), 1); // the accessor still holds it
}

TEST_F(AudioFileTest, AccessorWritesANewFile)
{
    AudioFile* f = file("written.rawt");
    f->setSampleRate(44100);
    f->setNumChannels(1);
    ASSERT_TRUE(f->create());
    {
        // The file is still open from create. With kAdopt the accessor takes over that open
        // instead of adding one, so its destructor brings the count to 0 without a close in the
        // test. The inner block makes this happen before the disk file is read.
        AudioAccessor accessor(f, AudioAccessor::kWrite | AudioAccessor::kAdopt, 0);
        ASSERT_TRUE(accessor.isOpen());
        accessor.setSampleType(kSampleFloat);
        accessor.setBitsPerSample(32);
        const float half[2] = {0.5f, -0.5f};
        std::vector<float> big(2);
        for (int i = 0; i < 2; ++i) {
            const uint32_t u = std::bit_cast<uint32_t>(half[i]);
            // The accessor's byte order is left unset and its samples are expected big-endian. The
            // swap turns the native little-endian floats into that order: 0.5f is 0x3F000000 and
            // has to lie in memory as 3F 00 00 00.
            big[i] = std::bit_cast<float>(__builtin_bswap32(u));
        }
        EXPECT_EQ(accessor.writeFrames(2, big.data(), true), 2);
    }
    EXPECT_EQ(f->getOpenCount(), 0);
    f->release();
    const std::string bytes = testing::readFile(folder / "written.rawt");
    // The width was never set, so it is the default of 16 bits: two mono frames x 2 bytes = 4
    // bytes after the header.
    ASSERT_EQ(bytes.size(), size_t(RawTestHandler::kHeaderSize + 4));
    EXPECT_EQ(uint8_t(bytes[16]), 0x40); // 16384 = round(0.5 x 32767)
    EXPECT_EQ(uint8_t(bytes[17]), 0x00);
    EXPECT_EQ(uint8_t(bytes[18]), 0xC0); // -16384
}

TEST_F(AudioFileTest, ArchiveRoundTrip)
{
    makeFile("stored.rawt", 10);
    AudioFile* f = file("stored.rawt");
    // Parses the header first, so that the object holds the real format and length when it is
    // written to the archive.
    ASSERT_TRUE(f->ensureFormat());
    auto* memory = new FMemoryStream();
    {
        // The archive lives in its own block, so it is finished with the stream before the stream
        // is rewound.
        FBinaryArchive out(memory, true);
        ASSERT_TRUE(out.writeObject(f, false));
    }
    memory->rewind();
    {
        FBinaryArchive in(memory, false);
        CmObject* object = in.readObject("AudioFile", false);
        ASSERT_NE(object, nullptr);
        auto* restored = static_cast<AudioFile*>(object);
        EXPECT_FALSE(restored->isFresh());
        EXPECT_NE(restored->getHandler(), nullptr);
        EXPECT_EQ(restored->getLength(), 10);
        EXPECT_EQ(restored->getNumChannels(), 2);
        EXPECT_EQ(restored->getSampleRate(), 48000.0);
        EXPECT_TRUE(restored->isEqual(f));
        restored->release();
    }
    // The stored form: int64 length, int16 bits, bytes per frame, channels, float rate.
    memory->rewind();
    std::vector<uint8_t> bytes(size_t(memory->getSize()));
    memory->read(bytes.data(), int64_t(bytes.size()));
    // Numbers are stored big-endian: length 10 in eight bytes, then 16, 4 and 2 in two bytes each,
    // then 48000.0f as 0x473B8000. The sequence is searched for, so the test does not fix what the
    // archive writes before or after it.
    const std::vector<uint8_t> fields{0, 0, 0, 0, 0, 0, 0, 10, 0, 16, 0, 4, 0, 2, 0x47, 0x3B, 0x80, 0x00};
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), fields.begin(), fields.end()), bytes.end());
    memory->release();
    f->release();
}

TEST_F(AudioFileTest, AttributeForms)
{
    makeFile("attrs.rawt", 3);
    AudioFile* f = file("attrs.rawt");
    ASSERT_TRUE(f->ensureFormat());
    FAttributes attributes;
    f->saveAttributes(attributes);
    int64_t value = 0;
    EXPECT_TRUE(attributes.getInt64("FrameCount", value));
    EXPECT_EQ(value, 3);
    EXPECT_EQ(attributes.getInt("Sample Size"), 16);
    EXPECT_EQ(attributes.getInt("Frame Size"), 4);
    EXPECT_EQ(attributes.getInt("Channels"), 2);
    float rate = 0;
    EXPECT_TRUE(attributes.getFloat("Rate", rate));
    EXPECT_EQ(rate, 48000.0f);
    EXPECT_NE(attributes.getObject("FPath", "FPath"), nullptr);

    auto* restored = new AudioFile();
    EXPECT_TRUE(restored->loadAttributes(attributes));
    EXPECT_EQ(restored->getHandler(), nullptr); // chosen by the first isValid
    // The stored getters answer from the fields without choosing a handler or parsing, so this
    // shows what loadAttributes itself restored.
    EXPECT_EQ(restored->getStoredLength(), 3);
    EXPECT_TRUE(restored->isValid());
    EXPECT_NE(restored->getHandler(), nullptr);
    restored->release();

    // The older "Path" sub-tree wins over "FPath".
    makeFile("older.rawt", 1);
    FNPath older((folder / "older.rawt").c_str(), kPathFile);
    // The attributes now hold both sub-trees, "FPath" naming attrs.rawt and "Path" naming
    // older.rawt, so the name found below tells which one was used.
    attributes.storeMember("Path", &older);
    auto* fromOld = new AudioFile();
    fromOld->loadAttributes(attributes);
    ASSERT_NE(fromOld->getPath(), nullptr);
    EXPECT_STREQ(fromOld->getPath()->getName(), "older.rawt");
    fromOld->release();
    f->release();
}

TEST_F(AudioFileTest, CopyFormatTakesLoopsAndHandsOverAttributes)
{
    makeFile("source.rawt", 4);
    AudioFile* source = file("source.rawt");
    source->setMaxLoops(2);
    source->getLoopPoints() = {10, 20, 30, 40};
    source->getAttributeList().add(new CmString("marker"));
    AudioFile* copy = file("copy.rawt");
    copy->getAttributeList().add(new CmString("old"));
    // SetUp does not reset this counter, so the test zeroes it itself, right before the one call
    // it measures.
    RawTestHandler::attributeImports = 0;
    // The source has not been parsed explicitly, yet the copy must end up with the 48000 Hz and
    // 4-byte frames of its header.
    copy->copyFormat(*source);
    EXPECT_EQ(copy->getStoredSampleRate(), 48000.0f);
    EXPECT_EQ(copy->getStoredNumChannels(), 2);
    EXPECT_EQ(copy->getStoredBytesPerFrame(), 4);
    EXPECT_EQ(copy->getMaxLoops(), 2);
    EXPECT_EQ(copy->getLoopPoints(), (std::vector<int64_t>{10, 20, 30, 40}));
    // Both the source's "marker" and the copy's earlier "old" must be gone from the list: it is
    // replaced, handed to the handler and left empty.
    EXPECT_TRUE(copy->getAttributeList().isEmpty()); // the handler takes what its format keeps
    EXPECT_EQ(RawTestHandler::attributeImports, 1);
    copy->release();
    source->release();
}

TEST_F(AudioFileTest, ClassesByName)
{
    struct Case {
        const char* name;
        bool creatable;
    };
    const Case cases[] = {{"AudioStream", false}, {"AudioFileHandler", false}, {"AudioFile", true},
                          {"AudioAccessor", true}, {"AudioConverter", true},  {"ALSampleRateConverter", true},
                          {"AudioFormat", true},   {"AMetaHandler", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two of the names give null here, so code that creates objects by a stored class name has
        // to check the result.
        CmObject* object = FClassRegistry::getRegistry().createObject(c.name);
        EXPECT_EQ(object != nullptr, c.creatable);
        if (object) {
            EXPECT_TRUE(object->isA(c.name));
            object->release();
        }
    }
    auto* empty = static_cast<AudioFile*>(FClassRegistry::getRegistry().createObject("AudioFile"));
    EXPECT_EQ(empty->getPath(), nullptr);
    EXPECT_EQ(empty->getHandler(), nullptr);
    empty->release();
}

TEST_F(AudioFileTest, FormatRecord)
{
    AudioFormat format;
    format.sampleRate = 22050.0f;
    format.first = -2;
    format.second = 7;
    auto* memory = new FMemoryStream();
    {
        FBinaryArchive out(memory, true);
        ASSERT_TRUE(out.writeContents(&format));
    }
    memory->rewind();
    std::vector<uint8_t> bytes(size_t(memory->getSize()));
    memory->read(bytes.data(), int64_t(bytes.size()));
    // The contents are written without a class name, in big-endian order: 22050.0f is 0x46AC4400,
    // -2 is 0xFFFE and 7 is 0x0007, eight bytes in all.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x46, 0xAC, 0x44, 0x00, 0xFF, 0xFE, 0x00, 0x07}));
    memory->rewind();
    AudioFormat back;
    {
        FBinaryArchive in(memory, false);
        ASSERT_TRUE(in.readContents(&back));
    }
    EXPECT_EQ(back.sampleRate, 22050.0f);
    EXPECT_EQ(back.first, -2);
    EXPECT_EQ(back.second, 7);
    auto* copy = static_cast<AudioFormat*>(back.clone());
    EXPECT_EQ(copy->second, 7);
    delete copy;
    memory->release();
}

TEST_F(AudioFileTest, Registry)
{
    // Starts from an empty registry so that the counts and positions below are exact. TearDown
    // puts the saved one back.
    AMetaHandler::resetRegistryForTesting();
    // A static local can be used by the lambda without a capture, which keeps the lambda
    // convertible to a plain function pointer.
    static bool probeSaysYes = false;
    const auto probe = [](FPath*) { return probeSaysYes; };
    const auto make = [](AudioFile* file) -> AudioFileHandler* { return new RawTestHandler(file, true); };
    const auto none = [](AudioFile*) -> AudioFileHandler* { return nullptr; };
    AudioFile::registerHandler(FFileType("Plain File", "PLAN", "plan"), make, nullptr, AMetaHandler::kWritable);
    AudioFile::registerHandler(FFileType("Packed File", "PACK", "pack"), make, nullptr,
                               AMetaHandler::kWritable | AMetaHandler::kEncoded);
    AudioFile::registerHandler(FFileType("Probed File", "PROB", "prob"), make, probe, 0);
    AudioFile::registerHandler(FFileType("Empty File", "EMTY", "emty"), none, nullptr, AMetaHandler::kWritable);
    // Registered last but placed at index 0, so the four others move up by one and "Plain File" is
    // found at index 1.
    AudioFile::registerHandler(FFileType("First File", "FRST", "frst"), make, nullptr, AMetaHandler::kInsertFirst);
    ASSERT_EQ(AudioFile::countHandlerTypes(), 5);
    EXPECT_STREQ(AudioFile::getHandlerFileType(0)->getDescription(), "First File");
    EXPECT_STREQ(AudioFile::getHandlerFileType(4)->getDescription(), "Empty File");
    EXPECT_EQ(AudioFile::getHandlerFileType(5), nullptr);
    EXPECT_EQ(AudioFile::getHandlerFileType(-1), nullptr);
    // Registration adds kRegistered to the flags the caller passed.
    EXPECT_EQ(AMetaHandler::registry()[1].flags, AMetaHandler::kWritable | AMetaHandler::kRegistered);

    struct Collect {
        int32_t include, exclude;
        std::vector<std::string> names;
    };
    // An include mask of 0 sets no condition. In the second case First and Probed drop out for
    // lacking kWritable, and Packed for carrying kEncoded. Excluding kRegistered removes every
    // entry, and the call then returns false.
    const Collect collects[] = {
        {0, 0, {"First File", "Plain File", "Packed File", "Probed File", "Empty File"}},
        {AMetaHandler::kWritable, AMetaHandler::kEncoded, {"Plain File", "Empty File"}},
        {AMetaHandler::kEncoded, 0, {"Packed File"}},
        {0, AMetaHandler::kRegistered, {}},
    };
    for (const Collect& c : collects) {
        CmArray types;
        // In this mode the array owns the collected file types and frees them when it goes out of
        // scope.
        types.setOwnershipMode(CmContainer::kModeOwned);
        EXPECT_EQ(AudioFile::collectFileTypes(types, c.include, c.exclude), !c.names.empty());
        std::vector<std::string> names;
        for (int32_t i = 0; i < types.getCount(); ++i)
            names.emplace_back(static_cast<FFileType*>(types.at(i))->getDescription());
        EXPECT_EQ(names, c.names);
    }

    // Chosen by type, read-only without kWritable, and the path adopts the type.
    struct Choose {
        const char* name;
        bool probe, handler, readOnly;
        const char* description;
    };
    // The type named by the extension decides first. The probe matters for a.zzzz, which fits no
    // extension: it finds a handler only while the probe says yes. For a.emty the type is found,
    // but its maker returns null, so there is no handler and the path keeps an empty type.
    const Choose chooses[] = {
        {"a.plan", false, true, false, "Plain File"}, {"a.frst", false, true, true, "First File"},
        {"a.emty", false, false, false, ""},         {"a.zzzz", false, false, false, ""},
        {"a.zzzz", true, true, true, "Probed File"},
    };
    for (const Choose& c : chooses) {
        SCOPED_TRACE(std::string(c.name) + (c.probe ? " probed" : ""));
        probeSaysYes = c.probe;
        auto* path = new FNPath((folder / c.name).c_str(), kPathFile);
        // isAudioFile asks only whether a registered type fits, so a.emty passes although no
        // handler can be made for it. It is called before the AudioFile exists, while the path has
        // not yet adopted a type.
        EXPECT_EQ(AudioFile::isAudioFile(path), c.handler || std::string(c.name) == "a.emty");
        auto* f = new AudioFile(path);
        EXPECT_EQ(f->getHandler() != nullptr, c.handler);
        if (c.handler) {
            EXPECT_EQ(f->isReadOnly(), c.readOnly);
        }
        // Read through the test's own pointer, which shows that the file object sets the type on
        // the shared path and not on a copy.
        EXPECT_STREQ(path->getFileType().getDescription(), c.description);
        f->release();
        path->release();
    }
    // The static keeps its value after the test ends and is initialized only once, so it is reset
    // here for a repeated run in the same process.
    probeSaysYes = false;
}

}} // namespace
} // namespace lumetra
