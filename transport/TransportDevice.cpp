/*
 * Keeps the installed activity display in an atomic pointer of its own; the in and out calls copy
 * it into a local first, so a concurrent removal cannot turn it null between test and call.
 */
#include "transport/TransportDevice.h"

#include <atomic>

namespace lumetra {

namespace {
std::atomic<TransportDevice::ActivityDisplay*> gDisplay{nullptr};
}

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

} // namespace lumetra
