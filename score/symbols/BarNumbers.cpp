/*
 * Turns bar positions into printed bar numbers and puts them on the score. placeBarNumbers deletes
 * what an earlier layout generated, picks the bars to number and creates a Barnum for them, whose
 * constructor fixes the number from the bar map and the project's offsets. prepareLayout then sets
 * the element's x and its kAtSystemStart flag; position() builds on both, so it has to run before
 * bounds or drawing are asked for. getBounds and draw share position() and formatBarNumber, which
 * keeps the measured box and the drawn text together.
 */
#include "score/symbols/BarNumbers.h"

#include "foundation/containers/CmArray.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "score/elements/Measure.h"
#include "score/model/ElVisitor.h"
#include "score/model/ScLayoutContext.h"
#include "model/MRoot.h"
#include "score/model/Score.h"
#include "score/model/ScoreContext.h"
#include "score/model/ScorePainter.h"
#include "score/model/Voice.h"
#include "score/symbols/ScGrafic.h"
#include "score/symbols/SymbolPlacement.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace lumetra {

bool ScBaroff::write(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    return s && s->writeInt16(bar) && s->writeInt16(offset);
}

bool ScBaroff::read(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    // Both values go through locals, so a stream that ends after the first one leaves the object
    // unchanged. The order, bar then offset, has to match write.
    int16_t b = 0, o = 0;
    if (!s || !s->readInt16(b) || !s->readInt16(o))
        return false;
    bar = b;
    offset = o;
    return true;
}

std::vector<ScBaroff> barOffsetsOf(const MEvent* root)
{
    std::vector<ScBaroff> offsets;
    const auto* list = root ? dynamic_cast<const CmArray*>(
                                  const_cast<MEvent*>(root)->getAttributes().getObject(ScBaroff::kListId, "CmArray"))
                            : nullptr;
    // Null entries and entries of another class fail the cast and are skipped; the others are
    // copied.
    for (int32_t i = 0; list && i < list->getCount(); ++i)
        if (const auto* entry = dynamic_cast<const ScBaroff*>(list->at(i)))
            offsets.push_back(*entry);
    return offsets;
}

int16_t barNumberAt(Score& score, int32_t tick, const std::vector<ScBaroff>& offsets)
{
    int32_t n = int32_t(score.barMap.getBarNumber(tick)) + 1;
    // Each entry is compared with the number as already moved by the entries before it, so list
    // order matters. With map number 6 and the entries (5, -4) and (3, 10), the first gives 2 and
    // the second no longer applies.
    for (const ScBaroff& entry : offsets)
        if (entry.bar <= n)
            n += entry.offset;
    // The upper limit stays one below kNoNumber, so a large sum can't turn into the value that
    // means no number.
    return int16_t(std::clamp<int32_t>(n, INT16_MIN, Barnum::kNoNumber - 1));
}

std::string formatBarNumber(int16_t number, int16_t count)
{
    // Room for two numbers of up to six characters, the dash and the terminator. The end of a
    // range is inclusive: number 5 with count 4 gives 5-8.
    char text[16];
    if (count < 1)
        std::snprintf(text, sizeof text, "%d", int(number));
    else
        std::snprintf(text, sizeof text, "%d-%d", int(number), int(number) + int(count) - 1);
    return text;
}

