#include "score/editor/ScoreNotePreview.h"

#include <algorithm>
#include <cstdio>

#include "foundation/text/CmStr.h"
#include "midi/setup/PMidiValues.h"
#include "score/draw/ScoreDrawing.h"
#include "score/draw/ScoreTransform.h"
#include "score/model/AccidentalPass.h"
#include "score/model/ChordLayout.h"
#include "score/model/Score.h"
#include "score/model/ScoreSeams.h"
#include "score/model/Stems.h"
#include "score/model/TickMapping.h"
#include "score/model/Voice.h"
#include "score/model/VoiceAssignment.h"
#include "score/settings/ScSettingsSets.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDrawDevice.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/UView.h"

namespace lumetra {

int32_t ScoreNotePreview::count_ = 0;

namespace {

// Room around the ghost in the staff's units: left of the head for the ledger lines (and the
// accidental's column beyond), right of it for the head and a flag.
constexpr int32_t kLeftUnits = 3;
constexpr int32_t kAccidentalUnits = 4;
constexpr int32_t kRightUnits = 16;
// Above and below the head, in steps.
constexpr int32_t kHeadSteps = 3;

// The scheme's font, in black: its own colour is the displays', light on their dark ground.
UFont pitchNameFont()
{
    UScheme* scheme = UScheme::getDefaultScheme();
    UFont font = scheme ? scheme->getFont(ScoreNotePreview::kPitchNameFont) : UFont();
    font.setColor(UColor(int(UColor::kBlack)));
    return font;
}

} // namespace

ScoreNotePreview::ScoreNotePreview(int32_t length)
{
    const int32_t ticks = std::max(length, 1);
    chord_.duration = ticks;
    chord_.chordFlags = Chord::kNoteChord;
    note_.displayLength = ticks;
    note_.flags |= kPreviewFlags;
    // The note follows its chord, as in a staff's list; the chord's block ends with it.
    chord_.next = &note_;
    note_.prev = &chord_;
    chord_.attachAnchor = &note_;
    ++count_;
    if (UController* controller = UController::getController())
        controller->hideCursor();
}

ScoreNotePreview::~ScoreNotePreview()
{
    if (UController* controller = UController::getController())
        controller->showCursor();
    --count_;
    // Neither is in a list: their destructors have nothing to unlink.
    chord_.next = nullptr;
    note_.prev = nullptr;
}

bool ScoreNotePreview::moveTo(Voice& staff, int32_t tick, int32_t pitch, UView& view)
{
    if (pitch < 0 || pitch > 127)
        return false;
    Score* score = staff.score;
    pitch_ = pitch;
    chord_.staff = &staff;
    chord_.time = note_.time = tick;
    note_.staff = &staff;
    chord_.x = float(mapTickToX(ScoreRef(score), tick, &staff));
    note_.x = chord_.x;

    // Written as the staff writes a note at the tick: its clef, key and display transposition
    // there, with a bar that has shown no accidental yet.
    const StaffState state = staffStateAt(&staff, tick);
    note_.displayPitch = uint8_t(std::clamp(pitch + transpositionAt(staff, state), 0, 127));
    AccidentalState spelling;
    spelling.score = score;
    spelling.staff = &staff;
    spelling.staffOptions = accidentalStaffOptions(staff);
    if (score && score->mode) {
        spelling.options.mode = score->mode->accidentalMode();
        spelling.options.showAll = (score->mode->styleSwitches() & ScoreFrameState::kStyleShowAllAccidentals) != 0;
    }
    spelling.setKey(state.key >= 0 ? state.key : staff.currentKey);
    spelling.setClef(state.clef >= 0 ? state.clef : staff.currentClef, spelling.staffOptions.tablature);
    spelling.previousClefRef = spelling.clefRef;
    spelling.resetAll();
    note_.accidentalColumn = 0;
    spelling.placeNote(note_);

    // The stem points away from the middle line, up from below it.
    int32_t bottom = 0;
    const int32_t top = staff.staffTop(bottom);
    const bool up = note_.step * staff.stepHeight > (top + bottom) / 2;
    chord_.chordFlags = uint16_t(Chord::kNoteChord | (up ? Chord::kStemUp : 0));
    chord_.stem = ScPoint{};
    stackAccidentals(chord_);
    chord_.stemOffset = chord_.headWidthUnits();
    computeStems(chord_, score && score->mode ? score->mode->styleSwitches() : programStyleSwitches(), true);

    area_ = ghostRect();
    name_[0] = '\0';
    nameRect_ = URect();
    if (ScoreSetup::global().options & kPitchNameOption) {
        CmStr text;
        PMidiNoteValue(pitch).getString(text);
        std::snprintf(name_, sizeof name_, "%s", text.text());
        UDrawPort port(&view);
        port.setFont(pitchNameFont());
        int32_t metrics[4] = {};
        port.getFontMetrics(metrics);
        const int32_t width = port.getTextWidth(name_);
        const int32_t centre = (area_.top + area_.bottom) / 2;
        nameRect_ = URect(area_.right + kPitchNameGap, centre - metrics[0] / 2,
                          area_.right + kPitchNameGap + width + 1, centre - metrics[0] / 2 + metrics[0] + 1);
        area_.join(nameRect_);
    }
    return true;
}

URect ScoreNotePreview::ghostRect() const
{
    const Voice* staff = chord_.staff;
    if (!staff)
        return URect();
    const int32_t u = std::max<int32_t>(staff->scaledUnit(), 1);
    const int32_t s = std::max<int32_t>(staff->stepHeight, 1);
    const auto x = int32_t(chord_.x);
    const int32_t y = note_.step * s;
    ScRect r;
    r.left = x - u * (kLeftUnits + (note_.accidental ? note_.accidentalColumn + kAccidentalUnits : 0));
    r.right = x + u * kRightUnits;
    r.top = y - kHeadSteps * s;
    r.bottom = y + kHeadSteps * s;
    if (chord_.chordFlags & Chord::kStemDraggable) {
        r.top = std::min(r.top, chord_.stem.y - u);
        r.bottom = std::max(r.bottom, chord_.stem.y + u);
    }
    const ScRect d = staff->rectToDevice(r);
    // A pixel more on every side for the rounding of the glyphs' edges.
    return URect(d.left - 1, d.top - 1, d.right + 1, d.bottom + 1);
}

void ScoreNotePreview::draw(Score& score, UDrawDevice& device, const URect& update)
{
    if (!chord_.staff || !area_.overlaps(update))
        return;
    // Dimmed as the score dims what it does not show; with the score's colours on, the note
    // takes its marked colour over that.
    UColor& colour = ScoreTransform::state().currentColor;
    const UColor saved = colour;
    colour = UColor(int(UColor::kGray50));
    drawLooseElement(score, &device, &chord_);
    colour = saved;
    if (name_[0] && nameRect_.overlaps(update)) {
        device.setFont(pitchNameFont());
        int32_t metrics[4] = {};
        device.getFontMetrics(metrics);
        device.drawText(name_, UPoint(nameRect_.left, nameRect_.top + metrics[1]));
    }
}

} // namespace lumetra
