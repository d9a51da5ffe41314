/*
 * Gathers the areas of an edit into one rectangle, and keeps the mouse status text with the three
 * keys it was made for, so that differs() can tell when set() is due again.
 */
#include "score/editor/ScoreFrameRecords.h"

#include "midi/setup/PMidiValues.h"
#include "score/editor/ScoreEditor.h"
#include "score/editor/ScoreFrame.h"
#include "score/editor/UScoreView.h"
#include "score/model/Score.h"
#include "transport/values/TTimeValue.h"

namespace lumetra {

void ScoreChangeExtent::extend(const URect& area)
{
    // Only the left edge marks an empty extent, so an area whose left is 32767 still counts as
    // none and the next area replaces it.
    if (!hasRect())
        rect = area;
    else
        rect.join(area);
}

void ScoreStatusText::set(Score* score, int32_t key1, int32_t key2, int32_t key3)
{
    // Score and keys are stored before the view is looked up, so after an early return differs()
    // is still false for the same keys, though the text is empty.
    score_ = score;
    keys_[0] = key1;
    keys_[1] = key2;
    keys_[2] = key3;
    text_ = CmStr();
    auto* frame = score ? dynamic_cast<ScoreFrame*>(score->mode) : nullptr;
    UScoreView* view = frame ? frame->getView() : nullptr;
    ScStatusValues* status = view ? view->getStatusValues() : nullptr;
    if (!status)
        return;
    CmStr position, pitch;
    status->getPositionValue()->getString(position);
    status->getPitchValue()->getString(pitch);
    text_ = position;
    text_.append(", ");
    text_.append(pitch.text());
}

bool ScoreStatusText::differs(int32_t key1, int32_t key2, int32_t key3) const
{
    // The score is not compared: the same keys under another score give false.
    return key1 != keys_[0] || key2 != keys_[1] || key3 != keys_[2];
}

} // namespace lumetra
