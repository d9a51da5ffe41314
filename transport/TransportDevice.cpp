#include "transport/TransportDevice.h"

#include <atomic>

namespace lumetra {

namespace {
std::atomic<TransportDevice::ActivityDisplay*> gDisplay{nullptr};
std::atomic<TransportDevice::RecordSettings*> gRecordSettings{nullptr};
} // namespace

void TransportDevice::showMidiInActivity(int32_t level)
{
    if (ActivityDisplay* display = gDisplay.load(std::memory_order_acquire))
        display->showMidiInActivity(level);
}

void TransportDevice::showMidiOutActivity(int32_t level)
{
    if (ActivityDisplay* display = gDisplay.load(std::memory_order_acquire))
        display->showMidiOutActivity(level);
}

void TransportDevice::setActivityDisplay(ActivityDisplay* display) { gDisplay.store(display, std::memory_order_release); }

int32_t TransportDevice::getRecordMode()
{
    RecordSettings* settings = gRecordSettings.load(std::memory_order_acquire);
    return settings ? settings->getRecordMode() : kNormal;
}

int32_t TransportDevice::getCycleRecordMode()
{
    RecordSettings* settings = gRecordSettings.load(std::memory_order_acquire);
    return settings ? settings->getCycleRecordMode() : kMix;
}

void TransportDevice::setRecordSettings(RecordSettings* settings)
{
    gRecordSettings.store(settings, std::memory_order_release);
}

} // namespace lumetra
