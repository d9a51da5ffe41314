/*
 * Runs the clip operations that write audio files: copying a range, minimizing to the ranges that
 * events show, and flattening edits into a plain file. The tests put small files in the fixture's
 * folder, call one operation on a clip, then compare its answer with the clip, the events, the
 * folder and the alerts. Where sox is installed the decoded bytes are compared too. SetUp and
 * TearDown reset state that outlives a test: the class-wide file access and the alert backend.
 * Events from use() must leave the clip before the list that holds them is cleared.
 */
#include "audio/clips/PAudioClip.h"
#include "audio/clips/PAudioCommand.h"
#include "audio/clips/PAudioEditData.h"
#include "audio/files/streams/AudioCluster.h"
#include "audio/files/streams/AudioFile.h"
#include "audio/images/AudioImage.h"
#include "foundation/misc/UClipboard.h"
#include "model/MRoot.h"
#include "model/PPool.h"
#include "persistence/files/ProgressForwarder.h"
#include "platform/dialogs/Alerts.h"

#include "audio/clips/tests/ClipTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace lumetra::test {

namespace {

// The shell looks for the tool, so its exit status 0 means found. Without sox the tests still run,
// but the comparisons of decoded bytes are skipped.
bool haveSox() { return std::system("command -v sox >/dev/null 2>&1") == 0; }

// The file's samples as sox decodes them: raw little-endian bytes.
std::vector<uint8_t> soxRaw(const std::string& path)
{
    // Quoting keeps a path with blanks in one argument. Raw output has no header, so in a 16-bit
    // mono file frame n starts at byte 2 * n, which the tests use to cut out ranges.
    const std::string command = "sox '" + path + "' -t raw -L - 2>/dev/null";
    std::vector<uint8_t> bytes;
    FILE* pipe = popen(command.c_str(), "r");
    // If no pipe can be opened, the result is an empty vector rather than a failure of its own.
    if (!pipe)
        return bytes;
    uint8_t block[4096];
    size_t got = 0;
    // The last read is usually shorter than the block, so only the bytes counted in got are
    // appended.
    while ((got = std::fread(block, 1, sizeof block, pipe)) > 0)
        bytes.insert(bytes.end(), block, block + got);
    pclose(pipe);
    return bytes;
}

// Records the progress calls of a run.
class RecordingProgress : public ProgressForwarder {
public:
    void begin() override
    {
        // The base class is called as well, because the test asks it for the nesting count
        // afterwards; a recorder that only noted the call would leave that count untouched.
        ProgressForwarder::begin();
        calls.push_back("begin");
    }
    void end() override
    {
        ProgressForwarder::end();
        calls.push_back("end");
    }
    void setText(const char* text) override { calls.push_back(std::string("text ") + text); }
    void setMaximum(int32_t value) override
    {
        ProgressForwarder::setMaximum(value);
        calls.push_back("max " + std::to_string(value));
    }
    void setPosition(int32_t value) override
    {
        // Positions go to a list of their own and not into calls, so the order of begin, maximum,
        // text and end can be compared without the block positions in between.
        ProgressForwarder::setPosition(value);
        positions.push_back(value);
        // Plays a user who stops the run: the flag is raised at the first position that reaches
        // abortAt. The default 0 turns this off, and a run without an abort flag is left alone.
        if (abortAt > 0 && value >= abortAt && abortFlag_)
            *abortFlag_ = 1;
    }
    std::vector<std::string> calls;
    std::vector<int32_t> positions;
    int32_t abortAt = 0;
};

// An event of the project that shows a clip at an offset.
class UseEvent : public MEvent {
    LUMETRA_DECLARE_CLASS(UseEvent, MEvent)
public:
    // The defaults make the class constructible without arguments, for the registration in SetUp.
    UseEvent(double start = 0.0, double length = 0.0, double offset = 0.0) : start_(start), length_(length), offset_(offset) {}
    CmObject* clone() const override { return new UseEvent(*this); }
    void setStart(double start) override { start_ = start; }
    double getStart() const override { return start_; }
    void setLength(double length) override { length_ = length; }
    double getLength() const override { return length_; }
    void setOffset(double offset) override { offset_ = offset; }
    double getOffset() const override { return offset_; }
    bool isAttached() const override { return attached; }
    // Open to the tests, which clear it to make the event count as one outside the project.
    bool attached = true;

private:
    double start_, length_, offset_;
};

// Sample i is i % 20000 - 10000, so frame 0 holds -10000 and frame 9999 holds -1. Neighbours
// differ, which makes a range that is off by one frame visible, and the first 10000 frames hold no
// zero that could pass for a silent gap.
std::vector<int16_t> ramp(int64_t frames)
{
    std::vector<int16_t> samples(static_cast<size_t>(frames));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(int32_t(i % 20000) - 10000);
    return samples;
}

// The free space that fakeSpace reports. It is a global because the replacement is a plain
// function pointer and can carry no state.
uint64_t gFreeBytes = 0;
bool fakeSpace(FNPath*, uint64_t& freeBytes)
{
    freeBytes = gFreeBytes;
    return true;
}

} // namespace

