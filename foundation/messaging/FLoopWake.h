#pragma once
// The event loop's wake-up for work that other threads hand it: a message posted or a
// change deferred from a thread other than the loop's own ends the loop's wait, so the
// loop may sleep long while nothing is due and still serve such work at once. The loop
// installs the wake-up and names its thread; without one, nothing is woken.

namespace lumetra {

// The wake-up, called from any thread; null removes it. The calling thread is the loop's.
void setLoopWakeHook(void (*hook)());
// Calls the wake-up, unless the caller is the loop's own thread (whose pass serves what it
// hands itself before it waits again).
void wakeLoop();

} // namespace lumetra
