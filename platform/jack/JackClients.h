#pragma once
// The JACK clients of this process that lost their server and are not closed yet. An open
// that fails has libjack free every client it still holds, so a client left by a server that
// went away would be freed under its owner: nothing opens a client while one is left.

namespace lumetra::jack {

// From a client's shutdown callback (any thread).
void clientLost();
// After such a client was closed.
void lostClientClosed();
// Whether a client may be opened now.
bool mayOpenClient();

} // namespace lumetra::jack
