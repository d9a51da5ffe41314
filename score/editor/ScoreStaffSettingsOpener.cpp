// The frame's way to the staff settings dialog: through the opener its library registers.
#include "score/editor/ScoreStaffSettingsOpener.h"

#include "score/editor/ScoreFrame.h"

namespace lumetra {

namespace {
StaffSettingsOpener gOpener = nullptr;
}

StaffSettingsOpener setStaffSettingsOpener(StaffSettingsOpener opener)
{
    StaffSettingsOpener before = gOpener;
    gOpener = opener;
    return before;
}

StaffSettingsOpener staffSettingsOpener() { return gOpener; }

bool ScoreFrame::runStaffSettings(Voice& main, ScoreAction&)
{
    return gOpener && gOpener(*this, main);
}

} // namespace lumetra
