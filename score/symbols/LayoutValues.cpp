#include "score/symbols/LayoutValues.h"

#include "foundation/object/FClass.h"
#include "score/model/ScEventRef.h"
#include "score/model/Score.h"
#include "score/model/ScorePainter.h"
#include "score/model/ScoreSeams.h"
#include "score/symbols/SymbolPlacement.h"
#include "score/model/Voice.h"

namespace lumetra {

LayoutValue* layoutValueOf(El* element) { return dynamic_cast<LayoutValue*>(element); }

bool layoutFlagShown(El& element, const LayoutFlagLabel& label)
{
    Voice* staff = element.getStaff();
    Score* score = staff ? staff->score : nullptr;
    if (!score || !score->mode || (score->mode->viewFlags & ScoreFrameState::kPrinting))
        return false;
    const auto mask = uint16_t(score->mode->statusFlags());
    const int16_t bit = label.getFilterBit();
    return mask != 0 && bit >= 0 && bit < 16 && ((mask >> bit) & 1u) != 0;
}

namespace {

ScPoint labelPosition(El& element, const LayoutFlagLabel& label)
{
    Voice* staff = element.getStaff();
    if (!staff)
        return {};
    const int32_t s = symbols::staffSize(staff);
    int32_t y = label.getLabelY();
    if (y == LayoutFlagLabel::kAutomaticY) {
        const int32_t voice = staff->voiceIndex > 3 ? staff->voiceIndex - 4 : staff->voiceIndex;
        y = 14 * s + voice * 12 * s;
    }
    return {symbols::tickX(*staff, element.time), y};
}

} // namespace

uint16_t layoutFlagBounds(El& element, const LayoutFlagLabel& label, ScRect& out, int16_t mode)
{
    ScorePainter* painter = scorePainter();
    if (!painter || !layoutFlagShown(element, label))
        return 0;
    Voice* staff = element.getStaff();
    if (!painter->textStyleBox(staff->score, LayoutFlagLabel::kTextStyle, label.getName().c_str(), out))
        return 0;
    if (mode >= 1) {
        const ScPoint at = labelPosition(element, label);
        out.offset(at.x, at.y);
    }
    return 1;
}

void drawLayoutFlag(El& element, const LayoutFlagLabel& label)
{
    ScorePainter* painter = scorePainter();
    if (!painter || !layoutFlagShown(element, label))
        return;
    const ScPoint at = labelPosition(element, label);
    painter->drawTextStyle(element.getStaff()->score, LayoutFlagLabel::kTextStyle, label.getName().c_str(), at.x, at.y);
}

bool SpacerMatch::operator()(const El* element) const
{
    const auto* spacer = element && element->isKind(kElSpacer) ? dynamic_cast<const Spacer*>(element) : nullptr;
    if (!spacer)
        return false;
    return object ? spacer->lastWord == object : spacer->value == value;
}

El* applyHideEl(HideEl& hide)
{
    El* target = hideTarget(hide);
    if (target)
        target->flags |= El::kHidden;
    return target;
}

El* hideTarget(HideEl& hide)
{
    if (hide.value == HideEl::kWholeBar)
        return nullptr;
    const int16_t kind = int16_t(hide.value & 0x7F);
    const int32_t t = hide.time;
    El* e = &hide;
    if (hide.value & HideEl::kFromLineStart) {
        // At a line's start the search begins where the staff's previous line ends: what
        // stands at the break there (its closing bar line, a courtesy change).
        Voice* header = hide.getStaff();
        El* before = nullptr;
        if (header && header->time == t) {
            before = header->prev;
            if (!before && header->score && t > header->score->rangeStart)
                if (Voice* previous = header->score->findStaffAt(t - 1, header->positionInSystem);
                    previous && previous != header)
                    before = previous->lastElement();
        }
        if (before) {
            e = before;
            if (e->isKindOf(kElVoice) && e->next)
                e = e->next;
        }
    }
    while (e->prev && !e->prev->isKindOf(kElVoice) && e->time >= t)
        e = e->prev;
    while (e && !e->isListEnd() && e->time < t)
        e = e->next;
    for (; e && e->time == t; e = e->next) {
        if (e->isListEnd())
            return nullptr;
        if (!(e->flags & El::kDeleted) && e->getKind() == kind)
            return e;
    }
    return nullptr;
}

bool Poly1Value::isVisible() const
{
    const Voice* staff = const_cast<Poly1Value*>(this)->getStaff();
    const Score* score = staff ? staff->score : nullptr;
    const int16_t bit = getFilterBit();
    if (!score || !score->mode || bit < 0 || bit >= 16)
        return false;
    return ((uint16_t(score->mode->statusFlags()) >> bit) & 1u) != 0;
}

intptr_t Poly1Value::handleAction(ScoreAction& action)
{
    Score* score = action.score ? action.score : getScore();
    Voice* staff = getStaff();
    if (action.code != 2 || !score || !score->mode || !staff || !eventRef || !eventRef->refersToEvent())
        return 0;
    undo(*score);
    ScMask update;
    update.kind = ScMask::kEventsChanged;
    update.score = score;
    update.setStaff(staff->trackIndex);
    actsOn(update.from, update.to);
    score->mode->postUpdate(update);
    return deleteEvent(*score) ? reinterpret_cast<intptr_t>(this) : 0;
}

void HideEl::undo(Score& score)
{
    El* hidden = hideTarget(*this);
    Voice* staff = getStaff();
    if (!hidden || !staff || !score.mode)
        return;
    hidden->flags &= ~El::kHidden;
    // Fixed elements are laid out again with their bar; a whole bar is built again.
    constexpr int16_t kRelayout = 7;
    ScMask update;
    update.score = &score;
    update.setStaff(staff->trackIndex);
    update.from = update.to = hidden->time;
    if (value == kWholeBar) {
        update.kind = ScMask::kEventsChanged;
        update.to = hidden->time + 1;
    } else if (hidden->isKindOf(kElClef) || hidden->isKindOf(kElKey)) {
        update.kind = kRelayout;
        if (value & kFromLineStart)
            update.from = hidden->time - 1;
    } else {
        update.kind = ScMask::kDeleted;
        update.element = ScElementRef::of(hidden);
    }
    score.mode->postUpdate(update);
}

bool HideElVisitor::visitHideEl(El* element)
{
    auto* hide = static_cast<HideEl*>(element);
    const bool lineStart = hide->value != HideEl::kWholeBar && (hide->value & HideEl::kFromLineStart);
    if (which == kAll || (which == kLineStartOnly) == lineStart)
        applyHideEl(*hide);
    return true;
}

int16_t HiddenVoice::getLabelY() const
{
    Voice* staff = const_cast<HiddenVoice*>(this)->getStaff();
    if (!staff || staff->verticalSlot <= hiddenSlot)
        return kAutomaticY;
    return int16_t(-12 * symbols::staffSize(staff));
}

void registerLayoutValueClasses()
{
    registerClass<Poly1Value>(El::classRecord(), nullptr, 0);
    registerClass<Cutflag>(Poly1Value::classRecord(), &createDefaultInstance<Cutflag>, 0);
    registerClass<Grouping>(Poly1Value::classRecord(), &createDefaultInstance<Grouping>, 0);
    registerClass<Necklen>(Poly1Value::classRecord(), &createDefaultInstance<Necklen>, 0);
    registerClass<GraceNecklen>(Necklen::classRecord(), &createDefaultInstance<GraceNecklen>, 0);
    registerClass<HideEl>(Poly1Value::classRecord(), &createDefaultInstance<HideEl>, 0);
    registerClass<Spacer>(Poly1Value::classRecord(), &createDefaultInstance<Spacer>, 0);
    registerClass<SplitMultiRest>(Poly1Value::classRecord(), &createDefaultInstance<SplitMultiRest>, 0);
    registerClass<HiddenVoice>(El::classRecord(), &createDefaultInstance<HiddenVoice>, 0);
}

} // namespace lumetra
