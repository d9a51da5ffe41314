/*
 * Implements the audio clip, a media item that ties together an AudioCluster, an optional waveform
 * image, a list of events such as markers and hitpoints, and a history of edit commands. The
 * constructors, the two load paths and setStream() install the audio; the time domain, markers and
 * image are then derived from it. Changes are collected as flags and ranges before listeners are
 * told. In this code the image is attached and detached through one pair of helpers, which keeps
 * its reference and its dependency on the clip in step.
 */
#include "audio/clips/PAudioClip.h"

#include "audio/clips/PAudioCommand.h"
#include "audio/clips/PEventActionFilter.h"
#include "audio/files/formats/AiffRexData.h"
#include "audio/files/streams/AudioCluster.h"
#include "audio/files/streams/AudioFile.h"
#include "audio/images/AudioImage.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/text/CmString.h"
#include "framework/GActionProcessor.h"
#include "framework/GApplicationHooks.h"
#include "model/MMarkerEvent.h"
#include "model/MRoot.h"
#include "model/PPool.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/files/FFileType.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "persistence/streams/FStream.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace lumetra {

namespace {

// These strings are lookup keys, so respelling one makes values stored under the old spelling
// unreachable. The threshold, tempo and RexData keys belong to the clip's own attributes;
// RexAttribute, the broadcast, info and origin keys are looked up on the audio file.
constexpr const char* kThresholdKey = "HPThreshold";
constexpr const char* kLoopTempoKey = "LoopTempo";
constexpr const char* kRexDataKey = "RexData";
constexpr const char* kRexAttribute = "RexAttribute";
constexpr const char* kBroadcastAttribute = "Broadcast Attributes";
constexpr const char* kInfoStringAttribute = "Info String Attribute";
constexpr const char* kOriginAttribute = "Origin Time Attribute";
constexpr const char* kImageFolderName = "Images";
constexpr const char* kEditHistoryKey = "Edit History";

// The pointer sits inside a function so that it is ready even if a maker is installed during
// static initialisation. It stays null until then, and createWindow() gives no window.
PAudioClip::HistoryWindowMaker& historyWindowMaker()
{
    static PAudioClip::HistoryWindowMaker maker = nullptr;
    return maker;
}

// Compares the class name itself, so a derived class is refused where isA() would accept it. A
// null object gives false.
bool isExactly(const CmObject* object, const char* className)
{
    return object && std::strcmp(object->getClassName(), className) == 0;
}

} // namespace

// --- Construction ------------------------------------------------------------------------

PAudioClip::PAudioClip() { history_.setOwnershipMode(CmContainer::kModeOwned); }

PAudioClip::PAudioClip(FNPath* path) : PMediaDescriptor(path)
{
    history_.setOwnershipMode(CmContainer::kModeOwned);
    audio_ = new AudioCluster(path);
    // The 44100 rate is provisional: takeFileState() replaces it with the file's rate when there
    // is a single audio file.
    MDataNode::setDomain(TTimeDomain(kDomainSamples, 44100.0));
    takeFileState();
}

// A null stream is allowed and gives a clip without audio, whose length, rate and channel count
// read as 0.
PAudioClip::PAudioClip(AudioStream* stream) : PMediaDescriptor(stream ? stream->getPath() : nullptr)
{
    history_.setOwnershipMode(CmContainer::kModeOwned);
    if (!stream)
        return;
    audio_ = new AudioCluster(stream);
    MDataNode::setDomain(TTimeDomain(kDomainSamples, stream->getSampleRate()));
    takeFileState();
}

// The audio is cloned and the image is rebuilt over that clone from the other's image data. The
// edit history starts empty, since its commands point at the clip they were made for.
PAudioClip::PAudioClip(const PAudioClip& other) : PMediaDescriptor(other), PAudioMedia(other)
{
    history_.setOwnershipMode(CmContainer::kModeOwned);
    if (other.audio_) {
        audio_ = static_cast<AudioCluster*>(other.audio_->clone());
        MDataNode::setDomain(TTimeDomain(kDomainSamples, audio_->getSampleRate()));
        if (other.image_)
            holdImage(new PAudioImage(audio_, other.image_, 0, -1));
    }
}

// Audio comes from the stream if one is given, otherwise from a range of the source. If neither
// yields any, the clip stays without audio and without an image.
PAudioClip::PAudioClip(PAudioClip* source, int64_t first, int64_t count, AudioStream* stream)
    : PMediaDescriptor(stream ? stream->getPath() : (source ? source->getFile(0) : nullptr))
{
    history_.setOwnershipMode(CmContainer::kModeOwned);
    if (stream) {
        audio_ = isExactly(stream, "AudioCluster") ? static_cast<AudioCluster*>(stream) : new AudioCluster(stream);
        // A cluster passed in is shared with the caller and needs a reference of our own. One made
        // by new already carries it.
        if (audio_ == stream)
            audio_->retain();
    } else if (source && source->audio_) {
        // For a source of 1000 frames, first 200 and count 300 copy just that range, and the image
        // below covers 200 to 500. A request for 0 and 1000 skips the copy and falls to the full
        // clone, as does a copyRange() that returns null.
        if (first != 0 || count != source->getLength())
            audio_ = source->audio_->copyRange(first, count);
        if (!audio_)
            audio_ = static_cast<AudioCluster*>(source->audio_->clone());
    }
    if (!audio_)
        return;
    MDataNode::setDomain(TTimeDomain(kDomainSamples, audio_->getSampleRate()));
    holdImage(new PAudioImage(audio_, source ? source->image_ : nullptr, first, first + count));
}

