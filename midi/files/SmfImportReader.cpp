#include "midi/files/SmfImportReader.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/containers/CmLinkedList.h"
#include "foundation/text/UTranslator.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPart.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/data/MSmfEvent.h"
#include "midi/files/SmfNames.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "model/MRoot.h"
#include "model/MSignatureTrackEvent.h"
#include "model/MTempoTrackEvent.h"
#include "model/commands/MCommand.h"
#include "model/commands/MInsertCommand.h"
#include "platform/dialogs/Alerts.h"
#include "transport/TGTransport.h"
#include "transport/TSignatureMap.h"
#include "transport/TTempoMap.h"

namespace lumetra {

namespace {

constexpr int32_t kChannels = 16;
constexpr int32_t kPitches = 128;

// A tick as the signature map takes it.
int32_t mapTick(double tick)
{
    const double down = std::floor(tick);
    if (down <= 0.0)
        return 0;
    if (down >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return int32_t(down);
}

} // namespace

// One track chunk while it is read. The events are owned here until the track is laid out;
// the open notes of each channel and pitch are a stack, so that a note-off closes the
// newest of them without a search through every open note.
struct SmfImportReader::Track {
    MMidiTrackEvent* event = nullptr; // owned until it goes into the project
    std::vector<MEvent*> events;      // owned, in the order they came
    std::vector<Kind> kinds;          // what each of them is
    std::array<std::vector<MMidiNote*>, kChannels * kPitches> pending;
    bool overflow = false;

    ~Track()
    {
        for (MEvent* e : events)
            e->release();
        if (event)
            event->release();
    }
    void clearPending()
    {
        for (auto& stack : pending)
            stack.clear();
    }
};

SmfImportReader::SmfImportReader(FStream* stream, MRoot* root, bool merge)
    : SmfReader(stream), source_(stream), root_(root)
{
    if (!merge || !root_)
        return;
    macro_ = new MMacroCommand;
    // The file's time 0 lands on the start of the bar that holds the left locator.
    const double left = gTransport().getLeftLocator().getValue();
    TTempoMap* tempo = root_->getTempoMap();
    const double ticks = tempo ? tempo->secondsToTicks(left) : 0.0;
    offset_ = barStart(std::trunc(ticks));
}

SmfImportReader::~SmfImportReader()
{
    for (Track* track : open_)
        delete track;
    for (Track* track : ready_)
        delete track;
    if (macro_)
        macro_->release();
}

double SmfImportReader::barStart(double tick) const
{
    TSignatureMap* map = root_ ? root_->getSignatureMap() : nullptr;
    TBarPosition position;
    if (!map || !map->getBarPosition(mapTick(tick), position))
        return std::floor(tick / 1920.0) * 1920.0;
    return double(position.barStart);
}

double SmfImportReader::barLineAfter(double tick, bool keepOnLine) const
{
    TSignatureMap* map = root_ ? root_->getSignatureMap() : nullptr;
    TBarPosition position;
    int32_t start;
    int32_t bar = 1920;
    if (map && map->getBarPosition(mapTick(tick), position)) {
        start = position.barStart;
        bar = signatureLengths(position.numerator, position.denominator).bar;
    } else {
        start = int32_t(std::floor(tick / 1920.0) * 1920.0);
    }
    if (keepOnLine && double(start) == tick)
        return tick;
    return std::min(double(start) + double(bar), double(position.nextChange));
}

namespace {

// Counts the tracks a read hands on, and takes nothing else. A chunk past the event bound
// counts here although the import leaves it out.
class SmfTrackCounter final : public SmfReader {
public:
    using SmfReader::SmfReader;
    int32_t tracks = 0;

