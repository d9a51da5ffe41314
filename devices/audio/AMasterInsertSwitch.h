#pragma once
// The plug-in host's two master insert effects switched off and on as a whole, for the
// stream player, which plays its preview without them. Main thread.

namespace lumetra {

// True when at least one of the first two master insert effects is switched on; false
// without a plug-in host.
bool anyMasterInsertOn();
// false: remembers which of the two are on and switches those off; true: switches back on
// each that was remembered as on (and forgets it). Nothing without a plug-in host.
void enableMasterInserts(bool on);

} // namespace lumetra
