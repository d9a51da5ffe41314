// The process command over float clips of a pool: execute, undo and redo restore the bytes and
// run the process once; the history holds one entry while the change is applied; results of
// another length move what follows or stay in place; the stored forms keep the process in its
// stored form until it is needed, and a damaged one gives none.
#include "audio/clips/PAudioEditData.h"
#include "audio/editing/PAudioProcessCommand.h"
#include "audio/processing/processes/PGain.h"
#include "audio/processing/tests/ProcessTestSupport.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "model/PPool.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"

#include <algorithm>
#include <cmath>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

constexpr double kRate = 44100.0;

// A gain that counts its runs' workers and may add a tail.
class CountingGain : public PGain {
public:
    CountingGain() { setName("Counting Gain"); }
    PAudioWorker* createWorker() override
    {
        ++workers;
        return PGain::createWorker();
    }
    int32_t workers = 0;
};

class ProcessCommandTest : public ProcessFixture {
protected:
    void SetUp() override
    {
        ProcessFixture::SetUp();
        processor = new GActionProcessor;
        pool = new PPool(nullptr);
        Ref<FNPath> project(projectFolder());
        pool->setWorkingDirectory(project.get());
    }
    void TearDown() override
    {
        processor->release();
        pool->release();
        PPool::resetForTesting();
        ProcessFixture::TearDown();
    }
    // A clip of the pool over a new float file.
    PAudioClip* poolClip(const std::vector<float>& samples, int32_t channels = 1)
    {
        std::filesystem::create_directories(folder / "Audio");
        auto* clip = floatClip(folder / ("Audio/Take" + std::to_string(++clips) + ".wav"), channels, kRate, samples);
        pool->addMedia(clip, nullptr);
        return clip;
    }
    bool perform(PAudioProcessCommand* command)
    {
        auto* action = new GAction("Edit", "Command");
        command->attachToAction(action, "Gain", nullptr);
        const bool kept = processor->perform(action);
        action->release();
        return kept;
    }
    static int32_t entriesOf(PAudioClip* clip, PAudioCommand* command)
    {
        int32_t count = 0;
        for (int32_t i = 0; i < clip->getEditHistory().getCount(); ++i)
            count += static_cast<PAudioEditData*>(clip->getEditHistory().at(i))->getCommand() == command;
        return count;
    }

    GActionProcessor* processor = nullptr;
    PPool* pool = nullptr;
    int clips = 0;
};

std::vector<float> wave(int64_t frames, int32_t channels = 1)
{
    std::vector<float> samples(size_t(frames * channels));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(0.4 * std::sin(0.003 * double(i)));
    return samples;
}

std::vector<float> scaled(std::vector<float> samples, size_t from, size_t to, double factor)
{
    for (size_t i = from; i < to; ++i)
        samples[i] = float(double(samples[i]) * factor);
    return samples;
}

CountingGain* gainOver(PAudioClip* clip, int32_t start, int32_t length, double factor)
{
    auto* gain = new CountingGain;
    gain->setSource(clip);
    gain->setStart(start);
    gain->setLength(length);
    gain->setFactor(factor);
    return gain;
}

