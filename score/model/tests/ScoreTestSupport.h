/*
 * Lets score code run without its window: the doubles note calls in public vectors and counters,
 * and take many of their answers from public fields a test sets beforehand. Commands run at once
 * in RecordingFrame and stay there until undoAll reverses them, while objects handed over for
 * later release wait for drainIdle or the destructor. Probe elements go into the staves that
 * appendStaff builds, and tagsOf reads their order back. The members of RecordingFrame that work
 * with the handle tracker and the text request are defined after the second group of includes.
 */
#pragma once
// Test doubles of the score's neighbours: a signature map from a list of changes, the score
// window's display settings recording what the score asks of it.

#include "foundation/object/FShared.h"
#include "model/commands/MCommand.h"
#include "score/model/Score.h"
#include "score/model/ScoreSeams.h"
#include "transport/TSignatureMap.h"

#include <functional>
#include <string>
#include <vector>

namespace lumetra::test {

// Signatures from position 0 on, each {position, numerator, denominator}.
class FakeSignatures final : public TSignatureMap {
public:
    // Entries must ascend by position, because each one's span ends where the next begins.
    struct Change {
        int32_t position;
        int16_t numerator;
        int16_t denominator;
    };
    explicit FakeSignatures(std::vector<Change> changes) : changes_(std::move(changes)) {}

    // Walks the changes, adding up the bars of each finished span until one holds the tick. With
    // 4/4 bars of 1920 ticks and changes at 0 and 3840, tick 6000 passes two bars in the first
    // span and one in the second, so the bar is 3 (counted from 0) and barStart is 5760. An empty
    // list fails and leaves out untouched.
    bool getBarPosition(int32_t ticks, TBarPosition& out) const override
    {
        if (changes_.empty())
            return false;
        int32_t bars = 0;
        for (size_t i = 0; i < changes_.size(); ++i) {
            const Change& c = changes_[i];
            const int32_t next = i + 1 < changes_.size() ? changes_[i + 1].position : INT32_MAX;
            const int32_t length = scoreBarLength(c.numerator, c.denominator);
            // The last entry has no end, so it takes every remaining tick, INT32_MAX itself
            // included.
            if (ticks < next || next == INT32_MAX) {
                // A tick at or before the entry's position falls in its first bar, so a negative
                // tick gives no negative bar number.
                const int32_t into = ticks > c.position ? (ticks - c.position) / length : 0;
                out.barStart = c.position + into * length;
                out.nextChange = next;
                out.bar = bars + into;
                out.numerator = c.numerator;
                out.denominator = c.denominator;
                out.signaturePosition = c.position;
                return true;
            }
            // Counts whole bars only, so a change belongs on a bar line; the ticks of a partial
            // bar before it would not be counted.
            bars += (next - c.position) / length;
        }
        return false;
    }
    // The map is read-only: setSignature refuses, and the list given to the constructor stays as
    // it was.
    int32_t barToTicks(int32_t, int32_t, int32_t) const override { return 0; }
    bool setSignature(int32_t, int16_t, int16_t) override { return false; }
    bool hasPendingChanges() const override { return false; }
    CmObject* getMapObject() override { return nullptr; }

protected:
    // References are not counted, so faceRelease never destroys the object and its lifetime stays
    // with whoever created it.
    int32_t faceQuery(const uint8_t*, void**) override { return -1; }
    uint32_t faceAddRef() override { return 1; }
    uint32_t faceRelease() override { return 1; }

private:
    std::vector<Change> changes_;
};

// The editor's hooks, counted.
class CountingEditHelper : public ScoreEditHelper {
public:
    void invalidateScoreCaches() override { ++cacheResets; }
    void deleteExtraElements(Score&) override { ++extraDeletes; }
    bool runStaffSettings(Voice& main, ScoreAction&) override
    {
        // Noted before the answer is given, so a request also shows up when settingsAvailable is
        // false.
        settingsRunFor.push_back(&main);
        return settingsAvailable;
    }
    bool confirmVoiceCorrection() override
    {
        ++voiceQuestions;
        return correctsVoices;
    }
    std::vector<Voice*> settingsRunFor;
    bool settingsAvailable = true;
    int32_t voiceQuestions = 0;
    bool correctsVoices = false;
    int32_t cacheResets = 0;
    int32_t extraDeletes = 0;
};

// The score window's side: every call recorded.
class RecordingFrame : public ScoreFrameState {
public:
    ~RecordingFrame() override;

