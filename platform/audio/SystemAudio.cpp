#include "platform/audio/SystemAudio.h"

#include <memory>

#include "platform/audio/AlsaAudio.h"
#include "platform/audio/AudioHardware.h"
#include "platform/audio/VirtualAudio.h"

namespace lumetra::audio {

namespace {

std::unique_ptr<AlsaAudio>& installed() {
    static std::unique_ptr<AlsaAudio> alsa;
    return alsa;
}

} // namespace

void installSystemAudio(const std::vector<std::string>& extraPcms) {
    // The old backend's threads stop before it goes.
    resetBackends();
    installed() = std::make_unique<AlsaAudio>(extraPcms);
    VirtualAudio::instance().setClockMode(ClockMode::threaded);
    installBackends({installed().get(), &VirtualAudio::instance()});
}

AlsaAudio* systemAlsa() { return installed().get(); }

void removeSystemAudio() {
    resetBackends();
    installed().reset();
    VirtualAudio::instance().setClockMode(ClockMode::manual);
}

} // namespace lumetra::audio
