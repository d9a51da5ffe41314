#pragma once
// The filters a parameter of a port or channel node is made for: a specific filter over a
// controller's own standard filter (built from the catalogue's control change), or over a
// standard filter given.

#include <cstdint>

#include "midi/devicemanager/MidiMessageCatalogue.h"
#include "midi/devicemanager/MidiMessageFilter.h"

namespace lumetra::testing {

class Controller {
public:
    Controller(int32_t number, int32_t tag, const char* name, int32_t defaultValue = 0)
        : standard(new MidiStandardMessageFilter(midi_catalogue::getControlChangeFilter(), name,
                                                 midi_catalogue::controllerNumberSlot(), number, tag)),
          specific(new MidiSpecificMessageFilter(standard, name, tag, defaultValue))
    {
    }
    // Over a given standard filter (the caller's reference is kept).
    explicit Controller(MidiStandardMessageFilter* filter)
        : standard(filter), specific(new MidiSpecificMessageFilter(filter, "", -1, 0))
    {
    }
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;
    ~Controller()
    {
        specific->release();
        standard->release();
    }
    MidiStandardMessageFilter* standard;
    MidiSpecificMessageFilter* specific;
};

} // namespace lumetra::testing
