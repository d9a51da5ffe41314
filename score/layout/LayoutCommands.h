#pragma once
// The undoable changes of a page layout. Each command names one marker or layout and holds
// one value: executing swaps the value with the target's (or applies a flag from the held
// state and keeps the opposite), so undo is the same run again. After every run the open
// score views hear "saved restored" (a replaced form: "form restored") and redraw.
//
// The marker commands keep the tree that owns their marker alive when they are given it,
// so an undo after the layout moved on to another tree changes an orphan, never freed memory.

#include "model/commands/MCommand.h"
#include "score/data/ScLayoutForm.h"
#include "score/layout/LayoutMarkerTree.h"
#include "score/layout/MLayout.h"
#include "score/layout/Xmarker.h"

#include <cstdint>
#include <utility>

namespace lumetra {


class LayoutCommand : public MCommand {
    LUMETRA_DECLARE_CLASS(LayoutCommand, MCommand)
public:
    static constexpr const char* kMoveBars = "Move Bars";
    static constexpr const char* kFormRestored = "form restored";
    static constexpr const char* kTreeAttribute = "LayoutMarkerTree";

    LayoutCommand(const LayoutCommand& other);
    ~LayoutCommand() override;

    // The layout's markers are not project nodes or events.
    void collectObjects(CmLinkedList*, CmLinkedList*) override {}
    void execute() override;
    void undo() override { execute(); }

    // The tree the target belongs to, retained (none releases it).
    void setOwner(LayoutMarkerTree* tree);
    LayoutMarkerTree* getOwner() const { return owner_; }

protected:
    LayoutCommand() = default;
    explicit LayoutCommand(LayoutMarkerTree* owner);
    // The change itself; false without a target (nothing is announced then).
    virtual bool apply() = 0;
    virtual void announce();

private:
    LayoutMarkerTree* owner_ = nullptr;
};

// x and width of a bar.
class XmarkerData : public LayoutCommand {
    LUMETRA_DECLARE_CLASS(XmarkerData, LayoutCommand)
public:
    XmarkerData() = default;
    XmarkerData(Xmarker* bar, float x, float width, LayoutMarkerTree* owner = nullptr);
    XmarkerData(const XmarkerData& other) = default;
    CmObject* clone() const override { return new XmarkerData(*this); }

    Xmarker* target = nullptr;
    float x = 0.0f;
    float width = 0.0f;

protected:
    bool apply() override;
};

// A system's indent.
class GStaffData : public LayoutCommand {
    LUMETRA_DECLARE_CLASS(GStaffData, LayoutCommand)
public:
    GStaffData() = default;
    GStaffData(GrandStaff* system, float indent, LayoutMarkerTree* owner = nullptr);
    GStaffData(const GStaffData& other) = default;
    CmObject* clone() const override { return new GStaffData(*this); }

    GrandStaff* target = nullptr;
    float indent = 0.0f;

protected:
    bool apply() override;
};

// A system's y.
class GStaffYData : public LayoutCommand {
    LUMETRA_DECLARE_CLASS(GStaffYData, LayoutCommand)
public:
    GStaffYData() = default;
    GStaffYData(GrandStaff* system, float y, LayoutMarkerTree* owner = nullptr);
    GStaffYData(const GStaffYData& other) = default;
    CmObject* clone() const override { return new GStaffYData(*this); }

    GrandStaff* target = nullptr;
    float y = 0.0f;

protected:
    bool apply() override;
};

// A staff marker's distance from the staff above.
class YmarkerData : public LayoutCommand {
    LUMETRA_DECLARE_CLASS(YmarkerData, LayoutCommand)
public:
    YmarkerData() = default;
    YmarkerData(Ymarker* staff, float y, LayoutMarkerTree* owner = nullptr);
    YmarkerData(const YmarkerData& other) = default;
    CmObject* clone() const override { return new YmarkerData(*this); }

