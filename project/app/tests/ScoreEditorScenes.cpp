/*
 * Turns tables of notes into CSV text, has csvmidi make a MIDI file of it and lumetra-cli import
 * that into a project, then finds the result again in the running program. One group of lookups
 * goes through the arrangement's tracks to parts and their notes; the other goes through a frame's
 * score, staff by staff, along the element lists. The two meet in shownNoteOf, which matches a
 * score note to a part and a start tick. Score lookups find nothing until a score is built, which
 * settledScoreFrame checks for. The scripted selection and the text commands work on the parts
 * that threeTrackParts returns.
 */
#include "project/app/tests/ScoreEditorScenes.h"

#include "midi/data/MMidiPartEvent.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "platform/ui/Events.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/UiTestHost.h"
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/KeyEditorScenes.h"
#include "project/document/PAddTracks.h"
#include "project/document/PArrangement.h"
#include "midi/data/MMidiEvent.h"
#include "score/editor/ScoreEditor.h"
#include "score/editor/ScoreFrame.h"
#include "score/editor/ScoreNoteValueBar.h"
#include "foundation/containers/CmArray.h"
#include "score/elements/Chord.h"
#include "score/elements/Note.h"
#include "score/model/ScEventRef.h"
#include "score/model/Score.h"
#include "score/model/Voice.h"
#include "score/editor/UScoreView.h"
#include "score/data/MScoreEvent.h"
#include "score/data/ScAttribCommands.h"
#include "score/data/ScTextAttrib.h"
#include "score/elements/ScTextEl.h"
#include "model/commands/MInsertCommand.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/UWindowOwner.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace lumetra::testing {

namespace {

// Start and length are in ticks, and the pitch is a MIDI note number (60 is middle C). A note ends
// at start + length, which may be the very tick where the next one starts.
struct CsvNote {
    int32_t start;
    int32_t length;
    int32_t pitch;
};

// Two bars of 4/4 (0 to 3840), then two of 3/4 (3840 to 6720), at 480 ticks a quarter.
const std::vector<CsvNote> kMelody = {{0, 480, 72},    {480, 480, 74},   {960, 480, 76},  {1440, 480, 77},
                                      {1920, 960, 79}, {2880, 960, 76},  {3840, 480, 81}, {4320, 480, 79},
                                      {4800, 480, 77}, {5280, 1440, 76}};
// Three notes with the same start form a chord, one chord to a bar: 1920 ticks fill a bar of 4/4
// and 1440 a bar of 3/4.
const std::vector<CsvNote> kChords = {{0, 1920, 60},    {0, 1920, 64},    {0, 1920, 67},    {1920, 1920, 59},
                                      {1920, 1920, 62}, {1920, 1920, 67}, {3840, 1440, 60}, {3840, 1440, 65},
                                      {3840, 1440, 69}, {5280, 1440, 60}, {5280, 1440, 64}, {5280, 1440, 67}};
const std::vector<CsvNote> kBass = {{0, 960, 48}, {960, 960, 43}, {1920, 1920, 43}, {3840, 1440, 41}, {5280, 1440, 48}};

// Writes one track's records: its title, two lines for each note in time order, and the end mark.
// Channels count from 0 here. The end mark is written last whatever its tick, so `end` must not
// lie before the last note-off. The default 6720 is 2 x 1920 + 2 x 1440.
std::string csvTrack(int32_t number, const char* name, int32_t channel, const std::vector<CsvNote>& notes,
                     int32_t end = 6720)
{
    // Note-offs first at a tick, so that a note ending where the next begins does not cut it.
    struct Line {
        int32_t tick;
        int32_t order;
        std::string text;
    };
    std::vector<Line> lines;
    const std::string head = std::to_string(number) + ", ";
    for (const CsvNote& n : notes) {
        // The text starts after the tick, because the track number and the tick are put in front
        // once the lines are sorted. The melody's second note becomes "2, 480, Note_on_c, 0, 74,
        // 90".
        lines.push_back({n.start, 1, ", Note_on_c, " + std::to_string(channel) + ", " + std::to_string(n.pitch) + ", 90"});
        lines.push_back({n.start + n.length, 0,
                         ", Note_off_c, " + std::to_string(channel) + ", " + std::to_string(n.pitch) + ", 0"});
    }
    // At tick 480 of the melody the end of 72 (order 0) goes before the start of 74 (order 1).
    // Being stable, the sort leaves lines with equal tick and order, such as the three starts of a
    // chord, in table order.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line& a, const Line& b) { return a.tick != b.tick ? a.tick < b.tick : a.order < b.order; });
    std::string text = head + "0, Start_track\n" + head + "0, Title_t, \"" + name + "\"\n";
    for (const Line& line : lines)
        text += head + std::to_string(line.tick) + line.text + "\n";
    return text + head + std::to_string(end) + ", End_track\n";
}

} // namespace

