#pragma once
// What the time and pitch tests share: the library the test wants (none, the scripted stub,
// the stub without an entry point, or the real one) copied into a data folder that
// $XDG_DATA_HOME names and opened by the start-up hook's own function; the stub's script
// and records; sines and their measured frequency.

#include "audio/processing/tests/ProcessTestSupport.h"
#include "audio/processing/timepitch/PQuoravelLibrary.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace lumetra::test {

struct StubLibrary {
    void (*reset)() = nullptr;
    void (*script)(int32_t newAnswer, int32_t failProcessAt, int32_t deleteAnswer, int32_t shortfall) = nullptr;
    void (*counts)(int32_t* news, int32_t* processes, int32_t* deletes, int32_t* refused) = nullptr;
    bool (*call)(int32_t index, float* timeRatio, float* pitchRatio, int32_t* frames) = nullptr;
    const QvTimestretchSetup* (*setup)() = nullptr;

    struct Counts {
        int32_t news = 0, processes = 0, deletes = 0, refused = 0;
    };
    Counts get() const
    {
        Counts c;
        counts(&c.news, &c.processes, &c.deletes, &c.refused);
        return c;
    }
};

class TimePitchFixture : public ProcessFixture {
protected:
    void SetUp() override
    {
        ProcessFixture::SetUp();
        const char* old = std::getenv("XDG_DATA_HOME");
        hadData = old != nullptr;
        if (old)
            savedData = old;
        ::setenv("XDG_DATA_HOME", (folder.path() + "/data").c_str(), 1);
        static bool hooksRun = false;
        if (!hooksRun) {
            hooksRun = true;
            ASSERT_TRUE(FInitializer::runAll());
        }
    }
    void TearDown() override
    {
        quoravel::shutDown();
        if (hadData)
            ::setenv("XDG_DATA_HOME", savedData.c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
        ProcessFixture::TearDown();
    }
    // The data folder holds the file as "Quoravel.so" (nothing with null), then the hook's
    // function has what it finds opened at the first use.
    void useLibrary(const char* file)
    {
        quoravel::shutDown();
        const std::filesystem::path lumetra = std::filesystem::path(folder.path()) / "data/Lumetra";
        std::filesystem::remove_all(lumetra);
        std::filesystem::create_directories(lumetra);
        loadedPath.clear();
        if (file) {
            const auto target = lumetra / "Quoravel.so";
            std::filesystem::copy_file(file, target);
            ::chmod(target.c_str(), 0755);
            loadedPath = std::filesystem::canonical(target).string();
        }
        quoravel::startUp();
    }
    // Whether the system has the data folder's library loaded.
    bool libraryResident() const
    {
        if (loadedPath.empty())
            return false;
        void* handle = ::dlopen(loadedPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle)
            ::dlclose(handle);
        return handle != nullptr;
    }
    StubLibrary useStub()
    {
        useLibrary(QUORAVEL_STUB);
        quoravel::isAvailable(); // its first use opens it
        StubLibrary stub;
        void* handle = ::dlopen(loadedPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
        EXPECT_NE(handle, nullptr);
        if (!handle)
            return stub;
        stub.reset = reinterpret_cast<decltype(stub.reset)>(::dlsym(handle, "QvStubReset"));
        stub.script = reinterpret_cast<decltype(stub.script)>(::dlsym(handle, "QvStubScript"));
        stub.counts = reinterpret_cast<decltype(stub.counts)>(::dlsym(handle, "QvStubCounts"));
        stub.call = reinterpret_cast<decltype(stub.call)>(::dlsym(handle, "QvStubCall"));
        stub.setup = reinterpret_cast<decltype(stub.setup)>(::dlsym(handle, "QvStubSetup"));
        ::dlclose(handle); // the binding keeps it loaded
        stub.reset();
        return stub;
    }
    PAudioClip* makeClip(const std::vector<float>& samples, int32_t channels, double rate = 44100.0)
    {
        std::filesystem::create_directories(std::filesystem::path(folder.path()) / "Audio");
        return floatClip(folder.path() + "/Audio/T\xc3\xa4ke" + std::to_string(++clips) + ".wav", channels, rate,
                         samples);
    }
    bool run(PAudioProcess& process, PAudioClip* clip, int32_t start, int32_t length)
    {
        process.setSource(clip);
        process.setStart(start);
        process.setLength(length);
        Ref<FNPath> project(projectFolder());
        return process.process(project.get());
    }

    std::string loadedPath;
    std::string savedData;
    bool hadData = false;
    int clips = 0;
};

// Interleaved sines, channel c at frequency x (c + 1).
inline std::vector<float> sines(int64_t frames, int32_t channels, double frequency, double rate, float amplitude)
{
    std::vector<float> samples(size_t(frames * channels));
    for (int64_t f = 0; f < frames; ++f)
        for (int32_t c = 0; c < channels; ++c)
            samples[size_t(f * channels + c)] =
                amplitude * float(std::sin(2.0 * M_PI * frequency * double(c + 1) * double(f) / rate));
    return samples;
}

// One channel of interleaved frames.
inline std::vector<float> channelOf(const std::vector<float>& frames, int32_t channels, int32_t channel)
{
    std::vector<float> out(frames.size() / size_t(channels));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = frames[i * size_t(channels) + size_t(channel)];
    return out;
}

// The frequency (a multiple of rate / window) with the most energy in the window starting at
// `from`, between the two bounds: a spectrum's peak bin, by Goertzel's recurrence per bin.
inline double peakFrequency(const std::vector<float>& samples, size_t from, size_t window, double rate, double low,
                            double high)
{
    const double bin = rate / double(window);
    double best = 0.0, bestPower = -1.0;
    for (int64_t k = int64_t(low / bin); double(k) * bin <= high; ++k) {
        const double w = 2.0 * M_PI * double(k) / double(window);
        const double coefficient = 2.0 * std::cos(w);
        double s1 = 0.0, s2 = 0.0;
        for (size_t i = 0; i < window; ++i) {
            // A Hann window keeps the neighbours of a bin from leaking into it.
            const double hann = 0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / double(window - 1));
            const double s0 = double(samples[from + i]) * hann + coefficient * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
        if (power > bestPower) {
            bestPower = power;
            best = double(k) * bin;
        }
    }
    return best;
}

// The largest step between neighbouring samples in [from, to).
inline float largestStep(const std::vector<float>& samples, size_t from, size_t to)
{
    float step = 0.0f;
    for (size_t i = from + 1; i < to; ++i)
        step = std::max(step, std::fabs(samples[i] - samples[i - 1]));
    return step;
}

} // namespace lumetra::test

namespace lumetra::test {

// The stored record of an object.
inline std::vector<uint8_t> recordOf(CmObject* object)
{
    Ref<FMemoryStream> stream(new FMemoryStream);
    {
        FBinaryArchive out(stream.get(), true);
        EXPECT_TRUE(out.writeObject(object, false));
    }
    return std::vector<uint8_t>(stream->getBuffer(), stream->getBuffer() + stream->getSize());
}

// The record as an older class version wrote it: the version word set and the body's last
// `cut` bytes (what that version did not store) dropped, its size fixed.
inline std::vector<uint8_t> olderRecord(const std::vector<uint8_t>& record, const std::string& name, int16_t version,
                                        size_t cut)
{
    // The class definition: tag -1, the name with its zero, the version; then the body's size.
    std::vector<uint8_t> head = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, uint8_t(name.size() + 1)};
    head.insert(head.end(), name.begin(), name.end());
    head.push_back(0);
    const auto found = std::search(record.begin(), record.end(), head.begin(), head.end());
    EXPECT_NE(found, record.end());
    if (found == record.end() || cut > record.size())
        return {};
    const size_t versionAt = size_t(found - record.begin()) + head.size(), sizeAt = versionAt + 2;
    std::vector<uint8_t> out(record.begin(), record.end() - long(cut));
    out[versionAt] = uint8_t(uint16_t(version) >> 8);
    out[versionAt + 1] = uint8_t(version);
    const uint32_t size = uint32_t(out.size() - (sizeAt + 4));
    for (int b = 0; b < 4; ++b)
        out[sizeAt + size_t(b)] = uint8_t(size >> (24 - 8 * b));
    return out;
}

// The object a record reads back as (one reference), or null.
inline CmObject* readRecord(const std::vector<uint8_t>& record, const char* expected)
{
    Ref<FMemoryStream> stream(new FMemoryStream);
    stream->write(record.data(), int64_t(record.size()));
    stream->rewind();
    FBinaryArchive in(stream.get(), false);
    return in.readObject(expected, false);
}

} // namespace lumetra::test