PAudioClip::~PAudioClip()
{
    // The image goes first because it was built over the cluster released next.
    dropImage();
    if (audio_)
        audio_->release();
    audio_ = nullptr;
    // Commands live on in undo actions: none may keep pointing at a clip that is gone.
    CmLinkedListIterator it(history_);
    // Only commands that still name this clip are cut loose; one already handed to another clip
    // keeps it. This has to happen before the list is emptied, as the entries are the way to reach
    // the commands.
    while (!it.isDone())
        if (PAudioCommand* command = static_cast<PAudioEditData*>(it.next())->getCommand(); command && command->getClip() == this)
            command->setClip(nullptr);
    history_.removeAll();
}

// The markers and the origin time of a new clip's first file, and its rate.
void PAudioClip::takeFileState()
{
    AudioFile* file = getFirstAudioFile();
    if (!file)
        return;
    // Needs audio_ in place, because a loop from the file is checked against the clip's length.
    reloadMarkers();
    double origin = 0.0;
    // An origin that is not a finite number says nothing about where the take began.
    if (file->getFloatAttribute(kOriginAttribute, origin) && std::isfinite(origin))
        PMediaDescriptor::setOriginTime(origin);
    MDataNode::setDomain(TTimeDomain(kDomainSamples, file->getSampleRate()));
}

// --- Images held ---------------------------------------------------------------------------

void PAudioClip::holdImage(PAudioImage* image)
{
    // Takes over the caller's reference and adds none. Passing the image already held therefore
    // gives the surplus reference back, and passing null just drops the present image.
    if (image == image_) {
        if (image)
            image->release();
        return;
    }
    dropImage();
    image_ = image;
    if (image_)
        image_->addDependent(this);
}

void PAudioClip::dropImage()
{
    if (!image_)
        return;
    // Work on the image is stopped while the clip still holds its reference, since the release
    // below may be the last one.
    image_->stop();
    image_->removeDependent(this);
    image_->release();
    image_ = nullptr;
}

// --- CmObject ------------------------------------------------------------------------------

bool PAudioClip::isEqual(const CmObject* other) const
{
    if (!PMediaDescriptor::isEqual(other) || !other->isA("PAudioClip"))
        return false;
    const AudioCluster* theirs = static_cast<const PAudioClip*>(other)->audio_;
    // Two clips that both lack audio count as equal here; if just one lacks it, they differ.
    if (!audio_ || !theirs)
        return audio_ == theirs;
    return audio_->isEqual(theirs);
}

void PAudioClip::didChange()
{
    PMediaDescriptor::didChange();
    // The batch has been reported, so the next event change starts with no remembered event.
    changingEvent_ = nullptr;
}

void PAudioClip::update(CmObject* sender, int32_t hint)
{
    (void)hint;
    // Messages from senders other than the held image are ignored, among them an image that has
    // been replaced.
    if (!sender || sender != image_)
        return;
    growRangeToLength(false);
    setChangeFlags(kChangedWaveform);
    changed(1);
    // writeImageCache() refuses whole-file clips, so only the image of an assembled clip gives the
    // pool something new to save.
    if (PPool* pool = getOwner(); pool && audio_ && !audio_->isWholeFile())
        pool->setModified();
}

bool PAudioClip::write(FArchive& archive)
{
    // The order of base, cluster and history is the stored layout, and read() follows the same
    // sequence.
    if (!PMediaDescriptor::write(archive) || !archive.writeSharedObject(audio_))
        return false;
    return history_.writeElements(archive) && archive.getError() == kArchiveNoError;
}

bool PAudioClip::read(FArchive& archive)
{
    // A clip whose events did not read is refused, never kept without them.
    if (!PMediaDescriptor::read(archive))
        return false;
    CmObject* audio = archive.readSharedObject("AudioCluster");
    // An object of another class cannot be held as a cluster. It is released and the clip goes on
    // without audio.
    if (audio && !isExactly(audio, "AudioCluster")) {
        audio->release();
        audio = nullptr;
    }
    if (audio_)
        audio_->release();
    audio_ = static_cast<AudioCluster*>(audio);
    // Version 0 stored one more path at this place. It is read only to move the archive past it,
    // then dropped.
    if (archive.getStoredClassVersion("PAudioClip") == 0) {
        if (CmObject* path = archive.readObject("FNPath", true))
            path->release();
    }
    // A new clip's history is empty; a clip read again lets go of what it had.
    history_.removeAll();
    history_.readElements(archive);
    adoptReadHistory(history_.getOwnershipMode());
    // Only version 2 kept the threshold and the REX data inline, in this order. A negative
    // threshold means none was set, which matches the -1.0 that getHitpointThreshold() gives for a
    // missing attribute.
    if (archive.getStoredClassVersion("PAudioClip") == 2) {
        float threshold = 0.0f;
        FByteStream* stream = archive.getStream();
        if (!stream || !stream->readFloat(threshold))
            threshold = 0.0f;
        CmObject* rex = archive.readObject("AiffRexData", true);
        if (threshold >= 0.0f)
            setHitpointThreshold(threshold);
        // With kOwned the attribute takes the object over; an object of any other class must be
        // released here instead.
        if (rex && rex->isA("AiffRexData"))
            setAttribute(kRexDataKey, rex, kOwned, false);
        else if (rex)
            rex->release();
    }
    if (audio_)
        MDataNode::setDomain(TTimeDomain(kDomainSamples, audio_->getSampleRate()));
    return true;
}

