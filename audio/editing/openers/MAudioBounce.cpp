/*
 * Renders the selected audio, or a selected time range, into one new file per audio track.
 * bounce() has collect() turn the selection into source objects and distinct tracks, then runs
 * Bounce::track() on them one after the other. That method mutes the unselected events while a
 * MAudioCollector finds the segments, hands the segments to a BounceWriter and adds the finished
 * clip to the pool. The tracks share one transaction and one answer to the replace question. The
 * transaction is committed after the track loop, so an abort commits nothing.
 */
#include "audio/editing/openers/MAudioBounce.h"

#include "audio/clips/PAudioClip.h"
#include "audio/editing/MAudioPlayer.h"
#include "audio/files/streams/ALSampleRateConverter.h"
#include "audio/files/streams/AMetaHandler.h"
#include "audio/files/streams/AudioAccessor.h"
#include "audio/files/streams/AudioFile.h"
#include "audio/files/streams/PAudioSegment.h"
#include "devices/core/PStudio.h"
#include "editors/eventframework/MEditContextHolder.h"
#include "editors/eventframework/MTimeView.h"
#include "editors/timeview/PRangeSelection.h"
#include "foundation/object/FAutoRelease.h"
#include "foundation/text/UTranslator.h"
#include "framework/GAction.h"
#include "framework/GSelection.h"
#include "framework/editors/GViewer.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEditTransaction.h"
#include "model/MEventOperations.h"
#include "model/MRoot.h"
#include "model/PPool.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "platform/dialogs/Progress.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "project/tracks/audio/MAudioTrackEvent.h"
#include "transport/TGTransport.h"
#include "transport/TTime.h"
#include "transport/TTimeDomain.h"
#include "ui/windows/UAlert.h"
#include "zovhost/deck/PAudioDevice.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace lumetra {