// Read from the table that is imported, so the expected pitches follow any change to the melody.
std::vector<int32_t> melodyPitches()
{
    std::vector<int32_t> pitches;
    for (const CsvNote& n : kMelody)
        pitches.push_back(n.pitch);
    return pitches;
}

namespace {

// The three tracks written as a file of two bars of 4/4 and two of 3/4 and imported with
// lumetra-cli.
bool importTracks(const std::filesystem::path& folder, const std::string& project, const std::vector<CsvNote>& melody,
                  const std::vector<CsvNote>& chords, const std::vector<CsvNote>& bass, int32_t end = 6720)
{
    // The names are fixed, so another import into the same folder writes over this CSV file.
    const std::filesystem::path csv = folder / "trio.csv";
    const std::filesystem::path midi = folder / "trio.mid";
    {
        // The inner block closes the stream, so the whole text has reached the file before csvmidi
        // opens it.
        std::ofstream out(csv);
        // Four tracks are announced: track 1 for tempo and meter, then the three with notes. The
        // tempo of 500000 microseconds a quarter is 120 beats a minute. The meter's second number
        // is a power of two, so "4, 2" reads 4/4 and "3, 2" reads 3/4, which takes over at tick
        // 3840.
        out << "0, 0, Header, 1, 4, 480\n"
               "1, 0, Start_track\n1, 0, Tempo, 500000\n1, 0, Time_signature, 4, 2, 24, 8\n"
               "1, 3840, Time_signature, 3, 2, 24, 8\n1, "
            << end << ", End_track\n"
            << csvTrack(2, "Melody", 0, melody, end) << csvTrack(3, "Chords", 1, chords, end)
            << csvTrack(4, "Bass", 2, bass, end)
            << "0, 0, End_of_file\n";
    }
    const std::string quiet = " >/dev/null 2>&1";
    // The import runs only if the conversion exited with 0. Both commands have their output
    // discarded, so a failure shows up only as false.
    return runCommand("/usr/bin/csvmidi " + quoted(csv) + " " + quoted(midi) + quiet) == 0 &&
           runCommand(demoCliCommand(folder) + "import-midi " + quoted(std::filesystem::path(project)) + " " + quoted(midi) + quiet) == 0;
}

// n notes of `length` from `start`, stepping by `step` semitones from `pitch`.
void run(std::vector<CsvNote>& notes, int32_t start, int32_t n, int32_t length, int32_t pitch, int32_t step)
{
    // Appends to what the table already holds. A start of 1440 with two notes of 240 from pitch 79
    // in steps of -3 gives 79 at 1440 and 76 at 1680; a step of 0 repeats the pitch.
    for (int32_t i = 0; i < n; ++i)
        notes.push_back({start + i * length, length, pitch + i * step});
}

} // namespace

bool importThreeTrackFile(const std::filesystem::path& folder, const std::string& project)
{
    return importTracks(folder, project, kMelody, kChords, kBass);
}

bool importBeamedThreeTrackFile(const std::filesystem::path& folder, const std::string& project)
{
    // The runs of each track join without gap or overlap and end at 6720, the default end of
    // importTracks. The melody's first bar, for example, is 8 x 120 + 8 x 60 + 2 x 240 = 1920
    // ticks. Changing one run means moving the starts of those after it.
    std::vector<CsvNote> melody, chords, bass;
    run(melody, 0, 8, 120, 72, 1);      // sixteenths rising
    run(melody, 960, 8, 60, 84, -1);    // 32nds falling
    run(melody, 1440, 2, 240, 79, -3);  // eighths
    run(melody, 1920, 16, 120, 76, 0);  // sixteenths on one pitch
    melody.push_back({3840, 360, 81});  // a dotted eighth and a sixteenth, twice
    melody.push_back({4200, 120, 79});
    melody.push_back({4320, 360, 77});
    melody.push_back({4680, 120, 76});
    run(melody, 4800, 4, 120, 74, 2);
    run(melody, 5280, 12, 120, 84, -1);
    run(chords, 0, 32, 120, 64, 0);     // sixteenths on one pitch below the middle line
    run(chords, 3840, 12, 240, 67, 0);  // eighths
    run(bass, 0, 16, 240, 48, 0);       // eighths
    run(bass, 3840, 24, 120, 43, 0);    // sixteenths
    return importTracks(folder, project, melody, chords, bass);
}

