// The media interfaces as components reach them: by identifier from the host-class
// registry, or wrapped around a host stream; and a separately compiled component that
// copies a Wave file to AIFF through them, checked with sox.
#include "audio/clips/PAudioClip.h"
#include "audio/clips/PMediaClasses.h"
#include "audio/files/formats/AiffRexData.h"
#include "audio/files/streams/AudioFile.h"
#include "audio/files/streams/AudioMemoryStream.h"
#include "foundation/misc/FHostClassEntry.h"
#include "foundation/object/FAutoRelease.h"
#include "foundation/object/FInitializer.h"
#include "persistence/files/FPath.h"
#include "persistence/files/tests/TempFolder.h"
#include "persistence/host/FHostFiles.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using testing::TempFolder;
// Takes over the reference that the creating function hands out and drops it at the end of the
// scope, so no release is written for such objects.
template <class T>
using Ref = FReleasedPtr<T>;

// The local static runs the initializers once per process, however many tests call this.
void start()
{
    static const bool started = FInitializer::runAll();
    (void)started;
}

// The factory returns the general interface; the cast down is valid because the object was
// requested by this interface's identifier. The caller owns the one reference and has to release
// it.
PMediaAudioFileInterface* newMediaFile()
{
    CmUnknownInterface* made = FHostClassEntry::createByUID(PMediaAudioFileInterface::iidBytes);
    return static_cast<PMediaAudioFileInterface*>(made);
}

// The local reference to the path is dropped as soon as the file has been made from it. The
// returned file belongs to the caller.
AudioFile* fileAt(const std::string& path)
{
    auto* p = new FNPath(path.c_str(), kPathFile);
    auto* file = new AudioFile(p);
    p->release();
    return file;
}

// A 16-bit stereo Wave file of the given frames written by the program itself.
AudioFile* writeWave(const std::string& path, int64_t frames)
{
    AudioFile* file = fileAt(path);
    // The format is set before create, which makes the file with it.
    file->setNumChannels(2);
    file->setBitsPerSample(16);
    file->setSampleRate(48000);
    EXPECT_TRUE(file->create());
    std::vector<int16_t> samples(size_t(frames * 2));
    // The values wrap at 16 bits: sample 3 is 111, while sample 886 would be 32782 and becomes
    // -32754. Other tests compute the expected sample from the same formula.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(i * 37);
    // The count is in frames, so two samples are consumed for each.
    EXPECT_EQ(file->writeFrames(frames, samples.data()), frames);
    EXPECT_TRUE(file->close());
    return file;
}

class MediaClassesTest : public ::testing::Test {
protected:
    // Objects are made by identifier from the registry, so the initializers have to run before any
    // test body.
    void SetUp() override { start(); }
    TempFolder folder;
};