// Execute, undo and redo through the action processor, with ranges at the clip's start, in
// its middle and at its end: the bytes come back each time, the process runs once (redo puts
// back the copy taken at the undo) and the history holds the entry only while applied.
TEST_F(ProcessCommandTest, UndoAndRedoRestoreTheBytesAndTheProcessRunsOnce)
{
    struct Row {
        const char* what;
        int32_t start, length;
    };
    const Row rows[] = {{"from the start", 0, 500}, {"in the middle", 1000, 3000}, {"up to the end", 4000, 1000}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::vector<float> before = wave(5000);
        Ref<PAudioClip> clip(poolClip(before));
        Ref<CountingGain> gain(gainOver(clip.get(), row.start, row.length, 0.5));
        Ref<PAudioProcessCommand> command(new PAudioProcessCommand(gain.get()));
        ASSERT_TRUE(perform(command.get()));
        const std::vector<float> after = scaled(before, size_t(row.start), size_t(row.start + row.length), 0.5);
        EXPECT_EQ(framesOf(clip.get()), after);
        EXPECT_EQ(entriesOf(clip.get(), command.get()), 1);
        EXPECT_EQ(clip->getEditHistory().getCount(), 1);
        ASSERT_TRUE(command->getUndoAudio());
        EXPECT_TRUE(command->getUndoAudio()->isHistoryCopy());
        EXPECT_FALSE(clip->hasMediaFlag(PAudioClip::kAccessorOpen));

        processor->undo();
        EXPECT_EQ(framesOf(clip.get()), before);
        EXPECT_EQ(clip->getEditHistory().getCount(), 0);
        ASSERT_TRUE(command->getRedoAudio());

        processor->redo();
        EXPECT_EQ(framesOf(clip.get()), after);
        EXPECT_EQ(entriesOf(clip.get(), command.get()), 1);
        processor->undo();
        processor->redo();
        EXPECT_EQ(framesOf(clip.get()), after);
        EXPECT_EQ(gain->workers, 1) << "redo never runs the process again";
        CmStr name;
        command->getName(name);
        EXPECT_STREQ(name.block(), "Counting Gain");
    }
}

// A 500 ms tail at 44100 Hz makes the result 22050 frames longer: without option bit 1 the
// frames after the range move later, with it nothing moves and the tail overwrites what
// follows; undo gives back the audio and the length from before in both.
TEST_F(ProcessCommandTest, AResultWithATailMovesWhatFollowsUnlessInPlace)
{
    struct Row {
        const char* what;
        int32_t options;
        int64_t lengthAfter;
    };
    const int32_t start = 2000, length = 10000, frames = 40000;
    const Row rows[] = {
        {"not in place", 26 | PAudioProcess::kOptionTail, frames + 22050},
        {"in place", 27 | PAudioProcess::kOptionTail, frames},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::vector<float> before = wave(frames);
        Ref<PAudioClip> clip(poolClip(before));
        Ref<CountingGain> gain(gainOver(clip.get(), start, length, 2.0));
        gain->setOptions(row.options);
        gain->setTailEnabled(true);
        gain->setTailLength(500);
        Ref<PAudioProcessCommand> command(new PAudioProcessCommand(gain.get()));
        ASSERT_TRUE(perform(command.get()));
        EXPECT_EQ(command->getInsertedFrames(), 22050);
        EXPECT_EQ(command->isInPlace(), (row.options & 1) != 0);
        const std::vector<float> after = framesOf(clip.get());
        ASSERT_EQ(int64_t(after.size()), row.lengthAfter);
        // What followed the range: moved by the tail, or under it and after it as it was.
        const int64_t moved = row.options & 1 ? 0 : 22050;
        for (int64_t f = start + length + 22050; f < frames; ++f)
            ASSERT_EQ(after[size_t(f + moved)], before[size_t(f)]) << f;
        processor->undo();
        EXPECT_EQ(framesOf(clip.get()), before);
        processor->redo();
        EXPECT_EQ(framesOf(clip.get()), after);
    }
}

