/*
 * Each command keeps a single value or part, and apply() exchanges it with what its marker or
 * layout holds. execute() runs apply() and then announce(), but announces only when apply()
 * returned true, so the announce() overrides can rely on a target being there. A bar at x 25 with
 * a command holding 40 ends at 40 while the command keeps 25, and the next run reverses that.
 * Marker targets are bare pointers that stay valid through the retained owner tree, whereas
 * commands on a whole layout retain the layout itself.
 */
#include "score/layout/LayoutCommands.h"

#include "foundation/object/FClass.h"
#include "score/data/ScAttrib.h"
#include "score/data/ScLayoutForm.h"
#include "score/data/ScoreViews.h"
#include "score/layout/LayoutMarkerTree.h"
#include "score/layout/MLayout.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace lumetra {

// --- LayoutCommand ---------------------------------------------------------------------------

LayoutCommand::LayoutCommand(LayoutMarkerTree* owner) : owner_(retainIfSet(owner)) {}

// The copy takes its own reference to the tree, because both destructors release one.
LayoutCommand::LayoutCommand(const LayoutCommand& other) : MCommand(other), owner_(retainIfSet(other.owner_)) {}

LayoutCommand::~LayoutCommand() { releaseIfSet(owner_); }

void LayoutCommand::setOwner(LayoutMarkerTree* tree)
{
    // The new tree is retained before the old one is released: if both are the same tree and this
    // command holds its last reference, the other order would free it.
    retainIfSet(tree);
    releaseIfSet(owner_);
    owner_ = tree;
}

void LayoutCommand::execute()
{
    // A swap of equal values still announces: the views redraw from the layout either way.
    if (apply())
        announce();
}

void LayoutCommand::announce() { ScoreViews::broadcast(ScoreViews::kSavedRestored); }

// --- the swaps -------------------------------------------------------------------------------

XmarkerData::XmarkerData(Xmarker* bar, float x, float width, LayoutMarkerTree* owner)
    : LayoutCommand(owner), target(bar), x(x), width(width)
{
}

bool XmarkerData::apply()
{
    // A default-constructed command has no target; returning false keeps execute() from
    // announcing.
    if (!target)
        return false;
    // Both values go in one run, so undo brings back the position together with the width that
    // belonged to it.
    std::swap(target->x, x);
    std::swap(target->width, width);
    return true;
}

GStaffData::GStaffData(GrandStaff* system, float indent, LayoutMarkerTree* owner)
    : LayoutCommand(owner), target(system), indent(indent)
{
}

bool GStaffData::apply()
{
    if (!target)
        return false;
    std::swap(target->indent, indent);
    return true;
}

GStaffYData::GStaffYData(GrandStaff* system, float y, LayoutMarkerTree* owner) : LayoutCommand(owner), target(system), y(y)
{
}

bool GStaffYData::apply()
{
    if (!target)
        return false;
    std::swap(target->y, y);
    return true;
}

YmarkerData::YmarkerData(Ymarker* staff, float y, LayoutMarkerTree* owner) : LayoutCommand(owner), target(staff), y(y) {}

bool YmarkerData::apply()
{
    if (!target)
        return false;
    std::swap(target->y, y);
    return true;
}

// --- the toggles -----------------------------------------------------------------------------

bool LayoutFlagCommand::apply()
{
    // With bit 4 and a word of 1, state 1 makes the word 5 and leaves state 0, and the next run
    // brings back 1. The former word is not kept, so two runs cancel out only when the first
    // really changed the bit.
    uint16_t* word = flagWord();
    if (!word)
        return false;
    *word = state != 0 ? uint16_t(*word | flagBit()) : uint16_t(*word & ~flagBit());
    state = state == 0 ? 1 : 0;
    return true;
}

// --- the layout's form and tree --------------------------------------------------------------

void MReplaceLayoutCommand::announce() { ScoreViews::broadcast(kFormRestored); }

LayoutBraceGroups::LayoutBraceGroups(MLayout* layout, const int32_t (&brackets)[MLayout::kSetWords],
                                     const int32_t (&braces)[MLayout::kSetWords], bool namesBeside)
    : namesBeside(namesBeside), target_(layout)
{
    // The layout is retained here and not through the owner tree, which this constructor leaves
    // unset.
    if (target_)
        target_->retain();
    // The parameters are references to arrays of exactly kSetWords words, so these copies cannot
    // run past the masks.
    std::copy(std::begin(brackets), std::end(brackets), bracketMask);
    std::copy(std::begin(braces), std::end(braces), braceMask);
}

LayoutBraceGroups::LayoutBraceGroups(const LayoutBraceGroups& other)
    : LayoutCommand(other), namesBeside(other.namesBeside), target_(other.target_)
{
    if (target_)
        target_->retain();
    std::copy(std::begin(other.bracketMask), std::end(other.bracketMask), bracketMask);
    std::copy(std::begin(other.braceMask), std::end(other.braceMask), braceMask);
}

