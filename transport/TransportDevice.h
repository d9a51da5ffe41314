#pragma once
// The transport device's MIDI activity display, as the MIDI input and output see it, and
// its record settings, as MIDI recording reads them. The transport device itself is a
// studio device above these layers; it installs its display and settings here when it is
// made, and until then the calls do nothing or answer the defaults. The calls come from
// the MIDI receive thread and the transport's timer thread: they take no lock.

#include <cstdint>

namespace lumetra {

class TransportDevice {
public:
    class ActivityDisplay {
    public:
        virtual void showMidiInActivity(int32_t level) = 0;
        virtual void showMidiOutActivity(int32_t level) = 0;

    protected:
        ~ActivityDisplay() = default;
    };

    // "RecordMode" and "CycleRecordMode".
    enum RecordMode : int32_t { kNormal = 0, kMerge = 1 };
    enum CycleRecordMode : int32_t { kMix = 0, kOverwrite = 1 };

    class RecordSettings {
    public:
        virtual int32_t getRecordMode() = 0;
        virtual int32_t getCycleRecordMode() = 0;

    protected:
        ~RecordSettings() = default;
    };

    static void showMidiInActivity(int32_t level);
    static void showMidiOutActivity(int32_t level);
    // Not owned; null takes it away (a display must outlive every call that may still run).
    static void setActivityDisplay(ActivityDisplay* display);
    // kNormal and kMix without installed settings.
    static int32_t getRecordMode();
    static int32_t getCycleRecordMode();
    // Not owned; null takes them away.
    static void setRecordSettings(RecordSettings* settings);
};

} // namespace lumetra
