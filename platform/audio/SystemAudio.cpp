#include "platform/audio/SystemAudio.h"

#include <atomic>
#include <memory>

#include "platform/audio/AlsaAudio.h"
#include "platform/audio/AudioHardware.h"
#include "platform/audio/JackAudio.h"
#include "platform/audio/VirtualAudio.h"

namespace lumetra::audio {

namespace {

std::unique_ptr<AlsaAudio>& installed() {
    static std::unique_ptr<AlsaAudio> alsa;
    return alsa;
}

std::unique_ptr<JackAudio>& installedJack() {
    static std::unique_ptr<JackAudio> jack;
    return jack;
}

// Backends replaced by rejoinJackServer: a thread may still hold one from a read just before.
std::vector<std::unique_ptr<JackAudio>>& retiredJacks() {
    static std::vector<std::unique_ptr<JackAudio>> retired;
    return retired;
}

std::atomic<bool> gConnectPorts{true};
std::atomic<uint32_t> gOutputDelay{0};

} // namespace

void setJackConnectPorts(bool connect) {
    gConnectPorts.store(connect);
    if (JackAudio* jack = installedJack().get()) jack->setConnectPorts(connect);
}

bool jackConnectPorts() { return gConnectPorts.load(); }

void setJackOutputDelay(uint32_t frames) {
    gOutputDelay.store(frames);
    if (JackAudio* jack = installedJack().get()) jack->setOutputDelay(frames);
}

uint32_t jackOutputDelay() { return gOutputDelay.load(); }

void installSystemAudio(const std::vector<std::string>& extraPcms) {
    // The old backend's threads stop before it goes.
    resetBackends();
    installedJack().reset();
    retiredJacks().clear();
    JackAudioOptions options;
    options.connectPorts = jackConnectPorts();
    auto jack = std::make_unique<JackAudio>(options);
    jack->setOutputDelay(jackOutputDelay());
    if (jack->present()) installedJack() = std::move(jack);
    installed() = std::make_unique<AlsaAudio>(extraPcms);
    VirtualAudio::instance().setClockMode(ClockMode::threaded);
    std::vector<Backend*> list;
    if (installedJack()) list.push_back(installedJack().get());
    list.push_back(installed().get());
    list.push_back(&VirtualAudio::instance());
    installBackends(std::move(list));
}

bool rejoinJackServer() {
    JackAudio* old = installedJack().get();
    if (old && old->present()) return false;
    JackAudioOptions options;
    options.connectPorts = jackConnectPorts();
    // Under the name it had there: its ports keep theirs whichever client of the process, the
    // MIDI one asking for the same name perhaps, comes back first.
    if (old && !old->clientName().empty()) options.clientName = old->clientName();
    auto fresh = std::make_unique<JackAudio>(options);
    if (!fresh->present()) return false;
    fresh->setOutputDelay(jackOutputDelay());
    // The ports come back connected as they were.
    if (old) fresh->adoptConnections(old->connections());
    replaceBackend(old, fresh.get());
    if (installedJack()) retiredJacks().push_back(std::move(installedJack()));
    installedJack() = std::move(fresh);
    return true;
}

AlsaAudio* systemAlsa() { return installed().get(); }

JackAudio* systemJack() { return installedJack().get(); }

void removeSystemAudio() {
    resetBackends();
    installedJack().reset();
    retiredJacks().clear();
    installed().reset();
    VirtualAudio::instance().setClockMode(ClockMode::manual);
}

} // namespace lumetra::audio