LayoutBraceGroups::~LayoutBraceGroups()
{
    if (target_)
        target_->release();
}

void LayoutBraceGroups::announce()
{
    LayoutCommand::announce();
    // No null check is needed, since execute() gets here only after apply() found a target.
    target_->changed(kChangedHint);
}

bool LayoutBraceGroups::apply()
{
    if (!target_)
        return false;
    // The words are exchanged in place, so the command holds the layout's former masks afterwards.
    std::swap_ranges(std::begin(bracketMask), std::end(bracketMask), target_->bracketMask);
    std::swap_ranges(std::begin(braceMask), std::end(braceMask), target_->braceMask);
    // This word carries other flags as well; only the kNamesBeside bit may change here.
    int16_t& flags = target_->pageValues[6];
    // The held flag is saved first because the next line overwrites it with the layout's. Held
    // true against a layout with the bit clear sets the bit and leaves false for undo.
    const bool held = namesBeside;
    namesBeside = (flags & MLayout::kNamesBeside) != 0;
    flags = int16_t(held ? flags | MLayout::kNamesBeside : flags & ~MLayout::kNamesBeside);
    return true;
}

// A kind other than 0 becomes 1, which keeps it a valid index into the two distances.
LayoutBraceDistance::LayoutBraceDistance(MLayout* layout, int32_t kind, float distance)
    : kind(kind == 0 ? 0 : 1), distance(distance), target_(layout)
{
    if (target_)
        target_->retain();
}

LayoutBraceDistance::LayoutBraceDistance(const LayoutBraceDistance& other)
    : LayoutCommand(other), kind(other.kind), distance(other.distance), target_(other.target_)
{
    if (target_)
        target_->retain();
}

LayoutBraceDistance::~LayoutBraceDistance()
{
    if (target_)
        target_->release();
}

void LayoutBraceDistance::announce()
{
    LayoutCommand::announce();
    target_->changed(LayoutBraceGroups::kChangedHint);
}

bool LayoutBraceDistance::apply()
{
    // NaN, infinities and values beyond the limit in either direction are refused before the swap,
    // so they neither reach the layout nor cause a message.
    if (!target_ || !std::isfinite(distance) || std::fabs(distance) > MLayout::kMaxBraceDistance)
        return false;
    // kind is a public member that can change after construction, so it is folded to 0 or 1 again.
    std::swap(distance, target_->braceDistances[kind == 0 ? 0 : 1]);
    return true;
}

void SaveLayoutXY::announce()
{
    // This runs after the swap, so the layout's markerTree is already the new one and getPart()
    // gives the former.
    ScoreViews::broadcast(ScoreViews::kSavedRestored, kTreeAttribute, getTarget() ? getTarget()->markerTree : nullptr);
}

void registerLayoutCommandClasses()
{
    // Abstract classes get no factory, since they cannot be instantiated. The flag toggles name
    // LayoutFlagCommand as their parent, and the part commands name LayoutCommand, because the
    // templates between them have no class record.
    registerClass<LayoutCommand>(MCommand::classRecord(), nullptr);
    registerClass<XmarkerData>(LayoutCommand::classRecord(), &createDefaultInstance<XmarkerData>);
    registerClass<GStaffData>(LayoutCommand::classRecord(), &createDefaultInstance<GStaffData>);
    registerClass<GStaffYData>(LayoutCommand::classRecord(), &createDefaultInstance<GStaffYData>);
    registerClass<YmarkerData>(LayoutCommand::classRecord(), &createDefaultInstance<YmarkerData>);
    registerClass<LayoutFlagCommand>(LayoutCommand::classRecord(), nullptr);
    registerClass<LayoutBraceGroups>(LayoutCommand::classRecord(), &createDefaultInstance<LayoutBraceGroups>);
    registerClass<LayoutBraceDistance>(LayoutCommand::classRecord(), &createDefaultInstance<LayoutBraceDistance>);
    registerClass<HideYMarkerCommand>(LayoutFlagCommand::classRecord(), &createDefaultInstance<HideYMarkerCommand>);
    registerClass<BreakYMarkerCommand>(LayoutFlagCommand::classRecord(), &createDefaultInstance<BreakYMarkerCommand>);
    registerClass<BreakLastGStaffCommand>(LayoutFlagCommand::classRecord(), &createDefaultInstance<BreakLastGStaffCommand>);
    registerClass<BreakFirstGStaffCommand>(LayoutFlagCommand::classRecord(), &createDefaultInstance<BreakFirstGStaffCommand>);
    registerClass<MReplaceLayoutCommand>(LayoutCommand::classRecord(), &createDefaultInstance<MReplaceLayoutCommand>);
    registerClass<SaveLayoutXY>(LayoutCommand::classRecord(), &createDefaultInstance<SaveLayoutXY>);
}

} // namespace lumetra