// Adds a scripted alert backend, a project root and a list of events to the clip fixture. A test
// takes a bare clip from clipOver, or one with a root and a pool from projectClip, then adds
// events with use and takes them off with leave.
class ClipFilesTest : public ClipFixture {
protected:
    void SetUp() override
    {
        ClipFixture::SetUp();
        // SetUp runs before each test, but a class is registered once per process; the static
        // initializer sees to that.
        static const bool registered = [] {
            registerClass<UseEvent>(MEvent::classRecord(), &createDefaultInstance<UseEvent>, 0);
            return true;
        }();
        (void)registered;
        // The backend is a member of this fixture, so TearDown has to take the pointer back before
        // the fixture is destroyed.
        dialogs::setAlertBackend(&alerts);
        PAudioClip::resetFileQuestionsForTesting();
        PAudioClip::setFileAccess({});
    }
    void TearDown() override
    {
        // File access is set for the whole class, so a replacement such as fakeSpace would
        // otherwise reach into later tests.
        PAudioClip::setFileAccess({});
        dialogs::setAlertBackend(nullptr);
    }

    // A clip of the frames in a project with a pool; the events show it.
    PAudioClip* projectClip(const std::string& name, const AudioShape& shape)
    {
        PAudioClip* clip = clipOver(path(name), shape);
        // A second call in the same test replaces the root of the case before. The earlier clip is
        // already gone by then, since the loops hold it in a Ref local to one pass.
        root.reset(new MRoot(nullptr, "Song"));
        Ref<FNPath> project(nativePath(folder.path(), kPathFolder));
        // The working directory is the test folder, so what the project writes, such as its Audio
        // subfolder, can be found there.
        root->setWorkingDirectory(project.get());
        EXPECT_EQ(root->getPool()->addMedia(clip), clip);
        clip->setRoot(root.get());
        return clip;
    }
    // The event shows the clip from offset on and sits at start in the project. The used frames
    // include the one at offset + length: offset 0 with length 99 uses 100 frames.
    UseEvent* use(PAudioClip* clip, double offset, double length, double start = 5000.0)
    {
        auto* event = new UseEvent(start, length, offset);
        // The list holds the event while the clip knows it as a user; leave() has to run before
        // the list is cleared.
        events.emplace_back(event);
        clip->addUserEvent(event);
        return event;
    }
    // Takes the events off the clip but keeps them in the list. A test that goes on with another
    // clip clears the list itself, or the old events would be removed from the new clip too.
    void leave(PAudioClip* clip)
    {
        for (auto& event : events) {
            clip->removeUserEvent(event.get());
        }
    }

    dialogs::ScriptedAlerts alerts;
    Ref<MRoot> root;
    std::vector<Ref<UseEvent>> events;
};