bool PAudioClip::saveAttributes(FAttributes& attributes)
{
    if (!PMediaDescriptor::saveAttributes(attributes))
        return false;
    if (audio_)
        attributes.setObject("Cluster", audio_);
    // Commands are appended under one key in history order, and loadAttributes() rebuilds the list
    // in the order it receives them. Entries without a command are left out.
    CmLinkedListIterator it(history_);
    while (!it.isDone())
        if (PAudioCommand* command = static_cast<PAudioEditData*>(it.next())->getCommand())
            attributes.appendObject(kEditHistoryKey, command);
    return true;
}

bool PAudioClip::loadAttributes(FAttributes& attributes)
{
    PMediaDescriptor::loadAttributes(attributes);
    CmObject* audio = attributes.getObject("Cluster", "AudioCluster");
    // A missing or differently typed cluster ends the load before audio_ and the history are
    // touched, so those keep what they had.
    if (!audio || !isExactly(audio, "AudioCluster"))
        return false;
    // Retained before the old cluster is released, because both may be the same object.
    audio->retain();
    if (audio_)
        audio_->release();
    audio_ = static_cast<AudioCluster*>(audio);
    history_.removeAll();
    history_.setOwnershipMode(CmContainer::kModeOwned);
    // A stored list hands each command out with a reference of ours; the object list of
    // a tree filled in memory only lends them.
    CmObject* stored = attributes.getObject(kEditHistoryKey);
    const bool handsOut = stored && stored->isA("CmLinkedList");
    // A stream or a sub-tree under the key comes with a reference of its own.
    if (stored && (stored->isA("FMemoryStream") || stored->isA("FAttributes")))
        stored->release();
    while (CmObject* object = attributes.getNextObject(kEditHistoryKey)) {
        if (object->isA("PAudioCommand")) {
            auto* command = static_cast<PAudioCommand*>(object);
            // Each command has to be pointed at this clip before it joins the history, since the
            // destructor and later edits go by that link.
            command->setClip(this);
            history_.addLast(new PAudioEditData(command));
        }
        if (handsOut)
            object->release();
    }
    // Runs once the whole list is in place.
    updateEditPositions();
    MDataNode::setDomain(TTimeDomain(kDomainSamples, audio_->getSampleRate()));
    return true;
}

CmObject* PAudioClip::createWindow(int32_t kind)
{
    // Only kind 2 is answered here, and only after a maker has been installed.
    if (kind != 2 || !historyWindowMaker())
        return nullptr;
    return historyWindowMaker()(this);
}

void PAudioClip::installHistoryWindowMaker(HistoryWindowMaker maker) { historyWindowMaker() = maker; }

// REX data in the file outranks REX data set on the clip, so a clip with both shows "RexFile".
const char* PAudioClip::getIconName() const
{
    AudioFile* file = getFirstAudioFile();
    if (file && file->getObjectAttribute(kRexAttribute))
        return "RexFile";
    if (getAttribute(kRexDataKey))
        return "SliceFile";
    return "AudioClip";
}

// Nothing has to be built or freed here; the pair gives the start-up and shutdown hooks registered
// below something that succeeds.
bool PAudioClip::createIcons() { return true; }
bool PAudioClip::releaseIcons() { return true; }

// --- Time and change tracking --------------------------------------------------------------

void PAudioClip::refreshDomain() const
{
    // A project's rate wins over the audio's: a 44100 file in a 48000 project is measured at
    // 48000. If the project has no usable rate the audio is not asked instead, and the domain
    // stays as it was.
    double rate = 0.0;
    if (MRoot* root = getRoot())
        rate = root->getSampleRate();
    else if (audio_)
        rate = audio_->getSampleRate();
    // Written as a negation so that a rate that is not a number is turned away along with zero and
    // negative ones.
    if (!(rate > 0.0))
        return;
    const TTimeDomain wanted(kDomainSamples, rate);
    // The cast lets the const getter bring the stored domain up to date. It is set only when it
    // differs, so plain queries do not keep replacing it.
    if (!MDataNode::getDomain().isSameDomain(wanted))
        const_cast<PAudioClip*>(this)->MDataNode::setDomain(wanted);
}

// Refreshed on each query, so a new project rate is picked up without the clip being told. The
// reference points at the clip's stored domain, which a later query may change.
const TTimeDomain& PAudioClip::getTimeDomain()
{
    refreshDomain();
    return MDataNode::getDomain();
}

const TTimeDomain& PAudioClip::getDomain() const
{
    refreshDomain();
    return MDataNode::getDomain();
}

