#include "score/symbols/LayoutValues.h"

#include "foundation/object/FClass.h"
#include "score/model/Score.h"
#include "score/model/Voice.h"

namespace lumetra {

LayoutValue* layoutValueOf(El* element) { return dynamic_cast<LayoutValue*>(element); }

bool SpacerMatch::operator()(const El* element) const
{
    const auto* spacer = element && element->isKind(kElSpacer) ? dynamic_cast<const Spacer*>(element) : nullptr;
    if (!spacer)
        return false;
    return object ? spacer->lastWord == object : spacer->value == value;
}

El* applyHideEl(HideEl& hide)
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
        if (!(e->flags & El::kDeleted) && e->getKind() == kind) {
            e->flags |= El::kHidden;
            return e;
        }
    }
    return nullptr;
}

bool HideElVisitor::visitHideEl(El* element)
{
    auto* hide = static_cast<HideEl*>(element);
    const bool lineStart = hide->value != HideEl::kWholeBar && (hide->value & HideEl::kFromLineStart);
    if (which == kAll || (which == kLineStartOnly) == lineStart)
        applyHideEl(*hide);
    return true;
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
