/*
 * Splits MIDI parts into new tracks by channel or pitch, and merges what sounds between two
 * locators into one new part. Dissolving fills new parts with copied events, gathers them on new
 * tracks and returns a macro that mutes the sources and inserts those tracks. Merging adds its
 * commands to the caller's transaction and takes the events from the MIDI player when there is
 * one, else from the parts directly. References are counted by hand: a node takes over the
 * reference of what is added to it, and whatever finds no node must be released.
 */
#include "editors/midieditors/functions/MMidiTrackEdits.h"

#include "midi/tracks/MMidiPlayer.h"
#include "midi/tracks/MidiMergeCollector.h"

#include "foundation/containers/CmLinkedList.h"
#include "foundation/object/FAutoRelease.h"
#include "foundation/text/UTranslator.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEditTransaction.h"
#include "model/MRoot.h"
#include "model/commands/MAttributeCommand.h"
#include "model/commands/MCommand.h"
#include "model/commands/MInsertCommand.h"
#include "model/commands/MShuffleCommand.h"
#include "transport/TTime.h"
#include "transport/TTimeDomain.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace lumetra {

namespace {

constexpr int32_t kMergedPriority = 1000;

// The conversion is done by a default-made TTime, which takes the given time over into its own
// domain.
double secondsOf(const TTime& time)
{
    TTime seconds;
    seconds.setTime(time);
    return seconds.getValue();
}

// Keys in the order they first occur, each with what was made for it.
template <class Made>
using KeyedList = std::vector<std::pair<int32_t, Made*>>;

// A linear search that keeps the order of first occurrence, which later decides the order of the
// new tracks. Null means the key has not come up yet.
template <class Made>
Made* findKey(const KeyedList<Made>& list, int32_t key)
{
    for (const auto& [k, made] : list)
        if (k == key)
            return made;
    return nullptr;
}

// Returns a list of borrowed pointers, leaving out events of other kinds; a part without a node
// gives an empty one.
std::vector<MMidiEvent*> midiEventsOf(const MMidiPartEvent* part)
{
    std::vector<MMidiEvent*> events;
    MDataNode* node = part->getNode();
    for (int32_t i = 0; node && i < node->getEventCount(); ++i)
        if (auto* event = dynamic_cast<MMidiEvent*>(node->getEvent(i)))
            events.push_back(event);
    return events;
}

void addCopy(MMidiPartEvent* part, const MEvent* event)
{
    if (MEvent* copy = event->copy(0))
        part->getNode()->addEvent(copy); // the node takes the copy's reference
}

// The track event that holds the part: the first user of the node holding it.
MMidiTrackEvent* trackOf(const MMidiPartEvent* part)
{
    // A part outside a node, or in one whose first user is not a MIDI track, has no track here,
    // and callers must expect null.
    MDataNode* node = part->getParentNode();
    return node ? dynamic_cast<MMidiTrackEvent*>(node->getFirstUserEvent()) : nullptr;
}

// Collects the new tracks across all parts of one source track: two parts with notes on the same
// channel end up on one new track, not two.
struct SourceTrack {
    MMidiTrackEvent* track;
    KeyedList<MMidiTrackEvent> made;
};

std::vector<MMidiTrackEvent*> midiTracks(MRoot* root)
{
    std::vector<MMidiTrackEvent*> tracks;
    CmLinkedList list;
    root->collectTracks(list, true);
    for (int32_t i = 0; i < list.getCount(); ++i)
        if (auto* track = dynamic_cast<MMidiTrackEvent*>(list.at(i)); track && track->isA("MMidiTrackEvent"))
            tracks.push_back(track);
    return tracks;
}

// What plays between the locators: every MIDI event of the unmuted parts of the unmuted
// MIDI tracks, copied into the merged part at its place from the part's start.
void render(const std::vector<MMidiTrackEvent*>& tracks, MRoot* root, const MContext& destination, double left,
            double right, MMidiPartEvent& merged)
{
    const MContext top(root);
    // Subtracted from each event's converted position below, because event starts count from the
    // start of the merged part.
    const double partStart = destination.globalToLocal(left);
    for (MMidiTrackEvent* track : tracks) {
        if (track->isMuted() || !track->getNode())
            continue;
        const MContext trackFrame(top, track);
        MDataNode* parts = track->getNode();
        for (int32_t p = 0; p < parts->getEventCount(); ++p) {
            auto* part = dynamic_cast<MMidiPartEvent*>(parts->getEvent(p));
            if (!part || part->isMuted() || !part->getNode())
                continue;
            const MContext partFrame(trackFrame, part);
            // Only what the part plays: a part cut at its start keeps the events before it.
            const double shownFrom = std::max(left, trackFrame.eventStartToGlobal(part));
            // Clips the part's end to the right locator: a part from 4 s to 8 s with locators at 2
            // s and 6 s is read from 4 s to 6 s.
            const double shownTo = std::min(right, secondsOf(partFrame.getEnd()));
            MDataNode* events = part->getNode();
            for (int32_t e = 0; e < events->getEventCount(); ++e) {
                auto* event = dynamic_cast<MMidiEvent*>(events->getEvent(e));
                if (!event || event->isMuted())
                    continue;
                const double at = partFrame.eventStartToGlobal(event);
                // The start of the range is included and its end is not, so an event exactly on
                // the right locator is left out and two adjoining ranges do not both take it.
                if (at < shownFrom || at >= shownTo)
                    continue;
                if (MEvent* copy = event->copy(0)) {
                    // Set before the node receives the copy, so it is added at its final place.
                    copy->setStart(destination.globalToLocal(at) - partStart);
                    merged.getNode()->addEvent(copy); // the node takes the copy
                }
            }
        }
    }
}

} // namespace

