#pragma once
// PAudioReplaceCommand: removes a number of frames of a clip at a position and inserts other
// audio (or silence) there; the sample editor's cut, delete, paste and insert silence.
// The frames field holds the frames inserted, the inserted-frames field the length change.

#include "audio/clips/PAudioCommand.h"
#include "foundation/text/CmStr.h"

#include <cstdint>

namespace lumetra {

class PAudioReplaceCommand : public PAudioCommand {
    LUMETRA_DECLARE_CLASS(PAudioReplaceCommand, PAudioCommand)
public:
    static constexpr int16_t kClassVersion = 0;

    PAudioReplaceCommand() = default;
    // Takes over the caller's reference to the inserted audio (none inserts silence).
    PAudioReplaceCommand(PAudioClip* clip, int32_t start, int32_t framesRemoved, int32_t framesInserted,
                         AudioCluster* inserted);
    PAudioReplaceCommand(const PAudioReplaceCommand& other);
    PAudioReplaceCommand& operator=(const PAudioReplaceCommand&) = delete;
    ~PAudioReplaceCommand() override;
    CmObject* clone() const override { return new PAudioReplaceCommand(*this); }

    void getName(CmStr& text) const override { text = name_; }
    void setName(const char* name) { name_ = name ? name : ""; }
    // The command's own name, empty while it has none.
    void getProcessName(CmStr& text) const override { text = name_; }
    // True when nothing is inserted, else only over valid inserted audio.
    bool canExecute() const override;

    void execute() override;
    void undo() override;
    void redo() override { execute(); }

    // The common part, the inserted audio (object), frames removed, the name.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    // The common attributes, "Inserted", "Frames removed" and "Name".
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

    AudioCluster* getInsertedAudio() const { return inserted_; }
    // The undo and the inserted audio.
    void collectAudio(std::vector<AudioCluster*>& audio) const override;
    int32_t getFramesRemoved() const { return removed_; }

private:
    void setInsertedAudio(AudioCluster* audio);

    AudioCluster* inserted_ = nullptr; // counted
    int32_t removed_ = 0;
    CmStr name_;
};

} // namespace lumetra