// 40000 frames go out in blocks of 16384: two full ones end at 16384 and 32768, and the last holds
// the remaining 7232. A position is reported before the first block and after each one.
TEST_F(ClipFilesTest, WritingGoesInBlocksAndReportsInOrder)
{
    AudioShape shape;
    shape.samples = ramp(40000);
    Ref<PAudioClip> clip(clipOver(path("long.wav"), shape));
    RecordingProgress progress;
    Ref<FNPath> target(nativePath(path("copy.wav")));
    Ref<AudioCluster> written(clip->writeToFile(target.get(), false, &progress));
    ASSERT_NE(written.get(), nullptr);
    EXPECT_EQ(progress.positions, (std::vector<int32_t>{0, 16384, 32768, 40000}));
    EXPECT_EQ(progress.calls, (std::vector<std::string>{"begin", "max 40000", "text Writing file...", "end"}));
    // Each begin was matched by an end.
    EXPECT_EQ(progress.getNesting(), 0);
    EXPECT_EQ(written->getLength(), 40000);
    if (haveSox()) {
        // Compares the decoded samples, so a difference in the header alone would not count here.
        EXPECT_EQ(soxRaw(path("copy.wav")), soxRaw(path("long.wav")));
    }

    // A range: from frame 100, 300 frames; without a target, a numbered file beside.
    Ref<AudioCluster> part(clip->writeToFile(nullptr, false, nullptr, 100, 300));
    ASSERT_NE(part.get(), nullptr);
    EXPECT_EQ(part->getLength(), 300);
    EXPECT_STRNE(part->getPath()->getName(), "long.wav");
    if (haveSox()) {
        const std::vector<uint8_t> all = soxRaw(path("long.wav"));
        // Looking the name up in the test folder also checks that the file was put beside its
        // source.
        const std::vector<uint8_t> some = soxRaw(folder / part->getPath()->getName());
        // Two bytes a frame: the range starts at byte 2 * 100 = 200 and ends before byte 2 * (100
        // + 300) = 800.
        EXPECT_EQ(some, std::vector<uint8_t>(all.begin() + 200, all.begin() + 800));
    }
    // An existing file is never written over.
    EXPECT_EQ(clip->writeToFile(target.get(), false, nullptr), nullptr);
    // The refused write has neither shortened nor extended the copy made at the start.
    EXPECT_EQ(std::filesystem::file_size(path("copy.wav")), std::filesystem::file_size(path("long.wav")));
}

// 1000 mono frames of 2 bytes and an extra 2048 bytes make 4048. With 4047 bytes free the write is
// refused, with 4048 or 4049 it goes through.
TEST_F(ClipFilesTest, TheSpaceCheckPassesAtTheExactBoundary)
{
    AudioShape shape;
    shape.samples = ramp(1000);
    Ref<PAudioClip> clip(clipOver(path("s.wav"), shape));
    PAudioClip::setFileAccess({nullptr, nullptr, &fakeSpace});
    const uint64_t needed = 1000 * 2 + 2048;
    struct Case {
        uint64_t free;
        bool written;
    };
    const Case cases[] = {{needed - 1, false}, {needed, true}, {needed + 1, true}};
    int32_t n = 0;
    for (const Case& c : cases) {
        gFreeBytes = c.free;
        // Alerts pile up over the loop; clearing them lets each case count only its own.
        alerts.clear();
        // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        const std::string name = "t" + std::to_string(n++) + ".wav";
#pragma GCC diagnostic pop
        Ref<FNPath> target(nativePath(path(name)));
        Ref<AudioCluster> written(clip->writeToFile(target.get(), true, nullptr));
        EXPECT_EQ(written.get() != nullptr, c.written) << c.free;
        // A refused write must leave no file behind, not even an empty one.
        EXPECT_EQ(std::filesystem::exists(path(name)), c.written) << c.free;
        // Asserted rather than expected, because the next check reads the first record and needs
        // it to exist.
        ASSERT_EQ(alerts.records().size(), c.written ? 0u : 1u) << c.free;
        if (!c.written) {
            EXPECT_EQ(alerts.records()[0].request.message, "There is not enough disk space for this operation!");
        }
    }
}

TEST_F(ClipFilesTest, AFailedWriteRemovesThePartialFile)
{
    AudioShape shape;
    shape.samples = ramp(40000);
    Ref<PAudioClip> clip(clipOver(path("a.wav"), shape));
    RecordingProgress progress;
    // Position 0 is below this limit, so the run gets past its first report and stops with one
    // block on disk. There is then a partial file to remove.
    progress.abortAt = 16384; // the user stops after the first block
    Ref<FNPath> target(nativePath(path("partial.wav")));
    EXPECT_EQ(clip->writeToFile(target.get(), false, &progress), nullptr);
    EXPECT_FALSE(std::filesystem::exists(path("partial.wav")));
    // The progress is closed on the way out of an aborted run as well, or its display would stay
    // open.
    EXPECT_EQ(progress.calls.back(), "end");
    EXPECT_EQ(clip->getLength(), 40000) << "the clip is unchanged";
}

