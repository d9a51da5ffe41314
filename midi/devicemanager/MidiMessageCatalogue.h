#pragma once
// The built-in standard filters: the program change, every named controller and four
// 14-bit compounds, built once at start-up, in a fixed order.

#include <cstdint>

namespace lumetra {

class MidiSimpleMessageFilter;
class MidiStandardMessageFilter;
class MidiValue;
class MidiSimpleValue;

namespace midi_catalogue {

inline constexpr int32_t kVolumeTag = 1025;
inline constexpr int32_t kPanTag = 1026;

// Builds the catalogue (again after clear).
void build();
// Empties the list and releases the filters it keeps.
void clear();

int32_t getCount();
// Null outside the list.
MidiStandardMessageFilter* getEntry(int32_t index);
// The filter of controller 0, 7, 10 or 32; null for the others.
MidiStandardMessageFilter* getController(int32_t number);
MidiStandardMessageFilter* getBankSelect14();
MidiSimpleMessageFilter* getProgramChangeFilter();
MidiSimpleMessageFilter* getControlChangeFilter();

// The shared slots (never destroyed).
MidiSimpleValue* channelSlot();
MidiSimpleValue* controllerNumberSlot();
MidiSimpleValue* controllerValueSlot();
MidiSimpleValue* programSlot();
MidiValue* fourteenBitSlot();
MidiValue* parameterNumberSlot();
MidiValue* dataValueSlot();

} // namespace midi_catalogue

void registerMidiMessageCatalogue();

} // namespace lumetra