// Tells which ways of dissolving would really split the part. A flag turns true at the second
// distinct value: channels 1, 1, 2 set channels, while a part all on 1 does not. Pitches are
// compared among notes alone.
DissolveChoices dissolveChoices(const MMidiPartEvent& part)
{
    DissolveChoices found;
    if (!part.getNode() || part.getNode()->getEventCount() < 1)
        return found;
    // -1 stands for "none seen yet".
    int32_t firstChannel = -1, firstPitch = -1;
    for (MMidiEvent* event : midiEventsOf(&part)) {
        if (firstChannel < 0)
            firstChannel = event->getChannel();
        else if (event->getChannel() != firstChannel)
            found.channels = true;
        if (event->isA("MMidiNote")) {
            if (firstPitch < 0)
                firstPitch = event->getKey();
            else if (event->getKey() != firstPitch)
                found.pitches = true;
        }
        // Further events cannot change the answer.
        if (found.channels && found.pitches)
            break;
    }
    return found;
}

// The caller owns the returned macro, which is not yet executed; null means there was nothing to
// do. Source parts are muted, not removed.
MMacroCommand* makeDissolveCommand(const std::vector<MMidiPartEvent*>& parts, bool byChannel)
{
    auto* macro = new MMacroCommand;
    std::vector<SourceTrack> tracks;
    for (MMidiPartEvent* part : parts) {
        KeyedList<MMidiPartEvent> newParts;
        bool others = false;
        for (MMidiEvent* event : midiEventsOf(part)) {
            const bool note = event->isA("MMidiNote");
            // By pitch, a controller belongs to no single key. It is held back until the part's
            // notes have been sorted, as the full set of new parts is unknown before that. A part
            // without notes therefore yields none.
            if (!byChannel && !note) {
                others = true;
                continue;
            }
            const int32_t key = byChannel ? event->getChannel() : event->getKey();
            MMidiPartEvent* made = findKey(newParts, key);
            if (!made) {
                made = static_cast<MMidiPartEvent*>(part->copy(1));
                // Start, length and offset are carried over explicitly, so the new part shows the
                // same stretch of its events as the source.
                made->setStart(part->getStart());
                made->setLength(part->getLength());
                made->setOffset(part->getOffset());
                newParts.emplace_back(key, made);
            }
            addCopy(made, event);
        }
        // Every new pitch part plays the part's controllers and other events too.
        if (!byChannel && others)
            for (MMidiEvent* event : midiEventsOf(part))
                if (!event->isA("MMidiNote"))
                    for (const auto& [key, made] : newParts)
                        addCopy(made, event);

        MMidiTrackEvent* track = trackOf(part);
        // No node will take the new parts, so their references are given back here. The source
        // part is then skipped before the mute below.
        if (!track) {
            for (const auto& [key, made] : newParts)
                made->release();
            continue;
        }
        auto source = std::find_if(tracks.begin(), tracks.end(), [track](const SourceTrack& s) { return s.track == track; });
        // insert returns the position of the new entry, so source is valid on both paths.
        if (source == tracks.end())
            source = tracks.insert(tracks.end(), SourceTrack{track, {}});
        for (const auto& [key, made] : newParts) {
            MMidiTrackEvent* newTrack = findKey(source->made, key);
            if (!newTrack) {
                newTrack = static_cast<MMidiTrackEvent*>(track->copy(1));
                newTrack->setName(track->getName());
                // By channel, the track plays on the channel its events were sorted by; by pitch,
                // it keeps the source track's channel.
                newTrack->setMidiChannel(byChannel ? key : track->getMidiChannel());
                source->made.emplace_back(key, newTrack);
            }
            newTrack->getNode()->addEvent(made); // the node takes the part's reference
        }
        // Otherwise the source would sound together with its copies. A part already muted needs no
        // command.
        if (!part->isMuted() && part->getParentNode())
            macro->addCommand(new MMuteCommand(part, part->getParentNode(), true));
    }
    // Left until all parts are sorted, so that a track is inserted once, complete with its parts,
    // next to the source track's siblings in the same node.
    for (const SourceTrack& source : tracks)
        for (const auto& [key, newTrack] : source.made)
            macro->addCommand(new MInsertTrackCommand(newTrack, source.track->getParentNode(), -1));
    // Nothing was made or muted, so the macro is released instead of handing back an empty step.
    if (macro->getCommandCount() == 0) {
        macro->release();
        return nullptr;
    }
    return macro;
}

