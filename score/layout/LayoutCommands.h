#pragma once
// The undoable changes of a page layout. Each command names one marker or layout and holds
// one value: executing swaps the value with the target's (or applies a flag from the held
// state and keeps the opposite), so undo is the same run again. After every run the open
// score views hear "saved restored" (a replaced form: "form restored") and redraw.
//
// The marker commands keep the tree that owns their marker alive when they are given it,
// so an undo after the layout moved on to another tree changes an orphan, never freed memory.

#include "model/commands/MCommand.h"

#include <cstdint>

namespace lumetra {

class GrandStaff;
class LayoutMarkerTree;
class MLayout;
class ScLayoutForm;
class Xmarker;
class Ymarker;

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

class HideYMarkerCommand : public LayoutFlagCommand {
    LUMETRA_DECLARE_CLASS(HideYMarkerCommand, LayoutFlagCommand)
public:
    HideYMarkerCommand() = default;
    HideYMarkerCommand(Ymarker* staff, int16_t state, LayoutMarkerTree* owner = nullptr)
        : LayoutFlagCommand(state, owner), target(staff)
    {
    }
    HideYMarkerCommand(const HideYMarkerCommand& other) = default;
    CmObject* clone() const override { return new HideYMarkerCommand(*this); }
    Ymarker* target = nullptr;

protected:
    uint16_t* flagWord() const override;
    uint16_t flagBit() const override;
};

class BreakYMarkerCommand : public LayoutFlagCommand {
    LUMETRA_DECLARE_CLASS(BreakYMarkerCommand, LayoutFlagCommand)
public:
    BreakYMarkerCommand() = default;
    BreakYMarkerCommand(Ymarker* staff, int16_t state, LayoutMarkerTree* owner = nullptr)
        : LayoutFlagCommand(state, owner), target(staff)
    {
    }
    BreakYMarkerCommand(const BreakYMarkerCommand& other) = default;
    CmObject* clone() const override { return new BreakYMarkerCommand(*this); }
    Ymarker* target = nullptr;

protected:
    uint16_t* flagWord() const override;
    uint16_t flagBit() const override;
};

class BreakLastGStaffCommand : public LayoutFlagCommand {
    LUMETRA_DECLARE_CLASS(BreakLastGStaffCommand, LayoutFlagCommand)
public:
    BreakLastGStaffCommand() = default;
    BreakLastGStaffCommand(GrandStaff* system, int16_t state, LayoutMarkerTree* owner = nullptr)
        : LayoutFlagCommand(state, owner), target(system)
    {
    }
    BreakLastGStaffCommand(const BreakLastGStaffCommand& other) = default;
    CmObject* clone() const override { return new BreakLastGStaffCommand(*this); }
    GrandStaff* target = nullptr;

protected:
    uint16_t* flagWord() const override;
    uint16_t flagBit() const override;
};

class BreakFirstGStaffCommand : public LayoutFlagCommand {
    LUMETRA_DECLARE_CLASS(BreakFirstGStaffCommand, LayoutFlagCommand)
public:
    BreakFirstGStaffCommand() = default;
    BreakFirstGStaffCommand(GrandStaff* system, int16_t state, LayoutMarkerTree* owner = nullptr)
        : LayoutFlagCommand(state, owner), target(system)
    {
    }
    BreakFirstGStaffCommand(const BreakFirstGStaffCommand& other) = default;
    CmObject* clone() const override { return new BreakFirstGStaffCommand(*this); }
    GrandStaff* target = nullptr;

protected:
    uint16_t* flagWord() const override;
    uint16_t flagBit() const override;
};

// Swaps the layout's form with the one held (one reference each way).
class MReplaceLayoutCommand : public LayoutCommand {
    LUMETRA_DECLARE_CLASS(MReplaceLayoutCommand, LayoutCommand)
public:
    MReplaceLayoutCommand() = default;
    // Takes a reference of its own to the form and to the layout.
    MReplaceLayoutCommand(MLayout* layout, ScLayoutForm* form);
    MReplaceLayoutCommand(const MReplaceLayoutCommand& other);
    ~MReplaceLayoutCommand() override;
    CmObject* clone() const override { return new MReplaceLayoutCommand(*this); }

    MLayout* getTarget() const { return target_; }
    ScLayoutForm* getForm() const { return form_; }

protected:
    bool apply() override;
    void announce() override;

private:
    MLayout* target_ = nullptr;
    ScLayoutForm* form_ = nullptr;
};

// Swaps the layout's marker tree with the one held; the message names the tree installed.
class SaveLayoutXY : public LayoutCommand {
    LUMETRA_DECLARE_CLASS(SaveLayoutXY, LayoutCommand)
public:
    SaveLayoutXY() = default;
    // Takes a reference of its own to the tree and to the layout.
    SaveLayoutXY(MLayout* layout, LayoutMarkerTree* tree);
    SaveLayoutXY(const SaveLayoutXY& other);
    ~SaveLayoutXY() override;
    CmObject* clone() const override { return new SaveLayoutXY(*this); }

    MLayout* getTarget() const { return target_; }
    LayoutMarkerTree* getTree() const { return tree_; }

protected:
    bool apply() override;
    void announce() override;

private:
    MLayout* target_ = nullptr;
    LayoutMarkerTree* tree_ = nullptr;
};

void registerLayoutCommandClasses();

} // namespace lumetra