    // Executes the command at once and keeps the caller's reference, which undoAll later releases.
    // The name is copied into a string and must not be null.
    bool performCommand(MCommand* command, const char* name) override
    {
        commandNames.push_back(name);
        command->execute();
        performed.push_back(command);
        return true;
    }
    void finishScoreEdit() override
    {
        ++finishedEdits;
        // Pairs each finish with the latest command name, or with an empty string when no command
        // has run yet.
        steps.push_back(commandNames.empty() ? std::string() : commandNames.back());
    }
    void postUpdate(const ScMask& update) override { posted.push_back(update); }
    void applyUpdate(const ScMask& update, bool rebuild) override
    {
        applied.push_back(update);
        appliedFull.push_back(rebuild);
    }
    // A null pointer is recorded as a default ScMask, so a test cannot tell it from a default mask
    // passed explicitly.
    void rebuildScore(const ScMask* staves) override { rebuilt.push_back(staves ? *staves : ScMask{}); }
    void rebuildRange(const ScMask& update) override { rebuiltRanges.push_back(update); }
    void invalidate(const ScRect& rect) override { invalidated.push_back(rect); }
    void setTitle(const std::string& title) override { titles.push_back(title); }
    bool hasWindow() const override { return window; }
    int16_t activeVoice() const override { return active; }
    int16_t currentTool() const override { return tool; }
    bool playsNotesWhileEditing() const override { return playsNotes; }
    void pageZoom(int16_t& num, int16_t& den) const override
    {
        num = zoom[0];
        den = zoom[1];
    }
    uint16_t scoreSwitches() const override { return switches; }
    // The halves are joined without a shift, so highSwitches must hold its bits in place:
    // 0x00010000 with switches 0x0003 gives 0x00010003.
    uint32_t scoreSwitchWord() const override { return switches | highSwitches; }
    int8_t accidentalMode() const override { return accidentals; }
    uint16_t styleSwitches() const override { return style; }
    uint16_t beamSetFlags() const override { return beamFlags; }
    int16_t statusFlags() const override { return status; }
    int32_t scoreSetupOptions() const override { return setupOptions; }
    void setVoiceButtons(uint16_t mask) override { voiceButtons.push_back(mask); }
    void updateInfoView(CmObject*) override { ++infoUpdates; }
    void setPositionControl(int16_t which, int32_t tick) override { positions.push_back({which, tick}); }
    void finishClick() override { ++clicksFinished; }
    // A handle drag follows the recorded mouse path (the handle's points, staff units).
    bool trackHandle(HandleTracker& tracker, const ScPoint& press) override;
    std::vector<ScPoint> handlePath;
    std::vector<ScPoint> handlePresses;
    // Takes over the caller's reference without retaining; drainIdle gives it back.
    void releaseLater(FShared* object) override { idle.push_back(object); }
    void postCloseWindow() override { ++closes; }
    // With takesTextEntries the editor "opens": the request is kept (retained) with its place.
    bool beginTextEdit(TextEntryRequest* request, const ScRect& rect, uint8_t) override;
    bool takesTextEntries = false;
    std::vector<TextEntryRequest*> textEntries;
    std::vector<ScRect> textEntryRects;

    // The next idle pass.
    void drainIdle()
    {
        for (FShared* object : idle)
            object->release();
        idle.clear();
    }
    // Runs newest first, since each undo expects the state its own command left behind. Only
    // performed is cleared; commandNames and steps keep their history.
    void undoAll()
    {
        for (auto it = performed.rbegin(); it != performed.rend(); ++it) {
            (*it)->undo();
            (*it)->release();
        }
        performed.clear();
    }

    bool window = true;
    int16_t active = 0;
    int16_t tool = 0;
    bool playsNotes = false;
    int16_t zoom[2] = {1, 16};
    uint16_t switches = 0;
    // The switches word's high half.
    uint32_t highSwitches = 0;
    int8_t accidentals = 2;
    uint16_t style = 0;
    uint16_t beamFlags = 0;
    int16_t status = 0;
    int32_t setupOptions = 0;
    std::vector<uint16_t> voiceButtons;
    int32_t infoUpdates = 0;
    std::vector<std::pair<int16_t, int32_t>> positions;
    int32_t clicksFinished = 0;
    std::vector<std::string> commandNames;
    std::vector<MCommand*> performed;
    std::vector<std::string> steps;
    int32_t finishedEdits = 0;
    std::vector<ScMask> posted;
    std::vector<ScMask> applied;
    // Same index as applied: the rebuild argument of that call.
    std::vector<bool> appliedFull;
    std::vector<ScMask> rebuilt;
    std::vector<ScMask> rebuiltRanges;
    std::vector<ScRect> invalidated;
    std::vector<std::string> titles;
    std::vector<FShared*> idle;
    int32_t closes = 0;
};

} // namespace lumetra::test

#include "score/model/ElVisitor.h"
#include "score/model/Voice.h"
#include "score/model/ScoreTextEntry.h"
#include "score/symbols/HandleTracker.h"

