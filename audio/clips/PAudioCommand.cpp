/*
 * Carries the state shared by commands that change one clip: an uncounted clip pointer, one
 * counted undo audio and the frame numbers of the change. Once constructed, a command replaces its
 * undo audio only through setUndoAudio, which read, loadAttributes, dropUndoData and the
 * destructor all use, so the reference count stays balanced in one place. The state is stored in
 * two forms, as an ordered archive stream and as named attributes.
 */
#include "audio/clips/PAudioCommand.h"

#include "audio/clips/PAudioClip.h"
#include "audio/files/streams/AudioCluster.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/text/CmString.h"
#include "persistence/attributes/FAttributes.h"

namespace lumetra {

PAudioCommand::PAudioCommand(PAudioClip* clip, int32_t start, int32_t frames)
    : clip_(clip), start_(start), frames_(frames)
{
}

// Each copy releases its undo audio in its own destructor, so it needs a separate object and not
// the same pointer.
PAudioCommand::PAudioCommand(const PAudioCommand& other)
    : MCommand(other), clip_(other.clip_), start_(other.start_), frames_(other.frames_),
      inserted_(other.inserted_), inPlace_(other.inPlace_)
{
    if (other.undo_)
        undo_ = static_cast<AudioCluster*>(other.undo_->clone());
}

PAudioCommand::~PAudioCommand() { setUndoAudio(nullptr); }

void PAudioCommand::setUndoAudio(AudioCluster* audio)
{
    // Takes no reference of its own, so the caller must hand one over: read passes on the one from
    // readObject, while loadAttributes retains first. Null just drops the old audio.
    if (undo_)
        undo_->release();
    undo_ = audio;
}

void PAudioCommand::collectObjects(CmLinkedList* nodes, CmLinkedList*)
{
    // Either list may be null; the filters in PEventActionFilter.cpp ask for just one of the two.
    if (nodes && clip_)
        nodes->addLast(clip_);
}

void PAudioCommand::getName(CmStr& text) const { text = ""; }

void PAudioCommand::getProcessName(CmStr& text) const { text = ""; }

void PAudioCommand::dropUndoData()
{
    // PAudioClip::reconstruct calls this on each command before it replays the first one.
    setState(kNew);
    setUndoAudio(nullptr);
}

bool PAudioCommand::getTitle(int32_t, CmStr& text) const
{
    getName(text);
    return true;
}

void PAudioCommand::collectAudio(std::vector<AudioCluster*>& audio) const
{
    if (undo_)
        audio.push_back(undo_);
}

bool PAudioCommand::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    // Stops at the first failure. read takes the values back in exactly this order, so the two
    // must change together.
    return stream && archive.writeObject(clip_, true) && archive.writeObject(undo_, true) &&
           stream->writeInt32(start_) && stream->writeInt32(frames_) && stream->writeInt32(inserted_);
}

bool PAudioCommand::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream)
        return false;
    // The clip is the one whose history is being read; anything else it names is not
    // this command's to keep (the clip sets itself once its history is read).
    CmObject* clip = archive.readObject("PAudioClip", true);
    clip_ = clip && archive.isBeingRead(clip) ? static_cast<PAudioClip*>(clip) : nullptr;
    // clip_ is not counted, so the reference from readObject is let go whether or not the clip was
    // accepted.
    if (clip)
        clip->release();
    CmObject* undo = archive.readObject("AudioCluster", true);
    // An object of another type counts as no undo audio; reading goes on with the three numbers
    // behind it.
    if (undo && !undo->isA("AudioCluster")) {
        undo->release();
        undo = nullptr;
    }
    setUndoAudio(static_cast<AudioCluster*>(undo));
    // The stream holds no such flag, so a reused command must not keep its old one.
    inPlace_ = false;
    return stream->readInt32(start_) && stream->readInt32(frames_) && stream->readInt32(inserted_) &&
           archive.getError() == kArchiveNoError;
}

bool PAudioCommand::saveAttributes(FAttributes& attributes)
{
    if (clip_)
        attributes.setObject("Clip", clip_);
    if (undo_)
        attributes.setObject("Undo", undo_);
    return attributes.setInt("Start Frame", start_) && attributes.setInt("Frames", frames_) &&
           attributes.setInt("Inserted Frames", inserted_) && attributes.setInt("In Place", inPlace_ ? 1 : 0);
}

bool PAudioCommand::loadAttributes(FAttributes& attributes)
{
    clip_ = static_cast<PAudioClip*>(attributes.getObject("Clip", "PAudioClip"));
    CmObject* undo = attributes.getObject("Undo", "AudioCluster");
    // setUndoAudio will release this reference later, so it has to be added here.
    if (undo)
        undo->retain();
    setUndoAudio(static_cast<AudioCluster*>(undo));
    int32_t inPlace = 0;
    attributes.getInt32("Start Frame", start_);
    attributes.getInt32("Frames", frames_);
    attributes.getInt32("Inserted Frames", inserted_);
    attributes.getInt32("In Place", inPlace);
    inPlace_ = inPlace != 0;
    return true;
}

void registerAudioCommandClasses()
{
    // No factory is given, because canExecute is pure virtual and the class cannot be instantiated
    // itself.
    registerClass<PAudioCommand>(MCommand::classRecord(), nullptr, PAudioCommand::kClassVersion);
}

} // namespace lumetra
