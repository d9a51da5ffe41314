/*
 * Carries an offline process from its settings to a finished edit in the clip. process is the hub:
 * it finds the edits folder, checks the free space, creates the result file, runs the optional
 * prepare analysis, renders through two float accessors and splices the result into the source's
 * cluster. Failing before the splice means the new file is discarded, so each step has to follow
 * the one before it. The mix, tail and crossfade values that rendering uses reach the object
 * through the setters, a settings section or an archive, and go back out through the matching
 * writers.
 */
#include "audio/processing/PAudioProcess.h"

#include "audio/clips/PAudioClip.h"
#include "audio/files/streams/AudioAccessor.h"
#include "audio/files/streams/AudioCluster.h"
#include "audio/processing/PAudioRunState.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FAutoRelease.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/UTranslator.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "platform/dialogs/Alerts.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace lumetra {

namespace {

// Shared by all processes; while it is null, freeSpace asks the native file system.
PAudioProcess::SpaceQuery spaceQuery = nullptr;

// These strings are the keys of stored settings. With the wet key renamed, readOptions would no
// longer find existing entries and would fall back to its defaults.
const char* const kWetEntry = "Wet Coefficient";
const char* const kDryEntry = "Dry Coefficient";
const char* const kTailEnableEntry = "Tail Enable";
const char* const kTailLengthEntry = "Tail Length";
const char* const kPreEnableEntry = "Pre Crossfade Enable";
const char* const kPreLengthEntry = "Pre Crossfade Length";
const char* const kPostEnableEntry = "Post Crossfade Enable";
const char* const kPostLengthEntry = "Post Crossfade Length";

void note(const std::string& message)
{
    dialogs::AlertRequest request;
    request.kind = dialogs::AlertKind::note;
    request.message = message;
    request.buttons = {tr("OK")};
    dialogs::alertBackend().run(request);
}

// A coefficient as a UFloatValue of 0..1 keeps it: inside the range, not-a-number as 0.
float limitCoefficient(double value)
{
    // This test has to come before the clamp: comparisons with not-a-number are false, so
    // std::clamp would hand it back unchanged.
    if (std::isnan(value))
        return 0.0f;
    return float(std::clamp(value, 0.0, 1.0));
}

// Returns false when the free space could not be determined; process then goes on without the
// check.
bool freeSpace(FPath* folder, uint64_t& freeBytes)
{
    if (spaceQuery)
        return spaceQuery(folder, freeBytes);
    return FNFileSystem::getNativeFileSystem().getVolumeSpace(folder, freeBytes, nullptr);
}

} // namespace

// The values are loaded one by one because atomics cannot be copied. The copy starts with no
// prepare, no preview thread and processing off, so it never shares owned pointers with the
// original.
PAudioProcess::PAudioProcess(const PAudioProcess& other)
    : PAudioWork(other), framesWritten_(other.getFramesWritten()), options_(other.options_),
      wet_(other.wet_.load()), dry_(other.dry_.load()), hasWet_(other.hasWet_.load()), hasDry_(other.hasDry_.load()),
      tailEnabled_(other.isTailEnabled()), tailLength_(other.getTailLength()),
      preEnabled_(other.isPreCrossfadeEnabled()), preLength_(other.getPreCrossfadeLength()),
      postEnabled_(other.isPostCrossfadeEnabled()), postLength_(other.getPostCrossfadeLength())
{
}

PAudioProcess::~PAudioProcess()
{
    // A preview thread holds a reference until it is joined, so none is left here.
    releasePrepare();
}

void PAudioProcess::setMix(double wet, double dry)
{
    if (wet >= 0.0) {
        // The value is stored before its flag, and the flag with release order. A reader that sees
        // the flag through the acquire load in getMix therefore also sees a coefficient that was
        // set, not the initial one. A negative or not-a-number input fails the comparison above
        // and leaves the old value; 1.5 is kept as 1.
        wet_.store(limitCoefficient(wet), std::memory_order_relaxed);
        hasWet_.store(true, std::memory_order_release);
    }
    if (!(options_ & kOptionCoupledMix) && dry >= 0.0) {
        dry_.store(limitCoefficient(dry), std::memory_order_relaxed);
        hasDry_.store(true, std::memory_order_release);
    }
}