namespace lumetra::test {

// An element of any kind, with bounds and a display quantum for the tests that need them.
class Probe : public El {
public:
    explicit Probe(int16_t kind, int32_t at = 0, bool voiceBound = false, const ScEventRef* ref = nullptr)
        : El(ref), kind_(kind)
    {
        time = at;
        if (voiceBound)
            flags |= kVoiceBound;
    }
    // Copies the records too, so a clone starts with the codes and rectangles its original had
    // gathered.
    Probe(const Probe& other) = default;
    CmObject* clone() const override { return new Probe(*this); }
    bool accept(ElVisitor& visitor) override { return elVisitByKind(visitor, this, kind_); }
    int16_t getKind() const override { return kind_; }
    uint16_t getBounds(ScRect& out, int16_t) override
    {
        // The rectangle is written even when empty; only the return value tells the two cases
        // apart.
        out = bounds;
        return bounds.isEmpty() ? 0 : 1;
    }
    int32_t getQuantum() const override { return quantum; }
    // Records the codes it is handed; answers `answer` (0: not handled), or what `onAction`
    // answers when set.
    intptr_t handleAction(ScoreAction& action) override
    {
        // Recorded first, so onAction already finds the current code at the back of codes.
        codes.push_back(action.code);
        return onAction ? onAction(action) : answer;
    }
    uint16_t supports(int16_t operation) override { return operation == supported ? 1 : 0; }
    void draw(const ScRect& rect) override { drawn.push_back(rect); }

    std::vector<int16_t> codes;
    std::vector<ScRect> drawn;
    intptr_t answer = 0;
    std::function<intptr_t(ScoreAction&)> onAction;
    int16_t supported = -1;
    ScRect bounds = ScRect::empty();
    int32_t quantum = 0;
    int32_t tag = 0;

private:
    int16_t kind_;
};

// A staff header with an empty list (its end at 0x7FFFFFFF), appended to the score's chain.
inline Voice* appendStaff(Score& score, int16_t track, int32_t start, int32_t end, bool laterSystem = false)
{
    auto* staff = new Voice(&score);
    staff->time = start;
    staff->end = end;
    staff->trackIndex = track;
    if (laterSystem)
        staff->flags |= Voice::kLaterSystem;
    auto* listEnd = new VoiceEnd(&score);
    listEnd->insertAfter(staff);
    // The staff heads its own list, so nothing may precede it.
    staff->prev = nullptr;
    if (!score.firstStaff) {
        score.firstStaff = staff;
    } else {
        // Walks to the tail, so the chain keeps the order of the calls.
        Voice* last = score.firstStaff;
        while (last->nextStaff)
            last = last->nextStaff;
        last->nextStaff = staff;
    }
    return staff;
}

// A score broken into two systems of two staves (tracks 0 and 1), each system two 4/4 bars.
inline void appendTwoSystems(Score& score, Voice* (&staves)[4])
{
    score.unbroken = 0;
    score.staffRowsPerSystem = 2;
    // Staves 0 and 1 span 0 to 3840 on tracks 0 and 1; staves 2 and 3 repeat the tracks from 3840
    // to 7680.
    for (int32_t i = 0; i < 4; ++i)
        staves[i] = appendStaff(score, int16_t(i % 2), (i / 2) * 3840, (i / 2 + 1) * 3840);
    // Runs once all four staves are chained and the rows per system are set.
    score.assignSystems();
}

// Elements in list order, each as its tag.
inline std::vector<int32_t> tagsOf(Voice* staff)
{
    std::vector<int32_t> tags;
    // The cast is unchecked, so everything between the header and the list end must be a Probe.
    for (El* e = staff->next; e && !e->isListEnd(); e = e->next)
        tags.push_back(static_cast<Probe*>(e)->tag);
    return tags;
}

inline bool RecordingFrame::trackHandle(HandleTracker& tracker, const ScPoint& press)
{
    // The press is kept even with an empty path, which plays as a click without movement. The path
    // is not consumed, so a second drag repeats it.
    handlePresses.push_back(press);
    for (const ScPoint& point : handlePath)
        tracker.follow(point);
    return true;
}

inline RecordingFrame::~RecordingFrame()
{
    drainIdle();
    for (TextEntryRequest* request : textEntries)
        request->release();
}

inline bool RecordingFrame::beginTextEdit(TextEntryRequest* request, const ScRect& rect, uint8_t)
{
    // A refusal neither retains nor records the request.
    if (!takesTextEntries || !request)
        return false;
    // This reference keeps the request alive for the test until the frame's destructor releases
    // it.
    request->retain();
    textEntries.push_back(request);
    textEntryRects.push_back(rect);
    return true;
}

} // namespace lumetra::test
