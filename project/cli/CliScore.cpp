// lumetra-cli score: the score model over the MIDI parts of some tracks, listed headless.

#include "foundation/object/FShared.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "model/commands/MCommand.h"
#include "project/cli/CliProject.h"
#include "project/cli/CliSession.h"
#include "midi/setup/PDrumMap.h"
#include "project/document/PAddTracks.h"
#include "score/elements/Chord.h"
#include "score/elements/Clef.h"
#include "score/elements/Key.h"
#include "score/elements/Quantize.h"
#include "score/elements/Measure.h"
#include "score/elements/Note.h"
#include "score/elements/Rest.h"
#include "score/elements/ScTextEl.h"
#include "score/symbols/BarNumbers.h"
#include "score/symbols/Braces.h"
#include "score/symbols/ScGrafic.h"
#include "score/symbols/LineSymbols.h"
#include "score/symbols/RehearsalMarks.h"
#include "score/symbols/Slurs.h"
#include "score/elements/TimeSign.h"
#include "score/elements/Tuplet.h"
#include "score/layout/AutoLayout.h"
#include "score/layout/MLayout.h"
#include "score/model/AccidentalPass.h"
#include "score/model/ScEventRef.h"
#include "score/model/Score.h"
#include "score/model/ScoreStaffAccess.h"
#include "score/model/ScoreBuilder.h"
#include "score/model/ScoreContext.h"
#include "score/model/ScorePasses.h"
#include "score/model/Stems.h"
#include "score/model/ScoreSeams.h"
#include "score/model/Voice.h"
#include "score/model/VoiceAssignment.h"
#include "score/model/WholeScoreBuild.h"
#include "score/settings/ScMeasureGrid.h"
#include "score/settings/ScSettingsSets.h"
#include "score/spacing/ScoreRespacer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

