/*
 * Keeps the latest value of each chased MIDI message in one byte array per channel and later turns
 * those bytes back into events. 255 can mark an empty slot because MIDI data bytes end at 127.
 * Emitting leaves the table unchanged, so old values are sent again unless clear() runs between
 * passes.
 */
#include "midi/tracks/MidiChaseTable.h"

#include "devices/core/PMidiEvent.h"
#include "model/playback/PEvent.h"

namespace lumetra {

MidiChaseTable& MidiChaseTable::get()
{
    static MidiChaseTable* table = new MidiChaseTable;
    return *table;
}

void MidiChaseTable::clear()
{
    for (auto& channel : records_) {
        channel.fill(kEmpty);
        // The fill left 255 here, which emit() would take as used.
        channel[kUsed] = 0;
    }
}

int32_t MidiChaseTable::record(const PMidiEvent& event)
{
    auto& channel = records_[event.getChannel()];
    // The mask keeps the index inside its block: controller 127 lands at 132, just below the poly
    // pressures, and poly pressure 127 at 260, the last byte.
    const uint8_t data1 = uint8_t(event.getData1() & 0x7F);
    switch (event.getStatus()) {
    case 0xA0:
        channel[size_t(kPolyPressure + data1)] = event.getData2();
        break;
    case 0xB0:
        channel[size_t(kControllers + data1)] = event.getData2();
        break;
    case 0xC0:
        channel[kProgram] = event.getData1();
        break;
    case 0xD0:
        channel[kPressure] = event.getData1();
        break;
    case 0xE0:
        channel[kBendLow] = event.getData1();
        channel[kBendHigh] = event.getData2();
        break;
    default:
        return 0;
    }
    channel[kUsed] = 1;
    return 1;
}

namespace {
void add(PEventQueue& queue, uint8_t status, uint8_t data1, uint8_t data2, double time)
{
    auto* event = new PMidiEvent(status, data1, data2);
    // The time must be set before the sorted insert, which places the event by it.
    event->setTime(time);
    queue.insertSorted(event); // the queue keeps its own reference
    event->release();
}
} // namespace

void MidiChaseTable::emit(PEventQueue& queue, double time) const
{
    for (int32_t number = 0; number < kChannels; ++number) {
        const auto& channel = records_[size_t(number)];
        if (!channel[kUsed])
            continue;
        const auto status = [number](uint8_t kind) { return uint8_t(kind | number); };
        if (channel[kPressure] != kEmpty)
            add(queue, status(0xD0), channel[kPressure], kEmpty, time);
        // Testing the low byte is enough, since record() stores both bend bytes together.
        if (channel[kBendLow] != kEmpty)
            add(queue, status(0xE0), channel[kBendLow], channel[kBendHigh], time);
        for (int32_t i = 0; i < 128; ++i) {
            // Controller 7 at 100 on channel 2 sits at offset 12 and leaves as 0xB2, 7, 100.
            if (channel[size_t(kControllers + i)] != kEmpty)
                add(queue, status(0xB0), uint8_t(i), channel[size_t(kControllers + i)], time);
            if (channel[size_t(kPolyPressure + i)] != kEmpty)
                add(queue, status(0xA0), uint8_t(i), channel[size_t(kPolyPressure + i)], time);
        }
        if (channel[kProgram] != kEmpty)
            add(queue, status(0xC0), channel[kProgram], kEmpty, time);
    }
}

} // namespace lumetra
