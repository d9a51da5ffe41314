#include "score/symbols/SystemStarts.h"

#include "score/model/El.h"
#include "score/model/Score.h"
#include "score/model/ScoreSeams.h"
#include "score/model/SystemContinuation.h"
#include "score/model/Voice.h"

namespace lumetra {

namespace {

constexpr uint32_t kMadeByLayout = 0x20000;

bool isFixedPosition(const El* e) { return e && (e->isKind(kElMeasure) || e->isKind(kElTimeSign)); }

} // namespace

El* lineEndElement(Voice& line)
{
    El* e = line.firstElement();
    while (e && !e->isListEnd() && e->time < line.end)
        e = e->next;
    for (; e && !e->isListEnd() && e->time == line.end; e = e->next) {
        if ((e->flags & El::kDeleted) || !isFixedPosition(e))
            continue;
        El* after = e->next;
        const bool anotherFollows = after && !after->isListEnd() && after->time == line.end &&
                                    isFixedPosition(after) && !(after->flags & kMadeByLayout);
        if (!anotherFollows)
            return e;
    }
    throw ScoreError{ScoreError::kNoLineEnd};
}

void checkLineEnds(Score& score)
{
    for (Voice* line = score.firstStaff; line; line = line->nextStaff)
        if (nextLineOfStaff(line))
            lineEndElement(*line);
}

} // namespace lumetra