    Ymarker* target = nullptr;
    float y = 0.0f;

protected:
    bool apply() override;
};

// Sets one flag of the target when the state is non-zero, clears it otherwise, then holds
// the opposite state: the state is always what the next run applies.
class LayoutFlagCommand : public LayoutCommand {
    LUMETRA_DECLARE_CLASS(LayoutFlagCommand, LayoutCommand)
public:
    int16_t state = 0;

protected:
    LayoutFlagCommand() = default;
    LayoutFlagCommand(int16_t state, LayoutMarkerTree* owner) : LayoutCommand(owner), state(state) {}
    LayoutFlagCommand(const LayoutFlagCommand& other) = default;
    bool apply() override;
    // The target's flag word, none without a target.
    virtual uint16_t* flagWord() const = 0;
    virtual uint16_t flagBit() const = 0;
};

// A toggle of one bit of a staff marker's or a system's flags.
template <class Target, uint16_t Bit>
class LayoutMarkerFlagCommand : public LayoutFlagCommand {
public:
    Target* target = nullptr;

protected:
    LayoutMarkerFlagCommand() = default;
    LayoutMarkerFlagCommand(Target* marker, int16_t state, LayoutMarkerTree* owner)
        : LayoutFlagCommand(state, owner), target(marker)
    {
    }
    LayoutMarkerFlagCommand(const LayoutMarkerFlagCommand& other) = default;
    uint16_t* flagWord() const override { return target ? &target->flags : nullptr; }
    uint16_t flagBit() const override { return Bit; }
};

#define LUMETRA_LAYOUT_FLAG_COMMAND(Name, Target, Bit)                                       \
    class Name : public LayoutMarkerFlagCommand<Target, Bit> {                               \
        LUMETRA_DECLARE_CLASS(Name, LayoutFlagCommand)                                       \
    public:                                                                                  \
        Name() = default;                                                                    \
        Name(Target* marker, int16_t state, LayoutMarkerTree* owner = nullptr)              \
            : LayoutMarkerFlagCommand(marker, state, owner)                                  \
        {                                                                                    \
        }                                                                                    \
        Name(const Name& other) = default;                                                   \
        CmObject* clone() const override { return new Name(*this); }                         \
    }

// The staff hidden on its system; the staff starting a bar-line group; the system's last and
// first staff breaking the group.
LUMETRA_LAYOUT_FLAG_COMMAND(HideYMarkerCommand, Ymarker, Ymarker::kHidden);
LUMETRA_LAYOUT_FLAG_COMMAND(BreakYMarkerCommand, Ymarker, Ymarker::kGroupStart);
LUMETRA_LAYOUT_FLAG_COMMAND(BreakLastGStaffCommand, GrandStaff, GrandStaff::kBreakLast);
LUMETRA_LAYOUT_FLAG_COMMAND(BreakFirstGStaffCommand, GrandStaff, GrandStaff::kBreakFirst);
#undef LUMETRA_LAYOUT_FLAG_COMMAND

// Swaps one of the layout's parts (its form, its tree) with the one held; the command holds
// a reference to the layout and to the part it keeps.
template <class Part, Part* MLayout::*Member>
class LayoutPartCommand : public LayoutCommand {
public:
    MLayout* getTarget() const { return target_; }
    Part* getPart() const { return part_; }

protected:
    LayoutPartCommand() = default;
    LayoutPartCommand(MLayout* layout, Part* part) : target_(retainIfHeld(layout)), part_(retainIfHeld(part)) {}
    LayoutPartCommand(const LayoutPartCommand& other)
        : LayoutCommand(other), target_(retainIfHeld(other.target_)), part_(retainIfHeld(other.part_))
    {
    }
    ~LayoutPartCommand() override
    {
        if (part_)
            part_->release();
        if (target_)
            target_->release();
    }
    bool apply() override
    {
        if (!target_)
            return false;
        std::swap(target_->*Member, part_);
        return true;
    }

private:
    template <class T>
    static T* retainIfHeld(T* object)
    {
        if (object)
            object->retain();
        return object;
    }
    MLayout* target_ = nullptr;
    Part* part_ = nullptr;
};

// The layout's form; the views hear "form restored".
class MReplaceLayoutCommand : public LayoutPartCommand<ScLayoutForm, &MLayout::form> {
    LUMETRA_DECLARE_CLASS(MReplaceLayoutCommand, LayoutCommand)
public:
    MReplaceLayoutCommand() = default;
    MReplaceLayoutCommand(MLayout* layout, ScLayoutForm* form) : LayoutPartCommand(layout, form) {}
    MReplaceLayoutCommand(const MReplaceLayoutCommand& other) = default;
    CmObject* clone() const override { return new MReplaceLayoutCommand(*this); }
    ScLayoutForm* getForm() const { return getPart(); }

protected:
    void announce() override;
};

// The layout's marker tree; the message names the tree installed.
class SaveLayoutXY : public LayoutPartCommand<LayoutMarkerTree, &MLayout::markerTree> {
    LUMETRA_DECLARE_CLASS(SaveLayoutXY, LayoutCommand)
public:
    SaveLayoutXY() = default;
    SaveLayoutXY(MLayout* layout, LayoutMarkerTree* tree) : LayoutPartCommand(layout, tree) {}
    SaveLayoutXY(const SaveLayoutXY& other) = default;
    CmObject* clone() const override { return new SaveLayoutXY(*this); }
    LayoutMarkerTree* getTree() const { return getPart(); }

protected:
    void announce() override;
};

// The layout's brace groups (its bracket and curly-brace masks), swapped whole.
class LayoutBraceGroups : public LayoutCommand {
    LUMETRA_DECLARE_CLASS(LayoutBraceGroups, LayoutCommand)
public:
    static constexpr const char* kName = "Braces";
    // What the layout's dependents hear after each run: the lines start with other braces.
    static constexpr int32_t kChangedHint = 0x4272; // 'Br'

