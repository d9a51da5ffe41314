/*
 * Both writers build their content in code and report failure through a false return and a message
 * in `error` that names the path. The wave writer takes each sample from demoToneSample, so a
 * caller can compute the value expected at a frame. Each writer releases its file or stream object
 * on every return path.
 */
#include "project/cli/DemoInputs.h"

#include "audio/files/streams/AudioFile.h"
#include "midi/data/SmfWriter.h"
#include "persistence/files/FPath.h"
#include "persistence/streams/FFileStream.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace lumetra::cli {

int16_t demoToneSample(const DemoTone& tone, int64_t frame)
{
    const double value = tone.amplitude * std::sin(2.0 * std::numbers::pi * tone.frequency * double(frame) / tone.rate);
    // Amplitudes up to 1.0 stay within 16 bits: full scale gives 32767, and the default 0.5 peaks
    // near 16384.
    return int16_t(std::lround(value * 32767.0));
}

bool writeDemoWave(const std::string& path, const DemoTone& tone, std::string& error)
{
    FNPath where(path.c_str(), kPathFile);
    auto* file = new AudioFile(&where);
    file->setNumChannels(tone.channels);
    file->setSampleRate(tone.rate);
    file->setBitsPerSample(16);
    if (!file->create()) {
        file->release();
        error = "cannot create \"" + path + "\"";
        return false;
    }
    // The defaults give 2.0 * 44100 = 88200 frames, so 352800 bytes in stereo.
    const auto frames = int64_t(std::llround(tone.seconds * tone.rate));
    const bool big = file->isBigEndian() != 0;
    std::vector<uint8_t> data;
    data.reserve(size_t(frames) * size_t(tone.channels) * 2);
    for (int64_t n = 0; n < frames; ++n) {
        // Unsigned, so the shift yields plain bytes: -2 becomes 0xFFFE, stored FE FF when
        // little-endian.
        const auto word = uint16_t(demoToneSample(tone, n));
        for (int32_t channel = 0; channel < tone.channels; ++channel) {
            data.push_back(uint8_t(big ? word >> 8 : word));
            data.push_back(uint8_t(big ? word : word >> 8));
        }
    }
    const bool written = file->writeFrames(frames, data.data()) == frames;
    // Closed even after a short write; either failure fails the call.
    const bool closed = file->close();
    file->release();
    if (!written || !closed) {
        error = "cannot write \"" + path + "\"";
        return false;
    }
    return true;
}

bool writeDemoMidi(const std::string& path, std::string& error)
{
    auto* stream = new FFileStream(1);
    if (!stream->openNative(path.c_str(), "wb")) {
        stream->release();
        error = "cannot create \"" + path + "\"";
        return false;
    }
    bool ok = true;
    {
        SmfWriter writer(stream);
        ok = ok && writer.writeHeader(1, 2, false, kDemoTicksPerQuarter, 0);
        ok = ok && writer.beginTrack("Demo");
        ok = ok && writer.writeTempo(0, 500000);
        ok = ok && writer.writeTimeSignature(0, 4, 4);
        ok = ok && writer.endTrack();
        ok = ok && writer.beginTrack("Notes");
        for (int i = 0; i < 4; ++i) {
            // Notes start at 0, 480, 960 and 1440; each ends on the next one's start tick, its
            // note-off written first, so times never run backwards.
            const int64_t on = int64_t(i) * kDemoTicksPerQuarter;
            ok = ok && writer.writeChannelEvent(on, 0x90, kDemoNotes[i], kDemoVelocity);
            ok = ok && writer.writeChannelEvent(on + kDemoTicksPerQuarter, 0x80, kDemoNotes[i], 0);
        }
        ok = ok && writer.endTrack();
    }
    stream->close();
    stream->release();
    if (!ok)
        error = "cannot write \"" + path + "\"";
    return ok;
}

} // namespace lumetra::cli