// The first event uses frames 0 to 999. With the second at 1001 a single frame lies between, and
// it is kept: one range of 1501 frames. At 1002 two frames lie between, so the ranges are split,
// with 2205 frames of silence (0.05 s at 44100 Hz) put between them: 1000 + 2205 + 500 = 3705
// frames, and the second event moves to 3205.
TEST_F(ClipFilesTest, MinimizingKeepsTheUsedRangesWithGapsBetween)
{
    struct Case {
        const char* what;
        double secondOffset;
        int64_t length;         // of the minimized file
        double secondNewOffset; // where the second event shows the new file
    };
    const Case cases[] = {
        {"touching: one range [0, 1501)", 1001.0, 1501, 1001.0},
        {"one frame apart: two ranges and a gap", 1002.0, 1000 + 2205 + 500, 1000.0 + 2205.0},
    };
    // The files that may be in the folder. The list grows with each case, because both cases work
    // in the same folder.
    std::vector<std::string> made{"original.wav"};
    for (const Case& c : cases) {
        AudioShape shape;
        shape.samples = ramp(10000);
        const std::string name = std::string("m") + std::to_string(int(c.secondOffset)) + ".wav";
        Ref<PAudioClip> clip(projectClip(name, shape));
        // Minimizing puts the new audio under the old name, so a copy of the source is kept for
        // the later comparisons.
        std::filesystem::copy_file(path(name), path("original.wav"), std::filesystem::copy_options::overwrite_existing);
        UseEvent* first = use(clip.get(), 0.0, 999.0, 100.0);
        UseEvent* second = use(clip.get(), c.secondOffset, 499.0, 7000.0);
        EXPECT_TRUE(clip->minimizeFile(true, nullptr, nullptr, nullptr)) << c.what;
        EXPECT_EQ(clip->getLength(), 10000) << c.what << ": testOnly changes nothing";
        // With testOnly the call answers whether minimizing would help; neither the clip nor its
        // file may change.
        EXPECT_EQ(std::filesystem::file_size(path(name)), std::filesystem::file_size(path("original.wav")));

        Ref<FNPath> project(nativePath(folder.path(), kPathFolder));
        ASSERT_TRUE(clip->minimizeFile(false, nullptr, nullptr, project.get())) << c.what;
        EXPECT_EQ(clip->getLength(), c.length) << c.what;
        EXPECT_STREQ(clip->getFile(0)->getName(), name.c_str()) << "the file keeps its name";
        EXPECT_EQ(first->getOffset(), 0.0);
        EXPECT_EQ(second->getOffset(), c.secondNewOffset) << c.what;
        EXPECT_EQ(second->getStart(), 7000.0) << "the project position stays";
        ASSERT_NE(clip->getCurrentImage(), nullptr);
        EXPECT_FALSE(clip->getCurrentImage()->getData()->isIncomplete());
        EXPECT_TRUE(std::filesystem::exists(folder / "Images")) << "the image goes to the project's folder";
        made.push_back(name);
        // Temporary files of the minimizing would show up here. Subfolders such as Images are not
        // looked into.
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
            if (entry.is_regular_file()) {
                EXPECT_NE(std::find(made.begin(), made.end(), entry.path().filename().string()), made.end())
                    << "no stray file: " << entry.path();
            }
        }
        if (haveSox()) {
            // What sox makes of the original's used ranges joined with 0.05 s of silence.
            const std::vector<uint8_t> source = soxRaw(path("original.wav"));
            std::vector<uint8_t> expected(source.begin(), source.begin() + 2 * 1000);
            if (c.secondOffset == 1001.0) {
                expected.assign(source.begin(), source.begin() + 2 * 1501);
            } else {
                // A 16-bit gap is zero bytes, two for each of the 2205 frames.
                expected.insert(expected.end(), 2 * 2205, 0);
                // The second range runs from frame 1002 up to but not including 1502, the 500
                // frames its event shows.
                expected.insert(expected.end(), source.begin() + 2 * 1002, source.begin() + 2 * 1502);
            }
            EXPECT_EQ(soxRaw(path(name)), expected) << c.what;
        }
        // The clip has to let go of the events before the list drops them.
        leave(clip.get());
        events.clear();
    }
}

