#pragma once
// The last controller, pressure, bend and program value of every MIDI channel seen during
// a chase pass, so that they can be sent again after a locate or a cycle jump. One table
// for the whole program: the MIDI player fills it from every track's chase pass on its
// thread and has it emitted before the next pass.

#include <array>
#include <cstddef>
#include <cstdint>

namespace lumetra {

class PEventQueue;
class PMidiEvent;

class MidiChaseTable {
public:
    static constexpr int32_t kChannels = 16;
    // One channel's record: the used mark, channel pressure, program, bend low and high,
    // 128 controller values and 128 poly pressures.
    static constexpr int32_t kRecordSize = 261;
    static constexpr uint8_t kEmpty = 255;
    enum : int32_t {
        kUsed = 0,
        kPressure = 1,
        kProgram = 2,
        kBendLow = 3,
        kBendHigh = 4,
        kControllers = 5,
        kPolyPressure = 133,
    };

    MidiChaseTable() { clear(); }

    // The program's table.
    static MidiChaseTable& get();

    // Every channel unused, every value empty.
    void clear();
    // 1 when the status is one the table keeps (poly pressure, controller, program, channel
    // pressure, pitch bend), which marks its channel used; 0 otherwise.
    int32_t record(const PMidiEvent& event);
    // For every used channel in order: pressure, bend, then for each number 0-127 the
    // controller before the poly pressure, and the program last; all stamped `time` and
    // inserted into the queue (which takes them over).
    void emit(PEventQueue& queue, double time) const;

    uint8_t byteAt(int32_t channel, int32_t offset) const
    {
        return channel >= 0 && channel < kChannels && offset >= 0 && offset < kRecordSize
                   ? records_[std::size_t(channel)][std::size_t(offset)]
                   : kEmpty;
    }

private:
    std::array<std::array<uint8_t, kRecordSize>, kChannels> records_{};
};

} // namespace lumetra
