// Editing line marks: the whole line moved by a drag, one of its handles moved with the mouse,
// the hit test. Every change goes into the line's event and record as undoable commands; the
// score then builds the line's segments again.

#include "score/symbols/LineSymbols.h"

#include "score/data/ScAttribCommands.h"
#include "score/model/Score.h"
#include "score/model/ScorePainter.h"
#include "score/model/ScoreSeams.h"
#include "score/model/ScoreTextEntry.h"
#include "score/model/SystemContinuation.h"
#include "score/model/TickMapping.h"
#include "score/model/Voice.h"
#include "score/symbols/HandleTracker.h"
#include "score/symbols/SymbolPlacement.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <utility>

namespace lumetra {

namespace {

// The tick shown at x on the staff's line, held to the line: its start before it, its end
// (the next system's start) past it.
int32_t tickAtLineX(Voice& staff, int32_t x)
{
    const int32_t at = tickAtX(ScoreRef(&staff), &staff, std::clamp<int32_t>(x, 0, std::max<int32_t>(staff.length, 0)), false);
    if (at == INT32_MAX || at >= staff.end)
        return staff.end;
    return std::max(at, staff.time);
}

int16_t clampToInt16(int32_t value) { return int16_t(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX)); }

int32_t yOnLine(const ScPoint& a, const ScPoint& b, int32_t x)
{
    if (a.x == b.x)
        return a.y;
    return a.y + int32_t(std::lround(double(b.y - a.y) * double(x - a.x) / double(b.x - a.x)));
}

} // namespace

bool ScLine::onSecondaryStaff(const Voice* staff) { return staff && (staff->voiceFlags & Voice::kFurtherVoice); }

bool ScLine::hits(const ScRect& hit)
{
    ScPoint p1, p2;
    endPoints(p1, p2);
    if (hit.right < p1.x || hit.left > p2.x)
        return false;
    const int32_t tolerance = hitTolerance();
    ScRect grown = hit;
    grown.inset(-tolerance, -tolerance);
    return grown.contains(hit.left, yOnLine(p1, p2, hit.left));
}

bool Ending::hits(const ScRect& hit)
{
    if (ScLine::hits(hit))
        return true;
    ScPoint p1, p2;
    endPoints(p1, p2);
    return labelRect(p1).intersects(hit);
}

int16_t ScLine::handleAt(const ScRect& hit)
{
    if (flags & kReinsert)
        return 1;
    ScRect rects[3];
    if (getHitRects(rects) < 2)
        return -1;
    if (rects[1].intersects(hit))
        return 1;
    if (rects[0].intersects(hit))
        return 0;
    return -1;
}

bool ScLine::applyMove(Score& score, ScPoint p1, ScPoint p2, int16_t mode)
{
    Voice* staff = getStaff();
    const auto* data = eventRef ? dynamic_cast<const ScLineData*>(eventRef->getScoreData(-1)) : nullptr;
    if (!staff || !score.mode || !data)
        return false;
    // A continuation's start is its system's start; a segment that goes on ends at its system's end.
    if (flags & kContinuation)
        mode = int16_t(mode & ~kMoveStart);
    if (flags & kGoesOn)
        mode = int16_t(mode & ~kMoveEnd);
    const int32_t unit = symbols::staffSize(staff);
    const int32_t oldStart = eventRef->getStartTicks();
    const int32_t oldEnd = eventRef->getEndTicks();
    int32_t start = oldStart;
    int32_t end = oldEnd;
    auto* copy = static_cast<ScLineData*>(data->clone());
    if (mode & kMoveStart) {
        start = std::min(tickAtLineX(*staff, p1.x), staff->end - 1);
        copy->value1 = clampToInt16(toStored(p1.x - symbols::tickX(*staff, start), unit));
        end = start + (oldEnd - oldStart);
    }
    if (!(mode & (kMoveEnd | kKeepEnd | kEndAtSystem))) {
        // A line that ended in its system and would now run past it ends with the system.
        if (oldEnd <= staff->end && end >= staff->end) {
            end = staff->end - 1;
            copy->value2 = 0;
            mode = int16_t(mode | kEndAtSystem);
        }
    } else if (mode & kKeepEnd) {
        end = oldEnd;
    }
    if (mode & kMoveEnd) {
        end = tickAtLineX(*staff, p2.x);
        copy->value2 = clampToInt16(toStored(p2.x - symbols::tickX(*staff, end), unit));
    }
    copy->y1 = toStored(p1.y, unit);
    copy->y2 = toStored(p2.y, unit);
    copy->style = lineType;
    if (end <= start) {
        // The ends met: nothing of the line would be left.
        copy->release();
        return false;
    }
    // The line's copies on the following lines go; the update makes them again from where
    // the line now ends.
    dropContinuations(score, getKind(), *staff);
    if (start != oldStart)
        if (MCommand* move = eventRef->makeMoveCommand(start, -1))
            score.mode->performCommand(move, "Move Event");
    if ((mode & (kMoveEnd | kKeepEnd | kEndAtSystem)) && end - start != oldEnd - oldStart)
        if (MCommand* size = eventRef->makeSizeCommand(end - start))
            score.mode->performCommand(size, "");
    if (MCommand* replace = eventRef->makeReplaceDataCommand(copy))
        score.mode->performCommand(replace, "Move Event");
    copy->release();
    // Every segment of the line is made again where it now stands.
    ScMask update;
    update.kind = ScMask::kFull;
    update.score = &score;
    update.setAllStaves();
    score.mode->postUpdate(update);
    return true;
}

void ScLine::previewHandles(const ScPoint points[2]) { preview(points[0], points[1]); }