// Runs that change nothing leave the command out of the undo history and mark the failure
// that makes a macro roll back.
TEST_F(ProcessCommandTest, RefusedRunsAreDroppedAndMarkedAsFailed)
{
    const std::vector<float> before = wave(3000);
    struct Row {
        const char* what;
        bool inPool;
        double factor;
        int32_t length;
        bool failed;
    };
    const Row rows[] = {
        {"a factor of 1 makes no worker", true, 1.0, 1000, true},
        {"a clip outside any pool", false, 0.5, 1000, true},
        {"a range of no frames", true, 0.5, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Ref<PAudioClip> clip(row.inPool ? poolClip(before) : floatClip(folder / "loose.wav", 1, kRate, before));
        Ref<CountingGain> gain(gainOver(clip.get(), 500, row.length, row.factor));
        Ref<PAudioProcessCommand> command(new PAudioProcessCommand(gain.get()));
        EXPECT_FALSE(perform(command.get())) << "not kept for undo";
        EXPECT_FALSE(command->hasFlag(MCommand::kChanged));
        EXPECT_EQ(command->hasFlag(MCommand::kFailed), row.failed);
        EXPECT_EQ(framesOf(clip.get()), before);
        EXPECT_TRUE(clip->getEditHistory().isEmpty());
        EXPECT_EQ(processor->countUndoActions(), 0);
    }
}

// A clip with an applied in-place tail, through both stored forms: the command comes back in
// its stored form, names its process without reading it, resolves the in-place flag from the
// stored options, and undoes the change from the stored undo audio.
TEST_F(ProcessCommandTest, StoredFormsKeepTheProcessAndUndoAnInPlaceTail)
{
    const std::vector<float> before = wave(30000);
    Ref<PAudioClip> clip(poolClip(before));
    Ref<CountingGain> gain(gainOver(clip.get(), 1000, 5000, 2.0));
    gain->setOptions(27 | PAudioProcess::kOptionTail);
    gain->setTailEnabled(true);
    gain->setTailLength(100);
    auto* command = new PAudioProcessCommand(gain.get());
    Ref<PAudioProcessCommand> held(command);
    ASSERT_TRUE(perform(command));
    const std::vector<float> after = framesOf(clip.get());

    for (int form = 0; form < 2; ++form) {
        const char* what = form == 0 ? "binary" : "attributes";
        SCOPED_TRACE(what);
        Ref<PAudioClip> back;
        PAudioProcessCommand* read = nullptr;
        Ref<PAudioProcessCommand> holder;
        if (form == 0) {
            Ref<FMemoryStream> stream(new FMemoryStream);
            {
                FBinaryArchive out(stream.get(), true);
                ASSERT_TRUE(out.writeObject(clip.get(), true));
            }
            stream->seek(0, 0);
            FBinaryArchive in(stream.get(), false);
            back.reset(dynamic_cast<PAudioClip*>(in.readObject("PAudioClip", true)));
            ASSERT_TRUE(back);
            ASSERT_EQ(back->getEditHistory().getCount(), 1);
            read = dynamic_cast<PAudioProcessCommand*>(
                static_cast<PAudioEditData*>(back->getEditHistory().at(0))->getCommand());
            ASSERT_NE(read, nullptr);
            read->retain();
            holder.reset(read);
        } else {
            // The command's own attributes into a new command over the same clip (the
            // clip's attribute tree shares its commands as objects).
            Ref<FAttributes> tree(new FAttributes);
            ASSERT_TRUE(command->saveAttributes(*tree));
            holder.reset(new PAudioProcessCommand);
            read = holder.get();
            ASSERT_TRUE(read->loadAttributes(*tree));
            EXPECT_EQ(read->getClip(), clip.get());
            back.reset(clip.get());
            clip->retain();
        }
        CmStr name;
        read->getName(name);
        EXPECT_STREQ(name.block(), "Counting Gain");
        EXPECT_FALSE(read->hasLiveProcess()) << "the name is read without the process";
        EXPECT_EQ(read->getStart(), 1000);
        EXPECT_EQ(read->getFrames(), 5000);
        EXPECT_EQ(read->getInsertedFrames(), 4410);
        ASSERT_TRUE(read->canExecute());
        PAudioProcess* process = read->getProcess();
        ASSERT_NE(process, nullptr);
        EXPECT_STREQ(process->getClassName(), "PGain");
        EXPECT_EQ(static_cast<PGain*>(process)->getFactor(), 2.0);
        EXPECT_EQ(process->getSource(), back.get());
        EXPECT_TRUE(read->isInPlace()) << "from the stored option bit 1";
        EXPECT_EQ(framesOf(back.get()), after);
        read->setState(MCommand::kDone);
        ASSERT_TRUE(read->undoIfDone());
        EXPECT_EQ(framesOf(back.get()), before);
        if (form == 0) {
            EXPECT_TRUE(back->getEditHistory().isEmpty());
        }
    }
}

// The stored process is the model name as a stream string, then the process as one object:
// damaged names, classes that are no process and cut-off bodies give no process.
TEST_F(ProcessCommandTest, ADamagedStoredProcessGivesNone)
{
    Ref<CountingGain> gain(gainOver(nullptr, 0, 10, 2.0));
    gain->setName("G\xe4in");
    Ref<FMemoryStream> good(PAudioProcessCommand::storeProcess(gain.get()));
    ASSERT_TRUE(good);
    const std::vector<uint8_t> bytes(good->getBuffer(), good->getBuffer() + good->getSize());
    // The head: int32 length 5 counting the zero, the bytes, the zero.
    ASSERT_GE(bytes.size(), 9u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 9),
              (std::vector<uint8_t>{0, 0, 0, 5, 'G', 0xe4, 'i', 'n', 0}));
    {
        Ref<PAudioProcess> back(PAudioProcessCommand::readStoredProcess(*good));
        ASSERT_TRUE(back);
        EXPECT_STREQ(back->getClassName(), "PGain");
    }
    auto withBytes = [](std::vector<uint8_t> data) {
        auto* stream = new FMemoryStream;
        stream->write(data.data(), int64_t(data.size()));
        stream->rewind();
        return stream;
    };
    // A stored object of a class that is not a process.
    Ref<FMemoryStream> notProcess(new FMemoryStream);
    notProcess->writeCString("Clip");
    {
        FBinaryArchive out(notProcess.get(), true);
        Ref<PAudioClip> clip(new PAudioClip);
        ASSERT_TRUE(out.writeObject(clip.get(), true));
    }
    std::vector<uint8_t> lengthPastEnd = bytes;
    lengthPastEnd[3] = 0x7F;
    std::vector<uint8_t> negativeLength = bytes;
    negativeLength[0] = 0xFF;
    struct Row {
        const char* what;
        FMemoryStream* stream;
    };
    const Row rows[] = {
        {"empty", withBytes({})},
        {"the length alone", withBytes({0, 0, 0, 5})},
        {"a name longer than the stream", withBytes(lengthPastEnd)},
        {"a negative name length", withBytes(negativeLength)},
        {"the body cut in half", withBytes(std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2))},
        {"the body one byte short", withBytes(std::vector<uint8_t>(bytes.begin(), bytes.end() - 1))},
        {"a clip where the process should be", static_cast<FMemoryStream*>(notProcess->clone())},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Ref<FMemoryStream> stream(row.stream);
        EXPECT_EQ(PAudioProcessCommand::readStoredProcess(*stream), nullptr);
        // As a loaded command: no process, cannot execute, execute changes nothing.
        Ref<FAttributes> tree(new FAttributes);
        ASSERT_TRUE(tree->setInt("Start Frame", 0) && tree->setInt("Frames", 10));
        if (stream->getSize() > 0) {
            ASSERT_TRUE(tree->setBinary("Process", stream->getBuffer(), int32_t(stream->getSize()), true));
        }
        Ref<PAudioProcessCommand> command(new PAudioProcessCommand);
        if (!command->loadAttributes(*tree)) {
            EXPECT_EQ(stream->getSize(), 0) << "only a missing Process fails the load";
            continue;
        }
        EXPECT_FALSE(command->canExecute());
        EXPECT_EQ(command->getProcess(), nullptr);
        command->executeNow();
        EXPECT_FALSE(command->hasFlag(MCommand::kChanged));
    }
}

