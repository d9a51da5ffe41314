// The frame's way to the staff settings dialog: through the opener its library registers.
#include "score/editor/ScoreStaffSettingsOpener.h"

#include "score/editor/ScoreFrame.h"
#include "ui/windows/UAlert.h"
#include "foundation/text/UTranslatedString.h"

namespace lumetra {

namespace {
StaffSettingsOpener gOpener = nullptr;
}

// Handing back the previous opener lets a caller install another for a while and then restore the
// first.
StaffSettingsOpener setStaffSettingsOpener(StaffSettingsOpener opener)
{
    StaffSettingsOpener before = gOpener;
    gOpener = opener;
    return before;
}

StaffSettingsOpener staffSettingsOpener() { return gOpener; }

bool ScoreFrame::runStaffSettings(Voice& main, ScoreAction&)
{
    // With no opener registered the test stops before the call and answers false, the same as an
    // opener that opened nothing.
    return gOpener && gOpener(*this, main);
}

bool ScoreFrame::confirmVoiceCorrection()
{
    static UTranslatedString kQuestion{"Some notes will not belong to any voice and may be hidden. Correct these notes?"};
    static UTranslatedString kCorrect{"Correct"};
    static UTranslatedString kIgnore{"Ignore"};
    // Only the answer 1 counts as a yes; every other answer is a no.
    return showCautionAlert(kQuestion.getText(), kCorrect.getText(), kIgnore.getText()) == 1;
}

} // namespace lumetra
