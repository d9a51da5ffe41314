/*
 * Runs an audio process over a range of a clip as a command that can be undone, redone and stored.
 * The process is held either as a live object or as a memory stream with its name and archived
 * form, and the stream is turned into an object when the process itself is needed. A run keeps a
 * copy of the audio from before it and notes how many frames it added and whether it mixed in
 * place; undo and redo splice by these values. The first undo saves the processed audio, so that
 * redo can put it back without running the process again.
 */
#include "audio/editing/PAudioProcessCommand.h"

#include "audio/clips/PAudioClip.h"
#include "audio/editing/AudioCommandSupport.h"
#include "audio/files/streams/AudioCluster.h"
#include "audio/processing/PAudioProcess.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FAutoRelease.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "model/PPool.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/files/FPath.h"
#include "persistence/streams/FMemoryStream.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace lumetra {

using namespace audiocommand;

namespace {

// Only process classes may be made from a stored process.
// Only process classes may be made from a stored process, and only those the archive's own
// filter (when it has one) allows too.
class ProcessClassFilter : public FClassFilter {
public:
    // The outer filter is only borrowed and has to outlive this one.
    explicit ProcessClassFilter(const FClassFilter* outer = nullptr) : outer_(outer) {}
    bool allows(const FClass& record) const override
    {
        return record.isA("PAudioProcess") && (!outer_ || outer_->allows(record));
    }

private:
    const FClassFilter* outer_;
};

void releaseCluster(AudioCluster* cluster)
{
    if (cluster)
        cluster->release();
}

using ClusterRef = std::unique_ptr<AudioCluster, void (*)(AudioCluster*)>;

// Takes over the caller's reference and gives it up at the end of the scope.
ClusterRef held(AudioCluster* cluster) { return ClusterRef(cluster, &releaseCluster); }

} // namespace

PAudioProcessCommand::PAudioProcessCommand(PAudioProcess* process)
    : PAudioCommand(process ? process->getSource() : nullptr, process ? process->getStart() : 0,
                    process ? process->getLength() : 0)
{
    setProcessObject(process);
    // setProcessObject takes over a reference without adding one, so the command adds its own here
    // and the caller keeps theirs.
    if (process)
        process->retain();
}

// Redo audio and process are cloned, so that running or undoing the copy leaves the original's
// data alone.
PAudioProcessCommand::PAudioProcessCommand(const PAudioProcessCommand& other) : PAudioCommand(other)
{
    if (other.redo_)
        redo_ = static_cast<AudioCluster*>(other.redo_->clone());
    if (other.process_)
        process_ = other.process_->clone();
}

PAudioProcessCommand::~PAudioProcessCommand()
{
    setRedoAudio(nullptr);
    setProcessObject(nullptr);
}

// Takes over the caller's reference and releases the old object first, so it must not be given the
// object already held. Pointers to the old object may dangle after the call.
void PAudioProcessCommand::setProcessObject(CmObject* object)
{
    if (process_)
        process_->release();
    process_ = object;
}

void PAudioProcessCommand::collectAudio(std::vector<AudioCluster*>& audio) const
{
    PAudioCommand::collectAudio(audio);
    if (redo_)
        audio.push_back(redo_);
}

void PAudioProcessCommand::setRedoAudio(AudioCluster* audio)
{
    if (redo_)
        redo_->release();
    redo_ = audio;
}

bool PAudioProcessCommand::hasLiveProcess() const { return process_ && process_->isA("PAudioProcess"); }

// A live process follows the command to the new clip. A stored one has no source to update and
// gets the clip when getProcess() restores it.
void PAudioProcessCommand::setClip(PAudioClip* clip)
{
    PAudioCommand::setClip(clip);
    if (hasLiveProcess())
        static_cast<PAudioProcess*>(process_)->setSource(clip);
}

void PAudioProcessCommand::getName(CmStr& text) const
{
    text = "";
    if (hasLiveProcess()) {
        text = static_cast<PAudioProcess*>(process_)->getName();
        return;
    }
    auto* stream = dynamic_cast<FMemoryStream*>(process_);
    if (!stream)
        return;
    // The name stands at the head of the stream, so it can be shown without building the process.
    // The read position is put back afterwards.
    const int64_t at = stream->tell();
    stream->rewind();
    std::unique_ptr<char[]> name(stream->readCString());
    stream->seek(at, 0);
    if (name)
        text = name.get();
}

void PAudioProcessCommand::dropUndoData()
{
    PAudioCommand::dropUndoData();
    setRedoAudio(nullptr);
}

// The cast is needed because getProcess() may replace the stored stream by a live object. Merely
// asking can therefore change what the command holds, though not what it does.
bool PAudioProcessCommand::canExecute() const
{
    return const_cast<PAudioProcessCommand*>(this)->getProcess() != nullptr;
}

