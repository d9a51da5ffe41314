#pragma once
// What the built-in driver runs on, for tests and benchmarks: the virtual backend with its
// one default device, the driver's device list and the driver, fresh; the driver's waits
// for the hardware do not sleep. An engine on the device keeps the first device's clock.

#include "engine/bus/BusEngine.h"
#include "engine/builtin/CADeviceList.h"
#include "engine/builtin/CoreAudioDriver.h"
#include "platform/audio/VirtualAudio.h"

namespace lumetra {

inline void virtualDeviceNoWait(int32_t) {}

inline double virtualDeviceClock() {
    audio::VirtualAudio& va = audio::VirtualAudio::instance();
    return static_cast<double>(va.hostTime(va.devices().front()));
}

inline void freshVirtualDeviceWorld() {
    audio::resetBackends();
    audio::VirtualAudio::instance().reset();
    CADeviceList::instance().reset();
    CoreAudioDriver::instance().reset();
    CoreAudioDriver::setWaitFunction(&virtualDeviceNoWait);
    setEngineHostClock(&virtualDeviceClock);
}

inline void releaseVirtualDeviceWorld() {
    CoreAudioDriver::instance().reset();
    CoreAudioDriver::setWaitFunction(nullptr);
    setEngineHostClock(nullptr);
    CADeviceList::instance().reset();
    audio::VirtualAudio::instance().setClockMode(audio::ClockMode::manual);
    audio::VirtualAudio::instance().reset();
}

} // namespace lumetra
