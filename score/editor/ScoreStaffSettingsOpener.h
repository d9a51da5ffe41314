#pragma once
// The staff settings dialog lives in a library above the score window's: that library fills
// the opener when it registers, and the window's two ways to the dialog (a double-click on a
// staff's header, MIDI > Scores > "Staff Settings...") call it. Until it is filled there is no
// dialog: the menu item is disabled and the double-click does nothing.

namespace lumetra {

class ScoreFrame;
class Voice;

// Opens the staff settings of the track whose first header is `staff` in the frame's window;
// false when nothing opened.
using StaffSettingsOpener = bool (*)(ScoreFrame& frame, Voice& staff);

// Replaces the opener (null empties it); answers the one it replaced.
StaffSettingsOpener setStaffSettingsOpener(StaffSettingsOpener opener);
StaffSettingsOpener staffSettingsOpener();

} // namespace lumetra
