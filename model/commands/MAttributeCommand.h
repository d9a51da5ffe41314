#pragma once
// Commands that change one property of an event or a node without moving it in time:
// priority, vertical value, mute, edit locks, name, colour, the node an event shows and
// time domains. Each stores the value it replaced, so that undo is the same run again.

#include "model/commands/MCommand.h"
#include "transport/TTimeDomain.h"

#include <string>

namespace lumetra {

class MPriorityCommand : public MEventCommand {
    LUMETRA_DECLARE_CLASS(MPriorityCommand, MCommand)
public:
    MPriorityCommand() = default;
    MPriorityCommand(MEvent* event, MDataNode* node, int32_t priority) : MEventCommand(event, node), priority_(priority) {}
    void execute() override;
    void undo() override { execute(); }
    bool unite(MCommand* next) override;

private:
    int32_t priority_ = 0;
};

class MVerticalCommand : public MEventCommand {
    LUMETRA_DECLARE_CLASS(MVerticalCommand, MCommand)
public:
    MVerticalCommand() = default;
    MVerticalCommand(MEvent* event, MDataNode* node, int32_t vertical) : MEventCommand(event, node), vertical_(vertical) {}
    void execute() override;
    void undo() override { execute(); }
    bool unite(MCommand* next) override;

private:
    int32_t vertical_ = 0;
};

// Undo gives every event back the state it had before, and a mute that finds the event
// in that state already changes nothing and is not recorded.
class MMuteCommand : public MEventCommand {
    LUMETRA_DECLARE_CLASS(MMuteCommand, MCommand)
public:
    MMuteCommand() = default;
    MMuteCommand(MEvent* event, MDataNode* node, bool mute) : MEventCommand(event, node), mute_(mute) {}
    void execute() override;
    void undo() override;

private:
    bool apply(bool mute);

    bool mute_ = false;
    bool before_ = false;
};

class MEditLockCommand : public MEventCommand {
    LUMETRA_DECLARE_CLASS(MEditLockCommand, MCommand)
public:
    // Mask bits.
    enum : int16_t { kPosition = 1, kSize = 2, kOther = 4 };

    MEditLockCommand() = default;
    MEditLockCommand(MEvent* event, MDataNode* node, int16_t lockMask) : MEventCommand(event, node), lockMask_(lockMask) {}
    void execute() override;
    void undo() override { execute(); }

    static int16_t getLockMask(const MEvent* event);

private:
    int16_t lockMask_ = 0;
};

// Applied, never recorded: a rename is not offered for undo (unless made undoable, below).
class MRenameCommand : public MEventCommand {
    LUMETRA_DECLARE_CLASS(MRenameCommand, MCommand)
public:
    MRenameCommand() { setFlag(kChanged, false); }
    MRenameCommand(MEvent* event, const char* name, MDataNode* node = nullptr);
    // A rename that a window offers as an edit of its own: kept for undo when the name
    // differs from the event's.
    static MRenameCommand* undoable(MEvent* event, const char* name, MDataNode* node = nullptr);
    void execute() override;
    void undo() override { execute(); }

private:
    std::string name_;
};

class MColorCommand : public MEventCommand {
    LUMETRA_DECLARE_CLASS(MColorCommand, MCommand)
public:
    static constexpr int16_t kNoColor = kOwnFlag1;
    static constexpr int16_t kIndexed = kOwnFlag2;
    // The attribute ids, first character in the lowest byte.
    static constexpr uint32_t kIndexId = 0x62726146;  // "Farb"
    static constexpr uint32_t kDirectId = 0x726C6F43; // "Colr"

    MColorCommand() = default;
    // A negative index removes the colour.
    MColorCommand(MEvent* event, int32_t colorIndex, MDataNode* node = nullptr);
    // A colour of its own (0xRRGGBB) rather than one of the project's event colours.
    static MColorCommand* makeDirect(MEvent* event, uint32_t rgb, MDataNode* node = nullptr);
    void execute() override;
    void undo() override { execute(); }

private:
    int32_t colorIndex_ = -1;
    uint32_t colorValue_ = 0;
};

class MSetNodeCommand : public MCommand {
    LUMETRA_DECLARE_CLASS(MSetNodeCommand, MCommand)
public:
    MSetNodeCommand() = default;
    // Takes over the caller's reference to the data node.
    MSetNodeCommand(MEvent* event, MDataNode* container, MDataNode* dataNode)
        : event_(event), container_(container), dataNode_(dataNode)
    {
    }
    ~MSetNodeCommand() override;
    void collectObjects(CmLinkedList* nodes, CmLinkedList* events) override;
    void execute() override;
    void undo() override { execute(); }

private:
    MEvent* event_ = nullptr;
    MDataNode* container_ = nullptr;
    MDataNode* dataNode_ = nullptr;
};

class MNodeDomainCommand : public MCommand {
    LUMETRA_DECLARE_CLASS(MNodeDomainCommand, MCommand)
public:
    MNodeDomainCommand() = default;
    MNodeDomainCommand(MDataNode* node, const TTimeDomain& domain) : node_(node), domain_(domain) {}
    void collectObjects(CmLinkedList* nodes, CmLinkedList* events) override;
    void execute() override;
    void undo() override { execute(); }

private:
    MDataNode* node_ = nullptr;
    TTimeDomain domain_;
};

class MEventDomainCommand : public MCommand {
    LUMETRA_DECLARE_CLASS(MEventDomainCommand, MCommand)
public:
    MEventDomainCommand() = default;
    MEventDomainCommand(MEvent* event, const TTimeDomain& domain) : event_(event), domain_(domain) {}
    void collectObjects(CmLinkedList* nodes, CmLinkedList* events) override;
    void execute() override;
    void undo() override { execute(); }

private:
    MEvent* event_ = nullptr;
    TTimeDomain domain_;
};

void registerAttributeCommandClasses();

} // namespace lumetra
