#pragma once
// The time and pitch library "Quoravel", opened at start-up through FDynamicLibrary's folder
// rules (beside the program, the data folder, the system's search; never a folder a setting
// or a document names) and closed at shut-down. It counts as available only while all three
// entry points resolved; without it the processes stay listed and refuse to run.

#include "audio/processing/timepitch/shim/QuoravelAbi.h"

namespace lumetra::quoravel {

bool isAvailable();
// The entry points; each answers -1 while the library is not available.
int32_t newTimestretch(QvTimestretchSetup* setup);
int32_t processTimestretch(QvTimestretchSetup* setup, float** channels, int32_t frames);
int32_t deleteTimestretch(QvTimestretchSetup* setup);

// The hooks "PQuoravelProcess": open (always succeeds, library or not; the library itself
// is opened by the first question above) and close. Main thread, never during a run.
bool startUp();
bool shutDown();

// The setup's fixed words: offset 40 = 1.0, the reserved words 0, the rest zero.
void clearSetup(QvTimestretchSetup& setup);

} // namespace lumetra::quoravel
