#pragma once
// What the process tests share: clips over float Wave files in a temporary folder, their
// frames read back, and a process whose worker applies a function and answers each block
// from a table. The clip tests' support gives Ref, startFormats and the file writers.

#include "audio/clips/tests/ClipTestSupport.h"
#include "audio/files/streams/AudioAccessor.h"
#include "audio/files/streams/AudioCluster.h"
#include "audio/processing/PAudioProcess.h"
#include "audio/processing/PAudioRunState.h"
#include "foundation/messaging/FMessage.h"
#include "framework/GAction.h"
#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/ModalDialog.h"
#include "platform/dialogs/Progress.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace lumetra::test {

// A 32-bit float Wave file of the interleaved samples.
inline void writeFloatWave(const std::string& path, int32_t channels, double rate, const std::vector<float>& samples)
{
    startFormats();
    std::filesystem::remove(path);
    Ref<FNPath> where(new FNPath(path.c_str(), kPathFile));
    Ref<AudioFile> file(new AudioFile(where.get()));
    file->setNumChannels(channels);
    file->setSampleRate(rate);
    file->setSampleType(kSampleFloat);
    file->setBitsPerSample(32);
    ASSERT_TRUE(file->create()) << path;
    std::vector<uint8_t> bytes(samples.size() * 4);
    const bool big = file->isBigEndian() != 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        const uint32_t bits = std::bit_cast<uint32_t>(samples[i]);
        for (int b = 0; b < 4; ++b)
            bytes[i * 4 + size_t(b)] = uint8_t(bits >> (big ? 8 * (3 - b) : 8 * b));
    }
    const int64_t frames = int64_t(samples.size()) / channels;
    ASSERT_EQ(file->writeFrames(frames, bytes.data()), frames);
    ASSERT_TRUE(file->close());
}

// A clip over a new float file (one reference for the caller).
inline PAudioClip* floatClip(const std::string& path, int32_t channels, double rate, const std::vector<float>& samples)
{
    writeFloatWave(path, channels, rate, samples);
    Ref<FNPath> where(new FNPath(path.c_str(), kPathFile));
    auto* clip = new PAudioClip(where.get());
    clip->setName("Take \xe9t\xe9"); // Mac Roman: a name that is not ASCII
    return clip;
}

// Every frame of the clip as interleaved floats.
inline std::vector<float> framesOf(PAudioClip* clip)
{
    AudioCluster* audio = clip->getAudio();
    Ref<AudioAccessor> reader(new AudioAccessor(audio, 0, 0));
    EXPECT_TRUE(reader->isOpen());
    reader->takeStreamFormat();
    PAudioWork::setFloatFormat(*reader);
    const int64_t length = audio->getLength();
    std::vector<float> samples(size_t(length) * size_t(clip->getNumChannels()));
    reader->setPosition(0);
    EXPECT_EQ(reader->readFrames(length, samples.data()), length);
    return samples;
}

inline std::vector<float> ramp(int64_t count, float step = 1.0f / 65536.0f)
{
    std::vector<float> samples(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i)
        samples[size_t(i)] = float(i % 4096) * step - 0.03f;
    return samples;
}

// A worker that maps every sample through a function and answers each block from a table
// (1 after the table's end); a hook runs before each block.
class TableWorker : public PAudioWorker {
public:
    TableWorker(PAudioWork* owner, std::vector<int32_t> answers, std::function<float(float)> map, int32_t blockSize,
                std::function<void(int32_t)> beforeBlock)
        : PAudioWorker(owner), answers_(std::move(answers)), map_(std::move(map)), beforeBlock_(std::move(beforeBlock))
    {
        setBlockSize(blockSize);
    }
    int32_t processBlock(float* samples, int32_t frames) override
    {
        const int32_t index = blocks_++;
        if (beforeBlock_)
            beforeBlock_(index);
        for (int64_t k = 0; k < int64_t(frames) * channels_; ++k)
            samples[k] = map_(samples[k]);
        return size_t(index) < answers_.size() ? answers_[size_t(index)] : kGoOn;
    }

private:
    std::vector<int32_t> answers_;
    std::function<float(float)> map_;
    std::function<void(int32_t)> beforeBlock_;
    int32_t blocks_ = 0;
};

class TableProcess : public PAudioProcess {
public:
    TableProcess() { setName("Table Process"); }
    CmObject* clone() const override { return nullptr; }
    PAudioWorker* createWorker() override
    {
        ++workers;
        return new TableWorker(this, answers, map, blockSize, beforeBlock);
    }
    std::vector<int32_t> answers;
    std::function<float(float)> map = [](float x) { return -x + 0.25f; };
    std::function<void(int32_t)> beforeBlock;
    int32_t blockSize = 64;
    int32_t workers = 0;
};

// The scripted dialog services and a fresh run state for each test.
class ProcessFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        startFormats();
        PAudioRunState::resetForTesting();
        dialogs::setAlertBackend(&alerts);
        dialogs::setProgressBackend(&progress);
        dialogs::setModalDialogBackend(&modal);
    }
    void TearDown() override
    {
        dialogs::setAlertBackend(nullptr);
        dialogs::setProgressBackend(nullptr);
        dialogs::setModalDialogBackend(nullptr);
        PAudioProcess::installSpaceQuery(nullptr);
        PAudioProcess::installPlayerMaker(nullptr);
        PAudioRunState::resetForTesting();
    }
    std::vector<std::string> editFiles() const
    {
        std::vector<std::string> names;
        const std::filesystem::path edits = std::filesystem::path(folder.path()) / "Edits";
        if (std::filesystem::exists(edits))
            for (const auto& entry : std::filesystem::directory_iterator(edits))
                names.push_back(entry.path().filename().string());
        return names;
    }
    FNPath* projectFolder() const { return new FNPath(folder.path().c_str(), kPathFolder); }

    testing::TempFolder folder;
    dialogs::ScriptedAlerts alerts;
    dialogs::ScriptedProgress progress;
    dialogs::ScriptedModalDialogs modal;
};

// Keeps the action of the last message 2000 it took (one reference).
class ActionReceiver : public CmObject {
public:
    bool handleMessage(FMessage* message) override
    {
        if (message->getID() != 2000)
            return false;
        if (auto* action = dynamic_cast<GAction*>(message->getObject("Action"))) {
            action->retain();
            if (last)
                last->release();
            last = action;
        }
        return true;
    }
    ~ActionReceiver() override
    {
        if (last)
            last->release();
    }
    GAction* last = nullptr;
};

} // namespace lumetra::test
