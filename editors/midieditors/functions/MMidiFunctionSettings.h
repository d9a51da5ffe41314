#pragma once
// The settings sections in which the MIDI functions' dialogs keep their values between runs
// (settings store, version 0, integers).

namespace lumetra {

// "Amount" (-127..127), "Top Note", "Bottom Note", "Use Range".
inline constexpr const char* kTransposeSection = "MidiTranspose";
// "Type" (0 Add/Subtract, 1 Compress/Expand, 2 Limit), "Value 1", "Value 2".
inline constexpr const char* kVelocitySection = "MidiVelocityDefaults";
// "Minimum Ticks", "Minimum Velocity", "Use Ticks", "Use Velocity", "Combination".
inline constexpr const char* kRemoveNotesSection = "RemoveNotesDefaults";

} // namespace lumetra
