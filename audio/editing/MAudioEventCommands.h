#pragma once
// Undoable changes of one property of an audio event or clip: the event's snap point, the
// clip it plays, its description and volume, and a clip's name in the pool. Each execute
// swaps the stored value with the present one, so undo and redo run it again; a command
// that changed nothing clears its changed flag and is not kept.

#include "foundation/text/CmStr.h"
#include "model/commands/MCommand.h"

namespace lumetra {

class GTreeEntry;
class MAudioEvent;
class PAudioClip;

class MSnapPointCommand : public MEventCommand {
    LUMETRA_DECLARE_CLASS(MSnapPointCommand, MCommand)
public:
    MSnapPointCommand() = default;
    // The position is a clip position, as the event stores its snap point.
    MSnapPointCommand(MAudioEvent* event, MDataNode* node, double position);
    CmObject* clone() const override { return new MSnapPointCommand(*this); }
    void execute() override;
    void undo() override { execute(); }
    bool unite(MCommand* next) override;
    double getPosition() const { return position_; }

private:
    double position_ = 0.0;
};

// Puts another clip on the event (a processed copy, say), fitted to the new clip's length.
// With kAddToPool (the creators set it with kOwns) the new clip also joins the pool, as the
// next version of the clips over the same file, in the folder of the clip it replaces, and
// leaves the pool again on undo.
class MAudioClipReplaceCommand : public MEventCommand {
    LUMETRA_DECLARE_CLASS(MAudioClipReplaceCommand, MCommand)
public:
    static constexpr int16_t kAddToPool = 0x80;
    static constexpr int16_t kCreatorFlags = kOwns | kAddToPool; // 129

    MAudioClipReplaceCommand() = default;
    // Takes over the caller's reference to the clip.
    MAudioClipReplaceCommand(MAudioEvent* event, MDataNode* node, PAudioClip* clip);
    // The copy holds the clip with a reference of its own.
    MAudioClipReplaceCommand(const MAudioClipReplaceCommand& other);
    ~MAudioClipReplaceCommand() override;
    CmObject* clone() const override { return new MAudioClipReplaceCommand(*this); }

    void collectObjects(CmLinkedList* nodes, CmLinkedList* events) override;
    void execute() override;
    void undo() override { execute(); }

    // The clip to put on the event next (after execute the one taken off).
    PAudioClip* getOtherClip() const { return other_; }
    double getOtherOffset() const { return otherOffset_; }
    double getOtherLength() const { return otherLength_; }

private:
    PAudioClip* other_ = nullptr; // counted
    GTreeEntry* folder_ = nullptr;
    double otherOffset_ = 0.0;
    double otherLength_ = 0.0;
};

// Renames a clip through its pool; a clip outside any pool keeps its name.
class MAudioClipRenameCommand : public MCommand {
    LUMETRA_DECLARE_CLASS(MAudioClipRenameCommand, MCommand)
public:
    MAudioClipRenameCommand() = default;
    MAudioClipRenameCommand(PAudioClip* clip, const char* name) : clip_(clip), name_(name ? name : "") {}
    CmObject* clone() const override { return new MAudioClipRenameCommand(*this); }

    void collectObjects(CmLinkedList* nodes, CmLinkedList* events) override;
    void execute() override;
    void undo() override { execute(); }
    const CmStr& getStoredName() const { return name_; }

private:
    PAudioClip* clip_ = nullptr;
    CmStr name_;
};

// The event's description (a take's name). Kept for undo when the text differs.
class MAEDescriptionCommand : public MEventCommand {
    LUMETRA_DECLARE_CLASS(MAEDescriptionCommand, MCommand)
public:
    MAEDescriptionCommand() = default;
    MAEDescriptionCommand(MAudioEvent* event, MDataNode* node, const char* description);
    CmObject* clone() const override { return new MAEDescriptionCommand(*this); }
    void execute() override;
    void undo() override { execute(); }

private:
    CmStr description_;
};

class MAudioVolumeCommand : public MEventCommand {
    LUMETRA_DECLARE_CLASS(MAudioVolumeCommand, MCommand)
public:
    MAudioVolumeCommand() = default;
    MAudioVolumeCommand(MAudioEvent* event, MDataNode* node, double volume);
    CmObject* clone() const override { return new MAudioVolumeCommand(*this); }
    void execute() override;
    void undo() override { execute(); }
    bool unite(MCommand* next) override;
    float getVolume() const { return volume_; }

private:
    float volume_ = 1.0f;
};

void registerAudioEventCommandClasses();

} // namespace lumetra