void PAudioProcess::getMix(float& wet, float& dry) const
{
    wet = hasWet_.load(std::memory_order_acquire) ? wet_.load(std::memory_order_relaxed) : 1.0f;
    // The coupled dry value is derived on each call and never stored: wet 0.75 gives dry 0.25, and
    // an unset wet of 1 gives dry 0.
    if (options_ & kOptionCoupledMix)
        dry = 1.0f - wet;
    else
        dry = hasDry_.load(std::memory_order_acquire) ? dry_.load(std::memory_order_relaxed) : 0.0f;
}

void PAudioProcess::writeDefaultOptions(FDefaults* section)
{
    if (!section)
        return;
    section->setDouble(kWetEntry, 1.0);
    section->setDouble(kDryEntry, 0.0);
    section->setInt(kTailEnableEntry, 0);
    section->setInt(kTailLengthEntry, 0);
    section->setInt(kPreEnableEntry, 0);
    section->setInt(kPreLengthEntry, 0);
    section->setInt(kPostEnableEntry, 0);
    section->setInt(kPostLengthEntry, 0);
}

// The wet entry decides for the whole group: if it is missing, the other entries are not looked
// at, even when they exist.
void PAudioProcess::readOptions(const FDefaults* section)
{
    double wet = 0.0;
    if (!section || !section->lookupDouble(kWetEntry, wet)) {
        setMix(1.0, 0.0);
        setTailEnabled(false);
        setTailLength(0);
        setPreCrossfadeEnabled(false);
        setPreCrossfadeLength(0);
        setPostCrossfadeEnabled(false);
        setPostCrossfadeLength(0);
        return;
    }
    // The mix goes through setMix, so a negative stored coefficient keeps the current one, and the
    // dry entry has no effect while the mix is coupled.
    setMix(wet, section->getDouble(kDryEntry));
    setTailEnabled(section->getInt(kTailEnableEntry) > 0);
    setTailLength(section->getInt(kTailLengthEntry));
    setPreCrossfadeEnabled(section->getInt(kPreEnableEntry) > 0);
    setPreCrossfadeLength(section->getInt(kPreLengthEntry));
    setPostCrossfadeEnabled(section->getInt(kPostEnableEntry) > 0);
    setPostCrossfadeLength(section->getInt(kPostLengthEntry));
}

void PAudioProcess::writeOptions(FDefaults* section) const
{
    if (!section)
        return;
    float wet = 1.0f;
    float dry = 0.0f;
    // Stores the effective mix, so a coupled process writes 1 - wet as its dry entry, and a mix
    // that was never set is written as 1 and 0.
    getMix(wet, dry);
    section->setDouble(kWetEntry, wet);
    section->setDouble(kDryEntry, dry);
    section->setInt(kTailEnableEntry, isTailEnabled() ? 1 : 0);
    section->setInt(kTailLengthEntry, getTailLength());
    section->setInt(kPreEnableEntry, isPreCrossfadeEnabled() ? 1 : 0);
    section->setInt(kPreLengthEntry, getPreCrossfadeLength());
    section->setInt(kPostEnableEntry, isPostCrossfadeEnabled() ? 1 : 0);
    section->setInt(kPostLengthEntry, getPostCrossfadeLength());
}

// The pointer lives in the run state singleton, so every process sees the same flag. Only the
// address is kept: the caller's bool must outlive its use here.
void PAudioProcess::setNewVersionFlag(bool* flag) { PAudioRunState::instance().newVersionFlag = flag; }

bool* PAudioProcess::getNewVersionFlag() const { return PAudioRunState::instance().newVersionFlag; }

FNPath* PAudioProcess::getEditsFolder(FPath* folder)
{
    if (!folder)
        return nullptr;
    auto* edits = new FNPath("Edits", *folder, kPathFolder);
    // A file of that name is no folder to put edits in.
    auto isFolder = [edits]() {
        // The error_code overload reports failure as false instead of throwing, so a missing or
        // unreadable path simply counts as no folder.
        std::error_code ignored;
        return std::filesystem::is_directory(edits->fullPath().text(), ignored);
    };
    // An existing folder skips the creation. After creating, the disk is asked again, so success
    // needs a folder that is really there and not just a call that returned true.
    if (!isFolder() && (!FNFileSystem::getNativeFileSystem().createFolder(edits) || !isFolder())) {
        edits->release();
        note(tr("Could not create edits directory!"));
        return nullptr;
    }
    return edits;
}