bool importLongThreeTrackFile(const std::filesystem::path& folder, const std::string& project)
{
    // Two bars of 4/4 and 22 of 3/4: quarters over halves over halves.
    constexpr int32_t kEnd = 3840 + 22 * 1440;
    std::vector<CsvNote> melody, chords, bass;
    // The end is tick 35520, which divides evenly into 74 quarters or 37 halves, so the three
    // tracks stop together. In 3/4 a bar holds one and a half halves, so some halves cross a bar
    // line: the one at 4800 lasts beyond 5280.
    run(melody, 0, kEnd / 480, 480, 72, 0);
    run(chords, 0, kEnd / 960, 960, 64, 0);
    run(bass, 0, kEnd / 960, 960, 48, 0);
    return importTracks(folder, project, melody, chords, bass, kEnd);
}

bool importDrumTrioFile(const std::filesystem::path& folder, const std::string& project)
{
    // Two bars of 4/4. The kit: a crash, then the closed hi-hat in eighths over bass drum and
    // snare; bar 2 the hi-hat's eighths again, then a fill of snare, high and low tom.
    const std::vector<CsvNote> melody = {{0, 480, 72},   {480, 480, 74},  {960, 480, 76},
                                         {1440, 480, 77}, {1920, 960, 79}, {2880, 960, 76}};
    const std::vector<CsvNote> bass = {{0, 960, 48}, {960, 960, 43}, {1920, 1920, 48}};
    std::vector<CsvNote> kit = {{0, 240, 49}, {0, 480, 36}, {480, 480, 38}, {960, 480, 36}, {1440, 480, 38}};
    // Seven eighths and not eight, since the crash takes the first: they run from 240 to 1920, the
    // end of the bar.
    run(kit, 240, 7, 240, 42, 0);
    run(kit, 1920, 4, 240, 42, 0);
    // The four closing notes of 240 start at 2880, where the hi-hat stops, and end at 3840 with
    // the bar.
    kit.insert(kit.end(), {{1920, 480, 36}, {2400, 480, 38}, {2880, 240, 38}, {3120, 240, 38}, {3360, 240, 50},
                           {3600, 240, 45}});
    const std::filesystem::path csv = folder / "drums.csv";
    const std::filesystem::path midi = folder / "drums.mid";
    {
        std::ofstream out(csv);
        // There is no change of meter here, and 3840 is passed to each track because csvTrack's
        // default end belongs to the four-bar file. The drums are on channel 9, which counted from
        // 0 is MIDI channel 10, the usual drum channel.
        out << "0, 0, Header, 1, 4, 480\n"
               "1, 0, Start_track\n1, 0, Tempo, 500000\n1, 0, Time_signature, 4, 2, 24, 8\n1, 3840, End_track\n"
            << csvTrack(2, "Melody", 0, melody, 3840) << csvTrack(3, "Bass", 1, bass, 3840)
            << csvTrack(4, "Drums", 9, kit, 3840) << "0, 0, End_of_file\n";
    }
    const std::string quiet = " >/dev/null 2>&1";
    return runCommand("/usr/bin/csvmidi " + quoted(csv) + " " + quoted(midi) + quiet) == 0 &&
           runCommand(demoCliCommand(folder) + "import-midi " + quoted(std::filesystem::path(project)) + " " + quoted(midi) + quiet) == 0;
}

std::vector<MMidiPartEvent*> threeTrackParts(PArrangement* document)
{
    std::vector<MMidiPartEvent*> parts;
    MRoot* root = document ? document->getRoot() : nullptr;
    for (MTrackEvent* track : root ? PAddTracks::listTracks(root) : std::vector<MTrackEvent*>()) {
        MDataNode* node = track->getNode();
        for (int32_t e = 0; node && e < node->getEventCount(); ++e)
            if (auto* part = dynamic_cast<MMidiPartEvent*>(node->getEvent(e)); part && part->getNode() &&
                                                                            part->getNode()->getEventCount() > 0) {
                // One part for each track, the first that has any events. Without the break a
                // track with several parts would take more than one of the three places.
                parts.push_back(part);
                break;
            }
    }
    // Relies on the imported tracks coming last: of five parts found, the first two are dropped.
    // With fewer than three the list is returned short, so callers have to check its size.
    if (parts.size() > 3)
        parts.erase(parts.begin(), parts.end() - 3);
    return parts;
}

