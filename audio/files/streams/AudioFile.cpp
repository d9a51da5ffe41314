/*
 * Puts a common audio stream face on files of many formats, with the format-specific work done by
 * a handler picked from a registry. Setting or restoring a path selects the handler, and the first
 * question about the format opens the file briefly, lets the handler parse the header into the
 * shared fields, and closes it again. Opens are counted, so the handler opens on the first and
 * closes on the last. Setters and frame writes mark the header dirty, and closing or flushHeader
 * writes it back. Nested calls take the file's lock again on the same thread, so that lock must be
 * re-entrant.
 */
#include "audio/files/streams/AudioFile.h"

#include <mutex>

#include "audio/files/streams/AMetaHandler.h"
#include "audio/files/streams/AudioFileHandler.h"
#include "foundation/containers/CmContainer.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"

#include <cmath>
#include <cstdio>

namespace lumetra {

AudioFile::AudioFile() { attributes_.setOwnershipMode(CmContainer::kModeOwned); }

// The handler is chosen at once, but the header is parsed later, on the first open or format
// query.
AudioFile::AudioFile(FPath* path) : AudioStream(path)
{
    attributes_.setOwnershipMode(CmContainer::kModeOwned);
    chooseHandler();
}

AudioFile::~AudioFile()
{
    // Setting the count to 1 makes the single close below the last one, however many opens are
    // outstanding, so the handler really closes. The handler is then released before the file may
    // be removed from disk.
    if (openCount_ > 0) {
        openCount_ = 1;
        close();
    }
    releaseHandler();
    if (hasFileFlag(kDeleteOnDestroy) && !hasFileFlag(kOpenFailed) && getPath())
        FNFileSystem::getNativeFileSystem().removeFile(getPath());
}

void AudioFile::releaseHandler()
{
    // The member is cleared before release runs, so the file no longer points at the handler while
    // it is being let go.
    if (AudioFileHandler* handler = handler_) {
        handler_ = nullptr;
        handler->release();
    }
}

void AudioFile::detachHandler(AudioFileHandler* handler)
{
    // Compares first, so a call from a handler that has already been replaced cannot drop its
    // successor. The pointer is only forgotten here, not released.
    if (handler_ == handler)
        handler_ = nullptr;
}

void AudioFile::markDirty()
{
    // While kHandlerBusy is set, setters change the fields without marking the header dirty, so
    // values set during that time do not cause a header write at close.
    if (!hasFileFlag(kHandlerBusy))
        setFileFlag(kHeaderDirty, true);
}

// --- The registry -----------------------------------------------------------------------

bool AudioFile::registerHandler(const FFileType& fileType, Factory factory, Probe probe, int32_t flags)
{
    std::vector<AMetaHandler>& entries = AMetaHandler::registry();
    // No check is made for duplicates: registering the same type twice gives two entries, and the
    // search takes the first that fits. kInsertFirst puts the new entry ahead of those registered
    // so far.
    AMetaHandler entry(fileType, factory, probe, flags | AMetaHandler::kRegistered);
    if (flags & AMetaHandler::kInsertFirst)
        entries.insert(entries.begin(), entry);
    else
        entries.push_back(entry);
    return true;
}

const FFileType* AudioFile::getHandlerFileType(int32_t index)
{
    const std::vector<AMetaHandler>& entries = AMetaHandler::registry();
    if (index < 0 || size_t(index) >= entries.size())
        return nullptr;
    // The pointer leads into the registry's vector, so a later registration can invalidate it.
    // Copy the type if it must be kept.
    return &entries[size_t(index)].fileType;
}

int32_t AudioFile::countHandlerTypes() { return int32_t(AMetaHandler::registry().size()); }

bool AudioFile::collectFileTypes(CmContainer& container, int32_t include, int32_t exclude)
{
    for (const AMetaHandler& entry : AMetaHandler::registry()) {
        // A mask of 0 switches its filter off. Otherwise one shared bit is enough: with include 6,
        // an entry with flags 2 passes, and with exclude 2 the same entry is dropped.
        if (include != 0 && (entry.flags & include) == 0)
            continue;
        if (exclude != 0 && (entry.flags & exclude) != 0)
            continue;
        container.add(new FFileType(entry.fileType));
    }
    // Entries the container held before the call count too, so true does not prove that something
    // was added.
    return !container.isEmpty();
}

bool AudioFile::isAudioFile(FPath* path)
{
    if (!path)
        return false;
    for (const AMetaHandler& entry : AMetaHandler::registry())
        if (entry.fits(*path))
            return true;
    return false;
}

bool AudioFile::chooseHandler()
{
    // The old handler goes first, so when nothing fits the file is left with no handler rather
    // than with one for another path.
    releaseHandler();
    FPath* path = getPath();
    if (!path)
        return false;
    // The file's own type first: a content probe of an earlier handler must not take a
    // file whose extension names another handler's type.
    for (const bool byType : {true, false}) {
        // Within a pass the registry order decides. An entry without a factory, or whose factory
        // returns null, is passed over and the search goes on.
        for (const AMetaHandler& entry : AMetaHandler::registry()) {
            const bool fits = byType ? entry.fileType.matches(path->getFileType()) : entry.fits(*path);
            if (!entry.factory || !fits)
                continue;
            AudioFileHandler* handler = entry.factory(this);
            if (!handler)
                continue;
            handler_ = handler;
            // A path whose type has no description takes over the entry's type; one that already
            // has a description keeps it.
            if (*path->getFileType().getDescription() == 0)
                path->setFileType(entry.fileType);
            setStreamFlag(kReadOnly, (entry.flags & AMetaHandler::kWritable) == 0);
            return true;
        }
    }
    return false;
}

// --- Opening and closing ----------------------------------------------------------------

bool AudioFile::setPath(FPath* path)
{
    AudioStream::setPath(path);
    chooseHandler();
    setFileFlag(kFormatKnown, false);
    return true;
}

bool AudioFile::create()
{
    if (!handler_)
        return false;
    if (openCount_ > 0)
        return true;
    // The format of a new file comes from the setters, so it counts as known. Otherwise the
    // getters would try to read a header from the file being written.
    setFileFlag(kFormatKnown, true);
    fixFrameSize();
    writeFailed_ = false;
    if (!handler_->openWrite())
        return false;
    openCount_ += 1;
    // Only a file this program made on disk may be deleted as its own later.
    setStreamFlag(kFresh, true);
    return true;
}

bool AudioFile::openInMode(int32_t openMode)
{
    if (!handler_)
        return false;
    if (isReadOnly() && openMode == kAudioOpenReadWrite)
        return false;
    lock();
    setFileFlag(kOpenFailed, false);
    openCount_ += 1;
    // Only the first open reaches the handler. Later ones just raise the count, and their mode is
    // not passed on.
    if (openCount_ == 1) {
        // A handler that cannot parse the header takes itself off the file here.
        if (!handler_->openRead(fileSystemModeFor(openMode))) {
            setFileFlag(kOpenFailed, true);
            openCount_ -= 1;
            unlock();
            return false;
        }
        // The header has just been read, so the fields match the disk: they count as known, and
        // any dirty mark from before is dropped.
        setFileFlag(kFormatKnown, true);
        setFileFlag(kHeaderDirty, false);
        fixFrameSize();
    }
    unlock();
    return true;
}

bool AudioFile::close()
{
    if (!handler_)
        return false;
    lock();
    // With no open outstanding and no byte stream in the handler there is nothing to do, which
    // makes a surplus close succeed.
    if (openCount_ == 0 && !handler_->getByteStream()) {
        unlock();
        return true;
    }
    // A header that cannot be written, or bytes the file refused, fail the close.
    bool ok = !hasFileFlag(kHeaderDirty) || isRecording() || flushHeader(false);
    openCount_ -= 1;
    if (openCount_ < 1) {
        // The handler's close stands on the left of the && so that it runs even when the header
        // write has failed.
        ok = handler_->close() && ok;
        openCount_ = 0;
    }
    if (!ok)
        writeFailed_ = true;
    unlock();
    return ok;
}

bool AudioFile::flushHeader(bool force)
{
    if (!handler_)
        return false;
    if (isRecording() && !force)
        return false;
    lock();
    if (!hasFileFlag(kHeaderDirty) && !force) {
        unlock();
        return false;
    }
    const bool ok = handler_->updateHeader(force);
    if (!ok)
        writeFailed_ = true;
    // The mark is cleared even after a failure, so the header is not tried again until something
    // marks it dirty once more. The failure itself stays recorded in writeFailed_.
    setFileFlag(kHeaderDirty, false);
    unlock();
    return ok;
}

bool AudioFile::closeAndDelete()
{
    if (openCount_ > 0) {
        openCount_ = 1;
        close();
    }
    FPath* path = getPath();
    if (!path)
        return false;
    FNFileSystem& system = FNFileSystem::getNativeFileSystem();
    // A file that was already gone counts as deleted.
    return system.removeFile(path) || !system.exists(path);
}

bool AudioFile::markForDeletion()
{
    setFileFlag(kDeleteOnDestroy, true);
    return true;
}

void AudioFile::lock() { fileLock_.lock(); }

void AudioFile::unlock() { fileLock_.unlock(); }

// --- Format -----------------------------------------------------------------------------

bool AudioFile::ensureFormat()
{
    // Another thread (the image worker, a disk reader) may be opening the file, which sets
    // its flags and parses the header again under the file's lock.
    std::lock_guard<FLock> hold(fileLock_);
    if (!handler_ || hasFileFlag(kOpenFailed))
        return false;
    // The busy test lets a format getter called during the handler's work return the present
    // fields instead of opening the file again.
    if (hasFileFlag(kHandlerBusy) || hasFileFlag(kFormatKnown))
        return true;
    if (!openInMode(kAudioOpenRead))
        return false;
    close();
    fixFrameSize();
    return true;
}

// Bits are rounded up to whole bytes before multiplying by the channels: 24 bits in stereo give 31
// / 8 = 3, times 2 = 6 bytes, and 12 bits in mono give 19 / 8 = 2.
void AudioFile::fixFrameSize() { bytesPerFrame_ = int16_t((bitsPerSample_ + 7) / 8 * numChannels_); }

int32_t AudioFile::getBytesPerFrame()
{
    // Without a handler the getters answer with fixed defaults, here 2 bytes, to go with 1 channel
    // at 44100 Hz.
    if (!handler_)
        return 2;
    // Held across both steps, so another thread cannot reopen the file between the check and the
    // read. The result of ensureFormat is ignored: after a failure the last known value is
    // returned.
    std::lock_guard<FLock> hold(fileLock_);
    ensureFormat();
    return bytesPerFrame_;
}

int32_t AudioFile::isBigEndian()
{
    if (!handler_)
        return 1;
    std::lock_guard<FLock> hold(fileLock_);
    ensureFormat();
    return bigEndian_;
}

int32_t AudioFile::getNumChannels()
{
    if (!handler_)
        return 1;
    std::lock_guard<FLock> hold(fileLock_);
    ensureFormat();
    return numChannels_;
}

double AudioFile::getSampleRate()
{
    if (!handler_)
        return 44100.0;
    std::lock_guard<FLock> hold(fileLock_);
    ensureFormat();
    return sampleRate_;
}

int64_t AudioFile::getLength()
{
    if (!handler_)
        return 0;
    std::lock_guard<FLock> hold(fileLock_);
    ensureFormat();
    return length_;
}

int32_t AudioFile::getSampleType()
{
    if (!handler_)
        return kSampleSigned;
    std::lock_guard<FLock> hold(fileLock_);
    ensureFormat();
    return sampleType_;
}

int32_t AudioFile::getBitsPerSample()
{
    std::lock_guard<FLock> hold(fileLock_);
    if (handler_)
        ensureFormat();
    return bitsPerSample_;
}

bool AudioFile::setNumChannels(int32_t channels)
{
    if (channels != numChannels_) {
        numChannels_ = int16_t(channels);
        markDirty();
    }
    fixFrameSize();
    return true;
}

bool AudioFile::setBitsPerSample(int32_t bits)
{
    if (bits != bitsPerSample_) {
        bitsPerSample_ = int16_t(bits);
        markDirty();
    }
    fixFrameSize();
    return true;
}

bool AudioFile::setSampleRate(double rate)
{
    // Compared in float, the precision of the field. Near 44100 floats lie about 0.004 apart, so
    // 44100.0001 equals a stored 44100 and does not mark the header dirty.
    if (float(rate) != sampleRate_) {
        sampleRate_ = float(rate);
        markDirty();
    }
    return true;
}

bool AudioFile::setLength(int64_t frames)
{
    if (frames != length_) {
        length_ = frames;
        markDirty();
    }
    return true;
}

bool AudioFile::setSampleType(int32_t type)
{
    sampleType_ = type;
    return true;
}

int64_t AudioFile::getDataOffset()
{
    if (!handler_)
        return 0;
    std::lock_guard<FLock> hold(fileLock_);
    ensureFormat();
    return dataOffset_;
}

bool AudioFile::canDecode()
{
    if (!handler_)
        return false;
    std::lock_guard<FLock> hold(fileLock_);
    ensureFormat();
    return !hasFileFlag(kUndecodable);
}

int64_t AudioFile::refreshLength()
{
    if (!handler_)
        return 0;
    handler_->updateLength();
    return length_;
}

void AudioFile::copyFormat(AudioStream& source)
{
    // The source's getters may open its file to read the header. The length is not copied, since
    // it belongs to the source's own data.
    sampleRate_ = float(source.getSampleRate());
    bitsPerSample_ = int16_t(source.getBitsPerSample());
    bytesPerFrame_ = int16_t(source.getBytesPerFrame());
    sampleType_ = source.getSampleType();
    formatTag_ = source.getFormatTag();
    numChannels_ = int16_t(source.getNumChannels());
    AudioFile* file = source.asAudioFile();
    // Stopping at the file itself matters, because removeAll below would otherwise empty the very
    // attributes about to be imported.
    if (!file || file == this)
        return;
    if (!handler_)
        chooseHandler();
    if (!file->loopPoints_.empty()) {
        maxLoops_ = file->maxLoops_;
        loopPoints_ = file->loopPoints_;
    }
    // The old attributes go even when the source has none, whereas loop points are replaced only
    // if the source has some.
    attributes_.removeAll();
    if (!file->attributes_.isEmpty() && handler_)
        handler_->importAttributes(file->attributes_);
}

bool AudioFile::isValid()
{
    // The engine's feeder reads the file's format and flags on the transport's and the
    // housekeeping threads while the project checks its media here.
    std::lock_guard<FLock> hold(fileLock_);
    FPath* path = getPath();
    if (path && path->isA("FNPath") && !path->isAbsolute())
        return false;
    // A failed open is final only while the file is missing. If it exists, the flag is cleared
    // below, because ensureFormat refuses to try while it is set.
    if (hasFileFlag(kOpenFailed) && (!path || !FNFileSystem::getNativeFileSystem().exists(path)))
        return false;
    setFileFlag(kOpenFailed, false);
    if (!handler_ && !chooseHandler())
        return false;
    if (!ensureFormat())
        return false;
    return bytesPerFrame_ > 0 && bitsPerSample_ >= 8;
}

// --- Frames -----------------------------------------------------------------------------

int64_t AudioFile::readFrames(int64_t count, void* buffer)
{
    if (!handler_ || openCount_ <= 0)
        return -1;
    return handler_->readFrames(count, buffer);
}

int64_t AudioFile::writeFrames(int64_t count, const void* buffer)
{
    if (!handler_ || openCount_ <= 0 || isReadOnly())
        return -1;
    const int64_t written = handler_->writeFrames(count, buffer);
    // A short write both dirties the header and records a failure: 300 of 512 frames still change
    // the data, and the caller gets 300.
    if (written != 0)
        setFileFlag(kHeaderDirty, true);
    if (written < count)
        writeFailed_ = true;
    return written;
}

int64_t AudioFile::setPosition(int64_t frame) { return handler_ ? handler_->setPosition(frame) : -1; }

int64_t AudioFile::getPosition() { return handler_ ? handler_->getPosition() : -1; }

// --- Persistence ------------------------------------------------------------------------

bool AudioFile::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    // A file that is no longer what the project stored keeps the stored format: the
    // project goes on saying what its clips were made of, so the change is never forgotten.
    const bool stored = differsFromArchived();
    // The field order here must match read: length, bits, bytes per frame, channels, rate, then
    // the base class's part.
    if (!stream || !stream->writeInt64(stored ? archivedLength_ : length_) ||
        !stream->writeInt16(stored ? archivedBits_ : bitsPerSample_) ||
        !stream->writeInt16(stored ? archivedBytes_ : bytesPerFrame_) ||
        !stream->writeInt16(stored ? archivedChannels_ : numChannels_) ||
        !stream->writeFloat(stored ? archivedRate_ : sampleRate_))
        return false;
    return AudioStream::write(archive);
}