bool PAudioProcess::beginProcessing()
{
    processing_.store(true, std::memory_order_release);
    return true;
}

bool PAudioProcess::finishProcessing()
{
    processing_.store(false, std::memory_order_release);
    return true;
}

void PAudioProcess::releasePrepare()
{
    // Safe to repeat: the pointer is cleared after the release, so the destructor may follow a run
    // that already let go of its prepare.
    if (prepare_)
        prepare_->release();
    prepare_ = nullptr;
}

bool PAudioProcess::runPrepare()
{
    PAudioAnalyze* prepare = createPrepare();
    if (!prepare)
        return true;
    // Held before the analysis starts, so getPrepare can reach it during the analysis and, after
    // success, through the render until process releases it.
    prepare_ = prepare;
    prepare->setSource(source_);
    prepare->setStart(start_);
    prepare->setLength(length_);
    if (prepare->analyze())
        return true;
    releasePrepare();
    return false;
}

bool PAudioProcess::openAsFloat(AudioAccessor& reader, AudioAccessor& writer)
{
    if (!reader.isOpen() || !writer.isOpen())
        return false;
    // Each accessor first takes its stream's format and then has the float format applied on top,
    // so both ends of the render exchange floats.
    for (AudioAccessor* accessor : {&reader, &writer}) {
        accessor->takeStreamFormat();
        setFloatFormat(*accessor);
    }
    return true;
}

bool PAudioProcess::process(FPath* parentFolder)
{
    if (!source_ || !source_->getAudio())
        return false;
    AudioCluster* cluster = source_->getAudio();
    FNPath* edits = getEditsFolder(parentFolder);
    // A null parent folder is allowed and passes a null folder on to createNumberedSibling; only a
    // folder that was given but has no usable edits folder ends the run.
    if (parentFolder && !edits)
        return false;
    // Gives back the reference from getEditsFolder on every return path below.
    FReleasedPtr<FNPath> editsHeld(edits);

    // The edit file needs the range's bytes and a header.
    uint64_t freeBytes = 0;
    // Widened to 64 bits before multiplying, since a long range can exceed 32 bits in bytes. For
    // 44100 frames of 4 bytes: 176400 + 2048 = 178448 bytes.
    const int64_t needed = int64_t(length_) * int64_t(cluster->getBytesPerFrame()) + kEditFileOverhead;
    // The lower bound of 0 keeps a negative size from turning into a huge unsigned number.
    if (edits && freeSpace(edits, freeBytes) && freeBytes < uint64_t(std::max<int64_t>(needed, 0))) {
        note(tr("There is not enough disk space for this operation!"));
        return false;
    }

    AudioCluster* result = cluster->createNumberedSibling(edits);
    if (!result) {
        note(std::string(getDisplayName()) + tr(" - Could not create edit file!"));
        return false;
    }
    // A result that goes nowhere takes its file with it.
    auto discard = [&result]() {
        if (FPath* path = result->getPath()) {
            // The path is cloned because the file is removed only after the result, which supplied
            // the path, has been closed and released.
            FReleasedPtr<FPath> held(static_cast<FPath*>(path->clone()));
            result->close();
            result->release();
            result = nullptr;
            FNFileSystem::getNativeFileSystem().removeFile(held.get());
        } else {
            result->release();
            result = nullptr;
        }
    };

    // Runs before the accessors exist, so a failed analysis only has the new file to clean up.
    if (!runPrepare()) {
        discard();
        return false;
    }

    // Cleared so that a failing render does not leave the previous run's counts standing.
    framesWritten_.store(0, std::memory_order_relaxed);
    clipped_.store(0, std::memory_order_relaxed);
    auto* reader = new AudioAccessor(cluster, 0, 0);
    // The new file is open for writing already: the accessor adopts that opening.
    auto* writer = new AudioAccessor(result, AudioAccessor::kWrite | AudioAccessor::kAdopt, 0);
    bool ok = openAsFloat(*reader, *writer);
    if (ok) {
        ok = beginProcessing();
        if (ok) {
            ok = render(*reader, writer);
            // finishProcessing stands first so that it runs even after a failed render; with the
            // operands swapped, a false ok would skip it and processing would stay on. It is not
            // called when beginProcessing refused.
            ok = finishProcessing() && ok;
        }
    }
    // Has to be read before the writer is released.
    clipped_.store(writer->getClippedSamples(), std::memory_order_relaxed);
    reader->release();
    writer->release();
    bool spliced = false;
    // The stored form counts frames in 32 bits: a longer result cannot be kept.
    const int64_t resultLength = ok ? result->getLength() : 0;
    if (ok && resultLength >= 0 && resultLength <= INT32_MAX) {
        // Set before the splice, which takes its frame count from this field. A length of
        // 2147483648 frames, one past the limit, skips both and the file is discarded.
        framesWritten_.store(int32_t(resultLength), std::memory_order_relaxed);
        spliced = splice(result);
    }
    if (!spliced)
        discard();
    else
        result->release();
    releasePrepare();
    return spliced;
}

