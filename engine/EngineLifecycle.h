#pragma once
// Building and tearing down the engine's process-wide objects: the bus engine, the
// channel pool with its disk queue and event records, the recorder, the input monitor,
// and the driver host's start.
//
// The engine threads are not started yet: the render pass runs on the driver's thread,
// and the housekeeping and disk service passes run when their callers ask for them.

#include <cstdint>

namespace lumetra {

class AudioRecorder;
class InputMonitor;

// False with the reason in the error word: 0x4300 no driver, 0x2000 out of memory. A
// failure leaves nothing built.
bool engineCreate(int32_t channels, int32_t diskBufferCount, int32_t diskBufferSize);
void engineDestroy();
bool engineCreateServices();
void engineDestroyServices();

AudioRecorder* audioRecorder();
InputMonitor* inputMonitor();

} // namespace lumetra