namespace lumetra::cli {

namespace {

// The score window's side without a window: nothing is drawn and nothing is edited.
class HeadlessScoreFrame : public ScoreFrameState {
public:
    // Takes the command over without performing it: the reference handed in is given back here,
    // and false tells the caller that nothing was changed. Without the release the refused command
    // would stay allocated.
    bool performCommand(MCommand* command, const char*) override
    {
        command->release();
        return false;
    }
    void finishScoreEdit() override {}
    void postUpdate(const ScMask&) override {}
    void applyUpdate(const ScMask&, bool) override {}
    void rebuildScore(const ScMask*) override {}
    void rebuildRange(const ScMask&) override {}
    void invalidate(const ScRect&) override {}
    void setTitle(const std::string&) override {}
    bool hasWindow() const override { return false; }
    // With no event loop to wait for, later means now. The reference is given up inside the call,
    // so a caller that holds no other one must not touch the object afterwards.
    void releaseLater(FShared* object) override { object->release(); }
    void postCloseWindow() override {}
};

// The boundaries of a bar's beats and beat groups, from the bar grid.
std::string gridText(Score& score, int32_t barStart)
{
    // The grid is asked for inside the try because making it can throw a ScoreError. The code then
    // replaces whatever text was collected for this bar, and the listing goes on with the next
    // bar.
    try {
        const ScMeasureGrid& grid = score.barGrid(barStart);
        std::string text = ", beats";
        // Both boundary lists end at the first value that is not above zero. Boundaries 480, 960,
        // 0 give " 480 960"; a list that starts with 0 adds nothing after the heading.
        for (const int32_t* b = grid.beatBoundaries(); *b > 0; ++b)
            text.append(" ").append(std::to_string(*b));
        text += ", groups";
        for (const int32_t* g = grid.groupBoundaries(); *g > 0; ++g)
            text.append(" ").append(std::to_string(*g));
        return text;
    } catch (const ScoreError& error) {
        return ", Score Error " + std::to_string(error.code);
    }
}

// Answers null for a code outside the five listed; notePassText then leaves the accidental out.
const char* accidentalName(uint8_t code)
{
    switch (code) {
    case kAccDoubleFlat: return "double flat";
    case kAccFlat: return "flat";
    case kAccSharp: return "sharp";
    case kAccDoubleSharp: return "double sharp";
    case kAccNatural: return "natural";
    default: return nullptr;
    }
}

// What the passes after the build gave a note chord: whether it heads a beam group, and its
// stem's direction and length (from the note nearest its end) in score units.
std::string chordPassText(const Chord& chord)
{
    std::string text;
    if (chord.chordFlags & Chord::kBeamGroupHead)
        text += ", group head";
    if (chord.chordFlags & Chord::kStemDraggable) {
        // The stem's end lies above or below the note depending on its direction, so only the
        // distance counts: an end at y 40 and a note at y 68 give 28, and so does the reverse.
        const int32_t length = std::abs(chord.stem.y - extremeNoteY(chord, true));
        text += std::string(chord.chordFlags & Chord::kStemUp ? ", stem up " : ", stem down ") + std::to_string(length);
    }
    return text;
}

std::string notePassText(const Note& note)
{
    // The step is printed for each note; the accidental and the displaced head appear only where a
    // pass set them, so a plain note ends after its step.
    std::string text = ", step " + std::to_string(note.step);
    if (const char* name = accidentalName(note.accidental))
        text.append(", ").append(name);
    if (note.noteFlags & Note::kHeadDisplaced)
        text += ", displaced";
    return text;
}

// Where the spacing put the element on its staff line, in score units.
std::string xText(const El& element) { return ", x " + std::to_string(int32_t(element.x)); }

std::string ticksText(int32_t from, int32_t to)
{
    return "ticks " + std::to_string(from) + " to " + std::to_string(to);
}

// The stored settings of a staff's track that differ from a new staff's: its lines, line
// space and size, and its instrument (tablature, strings); nothing for a plain staff.
std::string staffSettingsLine(Voice& staff, int32_t staffNumber)
{
    const ScoreStaffAccess access(staff);
    const StaffSizeAttrib& size = access.size();
    const StaffInstrumentAttrib& instrument = access.instrument();
    // Default-constructed attributes stand for a new staff, so the comparison follows their
    // constructors and no default value is repeated here.
    const StaffSizeAttrib plainSize;
    const StaffInstrumentAttrib plainInstrument;
    // Three things make a staff plain: an equal size attribute, tablature off (bit 0x1) and the
    // same six strings. Another difference in the instrument attribute brings no line.
    if (size.isEqual(&plainSize) && (instrument.flags & 0x1) == 0 &&
        std::equal(instrument.strings, instrument.strings + 6, plainInstrument.strings))
        return {};
    // One difference is enough to print the whole set, so the values that still equal a new
    // staff's appear too.
    std::string line = "Staff " + std::to_string(staffNumber) + " settings: lines " + std::to_string(size.numLines) +
                       ", line space " + std::to_string(size.linespace) + ", size " + std::to_string(size.system) +
                       ", tablature " + ((instrument.flags & 0x1) ? "on" : "off") + ", strings";
    for (int32_t i = 0; i < 6; ++i) {
        // Appended piece by piece: GCC 12 sees a false overflow in " " + std::to_string(...).
        line += ' ';
        line += std::to_string(instrument.strings[i]);
    }
    line += '\n';
    return line;
}

// A drum staff's settings: the drum map it shows its notes by, the single line and its pitch
// range, no accidentals, the fixed stem ends; nothing for a staff of pitches.
std::string drumSettingsLine(Voice& staff, int32_t staffNumber)
{
    const ScoreStaffAccess access(staff);
    const StaffDrumAttrib& drum = access.drum();
    // Bit 0x1 decides whether the staff is a drum staff at all; the settings behind the other bits
    // are not listed without it, even if they are set.
    if (!(drum.flags & 0x1))
        return {};
    const PDrumMap* map = access.drumMap();
    // A staff may have no map, or a map without a name. Both print as empty quotes, because
    // building a std::string from a null pointer is undefined.
    std::string line = "Staff " + std::to_string(staffNumber) + " drums: map \"" +
                       (map && map->getName() ? map->getName() : "") + "\"";
    if (drum.flags & 0x2)
        line += ", single line " + std::to_string(drum.singleLowerPitch) + " to " + std::to_string(drum.singleUpperPitch);
    if (drum.flags & 0x4)
        line += ", no accidentals";
    if (drum.flags & 0x8)
        line += ", fixed stems " + std::to_string(drum.fixedUp) + " and " + std::to_string(drum.fixedDown);
    return line + "\n";
}

// The voice a header of a polyphonic staff shows: its number (from 1, as the polyphonic page
// counts), its channel (from 1), and whether it heads its staff's lines or shares them.
std::string voiceText(Voice& staff)
{
    // On a staff that is not polyphonic the voice number and channel are left out, which keeps its
    // header short. The stored index and channel count from 0: voiceIndex 1 on channel 0 prints as
    // voice 2, channel 1.
    if (!ScoreStaffAccess(staff).polyphonic().on)
        return {};
    std::string text = ", voice " + std::to_string(staff.voiceIndex + 1) + ", channel " +
                       std::to_string(staff.channel + 1);
    if (staff.voiceFlags & kVoiceFurther)
        text += ", on the staff above";
    return text;
}

// A staff's built list, element by element: its start (quantize, clef, key), bar lines with
// their kinds, chords with their notes or rest, and the ties the builder made; the staff's
// name where the layout names it.
std::string elementLines(Voice* staff, int32_t staffNumber)
{
    // Lines go to two strings: text keeps the order of the staff's list, made gathers bar numbers,
    // separators and braces. They are joined only at the end, so the layout's additions do not
    // break up the run of musical elements.
    std::string text, made;
    const std::string prefix = "Staff " + std::to_string(staffNumber) + " ";
    const bool voiced = ScoreStaffAccess(*staff).polyphonic().on != 0;
    // The walk stops at the element that closes the list, or at null. Each pass prints at most one
    // line for its element.
    for (El* e = staff->next; e && !e->isListEnd(); e = e->next) {
        const std::string tick = "tick " + std::to_string(e->time);
        std::string line;
        // The first branch that matches takes the element. A class derived from another one tested
        // in this chain has to be tested before its base, or the base's branch would print it;
        // keep this in mind when adding a kind.
        if (auto* quantize = dynamic_cast<Quantize*>(e)) {
            char flags[16];
            // At least four hex digits are printed, more if the value needs them: flags of 5 print
            // as 0x0005. A 32-bit value takes ten characters and the terminator, which fits the 16
            // bytes.
            std::snprintf(flags, sizeof flags, "0x%04X", unsigned(quantize->quantizeFlags));
            line = "quantize: " + tick + ", notes " + std::to_string(quantize->noteValue) + ", rests " +
                   std::to_string(quantize->restValue) + ", flags " + flags;
        } else if (auto* clef = dynamic_cast<Clef*>(e)) {
            // The number printed is the stored kind, while the name comes from usableKind(). The
            // two part ways where the stored kind is not the one used, and the line then shows
            // both sides.
            const char* name = clefName(clef->usableKind());
            line = "clef: " + tick + ", kind " + std::to_string(clef->kind) + " \"" + (name ? name : "") + "\"";
        } else if (auto* key = dynamic_cast<Key*>(e)) {
            // As with the clef, the code is the stored one and the name belongs to the key that is
            // really used.
            const char* name = keyName(key->usableKey());
            line = "key: " + tick + ", code " + std::to_string(key->key) + " \"" + (name ? name : "") + "\"";
            // The naturals it draws before its own accidentals, cancelling the key before.
            if (int16_t from = 0, to = 0; key->cancellationRange(from, to, uint16_t(ScSetSwitches::global().flags)) && to > from)
                line += ", naturals " + std::to_string(to - from);
        } else if (auto* sign = dynamic_cast<TimeSign*>(e)) {
            int16_t groups[4];
            // Fills up to four numerator groups. The first is printed as it is, the others up to
            // the first zero: 3, 2, 0, 0 over 8 prints as 3+2/8, and 4, 0, 0, 0 over 4 as 4/4.
            sign->shownGroups(groups);
            line = "time: " + tick + ", " + std::to_string(groups[0]);
            for (int i = 1; i < 4 && groups[i] != 0; ++i)
                line += "+" + std::to_string(groups[i]);
            line += "/" + std::to_string(sign->denominator) + (sign->isHidden() ? ", hidden" : "");
            // The copy that announces the next line's signature at this line's end.
            if (sign->flags & El::kPurge)
                line += ", line end" + xText(*e);
        } else if (auto* measure = dynamic_cast<Measure*>(e)) {
            line = "measure: " + tick + ", barline " + std::to_string(measure->barline) + xText(*e);
        } else if (e->getKind() == kElChord) {
            const auto* chord = static_cast<Chord*>(e);
            // A placeholder chord gets no line, so the number of chord lines can be smaller than
            // the number of chord elements in the list.
            if (chord->isPlaceholder())
                continue;
            line = std::string(chord->chordFlags & Chord::kNoteChord ? "chord: " : "rest chord: ") + tick +
                   ", length " + std::to_string(chord->duration) + xText(*e);
            if (chord->chordFlags & Chord::kNoteChord)
                line += chordPassText(*chord);
        } else if (auto* note = dynamic_cast<Note*>(e)) {
            line = "note: " + tick + ", pitch " + std::to_string(note->pitch()) + ", head " +
                   std::to_string(note->getHeadSymbol()) + ", length " + std::to_string(note->displayLength);
            // The tie flags are tested one by one, not as alternatives: a note in the middle of a
            // tied run can carry several of them.
            if (note->noteFlags & Note::kTieBack)
                line += ", tie back";
            if (note->noteFlags & Note::kContinuation)
                line += ", continuation";
            if (note->noteFlags & Note::kTieForward)
                line += ", tie forward";
            line += notePassText(*note);
        } else if (auto* tuplet = dynamic_cast<Tuplet*>(e)) {
            line = "tuplet: " + tick + ", length " + std::to_string(tuplet->length) + ", number " +
                   std::to_string(tuplet->number) + (tuplet->hasEvent() ? "" : ", automatic");
        } else if (e->isKind(kElSysName)) {
            line = "name: " + tick;
        } else if (auto* mark = dynamic_cast<ScGrafic*>(e)) {
            const ScCoordAttrib* data = mark->getGraficData();
            line = "mark: " + tick + ", code " + std::to_string(data->glyph) + ", character " +
                   std::to_string(mark->shownCharacter()) + (mark->isAttached() ? ", attached" : "") + xText(*e) +
                   ", y " + std::to_string(int32_t(e->y));
        } else if (auto* number = dynamic_cast<Barnum*>(e)) {
            // Made by the layout, not read from the staff's events: listed after its list.
            made += "Bar number of staff " + std::to_string(staffNumber) + ": " + tick + " \"" +
                    formatBarNumber(number->number, number->count) + "\"" + xText(*e) + "\n";
            // The text is already in made, so the shared append at the end of the loop is skipped;
            // it would add a line with a prefix and nothing else. The separator and brace branches
            // do the same.
            continue;
        } else if (e->isKind(kElSysSep)) {
            made += "Separator of staff " + std::to_string(staffNumber) + ": " + tick + "\n";
            continue;
        } else if (auto* brace = dynamic_cast<Brace*>(e)) {
            made += std::string(brace->isCurly() ? "Brace" : "Bracket") + " of staff " + std::to_string(staffNumber) +
                    ": " + tick + ", slots " + std::to_string(brace->firstSlot) + "-" +
                    std::to_string(brace->lastSlot) + "\n";
            continue;
        } else if (auto* slur = dynamic_cast<NewSlur*>(e)) {
            line = "slur: " + tick + ", to " + std::to_string(slur->endTicks) +
                   ((slur->flags & NewSlur::kThick) ? ", thick" : ", thin") + (slur->autoShape ? ", shaped" : "") +
                   ((slur->flags & NewSlur::kContinuation) ? ", continued" : "") +
                   ((slur->flags & NewSlur::kGoesOn) ? ", goes on" : "") + ", from " + std::to_string(slur->start.x) +
                   " " + std::to_string(slur->start.y) + " to " + std::to_string(slur->end.x) + " " +
                   std::to_string(slur->end.y);
        } else if (auto* mark = dynamic_cast<ScLine*>(e)) {
            // A line stores its length, unlike a slur, which stores its end, so the end tick is
            // added up here: tick 960 with length 480 prints "to 1440".
            line = std::string("line: ") + mark->getClassName() + ", " + tick + ", to " +
                   std::to_string(mark->time + mark->length) + ", type " + std::to_string(mark->lineType) +
                   ((mark->flags & ScLine::kContinuation) ? ", continued" : "") +
                   ((mark->flags & ScLine::kGoesOn) ? ", goes on" : "");
        } else if (auto* rehearsal = dynamic_cast<Rehearsal*>(e)) {
            line = "rehearsal: " + tick + ", \"" + rehearsal->text() + "\"";
        } else if (auto* text = dynamic_cast<ScTextEl*>(e)) {
            line = "text: " + tick + (text->isLyric() ? ", lyric" : "");
        } else if (auto* rest = dynamic_cast<Rest*>(e)) {
            line = "rest: " + tick;
            if (rest->flags & Rest::kWholeBar)
                line += ", whole bar";
            // A voice's rests stand above or below the middle line, or are not drawn.
            if (voiced)
                line += (rest->isHidden() ? std::string(", hidden") : "") + ", position " +
                        std::to_string(rest->position);
        } else {
            // Elements of kinds not tested above are passed over silently. A new element class
            // stays out of the listing until it gets a branch of its own.
            continue;
        }
        text += prefix + line + "\n";
    }
    return text + made;
}

// The window the score opens in, 600 by 400 pixels at the edit zoom (a quarter), as the
// headless score's screen; in page mode the paper the print layer falls back to without a
// printer (A4 in points, a 10-point margin) in page units. Then the staves' room: the line
// less the margins (12 units left, 8 right; 2 on the page).
void placeHeadless(Score& score)
{
    // Read from the global unit, so the caller must have set the mode's unit first: commandScore
    // does so through UnitScope, 16 for the page and 4 otherwise. With the wrong unit all margins
    // and widths below would be off.
    const int32_t unit = scoreUnit();
    score.pageLeftMargin = kScoreLeftMarginUnits * unit;
    if (score.pageMode()) {
        // Turns points into page units at 19.2 units per point, rounded: 595 points become 11424,
        // 842 become 16166 and the margin of 10 becomes 192.
        auto units = [](int32_t points) { return int32_t(std::lround(double(points) * 96.0 / 5.0)); };
        score.paperRect = ScRect{0, 0, units(595), units(842)};
        score.pageRect = ScRect{units(10), units(10), units(585), units(832)};
        // In page units the printable width is 11232 - 192 = 11040; less 14 * 16 = 224 for the
        // margins that leaves 10816. The height is 15974 - 192 = 15782. Both fit the 16-bit
        // fields; a larger paper or unit has to be checked against 32767.
        score.pageContentWidth = int16_t(score.pageRect.right - score.pageRect.left - 14 * unit);
        score.pageContentHeight = int16_t(score.pageRect.bottom - score.pageRect.top);
        return;
    }
    score.visibleRect = ScRect{0, 0, 600, 400};
    // 600 pixels are 2400 score units at this zoom; less 20 * 4 = 80 for the margins the line is
    // 2320 units wide, and the height is 1600.
    score.pageContentWidth = int16_t(600 * 4 - 20 * unit);
    score.pageContentHeight = int16_t(400 * 4);
}

// The layout's lines: its name, whether it was stored or made now, the mode, the line width,
// then per system its page, bars (counted from 1 as the Bar lines are), ticks, y and widths.
std::string layoutLines(Score& score, bool stored)
{
    const ScoreLayout& engine = score.layout;
    const LayoutMarkerTree* tree = engine.tree;
    // Without a marker tree there are no systems to list, so the whole section is left out, its
    // heading included.
    if (!tree)
        return "";
    std::string text = "Layout: \"" + std::string(engine.layout ? engine.layout->getName() : "") + "\", " +
                       (stored ? "stored" : "new") + ", " + (score.pageMode() ? "page mode" : "edit mode") +
                       ", line width " + std::to_string(score.pageContentWidth) + ", systems " +
                       std::to_string(tree->systemCount()) + ", pages " + std::to_string(engine.pageCount) + "\n";
    // Systems store only how many bars they hold, so the bar numbers are summed along the way:
    // systems of 4 and 3 bars print as bars 1 to 4 and 5 to 7.
    int32_t number = 0, bar = 1;
    for (GrandStaff* system = tree->firstSystem(); system; system = system->following()) {
        text += "System " + std::to_string(++number) + ": page " + std::to_string(engine.pageOf(system)) + ", bars " +
                std::to_string(bar) + " to " + std::to_string(bar + system->barCount - 1) + ", " +
                ticksText(system->start, system->start + system->length) + ", y " +
                std::to_string(int32_t(system->y)) + ", widths";
        LayoutMarkerTree::forEachBar(*system, [&text](const Xmarker& b) {
            text += ' ';
            text += std::to_string(int32_t(b.width));
        });
        text += "\n";
        bar += system->barCount;
    }
    return text;
}

// Null until a program installs its printing. The pointer is kept as it is and the structure is
// not copied, so that structure must outlive each commandScore call that may use it.
const ScorePrinting* gPrinting = nullptr;

// The pictures' common part: the path without ".png".
std::string pictureBase(const std::string& path)
{
    // Only the exact lower-case ending is cut: "a.png" gives "a", "a.PNG" stays whole. A path that
    // is nothing but ".png" stays as well, since cutting it would leave an empty name.
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0)
        return path.substr(0, path.size() - 4);
    return path;
}

} // namespace