// Older records of the command: version 1 stored the process's memory stream followed by a
// redo cluster (read and dropped), version 0 the process as an object followed by the redo
// cluster. The records are the version 2 one rewritten as those versions laid them out.
TEST_F(ProcessCommandTest, OlderVersionsOfTheRecordReadAsTheyWereStored)
{
    Ref<CountingGain> gain(gainOver(nullptr, 40, 400, 2.0));
    Ref<PAudioProcessCommand> command(new PAudioProcessCommand(gain.get()));
    auto bytesOf = [](CmObject* object) {
        Ref<FMemoryStream> stream(new FMemoryStream);
        {
            FBinaryArchive out(stream.get(), true);
            EXPECT_TRUE(out.writeObject(object, true));
        }
        return std::vector<uint8_t>(stream->getBuffer(), stream->getBuffer() + stream->getSize());
    };
    const std::vector<uint8_t> v2 = bytesOf(command.get());
    // The class definition: tag -1, the name with its zero, the version; then the body's size.
    const std::string name = "PAudioProcessCommand";
    std::vector<uint8_t> head = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, uint8_t(name.size() + 1)};
    head.insert(head.end(), name.begin(), name.end());
    head.push_back(0);
    const auto found = std::search(v2.begin(), v2.end(), head.begin(), head.end());
    ASSERT_NE(found, v2.end());
    const size_t versionAt = size_t(found - v2.begin()) + head.size();
    ASSERT_EQ(v2[versionAt + 1], 2);
    const size_t sizeAt = versionAt + 2, bodyAt = sizeAt + 4;
    // The common part: no clip, no undo audio, start, frames, inserted frames.
    const size_t common = 4 + 4 + 12;
    auto withBody = [&](int16_t version, const std::vector<uint8_t>& rest) {
        std::vector<uint8_t> out(v2.begin(), v2.begin() + long(bodyAt + common));
        out.insert(out.end(), rest.begin(), rest.end());
        out[versionAt] = uint8_t(uint16_t(version) >> 8);
        out[versionAt + 1] = uint8_t(version);
        const uint32_t size = uint32_t(out.size() - bodyAt);
        for (int b = 0; b < 4; ++b)
            out[sizeAt + size_t(b)] = uint8_t(size >> (24 - 8 * b));
        return out;
    };
    const std::vector<uint8_t> nullObject = {0, 0, 0, 0};
    std::vector<uint8_t> v1rest(v2.begin() + long(bodyAt + common), v2.end());
    v1rest.insert(v1rest.end(), nullObject.begin(), nullObject.end());
    std::vector<uint8_t> v0rest = bytesOf(gain.get());
    v0rest.insert(v0rest.end(), nullObject.begin(), nullObject.end());

    for (int16_t version : {int16_t(2), int16_t(1), int16_t(0)}) {
        SCOPED_TRACE(version);
        const std::vector<uint8_t> record =
            version == 2 ? v2 : withBody(version, version == 1 ? v1rest : v0rest);
        Ref<FMemoryStream> stream(new FMemoryStream);
        stream->write(record.data(), int64_t(record.size()));
        stream->rewind();
        FBinaryArchive in(stream.get(), false);
        Ref<CmObject> object(in.readObject("PAudioCommand", true));
        auto* read = dynamic_cast<PAudioProcessCommand*>(object.get());
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(in.getError(), kArchiveNoError);
        EXPECT_EQ(stream->tell(), int64_t(record.size())) << "the whole record is read";
        EXPECT_EQ(read->getStart(), 40);
        EXPECT_EQ(read->getFrames(), 400);
        EXPECT_EQ(read->hasLiveProcess(), version == 0) << "version 0 held the process itself";
        EXPECT_EQ(read->getRedoAudio(), nullptr);
        PAudioProcess* process = read->getProcess();
        ASSERT_NE(process, nullptr);
        ASSERT_STREQ(process->getClassName(), "PGain");
        EXPECT_EQ(static_cast<PGain*>(process)->getFactor(), 2.0);
        EXPECT_EQ(process->getStart(), 40);
    }
}

}} // namespace
} // namespace lumetra::test