namespace {

std::string rateText(float rate)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(rate));
    return text;
}

} // namespace

bool AudioFile::read(FArchive& archive)
{
    if (openCount_ > 0)
        close();
    releaseHandler();
    fileFlags_ = 0;
    FByteStream* stream = archive.getStream();
    int64_t length = 0;
    int16_t bits = 0;
    int16_t bytes = 0;
    int16_t channels = 0;
    float rate = 0;
    // Values go into locals first, so a short or refused archive leaves the format fields
    // unchanged, though the handler and flags are already reset.
    if (!stream || !stream->readInt64(length) || !stream->readInt16(bits) || !stream->readInt16(bytes) ||
        !stream->readInt16(channels) || !stream->readFloat(rate))
        return false;
    // Values no file can have are refused rather than carried along.
    if (length < 0 || bits < 0 || bytes < 0 || channels < 0 || !std::isfinite(rate) || rate < 0) {
        archive.noteFailure("has a format no file can have (" + std::to_string(length) + " frames, " +
                            std::to_string(bits) + " bits, " + std::to_string(bytes) + " bytes a frame, " +
                            std::to_string(channels) + " channels, " + rateText(rate) + " Hz)");
        return false;
    }
    length_ = length;
    bitsPerSample_ = bits;
    bytesPerFrame_ = bytes;
    numChannels_ = channels;
    sampleRate_ = rate;
    // The archived copies preserve the stored format, because ensureFormat below can overwrite the
    // live fields with what the header says. Comparing the two sets later shows whether the file
    // has changed.
    archivedRate_ = rate;
    archivedBits_ = bits;
    archivedChannels_ = channels;
    archivedLength_ = length;
    archivedBytes_ = bytes;
    if (!AudioStream::read(archive))
        return false;
    chooseHandler();
    // The result is ignored on purpose of the return value: a file that is absent or unreadable
    // still loads, with its stored format in place.
    ensureFormat();
    return true;
}