    LayoutBraceGroups() = default;
    LayoutBraceGroups(MLayout* layout, const int32_t (&brackets)[MLayout::kSetWords],
                      const int32_t (&braces)[MLayout::kSetWords], bool namesBeside = false);
    LayoutBraceGroups(const LayoutBraceGroups& other);
    ~LayoutBraceGroups() override;
    CmObject* clone() const override { return new LayoutBraceGroups(*this); }
    MLayout* getTarget() const { return target_; }

    int32_t bracketMask[MLayout::kSetWords] = {};
    int32_t braceMask[MLayout::kSetWords] = {};
    // The layout's names-beside flag (MLayout::kNamesBeside), swapped with the masks.
    bool namesBeside = false;

protected:
    bool apply() override;
    void announce() override;

private:
    MLayout* target_ = nullptr; // retained
};

// One default distance of the layout's braces (0 the curly braces', 1 the brackets'),
// swapped with the layout's.
class LayoutBraceDistance : public LayoutCommand {
    LUMETRA_DECLARE_CLASS(LayoutBraceDistance, LayoutCommand)
public:
    static constexpr const char* kName = "Brace Distance";

    LayoutBraceDistance() = default;
    LayoutBraceDistance(MLayout* layout, int32_t kind, float distance);
    LayoutBraceDistance(const LayoutBraceDistance& other);
    ~LayoutBraceDistance() override;
    CmObject* clone() const override { return new LayoutBraceDistance(*this); }
    MLayout* getTarget() const { return target_; }

    int32_t kind = 0;
    float distance = 0.0f;

protected:
    bool apply() override;
    // The layout's dependents hear that the lines start with other braces.
    void announce() override;

private:
    MLayout* target_ = nullptr; // retained
};

void registerLayoutCommandClasses();

} // namespace lumetra