TEST_F(MediaClassesTest, IdentifiersQueriesAndReferenceCounts)
{
    PMediaAudioFileInterface* media = newMediaFile();
    ASSERT_NE(media, nullptr);
    // A pointer that is not null shows that a refused query clears the output itself.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(media->queryInterface(PMediaAudioAccessInterface::iidBytes, &out), -1);
    EXPECT_EQ(out, nullptr);
    struct Step {
        const char* what;
        uint32_t count;
    };
    EXPECT_EQ(media->queryInterface(PMediaAudioFileInterface::iidBytes, &out), 0);
    EXPECT_EQ(out, media);
    void* unknown = nullptr;
    EXPECT_EQ(media->queryInterface(CmUnknownInterface::iidBytes, &unknown), 0);
    ASSERT_NE(unknown, nullptr);
    // Creation 1, two queries 3; addRef 4; releases back to the last one.
    const Step steps[] = {{"addRef", 4}, {"release", 3}, {"release unknown", 2}, {"release", 1}};
    // The releases go through two different interface pointers but lower one common count.
    for (const Step& s : steps) {
        uint32_t count = 0;
        if (std::string(s.what) == "addRef")
            count = media->addRef();
        else if (std::string(s.what) == "release unknown")
            count = static_cast<CmUnknownInterface*>(unknown)->release();
        else
            count = media->release();
        EXPECT_EQ(count, s.count) << s.what;
    }

    // The last release releases the wrapped stream.
    auto* stream = new AudioMemoryStream();
    // The media object takes its own reference, raising the count from 1 to 2; the test still owns
    // the first.
    ASSERT_EQ(media->setStream(stream), 0);
    EXPECT_EQ(stream->getRetainCount(), 2);
    EXPECT_EQ(media->release(), 0u);
    EXPECT_EQ(stream->getRetainCount(), 1);

    // The wrapper takes streams and nothing else.
    CmUnknownInterface* wrapped = PMediaClasses::wrapObject(stream);
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(stream->getRetainCount(), 2);
    void* asMedia = nullptr;
    // A successful query adds a reference, so both the queried interface and the wrapper have to
    // be released before the stream is back at 1.
    ASSERT_EQ(wrapped->queryInterface(PMediaAudioFileInterface::iidBytes, &asMedia), 0);
    static_cast<PMediaAudioFileInterface*>(asMedia)->release();
    wrapped->release();
    EXPECT_EQ(stream->getRetainCount(), 1);
    // An object that is not a stream yields null, and its count stays with the caller.
    auto* slices = new AiffRexData(0);
    EXPECT_EQ(PMediaClasses::wrapObject(slices), nullptr);
    slices->release();
    stream->release();
}

TEST_F(MediaClassesTest, FormatsFromRecordsAndTheStreamsTheObjectWraps)
{
    PMediaAudioFileInterface* media = newMediaFile();
    // The cases run on one media object, and each builds on the state the previous one left. With
    // no bits given, the width follows from the bytes: 2 bytes make 16 bits. Given bits win over
    // the bytes: 24 bits in 4 bytes stay 24.
    struct Case {
        int32_t bits, bytes;
        int32_t wantBits, wantType;
    } cases[] = {
        {0, 2, 16, kSampleSigned}, {32, 0, 32, kSampleFloat}, {8, 0, 8, kSampleUnsigned},
        {24, 4, 24, kSampleSigned}, {0, 0, 24, kSampleSigned}, // nothing more changes
        {9, 0, 9, kSampleSigned},
    };
    for (const Case& c : cases) {
        // For the case with neither bits nor bytes the rate is -1 and the channel count 0. Such
        // values leave the fields alone, so 24 bits signed, 96000 and one channel remain from the
        // case before.
        PMediaFormatRecord record{c.bits == 0 && c.bytes == 0 ? -1.0 : 96000.0, c.bits ? 1 : 0, c.bytes, c.bits, 0};
        ASSERT_EQ(media->setFormat(&record), 0);
        // The interface has no way to the wrapped stream, so the pointer is cast back through the
        // face to the implementing class.
        auto* stream = static_cast<PMediaAudioFile*>(static_cast<CmInterfaceFaceOf<PMediaAudioFileInterface>*>(media))
                           ->getStream();
        // A new file without a path: its fields as set.
        AudioFile* file = stream ? stream->asAudioFile() : nullptr;
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->getStoredBitsPerSample(), c.wantBits) << c.bits << "/" << c.bytes;
        EXPECT_EQ(file->getStoredSampleType(), c.wantType) << c.bits << "/" << c.bytes;
        EXPECT_EQ(file->getStoredSampleRate(), 96000.0f);
        EXPECT_EQ(file->getStoredNumChannels(), 1);
    }
    PMediaFormatRecord read{};
    ASSERT_EQ(media->getFormat(&read), 0);
    EXPECT_EQ(read.bits, 9);

    // Streams and clips: anything else is refused.
    auto* path = new FNPath(kPathFile);
    // A path is a valid object but neither stream nor clip; both calls answer 1.
    EXPECT_EQ(media->setStream(path), 1);
    EXPECT_EQ(media->setClip(path), 1);
    path->release();
    auto* memory = new AudioMemoryStream();
    auto* clip = new PAudioClip(memory);
    ASSERT_EQ(media->setClip(clip), 0);
    int32_t little = -1;
    EXPECT_EQ(media->isLittleEndian(&little), 1); // a memory stream is no file
    // Preset to a value other than null, so the refused call has to clear it.
    CmObject* madeClip = reinterpret_cast<CmObject*>(1);
    EXPECT_EQ(media->getClip(&madeClip), 1);
    EXPECT_EQ(madeClip, nullptr);
    clip->release();
    memory->release();
    media->release();
}