TEST_F(ClipFilesTest, MinimizingAnswersFalseWhenThereIsNothingToGain)
{
    AudioShape shape;
    shape.samples = ramp(10000);
    Ref<PAudioClip> clip(projectClip("w.wav", shape));
    EXPECT_FALSE(clip->minimizeFile(true, nullptr, nullptr, nullptr)) << "no event shows it";
    // The frame at offset + length counts as used, so 9999 reaches the last of the 10000 frames
    // and nothing can be cut off.
    UseEvent* whole = use(clip.get(), 0.0, 9999.0);
    EXPECT_FALSE(clip->minimizeFile(true, nullptr, nullptr, nullptr)) << "the events use the whole file";
    // Now frame 9999 is free, and a gain of one frame is enough for a yes.
    whole->setLength(9998.0);
    EXPECT_TRUE(clip->minimizeFile(true, nullptr, nullptr, nullptr)) << "one frame shorter";
    // The clip is not told of this change; minimizing has to ask the event on each call. As it is
    // the only event, no used range is left.
    whole->attached = false;
    EXPECT_FALSE(clip->minimizeFile(true, nullptr, nullptr, nullptr)) << "an event outside the project";
    leave(clip.get());
    // clipOver alone gives a clip without the project that projectClip adds.
    Ref<PAudioClip> alone(clipOver(path("alone.wav"), shape));
    EXPECT_FALSE(alone->minimizeFile(true, nullptr, nullptr, nullptr)) << "no pool";
}

// Writing and taking over are separate: writeMinimized makes the file and returns a record, and
// the clip stays as it was until takeMinimized. Each record here goes to one of dropMinimized and
// takeMinimized.
TEST_F(ClipFilesTest, MinimizingInTwoStepsChangesTheClipOnlyWhenTaken)
{
    AudioShape shape;
    shape.samples = ramp(10000);
    Ref<PAudioClip> clip(projectClip("two.wav", shape));
    UseEvent* first = use(clip.get(), 0.0, 999.0, 100.0);
    UseEvent* second = use(clip.get(), 5000.0, 499.0, 7000.0);
    std::filesystem::create_directories(folder / "Copy");
    const auto target = [&](const char* name) {
        return Ref<FNPath>(nativePath(folder.path() + "/Copy/" + name, kPathFile));
    };
    EXPECT_EQ(clip->writeMinimized(nullptr, nullptr), nullptr) << "only beside, never over the file";

    struct Case {
        const char* what;
        int outcome; // 0 dropped, 1 taken, 2 taken after the clip's audio changed
    };
    // Taken comes last because it alone changes the length and the offsets, while the two cases
    // before it expect the second event still at 5000.
    for (const Case& c : {Case{"dropped", 0}, Case{"audio changed meanwhile", 2}, Case{"taken", 1}}) {
        SCOPED_TRACE(c.what);
        // The first five letters give each case a file of its own: dropp.wav, audio.wav and
        // taken.wav.
        const std::string name = std::string(c.what).substr(0, 5) + ".wav";
        Ref<FNPath> where(target(name.c_str()));
        const int64_t length = clip->getLength();
        // Noted before the switch, since afterwards the clip names the new file and the old one
        // could no longer be asked for.
        const std::string file = static_cast<FNPath*>(clip->getFile(0))->nativePath();
        PAudioClip::MinimizedAudio* written = clip->writeMinimized(nullptr, where.get());
        ASSERT_NE(written, nullptr);
        EXPECT_TRUE(std::filesystem::exists(where->nativePath())) << "written at the target";
        EXPECT_EQ(clip->getLength(), length) << "the clip is left alone";
        EXPECT_EQ(second->getOffset(), 5000.0);
        if (c.outcome == 0) {
            PAudioClip::dropMinimized(written);
            EXPECT_FALSE(std::filesystem::exists(where->nativePath()));
        } else if (c.outcome == 2) {
            // Other audio: the ranges no longer name its frames.
            AudioShape other;
            // The same ramp and the same length as before, so the refusal below cannot come from a
            // difference in samples or length; it is the exchange of the file that counts.
            other.samples = ramp(10000);
            Ref<PAudioClip> donor(clipOver(path("other.wav"), other));
            ASSERT_TRUE(clip->replaceFile(donor->getFirstAudioFile(), 1));
            // A refused take also removes the written file, so the caller has nothing left to
            // drop.
            EXPECT_FALSE(clip->takeMinimized(written, nullptr));
            EXPECT_FALSE(std::filesystem::exists(where->nativePath()));
            EXPECT_EQ(second->getOffset(), 5000.0);
        } else {
            EXPECT_TRUE(clip->takeMinimized(written, nullptr));
            EXPECT_EQ(clip->getLength(), 1000 + 2205 + 500);
            // Unlike minimizeFile, which keeps the old name, this leaves the clip on the target
            // file.
            EXPECT_EQ(static_cast<FNPath*>(clip->getFile(0))->nativePath(), where->nativePath());
            EXPECT_EQ(first->getOffset(), 0.0);
            EXPECT_EQ(second->getOffset(), 1000.0 + 2205.0);
            EXPECT_TRUE(std::filesystem::exists(file)) << "the old file stays";
        }
    }
    leave(clip.get());
}

