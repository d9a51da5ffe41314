#pragma once
// What the score editor's program tests share: the demo with a three-track MIDI file
// imported (melody, chords and bass; two bars of 4/4, then two of 3/4), the imported parts
// and where the project window shows them, and the open score windows.

#include "platform/raster/Geometry.h"
#include "ui/draw/UGeometry.h"

#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace lumetra {
class El;
class MMidiPartEvent;
class Note;
class ScTextEl;
class ScoreFrame;
class PApplication;
class PArrangement;
class ScoreEditController;
class ScoreFrame;
class UWindow;
class UView;
class ScNoteValueButton;
namespace ui {
class HeadlessBackend;
class UiTestHost;
class WindowServer;
}
}

namespace lumetra::testing {

// The three tracks' pitches, in order of their notes.
std::vector<int32_t> melodyPitches();
// Imports the three-track file into the demo project with lumetra-cli.
bool importThreeTrackFile(const std::filesystem::path& folder, const std::string& project);
// The same tracks and bars in beamed sixteenths, 32nds, eighths and dotted pairs.
bool importBeamedThreeTrackFile(const std::filesystem::path& folder, const std::string& project);
// The same tracks over 24 bars (two of 4/4, then 3/4) in quarters and halves.
bool importLongThreeTrackFile(const std::filesystem::path& folder, const std::string& project);
// A melody, a bass and a channel-10 drum kit over two bars of 4/4, imported the same way.
bool importDrumTrioFile(const std::filesystem::path& folder, const std::string& project);
// The parts of the three imported tracks (the project's last three), in track order.
std::vector<MMidiPartEvent*> threeTrackParts(PArrangement* document);
// The number (from 1) of the track that holds the part, as the command line counts tracks;
// 0 when none does.
int32_t trackNumberOf(PArrangement* document, const MMidiPartEvent* part);
// The front score window's frame once the scripted input has played and its score is built
// and settled; none before.
ScoreFrame* settledScoreFrame(ui::UiTestHost& host);

// The part's notes in order: start, length and pitch.
using ScoreNotes = std::vector<std::tuple<int32_t, int32_t, int32_t>>;
ScoreNotes scoreNotesOf(MMidiPartEvent* part);
// The score note of the part's event that starts at the tick; none.
Note* shownNoteOf(ScoreFrame* frame, MMidiPartEvent* part, int32_t start);

// The centre of the note's head, and the point `steps` staff steps over it (a sixth of a step
// below the line or space, measured in the staff's units: a point belongs to the step at or
// above it, so a staff placed off the pixel grid would otherwise round a point on the line to
// the step above), on the desktop.
UPoint noteHeadOnDesktop(ScoreFrame* frame, Note* note);
UPoint stepsOverHeadOnDesktop(ScoreFrame* frame, Note* note, int32_t steps);
// Whether the stem of the chord that holds the part's shown note at the tick points up; none
// without such a note.
std::optional<bool> stemUpAt(ScoreFrame* frame, MMidiPartEvent* part, int32_t start);

// The button of the note value in the window's icon bar (4 a quarter); none.
ScNoteValueButton* noteValueButton(UView& bar, int16_t tag);

struct OpenScoreWindow {
    UWindow* window = nullptr;
    ScoreEditController* unit = nullptr;
};
std::vector<OpenScoreWindow> openScoreWindows();

// Scripts a click on the first part and Shift-clicks on the other two; false when the project
// window does not show all three yet.
bool scriptSelectThreeParts(ui::UiTestHost& host, PArrangement* document);

// Lyrics on the melody's notes from its second on, one syllable each, and a free text
// "Allegro" over its staff at the start, each made by a command of its own, in the size given
// (0: the record's default); false when the melody has too few notes.
bool addMelodyTexts(MMidiPartEvent* melody, const std::vector<std::string>& syllables, int16_t size);
// The first shown text element that reads `text`; none.
ScTextEl* shownTextOf(ScoreFrame* frame, const std::string& text);
// The centre of the element's box on the desktop.
raster::Point centreOnDesktop(ScoreFrame* frame, El* element);

} // namespace lumetra::testing
