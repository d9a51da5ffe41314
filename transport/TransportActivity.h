#pragma once
// The transport device's MIDI activity display, as the MIDI input and output see it. The
// transport device itself is a studio device above these layers; it installs its display
// here when it is made, and until then the calls do nothing. The calls come from the MIDI
// receive thread and the transport's timer thread: they take no lock.

#include <cstdint>

namespace lumetra {

class TransportActivity {
public:
    class ActivityDisplay {
    public:
        virtual void showMidiInActivity(int32_t level) = 0;
        virtual void showMidiOutActivity(int32_t level) = 0;

    protected:
        ~ActivityDisplay() = default;
    };

    static void showMidiInActivity(int32_t level);
    static void showMidiOutActivity(int32_t level);
    // Not owned; null takes it away (a display must outlive every call that may still run).
    static void setActivityDisplay(ActivityDisplay* display);
};

} // namespace lumetra