bool hasMidiTracks(MRoot* root) { return root && !midiTracks(root).empty(); }

MMidiTrackEvent* firstSelectedMidiTrack(MRoot* root)
{
    // The first in the order in which the project's tracks are collected.
    for (MMidiTrackEvent* track : midiTracks(root))
        if (track->isSelected())
            return track;
    return nullptr;
}

// Left and right are global positions in seconds. False means that nothing was added to the
// transaction. An empty destination pointer asks for a new track.
bool mergeLoop(MRoot* root, MMidiTrackEvent* destination, double left, double right, bool eraseDestination,
               MEditTransaction& transaction, bool includeInserts, bool includeSends)
{
    const std::vector<MMidiTrackEvent*> tracks = midiTracks(root);
    // Equal locators pass this test; just a reversed range is turned away.
    if (tracks.empty() || left > right)
        return false;
    const TTimeDomain musical(root->getTempoMap(), root->getSignatureMap());
    if (!destination) {
        destination = new MMidiTrackEvent(root, MMidiTrackEvent::defaultOutputConnection(), "MIDI");
        destination->setDomain(musical);
        destination->retain(); // one for the insert, one for the rest of this run
        // At the end of the project's top-level track list, under a name of its own.
        auto* insert = new MInsertTrackCommand(destination, root->getNode(), -1);
        insert->setFlag(MInsertTrackCommand::kMakeUniqueName, true);
        transaction.addCommand(insert);
    } else {
        // Matches the extra reference of a new track, so the release at the end fits both cases.
        destination->retain();
    }
    // Converts between global seconds and the destination's own time for the placing and the
    // insertion.
    FReleasedPtr<MContext> frame(new MContext(MContext(root), destination));
    auto* merged = new MMidiPartEvent(tr("Merged"), destination->getNode() ? destination->getNode()->getDomain() : musical);
    merged->setStart(frame->globalToLocal(left));
    // Both ends are converted and then subtracted: on a track in musical time the length of a
    // stretch of seconds depends on where it lies.
    merged->setLength(frame->globalToLocal(right) - frame->globalToLocal(left));
    merged->setOffset(0.0);
    // A MIDI part's priority among overlapping parts is its drawing order.
    merged->setZOrder(kMergedPriority);
    // Played through the tracks' channels and effects when the program plays MIDI; a
    // program without a MIDI player copies what the parts hold.
    if (MMidiPlayer::get() && merged->getNode()) {
        MidiMergeCollector collector(includeInserts, includeSends);
        collector.run(merged->getNode(), merged->getNode()->getDomain(), left, right);
    } else {
        render(tracks, root, *frame, left, right, *merged);
    }
    // Keeps the part alive past the insertion, as the command below still needs it; the release
    // after that gives this reference back.
    merged->retain();
    transaction.insertEvent(merged, *frame, false);
    // Added after the insertion and given the merged part, the one whose overlaps are to be
    // cleared.
    if (eraseDestination)
        transaction.addCommand(new MRemoveOverlapsPostCommand(frame.get(), merged));
    merged->release();
    destination->release();
    return true;
}

} // namespace lumetra
