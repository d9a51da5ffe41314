#pragma once
// A private folder, scripted alerts and progress, a fresh transport, and a deck that renders
// a known signal: each master channel c carries a sine of 16-bit values, so that a 16-bit
// export must give the source's samples back exactly. The deck logs every call the export
// makes of it in order.

#include "audio/files/streams/AudioFile.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "persistence/files/FPath.h"
#include "persistence/files/FSafeSave.h"
#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/Progress.h"
#include "platform/fsmeta/FsMeta.h"
#include "project/export/AudioExportDeck.h"
#include "project/export/MixdownRender.h"
#include "project/export/PAudioExport.h"
#include "project/export/WaveEngine.h"
#include "transport/TGTransport.h"
#include "transport/TTimeDomain.h"
#include "ui/controls/UValue.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace lumetra::test {

// The source: channel c's 16-bit sample at frame f (project position).
inline int16_t sourceSample(int32_t channel, int64_t frame)
{
    return int16_t(std::lround(20000.0 * std::sin(double(frame) * (0.01 + 0.003 * channel))));
}
// The same as a float: an integer sample of b bits is its value over 2^(b - 1).
inline float sourceValue(int32_t channel, int64_t frame) { return float(sourceSample(channel, frame)) / 32768.0f; }
// And back: the float times 2^(b - 1), rounded half away from zero and clipped.
inline int32_t integerOf(float v, int32_t bits)
{
    const double full = std::ldexp(1.0, bits - 1);
    return int32_t(std::clamp(std::round(double(v) * full), -full, full - 1.0));
}

class FakeDeck : public AudioExportDeck {
public:
    bool hasDeck() override { return deck; }
    double getDeckSampleRate() override { return deckRate; }
    std::string getDeckName() override { return ""; }
    int32_t getSpeakerArrangement(uint32_t& mask, std::vector<int32_t>& order) override
    {
        mask = 0;
        order.assign(size_t(std::max(speakers, 0)), 0);
        return speakers;
    }
    std::vector<int32_t> disarmRecording() override
    {
        log.push_back("disarm");
        std::vector<int32_t> was = armed;
        armed.clear();
        return was;
    }
    void rearmRecording(const std::vector<int32_t>& channels) override
    {
        log.push_back("rearm " + std::to_string(channels.size()));
        armed = channels;
    }
    int32_t getMixerChannelCount() override { return mixerChannels; }
    void setAutomationRead(bool on) override { log.push_back(on ? "automation on" : "automation off"); }
    void setGlobalEffectsEnabled(bool on) override { log.push_back(on ? "globals on" : "globals off"); }
    void setMasterInsertEffectsEnabled(bool on) override { log.push_back(on ? "inserts on" : "inserts off"); }
    void resetActiveEffects() override { ++resets; }
    void idleEffects() override { ++idles; }
    bool setMasterTap(bool on, TapCallback callback, uintptr_t user) override
    {
        log.push_back(on ? "tap on" : "tap off");
        tap = on ? callback : nullptr;
        tapUser = user;
        return hasMaster;
    }
    int32_t getMasterChannelCount() override { return masterChannels; }
    int32_t getMasterInsertLatency() override { return latency; }
    int32_t getBlockSize() override { return block; }

    // Blocks of the master from start to end; the master inserts delay the signal by the
    // latency, as a compensating export must undo.
    int32_t render(const MixdownRenderRequest& r) override
    {
        log.push_back("render");
        TGTransport& transport = TGTransport::instance();
        stateDuringRender = transport.getState();
        positionAtRender = transport.getPositionSeconds();
        requestSeen = r;
        r.progressCallback(-1, -1);
        if (renderNothing) {
            r.progressCallback(-1, 0);
            return 0;
        }
        int32_t frames = 0;
        std::vector<float> samples(static_cast<size_t>(block));
        for (int32_t at = r.startSample; at < r.endSample; at += block) {
            if (!r.progressCallback(at, block))
                break;
            ++blocks;
            for (int32_t c = 0; c < masterChannels && tap; ++c) {
                for (int32_t i = 0; i < block; ++i) {
                    const int64_t f = int64_t(at) + i - std::max(latency, 0);
                    samples[size_t(i)] = f < 0 ? 0.0f : sourceValue(c, f);
                }
                if (tap(int16_t(c), samples.data(), block * 4, tapUser) == 0)
                    break;
            }
            frames += block;
        }
        r.progressCallback(-1, 0);
        return renderResult != 1 ? renderResult : frames;
    }

    std::vector<std::string> log;
    std::vector<int32_t> armed;
    bool deck = true;
    bool hasMaster = true;
    int32_t mixerChannels = 4;
    int32_t masterChannels = 2;
    int32_t speakers = 0;
    int32_t latency = -1;
    int32_t block = 512;
    double deckRate = 44100.0;
    int32_t renderResult = 1; // 1: the frames rendered
    bool renderNothing = false; // answers 0 at once, as an engine that is not running
    int32_t resets = 0;
    int32_t idles = 0;
    int32_t blocks = 0;
    int32_t stateDuringRender = -1;
    double positionAtRender = -1.0;
    MixdownRenderRequest requestSeen;
    TapCallback tap = nullptr;
    uintptr_t tapUser = 0;
};

// What a Wave file holds.
struct WaveContents {
    bool opened = false;
    int32_t channels = 0;
    int32_t bits = 0;
    int32_t sampleType = 0;
    double rate = 0.0;
    int64_t frames = 0;
    std::vector<uint8_t> data;
    // Channel c of frame f as a 16-bit sample.
    int16_t sample16(int32_t c, int64_t f) const
    {
        const size_t at = (size_t(f) * size_t(channels) + size_t(c)) * 2;
        return int16_t(uint16_t(data[at] | data[at + 1] << 8));
    }
};