void PAudioClip::addRangeOf(MEvent* event)
{
    if (!event)
        return;
    // Remembers the event while a batch concerns a single one. Example: A, then A again, leaves A;
    // a following B clears the pointer, and it stays null for the rest of the batch, even if A
    // comes back.
    if (!(getChangeFlags() & kChangedClipEvents))
        changingEvent_ = event;
    else if (changingEvent_ != event)
        changingEvent_ = nullptr;
    // Set after the test above, which reads the flag as "a batch is already open".
    setChangeFlags(kChangedClipEvents);
    MListNode::eventChanged(event, false);
}

void PAudioClip::flushRangeChange()
{
    if (getChangeFlags() & kChangedClipEvents)
        deferChanged(1);
}

void PAudioClip::notifyIfChanged()
{
    // Event changes are announced through the deferred route; other changes take the base class's
    // way.
    if (getChangeFlags() & kChangedClipEvents)
        flushRangeChange();
    else
        MListNode::notifyIfChanged();
}

bool PAudioClip::getRangeFrames(int64_t& first, int64_t& length) const
{
    double start = 0.0, end = 0.0;
    if (!MListNode::getChangedRange(start, end))
        return false;
    first = int64_t(start);
    // The start is cut to a whole frame and the length is rounded from there. A range of 10.6 to
    // 20.2 gives first 10 and length 10, from 10.7 cut down.
    length = int64_t(end - double(first) + 0.5);
    return true;
}

// Gives the range of the latest audio report, as a later report overwrites the earlier one.
// Without a pending audio change it returns false and leaves the arguments untouched.
bool PAudioClip::getChangedRange(int64_t& first, int64_t& count) const
{
    if (!(getChangeFlags() & (kChangedAudioLength | kChangedAudioRange)))
        return false;
    first = changedFirst_;
    count = changedCount_;
    return true;
}

void PAudioClip::growRangeToLength(bool setFlag)
{
    extendChangedRange(0.0, audio_ ? double(audio_->getLength()) : 0.0, setFlag);
}

// --- Audio ---------------------------------------------------------------------------------

int64_t PAudioClip::getLength() const { return audio_ ? audio_->getLength() : 0; }
// Zero stands for "no audio", so a caller that divides by the rate must check it first.
double PAudioClip::getSampleRate() const { return audio_ ? audio_->getSampleRate() : 0.0; }
int32_t PAudioClip::getBitsPerSample() const { return audio_ ? audio_->getBitsPerSample() : 0; }
int32_t PAudioClip::getNumChannels() const { return audio_ ? audio_->getNumChannels() : 0; }

// Null without audio or when the cluster names no single file, so callers have to test the result.
AudioFile* PAudioClip::getFirstAudioFile() const { return audio_ ? audio_->getSingleAudioFile() : nullptr; }

// Replaces the clip's audio. With keepContent the events stay and are rescaled if the rate
// differs; without it they are removed and the markers come from the new file. Passing the cluster
// already held changes nothing and returns false.
bool PAudioClip::setStream(AudioStream* stream, bool keepContent)
{
    if (stream == audio_)
        return false;
    // The stream may be a part of the audio that goes below (its own file, say).
    if (stream)
        stream->retain();
    clearEditHistory();
    // Done with the old length now and with the new one after the swap, so the reported range
    // covers whichever is longer.
    if (audio_)
        growRangeToLength(true);
    // Goes to the base class directly, because the clip's own setPath() would also repoint the old
    // audio and replace its image.
    if (stream)
        PMediaDescriptor::setPath(stream->getPath(), 0);
    bool sameRate = false;
    float ratio = 1.0f;
    if (keepContent && audio_ && stream) {
        // New rate over old: going from 48000 to 96000 gives 2, and a marker at frame 1000 moves
        // to 2000 in changeRate(). When the content is not kept, sameRate stays false and the old
        // image is not reused.
        ratio = float(stream->getSampleRate()) / float(audio_->getSampleRate());
        sameRate = ratio == 1.0f;
    } else {
        // A plain list accessor: this one writes no loop back into the old file.
        auto* accessor = new MListAccessor(this, kUnlocked);
        accessor->first();
        while (MEvent* event = accessor->current()) {
            accessor->remove(event);
            event->release();
        }
        accessor->release();
        setChangeFlags(kChangedClipEvents);
    }
    const bool hadAudio = audio_ != nullptr;
    if (audio_) {
        audio_->setDetached(true);
        audio_->release();
        audio_ = nullptr;
    }
    // A stream that is neither class exactly leaves the clip without audio, which the lines below
    // allow for.
    if (isExactly(stream, "AudioCluster")) {
        audio_ = static_cast<AudioCluster*>(stream);
        audio_->retain();
    } else if (isExactly(stream, "AudioFile")) {
        audio_ = new AudioCluster(stream);
    }
    if (audio_)
        growRangeToLength(true);
    // Either branch needs the new audio in place: the markers are read from its file, and the
    // rescaling concerns positions in it.
    if (!keepContent)
        reloadMarkers();
    else if (hadAudio && stream && !sameRate)
        changeRate(ratio);
    if (image_) {
        PAudioImage* next = nullptr;
        // At an unchanged rate the next image is built from the present one, so it must exist
        // before dropImage() lets that go. A clip that had no image gets none here.
        if (audio_)
            next = sameRate ? new PAudioImage(audio_, image_, 0, -1) : createStoredImage(nullptr);
        dropImage();
        holdImage(next);
    }
    setChangeFlags(kChangedAudio | kChangedAudioRange);
    // Set again from the audio really installed, since the stream given may not have been taken;
    // the path is then null.
    PMediaDescriptor::setPath(audio_ ? audio_->getPath() : nullptr, 0);
    if (stream)
        stream->release();
    changed(1);
    return true;
}

