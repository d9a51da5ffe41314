// lumetra-tone: plays a 440 Hz sine through the engine on the first audio device that opens
// ("JACK" when a JACK server runs, ALSA's "Default" on a machine with sound, else the virtual
// device, which nobody hears),
// so that a person can check that the program's audio reaches the speakers.
//   lumetra-tone [SECONDS]      0.1 .. 60, default 3
// LUMETRA_AUDIO_DEVICE names another device (a card's name or an ALSA PCM name).

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "engine/EngineCalls.h"
#include "engine/EngineRegistration.h"
#include "platform/audio/SystemAudio.h"
#include "platform/audio/VirtualAudio.h"

namespace {

using namespace lumetra;

// The engine is silent for about 1.5 s after it starts; the tone comes after that.
constexpr double kToneStartSeconds = 2.0;
constexpr double kFrequency = 440.0;
constexpr double kAmplitude = 0.25;  // -12 dBFS before the pan law

struct Tone {
    std::vector<uint8_t> samples;  // 16-bit big-endian mono, as the engine plays memory
    int32_t start = 0;
    int32_t length = 0;
};
Tone gTone;

int32_t feedTone(int32_t from, int32_t to, uint32_t channel)
{
    if (channel != 0 || from >= gTone.start + gTone.length || to <= gTone.start)
        return 1;
    EnginePlayRequest r;
    r.channel = 0;
    r.start = gTone.start;
    r.length = gTone.length;
    r.kind = 2;  // 16-bit mono
    r.bits = 16;
    r.memory = gTone.samples.data();
    engineQueuePlayRequest(r);
    return 1;
}

void makeTone(double rate, double seconds)
{
    gTone.start = int32_t(kToneStartSeconds * rate);
    gTone.length = int32_t(seconds * rate);
    gTone.samples.resize(2 * size_t(gTone.length));
    // 10 ms ramps at either end keep the speakers from clicking.
    const double ramp = 0.01 * rate;
    for (int32_t n = 0; n < gTone.length; ++n) {
        const double edge = std::min({1.0, n / ramp, (gTone.length - 1 - n) / ramp});
        const double v = kAmplitude * edge * std::sin(2.0 * std::numbers::pi * kFrequency * n / rate);
        const auto word = static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 32767.0)));
        gTone.samples[2 * size_t(n)] = uint8_t(word >> 8);
        gTone.samples[2 * size_t(n) + 1] = uint8_t(word);
    }
}

int usage()
{
    std::fprintf(stderr, "usage: lumetra-tone [SECONDS]   (0.1 .. 60, default 3)\n");
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    double seconds = 3.0;
    if (argc > 2)
        return usage();
    if (argc == 2) {
        char* end = nullptr;
        seconds = std::strtod(argv[1], &end);
        if (end == argv[1] || *end != '\0' || !std::isfinite(seconds) || seconds < 0.1 || seconds > 60.0)
            return usage();
    }

    registerEngine();
    std::vector<std::string> extra;
    if (const char* chosen = std::getenv("LUMETRA_AUDIO_DEVICE"); chosen && chosen[0])
        extra.emplace_back(chosen);
    audio::installSystemAudio(extra);
    audio::VirtualAudio& virtualAudio = audio::VirtualAudio::instance();
    const audio::DeviceID virtualDevice = virtualAudio.devices().front();
    virtualAudio.enableCapture(virtualDevice, true);

    if (engineOpen(nullptr) != 1) {
        std::fprintf(stderr, "lumetra-tone: no audio device could be opened (engine error flags %#x)\n",
                     unsigned(engineTakeErrorFlags(nullptr)));
        audio::removeSystemAudio();
        return 1;
    }
    char name[33] = {};
    engineGetCurrentDriverName(name);
    const double rate = engineGetSampleRate();
    const bool onVirtual = std::strcmp(name, "Virtual Audio") == 0;
    if (onVirtual)
        std::printf("No sound card found: the tone plays on the virtual device \"%s\", so nothing is heard.\n", name);
    std::printf("Playing a %.0f Hz tone for %.1f s on \"%s\" (%.0f Hz, %d frames a block), after %.0f s of start-up "
                "silence.\n",
                kFrequency, seconds, name, rate, int(engineGetBlockSize()), kToneStartSeconds);
    std::fflush(stdout);

    makeTone(rate, seconds);
    engineSetChannelParameter(0, 1, 16384, 16384, 0);  // unity volume
    engineSetChannelFeeder(&feedTone);
    engineLocate(0);
    engineStart();
    const int32_t end = gTone.start + gTone.length + engineGetBlockSize();
    // The device's clock drives the play position; a device that stops makes the bound end it.
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::milliseconds(int64_t((kToneStartSeconds + seconds + 5.0) * 1000.0));
    while (engineGetPlayPosition() < end && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const int32_t reached = engineGetPlayPosition();
    engineStop();
    engineSetChannelFeeder(nullptr);
    engineClose();

    int status = 0;
    if (reached < end) {
        std::fprintf(stderr, "lumetra-tone: the device stopped at %.2f s of %.2f s\n", reached / rate, end / rate);
        status = 1;
    } else if (onVirtual) {
        float peak = 0.0f;
        for (float v : virtualAudio.captured(virtualDevice))
            peak = std::max(peak, std::fabs(v));
        if (peak > 0.0f) {
            std::printf("The virtual device heard the tone at a peak of %.1f dBFS.\n", 20.0 * std::log10(peak));
        } else {
            std::fprintf(stderr, "lumetra-tone: the virtual device heard nothing\n");
            status = 1;
        }
    } else {
        std::printf("Done.\n");
    }
    audio::removeSystemAudio();
    return status;
}