TEST_F(MediaClassesTest, PathsKindsLengthsAndTheEndOfAStream)
{
    // The umlaut in the name makes the path checks below cover text beyond ASCII.
    Ref<AudioFile> wave(writeWave(folder / "Klänge.wav", 1000));
    CmUnknownInterface* wrapped = PMediaClasses::wrapObject(wave.get());
    void* face = nullptr;
    ASSERT_EQ(wrapped->queryInterface(PMediaAudioFileInterface::iidBytes, &face), 0);
    // The reference gained by the query keeps the object alive after this release.
    wrapped->release();
    auto* media = static_cast<PMediaAudioFileInterface*>(face);

    FPathInterface* path = nullptr;
    // Starts at a value that is no kind, so the 0 for a Wave file must have been written by the
    // call.
    int32_t kind = 9;
    ASSERT_EQ(media->getPath(&path, &kind), 0);
    EXPECT_EQ(kind, 0);
    // Reduces the path to its file name, so the temporary folder plays no part in the comparisons.
    auto nameOf = [](FPathInterface* face) {
        return std::filesystem::path(FHostPath::fromInterface(face)->getPath()->nativePath()).filename().string();
    };
    EXPECT_EQ(nameOf(path), "Klänge.wav");
    // The refused call must leave the path as it was, which the repeated name check confirms.
    EXPECT_EQ(media->setPath(path, 3), 1); // no such kind
    EXPECT_EQ(nameOf(path), "Klänge.wav");
    path->release();
    int64_t frames = 0;
    ASSERT_EQ(media->getLength(&frames), 0);
    EXPECT_EQ(frames, 1000);
    int32_t little = -1;
    ASSERT_EQ(media->isLittleEndian(&little), 0);
    // Wave files store their samples little-endian.
    EXPECT_EQ(little, 1);

    PMediaAudioAccessInterface* access = nullptr;
    ASSERT_EQ(media->open(false, &access), 0);
    std::vector<int16_t> samples(2 * 1000);
    int64_t got = 0;
    EXPECT_EQ(access->read(1000, samples.data(), &got), 0);
    EXPECT_EQ(got, 1000);
    // Index 3 is the right channel of the second frame, 3 * 37 = 111.
    EXPECT_EQ(samples[3], int16_t(3 * 37)); // in this machine's byte order
    // All 1000 frames have been read, so the next read answers 1 and delivers 0 frames. The
    // position can still be set back afterwards.
    EXPECT_EQ(access->read(10, samples.data(), &got), 1);
    EXPECT_EQ(got, 0);
    int64_t at = -1;
    EXPECT_EQ(access->setPosition(10, &at), 0);
    EXPECT_EQ(at, 10);
    access->release();
    media->release();

    // Another format's file answers -1; a new path of kind 1 becomes a unique ".aif".
    std::ofstream(folder / "song.mp3") << "not audio";
    // Occupies the name that simply exchanging the extension would give, which forces a different
    // one.
    std::ofstream(folder / "song.aif") << "taken";
    Ref<AudioFile> other(fileAt(folder / "song.mp3"));
    PMediaAudioFile mp3(other.get());
    // The path output may be null when just the kind is wanted.
    ASSERT_EQ(mp3.getPath(nullptr, &kind), 0);
    EXPECT_EQ(kind, -1);
    auto* hostPath = new FHostPath(dynamic_cast<FNPath*>(other->getPath()));
    // The new name is written into the path object passed in, and is read back from there.
    ASSERT_EQ(mp3.setPath(hostPath->getInterface(), 1), 0);
    const std::string renamed = nameOf(hostPath->getInterface());
    EXPECT_NE(renamed, "song.aif");
    EXPECT_EQ(std::filesystem::path(renamed).extension(), ".aif");
    hostPath->getInterface()->release();
}