bool PAudioClip::setLength(int64_t frames) { return audio_ && frames >= 0 && audio_->setLength(frames); }

bool PAudioClip::hasEdits() const { return audio_ && history_.getCount() > 0; }

bool PAudioClip::isFormatSupported() const
{
    // A clip without a single file counts as supported, as there is no one format to object to.
    AudioFile* file = getFirstAudioFile();
    // The engine's disk streaming reads plain PCM only.
    return !file || (file->canDecode() && !file->hasFileFlag(AudioFile::kCompressed));
}

bool PAudioClip::audioChanged(int64_t first, int64_t count)
{
    if (count == 0)
        return false;
    setChangeFlags(kChangedAudioRange);
    changedFirst_ = first;
    changedCount_ = count;
    // With no image there is nothing to rebuild, which counts as success; otherwise the result is
    // the image's answer to the request.
    return image_ ? image_->requestBuild(first, count) : true;
}

bool PAudioClip::audioLengthChanged(int64_t first, int64_t count)
{
    if (count == 0)
        return false;
    // A replacement reports its removal and its insertion within one change: the length
    // changes by their sum.
    const bool pending = (getChangeFlags() & kChangedAudioLength) != 0;
    // The pending state was read just before this line; afterwards the flag would always look set
    // and every count would be added to an old sum.
    setChangeFlags(kChangedAudioLength | kChangedAudioRange);
    changedFirst_ = first;
    changedCount_ = count;
    // Replacing 500 frames with 800 arrives as -500 and then 800, which leaves a length change of
    // 300. The first and count above keep only the second report.
    lengthChange_ = pending ? lengthChange_ + count : count;
    return image_ ? image_->requestShiftAndBuild(first, count) : true;
}

// --- Files ---------------------------------------------------------------------------------

FPath* PAudioClip::getFile(int32_t index) const
{
    if (index == 0)
        return PMediaDescriptor::getFile(0);
    // Index 0 is answered by the descriptor, so the main path is known even when the clip has no
    // audio.
    AudioFile* file = audio_ && index > 0 ? audio_->getAudioFileAt(index) : nullptr;
    return file ? file->getPath() : nullptr;
}

// Without audio the answer is still 1, standing for the descriptor's own path.
int32_t PAudioClip::getFileCount() const { return audio_ ? audio_->countAudioFiles() : 1; }

bool PAudioClip::isFileAvailable(int32_t index) const
{
    if (!audio_)
        return false;
    // Index -1 asks about all files at once: one absent file makes the answer false, and so does a
    // cluster without files.
    if (index == -1) {
        const int32_t count = audio_->countAudioFiles();
        for (int32_t i = 0; i < count; ++i)
            if (!isFileAvailable(i))
                return false;
        return count > 0 && audio_->isValid();
    }
    AudioFile* file = index >= 0 ? audio_->getAudioFileAt(index) : nullptr;
    if (!file)
        return false;
    // On disk now: a file's own validity answers from the header it read before.
    auto* path = dynamic_cast<FNPath*>(file->getPath());
    // Only an absolute path can pass; a relative one is refused before the disk is asked.
    return path && path->getFolder()[0] == '/' && FNFileSystem::getNativeFileSystem().exists(path) &&
           file->isValid();
}

bool PAudioClip::setPath(FPath* path, int32_t index)
{
    // For later files just that file's path changes, and the image and descriptor are left alone.
    // The result is true even if the index or the path did not fit.
    if (index > 0) {
        AudioFile* file = audio_ ? audio_->getAudioFileAt(index) : nullptr;
        if (file && dynamic_cast<FNPath*>(path))
            file->setPath(path);
        return true;
    }
    FPath* current = PMediaDescriptor::getFile(0);
    // An equal path is still handed to the descriptor, but the image stays and no change is
    // announced.
    if (path == current || (path && current && path->isEqual(current))) {
        PMediaDescriptor::setPath(path, 0);
        return true;
    }
    // The old path lives on until the image has followed it.
    FNPath* oldPath = dynamic_cast<FNPath*>(current);
    if (oldPath)
        oldPath->retain();
    if (audio_ && path && (!audio_->getPath() || !audio_->getPath()->isEqual(path)))
        audio_->setPath(path);
    PMediaDescriptor::setPath(path, 0);
    // A stored image needs a folder, which getImageFolder() finds through the pool or the project,
    // so one of them must be there.
    const bool mayStore = getOwner() || (getRoot() && oldPath);
    if (image_) {
        AudioImage* data = image_->getData();
        // Only the names are compared. Moving /a/take.wav to /b/take.wav keeps the image, while
        // changing to /a/take2.wav drops its peaks or replaces the image.
        const bool sameName = oldPath && path && std::strcmp(oldPath->getName(), path->getName()) == 0;
        if (!sameName) {
            if (data->getFlags() & AudioImage::kFollowsName) {
                data->dropPeaks();
            } else {
                dropImage();
                if (mayStore)
                    holdImage(createStoredImage(oldPath));
            }
        } else if (audio_ && audio_->isWholeFile() && (data->getFlags() & AudioImage::kInFile) &&
                   !data->isIncomplete()) {
            data->updateFileName();
        }
    } else if (mayStore) {
        holdImage(createStoredImage(oldPath));
    }
    if (oldPath)
        oldPath->release();
    setChangeFlags(kChangedWaveform);
    changed(1);
    return true;
}