int32_t placeBarNumbers(Score& score, const BarNumbering& numbering)
{
    // Gathered before deleting, because unlinking an element during the walk would lose the next
    // pointer the loop needs.
    std::vector<El*> made;
    for (Voice* line = score.firstStaff; line; line = line->nextStaff)
        for (El* e = line->firstElement(); e && !e->isListEnd(); e = e->next)
            if ((e->isKind(kElBarnum) || e->isKind(kElSysSep)) && (e->flags & Barnum::kGenerated))
                made.push_back(e);
    for (El* e : made)
        e->unlinkAndDelete();
    int32_t numbers = 0;
    for (Voice* line = score.firstStaff; line; line = line->nextStaff) {
        // Only the first visible line of a system goes on, so a system is numbered once however
        // many staves it has.
        if (!line->isVisible() || firstVisibleInSystem(line) != line)
            continue;
        // Collected first: what is made goes into the same list.
        std::vector<El*> bars;
        for (El* e = line->firstElement(); e && !e->isListEnd(); e = e->next)
            if (e->isKind(kElMeasure) && e->time < line->end && !(e->flags & Measure::kStartPart))
                bars.push_back(e);
        // Stays null without the option; the numbers then go on the line whose bars are walked.
        Voice* numbersOn = (numbering.flags & BarNumbering::kOnLastStaff) ? lastVisibleInSystem(line) : nullptr;
        for (El* bar : bars) {
            const bool atStart = bar->time == line->time;
            // Comes before the numbering test, so a line start gets its separator even when its
            // bar gets no number.
            if (numbering.separators && atStart && line->time != score.shownStart)
                (new SysSep)->insertAt(bar, bar->time, true);
            int16_t multiRest = 0;
            // The choice of bars uses the number before the offsets; the constructor applies them
            // for the printed one. With an offset of 2 from bar 1, a bar tested as 5 prints as 7.
            const int32_t n = int32_t(score.barMap.getBarNumber(bar->time, &multiRest)) + 1;
            if (!Measure::numbersBar(n, numbering.printBarnums, atStart,
                                     (numbering.flags & BarNumbering::kNumberMultiRests) != 0, multiRest))
                continue;
            auto* number = new Barnum(*line, bar->time);
            // The bar map's kNoNumber becomes 0, which formatBarNumber writes as a single number.
            number->count = multiRest == Barnum::kNoNumber ? 0 : multiRest;
            if (numbersOn && numbersOn != line)
                number->insertAt(numbersOn, bar->time, true);
            else
                number->insertAt(bar, bar->time, true);
            ++numbers;
        }
    }
    return numbers;
}

// kGenerated is what lets the next placeBarNumbers find and delete the element. Without a score
// the number stays kNoNumber and nothing is drawn.
Barnum::Barnum(Voice& staff, int32_t tick)
{
    time = tick;
    flags |= kGenerated;
    if (staff.score)
        number = barNumberAt(*staff.score, tick,
                             barOffsetsOf(staff.score->context ? staff.score->context->getRoot() : nullptr));
}

bool Barnum::accept(ElVisitor& visitor) { return visitor.visitBarnum(this); }

bool Barnum::prepareLayout(ScLayoutContext& context)
{
    Voice* staff = context.staff ? context.staff : getStaff();
    if (!staff)
        return true;
    const bool atStart = time == staff->time;
    // Set or cleared at each layout, since a bar may move to or from a line's start; position()
    // picks its offsets by this flag.
    flags = atStart ? (flags | kAtSystemStart) : (flags & ~uint32_t(kAtSystemStart));
    El* measure = nullptr;
    // The nearest bar line before the number in its own staff's list; without one, x keeps its old
    // value.
    for (El* e = prev; e && !e->isKindOf(kElVoice); e = e->prev)
        if (e->isKind(kElMeasure)) {
            measure = e;
            break;
        }
    if (!measure)
        return true;
    const uint16_t options = staff->score ? staff->score->barNumberOptions : 0;
    if ((options & kBelowStaff) || !atStart) {
        x = measure->x;
        return true;
    }
    // At a line's start: after the clef and key that follow the bar line.
    El* last = measure;
    // Stops at the first element with a later tick, so a clef or key change further on doesn't
    // count.
    for (El* e = measure->next; e && !e->isListEnd() && e->time == measure->time; e = e->next)
        if (e->isKind(kElClef) || e->isKind(kElKey))
            last = e;
    ScRect r;
    // A key gives its right edge; a clef, or the bar line when neither follows it, gives its own
    // x.
    if (last->isKind(kElKey) && last->getBounds(r, 1))
        x = float(r.right);
    else
        x = last->x;
    return true;
}