int32_t trackNumberOf(PArrangement* document, const MMidiPartEvent* part)
{
    const std::vector<MTrackEvent*> tracks = PAddTracks::listTracks(document->getRoot());
    // Compares addresses, so it finds this very part and not one with equal content. A part on the
    // second track gives 2. The document must not be null.
    for (size_t i = 0; i < tracks.size(); ++i)
        for (int32_t e = 0; tracks[i]->getNode() && e < tracks[i]->getNode()->getEventCount(); ++e)
            if (tracks[i]->getNode()->getEvent(e) == part)
                return int32_t(i) + 1;
    return 0;
}

ScoreFrame* settledScoreFrame(ui::UiTestHost& host)
{
    const std::vector<OpenScoreWindow> windows = openScoreWindows();
    // Null means "not yet", so this can be asked again and again until the frame is ready.
    if (!scriptPlayed(host) || windows.empty())
        return nullptr;
    ScoreFrame* frame = windows.front().unit->getScoreView()->getScoreFrame();
    // While a rebuild or an update is pending, the elements in the score may still change, so no
    // frame is given out to look them up in.
    if (!frame->getScore() || frame->rebuildPending() || frame->updatePending())
        return nullptr;
    return frame;
}

UPoint noteHeadOnDesktop(ScoreFrame* frame, Note* note)
{
    // The rectangle is in the view's coordinates, so its centre is worked out first and then moved
    // to the desktop.
    const URect head = UScoreView::noteRect(note);
    UPoint at(head.left + head.getWidth() / 2, head.top + head.getHeight() / 2);
    frame->getView()->localToGlobal(at);
    return at;
}

UPoint stepsOverHeadOnDesktop(ScoreFrame* frame, Note* note, int32_t steps)
{
    ScRect box;
    // The box comes in the staff's units, which is what staffToDeviceY takes below.
    note->getBounds(box, 1);
    Voice* staff = note->getStaff();
    // Staff y grows downwards, so steps are subtracted to go up and the sixth is added to come
    // down a little. With a centre of 600, a step height of 60 and two steps this is 600 - 120 +
    // 10 = 490.
    UPoint above(0, staff->staffToDeviceY((box.top + box.bottom) / 2 - steps * staff->stepHeight +
                                          staff->stepHeight / 6));
    frame->getView()->localToGlobal(above);
    // The 0 given for x above was only a placeholder; the column is that of the note's head,
    // already in desktop coordinates.
    above.x = noteHeadOnDesktop(frame, note).x;
    return above;
}

std::optional<bool> stemUpAt(ScoreFrame* frame, MMidiPartEvent* part, int32_t start)
{
    El* e = shownNoteOf(frame, part, start);
    // Goes back from the note to the nearest chord, which stands before its notes in the element
    // list. The walk also stops at the first element, so the kind is tested again afterwards.
    while (e && e->prev && e->getKind() != kElChord)
        e = e->prev;
    if (!e || e->getKind() != kElChord)
        return std::nullopt;
    return (static_cast<Chord*>(e)->chordFlags & Chord::kStemUp) != 0;
}

ScNoteValueButton* noteValueButton(UView& bar, int16_t tag)
{
    CmArray views(0, 8);
    bar.collectViews("ScNoteValueButton", views);
    // The cast rests on collectViews having picked views by that class name. The first button with
    // the tag is taken.
    for (int32_t i = 0; i < views.getCount(); ++i)
        if (auto* button = static_cast<ScNoteValueButton*>(views.at(i)); button->getButtonTag() == tag)
            return button;
    return nullptr;
}

std::vector<OpenScoreWindow> openScoreWindows()
{
    std::vector<OpenScoreWindow> found;
    UDesktop* desktop = UDesktop::getDesktop();
    if (!desktop)
        return found;
    std::vector<UWindow*> windows;
    desktop->collectWindows("ScoreWindow", windows);
    for (UWindow* window : windows) {
        UWindowOwner* owner = window->getOwner();
        // Score windows are told by their owner object and its first unit; a window that lacks
        // either is left out without an error.
        auto* status = owner ? dynamic_cast<ScStatusValues*>(owner->getOwnerObject()) : nullptr;
        auto* unit = status ? dynamic_cast<ScoreEditController*>(status->getUnit(0)) : nullptr;
        if (unit)
            found.push_back({window, unit});
    }
    return found;
}

