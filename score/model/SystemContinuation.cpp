#include "score/model/SystemContinuation.h"

#include "score/model/El.h"
#include "score/model/Score.h"
#include "score/model/Voice.h"

#include <unordered_map>
#include <vector>

namespace lumetra {

Voice* nextLineOfStaff(Voice* line)
{
    if (!line)
        return nullptr;
    // The rest of this line's system, then the next system's headers.
    Voice* s = line->systemLast ? line->systemLast->nextStaff : nullptr;
    for (; s; s = s->nextStaff) {
        if (s->positionInSystem == line->positionInSystem)
            return s;
        // Only the system right after this one.
        if (s == s->systemLast)
            return nullptr;
    }
    return nullptr;
}

void continueOnSystems(Score& score)
{
    // Lines come in order, so a line's previous one was met before it.
    std::unordered_map<const Voice*, Voice*> previous;
    for (Voice* line = score.firstStaff; line; line = line->nextStaff) {
        const auto before = previous.find(line);
        ScSystemContext context{&score, line, nextLineOfStaff(line),
                                before == previous.end() ? nullptr : before->second};
        if (context.next)
            previous[context.next] = line;
        // A header's list is one voice's line, so the whole list is asked (an attached
        // record's voice-bound flag marks no voice's end here). Collected first: an element
        // may insert beside itself.
        std::vector<El*> elements;
        for (El* e = line->next; e && e != line && !e->isListEnd(); e = e->next)
            elements.push_back(e);
        for (El* e : elements)
            e->continueOnSystem(context);
    }
}

void dropContinuations(Score& score, int16_t kind, const Voice& staff)
{
    for (Voice* line = score.firstStaff; line; line = line->nextStaff) {
        if (line->trackIndex != staff.trackIndex || line->positionInSystem != staff.positionInSystem)
            continue;
        std::vector<El*> elements;
        for (El* e = line->next; e && e != line && !e->isListEnd(); e = e->next)
            if (e->getKind() == kind && !(e->flags & El::kDeleted))
                elements.push_back(e);
        for (El* e : elements)
            e->removeContinuation();
    }
}

} // namespace lumetra