bool ScLine::finishHandleDrag(Score& score, const ScPoint points[2], int16_t handle)
{
    stopPreview();
    ScPoint p1 = points[0], p2 = points[1];
    if (p1.x >= p2.x && canReverse()) {
        // Dragged past the other end: the line turns round (a crescendo becomes a decrescendo).
        flipDirection();
        return applyMove(score, p2, p1, int16_t(kMoveStart | kMoveEnd | kKeepEnd));
    }
    if (p1.x >= p2.x) {
        // A line that cannot turn round (an ending, a trill, an octave line) keeps the order its
        // preview showed: its end pushed past the start.
        limitEndPoint(p1, p2);
        if (p1.x < p2.x)
            return applyMove(score, p1, p2, int16_t(kMoveStart | kMoveEnd | kKeepEnd));
        std::swap(p1, p2);
        return applyMove(score, p1, p2, int16_t(kMoveStart | kMoveEnd | kKeepEnd));
    }
    return applyMove(score, p1, p2, handle == 1 ? int16_t(kMoveEnd) : int16_t(kMoveStart | kKeepEnd));
}

bool ScLine::dragHandle(Score& score, int16_t handle, const ScPoint& press)
{
    ScPoint points[2];
    endPoints(points[0], points[1]);
    LineHandleTracker tracker(*this, points, handle);
    if (!tracker.track(score, press)) {
        stopPreview();
        return false;
    }
    return finishHandleDrag(score, points, handle);
}

// ---- the label editors

namespace {

constexpr const char* kEditLabel = "Edit Text";
constexpr int16_t kTupletTextStyle = 3;
constexpr int16_t kCondensed = 0x20;

// The line's record as a copy to change, from the line the score shows now (it may have been
// made anew while the editor was open); none when the line went.
template <typename Line, typename Data>
Data* recordCopy(Score& score, const ScEventRef& ref, Line*& line)
{
    line = dynamic_cast<Line*>(elementOfRef(score, ref));
    const auto* data = line && line->eventRef ? dynamic_cast<const Data*>(line->eventRef->getScoreData(-1)) : nullptr;
    return data && score.mode ? static_cast<Data*>(data->clone()) : nullptr;
}

// The typed label of an ending goes into a copy of its record; an ending may stand unlabelled.
class EndingLabelRequest : public TextEntryRequest {
public:
    explicit EndingLabelRequest(const ScEventRef& ref) : ref_(ref) {}
    bool takesEmptyText() const override { return true; }
    void textChanged(Score& score, bool) override
    {
        Ending* ending = nullptr;
        ScEndingData* copy = recordCopy<Ending, ScEndingData>(score, ref_, ending);
        if (!copy)
            return;
        copy->text = style.text;
        symbols::replaceRecord(*ending, score, copy, kEditLabel);
        score.processUpdates();
    }

private:
    ScEventRef ref_;
};

// The typed number of a tuplet bracket: held to 2 ... 127, its hooks' direction kept; a text
// without a number keeps the number.
class TupletNumberRequest : public TextEntryRequest {
public:
    explicit TupletNumberRequest(const ScEventRef& ref) : ref_(ref) {}
    void textChanged(Score& score, bool) override
    {
        ScTupletLine* line = nullptr;
        ScLineData* copy = recordCopy<ScTupletLine, ScLineData>(score, ref_, line);
        if (!copy)
            return;
        const int16_t type = tupletLineTypeFromText(copy->style, style.text.text());
        if (type == copy->style) {
            copy->release();
            return;
        }
        copy->style = type;
        line->lineType = type;
        symbols::replaceRecord(*line, score, copy, kEditLabel);
        score.processUpdates();
    }

private:
    ScEventRef ref_;
};

// Opens the editor on the request over the line's rectangle, in the score's text style with
// the font style bits added.
bool openLabelEditor(Score& score, ScLine& line, TextEntryRequest* request, int16_t textStyle, int16_t addedBits,
                     const char* text)
{
    Voice* staff = line.getStaff();
    ScRect box;
    if (!staff || !score.mode || !line.getBounds(box, 1)) {
        request->release();
        return false;
    }
    if (ScorePainter* painter = scorePainter())
        painter->textStyleOf(textStyle, request->style);
    request->style.style = int16_t(request->style.style | addedBits);
    request->style.text = text;
    const bool opened = beginTextEntry(score, request, staff->rectToDevice(box), kTextEntryPlain);
    request->release();
    return opened;
}

} // namespace

bool Ending::editLabel(Score& score)
{
    if (!eventRef || !dynamic_cast<const ScEndingData*>(eventRef->getScoreData(-1)))
        return false;
    return openLabelEditor(score, *this, new EndingLabelRequest(*eventRef), kTextStyle, 0, label());
}

bool ScTupletLine::editLabel(Score& score)
{
    if (!eventRef || number() == 0)
        return false;
    const std::string shown = std::to_string(number());
    return openLabelEditor(score, *this, new TupletNumberRequest(*eventRef), kTupletTextStyle, kCondensed,
                           shown.c_str());
}

// ---- LineHandleTracker

LineHandleTracker::LineHandleTracker(ScLine& line, ScPoint points[2], int16_t handle)
    : HandleTracker(line, points, 2, handle), line_(line)
{
}

bool LineHandleTracker::update(const ScPoint& point)
{
    ScPoint* p = points();
    const int16_t moved = index();
    ScPoint at = point;
    // A continuation starts at its system's start, a segment that goes on ends at its end.
    if ((moved == 0 && (line_.flags & ScLine::kContinuation)) || (moved == 1 && (line_.flags & ScLine::kGoesOn)))
        at.x = p[moved].x;
    if (line_.isHorizontal())
        at.y = p[1 - moved].y;
    if (!HandleTracker::update(at))
        return false;
    line_.previewHandles(p);
    return true;
}

} // namespace lumetra
