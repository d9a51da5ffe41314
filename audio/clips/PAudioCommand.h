#pragma once
// PAudioCommand: the root of the undoable commands that change the audio of one clip.
// It keeps the audio it overwrote (so that undo can put it back) and is stored with the
// clip as one entry of the clip's edit history, so the history survives save and reopen.
// The concrete process and replace commands derive from it in the editing library.

#include "model/commands/MCommand.h"

#include <cstdint>
#include <vector>

namespace lumetra {

class AudioCluster;
class CmStr;
class FArchive;
class FAttributes;
class PAudioClip;

class PAudioCommand : public MCommand {
    LUMETRA_DECLARE_CLASS(PAudioCommand, MCommand)
public:
    static constexpr int16_t kClassVersion = 0;

    PAudioCommand() = default;
    PAudioCommand(PAudioClip* clip, int32_t start, int32_t frames);
    // The copy shares the clip and owns a clone of the undo audio.
    PAudioCommand(const PAudioCommand& other);
    PAudioCommand& operator=(const PAudioCommand&) = delete;
    ~PAudioCommand() override;

    // The clip as the one affected node; no events.
    void collectObjects(CmLinkedList* nodes, CmLinkedList* events) override;

    virtual void setClip(PAudioClip* clip) { clip_ = clip; }
    // The text naming the change; empty here.
    virtual void getName(CmStr& text) const;
    // The name of the process the command stands for; empty but for a replace command.
    virtual void getProcessName(CmStr& text) const;
    // Back to state new, without the audio kept for undo: the next execution captures
    // the audio afresh.
    virtual void dropUndoData();
    // Whether the command can run again (reconstruction replays it).
    virtual bool canExecute() const = 0;
    // The history window's title of the entry; the name for every variant here.
    virtual bool getTitle(int32_t variant, CmStr& text) const;
    // Every audio the command keeps to undo or redo itself (the undo audio here): what
    // names these files must stay while the history holds the command.
    virtual void collectAudio(std::vector<AudioCluster*>& audio) const;

    // Clip (a reference to an object written elsewhere), undo audio (or none), then
    // start, frames and inserted frames as int32. The in-place flag is not stored.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    // "Clip", "Undo", "Start Frame", "Frames", "Inserted Frames" and "In Place".
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

    PAudioClip* getClip() const { return clip_; }
    AudioCluster* getUndoAudio() const { return undo_; }
    // Takes over the caller's reference.
    void setUndoAudio(AudioCluster* audio);
    int32_t getStart() const { return start_; }
    int32_t getFrames() const { return frames_; }
    // The range's new length minus its old length.
    int32_t getInsertedFrames() const { return inserted_; }
    // The change overwrote audio without moving what follows: its length change moves
    // no position.
    bool isInPlace() const { return inPlace_; }
    // The length change that moves what follows: 0 for an in-place change.
    int32_t getPositionChange() const { return inPlace_ ? 0 : inserted_; }

    void setStart(int32_t start) { start_ = start; }
    void setFrames(int32_t frames) { frames_ = frames; }
    void setInsertedFrames(int32_t frames) { inserted_ = frames; }
    void setInPlace(bool inPlace) { inPlace_ = inPlace; }

protected:
    PAudioClip* clip_ = nullptr;   // not counted: the pool owns the clip
    AudioCluster* undo_ = nullptr; // counted
    int32_t start_ = 0;
    int32_t frames_ = 0;
    int32_t inserted_ = 0;
    bool inPlace_ = false;
};

} // namespace lumetra
