#include "score/model/ScRelink.h"

#include "score/model/Score.h"
#include "score/model/Voice.h"

namespace lumetra {

void relinkScore(Score& score)
{
    for (Voice* staff = score.firstStaff; staff; staff = staff->nextStaff) {
        ScRelinkContext context;
        context.score = &score;
        context.staff = staff;
        context.continuing = nextHeaderAtSamePosition(staff);
        // An element's relink may insert after itself: the walk reads the next link afterwards.
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next) {
            e->relink(context);
            if (staff->isHidden())
                e->flags |= El::kHidden;
        }
    }
}

} // namespace lumetra