inline WaveContents readWave(const std::string& path)
{
    WaveContents w;
    auto* p = new FNPath(path.c_str(), kPathFile);
    auto* file = new AudioFile(p);
    p->release();
    w.opened = file->openInMode(kAudioOpenRead);
    if (w.opened) {
        w.channels = file->getNumChannels();
        w.bits = file->getBitsPerSample();
        w.sampleType = file->getSampleType();
        w.rate = file->getSampleRate();
        w.frames = file->getLength();
        w.data.resize(size_t(w.frames) * size_t(file->getBytesPerFrame()));
        file->setPosition(0);
        if (w.frames > 0)
            file->readFrames(w.frames, w.data.data());
        file->close();
    }
    file->release();
    return w;
}

// A new folder "<prefix>-XXXXXX" under $LUMETRA_TEST_TMP (else /tmp); empty when none
// could be made.
inline std::filesystem::path makeTestFolder(const std::string& prefix)
{
    const char* base = std::getenv("LUMETRA_TEST_TMP");
    std::filesystem::path parent = base ? base : "/tmp";
    std::filesystem::create_directories(parent);
    std::string pattern = (parent / (prefix + "-XXXXXX")).string();
    return ::mkdtemp(pattern.data()) ? std::filesystem::path(pattern) : std::filesystem::path();
}

// The format of one export on an engine, over what it loaded; rate 0 is the project's.
inline void formatEngine(CoderEngine& engine, int32_t channels, int32_t bytes, int32_t rate = 0, bool split = false)
{
    engine.setNumChannels(channels);
    engine.setSampleSize(bytes);
    engine.setSampleRate(rate != 0 ? rate : int32_t(TGTransport::instance().getSampleRate()));
    engine.setSplit(split);
}

// A new engine writing 16-bit stereo at the project's rate, whatever was stored.
template <class Engine = WaveEngine>
Engine* newStereoEngine()
{
    auto* engine = new Engine();
    formatEngine(*engine, 2, 2);
    return engine;
}

inline bool haveTool(const char* name)
{
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// What the command writes, with its complaints unless they are sent elsewhere (samples must
// not take in a warning).
inline std::string output(const std::string& command, bool withErrors = true)
{
    std::string text;
    FILE* pipe = popen((withErrors ? command + " 2>&1" : command).c_str(), "r");
    if (!pipe)
        return text;
    std::array<char, 65536> buffer;
    size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        text.append(buffer.data(), got);
    pclose(pipe);
    return text;
}

// A control of an engine's view reports its tag and value.
inline void report(CoderEngine& engine, int32_t tag, int32_t value)
{
    auto* control = new UIntValue(0, 10);
    control->setTag(tag);
    control->setValue(value);
    engine.update(control, UValue::kHintChanged);
    control->release();
}

class ExportFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        static const bool started = FInitializer::runAll();
        (void)started;
        folder = makeTestFolder("export");
        ASSERT_FALSE(folder.empty());
        TGTransport::resetForTesting();
        TGTransport::instance().setSampleRate(44100.0f);
        // Every engine starts from the stored defaults: nothing a test before stored.
        for (const char* section : {"CoderEngine", "WaveEngine", "AiffEngine", "SDIIEngine"})
            FDefaultPool::removeSection(section, 0);
        setAudioExportDeck(&deck);
        dialogs::setAlertBackend(&alerts);
        dialogs::setProgressBackend(&progress);
    }
    void TearDown() override
    {
        fsmeta::setVolumeSpaceForTesting(nullptr);
        dialogs::setProgressBackend(nullptr);
        dialogs::setAlertBackend(nullptr);
        setAudioExportDeck(nullptr);
        std::filesystem::remove_all(folder);
    }

    std::string file(const std::string& name) const { return (folder / name).string(); }
    TTime samples(int64_t n) const { return TTime(TTimeDomain(kDomainSamples, 44100.0), double(n)); }
    // A job over one Wave engine (the job holds it); the engine stays reachable.
    PAudioExport* makeJob(const std::string& name, WaveEngine*& engine)
    {
        auto* job = new PAudioExport();
        job->setPath(FNPath(file(name).c_str(), kPathFile));
        engine = newStereoEngine();
        job->setSelectedEngine(job->addEngine(engine));
        return job;
    }
    // A mixdown of the frames through a new engine of the component's name (channels and
    // 2-byte samples, after `setUp`), into the file of the name; the job's result.
    template <class Engine, class SetUp>
    MixdownExportResult exportThrough(const char* component, int32_t channels, const std::string& name, int64_t start,
                                      int64_t end, SetUp setUp)
    {
        auto* engine =
            dynamic_cast<Engine*>(FComponentManager::createComponent(nullptr, CoderEngine::kCategory, component));
        if (!engine)
            return MixdownExportResult();
        formatEngine(*engine, channels, 2);
        setUp(*engine);
        auto* job = new PAudioExport();
        job->setPath(FNPath(file(name).c_str(), kPathFile));
        job->setSelectedEngine(job->addEngine(engine));
        if (!engine->initDefaults() || !job->renderRange(samples(start), samples(end))) {
            job->release();
            return MixdownExportResult();
        }
        const MixdownExportResult result = job->getLastResult();
        job->release();
        return result;
    }
    std::vector<std::string> folderEntries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    void setLocators(int64_t left, int64_t right)
    {
        TGTransport::instance().setLocators(samples(left), samples(right));
    }

    std::filesystem::path folder;
    FakeDeck deck;
    dialogs::ScriptedAlerts alerts;
    dialogs::ScriptedProgress progress;
};

} // namespace lumetra::test