bool AudioFile::differsFromArchived() const
{
    // An archived rate of 0 means there is nothing to compare with. Rates are compared in whole
    // hertz, so 44100.3 matches 44100. Only a shorter length counts: 80000 frames against a stored
    // 100000 differ, 120000 do not.
    return archivedRate_ > 0 && (std::lround(sampleRate_) != std::lround(archivedRate_) ||
                                 numChannels_ != archivedChannels_ || bitsPerSample_ != archivedBits_ ||
                                 length_ < archivedLength_);
}

bool AudioFile::saveAttributes(FAttributes& attributes)
{
    AudioStream::saveAttributes(attributes);
    // These are the live values, unlike in write, which may put the archived ones in their place.
    attributes.setInt("FrameCount", length_);
    attributes.setInt("Sample Size", bitsPerSample_);
    attributes.setInt("Frame Size", bytesPerFrame_);
    attributes.setInt("Channels", numChannels_);
    attributes.setFloat("Rate", sampleRate_);
    return true;
}

bool AudioFile::loadAttributes(FAttributes& attributes)
{
    if (openCount_ > 0) {
        openCount_ = 1;
        close();
    }
    AudioStream::loadAttributes(attributes);
    // The header is read again for the restored path, by the handler isValid chooses.
    releaseHandler();
    // With the flag cleared, the values loaded below serve only until the next format query that
    // manages to read the header.
    setFileFlag(kFormatKnown, false);
    attributes.getInt64("FrameCount", length_);
    attributes.getInt16("Sample Size", bitsPerSample_);
    attributes.getInt16("Frame Size", bytesPerFrame_);
    attributes.getInt16("Channels", numChannels_);
    attributes.getFloat("Rate", sampleRate_);
    return true;
}

namespace {
CmObject* createEmptyAudioFile() { return new AudioFile(); }
} // namespace

void registerAudioFileClasses()
{
    registerClass<AudioFile>(AudioStream::classRecord(), &createEmptyAudioFile);
}

} // namespace lumetra
