#pragma once
// Building and tearing down the engine's process-wide objects: the bus engine, the
// engine's locks, the channel pool with its disk queue and event records, the engine
// threads (housekeeping, disk, render worker), the recorder, the input monitor, and the
// driver host's start. Destruction stops the channels, the driver and then the threads
// before anything they use goes away.

#include <cstdint>

namespace lumetra {

class Recorder;
class InputMonitor;

// False with the reason in the error word: 0x4300 no driver, 0x2000 out of memory. A
// failure leaves nothing built.
bool engineCreate(int32_t channels, int32_t diskBufferCount, int32_t diskBufferSize);
void engineDestroy();
bool engineCreateServices();
void engineDestroyServices();

Recorder* audioRecorder();
InputMonitor* inputMonitor();

} // namespace lumetra
