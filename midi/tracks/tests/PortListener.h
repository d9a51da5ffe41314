#pragma once
// A MIDI input port that writes down every event it receives: what a track's output sends.

#include "devices/core/PMidiEvent.h"
#include "devices/core/PMidiPort.h"

#include <cstdint>
#include <vector>

namespace lumetra::test {

struct HeardEvent {
    double time;
    uint8_t status;
    uint8_t data1;
    uint8_t data2;
    uint16_t flags;
    bool operator==(const HeardEvent&) const = default;
};

class OutputListener : public PMidiInputHandler {
public:
    OutputListener() : port(new PMidiInput(nullptr, "Listener", this)) {}
    ~OutputListener() override
    {
        port->disconnectAll();
        port->release();
    }
    void handleMidiEvent(int32_t, PMidiEvent* event) override
    {
        heard.push_back({event->getTime(), event->getRawStatus(), event->getData1(), event->getData2(), event->getFlags()});
        lengths.push_back(event->getLength());
        arrivals.push_back(event->getArrival());
    }
    PMidiInput* port;
    std::vector<HeardEvent> heard;
    // The length of each event heard, in the same order.
    std::vector<double> lengths;
    // The arrival each event carried (a live key's moment), in the same order.
    std::vector<double> arrivals;
};

} // namespace lumetra::test
