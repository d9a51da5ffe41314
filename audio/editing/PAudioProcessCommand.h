#pragma once
// PAudioProcessCommand: applies an offline process to a range of a clip as one undoable
// change. The process is kept live (retained) or, after loading, in its stored form: a
// memory stream of the model name as a stream string followed by the process as one object
// of the binary archive, turned back into a live process when first needed. Redo puts back a
// copy of the processed audio taken at the first undo, so the process runs once.

#include "audio/clips/PAudioCommand.h"

#include <cstdint>

namespace lumetra {

class FMemoryStream;
class PAudioProcess;

class PAudioProcessCommand : public PAudioCommand {
    LUMETRA_DECLARE_CLASS(PAudioProcessCommand, PAudioCommand)
public:
    static constexpr int16_t kClassVersion = 2;

    PAudioProcessCommand() = default;
    // Clip, start and frames from the process's source and range; the process is retained.
    explicit PAudioProcessCommand(PAudioProcess* process);
    PAudioProcessCommand(const PAudioProcessCommand& other);
    PAudioProcessCommand& operator=(const PAudioProcessCommand&) = delete;
    ~PAudioProcessCommand() override;
    CmObject* clone() const override { return new PAudioProcessCommand(*this); }

    // Also the live process's source.
    void setClip(PAudioClip* clip) override;
    // The live process's name, else the name at the head of the stored form, else empty.
    void getName(CmStr& text) const override;
    void dropUndoData() override;
    bool canExecute() const override;

    void execute() override;
    void undo() override;
    void redo() override;

    // The live process; a stored one is read back on first use (null when it cannot be).
    PAudioProcess* getProcess();
    bool hasLiveProcess() const;
    AudioCluster* getRedoAudio() const { return redo_; }
    // The undo and the redo audio.
    void collectAudio(std::vector<AudioCluster*>& audio) const override;

    // The common part, then the stored process as a memory stream body; versions 0 and 1
    // are read as they were stored.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    // The common attributes and "Process", the bytes of the stored form.
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

    // The stored form of a process: a new memory stream (one reference), or null.
    static FMemoryStream* storeProcess(PAudioProcess* process);
    // The process of a stored form (one reference), or null; only process classes are made.
    static PAudioProcess* readStoredProcess(FMemoryStream& stream);

private:
    void setProcessObject(CmObject* object);
    void setRedoAudio(AudioCluster* audio);
    // The stored form's option bit 1 decides whether a change it made stayed in place.
    void resolveInPlace();
    bool executeRun();

    AudioCluster* redo_ = nullptr; // counted
    CmObject* process_ = nullptr;  // counted: a PAudioProcess or its FMemoryStream
};

} // namespace lumetra
