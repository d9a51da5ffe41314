/*
 * Turns a project's audible MIDI tracks into lists of items with absolute ticks, sorts each list
 * by tick and passes it to the base class's write calls. The run writes the header first, then
 * handles the conductor's items, then collects track by track. In type 1 the queue is written and
 * emptied for each chunk; in type 0 it keeps growing and is written once at the end. Sysex and
 * meta items only point at the project's events, so those must stay alive until the queue is
 * written.
 */
#include "midi/files/SmfExportWriter.h"

#include <algorithm>
#include <cmath>

#include "devices/core/PMidiEvent.h"
#include "foundation/containers/CmLinkedList.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/data/MSmfEvent.h"
#include "midi/files/SmfNames.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "model/MListNode.h"
#include "model/MRoot.h"
#include "model/MSignatureTrackEvent.h"
#include "model/MTempoTrackEvent.h"
#include "platform/dialogs/Progress.h"

namespace lumetra {

using namespace dialogs;

namespace {

// Drops the fraction, so 479.9 becomes 479; note starts and note ends both pass through here and
// are cut the same way.
int64_t tickOf(double ticks) { return int64_t(std::trunc(ticks)); }

// Walks the events of a node in list order; a list node along its links, since indexing
// an intrusive list is no walk at all.
template <class F>
void forEachEvent(MDataNode* node, F&& f)
{
    // A null node counts as an empty one, which lets conductorEvents pass null when the project
    // has no signature track.
    if (!node)
        return;
    if (auto* list = dynamic_cast<MListNode*>(node)) {
        for (MEvent* event = list->getEventList().firstEvent(); event; event = event->nextEvent())
            f(event);
        return;
    }
    const int32_t count = node->getEventCount();
    for (int32_t i = 0; i < count; ++i)
        if (MEvent* event = node->getEvent(i))
            f(event);
}

} // namespace

SmfExportWriter::SmfExportWriter(FStream* stream, MRoot* root, int32_t fileType)
    : SmfWriter(stream), root_(root), fileType_(fileType == 0 ? 0 : 1)
{
}

uint32_t SmfExportWriter::microsFor(double secondsPerQuarter)
{
    const double micros = std::trunc(secondsPerQuarter * 1000000.0);
    // The negated test also catches NaN, which compares false with everything, so it never reaches
    // the cast below. An input of 0.5 (120 quarters a minute) gives 500000; an input of 0 gives 1.
    if (!(micros >= double(kMinMicros)))
        return kMinMicros;
    if (micros > double(kMaxMicros))
        return kMaxMicros;
    return uint32_t(micros);
}

std::vector<SmfExportWriter::Item> SmfExportWriter::conductorEvents(MRoot* root)
{
    std::vector<Item> items;
    MTempoTrackEvent* tempo = root ? root->getTempoTrack() : nullptr;
    if (!tempo)
        return items;
    std::vector<MTempoEvent*> tempos;
    forEachEvent(tempo->getTempoNode(), [&](MEvent* e) {
        if (auto* t = dynamic_cast<MTempoEvent*>(e))
            tempos.push_back(t);
    });
    // One tempo for the whole file when the track plays a fixed tempo or holds only one.
    float single = 0.0f;
    if (tempo->getRehearsalMode())
        single = tempo->getRehearsalTempo();
    else if (tempos.size() == 1)
        single = tempo->getTempoAtTicks(0.0);
    // A positive single tempo goes in once, at tick 0, and the tempo events are then left out. If
    // it stays 0, the events are written one by one further down.
    if (single > 0.0f) {
        const float secondsPerQuarter = 60.0f / single;
        items.push_back({0, Item::kTempo, microsFor(secondsPerQuarter)});
    }
    forEachEvent(root->getSignatureTrack() ? root->getSignatureTrack()->getNode() : nullptr, [&](MEvent* e) {
        // Both numbers share one value: 3 and 4 pack to 3 + 4 × 65536 = 262147, which writeItems
        // splits again with & 0x7F and >> 16.
        if (auto* s = dynamic_cast<MTimeSignatureEvent*>(e))
            items.push_back({int64_t(s->getPosition()), Item::kSignature,
                             uint32_t(s->getNumerator() & 0x7F) + uint32_t(s->getDenominator()) * 65536u});
    });
    if (single <= 0.0f) {
        for (size_t i = 0; i < tempos.size(); ++i) {
            const double position = tempos[i]->getStart();
            items.push_back({tickOf(position), Item::kTempo, microsFor(tempos[i]->getSecondsPerBeat())});
            // A ramp is marked on the event it leads to, so the type of the next event decides
            // what is filled in after this one.
            if (i + 1 < tempos.size() && tempos[i + 1]->getType() == 1) {
                // A ramp is written as a tempo on every quarter inside it.
                const double next = tempos[i + 1]->getStart();
                // Events at 0 and 1920 get extra tempos at 480, 960 and 1440. The last one stays
                // at least a quarter before the next event, which adds its own tempo.
                for (double tick = position + kTicksPerQuarter; tick <= next - kTicksPerQuarter;
                     tick += kTicksPerQuarter) {
                    const float bpm = tempo->getTempoAtTicks(tick);
                    items.push_back({tickOf(tick), Item::kTempo, microsFor(bpm > 0.0f ? 60.0f / bpm : 0.0)});
                }
            }
        }
    }
    return items;
}

std::vector<MMidiTrackEvent*> SmfExportWriter::exportedTracks(MRoot* root)
{
    std::vector<MMidiTrackEvent*> tracks;
    if (!root)
        return tracks;
    CmLinkedList list;
    root->collectTracks(list, true);
    for (int32_t i = 0; i < list.getCount(); ++i) {
        auto* track = dynamic_cast<MMidiTrackEvent*>(static_cast<CmObject*>(list.at(i)));
        // The list's order is kept and becomes the order of the track chunks in type 1.
        if (track && track->isAudible())
            tracks.push_back(track);
    }
    return tracks;
}

void SmfExportWriter::collectTrack(MMidiTrackEvent* track, std::vector<Item>& items)
{
    const int32_t forced = track->getMidiChannel();
    forEachEvent(track->getNode(), [&](MEvent* partEvent) {
        auto* part = dynamic_cast<MMidiPartEvent*>(partEvent);
        if (!part || part->isMuted())
            return;
        const double partStart = part->getStart();
        const double length = part->getLength();
        const int32_t transpose = part->getTranspose();
        forEachEvent(part->getNode(), [&](MEvent* e) {
            // Event times count from the start of the part's content, of which the offset skips a
            // piece. With a part at 1920 and an offset of 480, an event at 720 gets start 240 and
            // lands on tick 2160.
            const double start = e->getStart() - part->getOffset();
            // What lies outside the part is not heard.
            if (start < 0.0 || start >= length || e->isMuted())
                return;
            const int64_t tick = tickOf(partStart + start);
            if (auto* meta = dynamic_cast<MSmfEvent*>(e)) {
                // The writer ends each track itself; an end event inside would cut it.
                if (meta->getType() == 0x2F)
                    return;
                items.push_back({tick, Item::kMeta, 0, meta->getType(), 0, 0, meta});
                return;
            }
            auto* midi = dynamic_cast<MMidiEvent*>(e);
            if (!midi)
                return;
            const uint8_t status = midi->getStatus();
            if (status == 0xF0) {
                items.push_back({tick, Item::kSysex, 0, 0xF0, 0, 0, midi});
                return;
            }
            if (status < 0x80 || status > 0xE0)
                return; // chord symbols and the like are never heard
            // A track channel from 0 to 15 overrides the events' own; any other value, such as the
            // -1 the import sets for mixed channels, leaves each event on its own channel.
            const uint8_t channel = uint8_t(forced >= 0 && forced < 16 ? forced : midi->getChannel() & 0x0F);
            uint8_t data1 = midi->getData1();
            // Note-on and key pressure carry a pitch in their first data byte; in other messages
            // that byte is no pitch, so transposing must leave it alone.
            if (status == 0x90 || status == 0xA0)
                data1 = uint8_t((data1 + transpose) & 0x7F);
            items.push_back({tick, Item::kChannel, 0, uint8_t(status | channel), data1, midi->getData2()});
            if (status == 0x90) {
                // The note's end keeps its release velocity in a note-off; without one, it is
                // a note-on of velocity 0.
                const int64_t end = tickOf(partStart + start + midi->getLength());
                const uint8_t off = uint8_t(midi->getData3() & 0x7F);
                // The end uses the already transposed pitch, so that it matches its note-on. It
                // follows the note's own length, even past the end of the part, and max keeps it
                // from falling before the start.
                items.push_back({std::max(end, tick), Item::kChannel, 0, uint8_t((off ? 0x80 : 0x90) | channel), data1,
                                 off});
            }
        });
    });
}

bool SmfExportWriter::writeItems(std::vector<Item>& items)
{
    // Only ticks are compared, so items on the same tick must keep their queue order. A note of
    // length 0 thus still starts before it ends, and in type 0 the conductor's items, queued
    // first, stay ahead of the tracks' events.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.tick < b.tick; });
    ProgressBackend& progress = progressBackend();
    for (const Item& item : items) {
        // An abort still closes the open chunk, then answers false so that run stops.
        if (progress.aborted()) {
            endTrack();
            return false;
        }
        bool ok = true;
        switch (item.kind) {
        case Item::kTempo:
            ok = writeTempo(item.tick, item.value);
            break;
        case Item::kSignature:
            ok = writeTimeSignature(item.tick, int32_t(item.value & 0x7F), int32_t(item.value >> 16));
            break;
        case Item::kMeta: {
            auto* meta = static_cast<const MSmfEvent*>(item.source);
            // The event's own bytes, whenever it has them.
            ok = writeMetaEvent(meta->getType(), item.tick, meta->getData(), meta->getDataLength(),
                                uint32_t(meta->getValue()));
            break;
        }
        case Item::kSysex: {
            // The cast relies on collectTrack, which gives this kind only to events of status F0.
            auto* sysex = static_cast<const MMidiSysex*>(item.source);
            PSysexChunk* chunk = sysex->getChunk();
            const int32_t length = chunk ? chunk->getLength() : 0;
            if (length < 1)
                break; // no message to write
            // A message starts with F0; an escape read from a file starts with the F7 that
            // marks it, which its packet's status gives back; other bytes go back as an escape.
            const uint8_t first = chunk->getByte(0);
            const bool escape = first != 0xF0;
            const bool marked = first == 0xF0 || first == 0xF7;
            // The length goes out before the bytes and must match what the loop writes. A message
            // of 5 bytes starting with F0 announces 4, since the status already stands for the
            // first.
            ok = writeSysex(item.tick, marked ? length - 1 : length, escape ? 0xF7 : 0xF0);
            // Stays set across empty chunks, so the marker is skipped in the first chunk that
            // holds bytes, and only there.
            bool leading = marked;
            for (PSysexChunk* c = chunk; ok && c; c = c->getNextChunk()) {
                const uint8_t* bytes = c->getData();
                int32_t count = c->getOwnLength();
                if (leading && count > 0) {
                    ++bytes;
                    --count;
                    leading = false;
                }
                if (count > 0)
                    ok = writeBytes(bytes, count);
            }
            break;
        }
        case Item::kChannel:
            ok = writeChannelEvent(item.tick, item.status, item.data1, item.data2);
            break;
        }
        if (!ok)
            return false;
    }
    return endTrack();
}

bool SmfExportWriter::run()
{
    const std::vector<MMidiTrackEvent*> tracks = exportedTracks(root_);
    if (tracks.empty())
        return false;
    const int32_t count = int32_t(tracks.size());
    // Three tracks make four chunks in type 1, counting the conductor's, and one in type 0.
    if (!writeHeader(fileType_, fileType_ == 1 ? count + 1 : 1, false, kTicksPerQuarter, 0))
        return false;
    std::vector<Item> queue = conductorEvents(root_);
    // In type 0 this chunk stays open through the whole loop below, until the final writeItems
    // ends it.
    if (!beginTrack(smfnames::toFile(conductorName_).c_str()))
        return false;
    if (fileType_ == 1) {
        if (!writeItems(queue))
            return false;
        queue.clear();
    }
    ProgressBackend& progress = progressBackend();
    progress.begin({"Export Midi File", true, false, false});
    // Ends the progress display on each way out from here, the early returns included.
    struct Closer {
        ProgressBackend& p;
        ~Closer() { p.end(); }
    } closer{progress};
    for (int32_t i = 0; i < count; ++i) {
        MMidiTrackEvent* track = tracks[size_t(i)];
        progress.setText(track->getName() ? track->getName() : "");
        progress.setFraction(double(i) / double(count));
        // Without this a type 1 chunk would repeat the events of the tracks before it; type 0
        // needs them to add up.
        if (fileType_ == 1)
            queue.clear();
        collectTrack(track, queue);
        if (fileType_ == 1) {
            if (!beginTrack(track->getName() ? smfnames::toFile(track->getName()).c_str() : nullptr) ||
                !writeItems(queue))
                return false;
        }
    }
    // The merged queue can be sorted only now that all tracks are in it.
    if (fileType_ == 0 && !writeItems(queue))
        return false;
    progress.setFraction(1.0);
    return patchTrackCount();
}

} // namespace lumetra