// Writes the name first and the archived process after it, the layout that getName() and
// readStoredProcess() rely on. The caller owns the returned stream; null means there was no
// process or writing failed.
FMemoryStream* PAudioProcessCommand::storeProcess(PAudioProcess* process)
{
    if (!process)
        return nullptr;
    auto* stream = new FMemoryStream;
    bool ok = stream->writeCString(process->getName().block() ? process->getName().block() : "");
    if (ok) {
        FBinaryArchive out(stream, true);
        ok = out.writeObject(process, true);
    }
    if (!ok) {
        stream->release();
        return nullptr;
    }
    stream->rewind();
    return stream;
}

PAudioProcess* PAudioProcessCommand::readStoredProcess(FMemoryStream& stream)
{
    stream.rewind();
    // The name is passed over by its stored length, bounded by the stream.
    int32_t nameLength = 0;
    // A stream of 20 bytes leaves 16 after the length field, so a stored length of 17 is refused.
    // A length of 5 puts the start of the archive at byte 9.
    if (!stream.readInt32(nameLength) || nameLength < 0 || nameLength > stream.getSize() - 4)
        return nullptr;
    if (stream.seek(4 + int64_t(nameLength), 0) != 4 + int64_t(nameLength))
        return nullptr;
    ProcessClassFilter filter;
    FBinaryArchive in(&stream, false);
    in.setClassFilter(&filter);
    CmObject* object = in.readObject("PAudioProcess", true);
    // An object of another class, or one read with an archive error, is released rather than
    // handed out half read. Otherwise the reference belongs to the caller.
    if (object && (!object->isA("PAudioProcess") || in.getError() != kArchiveNoError)) {
        object->release();
        object = nullptr;
    }
    return static_cast<PAudioProcess*>(object);
}

PAudioProcess* PAudioProcessCommand::getProcess()
{
    if (hasLiveProcess())
        return static_cast<PAudioProcess*>(process_);
    auto* stream = dynamic_cast<FMemoryStream*>(process_);
    if (!stream)
        return nullptr;
    // This has to come before the swap below: it reads the option from the stream, and
    // setProcessObject() releases that stream.
    resolveInPlace();
    PAudioProcess* process = readStoredProcess(*stream);
    if (!process)
        return nullptr;
    setProcessObject(process);
    process->setSource(clip_);
    return process;
}

void PAudioProcessCommand::resolveInPlace()
{
    // Neither stored form keeps the flag; the process's option bit 1 says how it spliced.
    // Only a change of length needs it.
    if (inserted_ == 0 || inPlace_)
        return;
    auto* stream = dynamic_cast<FMemoryStream*>(process_);
    if (!stream)
        return;
    // A temporary process, made only to read its options; the command goes on holding the stream.
    FReleasedPtr<PAudioProcess> process(readStoredProcess(*stream));
    if (process)
        inPlace_ = (process->getOptions() & PAudioProcess::kOptionMix) != 0;
}

bool PAudioProcessCommand::executeRun()
{
    PAudioProcess* process = getProcess();
    // With nothing to run on, the command is marked as unchanged but not as failed.
    if (!process || process->getLength() <= 0 || frames_ <= 0 || !clip_) {
        setFlag(kChanged, false);
        return false;
    }
    setBusy(clip_, true);
    setRedoAudio(nullptr);
    if (state_ == kNew)
        setUndoAudio(nullptr);
    AudioCluster* audio = clip_->getAudio();
    // The copy reaches to the end of the clip, not just over the range, because a run that moves
    // its range may touch audio behind it. For a clip of 1000 frames and a start of 200 it holds
    // 800 frames. An existing copy is kept.
    if (frames_ > 0 && !undo_ && audio)
        setUndoAudio(copyForHistory(clip_, start_, clip_->getLength() - start_));
    PPool* pool = clip_->getOwner();
    bool ran = false, matched = false;
    if (pool && audio) {
        process->setSource(clip_);
        // The command's own range is set again before each run, since the process may still carry
        // the values of another one.
        process->setStart(start_);
        process->setLength(frames_);
        ran = process->process(pool->getProjectFolder());
        if (ran) {
            matched = process->getStart() == start_ && process->getLength() == frames_;
            // The change in length: 100 frames in and 150 written give 50, and a negative value
            // means the audio became shorter.
            inserted_ = process->getFramesWritten() - process->getLength();
            inPlace_ = (process->getOptions() & PAudioProcess::kOptionMix) != 0;
            if (!matched) {
                // A run that moved its range spliced somewhere the command cannot undo:
                // the clip gets its audio back from the copy before the failure is marked.
                if (undo_ && undo_->isValid()) {
                    audio->removeRange(start_, audio->getLength() - start_);
                    audio->insertRange(start_, int64_t(undo_->getLength()), undo_);
                }
                inserted_ = 0;
                changedInPlace(clip_, start_, clip_->getLength() - start_);
                setBusy(clip_, false);
                clip_->changed(1);
            } else {
                const int64_t n = int64_t(frames_) + inserted_;
                if (inPlace_) {
                    changedInPlace(clip_, start_, n);
                } else if (inserted_ != 0) {
                    // A changed length is reported as the old range going and the new one coming,
                    // for example -100 and then 150.
                    lengthChanged(clip_, start_, -int64_t(frames_));
                    lengthChanged(clip_, start_, n);
                } else {
                    changedInPlace(clip_, start_, frames_);
                }
                notifyClipChanged(*this);
            }
        }
    }
    // This is also reached when the clip has no pool or no audio, because the process never ran
    // then.
    if (!ran || !matched) {
        setFlag(kChanged, false);
        setFlag(kFailed, true);
    }
    setBusy(clip_, false);
    return ran && matched;
}

