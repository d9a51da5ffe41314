// What can be put right only once a whole arrangement has been read: audio events waiting
// for segments that came later, audio times stored in samples, range markers in ticks,
// and the parts' delays.

#include <algorithm>
#include <array>
#include <functional>

#include "audio/clips/PAudioClip.h"
#include "model/MDataNode.h"
#include "model/MFolderTrack.h"
#include "model/MListNode.h"
#include "model/MMarkerEvent.h"
#include "model/MMarkerTrackEvent.h"
#include "model/MPartEvent.h"
#include "model/MRoot.h"
#include "model/MTempoTrackEvent.h"
#include "model/MTrackEvent.h"
#include "model/PMarkerDevice.h"
#include "model/MTrack.h"
#include "model/automation/MAutomationNode.h"
#include "model/automation/MAutomationTrackEvent.h"
#include "model/automation/MParamEvent.h"
#include "model/commands/MInsertCommand.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "project/oldimport/PLumetraSongFilter.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "project/tracks/audio/MAudioTrackEvent.h"
#include "transport/TTempoMap.h"
#include "transport/TTimeDomain.h"

namespace lumetra {

namespace {

// A stored delay above this value has kGhostMark added to it; applyPartDelays subtracts the mark
// to get the plain delay.
constexpr int64_t kGhostThreshold = 0x80000;

// Every event below the node: the tracks, their parts (a ghost's shared node is met
// once per part) and the parts' events.
void forEachEvent(MDataNode* node, const std::function<void(MEvent*)>& visit, int32_t depth = 0)
{
    // The depth limit ends the recursion even if nodes were nested in a circle.
    if (!node || depth > 64)
        return;
    for (int32_t i = 0; i < node->getEventCount(); ++i) {
        MEvent* event = node->getEvent(i);
        if (!event)
            continue;
        // The parent is visited before its children, and the count is read again on each pass.
        visit(event);
        if (event->isA("MTrackEvent") || event->isA("MPartEvent"))
            forEachEvent(event->getNode(), visit, depth + 1);
    }
}

// The tracks below the node, folders entered.
void forEachTrack(MDataNode* node, const std::function<void(MTrackEvent*)>& visit, int32_t depth = 0)
{
    if (!node || depth > 64)
        return;
    for (int32_t i = 0; i < node->getEventCount(); ++i) {
        auto* track = dynamic_cast<MTrackEvent*>(node->getEvent(i));
        if (!track)
            continue;
        // MIDI and audio tracks are the leaves here and their parts are not entered; any other
        // track event counts as a folder.
        if (track->isA("MMidiTrackEvent") || track->isA("MAudioTrackEvent"))
            visit(track);
        else
            forEachTrack(track->getNode(), visit, depth + 1);
    }
}

} // namespace

// pending_ maps an event to its segment number plus kPendingBase. An event whose segment is not
// found keeps its entry, so a later call can try again. The length and offset set here are the
// segment's raw frame counts, which is why convertSampleTimes has to run afterwards.
bool PLumetraSongFilter::resolveAudioSegment(MAudioEvent* event)
{
    const auto waiting = pending_.find(event);
    if (waiting == pending_.end())
        return false;
    PLumetraAudioSegment* segment = findSegment(waiting->second - kPendingBase);
    if (!segment)
        return false;
    pending_.erase(waiting);
    event->setClip(segment->getClip());
    event->setLength(segment->getFrames());
    event->setOffset(double(segment->getStart()));
    return true;
}

// Meeting a shared node several times does no harm, because the first success removes the event
// from pending_ and later visits return at once.
void PLumetraSongFilter::resolveAudioEvents(MDataNode* node)
{
    forEachEvent(node, [this](MEvent* event) {
        if (auto* audio = dynamic_cast<MAudioEvent*>(event))
            resolveAudioSegment(audio);
    });
}

// The recording flag acts as the mark of an event whose times still need this step. It is cleared
// before the division, so an event reached again through a shared node is not divided twice. With
// a clip rate of 44100, a length of 88200 becomes 2 seconds.
void PLumetraSongFilter::convertSampleTimes(MDataNode* node)
{
    forEachEvent(node, [](MEvent* event) {
        auto* audio = dynamic_cast<MAudioEvent*>(event);
        if (!audio || !audio->isRecording())
            return;
        audio->setRecording(false);
        PAudioClip* clip = audio->getClip();
        // A clip that counts in samples already agrees with the stored times, so only the flag
        // changes; the same holds for an event without a clip.
        if (!clip || clip->getDomain().getId() == kDomainSamples)
            return;
        // A clip that counts in another domain takes seconds.
        const double rate = clip->getSampleRate();
        if (rate > 0.0) {
            audio->setLength(audio->getLength() / rate);
            audio->setOffset(audio->getOffset() / rate);
        }
    });
}

void PLumetraSongFilter::splitAnyChannelAudioTracks(MDataNode* node)
{
    if (!node || anyChannelTracks_.empty())
        return;
    // The tracks are collected first because splitAudioTrack inserts into and removes from this
    // same node, which would upset a loop over its indices.
    std::vector<MTrackEvent*> tracks;
    for (int32_t i = 0; i < node->getEventCount(); ++i)
        if (auto* track = dynamic_cast<MTrackEvent*>(node->getEvent(i)))
            tracks.push_back(track);
    for (MTrackEvent* track : tracks) {
        auto* audio = dynamic_cast<MAudioTrackEvent*>(track);
        const auto marked = std::find(anyChannelTracks_.begin(), anyChannelTracks_.end(), audio);
        if (!audio || marked == anyChannelTracks_.end()) {
            if (!track->isA("MMidiTrackEvent") && !track->isA("MAudioTrackEvent"))
                splitAnyChannelAudioTracks(track->getNode()); // folders
            continue;
        }
        // The mark goes before the split, since the split may release the track and would leave a
        // dangling pointer in the list.
        anyChannelTracks_.erase(marked);
        splitAudioTrack(node, audio);
    }
}

// Replaces one track by a folder that holds a copy of it for each channel its events use. The
// channels are gathered first, then each copy is emptied and filled with the events of its
// channel, and last the folder takes the old track's place in the parent. Events on channels 0, 3
// and 131 give two copies, because 131 & 127 is 3.
void PLumetraSongFilter::splitAudioTrack(MDataNode* parent, MAudioTrackEvent* track)
{
    // The channels its events use, each taken modulo 128; an event without one played 0.
    auto channelOf = [](MEvent* event) {
        int64_t channel = 0;
        event->getAttributes().getInt64(kAudioChannelId, channel);
        return int32_t(channel & 127);
    };
    // The nodes are listed in part order, so index p means the same part in the track and in its
    // copy.
    auto partsOf = [](MTrackEvent* owner) {
        std::vector<MDataNode*> nodes;
        MDataNode* parts = owner->getNode();
        for (int32_t p = 0; parts && p < parts->getEventCount(); ++p)
            if (MEvent* part = parts->getEvent(p))
                nodes.push_back(part->getNode());
        return nodes;
    };
    // The result is a separate list, which lets the loops below remove events from the node while
    // they go through it.
    auto audioEvents = [](MDataNode* node) {
        std::vector<MAudioEvent*> list;
        for (int32_t e = 0; node && e < node->getEventCount(); ++e)
            if (auto* audio = dynamic_cast<MAudioEvent*>(node->getEvent(e)))
                list.push_back(audio);
        return list;
    };
    const std::vector<MDataNode*> sources = partsOf(track);
    // The 128 entries match the mask in channelOf, so the index cannot leave the array.
    std::array<bool, 128> used{};
    bool any = false;
    for (MDataNode* node : sources)
        for (MAudioEvent* event : audioEvents(node)) {
            used[size_t(channelOf(event))] = true;
            any = true;
        }
    if (!any)
        return; // nothing to divide: the track stays as it is

    // Each copy keeps the track's settings and its parts; the events of its channel move
    // over from the track's parts (the track is released at the end).
    std::vector<MTrackEvent*> copies;
    for (int32_t c = 0; c < 128; ++c) {
        if (!used[size_t(c)])
            continue;
        auto* copy = dynamic_cast<MAudioTrackEvent*>(track->copy(0));
        const std::vector<MDataNode*> targets = copy ? partsOf(copy) : std::vector<MDataNode*>();
        // The copy needs as many parts as the track, each with a node of its own. If a node were
        // shared with the source, clearing the copy's part would throw away the very events that
        // are to be moved.
        bool fits = targets.size() == sources.size();
        for (size_t p = 0; fits && p < targets.size(); ++p)
            fits = targets[p] && targets[p] != sources[p];
        if (!fits) {
            // A copy that does not mirror the parts could not take the events: no split.
            if (copy)
                copy->release();
            for (MTrackEvent* made : copies)
                made->release();
            return;
        }
        for (size_t p = 0; p < targets.size(); ++p) {
            // Runs from the back, because a removal shifts the indices of the events behind it.
            for (int32_t e = targets[p]->getEventCount(); e-- > 0;) {
                MEvent* stale = targets[p]->getEvent(e);
                if (stale && targets[p]->removeEvent(stale))
                    stale->release();
            }
            for (MAudioEvent* event : audioEvents(sources[p])) {
                if (channelOf(event) != c)
                    continue;
                // The reference given up by the source list passes on to the target's addEvent, so
                // the event is not released here as the stale ones are.
                if (!sources[p]->removeEvent(event))
                    continue;
                // From here on the track stands for the channel, so the event no longer needs to
                // carry it.
                event->getAttributes().remove(kAudioChannelId);
                // A moved event can no longer be resolved, so resolveAudioEvents has to run before
                // the split.
                pending_.erase(event);
                targets[p]->addEvent(event);
            }
        }
        copies.push_back(copy);
    }

    auto* folder = new MFolderTrack(root_, track->getName());
    folder->setExpanded(true);
    for (MTrackEvent* copy : copies) {
        // Gives channel 0 a track when it had none, so that addMixerAutomationPoint finds one
        // there; an existing entry is kept.
        if (!audioTracks_[0])
            audioTracks_[0] = copy;
        folder->getNode()->addEvent(copy);
    }
    // The table's entry of the split track now names its first copy, the others follow
    // at the end (numbers of the other tracks keep their places), all on channel 0.
    for (size_t i = 0, count = trackTable_.size(); i < count; ++i) {
        if (trackTable_[i].track != track)
            continue;
        // The kind is copied out first, since the entry is overwritten and push_back may move the
        // table. For three copies of entry 5 in a table of ten, entry 5 names the first copy and
        // the new entries 10 and 11 name the others. The old count bounds the loop, so the added
        // entries are not examined.
        const int16_t kind = trackTable_[i].kind;
        trackTable_[i] = {copies.front(), 0, kind};
        for (size_t c = 1; c < copies.size(); ++c)
            trackTable_.push_back({copies[c], 0, kind});
    }
    // Audio events still in the old parts may go away with the track, and pending_ must not keep
    // them as keys.
    for (MDataNode* node : sources)
        for (MAudioEvent* event : audioEvents(node))
            pending_.erase(event);

    // The folder goes in at the old track's index, just before it, so the order of the rows is
    // kept once the track is removed. A track that is not found leaves the index at the end of the
    // list.
    int32_t index = 0;
    while (index < parent->getEventCount() && parent->getEvent(index) != track)
        ++index;
    auto* insert = new MInsertTrackCommand(folder, parent, index); // takes the folder over
    insert->executeNow();
    insert->release();
    // Called while the old track still exists, so that a subclass can exchange its own pointers to
    // it for the folder.
    trackSplit(track, folder);
    if (parent->removeEvent(track))
        track->release();
}

void PLumetraSongFilter::convertRangeMarkers()
{
    PMarkerDevice* device = root_ ? root_->getMarkerDevice() : nullptr;
    MMarkerTrackEvent* track = device ? device->getTrack() : nullptr;
    MDataNode* node = track ? track->getNode() : nullptr;
    if (!node || rangeMarkers_ == 0)
        return;
    TTempoMap* tempo = root_->getTempoMap();
    const bool linear = !node->getDomain().isMusical();
    if (linear && tempo) {
        // The markers this import added carry ticks; the track counts seconds.
        for (int32_t i = 0; i < node->getEventCount(); ++i) {
            auto* marker = dynamic_cast<MRangeMarkerEvent*>(node->getEvent(i));
            // Markers added by this import are known by their ids, 1 up to rangeMarkers_; others
            // in the project keep their times.
            if (!marker || marker->getID() < 1 || marker->getID() > rangeMarkers_)
                continue;
            // Both ends are converted before either setter runs, as the second conversion still
            // needs the start in ticks. The length is the difference of the two, because the tempo
            // may change inside the range: one quarter at 120 beats per minute and one at 60 last
            // 0.5 + 1 = 1.5 seconds.
            const double start = tempo->ticksToSeconds(marker->getStart());
            const double end = tempo->ticksToSeconds(marker->getStart() + marker->getLength());
            marker->setStart(start);
            marker->setLength(end - start);
        }
    }
    // The marker track shows as the first row of the project.
    MDataNode* list = root_->getNode();
    auto* markerTrack = dynamic_cast<MTrackEvent*>(device->getMarkerEvent());
    if (!list || !markerTrack)
        return;
    // A marker track that is already listed stays where it is, so importing again adds no second
    // row.
    for (int32_t i = 0; i < list->getEventCount(); ++i)
        if (list->getEvent(i) == markerTrack)
            return;
    if (markerTrack->getTrack())
        markerTrack->getTrack()->setRoot(root_);
    markerTrack->retain(); // the command takes this reference over
    auto* insert = new MInsertTrackCommand(markerTrack, list, 0);
    insert->executeNow();
    insert->release();
}

// Works on each track in two passes. The first finds out whether the parts' delays agree; the
// second takes the delay off each part and either hands it to the track or moves the part's events
// by it. Delays of 0, 120, 120 count as uniform, while 120, 0 do not.
void PLumetraSongFilter::applyPartDelays(MDataNode* node)
{
    TTempoMap* tempo = root_ ? root_->getTempoMap() : nullptr;
    MTempoTrackEvent* tempoTrack = root_ ? root_->getTempoTrack() : nullptr;
    // With at most one tempo event, a number of ticks lasts equally long everywhere, so a single
    // delay in seconds can stand for all the parts.
    const bool steadyTempo = !tempoTrack || !tempoTrack->getNode() || tempoTrack->getNode()->getEventCount() <= 1;
    forEachTrack(node, [&](MTrackEvent* track) {
        MDataNode* parts = track->getNode();
        if (!parts)
            return;
        std::vector<MPartEvent*> list;
        for (int32_t i = 0; i < parts->getEventCount(); ++i)
            if (auto* part = dynamic_cast<MPartEvent*>(parts->getEvent(i)))
                list.push_back(part);
        // Uniform: every delay after the first nonzero one equals it.
        bool uniform = true;
        int64_t first = 0;
        for (MPartEvent* part : list) {
            int64_t value;
            if (!part->getAttributes().getInt64(kDelayId, value))
                continue;
            // The mark is taken off before comparing, so a ghost and a plain part with the same
            // delay still agree.
            if (value > kGhostThreshold)
                value -= kGhostMark;
            if (first == 0)
                first = value;
            else if (value != first)
                uniform = false;
        }
        const bool linear = !parts->getDomain().isMusical();
        for (MPartEvent* part : list) {
            int64_t value = 0;
            part->getAttributes().getInt64(kDelayId, value);
            // The attribute is used up here, so a second run would find no delay to apply again.
            part->getAttributes().remove(kDelayId);
            const bool ghost = value > kGhostThreshold;
            if (ghost)
                value -= kGhostMark;
            double delay = double(value);
            const double start = part->getStart();
            // In a linear list the start is in seconds but the delay is in ticks, so the sum is
            // formed in ticks and converted back. At 120 beats per minute a delay of one quarter
            // gives 0.5 seconds.
            if (linear && tempo)
                delay = tempo->ticksToSeconds(tempo->secondsToTicks(start) + delay) - start;
            if (uniform && steadyTempo) {
                // The track takes its delay in seconds; in a linear list the value has been
                // converted already.
                if (!linear && tempo)
                    delay = tempo->ticksToSeconds(start + delay) - tempo->ticksToSeconds(start);
                if (first != 0)
                    track->setDelay(delay);
                continue;
            }
            MDataNode* events = part->getNode();
            // A ghost's node is shared with other parts, so moving its events here would shift
            // them for those parts as well.
            if (ghost || delay == 0.0 || !events)
                continue;
            // Out of the list and back, so that the list keeps its order by start.
            std::vector<MEvent*> moved;
            for (int32_t i = 0; i < events->getEventCount(); ++i)
                moved.push_back(events->getEvent(i));
            // The minimum is searched afresh over the shifted starts, and the first event sets it
            // whatever its sign.
            double earliest = 0.0;
            for (size_t i = 0; i < moved.size(); ++i) {
                events->removeEvent(moved[i]);
                moved[i]->setStart(moved[i]->getStart() + delay);
                if (i == 0 || moved[i]->getStart() < earliest)
                    earliest = moved[i]->getStart();
            }
            // With a delay of -30, events at 10 and 50 land on -20 and 20. They are moved to 0 and
            // 40, while the part starts 20 earlier and grows by 20, so the events keep their place
            // in the project and the part its end.
            if (!moved.empty() && earliest < 0.0) {
                // The part starts earlier, so that no event lies before it.
                for (MEvent* event : moved)
                    event->setStart(event->getStart() - earliest);
                part->setStart(start + earliest);
                part->setLength(part->getLength() - earliest);
            }
            for (MEvent* event : moved)
                events->addEvent(event);
        }
    });
}

namespace {

// Packs the characters as chunkId does, the first one most significant, but as a signed value:
// "EQO0" is 0x45514F30. Adding a small number therefore changes only the last character.
constexpr int32_t tag4(const char (&id)[5])
{
    return int32_t((uint32_t(uint8_t(id[0])) << 24) | (uint32_t(uint8_t(id[1])) << 16) |
                   (uint32_t(uint8_t(id[2])) << 8) | uint32_t(uint8_t(id[3])));
}

// A tag of four characters with its last one counted from `first`.
int32_t numbered(const char (&id)[5], int32_t offset) { return tag4(id) + offset; }

} // namespace

// Maps a parameter's index within its channel to the tag of an automation lane, or to 0 where
// there is none, as for index 3 or 24 to 27. Index 13 gives "EQF1". Index 2 is a group of
// switches, and the low six bits of the value choose which one: 0x49 & 0x3F is 9, which gives
// "FXP1".
int32_t PLumetraSongFilter::mixerAutomationTag(int32_t index, int32_t value)
{
    if (index == 0)
        return 0x401;
    if (index == 1)
        return 0x402;
    if (index == 2) {
        const int32_t s = value & 0x3F;
        if (s == 0)
            return 0x403;
        if (s == 1)
            return 0x404;
        if (s == 2)
            return tag4("EQO0");
        if (s == 3)
            return tag4("EQE0");
        if (s <= 7)
            return numbered("FXO0", s - 4);
        if (s <= 11)
            return numbered("FXP0", s - 8);
        // Selector 12 yields the same tag as selector 2, so both write to one lane.
        if (s <= 15)
            return numbered("EQO0", s - 12);
        if (s <= 19)
            return numbered("FXO4", s - 16);
        if (s <= 23)
            return numbered("FXP4", s - 20);
        return 0;
    }
    if (index >= 4 && index <= 7)
        return numbered("FXG0", index - 4);
    if (index >= 8 && index <= 11)
        return numbered("EQG0", index - 8);
    if (index >= 12 && index <= 15)
        return numbered("EQF0", index - 12);
    if (index >= 16 && index <= 19)
        return numbered("EQQ0", index - 16);
    if (index >= 20 && index <= 23)
        return numbered("EQL0", index - 20);
    return 0;
}

// A parameter number is channel * 28 + index: 61 is channel 2, index 5, which leads to the tag
// "FXG1". A point is refused when its number is out of range, when it has no tag, or when its
// channel has no track with automation.
bool PLumetraSongFilter::addMixerAutomationPoint(int32_t parameter, int32_t value, double position)
{
    const int32_t channel = parameter / 28;
    const int32_t index = parameter % 28;
    if (parameter < 0 || channel > 127 || (parameter >= 896 && parameter <= 3072) || parameter >= 9344)
        return false;
    const int32_t tag = mixerAutomationTag(index, value);
    MTrackEvent* track = audioTracks_[size_t(channel)];
    MAutomationNode* automation = track ? track->getAutomation() : nullptr;
    if (!tag || !automation)
        return false;
    // For the switches, bit 0x40 is the state and the lower bits were the selector; other values
    // are scaled by 32767, so 16384 becomes about 0.5.
    const float level = index == 2 ? ((value & 0x40) ? 1.0f : 0.0f) : float(value / 32767.0);
    MAutomationTrackEvent* lane = automation->findTrackEvent(tag);
    if (!lane)
        lane = automation->createTrackEvent(tag);
    MDataNode* points = lane ? lane->getNode() : nullptr;
    if (!points)
        return false;
    // The points count in the lane's domain; the old positions are ticks.
    double at = position;
    if (!points->getDomain().isMusical())
        if (TTempoMap* tempo = root_->getTempoMap())
            at = tempo->ticksToSeconds(position);
    // The last point in the lane is taken as the previous one, so points have to arrive in order
    // of time. The gap of 0.001 is in the lane's own unit, a millisecond or a thousandth of a
    // tick. The first point of an empty lane needs no such hold.
    if (const int32_t count = points->getEventCount(); count > 0)
        if (auto* last = dynamic_cast<MParamEvent*>(points->getEvent(count - 1))) {
            // The old value holds until the new one.
            auto* hold = new MParamEvent(at - 0.001, last->getValue(), false);
            points->addEvent(hold);
        }
    points->addEvent(new MParamEvent(at, level, false));
    return true;
}

// Replays the collected points in stored order; a refused point is dropped and the rest go on. The
// tracks must be in audioTracks_ by then.
void PLumetraSongFilter::importMixerAutomation()
{
    for (const AutomationPoint& point : automation_)
        addMixerAutomationPoint(point.parameter, point.value, point.position);
}

} // namespace lumetra