bool PAudioProcess::splice(AudioStream* stream)
{
    auto* result = static_cast<AudioCluster*>(stream);
    AudioCluster* cluster = source_->getAudio();
    const int32_t written = getFramesWritten();
    // Without the mix option a result of another length changes the clip's length: a range of 1000
    // frames with 1200 written is removed and 1200 are inserted, so later audio moves by 200
    // frames. With the mix option, or at equal length, the written count is replaced from the
    // start position.
    if (!(options_ & kOptionMix) && written != length_)
        return cluster->removeRange(start_, length_) && cluster->insertRange(start_, written, result);
    return cluster->replaceRange(start_, written, result);
}

bool PAudioProcess::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    float wet = 1.0f;
    float dry = 0.0f;
    int16_t tailOn = 0, preOn = 0, postOn = 0;
    int32_t tail = 0, pre = 0, post = 0;
    int32_t options = 0;
    // Everything is read into locals first, so a short or damaged record leaves this class's own
    // settings untouched. The order and widths must match write: 4 + 4 + 4 bytes, then three pairs
    // of 2 + 4, 30 in all after the base part.
    if (!PAudioWork::read(archive) || !stream || !stream->readInt32(options) || !stream->readFloat(wet) ||
        !stream->readFloat(dry) || !stream->readInt16(tailOn) || !stream->readInt32(tail) ||
        !stream->readInt16(preOn) || !stream->readInt32(pre) || !stream->readInt16(postOn) ||
        !stream->readInt32(post))
        return false;
    // Lengths are milliseconds: a negative one is a damaged record, not a setting.
    if (tail < 0 || pre < 0 || post < 0)
        return false;
    // Must precede setMix, which consults the coupled bit to decide whether the dry value is
    // taken.
    options_ = options;
    setMix(wet, dry);
    setTailEnabled(tailOn != 0);
    setTailLength(tail);
    setPreCrossfadeEnabled(preOn != 0);
    setPreCrossfadeLength(pre);
    setPostCrossfadeEnabled(postOn != 0);
    setPostCrossfadeLength(post);
    return true;
}

bool PAudioProcess::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    float wet = 1.0f;
    float dry = 0.0f;
    getMix(wet, dry);
    // The chain stops at the first failed write, and the base part goes first because read expects
    // it there. The mix is the one from getMix, so after reading it back the coefficients count as
    // set.
    return PAudioWork::write(archive) && stream && stream->writeInt32(options_) && stream->writeFloat(wet) &&
           stream->writeFloat(dry) && stream->writeInt16(isTailEnabled() ? 1 : 0) &&
           stream->writeInt32(getTailLength()) && stream->writeInt16(isPreCrossfadeEnabled() ? 1 : 0) &&
           stream->writeInt32(getPreCrossfadeLength()) && stream->writeInt16(isPostCrossfadeEnabled() ? 1 : 0) &&
           stream->writeInt32(getPostCrossfadeLength());
}

void PAudioProcess::installSpaceQuery(SpaceQuery query) { spaceQuery = query; }

void registerAudioProcessClasses()
{
    // Registers the class under PAudioWork's record, with a function that creates a default
    // instance.
    registerClass<PAudioProcess>(PAudioWork::classRecord(), &createDefaultInstance<PAudioProcess>);
}

} // namespace lumetra