void PAudioProcessCommand::execute() { executeRun(); }

void PAudioProcessCommand::undo()
{
    if (!clip_)
        return;
    // A command read with its clip may be held only by its history entry, which the undo
    // removes: it keeps itself alive until it returns.
    retain();
    resolveInPlace();
    AudioCluster* audio = clip_->getAudio();
    setBusy(clip_, true);
    const int64_t n = int64_t(frames_) + inserted_;
    // The processed audio has to be copied before the splice below takes it out of the clip.
    // Without undo audio no copy is made, and redo() will run the process again.
    if (!redo_ && undo_)
        setRedoAudio(copyForHistory(clip_, start_, n));
    const bool usable = undo_ && undo_->isValid();
    if (audio && inserted_ != 0) {
        if (audio->removeRange(start_, n)) {
            if (usable) {
                // A mix wrote over the audio after the range, so up to n old frames go back. With
                // only 100 frames of undo audio and n at 200, the mix ran past the old end, and
                // putting back 100 restores the old length. Otherwise the following audio was only
                // shifted, and the range's own frames are enough.
                audio->insertRange(start_, inPlace_ ? std::min<int64_t>(undo_->getLength(), n) : frames_, undo_);
            } else {
                // Without valid undo audio, the range is filled from what unprocessedFrom()
                // supplies; the reference is dropped at the end of the block.
                ClusterRef source = held(unprocessedFrom(clip_, start_));
                audio->insertRange(start_, frames_, source.get());
            }
        }
        if (inPlace_) {
            changedInPlace(clip_, start_, n);
        } else {
            lengthChanged(clip_, start_, -n);
            lengthChanged(clip_, start_, frames_);
        }
    } else if (audio) {
        if (usable) {
            // The undo copy starts at the same frame as the range, so its first frames_ frames are
            // the ones needed.
            audio->replaceRange(start_, frames_, undo_);
        } else {
            ClusterRef source = held(unprocessedFrom(clip_, start_));
            if (audio->removeRange(start_, frames_))
                audio->insertRange(start_, frames_, source.get());
        }
        changedInPlace(clip_, start_, frames_);
    }
    notifyClipChanged(*this);
    // Has to stay last, because this may destroy the command.
    release();
}

void PAudioProcessCommand::redo()
{
    if (!redo_) {
        // executeRun() copies the audio only when no undo copy exists, so the old one is dropped
        // to have the audio copied afresh before the new run.
        setUndoAudio(nullptr);
        execute();
        return;
    }
    if (!clip_)
        return;
    resolveInPlace();
    AudioCluster* audio = clip_->getAudio();
    setBusy(clip_, true);
    const int64_t n = int64_t(frames_) + inserted_;
    if (audio) {
        if (inserted_ == 0) {
            audio->replaceRange(start_, frames_, redo_);
            changedInPlace(clip_, start_, frames_);
        } else if (!inPlace_) {
            // The range is swapped for the longer or shorter result and the audio behind it moves:
            // with 100 frames and 50 inserted, 100 go out and 150 come in.
            if (audio->removeRange(start_, frames_))
                audio->insertRange(start_, n, redo_);
            lengthChanged(clip_, start_, -int64_t(frames_));
            lengthChanged(clip_, start_, n);
        } else {
            // A mix overwrote n frames without moving the audio behind them, so redo overwrites
            // the same n frames.
            audio->replaceRange(start_, n, redo_);
            changedInPlace(clip_, start_, n);
        }
    }
    notifyClipChanged(*this);
}

// --- Stored forms -------------------------------------------------------------------------

