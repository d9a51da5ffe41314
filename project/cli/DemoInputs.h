#pragma once
// The inputs of the demo job and of the command-line tests: a sine tone as a 16-bit
// Wave file (stereo for the demo) and one bar of four quarter notes as a Standard MIDI
// File.

#include <cstdint>
#include <string>

namespace lumetra::cli {

struct DemoTone {
    double seconds = 2.0;
    double frequency = 440.0;
    double rate = 44100.0;
    double amplitude = 0.5; // of full scale
    int32_t channels = 2;   // each carries the tone
};

// The tone's sample at a frame (every channel carries it), as the file holds it.
int16_t demoToneSample(const DemoTone& tone, int64_t frame);

// Writes the Wave file (the audio formats must be started); false with `error` set.
bool writeDemoWave(const std::string& path, const DemoTone& tone, std::string& error);

// The notes of the demo bar: C4, E4, G4, C5, a quarter each at 480 ticks per quarter.
constexpr int32_t kDemoTicksPerQuarter = 480;
constexpr uint8_t kDemoNotes[4] = {60, 64, 67, 72};
constexpr uint8_t kDemoVelocity = 100;

// Writes the MIDI file (type 1: a tempo track at 120 BPM in 4/4 and one note track).
bool writeDemoMidi(const std::string& path, std::string& error);

} // namespace lumetra::cli
