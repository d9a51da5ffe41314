/*
 * Swaps a stretch of a clip's audio for another that may differ in length, and swaps it back on
 * undo. Execute keeps a copy of the frames about to go, removes them and inserts the new ones at
 * the same start; undo works in reverse, taking out the inserted frames before the old ones
 * return. Both report each length change with its sign, then the net change, and notify the clip
 * last. The undo audio of the base class and the inserted audio held here let the command run back
 * and forth, and the archive and attribute methods carry the inserted audio along with the removed
 * count and the name.
 */
#include "audio/editing/PAudioReplaceCommand.h"

#include "audio/clips/PAudioClip.h"
#include "audio/editing/AudioCommandSupport.h"
#include "audio/files/streams/AudioCluster.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "persistence/attributes/FAttributes.h"

#include <memory>

namespace lumetra {

using namespace audiocommand;

PAudioReplaceCommand::PAudioReplaceCommand(PAudioClip* clip, int32_t start, int32_t framesRemoved,
                                           int32_t framesInserted, AudioCluster* inserted)
    : PAudioCommand(clip, start, framesInserted), inserted_(inserted), removed_(framesRemoved)
{
}

// The copy gets its own clone of the inserted audio, so the two commands release separate
// references.
PAudioReplaceCommand::PAudioReplaceCommand(const PAudioReplaceCommand& other)
    : PAudioCommand(other), removed_(other.removed_), name_(other.name_)
{
    if (other.inserted_)
        inserted_ = static_cast<AudioCluster*>(other.inserted_->clone());
}

PAudioReplaceCommand::~PAudioReplaceCommand() { setInsertedAudio(nullptr); }

void PAudioReplaceCommand::collectAudio(std::vector<AudioCluster*>& audio) const
{
    PAudioCommand::collectAudio(audio);
    if (inserted_)
        audio.push_back(inserted_);
}

// Gives back the old reference and takes over the new one without a retain. A caller with a
// borrowed pointer must retain it first.
void PAudioReplaceCommand::setInsertedAudio(AudioCluster* audio)
{
    if (inserted_)
        inserted_->release();
    inserted_ = audio;
}

bool PAudioReplaceCommand::canExecute() const
{
    return frames_ == 0 || (inserted_ && inserted_->isValid());
}

void PAudioReplaceCommand::execute()
{
    setBusy(clip_, true);
    AudioCluster* audio = clip_ ? clip_->getAudio() : nullptr;
    if (removed_ > 0) {
        // A new command drops undo audio it may carry, so the copy is taken from the clip as it is
        // now. In any other state an existing copy is kept, and a redo does not copy again.
        if (state_ == kNew)
            setUndoAudio(nullptr);
        if (!undo_)
            setUndoAudio(copyForHistory(clip_, start_, removed_));
        // Must follow the copy above, as these frames leave the clip here.
        if (audio)
            audio->removeRange(start_, removed_);
        lengthChanged(clip_, start_, -int64_t(removed_));
    }
    if (frames_ > 0) {
        if (audio)
            audio->insertRange(start_, frames_, inserted_);
        lengthChanged(clip_, start_, frames_);
    }
    // The net growth: 100 frames removed and 250 inserted give 150, for which undo reports -150.
    setInsertedFrames(frames_ - removed_);
    notifyClipChanged(*this);
}

void PAudioReplaceCommand::undo()
{
    // A command read with its clip may be held only by its history entry, which the undo
    // removes: it keeps itself alive until it returns.
    retain();
    setBusy(clip_, true);
    AudioCluster* audio = clip_ ? clip_->getAudio() : nullptr;
    // The inserted frames go first, so that start_ marks the gap where the old ones belong.
    if (frames_ > 0) {
        if (audio)
            audio->removeRange(start_, frames_);
        lengthChanged(clip_, start_, -int64_t(frames_));
    }
    if (removed_ > 0) {
        if (audio) {
            if (undo_ && undo_->isValid()) {
                audio->insertRange(start_, removed_, undo_);
            } else {
                // Without the copy the frames come back from the unprocessed file.
                std::unique_ptr<AudioCluster, void (*)(AudioCluster*)> source(
                    unprocessedFrom(clip_, start_), [](AudioCluster* c) { if (c) c->release(); });
                audio->insertRange(start_, removed_, source.get());
            }
        }
        lengthChanged(clip_, start_, removed_);
    }
    setInsertedFrames(removed_ - frames_);
    notifyClipChanged(*this);
    // No member may be touched after this, since it can be the last reference.
    release();
}

bool PAudioReplaceCommand::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    // The order must match read, and the chain stops at the first failure. An empty name is stored
    // as a null string, which read turns back into an empty one.
    return PAudioCommand::write(archive) && archive.writeObject(inserted_, true) && stream->writeInt32(removed_) &&
           stream->writeCString(name_.isEmpty() ? nullptr : name_.block());
}

bool PAudioReplaceCommand::read(FArchive& archive)
{
    if (!PAudioCommand::read(archive))
        return false;
    FByteStream* stream = archive.getStream();
    CmObject* inserted = archive.readObject("AudioCluster", true);
    // An object of another class is dropped and the command goes on without inserted audio; the
    // read does not fail for it.
    if (inserted && !inserted->isA("AudioCluster")) {
        inserted->release();
        inserted = nullptr;
    }
    setInsertedAudio(static_cast<AudioCluster*>(inserted));
    if (!stream->readInt32(removed_))
        return false;
    std::unique_ptr<char[]> name(stream->readCString());
    name_ = name ? name.get() : "";
    return archive.getError() == kArchiveNoError;
}

bool PAudioReplaceCommand::saveAttributes(FAttributes& attributes)
{
    if (!PAudioCommand::saveAttributes(attributes))
        return false;
    if (inserted_)
        attributes.setObject("Inserted", inserted_);
    return attributes.setInt("Frames removed", removed_) && attributes.setString("Name", name_, true);
}

bool PAudioReplaceCommand::loadAttributes(FAttributes& attributes)
{
    if (!PAudioCommand::loadAttributes(attributes))
        return false;
    CmObject* inserted = attributes.getObject("Inserted", "AudioCluster");
    // Supplies the reference that setInsertedAudio takes over.
    if (inserted)
        inserted->retain();
    setInsertedAudio(static_cast<AudioCluster*>(inserted));
    attributes.getInt32("Frames removed", removed_);
    CmStr name;
    attributes.getString("Name", name);
    name_ = name;
    return true;
}

void registerAudioReplaceCommandClasses()
{
    registerClass<PAudioReplaceCommand>(PAudioCommand::classRecord(), &createDefaultInstance<PAudioReplaceCommand>,
                                        PAudioReplaceCommand::kClassVersion);
}

} // namespace lumetra
