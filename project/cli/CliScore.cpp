// lumetra-cli score: the score model over the MIDI parts of some tracks, listed headless.

#include "foundation/object/FShared.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "model/commands/MCommand.h"
#include "project/cli/CliProject.h"
#include "project/cli/CliSession.h"
#include "project/document/PAddTracks.h"
#include "score/elements/Chord.h"
#include "score/elements/Clef.h"
#include "score/elements/Key.h"
#include "score/elements/Quantize.h"
#include "score/elements/Measure.h"
#include "score/elements/Note.h"
#include "score/model/ScEventRef.h"
#include "score/model/Score.h"
#include "score/model/ScoreContext.h"
#include "score/model/ScoreSeams.h"
#include "score/model/ScoreStaffAccess.h"
#include "score/model/Voice.h"
#include "score/model/VoiceAssignment.h"
#include "score/settings/ScMeasureGrid.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace lumetra::cli {

namespace {

// The score window's side without a window: nothing is drawn and nothing is edited.
class HeadlessScoreFrame : public ScoreFrameState {
public:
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
    void releaseLater(FShared* object) override { object->release(); }
    void postCloseWindow() override {}
};

Voice* staffOfTrack(Score& score, int16_t trackIndex)
{
    for (Voice* staff = score.firstStaff; staff; staff = staff->nextStaff)
        if (staff->trackIndex == trackIndex)
            return staff;
    return nullptr;
}

// The boundaries of a bar's beats and beat groups, from the bar grid.
std::string gridText(Score& score, int32_t barStart)
{
    try {
        const ScMeasureGrid& grid = score.barGrid(barStart);
        std::string text = ", beats";
        for (const int32_t* b = grid.beatBoundaries(); *b > 0; ++b)
            text += " " + std::to_string(*b);
        text += ", groups";
        for (const int32_t* g = grid.groupBoundaries(); *g > 0; ++g)
            text += " " + std::to_string(*g);
        return text;
    } catch (const ScoreError& error) {
        return ", Score Error " + std::to_string(error.code);
    }
}

std::string ticksText(int32_t from, int32_t to)
{
    return "ticks " + std::to_string(from) + " to " + std::to_string(to);
}

// A staff's start elements (quantize, clef, key), its bar lines with their stored kinds, and the
// notes of its track read through their references under one chord for each start (the score
// builder that groups them, splits them into bars and fills the silences with rests is not
// there yet).
std::string elementLines(Score& score, MRoot* root, int32_t staffNumber, int16_t trackIndex)
{
    struct Shown {
        int32_t tick;
        int32_t order;
        std::string text;
    };
    std::vector<Shown> shown;
    auto addMeasure = [&](int32_t tick) {
        Measure measure;
        measure.time = tick;
        measure.applyStoredKind(root, score.rangeEnd);
        shown.push_back({tick, measure.getOrder(), "measure: tick " + std::to_string(tick) + ", barline " +
                                                       std::to_string(measure.barline)});
    };
    for (int32_t t = score.rangeStart; t < score.rangeEnd;) {
        ScBarInfo info;
        score.barMap.getBarInfo(info, t);
        addMeasure(info.start);
        if (info.start + info.length <= t)
            break;
        t = info.start + info.length;
    }
    addMeasure(score.rangeEnd);
    // The staff start the score builder makes: its elements stand after the header.
    if (Voice* staff = staffOfTrack(score, trackIndex)) {
        for (El* e = staff->next; e && !e->isListEnd(); e = e->next) {
            if (auto* quantize = dynamic_cast<Quantize*>(e)) {
                char flags[16];
                std::snprintf(flags, sizeof flags, "0x%04X", unsigned(quantize->quantizeFlags));
                shown.push_back({e->time, e->getOrder(),
                                 "quantize: tick " + std::to_string(e->time) + ", notes " +
                                     std::to_string(quantize->noteValue) + ", rests " +
                                     std::to_string(quantize->restValue) + ", flags " + flags});
            } else if (auto* clef = dynamic_cast<Clef*>(e)) {
                const char* name = clefName(clef->usableKind());
                shown.push_back({e->time, e->getOrder(),
                                 "clef: tick " + std::to_string(e->time) + ", kind " + std::to_string(clef->kind) +
                                     " \"" + (name ? name : "") + "\""});
            } else if (auto* key = dynamic_cast<Key*>(e)) {
                const char* name = keyName(key->usableKey());
                shown.push_back({e->time, e->getOrder(),
                                 "key: tick " + std::to_string(e->time) + ", code " + std::to_string(key->key) + " \"" +
                                     (name ? name : "") + "\""});
            }
        }
    }
    struct Sounding {
        int32_t tick, pitch, head, length;
    };
    std::vector<Sounding> notes;
    for (ScoreEventIterator it(&score, trackIndex, score.rangeStart, score.rangeEnd); it.isValid(); it.next()) {
        const ScEventRef ref(it.event(), it.currentPart());
        El* element = ref.createElement();
        if (auto* note = dynamic_cast<Note*>(element))
            notes.push_back({note->time, note->pitch(), note->getHeadSymbol(), note->displayLength});
        delete element;
    }
    std::stable_sort(notes.begin(), notes.end(), [](const Sounding& a, const Sounding& b) { return a.tick < b.tick; });
    const Chord chordKind;
    const Note noteKind;
    for (size_t i = 0; i < notes.size();) {
        size_t end = i;
        int32_t shortest = notes[i].length;
        while (end < notes.size() && notes[end].tick == notes[i].tick)
            shortest = std::min(shortest, notes[end++].length);
        shown.push_back({notes[i].tick, chordKind.getOrder(),
                         "chord: tick " + std::to_string(notes[i].tick) + ", length " + std::to_string(shortest)});
        for (; i < end; ++i)
            shown.push_back({notes[i].tick, noteKind.getOrder(),
                             "note: tick " + std::to_string(notes[i].tick) + ", pitch " + std::to_string(notes[i].pitch) +
                                 ", head " + std::to_string(notes[i].head) + ", length " +
                                 std::to_string(notes[i].length)});
    }
    // By tick, and at one tick in the elements' order (bar line, chord, its notes).
    std::stable_sort(shown.begin(), shown.end(), [](const Shown& a, const Shown& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    std::string text;
    for (const Shown& s : shown)
        text += "Staff " + std::to_string(staffNumber) + " " + s.text + "\n";
    return text;
}

} // namespace

int commandScore(const CliOptions& options, CliSession& session)
{
    OpenProject project;
    if (const int opened = openProject(options.operands[0], session, project); opened != kExitDone)
        return opened;
    MRoot* root = project.root();
    const std::vector<MTrackEvent*> tracks = PAddTracks::listTracks(root);
    std::vector<MContext*> parts;
    auto releaseParts = [&parts] {
        for (MContext* part : parts)
            part->release();
        parts.clear();
    };
    for (const int32_t number : options.tracks) {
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
        MDataNode* node = track->getNode();
        for (int32_t e = 0; node && e < node->getEventCount(); ++e) {
            MEvent* part = node->getEvent(e);
            if (!part || !part->isA("MMidiPartEvent") || !part->getNode())
                continue;
            if (MContext* context = MContext::createForNode(part->getNode()))
                parts.push_back(context);
        }
    }
    HeadlessScoreFrame frame;
    ScoreContext context(parts, &frame);
    releaseParts();
    auto* score = new Score(&frame, &context);
    int32_t firstStart = 0, firstEnd = 0;
    if (!context.contexts().empty())
        ScoreContext::partRange(*context.contexts().front(), firstStart, firstEnd);
    score->init(firstStart);
    score->createStaves(score->shownStart);
    // Every staff's voice, key and clef from its track's settings, then its start elements.
    for (Voice* staff = score->firstStaff; staff; staff = staff->nextStaff) {
        // n counts the track's headers before this one in its system.
        int16_t n = 0;
        for (Voice* before = staff->systemFirst; before && before != staff; before = before->nextStaff)
            if (before->trackIndex == staff->trackIndex)
                ++n;
        assignVoice(staff, n);
    }
    for (Voice* staff = score->firstStaff; staff; staff = staff->nextStaff)
        if (staff->flags & Voice::kMainHeader)
            ScoreStaffAccess(*staff).applyKeyAndClef(staff);
    for (Voice* staff = score->firstStaff; staff; staff = staff->nextStaff)
        makeStaffStart(staff);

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
    if (context.rangeStart > context.rangeEnd)
        text += "Range: empty\n";
    else
        text += "Range: " + ticksText(context.rangeStart, context.rangeEnd) + ", shown " +
                ticksText(score->rangeStart, score->rangeEnd) + "\n";
    int32_t staffNumber = 0, system = 0;
    for (Voice* staff = score->firstStaff; staff; staff = staff->nextStaff) {
        if (staff == staff->systemFirst)
            ++system;
        text += "Staff " + std::to_string(++staffNumber) + ": track index " + std::to_string(staff->trackIndex) +
                ", rows " + std::to_string(score->stavesOfTrack(staff->trackIndex)) + ", system " +
                std::to_string(system) + "\n";
    }
    int32_t bar = 0;
    for (int32_t t = score->rangeStart; t < score->rangeEnd;) {
        ScBarInfo info;
        score->barMap.getBarInfo(info, t);
        text += "Bar " + std::to_string(++bar) + ": start " + std::to_string(info.start) + ", length " +
                std::to_string(info.length) + ", " + std::to_string(info.numerator) + "/" +
                std::to_string(info.denominator) + ", multi-rest " + std::to_string(info.multiRestCount) +
                gridText(*score, info.start) + "\n";
        if (info.start + info.length <= t)
            break;
        t = info.start + info.length;
    }
    staffNumber = 0;
    std::vector<int16_t> listed;
    for (Voice* staff = score->firstStaff; staff; staff = staff->nextStaff) {
        ++staffNumber;
        // A track shown on two rows lists its notes once, on its first.
        if (std::find(listed.begin(), listed.end(), staff->trackIndex) != listed.end())
            continue;
        listed.push_back(staff->trackIndex);
        text += elementLines(*score, root, staffNumber, staff->trackIndex);
    }
    score->release();
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    printText(options, text);
    std::string json = "{\"score\":{\"lines\":[";
    for (size_t at = 0, n = 0; at <= text.size(); ++n) {
        const size_t end = std::min(text.find('\n', at), text.size());
        json += (n ? "," : "") + jsonString(text.substr(at, end - at));
        at = end + 1;
    }
    printJson(options, json + "]}}");
    return kExitDone;
}

} // namespace lumetra::cli
