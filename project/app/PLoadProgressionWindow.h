#pragma once
// Devices > Load Progression: the mixer device's CPU load drawn over time in a progression
// display, with a zoom slider on the value the progression window turns into its factor.

namespace lumetra {

class UWindow;

// Opens the window, or brings the open one to the front; the window, none without a mixer
// device whose load it could show.
UWindow* openLoadProgression();
// The open window; none.
UWindow* findLoadProgression();

} // namespace lumetra
