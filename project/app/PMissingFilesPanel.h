#pragma once
// The missing-files panel "Resolve Missing Files", which the pool opens for the media
// files it cannot find.

namespace lumetra {

// Fills (or empties) the pool's hook that runs the panel.
void installAppPoolHooks(bool on);

} // namespace lumetra