bool PAudioClip::renameFile(const char* newName)
{
    if (!PMediaDescriptor::renameFile(newName))
        return false;
    if (audio_) {
        // The file may hold a path object separate from the descriptor's. If both share one
        // object, the base class has already renamed it and a second renaming is not needed.
        if (AudioFile* file = getFirstAudioFile(); file && file->getPath() != PMediaDescriptor::getFile(0))
            file->getPath()->setName(newName);
    }
    if (image_)
        image_->getData()->updateFileName();
    return true;
}

bool PAudioClip::deleteFiles()
{
    if (image_) {
        // The image file is removed first, while the image can still tell where it lies.
        FNPath* imageFile = image_->getData()->getFilePath();
        FNFileSystem& files = FNFileSystem::getNativeFileSystem();
        if (imageFile && files.exists(imageFile))
            files.removeFile(imageFile);
    }
    if (!audio_)
        return true;
    // If the audio cannot be deleted the descriptor keeps its path, so the clip still names its
    // file.
    if (!audio_->closeAndDelete())
        return false;
    PMediaDescriptor::setPath(nullptr, 0);
    return true;
}

void PAudioClip::setOwner(PPool* pool)
{
    if (pool != getOwner())
        PMediaDescriptor::setOwner(pool);
    // Joining a pool makes a project folder available, so a clip with a path but no image gets its
    // stored image now. This also runs when the pool is the same as before.
    if (!image_ && PMediaDescriptor::getFile(0) && getOwner())
        holdImage(createStoredImage(nullptr));
}

void PAudioClip::setOriginTime(double seconds)
{
    if (AudioFile* file = getFirstAudioFile()) {
        double stored = 0.0;
        // The file is written only if it already carries an origin and the value differs. A file
        // without one is left alone, and the new time is kept by the descriptor alone.
        if (file->getFloatAttribute(kOriginAttribute, stored) && stored != seconds) {
            file->setFloatAttribute(kOriginAttribute, seconds);
            file->flushHeader(false);
            getImage(false);
            if (image_ && (image_->getData()->getFlags() & AudioImage::kInFile))
                image_->getData()->save();
        }
    }
    PMediaDescriptor::setOriginTime(seconds);
}

// --- Recording -----------------------------------------------------------------------------

bool PAudioClip::isRecording() const { return audio_ && audio_->isRecording(); }

bool PAudioClip::isUsable() { return getFileStatus() == kStatusPresent && !isRecording(); }

// The cast is needed because isUsable() is not const.
bool PAudioClip::isReady() const { return const_cast<PAudioClip*>(this)->isUsable(); }

void PAudioClip::finishRecording()
{
    // The statuses are worked out again: the take's file is complete now.
    checkFiles();
    // Cleared before image work, since createStoredImage() will not open a stored image while the
    // clip counts as recording.
    if (audio_)
        audio_->setRecording(false);
    MRoot* root = getRoot();
    // A take whose rate differs from the project's gets the project's rate set on its file and
    // written to the header. No samples are converted here.
    if (root && audio_ && double(root->getSampleRate()) != audio_->getSampleRate()) {
        if (AudioFile* file = getFirstAudioFile()) {
            file->setSampleRate(root->getSampleRate());
            file->flushHeader(false);
        }
    }
    if (!image_)
        return;
    if (image_->hasRecordingBuilder()) {
        // If the builder that ran along with the recording completes, the waveform is ready and
        // only needs announcing. Otherwise the image is handed further work below.
        if (image_->finishRecordingBuilder()) {
            growRangeToLength(false);
            setChangeFlags(kChangedWaveform);
            changed(1);
            return;
        }
    }
    image_->postWork(2);
}

// --- Sample rate, attributes, texts --------------------------------------------------------

void PAudioClip::changeRate(float factor)
{
    // Undo actions recorded so far would replay against events that have moved, so the project's
    // processor is emptied before anything is rescaled, as is the clip's own history.
    if (MRoot* root = getRoot(); root && root->getActionProcessor())
        root->getActionProcessor()->clear();
    clearEditHistory();
    FMessage message("Clip Rate Changed");
    message.setDouble("Factor", factor);
    // The loop runs over a local vector, so a handler that changes the clip's set of users does
    // not disturb the iteration.
    const std::vector<MEvent*> users = getUserEvents();
    for (MEvent* user : users)
        user->handleMessage(&message);
    MAccessor* accessor = createAccessor(kWrite);
    if (!accessor)
        return;
    if (accessor->count() > 0)
        setChangeFlags(kChangedClipEvents);
    accessor->first();
    while (MEvent* event = accessor->next()) {
        // Positions are changed in place without reinserting: multiplying them all by the same
        // positive factor keeps their order. A length of 0, as hitpoints have, needs no scaling.
        event->setStart(double(factor) * event->getStart());
        if (event->getLength() > 0.0)
            event->setLength(double(factor) * event->getLength());
    }
    // setStart() bypassed the accessor's insert and remove, so it has noted no marker change and
    // writes no loop to the file when it closes.
    accessor->release();
}