namespace {

// The clef area of a line's start: the bar line, clef, key and time signature at its tick.
bool inClefArea(const El* e)
{
    return e->isKind(kElMeasure) || e->isKind(kElClef) || e->isKind(kElKey) || e->isKind(kElTimeSign);
}

// The y of the last note of the first chord after the element, in its voice; none.
std::optional<int32_t> firstChordsLastNoteY(const El* from)
{
    for (const El* e = from->next; e && !e->isListEnd() && !e->isKindOf(kElVoice); e = e->next) {
        if (!e->isKind(kElChord))
            continue;
        const El* last = nullptr;
        // Notes follow their chord directly in the list. A chord without notes is passed over and
        // the search goes on to the next chord.
        for (const El* n = e->next; n && !n->isListEnd() && n->isKind(kElNote); n = n->next)
            last = n;
        if (last)
            return int32_t(last->y);
    }
    return std::nullopt;
}

} // namespace

ScPoint Barnum::position()
{
    Voice* staff = getStaff();
    Score* score = staff ? staff->score : nullptr;
    const int32_t s = symbols::staffSize(staff);
    const int16_t* offsets = score ? score->barNumberOffsets : nullptr;
    // The score's four offsets are two x, y pairs: 0 and 1 for a system's start, 2 and 3 for the
    // other bars.
    const bool first = (flags & kAtSystemStart) != 0;
    const int32_t dx = offsets ? offsets[first ? 0 : 2] : 0;
    const int32_t dy = offsets ? offsets[first ? 1 : 3] : 0;
    const uint16_t options = score ? score->barNumberOptions : 0;
    if (!(options & kBelowStaff)) {
        ScPoint at{int32_t(x) + 2 * s + dx, dy - 4 * s};
        if (!first || !(options & kClearOfChord))
            return at;
        // Over a key at the line's start the number keeps clear of the first chord's notes.
        const El* before = prev;
        // Finds the nearest bar line, clef, key or time signature before the number; the
        // adjustment below applies only if that is a key.
        while (before && !before->isKindOf(kElVoice) && !inClefArea(before))
            before = before->prev;
        ScRect box;
        ScorePainter* painter = scorePainter();
        if (before && before->isKind(kElKey) && painter &&
            painter->textStyleBox(score, kTextStyle, formatBarNumber(number, count).c_str(), box))
            if (const std::optional<int32_t> noteY = firstChordsLastNoteY(this))
                at.y = std::min(at.y, *noteY - (box.bottom - box.top + 1));
        return at;
    }
    int32_t bottom = 0;
    if (staff)
        staff->staffTop(bottom);
    ScPoint at{int32_t(x) + (offsets ? offsets[2] : 0) + dx, bottom + 12 * s + dy};
    // At a system's start the number also goes below the nearest clef before it, if that clef
    // reaches lower than the staff.
    if (first)
        for (El* e = prev; e && !e->isKindOf(kElVoice); e = e->prev) {
            ScRect clef;
            if (e->isKind(kElClef)) {
                if (e->getBounds(clef, 1))
                    at.y = std::max(at.y, clef.bottom + 12 * s);
                break;
            }
        }
    return at;
}

uint16_t Barnum::getBounds(ScRect& out, int16_t mode)
{
    ScorePainter* painter = scorePainter();
    Voice* staff = getStaff();
    if (number == kNoNumber || !painter ||
        !painter->textStyleBox(staff ? staff->score : nullptr, kTextStyle, formatBarNumber(number, count).c_str(), out))
        return 0;
    // Mode 0 leaves the text's box at the origin; from mode 1 it is moved to the spot where draw
    // puts the text.
    if (mode >= 1) {
        const ScPoint at = position();
        out.offset(at.x + int32_t(coord.x), at.y + int32_t(coord.y));
    }
    return 1;
}

void Barnum::draw(const ScRect&)
{
    ScorePainter* painter = scorePainter();
    if (number == kNoNumber || !painter)
        return;
    Voice* staff = getStaff();
    const ScPoint at = position();
    painter->drawTextStyle(staff ? staff->score : nullptr, kTextStyle, formatBarNumber(number, count).c_str(),
                           at.x + int32_t(coord.x), at.y + int32_t(coord.y));
}

void registerBarNumberClasses()
{
    registerClass<Barnum>(El::classRecord(), &createDefaultInstance<Barnum>);
    registerClass<ScBaroff>(CmObject::classRecord(), &createDefaultInstance<ScBaroff>);
}

} // namespace lumetra
