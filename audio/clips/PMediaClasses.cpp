/*
 * Offers audio streams and their frame access to components through interfaces that answer with
 * result codes. A PMediaAudioFile holds one counted stream, either given from outside or created
 * empty when a call first needs it. Its createForWrite and open hand out a PMediaAudioAccess,
 * which passes frame reads, writes and seeks to an AudioAccessor. startUp makes both ways in known
 * to the host class registry: creating an empty file object and wrapping an existing stream.
 */
#include "audio/clips/PMediaClasses.h"

#include "audio/clips/PAudioClip.h"
#include "audio/files/formats/AIFFFileHandler.h"
#include "audio/files/formats/SDIIFileHandler.h"
#include "audio/files/formats/WaveFileHandler.h"
#include "audio/files/streams/AudioAccessor.h"
#include "audio/files/streams/AudioFile.h"
#include "audio/files/streams/AudioFileHandler.h"
#include "foundation/misc/FHostClassEntry.h"
#include "foundation/object/FInitializer.h"
#include "persistence/files/FFileType.h"
#include "persistence/files/FPath.h"
#include "persistence/host/FHostFiles.h"

#include <cstring>

namespace lumetra {

namespace {

constexpr int32_t kOk = 0;
constexpr int32_t kFailed = 1;

bool isStream(CmObject* object) { return object && object->isA("AudioStream"); }

// Sets a record's format on an audio file or an accessor: a positive rate and channel
// count; then the width from the bits, or else from the bytes per sample, and the sample
// type that width means.
template <class Target>
void applyFormat(Target& target, const PMediaFormatRecord& record)
{
    if (record.sampleRate > 0)
        target.setSampleRate(float(record.sampleRate));
    if (record.channels > 0)
        target.setNumChannels(record.channels);
    // Without any width the target keeps its bits and sample type, though rate and channels may
    // already have been set.
    if (record.bits < 1 && record.bytes < 1)
        return;
    // Bits win when both are given. Bits 0 with bytes 3 gives 24 and signed samples; 8 gives
    // unsigned, 16 signed and 32 float.
    const int32_t bits = record.bits >= 1 ? record.bits : record.bytes * 8;
    target.setBitsPerSample(bits);
    target.setSampleType(bits <= 8 ? kSampleUnsigned : bits == 32 ? kSampleFloat : kSampleSigned);
}

// Maps 0, 1 and 2 to the Wave, AIFF and SDII types, the same numbers getPath reports.
const FFileType* typeOfKind(int32_t kind)
{
    const FFileType* type = kind == 0   ? WaveFileHandler::getFileType(0)
                            : kind == 1 ? AIFFFileHandler::getFileType(0)
                            : kind == 2 ? SDIIFileHandler::getFileType(0)
                                        : nullptr;
    if (!type)
        return nullptr;
    // A type is returned only if a registered handler has the same Mac type and extension; for a
    // format without one the result is null and setPath fails.
    for (int32_t i = 0; i < AudioFile::countHandlerTypes(); ++i) {
        const FFileType* registered = AudioFile::getHandlerFileType(i);
        if (registered && registered->getMacType() == type->getMacType() &&
            std::strcmp(registered->getExtension(), type->getExtension()) == 0)
            return type;
    }
    return nullptr;
}

CmUnknownInterface* makeMediaAudioFile() { return static_cast<PMediaAudioFileInterface*>(new PMediaAudioFile()); }

CmUnknownInterface* wrapStream(CmObject* object)
{
    if (!isStream(object))
        return nullptr;
    return static_cast<PMediaAudioFileInterface*>(new PMediaAudioFile(static_cast<AudioStream*>(object)));
}

} // namespace

// --- PMediaAudioAccess ------------------------------------------------------------------

PMediaAudioAccess::PMediaAudioAccess(AudioStream* stream, int32_t mode)
    : accessor_(new AudioAccessor(stream, (mode & 4) ? int32_t(AudioAccessor::kWrite)
                                          : (mode & 8) ? int32_t(AudioAccessor::kWrite | AudioAccessor::kAdopt)
                                                       : 0,
                                  0))
{
    // Components get frames in this machine's byte order.
    accessor_->setBigEndian(0);
}

PMediaAudioAccess::~PMediaAudioAccess() { accessor_->release(); }

// The constructor cannot report that opening failed, so createForWrite and open ask here before
// handing the object out.
bool PMediaAudioAccess::isUsable() const { return accessor_->isOpen(); }

int32_t PMediaAudioAccess::getFormat(PMediaFormatRecord* record)
{
    if (!record)
        return kFailed;
    record->sampleRate = accessor_->getSampleRate();
    record->channels = accessor_->getNumChannels();
    record->bytes = accessor_->getBytesPerFrame();
    record->bits = accessor_->getBitsPerSample();
    return kOk;
}

int32_t PMediaAudioAccess::setFormat(const PMediaFormatRecord* record)
{
    if (!record)
        return kFailed;
    applyFormat(*accessor_, *record);
    return kOk;
}

int32_t PMediaAudioAccess::read(int64_t frames, void* buffer, int64_t* outRead)
{
    const int64_t got = buffer && frames > 0 ? accessor_->readFrames(frames, buffer) : 0;
    if (outRead)
        *outRead = got > 0 ? got : 0;
    // A short read still succeeds: 400 frames out of 1000 give kOk and 400. Only a read that
    // yields nothing fails, which lets a caller loop until kFailed.
    return got > 0 ? kOk : kFailed;
}

int32_t PMediaAudioAccess::write(int64_t frames, const void* buffer, int64_t* outWritten)
{
    const int64_t put = buffer && frames > 0 ? accessor_->writeFrames(frames, buffer, false) : -1;
    if (outWritten)
        *outWritten = put > 0 ? put : 0;
    // Stricter than read: 400 frames written out of 1000 give kFailed, with 400 still reported.
    return put == frames ? kOk : kFailed;
}

int32_t PMediaAudioAccess::setPosition(int64_t frame, int64_t* outPosition)
{
    // The position reached is reported even when it differs from the one asked for and the call
    // fails.
    const int64_t reached = accessor_->setPosition(frame);
    if (outPosition)
        *outPosition = reached;
    return reached == frame ? kOk : kFailed;
}

int32_t PMediaAudioAccess::getPosition(int64_t* outPosition)
{
    if (outPosition)
        *outPosition = accessor_->getPosition();
    return kOk;
}

// --- PMediaAudioFile --------------------------------------------------------------------

PMediaAudioFile::PMediaAudioFile(AudioStream* stream) : stream_(stream)
{
    if (stream_)
        stream_->retain();
}

PMediaAudioFile::~PMediaAudioFile() { replaceStream(nullptr); }

void PMediaAudioFile::replaceStream(AudioStream* stream)
{
    // Retaining first matters when the same stream is set again: releasing first could destroy it
    // before it is retained.
    if (stream)
        stream->retain();
    if (stream_)
        stream_->release();
    stream_ = stream;
}

AudioStream& PMediaAudioFile::stream()
{
    // The new file's initial reference becomes this object's own, so no retain follows. After this
    // call stream_ is not null.
    if (!stream_)
        stream_ = new AudioFile();
    return *stream_;
}

// Null when there is no stream or the stream is not a single file; the calls that need a real file
// test for this.
AudioFile* PMediaAudioFile::file() { return stream_ ? stream_->asAudioFile() : nullptr; }

int32_t PMediaAudioFile::setStream(CmObject* object)
{
    if (!isStream(object))
        return kFailed;
    replaceStream(static_cast<AudioStream*>(object));
    return kOk;
}

int32_t PMediaAudioFile::setClip(CmObject* object)
{
    if (!object || !object->isA("PAudioClip"))
        return kFailed;
    replaceStream(static_cast<PAudioClip*>(object)->getAudioStream());
    return kOk;
}

int32_t PMediaAudioFile::getClip(CmObject** outClip)
{
    if (!outClip)
        return kFailed;
    *outClip = nullptr;
    // A clip is made only from a stream that is itself an audio file, so an empty object or
    // another kind of stream fails.
    if (!file())
        return kFailed;
    *outClip = new PAudioClip(stream_);
    return kOk;
}

int32_t PMediaAudioFile::setPath(FPathInterface* path, int32_t kind)
{
    // Creates the stream if there is none, since stream_ is dereferenced below without a test.
    stream();
    FHostPath* given = path ? FHostPath::fromInterface(path) : nullptr;
    // A path that is not a host path is refused; a null path is allowed and means the stream's
    // present path.
    if (path && !given)
        return kFailed;
    FNPath* target = given ? given->getPath() : dynamic_cast<FNPath*>(stream_->getPath());
    const FFileType* type = typeOfKind(kind);
    // Checked before the path is touched, so an unknown kind leaves its name and type as they
    // were.
    if (!type)
        return kFailed;
    if (target) {
        // The order matters: the extension follows from the type, and the name can be made unique
        // only once it is complete. A path passed in is itself changed, so the caller sees the
        // final name.
        target->setFileType(*type);
        target->addExtension(true);
        target->makeUniqueName();
    }
    if (given)
        stream_->setPath(target);
    return kOk;
}

int32_t PMediaAudioFile::getPath(FPathInterface** outPath, int32_t* outKind)
{
    // Creates no stream, unlike getFormat: an empty object has no path to report and fails.
    auto* path = stream_ ? dynamic_cast<FNPath*>(stream_->getPath()) : nullptr;
    if (!path)
        return kFailed;
    if (outPath)
        *outPath = (new FHostPath(path))->getInterface();
    if (outKind) {
        AudioFile* audioFile = file();
        // With no file or no handler the name stays empty, matches none of the three classes and
        // gives kind -1.
        const AudioFileHandler* handler = audioFile ? audioFile->getHandler() : nullptr;
        const char* name = handler ? handler->getClassName() : "";
        *outKind = std::strcmp(name, "AIFFFileHandler") == 0   ? 1
                   : std::strcmp(name, "WaveFileHandler") == 0 ? 0
                   : std::strcmp(name, "SDIIFileHandler") == 0 ? 2
                                                               : -1;
    }
    return kOk;
}

int32_t PMediaAudioFile::getFormat(PMediaFormatRecord* record)
{
    if (!record)
        return kFailed;
    // An empty object gets a new AudioFile here, so the call reports that file's initial format
    // instead of failing.
    AudioStream& s = stream();
    record->sampleRate = s.getSampleRate();
    record->channels = s.getNumChannels();
    record->bytes = s.getBytesPerFrame();
    record->bits = s.getBitsPerSample();
    return kOk;
}

int32_t PMediaAudioFile::setFormat(const PMediaFormatRecord* record)
{
    stream();
    // stream() has just ensured a stream, so null here means one that is not a single file, whose
    // format cannot be set.
    AudioFile* audioFile = file();
    if (!audioFile || !record)
        return kFailed;
    applyFormat(*audioFile, *record);
    return kOk;
}

int32_t PMediaAudioFile::getLength(int64_t* outFrames)
{
    // An empty object fails here and stays empty, while setLength creates a file first.
    if (!stream_ || !outFrames)
        return kFailed;
    *outFrames = stream_->getLength();
    return kOk;
}

int32_t PMediaAudioFile::setLength(int64_t frames)
{
    stream();
    AudioFile* audioFile = file();
    if (!audioFile)
        return kFailed;
    audioFile->setLength(frames);
    return kOk;
}

int32_t PMediaAudioFile::isLittleEndian(int32_t* outFlag)
{
    // Tells the byte order of the file itself; frames read through an access object come in the
    // machine's order regardless.
    AudioFile* audioFile = file();
    if (!audioFile || !outFlag)
        return kFailed;
    *outFlag = audioFile->isBigEndian() ? 0 : 1;
    return kOk;
}

int32_t PMediaAudioFile::createForWrite(PMediaAudioAccessInterface** outAccess)
{
    if (!outAccess)
        return kFailed;
    *outAccess = nullptr;
    AudioFile* audioFile = file();
    // The file has to be created before the accessor opens it. No stream is made on demand, so
    // setPath, setFormat or another call must have supplied one.
    if (!audioFile || !audioFile->create())
        return kFailed;
    // Mode 8 opens the accessor with both kWrite and kAdopt.
    auto* access = new PMediaAudioAccess(audioFile, 8);
    if (!access->isUsable()) {
        static_cast<FShared*>(access)->release();
        return kFailed;
    }
    *outAccess = access->getInterface();
    return kOk;
}

int32_t PMediaAudioFile::open(bool write, PMediaAudioAccessInterface** outAccess)
{
    if (!outAccess)
        return kFailed;
    *outAccess = nullptr;
    if (!stream_)
        return kFailed;
    // Mode 4 opens with kWrite alone. Mode 2 matches neither bit the constructor tests, so the
    // accessor gets flags 0. Any stream will do here, not just a file.
    auto* access = new PMediaAudioAccess(stream_, write ? 4 : 2);
    if (!access->isUsable()) {
        static_cast<FShared*>(access)->release();
        return kFailed;
    }
    *outAccess = access->getInterface();
    return kOk;
}

// --- Registration -----------------------------------------------------------------------

CmUnknownInterface* PMediaClasses::wrapObject(CmObject* object) { return FHostClassEntry::getInterfaceFor(object); }

bool PMediaClasses::startUp()
{
    UniqueID id;
    id.fromBytes(PMediaAudioFileInterface::iidBytes);
    // The factory serves requests by interface id and starts with an empty object; the provider
    // wraps a stream that already exists and answers null for other objects.
    FHostClassEntry::registerClass(id, &makeMediaAudioFile);
    FHostClassEntry::addInterfaceProvider(&wrapStream);
    return true;
}

// The static hook is constructed on the first call only, so calling this again adds no second
// hook.
void registerMediaClasses() { static FInitializer hook(&PMediaClasses::startUp, "PMediaClasses"); }

} // namespace lumetra