// Converts any file sox can read to bare 16-bit little-endian samples, so files with different
// headers and sample formats can be compared byte by byte.
std::vector<char> soxRaw(const std::string& path, const std::string& raw)
{
    const std::string command = "sox '" + path + "' -t raw -e signed -b 16 -L '" + raw + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(raw, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

TEST_F(MediaClassesTest, AComponentCopiesAWaveFileToAiffAsFloatFramesThatSoxReadsEqual)
{
    // The test makes its source and checks its result with sox, so without it the test is skipped,
    // not failed.
    if (std::system("command -v sox >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "sox is not installed";
    const std::string source = folder / "Quelle – source.wav";
    // Half a second of stereo at 44100 Hz, with a different tone in each channel so that swapped
    // channels would be noticed.
    const std::string make = "sox -n -r 44100 -c 2 -b 16 '" + source + "' synth 0.5 sine 440 sine 661 gain -3";
    ASSERT_EQ(std::system(make.c_str()), 0);

    // RTLD_NOW resolves the component's symbols while loading, so a missing one fails here and not
    // in the middle of the copy.
    void* library = ::dlopen(MEDIA_COPY_COMPONENT, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    using Copy = int32_t (*)(PMediaAudioFileInterface*, PMediaAudioFileInterface*, FPathInterface*);
    // The symbol is found by name alone and nothing checks its type, so the alias Copy has to
    // match the component's function exactly.
    auto copy = reinterpret_cast<Copy>(::dlsym(library, "copyMediaAsFloat"));
    ASSERT_NE(copy, nullptr);

    Ref<AudioFile> in(fileAt(source));
    CmUnknownInterface* wrapped = PMediaClasses::wrapObject(in.get());
    void* face = nullptr;
    ASSERT_EQ(wrapped->queryInterface(PMediaAudioFileInterface::iidBytes, &face), 0);
    wrapped->release();
    auto* sourceMedia = static_cast<PMediaAudioFileInterface*>(face);
    PMediaAudioFileInterface* target = newMediaFile();
    // The path handed over ends in ".wav", while the copy is expected under ".aif" further down.
    auto* targetPath = new FNPath((folder / "Kopie.wav").c_str(), kPathFile);
    auto* hostPath = new FHostPath(targetPath);
    targetPath->release();

    EXPECT_EQ(copy(sourceMedia, target, hostPath->getInterface()), 0);
    // All interfaces passed to the component are released before the library is closed, while its
    // code is still loaded.
    sourceMedia->release();
    target->release();
    hostPath->getInterface()->release();
    ::dlclose(library);

    const std::string copied = folder / "Kopie.aif";
    ASSERT_TRUE(std::filesystem::exists(copied));
    const std::vector<char> want = soxRaw(source, folder / "want.raw");
    const std::vector<char> got = soxRaw(copied, folder / "got.raw");
    // 22050 frames of two channels with 2 bytes each make 88200 bytes.
    ASSERT_EQ(want.size(), size_t(44100 / 2 * 4));
    // Equality is exact although the copy went through floats: a 32-bit float holds any 16-bit
    // sample without loss. Comparing to a bool keeps a failure from printing all the bytes.
    EXPECT_TRUE(want == got);
    std::string info;
    if (FILE* pipe = popen(("soxi -t '" + copied + "'").c_str(), "r")) {
        std::array<char, 64> buffer{};
        // A line longer than the buffer arrives in several pieces, which are joined here.
        while (std::fgets(buffer.data(), int(buffer.size()), pipe))
            info += buffer.data();
        pclose(pipe);
    }
    // The line break printed by soxi is part of the expected text.
    EXPECT_EQ(info, "aiff\n");
}

}} // namespace
} // namespace lumetra