// Eight-bit wave samples are unsigned with their middle at 0x80, while 16-bit ones are signed
// around zero. A gap filled with zeros would be a loud step in an 8-bit file.
TEST_F(ClipFilesTest, UnsignedEightBitGapsAreSilentAt0x80)
{
    for (int32_t bits : {8, 16}) {
        AudioShape shape;
        shape.bits = bits;
        // In 16 bits 12801 is 0x3201, with the bytes 0x01 and 0x32, so a zero byte can only come
        // from the gap.
        shape.samples = std::vector<int16_t>(10000, 12801); // a steady value, no byte of it silent
        // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        const std::string name = "b" + std::to_string(bits) + ".wav";
#pragma GCC diagnostic pop
        Ref<PAudioClip> clip(projectClip(name, shape));
        use(clip.get(), 0.0, 99.0);
        use(clip.get(), 5000.0, 99.0);
        ASSERT_TRUE(clip->minimizeFile(false, nullptr, nullptr, nullptr)) << bits;
        // Length 99 uses 100 frames at each end, with the gap of 2205 between: 2405 frames.
        ASSERT_EQ(clip->getLength(), 100 + 2205 + 100);
        AudioFile* file = clip->getFirstAudioFile();
        ASSERT_TRUE(file->openInMode(kAudioOpenRead));
        const int32_t bytes = bits / 8;
        std::vector<uint8_t> frames(size_t(clip->getLength() * bytes));
        file->setPosition(0);
        ASSERT_EQ(file->readFrames(clip->getLength(), frames.data()), clip->getLength());
        file->close();
        const uint8_t silence = bits == 8 ? 0x80 : 0x00;
        // The bytes of the gap alone: 100 to 2304 in 8 bits, 200 to 4609 in 16 bits.
        for (int64_t i = 100 * bytes; i < (100 + 2205) * bytes; ++i)
            ASSERT_EQ(frames[size_t(i)], silence) << bits << " at byte " << i;
        // Shows that audio is there at all; a file of nothing but silence would pass the loop
        // above.
        EXPECT_NE(frames[0], silence);
        leave(clip.get());
        events.clear();
    }
}


namespace {

// A process command stand-in: the history needs one entry to flatten.
class EditCommand : public PAudioCommand {
    LUMETRA_DECLARE_CLASS(EditCommand, PAudioCommand)
public:
    // Names the range of 300 frames from 100, the one the flatten test replaces. Executing does
    // nothing, as the test changes the audio itself.
    EditCommand(PAudioClip* clip = nullptr) : PAudioCommand(clip, 100, 300) {}
    CmObject* clone() const override { return new EditCommand(*this); }
    bool canExecute() const override { return true; }
    void execute() override {}
    void undo() override {}
};

void addEdit(PAudioClip* clip)
{
    static const bool registered = [] {
        registerClass<EditCommand>(PAudioCommand::classRecord(), &createDefaultInstance<EditCommand>, 0);
        return true;
    }();
    (void)registered;
    auto* command = new EditCommand(clip);
    clip->addEditEntry(new PAudioEditData(command));
    // Given back only after the edit entry has been made from it, which keeps the command from
    // then on.
    command->release();
}

// Values run from base to base + 96 and start over. Base 1000 gives 1000 to 1096 and base -5000
// gives -5000 to -4904, so original and inserted audio share no value.
std::vector<int16_t> steps(int64_t frames, int16_t base)
{
    std::vector<int16_t> samples;
    for (int64_t i = 0; i < frames; ++i)
        samples.push_back(int16_t(base + int16_t(i % 97)));
    return samples;
}

} // namespace

