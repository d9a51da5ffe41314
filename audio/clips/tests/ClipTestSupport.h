#pragma once
// What the clip tests share: tiny Wave and AIFF files written through the file layer in a
// temporary folder, references released at the end of a scope, and an event with a
// length that records the messages it hears.

#include "audio/clips/PAudioClip.h"
#include "audio/files/streams/AudioFile.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FAutoRelease.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "model/MAccessor.h"
#include "model/MEvent.h"
#include "persistence/files/FPath.h"
#include "persistence/files/tests/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lumetra::test {

template <class T>
using Ref = FReleasedPtr<T>;

inline void startFormats()
{
    static const bool started = FInitializer::runAll();
    (void)started;
}

inline FNPath* nativePath(const std::string& text, int16_t kind = kPathFile)
{
    return new FNPath(text.c_str(), kind);
}

struct AudioShape {
    int32_t channels = 1;
    double rate = 44100.0;
    int32_t bits = 16;
    // Interleaved 16-bit samples; with wider files each is scaled up.
    std::vector<int16_t> samples = std::vector<int16_t>(100, 1000);
    // A first loop written with the header, when end > start.
    int64_t loopStart = 0;
    int64_t loopEnd = 0;
};

// Writes the file (the extension chooses the format) and answers its frame count.
inline int64_t writeAudio(const std::string& path, const AudioShape& shape)
{
    std::filesystem::remove(path);
    Ref<FNPath> where(nativePath(path));
    Ref<AudioFile> file(new AudioFile(where.get()));
    file->setNumChannels(shape.channels);
    file->setSampleRate(shape.rate);
    file->setBitsPerSample(shape.bits);
    if (shape.loopEnd > shape.loopStart)
        file->addLoop(shape.loopStart, shape.loopEnd);
    EXPECT_TRUE(file->create()) << path;
    const int32_t bytes = (shape.bits + 7) / 8;
    const bool big = file->isBigEndian() != 0;
    std::vector<uint8_t> data;
    for (int16_t sample : shape.samples) {
        const int32_t value = bytes >= 2 ? int32_t(uint32_t(int32_t(sample)) << (8 * (bytes - 2))) : int32_t(sample) / 256;
        for (int32_t b = 0; b < bytes; ++b) {
            const int32_t shift = big ? 8 * (bytes - 1 - b) : 8 * b;
            data.push_back(uint8_t(uint32_t(value) >> shift));
        }
    }
    const int64_t frames = int64_t(shape.samples.size()) / shape.channels;
    EXPECT_EQ(file->writeFrames(frames, data.data()), frames);
    EXPECT_TRUE(file->close());
    return frames;
}

// A clip over a new file (one reference for the caller).
inline PAudioClip* clipOver(const std::string& path, const AudioShape& shape = {})
{
    writeAudio(path, shape);
    Ref<FNPath> where(nativePath(path));
    return new PAudioClip(where.get());
}

// An event with a start and a length that remembers the rate factors it heard.
class LengthEvent : public MEvent {
    LUMETRA_DECLARE_CLASS(LengthEvent, MEvent)
public:
    LengthEvent(double start = 0.0, double length = 0.0) : start_(start), length_(length) {}
    LengthEvent(const LengthEvent& other) : MEvent(other), start_(other.start_), length_(other.length_) {}
    CmObject* clone() const override { return new LengthEvent(*this); }
    void setStart(double start) override { start_ = start; }
    double getStart() const override { return start_; }
    void setLength(double length) override { length_ = length; }
    double getLength() const override { return length_; }
    bool handleMessage(FMessage* message) override
    {
        if (!message->is("Clip Rate Changed"))
            return false;
        factors.push_back(message->getFloat("Factor"));
        return true;
    }
    static void registerOnce()
    {
        static const bool done = [] {
            registerClass<LengthEvent>(MEvent::classRecord(), &createDefaultInstance<LengthEvent>, 0);
            return true;
        }();
        (void)done;
    }
    std::vector<float> factors;

private:
    double start_;
    double length_;
};

// Inserts the event (taking the caller's reference) through a write accessor.
inline void addEventTo(PAudioClip* clip, MEvent* event)
{
    MAccessor* writer = clip->createAccessor(MAccessor::kWrite);
    writer->insert(event);
    writer->release();
}

// While a clip has a dependent, its announced changes wait in the dependency table's
// queue (a clip without one is told at once, which clears its change flags), so a test
// can read the flags a change set. Only for clips outside a project.
class Watch {
public:
    explicit Watch(CmObject* watched) : watched_(watched), watcher_(new CmObject) { watched_->addDependent(watcher_); }
    ~Watch()
    {
        watched_->removeDependent(watcher_);
        delete watcher_;
    }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

private:
    CmObject* watched_;
    CmObject* watcher_;
};

class ClipFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        startFormats();
        LengthEvent::registerOnce();
    }
    std::string path(const std::string& name) const { return folder / name; }

    testing::TempFolder folder;
};

} // namespace lumetra::test