    TrackHandle beginTrack(int32_t) override { return this; }
    void setTrackName(TrackHandle, const char*) override {}
    void endTrack(TrackHandle, int64_t) override { ++tracks; }
    void abortTrack(TrackHandle) override {}
    void channelEvent(TrackHandle, int64_t, uint8_t, uint8_t, uint8_t) override {}
    void sysexEvent(TrackHandle, int64_t, const uint8_t*, int32_t) override {}
    void metaEvent(TrackHandle, int64_t, uint8_t, int32_t, const uint8_t*) override {}
    void textEvent(TrackHandle, int64_t, uint8_t, int32_t, const uint8_t*) override {}
    void tempoEvent(int64_t, float) override {}
    void timeSignatureEvent(int64_t, int32_t, int32_t) override {}
};

} // namespace

bool SmfImportReader::readWhole()
{
    if (root_ && source_) {
        SmfTrackCounter counter(source_);
        if (counter.read() && countMidiTracks() + counter.tracks > MMidiTrackEvent::kMaxTracks) {
            refused_ = true;
            showLimitAlert();
            return false;
        }
    }
    return read();
}

int32_t SmfImportReader::countMidiTracks() const
{
    int32_t count = 0;
    if (root_) {
        CmLinkedList list;
        root_->collectTracks(list, true);
        for (int32_t i = 0; i < list.getCount(); ++i)
            if (static_cast<CmObject*>(list.at(i))->isA("MMidiTrackEvent"))
                ++count;
    }
    return count;
}

void SmfImportReader::showLimitAlert()
{
    dialogs::AlertRequest request;
    request.kind = dialogs::AlertKind::note;
    request.message = tr("Can not add more tracks. The MIDI track count is at the limit.");
    request.buttons.emplace_back(tr("OK"));
    dialogs::alertBackend().run(request);
}

bool SmfImportReader::beginFile()
{
    // Ticks per frame have no place in a project of bars and beats.
    if (isSmpte() || getTicks() <= 0)
        return false;
    factor_ = double(kProjectTicks) / double(getTicks());
    tracksBefore_ = countMidiTracks();
    return true;
}

SmfReader::TrackHandle SmfImportReader::beginTrack(int32_t)
{
    auto* track = new Track;
    track->event = MMidiTrackEvent::create(root_);
    open_.push_back(track);
    return track;
}

void SmfImportReader::setTrackName(TrackHandle handle, const char* name)
{
    auto* track = static_cast<Track*>(handle);
    if (track && track->event && name)
        track->event->setName(smfnames::fromFile(name).c_str());
}

bool SmfImportReader::addEvent(Track& track, MEvent* event, double time, Kind kind)
{
    if (track.overflow || int64_t(track.events.size()) >= maxTrackEvents_) {
        track.overflow = true;
        event->release();
        return false;
    }
    event->setStart(time);
    track.events.push_back(event);
    track.kinds.push_back(kind);
    return true;
}

void SmfImportReader::noteOff(Track& track, double time, int32_t channel, int32_t pitch, int32_t velocity)
{
    auto& stack = track.pending[size_t(channel * kPitches + pitch)];
    if (stack.empty())
        return; // a note-off without its note
    MMidiNote* note = stack.back();
    stack.pop_back();
    const double length = time - note->getStart();
    note->setLength(length == 0.0 ? 1.0 : length);
    note->setData3(velocity);
}

void SmfImportReader::channelEvent(TrackHandle handle, int64_t tick, uint8_t status, uint8_t data1, uint8_t data2)
{
    auto* track = static_cast<Track*>(handle);
    if (!track)
        return;
    const double time = timeOf(tick);
    const int32_t kind = status & 0xF0;
    const int32_t channel = status & 0x0F;
    if (kind == 0x80 || (kind == 0x90 && data2 == 0)) {
        // A note-on of velocity 0 carries no release velocity.
        noteOff(*track, time, channel, data1 & 0x7F, kind == 0x80 ? data2 & 0x7F : 0);
        return;
    }
    MMidiEvent* event = createMidiEventForStatus(kind);
    if (!event)
        return;
    event->setData1(data1);
    event->setData2(data2);
    event->setChannel(channel);
    if (!addEvent(*track, event, time, kind == 0x90 ? Kind::note : Kind::midi))
        return;
    if (kind == 0x90) {
        auto* note = static_cast<MMidiNote*>(event);
        note->setLength(0.0);
        track->pending[size_t(channel * kPitches + (data1 & 0x7F))].push_back(note);
    }
}

void SmfImportReader::sysexEvent(TrackHandle handle, int64_t tick, const uint8_t* bytes, int32_t count)
{
    if (auto* track = static_cast<Track*>(handle)) {
        addEvent(*track, new MMidiSysex(bytes, count), timeOf(tick), Kind::midi);
    }
}

void SmfImportReader::metaEvent(TrackHandle handle, int64_t tick, uint8_t type, int32_t count, const uint8_t* bytes)
{
    if (auto* track = static_cast<Track*>(handle))
        addEvent(*track, new MSmfEvent(type, bytes, count, 0), timeOf(tick));
}

// Texts stay meta events until score texts exist.
void SmfImportReader::textEvent(TrackHandle handle, int64_t tick, uint8_t type, int32_t count, const uint8_t* bytes)
{
    metaEvent(handle, tick, type, count, bytes);
}

void SmfImportReader::tempoEvent(int64_t tick, float secondsPerQuarter)
{
    if (!root_ || !root_->getTempoTrack() || !(secondsPerQuarter > 0.0f))
        return;
    root_->getTempoTrack()->setTempo(timeOf(tick), float(60.0 / double(secondsPerQuarter)), 0);
}

void SmfImportReader::timeSignatureEvent(int64_t tick, int32_t numerator, int32_t denominator)
{
    TSignatureMap* map = root_ ? root_->getSignatureMap() : nullptr;
    if (!map || numerator < 1 || numerator > std::numeric_limits<int16_t>::max())
        return;
    map->setSignature(mapTick(timeOf(tick)), int16_t(numerator), int16_t(denominator));
}

void SmfImportReader::abortTrack(TrackHandle handle)
{
    truncated_ = true;
    dropTrack(static_cast<Track*>(handle));
}

void SmfImportReader::dropTrack(Track* track)
{
    auto it = std::find(open_.begin(), open_.end(), track);
    if (it == open_.end())
        return;
    open_.erase(it);
    delete track;
}

void SmfImportReader::endTrack(TrackHandle handle, int64_t tick)
{
    auto* track = static_cast<Track*>(handle);
    if (std::find(open_.begin(), open_.end(), track) == open_.end())
        return;
    track->clearPending();
    if (track->overflow) {
        // Too many events to be a piece of music: left out like a damaged chunk.
        truncated_ = true;
        dropTrack(track);
        return;
    }
    if (tracksBefore_ + int32_t(ready_.size()) >= MMidiTrackEvent::kMaxTracks) {
        // One track more than the project may hold: the file is refused before more is read.
        refused_ = true;
        dropTrack(track);
        stopReading();
        return;
    }
    layOut(*track, tick > 0 ? timeOf(tick) : -1.0);
    open_.erase(std::find(open_.begin(), open_.end(), track));
    ready_.push_back(track);
}

void SmfImportReader::layOut(Track& track, double end)
{
    MMidiTrackEvent* trackEvent = track.event;
    MDataNode* trackNode = trackEvent->getNode();
    if (!trackNode)
        return;
    auto* firstPart = new MMidiPartEvent(trackEvent->getName(), trackEvent->getDomain());
    MMidiPartEvent* current = firstPart;
    double partStart = 0.0;
    double runningEnd = 0.0;
    double lastStart = 0.0; // of the current part's last event
    bool first = true;
    int32_t channel = -2; // none yet; -1 once mixed
    std::vector<std::pair<MMidiPartEvent*, double>> parts;
    std::vector<std::vector<MEvent*>> members(1);
    parts.emplace_back(firstPart, 0.0);

    auto closePart = [&](double closedAt) {
        double partEnd = closedAt;
        // An event on the closing bar line would lie outside its part, never heard.
        if (partEnd <= lastStart)
            partEnd = barLineAfter(lastStart, false);
        if (partEnd <= partStart)
            partEnd = barLineAfter(partStart, false);
        current->setStart(partStart);
        current->setLength(partEnd - partStart);
        parts.back().second = partStart;
    };

    std::vector<MEvent*> events;
    events.swap(track.events);
    std::vector<Kind> kinds;
    kinds.swap(track.kinds);
    for (size_t i = 0; i < events.size(); ++i) {
        MEvent* event = events[i];
        auto* midi = kinds[i] != Kind::other ? static_cast<MMidiEvent*>(event) : nullptr;
        auto* note = kinds[i] == Kind::note ? static_cast<MMidiNote*>(midi) : nullptr;
        if (note && note->getLength() == 0.0) {
            // Its note-off never came: it ends with the track, or is dropped without an end.
            if (end <= note->getStart()) {
                note->release();
                continue;
            }
            note->setLength(end - note->getStart());
        }
        const double start = event->getStart();
        if (first) {
            partStart = barStart(start);
            first = false;
        } else if (midi && start > runningEnd + kPartGap) {
            closePart(barLineAfter(runningEnd, true));
            partStart = barStart(start);
            current = new MMidiPartEvent(firstPart->getName(), firstPart->getDomain());
            parts.emplace_back(current, partStart);
            members.emplace_back();
        }
        // A meta event never opens a part of its own; it only carries the part on.
        runningEnd = std::max(runningEnd, note ? start + note->getLength() : start);
        if (midi) {
            const int32_t own = midi->getChannel();
            channel = channel == -2 ? own : (channel == own ? channel : -1);
        }
        lastStart = start;
        event->setStart(start - partStart);
        members.back().push_back(event);
    }
    if (first) {
        // No event stayed: the track stays, empty.
        firstPart->release();
        return;
    }
    closePart(barLineAfter(runningEnd, false));
    lastEnd_ = std::max(lastEnd_, runningEnd);
    for (size_t i = 0; i < parts.size(); ++i) {
        MDataNode* partNode = parts[i].first->getNode();
        // The members come in start order: the part takes them as a batch.
        if (auto* part = dynamic_cast<MMidiPart*>(partNode))
            part->addEvents(members[i]);
        else
            for (MEvent* event : members[i])
                partNode->addEvent(event);
        trackNode->addEvent(parts[i].first);
    }
    trackEvent->setMidiChannel(channel == -2 ? -1 : channel);
}

void SmfImportReader::insertTrack(Track& track)
{
    MMidiTrackEvent* trackEvent = track.event;
    track.event = nullptr;
    MDataNode* node = root_ ? root_->getNode() : nullptr;
    if (!node) {
        trackEvent->release();
        return;
    }
    ++importedTracks_;
    if (macro_) {
        // The command takes over the track's reference.
        auto* command = new MInsertCommand(trackEvent, node);
        command->executeNow();
        macro_->addCommand(command);
        return;
    }
    node->addEvent(trackEvent);
}

void SmfImportReader::endFile()
{
    if (!root_)
        return;
    if (refused_)
        showLimitAlert();
    for (Track* track : ready_) {
        if (!refused_)
            insertTrack(*track);
        delete track;
    }
    ready_.clear();
    if (macro_ && !macro_->isEmpty()) {
        // One undo removes the imported tracks; tempo and signature changes stay.
        macro_->registerPerformed("Import MIDI", root_, false);
    }
    if (macro_) {
        macro_->release();
        macro_ = nullptr;
    }
    root_->updateTracks();
    if (importedTracks_ > 0) {
        TTempoMap* tempo = root_->getTempoMap();
        root_->extendLength((tempo ? tempo->ticksToSeconds(lastEnd_) : 0.0) + 10.0);
    }
}

} // namespace lumetra