bool PAudioProcessCommand::write(FArchive& archive)
{
    FReleasedPtr<FMemoryStream> stored;
    FMemoryStream* stream = dynamic_cast<FMemoryStream*>(process_);
    if (hasLiveProcess()) {
        // The process is stored before anything goes into the archive, so one that cannot be
        // stored leaves the archive untouched. `stored` keeps the temporary stream alive until its
        // bytes are written.
        stored.reset(storeProcess(static_cast<PAudioProcess*>(process_)));
        stream = stored.get();
    }
    if (!stream)
        return false;
    if (!PAudioCommand::write(archive))
        return false;
    FByteStream* out = archive.getStream();
    const int64_t size = stream->getSize();
    if (size > INT32_MAX)
        return false;
    return out->writeInt32(int32_t(size)) && out->write(stream->getBuffer(), size) == size;
}

// Reads three forms by stored class version: up to 0 a process object and redo audio, version 1
// the process bytes followed by a cluster that is dropped, and later ones the bytes alone. In the
// last two the process is not built here, so a damaged one shows only when getProcess() fails.
bool PAudioProcessCommand::read(FArchive& archive)
{
    if (!PAudioCommand::read(archive))
        return false;
    const int32_t version = archive.getStoredClassVersion("PAudioProcessCommand");
    FByteStream* in = archive.getStream();
    setRedoAudio(nullptr);
    setProcessObject(nullptr);
    if (version <= 0) {
        // The oldest form: the process as an object, then the redo audio.
        const FClassFilter* previous = archive.getClassFilter();
        ProcessClassFilter filter(previous);
        archive.setClassFilter(&filter);
        CmObject* process = archive.readObject("PAudioProcess", true);
        // The archive's own filter must be back before the next read: the process filter would
        // turn away the redo cluster, and it is a local that ends with this block.
        archive.setClassFilter(previous);
        if (process && !process->isA("PAudioProcess")) {
            process->release();
            process = nullptr;
        }
        setProcessObject(process);
        if (process)
            static_cast<PAudioProcess*>(process)->setSource(clip_);
        CmObject* redo = archive.readObject("AudioCluster", true);
        if (redo && !redo->isA("AudioCluster")) {
            redo->release();
            redo = nullptr;
        }
        setRedoAudio(static_cast<AudioCluster*>(redo));
        return process != nullptr && archive.getError() == kArchiveNoError;
    }
    int32_t size = 0;
    if (!in->readInt32(size) || size < 0)
        return false;
    // The bytes come in as they arrive, so a damaged size costs no more than the stream holds.
    auto* stream = new FMemoryStream;
    std::vector<uint8_t> chunk(4096);
    int64_t left = size;
    while (left > 0) {
        // A size of 10000 is read as 4096, 4096 and 1808 bytes; a short read ends the loading.
        const int64_t want = std::min<int64_t>(left, int64_t(chunk.size()));
        const int64_t got = in->read(chunk.data(), want);
        if (got != want) {
            stream->release();
            return false;
        }
        stream->write(chunk.data(), got);
        left -= got;
    }
    stream->rewind();
    setProcessObject(stream);
    if (version == 1) {
        // The cluster has to be read although it is not used, so that the archive stands behind
        // this command for whatever follows.
        CmObject* dropped = archive.readObject("AudioCluster", true);
        if (dropped)
            dropped->release();
    }
    return archive.getError() == kArchiveNoError;
}

bool PAudioProcessCommand::saveAttributes(FAttributes& attributes)
{
    if (!PAudioCommand::saveAttributes(attributes))
        return false;
    FReleasedPtr<FMemoryStream> stored;
    FMemoryStream* stream = dynamic_cast<FMemoryStream*>(process_);
    if (hasLiveProcess()) {
        stored.reset(storeProcess(static_cast<PAudioProcess*>(process_)));
        stream = stored.get();
    }
    if (!stream || stream->getSize() > INT32_MAX)
        return false;
    // The same bytes as in the archive form; the attribute keeps their size, so no length is
    // written in front.
    return attributes.setBinary("Process", stream->getBuffer(), int32_t(stream->getSize()), true);
}

bool PAudioProcessCommand::loadAttributes(FAttributes& attributes)
{
    if (!PAudioCommand::loadAttributes(attributes))
        return false;
    // A stored process is never empty: no bytes is no "Process".
    const int32_t size = attributes.getBinarySize("Process");
    if (size <= 0)
        return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (!attributes.getBinary("Process", bytes.data(), size))
        return false;
    auto* stream = new FMemoryStream;
    stream->write(bytes.data(), size);
    stream->rewind();
    // The old redo audio and process are dropped only after all bytes have been read, so a missing
    // or unreadable "Process" leaves both in place.
    setRedoAudio(nullptr);
    setProcessObject(stream);
    return true;
}

// Has to run before stored commands of this class can be created by name. The version given here
// is the one that read() tells the stored forms apart by.
void registerAudioProcessCommandClasses()
{
    registerClass<PAudioProcessCommand>(PAudioCommand::classRecord(), &createDefaultInstance<PAudioProcessCommand>,
                                        PAudioProcessCommand::kClassVersion);
}

} // namespace lumetra