// Frames 100 to 399 are replaced by 300 others, so the length stays 1000 while the audio is made
// of segments from two files. Flattening has to render them into one file, in place or as a new
// one, or leave everything alone on Cancel.
TEST_F(ClipFilesTest, FlatteningAsksAndReplacesOrMakesANewFile)
{
    struct Case {
        const char* answer;
        bool done;
        bool replaced; // the clip's own file holds the edited audio
    };
    const Case cases[] = {{"Replace", true, true}, {"New File", true, false}, {"Cancel", false, false}};
    int32_t n = 0;
    for (const Case& c : cases) {
        // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        const std::string name = "f" + std::to_string(n) + ".wav";
        // The counter moves on here and not a line earlier, so both names of a case carry the same
        // number.
        const std::string edit = "e" + std::to_string(n++) + ".wav";
#pragma GCC diagnostic pop
        AudioShape shape;
        shape.samples = steps(1000, 1000);
        Ref<PAudioClip> clip(projectClip(name, shape));
        AudioShape processed;
        processed.samples = steps(300, -5000);
        writeAudio(path(edit), processed);
        {
            Ref<FNPath> where(nativePath(path(edit)));
            Ref<AudioCluster> part(new AudioCluster(where.get()));
            ASSERT_TRUE(clip->getAudio()->replaceRange(100, 300, part.get()));
        }
        // The exchange above changed the audio without a history entry; this adds the one that
        // flattening looks for.
        addEdit(clip.get());
        clip->setMarkerPosition(PAudioClip::kLoopLeft, 50);
        clip->setMarkerPosition(PAudioClip::kLoopRight, 900);
        PAudioImage* image = clip->getImage(true);
        ASSERT_NE(image, nullptr);
        // The image is built in full first, so that a complete image after flattening can be
        // expected.
        ASSERT_TRUE(image->getData()->build(0, 0, true));
        std::vector<uint8_t> original, expected;
        if (haveSox()) {
            // The rendered segments, as sox reads the two files.
            original = soxRaw(path(name));
            const std::vector<uint8_t> inserted = soxRaw(path(edit));
            // Frames 0 to 99 are the first 200 bytes, and the original goes on at frame 400, byte
            // 800. With the 600 inserted bytes that makes 2000 again.
            expected.assign(original.begin(), original.begin() + 200);
            expected.insert(expected.end(), inserted.begin(), inserted.end());
            expected.insert(expected.end(), original.begin() + 800, original.end());
        }
        alerts.clear();
        // Answers are queued in the order of the questions. New File brings up a second question,
        // which needs its own answer.
        alerts.press(c.answer);
        if (std::string(c.answer) == "New File")
            alerts.press("Sure");
        EXPECT_EQ(clip->flatten(PAudioClip::kFlattenInteractive, nullptr, nullptr), c.done) << c.answer;
        EXPECT_EQ(alerts.records()[0].request.message, "Replace original or create new file?");
        EXPECT_TRUE(alerts.unscripted().empty()) << c.answer;
        EXPECT_EQ(clip->getEditHistory().isEmpty(), c.done) << c.answer;
        EXPECT_EQ(clip->getAudio()->isWholeFile(), c.done) << c.answer;
        EXPECT_EQ(clip->getLength(), 1000);
        const std::string now = static_cast<FNPath*>(clip->getFile(0))->nativePath();
        // The clip stays on its own path both when the file was replaced and when nothing was
        // done.
        EXPECT_EQ(now == path(name), c.replaced || !c.done) << c.answer << ": " << now;
        EXPECT_EQ(clip->hasMediaFlag(PAudioClip::kFlattened), c.done && !c.replaced) << c.answer;
        if (c.done) {
            // The image comes along over the new audio, and the file holds the one loop.
            ASSERT_NE(clip->getCurrentImage(), nullptr);
            EXPECT_FALSE(clip->getCurrentImage()->getData()->isIncomplete());
            EXPECT_NE(clip->getCurrentImage(), image);
            // A second AudioFile on the same path reads the loop back from the file, not from the
            // clip's markers.
            Ref<AudioFile> file(new AudioFile(clip->getFile(0)));
            int64_t start = 0, end = 0;
            ASSERT_TRUE(file->getLoop(0, start, end)) << c.answer;
            EXPECT_EQ(start, 50);
            EXPECT_EQ(end, 900);
            EXPECT_EQ(file->getLoopCount(), 1);
        }
        // The expected audio applies only to a finished flatten. This early way out has to detach
        // the events just like the normal end of the loop.
        if (!c.done || !haveSox()) {
            leave(clip.get());
            continue;
        }
        EXPECT_EQ(soxRaw(now), expected) << c.answer;
        EXPECT_EQ(soxRaw(path(name)), c.replaced ? expected : original) << c.answer << ": the original stays";
        if (!c.replaced) {
            EXPECT_EQ(now, folder / ("Audio/" + name)) << "in the pool's audio folder";
        }
        leave(clip.get());
    }
}

