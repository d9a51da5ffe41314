#include "score/editor/ScoreFontCommands.h"

#include <algorithm>
#include <set>
#include <vector>

#include "foundation/containers/CmLinkedList.h"
#include "foundation/object/FClass.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEvent.h"
#include "model/MRoot.h"
#include "score/data/ScAttribCommands.h"
#include "score/editor/ScoreFrame.h"
#include "score/editor/ScoreVoiceCommands.h"
#include "score/model/ElVisitor.h"
#include "score/elements/ScTextEl.h"
#include "score/model/ScEventRef.h"
#include "score/model/Score.h"
#include "score/model/Voice.h"
#include "score/settings/ScSettingsSets.h"
#include "score/spacing/ScoreRespacer.h"
#include "score/model/ScDimInfo.h"
#include "score/symbols/SymbolPlacement.h"

namespace lumetra {

namespace {

// The style bit that sets a text below its place (its record keeps the bit; the text moves).
constexpr int16_t kTextShiftBit = 0x2000;

// The element's bounds on the view; empty without a staff or bounds.
URect viewBounds(El& element)
{
    Voice* staff = element.getStaff();
    ScRect r;
    if (!staff || !element.getBounds(r, 1))
        return URect();
    const ScRect d = staff->rectToDevice(r);
    return URect(d.left, d.top, d.right, d.bottom);
}

// The copy of a text's record, changed, replaces the record as "Set Font"; the element that
// shows it (if any) is measured again, its bounds before and after joining the changed area.
// False when the sink took no replacement.
bool replaceTextRecord(ScoreFrame& frame, Score& score, FontChange& change, ScEventRef& ref, ScTextAttrib* copy,
                       El* shown)
{
    if (shown)
        change.addArea(viewBounds(*shown));
    MReplaceData* replace = ref.makeReplaceDataCommand(copy);
    copy->release();
    if (!replace || !frame.addCommand(replace, ScoreFontCommands::kSetFont))
        return false;
    if (shown) {
        // Measured in its staff's dimensions (a small staff's text is smaller).
        if (Voice* staff = shown->getStaff()) {
            DimScope dims(staff, false);
            ScoreRespacer(score).addElementExtent(shown, staff);
        }
        change.addArea(viewBounds(*shown));
    }
    return true;
}

// Stage one: the selected text events of the edited parts take the change in their own text
// records. False when none had one.
bool changeTextEvents(ScoreFrame& frame, Score& score, FontChange& change)
{
    // The selected text events of the edited parts.
    struct Texts : EventFunctor {
        std::vector<ScEventRef> found;
        bool apply(MEvent* event, const MContext* part) override
        {
            const ScEventRef ref(event, const_cast<MContext*>(part));
            if (part && event->isSelected() && ref.getKind() == kElScTextEl)
                found.push_back(ref);
            return true;
        }
    } texts;
    forEachEvent(score, texts);
    bool any = false;
    for (ScEventRef& ref : texts.found) {
        auto* record = dynamic_cast<ScTextAttrib*>(ref.getScoreData(ScTextAttrib::kKind));
        if (!record)
            break;
        auto* copy = static_cast<ScTextAttrib*>(record->clone());
        ScTextStyle& style = copy->style;
        const int16_t styleBefore = style.style;
        change.applyTo(style.font, style.size, style.style, style.set);
        El* shown = score.elementOfEvent(ref.getEvent());
        // A text that takes or loses bit 0x2000 moves by its height, down as it takes it;
        // the move goes into the same record, so that it is one replacement with the font.
        if (shown && shown->getKind() == kElScTextEl && ((styleBefore ^ style.style) & kTextShiftBit))
            if (Voice* staff = shown->getStaff()) {
                ScRect bounds;
                const int32_t height = shown->getBounds(bounds, 1) ? bounds.bottom - bounds.top : 0;
                style.position.offsetAbsolute(0.0f, symbols::staffSize(staff),
                                              float((style.style & kTextShiftBit) ? height : -height));
                style.position.flags &= int16_t(~ScCoord::kAutoVertical);
            }
        any |= replaceTextRecord(frame, score, change, ref, copy, shown);
    }
    ScMask all;
    all.score = &score;
    all.setAllStaves();
    ScoreVoiceCommands::sendUpdateDone(score, all);
    return any;
}

// Stage two: the selected elements drawn in a global font change that font.
bool changeGlobalFonts(ScoreFrame& frame, Score& score, FontChange& change)
{
    bool any = false;
    for (Voice* staff = score.firstStaff; staff; staff = staff->nextStaff)
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next) {
            const ScEventRef* ref = e->getEventRef();
            const bool selected = e->isSelected() || (ref && ref->getEvent() && ref->getEvent()->isSelected());
            const int16_t font = selected ? ScoreFontCommands::globalFontOfKind(e->getKind()) : int16_t(-1);
            ScFontDesc* target = font >= 0 ? ScTextSet::global().getFontDesc(font) : nullptr;
            if (!target)
                continue;
            any |= frame.addCommand(new ScWriteGlobalFontCommand(change, target, frame.currentRoot()),
                                    ScoreFontCommands::kSetFont);
        }
    if (any) {
        const ScRect& shown = score.visibleRect;
        change.area = URect(shown.left, shown.top, shown.right, shown.bottom);
    }
    return any;
}

// Stage three: the selected elements that carry a text record of their own (global texts,
// which neither the text events nor the global fonts reach) take the change in it, each
// event once however many staves show it.
bool changeOwnTextRecords(ScoreFrame& frame, Score& score, FontChange& change)
{
    std::set<const MEvent*> done;
    bool any = false;
    for (Voice* staff = score.firstStaff; staff; staff = staff->nextStaff)
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next) {
            const ScEventRef* shownRef = e->getKind() == kElScGlobalText ? e->getEventRef() : nullptr;
            MEvent* event = shownRef ? shownRef->getEvent() : nullptr;
            if (!event || !(e->isSelected() || event->isSelected()) || !done.insert(event).second)
                continue;
            const ScTextAttrib* record = static_cast<ScTextEl*>(e)->textRecord();
            if (!record)
                continue;
            auto* copy = static_cast<ScTextAttrib*>(record->clone());
            change.applyTo(copy->style.font, copy->style.size, copy->style.style, copy->style.set);
            ScEventRef ref(*shownRef);
            any |= replaceTextRecord(frame, score, change, ref, copy, e);
        }
    return any;
}

} // namespace

