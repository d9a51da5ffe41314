#include "editors/midieditors/functions/MMidiDissolve.h"

#include "editors/eventframework/MEditContextHolder.h"
#include "editors/midieditors/functions/PMidiFunctionDialogs.h"
#include "foundation/text/UTranslator.h"
#include "framework/GAction.h"
#include "framework/GSelection.h"
#include "framework/editors/GViewer.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "model/MDataNode.h"
#include "model/commands/MAttributeCommand.h"
#include "model/commands/MCommand.h"
#include "model/commands/MInsertCommand.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace lumetra {

namespace {

constexpr int32_t kDone = 1;
constexpr int32_t kNotPossible = -1;

// Keys in the order they first occur, each with what was made for it.
template <class Made>
using KeyedList = std::vector<std::pair<int32_t, Made*>>;

template <class Made>
Made* findKey(const KeyedList<Made>& list, int32_t key)
{
    for (const auto& [k, made] : list)
        if (k == key)
            return made;
    return nullptr;
}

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
    MDataNode* node = part->getParentNode();
    return node ? dynamic_cast<MMidiTrackEvent*>(node->getFirstUserEvent()) : nullptr;
}

struct SourceTrack {
    MMidiTrackEvent* track;
    KeyedList<MMidiTrackEvent> made;
};

} // namespace

int32_t dissolvePart(MEditContextHolder& holder, GAction* action, bool query)
{
    GViewer* view = holder.getView();
    GSelection* selection = view ? view->getSelection() : nullptr;
    if (!selection || selection->getCount() != 1)
        return kNotPossible;

    std::vector<MMidiPartEvent*> channelParts, pitchParts;
    std::unique_ptr<CmIterator> objects(selection->newIterator());
    while (objects && !objects->isDone()) {
        auto* part = dynamic_cast<MMidiPartEvent*>(objects->next());
        if (!part || !part->getNode() || part->getNode()->getEventCount() < 1)
            continue;
        int32_t firstChannel = -1, firstPitch = -1;
        bool channels = false, pitches = false;
        for (MMidiEvent* event : midiEventsOf(part)) {
            if (firstChannel < 0)
                firstChannel = event->getChannel();
            else if (event->getChannel() != firstChannel)
                channels = true;
            if (event->isA("MMidiNote")) {
                if (firstPitch < 0)
                    firstPitch = event->getKey();
                else if (event->getKey() != firstPitch)
                    pitches = true;
            }
            if (channels && pitches)
                break;
        }
        if (query && (channels || pitches))
            return kDone;
        if (channels)
            channelParts.push_back(part);
        if (pitches)
            pitchParts.push_back(part);
    }
    if (query)
        return kNotPossible;
    if (channelParts.empty() && pitchParts.empty())
        return kDone;

    int32_t choice = 0;
    if (!PMidiDissolveOptionsDialog::run(!channelParts.empty(), !pitchParts.empty(), choice))
        return kNotPossible;
    const bool byChannel = choice == 0;

    auto* macro = new MMacroCommand;
    std::vector<SourceTrack> tracks;
    for (MMidiPartEvent* part : byChannel ? channelParts : pitchParts) {
        KeyedList<MMidiPartEvent> parts;
        bool others = false;
        for (MMidiEvent* event : midiEventsOf(part)) {
            const bool note = event->isA("MMidiNote");
            if (!byChannel && !note) {
                others = true;
                continue;
            }
            const int32_t key = byChannel ? event->getChannel() : event->getKey();
            MMidiPartEvent* made = findKey(parts, key);
            if (!made) {
                made = static_cast<MMidiPartEvent*>(part->copy(1));
                made->setStart(part->getStart());
                made->setLength(part->getLength());
                made->setOffset(part->getOffset());
                parts.emplace_back(key, made);
            }
            addCopy(made, event);
        }
        // Every new pitch part plays the part's controllers and other events too.
        if (!byChannel && others)
            for (MMidiEvent* event : midiEventsOf(part))
                if (!event->isA("MMidiNote"))
                    for (const auto& [key, made] : parts)
                        addCopy(made, event);

        MMidiTrackEvent* track = trackOf(part);
        if (!track) {
            for (const auto& [key, made] : parts)
                made->release();
            continue;
        }
        auto source = std::find_if(tracks.begin(), tracks.end(), [track](const SourceTrack& s) { return s.track == track; });
        if (source == tracks.end())
            source = tracks.insert(tracks.end(), SourceTrack{track, {}});
        for (const auto& [key, made] : parts) {
            MMidiTrackEvent* newTrack = findKey(source->made, key);
            if (!newTrack) {
                newTrack = static_cast<MMidiTrackEvent*>(track->copy(1));
                newTrack->setName(track->getName());
                newTrack->setMidiChannel(byChannel ? key : track->getMidiChannel());
                source->made.emplace_back(key, newTrack);
            }
            newTrack->getNode()->addEvent(made); // the node takes the part's reference
        }
        if (!part->isMuted() && part->getParentNode())
            macro->addCommand(new MMuteCommand(part, part->getParentNode(), true));
    }
    for (const SourceTrack& source : tracks)
        for (const auto& [key, newTrack] : source.made)
            macro->addCommand(new MInsertTrackCommand(newTrack, source.track->getParentNode(), -1));
    if (macro->getCommandCount() > 0)
        macro->performWithAction(action, tr("Dissolve Part"), holder.currentRoot());
    macro->release();
    return kDone;
}

} // namespace lumetra