void PAudioClip::setHitpointThreshold(double threshold) { getAttributes().setDouble(kThresholdKey, threshold); }

double PAudioClip::getHitpointThreshold() const
{
    double value = -1.0;
    // -1.0 means that no threshold is stored, and it lies below any level from 0 up.
    return getAttributes().getDouble(kThresholdKey, value) ? value : -1.0;
}

void PAudioClip::setLoopTempo(double tempo) { getAttributes().setDouble(kLoopTempoKey, tempo, true); }

double PAudioClip::getLoopTempo() const
{
    double value = 0.0;
    // 0.0 means that no tempo has been set.
    return getAttributes().getDouble(kLoopTempoKey, value) ? value : 0.0;
}

void PAudioClip::setRexData(CmObject* data)
{
    // The clip takes the object over, so the caller must not release it afterwards.
    setAttribute(kRexDataKey, data, kOwned, false);
    setChangeFlags(kChangedUsers);
    changed(1);
}

CmObject* PAudioClip::getRexData() const
{
    // Data set on the clip hides the file's own, the opposite of the order in getIconName(). The
    // result is lent, and may be null.
    if (CmObject* data = getAttribute(kRexDataKey))
        return data;
    AudioFile* file = getFirstAudioFile();
    return file ? file->getObjectAttribute(kRexAttribute) : nullptr;
}

bool PAudioClip::getInfoText(CmStr& text)
{
    char channels[32];
    const int32_t count = getNumChannels();
    if (count == 1)
        std::snprintf(channels, sizeof channels, "Mono");
    else if (count == 2)
        std::snprintf(channels, sizeof channels, "Stereo");
    else
        std::snprintf(channels, sizeof channels, "%d Channels", count);
    CmStr length;
    if (!getLengthText(length))
        length = "";
    char buffer[256];
    // A stereo file at 44100 Hz and 16 bits begins "44.100 kHz   16 bits   Stereo". Without audio
    // the line reads "0.000 kHz   0 bits   0 Channels".
    std::snprintf(buffer, sizeof buffer, "%.3f kHz   %d bits   %s   %s", getSampleRate() / 1000.0,
                  getBitsPerSample(), channels, length.text());
    text = buffer;
    return true;
}

bool PAudioClip::getFileTypeText(CmStr& text)
{
    AudioFile* file = getFirstAudioFile();
    if (!file || !file->getPath())
        return false;
    text = file->getFileType().getDescription();
    // REX data takes precedence over broadcast attributes, and both replace the plain type
    // description. A tempo of 120 reads "REX - 120.00 bpm".
    if (auto* rex = dynamic_cast<AiffRexData*>(file->getObjectAttribute(kRexAttribute))) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "REX - %3.2lf bpm", rex->tempo);
        text = buffer;
    } else if (file->getObjectAttribute(kBroadcastAttribute)) {
        text = "Broadcast Wave File";
    }
    return true;
}

// False means there is no comment to show; true does not promise that the text was changed.
bool PAudioClip::getComment(CmStr& text)
{
    AudioFile* file = getFirstAudioFile();
    if (!file)
        return false;
    // The broadcast attributes describe themselves by leaving the text as it is.
    if (file->getObjectAttribute(kBroadcastAttribute))
        return true;
    if (auto* info = dynamic_cast<CmString*>(file->getObjectAttribute(kInfoStringAttribute))) {
        text = info->text();
        return true;
    }
    return false;
}

// --- Waveform image ------------------------------------------------------------------------

FNPath* PAudioClip::getImageFolder(FNPath* folder)
{
    // The folder given wins, then the pool's project folder, then the project's working directory.
    // The images folder is created when it does not exist, so asking for it can write to the disk.
    // The caller releases the result.
    FNPath* base = folder;
    if (!base && getOwner())
        base = getOwner()->getProjectFolder();
    if (!base && getRoot())
        base = getRoot()->getWorkingDirectory();
    if (!base)
        return nullptr;
    auto* images = new FNPath(kImageFolderName, *base, kPathFolder);
    FNFileSystem& files = FNFileSystem::getNativeFileSystem();
    if (!files.folderExists(images) && !files.createFolder(images)) {
        images->release();
        return nullptr;
    }
    return images;
}

PAudioImage* PAudioClip::createStoredImage(FNPath* previousPath)
{
    // Stored images belong to clips that consist of one whole file with the audio present. Other
    // clips keep theirs through the image cache instead.
    if (!audio_ || !getFile(0) || !isFileAvailable(-1) || !audio_->isWholeFile())
        return nullptr;
    FNPath* folder = getImageFolder(nullptr);
    if (!folder)
        return nullptr;
    PAudioImage* image = nullptr;
    // A clip being recorded or marked as flattened skips the stored image and gets a fresh one
    // below.
    if (!isRecording() && !hasMediaFlag(kFlattened))
        image = PAudioImage::openStored(audio_, folder, previousPath);
    if (!image) {
        FNPath* file = AudioImage::makeFilePath(audio_, folder, nullptr);
        image = new PAudioImage(audio_, new AudioImage(audio_, file), 0);
        if (file)
            file->release();
    }
    folder->release();
    return image;
}

