#pragma once
// The JACK clients of this process, and whether one may open. Once any client heard that its
// server went away, libjack takes the server for gone for the whole process, and a client
// opened then (even on another server, even one that fails) has libjack free every client it
// still holds under its owner, among them those whose own notice of the loss has not come
// yet. So after a loss nothing opens until every client open at the time was closed.

namespace lumetra::jack {

// After a client opened.
void clientOpened();
// From a client's shutdown callback (any thread).
void clientLost();
// After a client was closed, lost or not.
void clientClosed();
// Whether a client may be opened now.
bool mayOpenClient();

} // namespace lumetra::jack
