/*
 * Passes text entry requests on to the score's window and finds the element that an event
 * reference stands for.
 */
#include "score/model/ScoreTextEntry.h"

#include "foundation/object/FClass.h"
#include "score/model/ScEventRef.h"
#include "score/model/Score.h"
#include "score/model/ScoreSeams.h"
#include "score/model/Voice.h"

namespace lumetra {

TextEntryRequest::TextEntryRequest() { initScoreTextStyle(style); }

bool beginTextEntry(Score& score, TextEntryRequest* request, const ScRect& deviceRect, uint8_t mode)
{
    // The tests run left to right, so the window is asked only when both request and window exist.
    return request && score.mode && score.mode->beginTextEdit(request, deviceRect, mode);
}

El* elementOfRef(Score& score, const ScEventRef& ref)
{
    if (!ref.refersToEvent())
        return nullptr;
    // Searches staff by staff in list order, so the first live match wins; elements without a
    // reference are skipped before the comparison.
    for (Voice* staff = score.firstStaff; staff; staff = staff->nextStaff)
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
            if (!(e->flags & El::kDeleted) && e->eventRef && *e->eventRef == ref)
                return e;
    return nullptr;
}

void registerTextEntryClasses() { registerClass<TextEntryRequest>(FShared::classRecord(), nullptr); }

} // namespace lumetra