void FontChange::addArea(const URect& r)
{
    if (r.isEmpty())
        return;
    if (!anyChanged()) {
        area = r;
        return;
    }
    area.join(r);
}

void FontChange::applyTo(int16_t& font, int16_t& sizeValue, int16_t& styleValue, int16_t& extraValue) const
{
    if (fontId != kKeep)
        font = fontId;
    if (size != kKeep)
        sizeValue = size;
    if (style != kKeep)
        styleValue = replaceStyle ? style : int16_t((styleValue & kKeptStyleBits) | style);
    extraValue = extra == kKeep ? int16_t(0) : extra;
}

ScoreTextDefaults& ScoreTextDefaults::global()
{
    static ScoreTextDefaults defaults;
    return defaults;
}

ScWriteGlobalFontCommand::ScWriteGlobalFontCommand(const FontChange& change, ScFontDesc* target, MRoot* root)
    : change(change), target(target), saved(target ? *target : ScFontDesc()), root(root)
{
}

void ScWriteGlobalFontCommand::collectObjects(CmLinkedList* nodes, CmLinkedList*)
{
    if (nodes && root)
        nodes->addLast(root);
}

void ScWriteGlobalFontCommand::execute()
{
    if (!target)
        return;
    int16_t font = FontChange::kKeep;
    change.applyTo(font, target->size, target->style, target->set);
    if (font != FontChange::kKeep) {
        const ScFontTable* table = getScoreFontTable();
        const char* name = table ? table->nameAt(font) : nullptr;
        target->takeFontName(name ? name : "");
    }
    ScTextSet::global().changed(1);
}

void ScWriteGlobalFontCommand::undo()
{
    if (!target)
        return;
    *target = saved;
    ScTextSet::global().changed(1);
}

int16_t ScoreFontCommands::globalFontOfKind(int16_t kind)
{
    switch (kind) {
    case kElBarnum: return 0;
    case kElSysName: return 1;
    case kElTuplet: return 3;
    case kElRehearsal: return 4;
    case kElRest: return 6;
    case kElEnding: return 7;
    case kElMarkerEvent: return 8;
    default: return -1;
    }
}

int16_t ScoreFontCommands::toggledStyle(int16_t style, int16_t bit)
{
    if (bit == -1)
        return 0;
    if (bit < 0 || bit > 15)
        return style;
    const auto mask = uint16_t(1u << bit);
    uint16_t group = mask;
    for (int16_t g : kStyleGroups)
        if (uint16_t(g) & mask)
            group = uint16_t(g);
    const auto was = uint16_t(style);
    return int16_t((was & ~group) | (~was & mask));
}

bool ScoreFontCommands::applyChange(ScoreFrame& frame, FontChange& change)
{
    Score* score = frame.getScore();
    if (!score)
        return false;
    // A text that no element shows takes the change too; only a change nothing took becomes
    // the default.
    const bool texts = changeTextEvents(frame, *score, change);
    const bool globals = changeGlobalFonts(frame, *score, change);
    const bool own = changeOwnTextRecords(frame, *score, change);
    frame.commitCommands();
    if (change.anyChanged())
        frame.invalidate(ScRect{change.area.left, change.area.top, change.area.right, change.area.bottom});
    return texts || globals || own;
}

namespace {

// One value (the change's field and the default's) changed on the selection, or else made
// the default of new texts.
bool changeOrDefault(ScoreFrame& frame, int16_t FontChange::*field, int16_t ScoreTextDefaults::*fallback,
                     int16_t value)
{
    FontChange change;
    change.*field = value;
    if (ScoreFontCommands::applyChange(frame, change))
        return true;
    ScoreTextDefaults::global().*fallback = value;
    return false;
}

} // namespace

bool ScoreFontCommands::setFontFace(ScoreFrame& frame, int16_t fontId)
{
    return changeOrDefault(frame, &FontChange::fontId, &ScoreTextDefaults::fontId, fontId);
}

bool ScoreFontCommands::setFontSize(ScoreFrame& frame, int16_t size)
{
    return changeOrDefault(frame, &FontChange::size, &ScoreTextDefaults::size, size);
}

bool ScoreFontCommands::toggleFontStyle(ScoreFrame& frame, int16_t bit)
{
    // The whole style word is set: replaceStyle stays on.
    return changeOrDefault(frame, &FontChange::style, &ScoreTextDefaults::style,
                           toggledStyle(ScoreTextDefaults::global().style, bit));
}

bool ScoreFontCommands::applyFontDescription(ScoreFrame& frame, const ScFontDesc& description)
{
    FontChange change;
    const ScFontTable* table = getScoreFontTable();
    const int32_t font = table ? table->indexOf(description.getFontName()) : -1;
    if (font >= 0)
        change.fontId = int16_t(font);
    change.size = description.size;
    change.style = description.style;
    change.extra = description.set;
    return applyChange(frame, change);
}

void registerScoreFontCommandClasses()
{
    registerClass<ScWriteGlobalFontCommand>(MCommand::classRecord(), &createDefaultInstance<ScWriteGlobalFontCommand>);
}

} // namespace lumetra