// Without edits the interactive call tells the user and still counts as success. With an edit but
// no pool, a target must be given, and a failed attempt keeps the history so that a second one can
// succeed.
TEST_F(ClipFilesTest, FlatteningWithoutEditsOrPoolOrAnswer)
{
    AudioShape shape;
    shape.samples = steps(500, 10);
    Ref<PAudioClip> clip(clipOver(path("plain.wav"), shape));
    EXPECT_TRUE(clip->flatten(PAudioClip::kFlattenInteractive, nullptr, nullptr)) << "nothing to do";
    ASSERT_EQ(alerts.records().size(), 1u);
    EXPECT_EQ(alerts.records()[0].request.message, "File has not been edited!");
    // Only the history gets an entry; the audio is still the whole plain file.
    addEdit(clip.get());
    alerts.clear();
    EXPECT_FALSE(clip->flatten(0, nullptr, nullptr)) << "no pool and no target: no folder to write to";
    EXPECT_EQ(clip->getEditHistory().getCount(), 1);
    Ref<FNPath> target(nativePath(path("given.wav")));
    EXPECT_TRUE(clip->flatten(0, target.get(), nullptr));
    EXPECT_STREQ(clip->getFile(0)->getName(), "given.wav");
    // Neither call without the interactive flag showed an alert, not even the one that failed.
    EXPECT_TRUE(alerts.records().empty());
}

// A file that was just recorded and is still marked fresh belongs to nobody else, so flattening
// may move it to the target instead of rendering a copy.
TEST_F(ClipFilesTest, AnUnsavedSingleSegmentIsMovedNotCopied)
{
    AudioShape shape;
    shape.samples = steps(700, 300);
    writeAudio(path("seed.wav"), shape);
    Ref<FNPath> freshPath(nativePath(path("fresh.wav")));
    auto* file = new AudioFile(freshPath.get());
    // The format is set before create(), so the frames that follow are written as 16-bit mono: 700
    // frames are 1400 bytes.
    file->setNumChannels(1);
    file->setSampleRate(44100.0);
    file->setBitsPerSample(16);
    ASSERT_TRUE(file->create());
    std::vector<uint8_t> bytes(1400);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7);
    ASSERT_EQ(file->writeFrames(700, bytes.data()), 700);
    ASSERT_TRUE(file->close());
    ASSERT_TRUE(file->isFresh());
    Ref<PAudioClip> clip(new PAudioClip(static_cast<AudioStream*>(file)));
    // The clip's audio keeps the file from here on.
    file->release();
    addEdit(clip.get());
    // Measured before the move, as the old path is gone afterwards.
    const auto size = std::filesystem::file_size(path("fresh.wav"));
    Ref<FNPath> target(nativePath(path("moved.wav")));
    ASSERT_TRUE(clip->flatten(0, target.get(), nullptr));
    EXPECT_FALSE(std::filesystem::exists(path("fresh.wav"))) << "moved, not copied";
    ASSERT_TRUE(std::filesystem::exists(path("moved.wav")));
    EXPECT_EQ(std::filesystem::file_size(path("moved.wav")), size);
    EXPECT_STREQ(clip->getFile(0)->getName(), "moved.wav");
    EXPECT_EQ(clip->getLength(), 700);
}

} // namespace lumetra::test
