#pragma once
// The program's audio devices: "JACK" first when a JACK server runs (LUMETRA_JACK_SERVER
// names one other than the default), then the ALSA backend's (its "Default" device first,
// then one per card, then the PCMs named here) and the virtual device last, so that a machine
// without a sound card still has a device to run on. Tests install their own backends instead.

#include <cstdint>
#include <string>
#include <vector>

namespace lumetra::audio {

class AlsaAudio;
class JackAudio;

// Installs the JACK backend (when a server answers), the ALSA backend and the virtual one, in
// that order; `extraPcms` are further ALSA PCM names listed as devices (those that cannot be
// opened are left out). A second call replaces the first. The virtual device runs on the monotonic clock, as hardware would.
void installSystemAudio(const std::vector<std::string>& extraPcms = {});

// Once the JACK server the installed backend was made on is gone and its client closed
// (JackAudio::releaseLostClient), and a server answers again: a backend made on it takes the
// old one's place. False while none answers (or the old one still serves).
bool rejoinJackServer();

// The installed ALSA backend, or none before installSystemAudio.
AlsaAudio* systemAlsa();
// The installed JACK backend, or none when no server answered.
JackAudio* systemJack();

// Whether the JACK device connects its ports to the physical ports when it starts (the setting
// "JACK: Connect Ports", on unless the user turned it off); kept across installs.
void setJackConnectPorts(bool connect);
bool jackConnectPorts();
// The frames the program's master inserts delay its outputs, reported to the JACK server
// (JackAudio::setOutputDelay); kept across installs.
void setJackOutputDelay(uint32_t frames);
uint32_t jackOutputDelay();

// Stops every device thread and returns to the virtual backend alone.
void removeSystemAudio();

} // namespace lumetra::audio