bool scriptSelectThreeParts(ui::UiTestHost& host, PArrangement* document)
{
    const std::vector<MMidiPartEvent*> parts = threeTrackParts(document);
    std::vector<URect> shown;
    // All three rectangles are fetched and tested before anything is scripted. A false answer
    // therefore leaves the host's script untouched, and the call can simply be repeated.
    for (MMidiPartEvent* part : parts)
        shown.push_back(partOnDesktop(document, part));
    if (parts.size() != 3)
        return false;
    for (const URect& r : shown)
        if (r.isEmpty())
            return false;
    host.hold(300).click(centreOf(shown[0])).hold(200);
    // Shift stays down across both clicks so that each adds to the selection, and it is let go at
    // the end so that later input is not taken as shifted.
    host.keyDown(ui::kKeyShift).click(centreOf(shown[1])).hold(100).click(centreOf(shown[2])).keyUp(ui::kKeyShift).hold(300);
    return true;
}

ScoreNotes scoreNotesOf(MMidiPartEvent* part)
{
    ScoreNotes out;
    MDataNode* node = part ? part->getNode() : nullptr;
    // Events that are not notes are passed over, and a null part gives an empty list.
    for (int32_t i = 0; node && i < node->getEventCount(); ++i)
        if (auto* n = dynamic_cast<MMidiNote*>(node->getEvent(i)))
            out.emplace_back(int32_t(n->getStart()), int32_t(n->getLength()), n->getKey());
    return out;
}

Note* shownNoteOf(ScoreFrame* frame, MMidiPartEvent* part, int32_t start)
{
    Score* score = frame ? frame->getScore() : nullptr;
    for (Voice* staff = score ? score->firstStaff : nullptr; staff; staff = staff->nextStaff)
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
            if (ScEventRef* ref = e->getKind() == kElNote ? e->getEventRef() : nullptr)
                if (ref->getContext() && ref->getContext()->getEvent() == part && ref->getStartTicks() == start)
                    return static_cast<Note*>(e);
    return nullptr;
}

namespace {

// The caller owns the new record and has to release it. A negative y places the text above the
// staff, and a size of 0 leaves the record's own default alone.
ScTextAttrib* textRecord(const char* content, float y, int16_t size)
{
    auto* record = new ScTextAttrib();
    record->style.text = content;
    if (size)
        record->style.size = size;
    record->style.position.y = y;
    return record;
}

// Takes over the caller's reference: the command is released here after it has run, so a fresh one
// can be passed straight in.
void run(MCommand* command)
{
    command->execute();
    command->release();
}

} // namespace

bool addMelodyTexts(MMidiPartEvent* melody, const std::vector<std::string>& syllables, int16_t size)
{
    std::vector<MEvent*> notes;
    for (int32_t i = 0; melody && i < melody->getNode()->getEventCount(); ++i)
        if (auto* note = dynamic_cast<MMidiNote*>(melody->getNode()->getEvent(i)))
            notes.push_back(note);
    // The first note gets no syllable, so three syllables need four notes. A null melody stops
    // here as well, having 0 notes where at least 1 is needed.
    if (notes.size() < syllables.size() + 1)
        return false;
    for (size_t i = 0; i < syllables.size(); ++i) {
        ScTextAttrib* record = textRecord(syllables[i].c_str(), 760.0f, size);
        // Syllable 0 goes to note 1, syllable 1 to note 2 and so on. The record is released only
        // after the command has run.
        run(new MAddData(notes[i + 1], melody->getNode(), record));
        record->release();
    }
    // The kind, the start and the text are set before the insert command runs, so the event is
    // complete when it enters the part.
    auto* event = new MScoreEvent();
    event->setKind(MScoreEvent::kText);
    event->setStart(0);
    ScTextAttrib* allegro = textRecord("Allegro", -120.0f, size);
    setScoreAttributes(event, allegro);
    allegro->release();
    run(new MInsertCommand(event, melody->getNode()));
    return true;
}

ScTextEl* shownTextOf(ScoreFrame* frame, const std::string& text)
{
    Score* score = frame ? frame->getScore() : nullptr;
    for (Voice* staff = score ? score->firstStaff : nullptr; staff; staff = staff->nextStaff)
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
            if (auto* t = dynamic_cast<ScTextEl*>(e); t && !e->isHidden() && t->shownText() == text)
                return t;
    return nullptr;
}

raster::Point centreOnDesktop(ScoreFrame* frame, El* element)
{
    // Without a frame or an element the answer is the point (0, 0), not an empty value.
    if (!frame || !element)
        return raster::pt(0, 0);
    const URect box = UScoreView::noteRect(element);
    UPoint at(box.left + box.getWidth() / 2, box.top + box.getHeight() / 2);
    frame->getView()->localToGlobal(at);
    return raster::pt(at.x, at.y);
}

} // namespace lumetra::testing
