/*
 * Forwards MIDI activity levels through one atomic pointer: setActivityDisplay stores it with
 * release order, and both show calls load it once with acquire, so the pointer they test is the
 * one they call.
 */
#include "transport/TransportActivity.h"

#include <atomic>

namespace lumetra {

namespace {
std::atomic<TransportActivity::ActivityDisplay*> gDisplay{nullptr};
}

void TransportActivity::showMidiInActivity(int32_t level)
{
    if (ActivityDisplay* display = gDisplay.load(std::memory_order_acquire))
        display->showMidiInActivity(level);
}

void TransportActivity::showMidiOutActivity(int32_t level)
{
    if (ActivityDisplay* display = gDisplay.load(std::memory_order_acquire))
        display->showMidiOutActivity(level);
}

void TransportActivity::setActivityDisplay(ActivityDisplay* display) { gDisplay.store(display, std::memory_order_release); }

} // namespace lumetra