void setScorePrinting(const ScorePrinting* printing) { gPrinting = printing; }

// Collects the parts of the chosen tracks, builds and lays out a score on them, exports it if
// asked, then turns the whole model into text before letting it go. Build errors are gathered
// instead of ending the command at once, so that --dump can still show how far the build came; the
// exit code reports them at the end.
int commandScore(const CliOptions& options, CliSession& session)
{
    OpenProject project;
    if (const int opened = openProject(options.operands[0], session, project); opened != kExitDone)
        return opened;
    MRoot* root = project.root();
    const std::vector<MTrackEvent*> tracks = PAddTracks::listTracks(root);
    std::vector<MContext*> parts;
    // Each context in parts carries a reference that this function owns. The early returns in the
    // loop below have to call this first, since a plain vector of pointers gives nothing back by
    // itself.
    auto releaseParts = [&parts] {
        for (MContext* part : parts)
            part->release();
        parts.clear();
    };
    for (const int32_t number : options.tracks) {
        // The test for numbers below 1 comes first for the sake of 0: it would pass the comparison
        // with the size and then index the element before the first.
        if (number < 1 || size_t(number) > tracks.size()) {
            releaseParts();
            return failWith(kExitRefused, "there is no track " + std::to_string(number) + "; the project has " +
                                              std::to_string(tracks.size()) + " tracks");
        }
        MTrackEvent* track = tracks[size_t(number - 1)];
        if (trackKind(root, track) != "MIDI") {
            releaseParts();
            return failWith(kExitRefused, "track " + std::to_string(number) + " is not a MIDI track");
        }
        // A track may have no node, and an event may be no MIDI part or have no node of its own;
        // these are skipped without a message. The command can therefore go on with no parts at
        // all, which the code below allows for.
        MDataNode* node = track->getNode();
        for (int32_t e = 0; node && e < node->getEventCount(); ++e) {
            MEvent* part = node->getEvent(e);
            if (!part || !part->isA("MMidiPartEvent") || !part->getNode())
                continue;
            if (MContext* context = MContext::createForNode(part->getNode()))
                parts.push_back(context);
        }
    }
    // Handed by pointer to the context and the score, so it is declared before both and outlives
    // them. The page flag is set before either of them sees the frame.
    HeadlessScoreFrame frame;
    if (options.page)
        frame.viewFlags |= ScoreFrameState::kPageMode;
    // The unit of the mode, given back when the command ends.
    struct UnitScope {
        // The unit is global and not the score's, so it has to be restored on each way out of the
        // command, which the destructor does. It must be set before the score is placed and stay
        // until the last coordinate is read.
        explicit UnitScope(bool page) : saved(scoreUnit()) { setScoreUnit(page ? 16 : 4); }
        ~UnitScope() { setScoreUnit(saved); }
        uint16_t saved;
    } unitScope(options.page);
    ScoreContext context(parts, &frame);
    // The references taken in the loop end here, once the context has been built on the parts;
    // from now on they are reached through context.contexts() only.
    releaseParts();
    // Held by a plain pointer, so each return from here on needs its own release() first: the
    // failed export has one, and the normal path has one after the listing.
    auto* score = new Score(&frame, &context);
    // Without parts the score starts at tick 0, since asking for the front of an empty list would
    // be undefined.
    int32_t firstStart = 0, firstEnd = 0;
    if (!context.contexts().empty())
        ScoreContext::partRange(*context.contexts().front(), firstStart, firstEnd);
    score->init(firstStart);
    placeHeadless(*score);
    // A PDF path wins if both are given. Empty means no export, and the tests below rely on that.
    const std::string& exported = !options.pdf.empty() ? options.pdf : options.png;
    // Printed or exported: on the printer's page.
    if (gPrinting && !exported.empty())
        gPrinting->pageGeometry(*score);
    // The layout of these tracks: stored in the project, else made now.
    PLayoutTrack* layouts = PLayoutTrack::existing(root);
    // Counted before attach(), which may add a layout. The same count afterwards means a stored
    // one was found: 2 before and 2 after is stored, 2 and then 3 is new, and no layout track
    // before with one layout after is new too.
    const int32_t layoutsBefore = layouts ? layouts->getEventCount() : 0;
    score->layout.attach();
    // Looked up again because attach() may have created the track: the pointer from before can be
    // null.
    layouts = PLayoutTrack::existing(root);
    const bool storedLayout = layouts && layouts->getEventCount() == layoutsBefore;
    std::vector<std::string> buildErrors;
    // The lines, the bars spaced on them, the staves placed.
    if (buildWholeScore(*score, buildErrors)) {
        // An error thrown by the layout is turned into a line of the listing. Left uncaught it
        // would pass the release of the score and end the command without any output.
        try {
            layOutScore(*score);
        } catch (const ScoreError& error) {
            buildErrors.push_back("Score Error " + std::to_string(error.code));
        }
    }
    bool autoLaidOut = false;
    // Runs on top of the finished layout and only if nothing failed so far. Its success is
    // remembered because it changes even a stored layout, which then has to be saved again.
    if (options.autoLayoutBars && buildErrors.empty()) {
        autoLaidOut = autoLayoutLines(*score, int16_t(options.autoLayoutBars));
        if (!autoLaidOut)
            buildErrors.push_back("Auto layout failed");
    }
    std::string printed;
    if (!exported.empty()) {
        const bool pictures = options.pdf.empty();
        // The first build error serves as the reason, because exportPages is not called after a
        // failed build and could not give one. Otherwise the reason starts empty and the export
        // fills it in.
        std::string reason = !buildErrors.empty() ? buildErrors.front() : "";
        const int32_t pages = !gPrinting || !buildErrors.empty()
                                  ? -1
                                  : gPrinting->exportPages(*score, exported, pictures, options.resolution, reason);
        if (pages < 0) {
            score->release();
            // Tested before the general failure, so a program without printing is told just that,
            // with the code for a refusal, even if the build failed as well.
            if (!gPrinting)
                return failWith(kExitRefused, "lumetra-cli draws no score: print it with `lumetra --cli score ...`");
            return failWith(kExitExportFailed, std::string(pictures ? "the score was not exported: "
                                                                    : "the score was not printed: ") +
                                                   reason);
        }
        // The "-N" is printed literally and stands for the page number: three pages to out.png are
        // reported as 3 pictures as out-N.png.
        if (pictures)
            printed = "Exported " + std::to_string(pages) + (pages == 1 ? " picture" : " pictures") + " as " +
                      pictureBase(exported) + "-N.png\n";
        else
            printed = "Printed " + std::to_string(pages) + (pages == 1 ? " page" : " pages") + " to " + options.pdf + "\n";
    }

    // Finds the track's number as the user gave it, by its place in the project's list, while the
    // score's own index counts only the tracks it shows. A track that is not in the list gives 0,
    // which is no valid number.
    auto numberOf = [&tracks](const MTrackEvent* track) {
        for (size_t i = 0; i < tracks.size(); ++i)
            if (tracks[i] == track)
                return int32_t(i + 1);
        return 0;
    };
    std::string text = "Score: tracks " + std::to_string(context.trackCount()) + ", parts " +
                       std::to_string(context.contexts().size()) + "\n";
    for (int16_t i = 0; i < context.trackCount(); ++i) {
        MTrackEvent* track = context.trackAt(i);
        text += "Track index " + std::to_string(i) + ": track " + std::to_string(numberOf(track)) + " \"" +
                nameOf(track) + "\"\n";
    }
    for (size_t p = 0; p < context.contexts().size(); ++p) {
        const MContext* part = context.contexts()[p];
        int32_t start = 0, end = 0;
        ScoreContext::partRange(*part, start, end);
        text += "Part " + std::to_string(p + 1) + ": track index " +
                std::to_string(context.trackIndexOfContext(part)) + ", " + ticksText(start, end) + "\n";
    }
    // A start above the end marks a range with nothing in it. Equal values do not count as empty
    // and print as a range of no length.
    if (context.rangeStart > context.rangeEnd)
        text += "Range: empty\n";
    else
        text += "Range: " + ticksText(context.rangeStart, context.rangeEnd) + ", shown " +
                ticksText(score->rangeStart, score->rangeEnd) + "\n";
    int32_t staffNumber = 0, system = 0;
    for (Voice* staff = score->firstStaff; staff; staff = staff->nextStaff) {
        // The staves form one chain through all systems. A staff that is its own systemFirst opens
        // the next system: with two staves per system, staves 1 and 2 are in system 1 and staves 3
        // and 4 in system 2.
        if (staff == staff->systemFirst)
            ++system;
        text += "Staff " + std::to_string(++staffNumber) + ": track index " + std::to_string(staff->trackIndex) +
                ", rows " + std::to_string(score->stavesOfTrack(staff->trackIndex)) + ", system " +
                std::to_string(system) + voiceText(*staff) + "\n";
    }
    int32_t bar = 0;
    for (int32_t t = score->rangeStart; t < score->rangeEnd;) {
        ScBarInfo info;
        score->barMap.getBarInfo(info, t);
        text += "Bar " + std::to_string(++bar) + ": start " + std::to_string(info.start) + ", length " +
                std::to_string(info.length) + ", " + std::to_string(info.numerator) + "/" +
                std::to_string(info.denominator) + ", multi-rest " + std::to_string(info.multiRestCount) +
                gridText(*score, info.start) + "\n";
        // A bar that does not end after t would leave t where it is, and the loop would print the
        // same bar forever.
        if (info.start + info.length <= t)
            break;
        t = info.start + info.length;
    }
    text += layoutLines(*score, storedLayout);
    for (const std::string& error : buildErrors)
        text += error + "\n";
    // Counting starts again for each section, so that "Staff 2" means the same staff in the
    // headers, the elements and the settings. In the settings loop below only the first call
    // advances the number; the second reuses it.
    staffNumber = 0;
    for (Voice* staff = score->firstStaff; staff; staff = staff->nextStaff)
        text += elementLines(staff, ++staffNumber);
    staffNumber = 0;
    for (Voice* staff = score->firstStaff; staff; staff = staff->nextStaff) {
        text += staffSettingsLine(*staff, ++staffNumber);
        text += drumSettingsLine(*staff, staffNumber);
    }
    // All that is read from the score is in text by now; nothing below may use it.
    score->release();
    // Without --dump only the export's message remains, which is empty if nothing was exported.
    // The listing is built in either case.
    text = options.dump ? text + printed : printed;
    // A new page layout is the project's from now on (not one laid out from a broken build).
    if (options.page && (!storedLayout || autoLaidOut) && buildErrors.empty())
        if (const int saved = saveProject(project); saved != kExitDone)
            return saved;
    // The last line break goes because the text is printed as a line, and because the split below
    // would take it for one more, empty line.
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    printText(options, text);
    std::string json = "{\"score\":{\"lines\":[";
    // Splits the text at its line breaks. With "a\nb", the first pass takes "a" and moves to 2,
    // the second finds no break, takes "b" up to the size 3 and moves to 4, which ends the loop.
    // The <= lets an empty text through once, so the array then holds one empty string.
    for (size_t at = 0, n = 0; at <= text.size(); ++n) {
        const size_t end = std::min(text.find('\n', at), text.size());
        json += (n ? "," : "") + jsonString(text.substr(at, end - at));
        at = end + 1;
    }
    printJson(options, json + "]}}");
    // The listing shows where the build stopped; the command itself failed.
    if (!buildErrors.empty())
        return failWith(kExitRefused, "the score could not be built: " + buildErrors.front());
    return kExitDone;
}

} // namespace lumetra::cli