namespace {

// Frames per read or write. A shown progress box is updated and asked for an abort once per block,
// about every 0.11 seconds of audio at 44100 Hz.
constexpr int64_t kBlockFrames = 5000;
// Seconds of audio above which the progress box is shown. A shorter bounce has no box and so
// cannot be aborted.
constexpr double kProgressAbove = 5.0;
constexpr double kDay = 86400.0;
// Bytes that must be free on the volume beyond the audio data itself.
constexpr uint64_t kSpaceReserve = 2048;
constexpr int64_t kConversionSlack = 2;

bool contains(const std::vector<CmObject*>& objects, const CmObject* object)
{
    return std::find(objects.begin(), objects.end(), object) != objects.end();
}

// The type the studio's audio device records in, else the first registered
// handler's.
FFileType bounceFileType()
{
    const std::vector<AMetaHandler>& handlers = AMetaHandler::registry();
    // Stays 0 without a studio, without the device or for another record type; the search below
    // then matches nothing and the first handler decides.
    uint32_t wanted = 0;
    if (PStudio* studio = PStudio::getStudio())
        if (auto* device = dynamic_cast<PAudioDevice*>(studio->findDeviceOfClass("PAudioDevice"))) {
            if (device->getRecordFileType() == PAudioDevice::kAiff)
                wanted = FFileType::macTypeOf("AIFF");
            else if (device->getRecordFileType() == PAudioDevice::kWave)
                wanted = FFileType::macTypeOf("WAVE");
        }
    for (const AMetaHandler& handler : handlers)
        if (wanted && handler.fileType.getMacType() == wanted)
            return handler.fileType;
    return handlers.empty() ? FFileType("Wave File", "WAVE", "wav") : handlers.front().fileType;
}

// The range's sides as global seconds: a range relative to the edited data is
// made absolute through its time view.
void rangeSeconds(GViewer* view, PRangeSelection& range, double& start, double& end)
{
    TTime a = range.getStart(), b = range.getEnd();
    if (auto* timeView = dynamic_cast<MTimeView*>(view); timeView && range.isRelative()) {
        timeView->relativeToAbsolute(range.getStart(), a);
        timeView->relativeToAbsolute(range.getEnd(), b);
    }
    start = a.convertInto(gSecondsDomain);
    end = b.convertInto(gSecondsDomain);
}

// A user's text as one safe file name: no separators or NULs, no leading dots,
// a bounded length that never cuts a UTF-8 character.
std::string safeName(const char* text, bool whole)
{
    std::string name;
    for (const char* c = text; c && *c; ++c)
        name.push_back(*c == '/' ? '_' : *c);
    // Behind a prefix a dot cannot hide the file or climb out of the folder.
    if (whole)
        name.erase(0, std::min(name.find_first_not_of('.'), name.size()));
    if (name.size() > kBounceNameBytes) {
        // name[cut] is the first byte to be dropped. If it continues a character, the cut moves
        // back to where that character begins: 199 ASCII letters and one two-byte letter make 201
        // bytes, name[200] is a continuation byte, and 199 bytes remain.
        size_t cut = kBounceNameBytes;
        while (cut > 0 && (uint8_t(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    return name;
}

// What collect() found. The pointers are borrowed and never released here. The range fields, in
// global seconds, count only when rangeMode is set.
struct Selection {
    std::vector<CmObject*> sources;
    bool rangeMode = false;
    double rangeStart = 0.0, rangeEnd = 0.0;
    std::vector<MEditContext*> tracks;
};

// The enable test: the source objects and the audio tracks they lie on.
bool collect(MEditContextHolder& editor, Selection& selection, bool checkOnly)
{
    GViewer* view = editor.getView();
    GSelection* current = view ? view->getSelection() : nullptr;
    MEditContext* context = editor.currentContext();
    if (!current || !context)
        return false;
    if (MEvent* track = context->getEvent(); track && track->isLocked())
        return false;
    MRoot* root = context->getRoot();
    if (!root || !root->getPool())
        return false;
    if (current->getKind() != GSelection::kKindList) {
        // Anything but an object list must be a real range of positive length. The objects are
        // still read from the selection afterwards, because they tell which tracks the range
        // touches.
        auto* range = dynamic_cast<PRangeSelection*>(current);
        if (!range || range->getState() != PRangeSelection::kRange)
            return false;
        selection.rangeMode = true;
        rangeSeconds(view, *range, selection.rangeStart, selection.rangeEnd);
        if (selection.rangeEnd <= selection.rangeStart)
            return false;
    }
    // The iterator is owned here and may be null, in which case no source is found and the
    // function ends up false.
    std::unique_ptr<CmIterator> objects(current->newIterator());
    while (objects && !objects->isDone())
        if (CmObject* object = objects->next())
            selection.sources.push_back(object);
    // Objects that lie on no audio track stay in sources but contribute no track.
    for (CmObject* object : selection.sources) {
        auto* event = dynamic_cast<MEvent*>(object);
        MEditContext* found = event ? editor.findContext(event) : nullptr;
        if (!found || !dynamic_cast<MAudioTrackEvent*>(found->getTrackEvent()))
            continue;
        // One hit answers the enable test; the track list is left unfilled then.
        if (checkOnly)
            return true;
        // A track is entered once, at its first object, so it is rendered once however many of its
        // events are selected, and the files are made in the order of the selection.
        if (std::find(selection.tracks.begin(), selection.tracks.end(), found) == selection.tracks.end())
            selection.tracks.push_back(found);
    }
    return !selection.tracks.empty();
}

// Writes silence and segments into one file; the position is in the file's
// frames.
class BounceWriter {
public:
    BounceWriter(AudioFile* file, double duration, bool showProgress)
            : writer_(file, AudioAccessor::kWrite | AudioAccessor::kAdopt, 0), rate_(file->getSampleRate())
    {
        total_ = frames(duration);
        // A writer that did not open never starts the progress box, and progress_ stays false, so
        // the destructor does not end a box that was never begun.
        if (!writer_.isOpen())
            return;
        // Kept because copy() switches the writer to floats for a segment with gain and sets it
        // back from here.
        fileFormat_.copyFormat(writer_);
        // Unsigned 8-bit samples rest at 128, so zero bytes would be the lowest level and not
        // silence.
        const bool unsigned8 = writer_.getSampleType() == 0 && writer_.getBitsPerSample() == 8;
        silence_.assign(size_t(kBlockFrames * std::max(writer_.getBytesPerFrame(), 1)), unsigned8 ? 0x80 : 0);
        if (showProgress) {
            dialogs::ProgressRequest request;
            request.title = tr("Writing file...");
            request.abortable = true;
            dialogs::progressBackend().begin(request);
            if (FPath* path = file->getPath())
                dialogs::progressBackend().setText(path->getName());
            progress_ = true;
        }
    }
    ~BounceWriter()
    {
        if (progress_)
            dialogs::progressBackend().end();
    }
    BounceWriter(const BounceWriter&) = delete;
    BounceWriter& operator=(const BounceWriter&) = delete;

    bool isOpen() const { return writer_.isOpen(); }
    bool stopped() const { return cancelled_ || failed_; }
    bool cancelled() const { return cancelled_; }
    bool failed() const { return failed_; }
    // Rounds to the nearest frame for times from zero on: a product of 44099.9999 becomes 44100,
    // where plain truncation would lose a frame.
    int64_t frames(double seconds) const { return int64_t(seconds * rate_ + 0.5); }
    int64_t total() const { return total_; }

    // Places one segment: silence up to its start, then its audio. The position only moves
    // forward, so segments have to come in the order of their starts.
    void segment(PAudioSegment& segment)
    {
        int64_t start = frames(segment.getStart());
        // A segment without a source is itself silence: its start is moved to its end, and the
        // silence written below covers it.
        AudioStream* source = segment.getSourceStream();
        if (!source)
            start += frames(segment.getLength());
        silenceUpTo(start);
        if (!source || stopped())
            return;
        int64_t offset = frames(segment.getOffset());
        int64_t length = frames(segment.getLength());
        // A segment that begins under what is written already plays from there on,
        // so that everything after it keeps its place.
        if (start < position_) {
            // With 1000 frames written and a segment of 500 frames starting at 900, skip is 100:
            // reading begins 100 frames further into the source, 400 frames are copied and the
            // position ends at 1400.
            const int64_t skip = position_ - start;
            offset += skip;
            length -= skip;
        }
        if (length <= 0)
            return;
        copy(*source, offset, length, segment.getGain());
        position_ += length;
    }
    // Pads the file to the full duration when the audio ends early. After an abort or an error the
    // file is going to be removed, so nothing more is written.
    void finish()
    {
        if (!stopped())
            silenceUpTo(total_);
    }

private:
    // Writes nothing when the position is already at or past the end, which is the case for a
    // segment that overlaps the one before.
    void silenceUpTo(int64_t end)
    {
        while (position_ < end && !stopped()) {
            const int64_t block = std::min(kBlockFrames, end - position_);
            if (writer_.writeFrames(block, silence_.data(), false) != block) {
                failed_ = true;
                return;
            }
            position_ += block;
            advance(block);
        }
    }
    // Writes the frames but leaves position_ alone; segment() adds the whole length afterwards,
    // even when the source ran short by a frame.
    void copy(AudioStream& source, int64_t offset, int64_t length, float gain)
    {
        AudioAccessor reader(&source, 0, uint8_t(ALSampleRateConverter::kHighQuality));
        if (!reader.isOpen()) {
            failed_ = true;
            return;
        }
        const bool scaled = gain != 1.0f;
        if (scaled) {
            // Gain is applied to host-order floats; the writer converts them back.
            writer_.setSampleType(2);
            writer_.setBitsPerSample(32);
            writer_.setBigEndian(std::endian::native == std::endian::big ? 1 : 0);
        }
        // The reader delivers the writer's format at the file's rate: a clip of
        // another rate keeps its duration.
        reader.copyFormat(writer_);
        // The frame size is asked for only after a possible switch to floats, so that the buffer
        // fits what the reader delivers: stereo floats take 8 bytes a frame, 40000 bytes a block.
        const int32_t frameBytes = std::max(writer_.getBytesPerFrame(), 1);
        buffer_.resize(size_t(kBlockFrames * frameBytes));
        // The offset counts frames at the file's rate, so the reader must have taken over the
        // format before it is positioned. A failure here keeps the loop below from running.
        if (reader.setPosition(offset) < 0)
            failed_ = true;
        int64_t left = length;
        while (left > 0 && !stopped()) {
            const int64_t want = std::min(kBlockFrames, left);
            const int64_t got = reader.readFrames(want, buffer_.data());
            if (got <= 0) {
                // A rate conversion may leave the last frame or two of a source short.
                if (left > kConversionSlack)
                    failed_ = true;
                break;
            }
            if (scaled) {
                auto* samples = reinterpret_cast<float*>(buffer_.data());
                // Samples are interleaved and share one gain: 5000 stereo frames are 10000 floats.
                const int64_t count = got * writer_.getNumChannels();
                for (int64_t i = 0; i < count; ++i)
                    samples[i] *= gain;
            }
            if (writer_.writeFrames(got, buffer_.data(), false) < got) {
                failed_ = true;
                break;
            }
            left -= got;
            advance(got);
        }
        // What the source does not hold is silence, so the next segment keeps its
        // place.
        if (left > 0 && !failed_ && !cancelled_)
            silenceFor(left);
        if (scaled)
            writer_.copyFormat(fileFormat_);
    }
    void silenceFor(int64_t count)
    {
        const int64_t end = position_ + count;
        // silenceUpTo() moves the position, but segment() still adds the full length. With
        // position 1000, a length of 500 and 2 frames missing, putting it back gives 1500 at the
        // end and not 1502.
        const int64_t keep = position_;
        silenceUpTo(end);
        position_ = keep;
    }
    // written_ grows with each block while position_ waits for the end of a segment, so the
    // progress moves during a long segment too.
    void advance(int64_t block)
    {
        written_ += block;
        if (!progress_)
            return;
        // A total of zero frames would divide by zero, so it counts as finished.
        dialogs::progressBackend().setFraction(total_ > 0 ? double(written_) / double(total_) : 1.0);
        if (dialogs::progressBackend().aborted())
            cancelled_ = true;
    }

    AudioAccessor writer_;
    AudioAccessor fileFormat_;
    double rate_;
    int64_t total_ = 0;
    int64_t position_ = 0;
    int64_t written_ = 0;
    std::vector<uint8_t> silence_;
    std::vector<uint8_t> buffer_;
    bool progress_ = false;
    bool cancelled_ = false;
    bool failed_ = false;
};

// Tells bounce() how to go on: kSkipped and kDone lead to the next track, kEnd stops but still
// commits what earlier tracks gathered, and kAbort leaves at once without a commit.
enum class TrackResult { kSkipped, kDone, kEnd, kAbort };

// State of one run over the tracks. It holds references, so the selection, the transaction and the
// editor must outlive it.
struct Bounce {
    Selection& selection;
    MEditTransaction& transaction;
    MEditContextHolder& editor;
    int32_t replaceAnswer = 0; // 0 not asked, 1 "Replace", 2 "No"

    TrackResult track(MEditContext& context);
};

// Renders one track and, if wanted, queues the exchange of its events. The file and its pool entry
// are made at once; only the exchange goes through the transaction.
TrackResult Bounce::track(MEditContext& context)
{
    MEditContext* parent = context.getParent();
    MEvent* trackEvent = context.getEvent();
    MDataNode* node = context.getNode();
    MRoot* root = context.getRoot();
    PPool* pool = root ? root->getPool() : nullptr;
    if (!parent || !trackEvent || !node || !pool)
        return TrackResult::kSkipped;

    // Only the selection is heard: every other event is muted while the track is
    // collected.
    std::vector<MEvent*> selected;
    std::vector<std::pair<MEvent*, bool>> muteStates;
    // These values make the duration negative when no selected event is found on this node, and
    // the track is then skipped.
    double start = std::numeric_limits<double>::max(), end = 0.0;
    for (int32_t i = 0; i < node->getEventCount(); ++i) {
        MEvent* event = node->getEvent(i);
        muteStates.emplace_back(event, event->isMuted());
        if (contains(selection.sources, event)) {
            selected.push_back(event);
            if (!selection.rangeMode) {
                start = std::min(start, context.eventStartToGlobal(event));
                end = std::max(end, context.eventEndToGlobal(event));
            }
        } else {
            event->setMuted(true);
        }
    }
    if (selection.rangeMode) {
        start = selection.rangeStart;
        end = selection.rangeEnd;
    }
    const double duration = end - start;
    MAudioCollector collector;
    const bool found = duration > 0.0 && collector.collect(*parent, trackEvent, context.globalToLocal(start),
                                                           selection.rangeMode ? duration : 0.0);
    // Put back before the first return that follows, so the mute states survive a track where
    // nothing was found.
    for (auto& [event, muted] : muteStates)
        event->setMuted(muted);
    CmIDLinkedList& segments = collector.getResult();
    // The first segment must have a source, since the new file takes its channel count from there.
    auto* first = found ? dynamic_cast<PAudioSegment*>(segments.at(0)) : nullptr;
    if (!first || !first->getSourceStream())
        return TrackResult::kSkipped;

    FReleasedPtr<FNPath> folder(pool->makeAudioFolderPath());
    if (!folder)
        return TrackResult::kSkipped;
    // sources cannot be empty here, because collect() succeeds only with a track found through one
    // of them. The first object names the files of all tracks, so later ones depend on
    // reserveUniqueFile() for a name of their own.
    const std::string name = bounceFileName(selection.sources.front());
    auto* path = new FNPath(name.c_str(), *folder, kPathFile);
    FReleasedPtr<FNPath> pathHolder(path);
    path->setFileType(bounceFileType());
    path->addExtension(true);
    // Once the name is reserved, every failure up to the finished write has to remove the file
    // again.
    if (!path->reserveUniqueFile())
        return TrackResult::kEnd;

    auto* file = new AudioFile(path);
    FReleasedPtr<AudioFile> fileHolder(file);
    // The source's layout, not its file's attributes: its codec record, loops and
    // regions describe other audio.
    file->setNumChannels(first->getSourceStream()->getNumChannels());
    file->setSampleRate(root->getSampleRate() > 0.0f ? double(root->getSampleRate()) : 44100.0);
    // A depth of exactly 32 means float samples, type 2 as in BounceWriter::copy(); all other
    // depths get type 1. The frame size is fixed afterwards because it follows from channels and
    // bits.
    const float bits = root->getRecordBits();
    file->setBitsPerSample(int32_t(bits));
    file->setSampleType(bits == 32.0f ? 2 : 1);
    file->fixFrameSize();
    file->setFloatAttribute("Origin Time Attribute", start);
    FNFileSystem& system = FNFileSystem::getNativeFileSystem();
    auto removeFile = [&] {
        // The file may be open more than once, so it is closed until the count is zero before it
        // is removed.
        while (file->getOpenCount() > 0)
            file->close();
        system.removeFile(path);
    };

    // Ten seconds of 16-bit stereo at 44100 Hz are 441000 frames of 4 bytes, so 1764000 bytes plus
    // the reserve must be free. The clamps keep a negative value from turning into a huge unsigned
    // one. If the volume cannot tell its space, the test is passed over.
    const int64_t totalFrames = int64_t(duration * file->getSampleRate());
    uint64_t freeBytes = 0;
    if (system.getVolumeSpace(path, freeBytes, nullptr) &&
        freeBytes < uint64_t(std::max<int64_t>(totalFrames, 0)) * uint64_t(std::max(file->getBytesPerFrame(), 0)) +
                        kSpaceReserve) {
        showNoteAlert(tr("There is not enough disk space for this operation!"));
        system.removeFile(path);
        return TrackResult::kEnd;
    }
    if (!file->create()) {
        system.removeFile(path);
        return TrackResult::kEnd;
    }
    bool cancelled = false, failed = false;
    {
        // The inner block destroys the writer, and with it the progress box, before the file is
        // closed and an alert can appear.
        BounceWriter writer(file, duration, duration > kProgressAbove);
        if (!writer.isOpen()) {
            failed = true;
        } else {
            // Entries of another type and those without length are passed over; if audio follows
            // them, their place is filled with silence.
            for (int32_t i = 0; i < segments.getCount() && !writer.stopped(); ++i)
                if (auto* segment = dynamic_cast<PAudioSegment*>(segments.at(i)); segment && segment->getLength() > 0.0)
                    writer.segment(*segment);
            writer.finish();
            cancelled = writer.cancelled();
            failed = writer.failed();
        }
    }
    while (file->getOpenCount() > 0)
        file->close();
    // Asked only after the closes, so that a write error showing up at that point counts as well.
    failed = failed || file->hasWriteFailed();
    if (cancelled || failed) {
        removeFile();
        // The user knows about an abort of their own, so only a file error brings up the message.
        if (failed && !cancelled)
            showNoteAlert(tr("There was a file error during bounce!\nThe function "
                             "had to be canceled!"));
        return TrackResult::kAbort;
    }

    auto* clip = new PAudioClip(file);
    FReleasedPtr<PAudioClip> clipHolder(clip);
    double origin = 0.0;
    // The origin is the transport's start time plus the place of the bounce, carried over
    // midnight: a start time of 86000 and a bounce at 500 give 86500, which becomes 100.
    origin = TGTransport::instance().getStartTime().convertInto(gSecondsDomain) + start;
    if (origin > kDay)
        origin -= kDay;
    clip->setOriginTime(origin);
    if (!pool->addMedia(clip))
        return TrackResult::kDone;

    // The answer is kept for the remaining tracks, so the question comes at most once per bounce.
    // Anything but the first button counts as "No".
    if (replaceAnswer == 0)
        replaceAnswer = showCautionAlert(tr("Replace events?"), tr("Replace"), tr("No")) == 1 ? 1 : 2;
    if (replaceAnswer != 1)
        return TrackResult::kDone;

    auto* replacement = new MAudioEvent(clip);
    // The new event spans exactly what was rendered, set in global seconds because start and end
    // were measured that way.
    context.setEventStartFromGlobal(replacement, start);
    context.setEventEndFromGlobal(replacement, end);
    replacement->setSelected(true);
    if (!selected.empty()) {
        if (auto* audio = dynamic_cast<MAudioEvent*>(selected.front()))
            replacement->setDescription(audio->getDescription());
        else
            replacement->setDescription(selected.front()->getName());
    }
    if (!selection.rangeMode) {
        for (MEvent* event : selected) {
            event->setFlag(MEvent::kOtherLocked, false);
            transaction.removeEvent(event, context, false);
        }
    } else if (MEventOperations* operations = context.getEventOperations()) {
        operations->deleteRange(transaction, context, start, duration, false, nullptr, false);
    }
    // Queued after the deletion: the new event covers the same range and would otherwise be
    // deleted with the old material.
    transaction.insertEvent(replacement, context, true);
    return TrackResult::kDone;
}

} // namespace

std::string bounceFileName(CmObject* first)
{
    if (auto* audio = dynamic_cast<MAudioEvent*>(first)) {
        if (const char* description = audio->getDescription()) {
            // A description of "..Take/1" gives "Take_1". One made only of dots becomes empty and
            // falls through to the prefixed name.
            std::string name = safeName(description, true);
            if (!name.empty())
                return name;
        }
        // The prefix stands outside the length limit, so the whole name can reach 207 bytes.
        // Without a clip it is the bare prefix.
        return std::string("Bounce_") + safeName(audio->getClip() ? audio->getClip()->getName().text() : "", false);
    }
    if (auto* event = dynamic_cast<MEvent*>(first))
        return std::string("Bounce_") + safeName(event->getName(), false);
    return "Bounce_";
}

bool bounce(MEditContextHolder& editor, GAction& action, bool checkOnly)
{
    Selection selection;
    if (!collect(editor, selection, checkOnly))
        return false;
    if (checkOnly)
        return true;
    MEditTransaction transaction(editor.currentRoot());
    Bounce run{selection, transaction, editor};
    bool result = false;
    for (MEditContext* context : selection.tracks) {
        const TrackResult done = run.track(*context);
        if (done == TrackResult::kAbort)
            return false;
        if (done == TrackResult::kEnd)
            break;
        // One finished track is enough for success, even when others were skipped.
        result = result || done == TrackResult::kDone;
    }
    // The transaction is empty when the user declined to replace. Nothing is committed then, yet
    // the result is true because the files were made.
    if (!transaction.isEmpty())
        transaction.commitWithAction(&action, tr("Bounce Selection"));
    return result;
}

} // namespace lumetra