// The returned path is the caller's to release, as createStoredImage() does with the same kind of
// path.
FNPath* PAudioClip::getImageFilePath()
{
    FNPath* folder = getImageFolder(nullptr);
    if (!folder)
        return nullptr;
    FNPath* path = AudioImage::makeFilePath(audio_, folder, nullptr);
    folder->release();
    return path;
}

PAudioImage* PAudioClip::getImage(bool create)
{
    // Even without create, an assembled clip whose files are all there gets an image. For a
    // whole-file clip the result can be null, so callers test it.
    if (!image_ && audio_ && (create || (!audio_->isWholeFile() && isFileAvailable(-1))))
        holdImage(new PAudioImage(audio_, nullptr, 0));
    return image_;
}

bool PAudioClip::writeImageCache(FArchive& archive)
{
    // Refused for an image kept in memory only, an unfinished one, or a whole-file clip; nothing
    // has been written when this returns false.
    if (!image_ || (image_->getFlags() & PAudioImage::kMemoryOnly) || image_->getData()->isIncomplete() ||
        !audio_ || audio_->isWholeFile())
        return false;
    return image_->getData()->writeCache(archive);
}

bool PAudioClip::readImageCache(FArchive& archive)
{
    // The old image goes before anything is read, so a failed read still leaves the clip with the
    // new image made here.
    dropImage();
    holdImage(new PAudioImage(audio_, nullptr, 0));
    image_->getData()->readCache(archive);
    return archive.getError() == kArchiveNoError;
}

bool PAudioClip::writeCache(FByteStream& stream)
{
    // Only a stream derived from FStream can back the archive, so any other kind returns false
    // untouched.
    auto* file = dynamic_cast<FStream*>(&stream);
    if (!file)
        return false;
    FBinaryArchive archive(file, true);
    return writeImageCache(archive);
}

bool PAudioClip::readCache(FByteStream& stream)
{
    auto* file = dynamic_cast<FStream*>(&stream);
    if (!file)
        return false;
    FBinaryArchive archive(file, false);
    return readImageCache(archive);
}

// --- Edit history --------------------------------------------------------------------------

// --- PAudioMedia ---------------------------------------------------------------------------

AudioStream* PAudioClip::getAudioStream() const { return audio_; }

bool PAudioClip::canCopyWithoutConversion() const
{
    // A cut or assembled clip, a compressed file or one that cannot be decoded has to go through
    // conversion.
    return audio_ && audio_->isWholeFile() && getFirstAudioFile() && isFormatSupported();
}

// A nonzero flag keeps the clip's events, rescaled if needed; zero takes the markers from the new
// file.
bool PAudioClip::replaceFile(AudioFile* file, int32_t flag) { return file && setStream(file, flag != 0); }

bool PAudioClip::freezeEdits(int32_t flag, FPath* file, ProgressForwarder* progress)
{
    // A path that is not a native one becomes null here, and flatten() is called all the same.
    return flatten(flag, dynamic_cast<FNPath*>(file), progress);
}

// --- Registration --------------------------------------------------------------------------

namespace {

PMediaDescriptor* clipFromPath(FPath* path)
{
    auto* native = dynamic_cast<FNPath*>(path);
    return native ? new PAudioClip(native) : nullptr;
}

PMediaDescriptor* clipFromAudioFile(AudioFile* file) { return file ? new PAudioClip(file) : nullptr; }

} // namespace

void registerAudioClipClasses()
{
    // read() treats stored versions 0 and 2 specially, so a change to the stored layout needs a
    // new class version and a matching branch there.
    registerClass<PAudioClip>(PMediaDescriptor::classRecord(), &PAudioClip::create, PAudioClip::kClassVersion);
    registerClass<MAudioClipAccessor>(MListAccessor::classRecord(), &createDefaultInstance<MAudioClipAccessor>, 0);
    PPool::registerMediaClass("PAudioClip");
    // What a stored clip holds, so that a project's pool and its audio events read back.
    for (const char* held : {"PAudioEditData", "PAudioCommand", "PAudioProcessCommand", "PAudioReplaceCommand", "AudioCluster", "AClusterSegment", "AudioFile", "FAttributes",
                             "Attributes", "CmString"})
        PPool::registerMediaClass(held);
    // Lets clips be made from a path or an audio file by code that does not know this class. Both
    // functions return null for input they cannot use.
    registerAudioMediaFactory({&clipFromPath, &clipFromAudioFile});
    // Static objects, so the hooks are set up on the first call only and last until the program
    // ends.
    static FInitializer icons(&PAudioClip::createIcons, "PAudioClip", nullptr, FHookScope::kProgram);
    static FTerminator released(&PAudioClip::releaseIcons, "PAudioClip", FHookScope::kProgram);
}

} // namespace lumetra
