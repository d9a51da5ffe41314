// The arrangement walk: header, track and part records with their effect records and
// event blocks, then the sections behind the records. The scan and the reader are one
// walk, so that stepping over a slot moves the stream exactly as reading it would.

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "audio/clips/PAudioClip.h"
#include "audio/editing/MAudioPartEvent.h"
#include "devices/core/PDevice.h"
#include "devices/core/PStudio.h"
#include "devices/core/PortReference.h"
#include "devices/core/SoloMuteSwitch.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/text/CmString.h"
#include "foundation/text/UTranslator.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/data/MSmfEvent.h"
#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "midi/effects/TrackParaEffect.h"
#include "midi/tracks/PMidiChannel.h"
#include "model/MFolderTrack.h"
#include "model/MMarkerEvent.h"
#include "model/MMarkerTrackEvent.h"
#include "model/MRoot.h"
#include "model/MSignatureTrackEvent.h"
#include "model/MTempoTrackEvent.h"
#include "model/PMarkerDevice.h"
#include "persistence/streams/FStream.h"
#include "platform/dialogs/Progress.h"
#include "project/oldimport/PLumetraReader.h"
#include "project/oldimport/PLumetraSongFilter.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "project/tracks/audio/MAudioTrackEvent.h"
#include "score/settings/ScoreConverter.h"
#include "transport/TSignatureMap.h"
#include "transport/TTempoMap.h"
#include "transport/TTimeDomain.h"

namespace lumetra {

namespace {

constexpr uint32_t kColourId = eventAttributeId("Farb");
constexpr uint32_t kOutputId = eventAttributeId("outp");
constexpr uint32_t kDrumMapId = eventAttributeId("drmp");

// Compression factors by index: value x multiplier >> shift.
constexpr uint16_t kMultiplier[8] = {0, 1, 1, 6, 10, 3, 7, 2};
// Taken in pairs, index 1 to 7 give a quarter, a half, 3/4, 5/4, 3/2, 7/4 and double. Index 0
// would turn everything into zero, so applyPartSettings() leaves it out.
constexpr uint16_t kShift[8] = {0, 2, 1, 3, 3, 1, 2, 0};

} // namespace

// The "Notfound" clip is made at most once per walk and shared by the events that need it; this
// gives back the reader's own reference.
PLumetraSongFilter::Reader::~Reader()
{
    if (notFound)
        notFound->release();
}

// Data bytes of the records under the cursor (bytes first to last of each) up to and
// including the terminator; the cursor stays on the terminator's record.
int32_t PLumetraSongFilter::Reader::gather(uint8_t status, int32_t first, int32_t last)
{
    // System exclusive data ends with 0xF7 and gets its leading 0xF0 put in front here; other data
    // ends with 0xFF. The record bytes 43 10 F7 become F0 43 10 F7, end mark included.
    event.data.clear();
    const uint8_t terminator = status >= 0xF0 ? 0xF7 : 0xFF;
    if (status >= 0xF0)
        event.data.push_back(0xF0);
    for (;;) {
        // Fetched again in each round, because advance() changes what record() returns.
        const uint8_t* r = record();
        for (int32_t i = first; i <= last; ++i) {
            event.data.push_back(r[i]);
            if (r[i] == terminator)
                return 1;
        }
        if (const int32_t moved = advance(); moved <= 0)
            return moved;
    }
}

// Decodes one event of the 6-byte format. Unlike decodeRecordGroup() it leaves the cursor on the
// event's last record, and readEvents() steps past it.
int32_t PLumetraSongFilter::Reader::decodeOld(uint8_t flags2)
{
    const uint8_t* r = record();
    // 24 bits with the high byte first: 01 02 03 is position 66051. Byte 0 lies outside it and
    // holds the first data byte.
    event.position = (r[1] << 16) | (r[2] << 8) | r[3];
    event.status = r[4];
    event.data1 = r[0] & 0x7F;
    event.data2 = r[5] & 0x7F;
    event.extended = false;
    event.flags = 0;
    event.data.clear();
    const uint8_t status = event.status;
    // A note spreads over two records, and the length fields below come from the second. Without
    // that one the event is given up.
    if (status >= 0x80 && status <= 0x9F) {
        if (const int32_t moved = advanceOverExtra(flags2); moved <= 0)
            return moved;
        r = record();
    }
    event.length = (r[2] << 8) | r[3];
    // The top four bits of byte 4 are not part of the number, the mute bit 0x40 is among them, so
    // they are masked off.
    event.second = int16_t(((r[4] << 8) | r[5]) & 0xFFF);
    event.data3 = r[1];
    event.muted = (r[4] & 0x40) != 0;
    if (status >= 0xF0 || status < 0x10) {
        if (const int32_t moved = advanceOverExtra(flags2); moved <= 0)
            return moved;
        return gather(status, 1, 5);
    }
    return 1;
}

// Decodes one event of the 8-byte format, made of one or more records. On success the cursor
// already stands on the next event, so each path has to step over all records that belong to its
// status, or the next event is read from the middle of this one.
int32_t PLumetraSongFilter::Reader::decodeRecordGroup(uint8_t flags2)
{
    const uint8_t* r = record();
    const uint32_t word = uint32_t(readBE32(r));
    // The top bit is no part of the time: for events other than notes it marks an extended record.
    event.position = int32_t(word & 0x7FFFFFFF);
    event.status = r[4];
    event.data1 = r[5] & 0x7F;
    event.data2 = r[6] & 0x7F;
    event.data3 = r[7];
    event.flags = (r[6] & 0x80) ? 0x400 : 0;
    event.flags2 = 0;
    event.muted = false;
    event.value = 0;
    event.data.clear();
    const uint8_t status = event.status;
    if (status >= 0x80 && status <= 0x9F) {
        event.extended = false;
        if (const int32_t moved = advanceOverExtra(flags2); moved <= 0)
            return moved;
        r = record();
        event.flags2 = uint16_t(readBE16(r + 6));
        event.muted = (event.flags2 & 0x100) != 0;
        event.length = readBE32(r) & 0xFFFFFF;
        event.second = readBE16(r + 4);
        if (const int32_t moved = advance(); moved <= 0)
            return moved;
        // 0x80 to 0x8F have a third record with a 32-bit value from byte 2 on; 0x90 to 0x9F end
        // after the second.
        if (status <= 0x8F) {
            event.value = readBE32(record() + 2);
            if (const int32_t moved = advance(); moved <= 0)
                return moved;
        }
        applyPartSettings();
        return 1;
    }
    event.extended = (word & 0x80000000u) != 0;
    event.length = 0;
    event.second = 0;
    if (flags2 & 0x80)
        if (const int32_t moved = advance(); moved <= 0)
            return moved;
    if (status == 0x60) {
        if (const int32_t moved = advance(); moved <= 0)
            return moved;
        event.value = readBE32(record() + 2);
    }
    if (const int32_t moved = advance(); moved <= 0)
        return moved;
    if (status >= 0xF0 || status < 0x10) {
        if (flags2 & 0x80)
            if (const int32_t moved = advance(); moved <= 0)
                return moved;
        // Byte 0 of a data record is a mark and not data, so bytes 1 to 7 are gathered.
        if (const int32_t gathered = gather(status, 1, 7); gathered <= 0)
            return gathered;
        if (const int32_t moved = advance(); moved <= 0)
            return moved;
        // Records behind the terminator that have the top bit of byte 0 set are passed over as the
        // rest of this data.
        while (record()[0] & 0x80)
            if (const int32_t moved = advance(); moved <= 0)
                return moved;
    }
    return 1;
}

// Applies a MIDI part's settings to a note: first the velocity factor (context byte 45), then the
// velocity shift (44), then the length factor (42). Zero in any of them means no change, and a
// note with velocity 0 is left alone.
void PLumetraSongFilter::Reader::applyPartSettings()
{
    if (int8_t(context[93]) != 1 || (event.status >= 0x80 && event.status <= 0x8F) || event.data2 == 0)
        return;
    if (const uint8_t index = context[45]; index >= 1 && index <= 7) {
        // Index 4 turns velocity 64 into 640 >> 3 = 80, plus 1. The added 1 keeps a small velocity
        // from becoming 0; doubling 100 gives 201, which is cut to 127.
        const auto velocity = uint16_t(((event.data2 * kMultiplier[index]) >> kShift[index]) + 1);
        event.data2 = uint8_t(velocity > 126 ? 127 : velocity);
    }
    if (const auto shift = int8_t(context[44]); shift != 0) {
        const auto velocity = uint8_t(event.data2 + uint8_t(shift));
        // Bit 7 shows that the sum left 0 to 127, and the sign of the shift tells which way: 100 +
        // 40 becomes 127, 20 - 30 becomes 1. The sum lies between -127 and 254, so the bit cannot
        // miss.
        event.data2 = (velocity & 0x80) ? (shift < 0 ? 1 : 127) : velocity;
    }
    if (const uint8_t index = context[42]; index >= 1 && index <= 7) {
        const int64_t length = ((int64_t(event.length) * kMultiplier[index]) >> kShift[index]) + 1;
        event.length = int32_t(length > 0x7FFFFE ? 0x7FFFFF : length);
    }
}

// Makes the model event for the fields decoded last, by the kind of the part: 1 and 14 are MIDI, 3
// is mixer automation, 4 is audio. The caller owns the result. Null means that nothing is made for
// this event, and the walk goes on.
MEvent* PLumetraSongFilter::Reader::convert(int32_t kind, int32_t channel)
{
    const double start = filter.toProjectTicks(event.position);
    const uint8_t status = event.status;
    const int32_t high = status & 0xF0;
    if (kind == 1 || kind == 14) {
        if (event.extended)
            return nullptr; // notation records: no score converter here
        MMidiEvent* midi = nullptr;
        if (high == 0x90) {
            auto* note = new MMidiNote(event.data1, event.data2);
            note->setLength(filter.toProjectTicks(event.length));
            midi = note;
        } else if (high >= 0xA0 && high <= 0xE0) {
            midi = createMidiEventForStatus(high);
            if (midi) {
                midi->setData1(event.data1);
                midi->setData2(event.data2);
            }
        } else if (high == 0xF0) {
            // gather() has put 0xF0 in front and kept the closing 0xF7, so the bytes are a full
            // message. It has no channel and returns before one is set.
            auto* sysex = new MMidiSysex(event.data.data(), int32_t(event.data.size()));
            sysex->setStart(start);
            return sysex;
        } else if (status == 0x0C) {
            // A meta event: its type, then the gathered bytes less their terminator.
            const auto count = int32_t(event.data.empty() ? 0 : event.data.size() - 1);
            auto* meta = new MSmfEvent(event.data1, event.data.data(), count, 0);
            meta->setStart(start);
            return meta;
        }
        if (!midi)
            return nullptr;
        midi->setChannel(status & 0x0F);
        midi->setStart(start);
        return midi;
    }
    if (kind == 3) {
        // A carrier of mixer automation: its length is the value, not a time.
        auto* carrier = new MMidiNote(event.data1, event.data2);
        carrier->setData3(event.data3);
        carrier->setStart(start);
        return carrier;
    }
    if (kind == 4 && high == 0x90) {
        // Decoding keeps seven bits of data2, so ids reach 127 x 256 + 255 = 32767. With data2 = 2
        // and data3 = 5 the segment is 517.
        const int32_t id = event.data2 * 256 + event.data3;
        MAudioEvent* audio = nullptr;
        if (PLumetraAudioSegment* segment = filter.findSegment(id)) {
            audio = new MAudioEvent(segment->getClip());
            audio->setLength(segment->getFrames());
            audio->setOffset(double(segment->getStart()));
        } else if (filter.kind_ == kSong) {
            // A song keeps an event whose segment is missing, on one shared clip, so its place in
            // the arrangement is not lost.
            if (!notFound)
                notFound = filter.addClip("Notfound", true);
            audio = new MAudioEvent(notFound);
            audio->setLength(737280.0 / double(filter.tpq_));
        } else {
            // Outside a song the audio may follow behind the records, so the event waits in
            // pending_ under its id until readSections() has read that audio and calls
            // resolveAudioEvents().
            audio = new MAudioEvent();
            audio->setLength(737280.0 / double(filter.tpq_));
            filter.pending_[audio] = id + kPendingBase;
        }
        audio->setRecording(true); // length and offset are in samples until the passes
        audio->setMuted(event.muted);
        audio->setStart(start);
        // The channel it played on a track that played any: the split pass reads it.
        if (channel == -1 && anyChannel)
            audio->getAttributes().setInt64(kAudioChannelId, event.data1);
        return audio;
    }
    return nullptr;
}

// Passes the event to its owner. A node takes over the reference; without a node the call comes
// from the collecting walk of readEvents(), and the event becomes an entry of automation_.
void PLumetraSongFilter::Reader::take(MDataNode* node, MEvent* made)
{
    if (!made)
        return;
    if (node) {
        node->addEvent(made);
        return;
    }
    // A carrier of mixer automation: parameter, value and position are what it carries.
    filter.automation_.push_back({event.data1 + event.data2 * 128, event.value, made->getStart()});
    // The entry holds copies, so the carrier can go. Its parameter number joins two 7-bit halves:
    // data1 = 5 and data2 = 2 give 261.
    made->release();
}

// Reads one part's event blocks up to the end mark or the last block; 1 means done, -1 a failed
// read. Without a part it steps over the records, which keeps the stream in place for scans and
// for parts that have no track. The exception is mixer automation from version 40 on, which is
// collected without a node.
int32_t PLumetraSongFilter::Reader::readEvents(MPartEvent* part, int32_t kind, int32_t channel, uint8_t flags2,
                                               int32_t blocks)
{
    blocksRead = 0;
    blockLimit = blocks;
    if (!readBlock())
        return -1;
    MDataNode* node = part ? part->getNode() : nullptr;
    const bool collecting = !node && kind == 3 && version >= 40;
    for (;;) {
        const uint8_t* r = record();
        if (version < 40) {
            if (((r[1] << 16) | (r[2] << 8) | r[3]) == 0xFFFFFF)
                return 1;
            if (node) {
                const int32_t decoded = decodeOld(flags2);
                if (decoded < 0)
                    return -1;
                if (decoded == 0)
                    return 1;
                take(node, convert(kind, channel));
            }
            const int32_t moved = advance();
            if (moved <= 0)
                return moved < 0 ? -1 : 1;
        } else {
            // The top bit is a flag and is masked off, so 0xFFFFFFFF ends the events just as
            // 0x7FFFFFFF does.
            if ((uint32_t(readBE32(r)) & 0x7FFFFFFF) == 0x7FFFFFFF)
                return 1;
            if (!node && !collecting) {
                const int32_t moved = advance();
                if (moved <= 0)
                    return moved < 0 ? -1 : 1;
                continue;
            }
            const int32_t decoded = decodeRecordGroup(flags2);
            // 0 can mean that the step past a finished event reached the end of the blocks, so the
            // event is taken before the walk ends. In the old format 0 means an unfinished event,
            // which is dropped.
            if (decoded >= 0)
                take(node, convert(kind, channel));
            if (decoded <= 0)
                return decoded < 0 ? -1 : 1;
        }
    }
}

// Reads what follows the records: groups, tempo and signature blocks, rehearsal settings, further
// event lists and the closing block. Behind the tempo blocks a cut-off file still counts as done
// when building, as the tracks are there already, but fails a scan, which could not find the next
// slot.
int32_t PLumetraSongFilter::Reader::readSections(const uint8_t* header, int32_t mode, int32_t groups, int32_t tempos,
                                                 int32_t extra, int32_t trailing)
{
    // Groups: stepped over until their items reach the count.
    for (int32_t items = 0; items < groups;) {
        uint8_t group[30];
        if (!filter.readBytes(group, sizeof group))
            return -1;
        // The loop counts items, not headers: with groups = 5, a header of three items and one of
        // two end it. A header takes 30 bytes and an item 16.
        const int16_t count = readBE16(group + 12);
        if (count > 0 && !filter.skip(int64_t(count) * 16))
            return -1;
        items += std::max<int32_t>(count, 0);
        if (count <= 0 && filter.remaining() == 0)
            return -1;
    }
    MRoot* root = filter.root_;
    for (int32_t t = 0; t < tempos; ++t) {
        if (!filter.readBytes(block, kBlock))
            break;
        for (int32_t entry = 0; entry < 24; ++entry) {
            const uint8_t* e = block + entry * 8;
            const int32_t position = readBE32(e);
            if (position == 0x7FFFFFFF)
                break;
            const auto w = uint32_t(readBE32(e + 4));
            if (!building() || !root)
                continue;
            const double at = filter.toProjectTicks(position);
            if ((w >> 24) == 1) {
                // The tempo is stored in thousandths, so 120000 is 120 bpm. A zero is left out.
                const double bpm = double(w & 0xFFFFFF) / 1000.0;
                if (bpm > 0.0 && root->getTempoTrack())
                    root->getTempoTrack()->setTempo(at, float(bpm), 0);
            } else if ((w >> 24) == 2) {
                const auto numerator = int16_t((w >> 8) & 0xFF);
                const auto denominator = int16_t(w & 0xFF);
                // The position has to fit into 32 bits before the cast. A word of 0x02000304 sets
                // 3/4 there.
                if (numerator >= 1 && denominator >= 1 && root->getSignatureMap() && at >= 0.0 &&
                    at <= double(INT32_MAX))
                    root->getSignatureMap()->setSignature(int32_t(at), numerator, denominator);
            }
        }
    }
    if (!filter.skip(kBlock))
        return building() ? 1 : -1;
    if (version > 3) {
        if (extra > 0 && !filter.skip(int64_t(extra) * kBlock))
            return building() ? 1 : -1;
        if (!filter.readBytes(block, 202))
            return building() ? 1 : -1;
        const int16_t flags = readBE16(block + 182);
        const int32_t tempo = readBE32(block + 184);
        if (building() && root && root->getTempoTrack()) {
            if (tempo > 0)
                root->getTempoTrack()->setRehearsalTempo(float(tempo / 1000.0));
            root->getTempoTrack()->setRehearsalMode((flags & 2) == 0);
        }
    }
    if (version > 11) {
        for (int32_t d = 0; d < trailing; ++d) {
            if (!filter.skip(version >= 40 ? 192 : 96))
                return building() ? 1 : -1;
            bool ended = false;
            // The length of the list is not known here, so the end mark is searched block by
            // block, and the limit stops the search in a damaged file.
            for (int32_t b = 0; b < kMaxTrailingBlocks && !ended; ++b) {
                if (!filter.readBytes(block, kBlock))
                    return building() ? 1 : -1;
                for (int32_t at = 0; at + eventSize <= kBlock && !ended; at += eventSize) {
                    const uint8_t* e = block + at;
                    // Unlike in readEvents(), the top bit must be clear for an end mark, in both
                    // formats.
                    ended = version >= 40 ? uint32_t(readBE32(e)) == 0x7FFFFFFF
                                          : (e[0] & 0x80) == 0 && ((e[1] << 16) | (e[2] << 8) | e[3]) == 0xFFFFFF;
                }
            }
            if (!ended)
                return building() ? 1 : -1;
        }
    }
    if (version > 45) {
        uint8_t closing[8];
        if (!filter.readBytes(closing, sizeof closing))
            return building() ? 1 : -1;
        const int32_t length = readBE32(closing + 4);
        // The length includes the 8 bytes just read: 20 leaves 12 to skip, and a value below 8 is
        // refused.
        if (length < 8 || !filter.skip(length - 8))
            return building() ? 1 : -1;
        // Events waiting in pending_ are resolved here, before walkArrangement() converts sample
        // times.
        if (building() && mode == 1 && header[20] != 0) {
            filter.readEmbeddedAudio();
            if (root)
                filter.resolveAudioEvents(root->getNode());
        }
    }
    return 1;
}

MMidiTrackEvent* PLumetraSongFilter::makeMidiTrack(const std::string& name, int32_t channel)
{
    MMidiTrackEvent* track = MMidiTrackEvent::create(root_);
    if (track) {
        track->setName(name.c_str());
        track->setMidiChannel(channel);
    }
    return track;
}

void PLumetraSongFilter::announceOutputName(MMidiTrack* track, const std::string& port, int32_t index)
{
    // The track's connection now names the old song's own device and port, so that the
    // activation can find the port it stands for (or put the track back where it was).
    if (!track || !track->getOutputPort())
        return;
    // For a port without a name: index 3 gives "MIDI Out 3". The table below points into this
    // buffer, so it has to live through the loop.
    char fallback[32];
    std::snprintf(fallback, sizeof fallback, "MIDI Out %d", index);
    const struct {
        const char* message;
        const char* key;
        const char* text;
    } renames[] = {{"DeviceWasRenamed", "DeviceName", kSongDeviceName},
                   {"PortWasRenamed", "PortName", port.empty() ? fallback : port.c_str()}};
    for (const auto& rename : renames) {
        FMessage message(rename.message);
        message.setObject(rename.key, new CmString(rename.text), 1);
        track->handleMessage(&message); // the track keeps the names in its connection
    }
}

// Takes one effect record of a track or part. Type 0 on a record of kind 1 fills the next insert
// slot of the track's channel, until kTrackEffectSlots are used; other records do no more than
// pass through the context.
void PLumetraSongFilter::applyEffectRecord(Reader& reader, const uint8_t* effect, int32_t size,
                                           const TrackEntry& entry, int32_t kind, int32_t& nextSlot)
{
    // The halves go where the record context keeps them: the first at 0, the second at 100.
    std::memcpy(reader.context, effect, 96);
    if (size > 96)
        std::memcpy(reader.context + 100, effect + 96, 96);
    // Zero in either byte order: the settings of a type-0 record are stored little-endian.
    const int16_t type = readBE16(effect + 8);
    auto* midi = dynamic_cast<MMidiTrackEvent*>(entry.track);
    MMidiTrack* track = midi ? midi->getMidiTrack() : nullptr;
    PMidiChannel* channel = track ? track->getChannel() : nullptr;
    if (type == 0 && kind == 1 && channel && nextSlot < kTrackEffectSlots) {
        auto* parameters = new TrackParaEffect();
        channel->replaceInsert(parameters, nextSlot);
        // Asked back from the channel instead of written through parameters, so the settings go
        // only into what the slot really holds.
        if (auto* loaded = dynamic_cast<TrackParaEffect*>(channel->getInsert(nextSlot)))
            loaded->importLegacyTrackParameters(reader.context, sizeof reader.context);
        ++nextSlot;
    }
}

bool PLumetraSongFilter::isAnyChannel(const MTrackEvent* track) const
{
    return std::find(anyChannelTracks_.begin(), anyChannelTracks_.end(), track) != anyChannelTracks_.end();
}

MAudioTrackEvent* PLumetraSongFilter::makeAudioTrack(const std::string& name, bool stereo)
{
    // On the first input of the studio's audio device, counting in the project's bars.
    PStudio* studio = PStudio::getStudio();
    PDevice* device = studio ? studio->findDeviceOfClass("PAudioDevice") : nullptr;
    PortReference connection;
    connection.initNamedIndex(device ? device->getName().text() : "", 1);
    auto* track = new MAudioTrackEvent(root_, connection, name.c_str());
    track->setDomain(TTimeDomain(root_->getTempoMap(), root_->getSignatureMap()));
    track->setStereo(stereo);
    return track;
}

int32_t PLumetraSongFilter::readArrangement(int32_t index, int32_t mode) { return walkArrangement(index, mode, nullptr); }

int32_t PLumetraSongFilter::scanArrangement(int32_t index, int32_t mode, SlotStats& stats)
{
    return walkArrangement(index, mode, &stats);
}

// Builds the model when stats is null and otherwise just counts. The answer is 1 for a slot walked
// to its end, 0 for an empty slot or a missing root, -1 for damaged data or too high a version.
// Tracks are entered in trackTable_ by number, where later part records find them.
int32_t PLumetraSongFilter::walkArrangement(int32_t index, int32_t mode, SlotStats* stats)
{
    Reader reader(*this, stats);
    const bool building = stats == nullptr;
    if (building && (!root_ || !root_->getNode()))
        return 0;
    uint8_t header[24];
    if (!readBytes(header, sizeof header))
        return -1;
    const int16_t records = readBE16(header);
    const int16_t groups = readBE16(header + 2);
    const int16_t other = readBE16(header + 4);
    const int16_t tempos = readBE16(header + 6);
    int32_t version = int8_t(header[16]);
    const int32_t extra = int8_t(header[17]);
    const int32_t trailing = header[18];
    if (version > kMaxArrangementVersion)
        return -1;
    tpq_ = songVersion_ > 14 ? 15360 : 384;
    // In mode 1 the arrangement's own version decides instead of the song's. Below version 13 both
    // give way to 192, so version 2, treated as 8, ends there too.
    if (mode == 1)
        tpq_ = version >= 40 ? 15360 : 384;
    if (version < 4)
        version = 8;
    if (version < 13)
        tpq_ = 192;
    reader.version = version;
    reader.eventSize = version < 40 ? 6 : 8;
    // An empty slot is its header alone, so the next slot starts right here and nothing has to be
    // skipped.
    if ((version < 6 && records == 0) || int32_t(records) + other + tempos + extra == 0)
        return 0;
    if (building && getProgress()) {
        char text[64];
        std::snprintf(text, sizeof text, tr("Arrangement %d"), index + 1);
        getProgress()->setText(text);
    }
    const int32_t recordSize = version < 10 ? 70 : 96;
    const TTimeDomain musical(root_ ? root_->getTempoMap() : nullptr, root_ ? root_->getSignatureMap() : nullptr);
    MDataNode* top = building ? root_->getNode() : nullptr;

    for (int32_t n = 0; n < records; ++n) {
        showPosition();
        uint8_t r[96] = {};
        uint8_t extension[96] = {};
        if (!readBytes(r, recordSize))
            return -1;
        std::memset(reader.context, 0, sizeof reader.context);
        // Zero marks a track record, any other value a part record.
        const int32_t p = readBE32(r + 8);
        const int32_t trackNumber = readBE16(r + 38);
        // The number sizes trackTable_, so too large a value must not get through. Negative
        // numbers share entry 0.
        if (trackNumber > kMaxTrackNumber)
            return -1;
        const uint8_t flags = r[53];
        const int32_t blocks = readBE16(r + 30);
        const int32_t effects = recordSize == 96 ? readBE32(r + 80) : 0;
        const auto kind = int8_t(r[89]);
        const auto channel = int8_t(r[49]);
        const uint8_t flags2 = r[88];
        std::string name = recordName(r + 54, 10);
        if (version >= 40) {
            if (!readBytes(extension, sizeof extension))
                return -1;
            std::memcpy(reader.context + 40, r + 40, 2);
            if (p != 0) {
                reader.context[42] = r[42];
                reader.context[44] = r[44];
                reader.context[45] = r[45];
                reader.context[51] = r[51];
            }
            reader.context[92] = flags2;
            reader.context[93] = uint8_t(kind);
            // The first 16 bytes go to 100; the later ones land at their own offset plus 102: 66
            // at 168, 69 at 171, 74 at 176.
            std::memcpy(reader.context + 100, extension, 16);
            reader.context[168] = extension[66];
            std::memcpy(reader.context + 171, extension + 69, 3);
            std::memcpy(reader.context + 176, extension + 74, 20);
            name += recordName(extension, 16);
        }
        if (!building) {
            if (p == 0) {
                ++stats->tracks;
            } else {
                ++stats->parts;
                stats->names += ' ';
                stats->names += recordName(r + 54, 10);
            }
        }
        const size_t slot = size_t(std::max(trackNumber, 0));
        if (slot >= trackTable_.size())
            trackTable_.resize(slot + 1);
        MPartEvent* part = nullptr;
        int32_t eventKind = 0;
        reader.anyChannel = false;

        if (building && p == 0) {
            // The parent: one folder closes when the depth falls.
            const int32_t depth = version >= 40 ? int8_t(extension[66]) : 0;
            // A negative depth (a damaged record) closes nothing that is not open.
            if (depth < int32_t(reader.folders.size()) && !reader.folders.empty())
                reader.folders.pop_back();
            MDataNode* parent = reader.folders.empty() ? top : reader.folders.back()->getNode();
            // Cleared first, so that the parts of a track that is not made find null instead of
            // the number's former track.
            trackTable_[slot] = {nullptr, channel, kind};
            if (kind == 0 || kind > 15)
                return -1;
            if (kind == 1 || kind == 2 || kind == 14) {
                MMidiTrackEvent* track = makeMidiTrack(name, channel);
                if (track) {
                    MMidiTrack* midi = track->getMidiTrack();
                    PMidiChannel* mixer = midi ? midi->getChannel() : nullptr;
                    // The channel's track parameters (random and range modifiers) from the
                    // record's context.
                    if (TrackParaEffect* parameters = mixer ? mixer->getTrackParaEffect() : nullptr)
                        parameters->importLegacyTrackParameters(reader.context, sizeof reader.context);
                    if (readBE32(r + 84) & 1) {
                        track->setMuted(true);
                        if (mixer)
                            mixer->setMute(true);
                        // The track's own switch too: the channel takes its mute from it
                        // whenever the track changes.
                        if (SoloMuteSwitch* muteSwitch = track->getSoloMuteSwitch()) {
                            if (PStudio* studio = PStudio::getStudio())
                                studio->setMute(muteSwitch, true);
                            else
                                muteSwitch->setMute(1);
                        }
                    }
                    if (midi) {
                        // A low byte of 0xFF means no bank. Otherwise 3 and 1 give 3 + 1 x 128 =
                        // 131. One of bank and program is enough for the call below.
                        const int32_t bank = int8_t(r[92]) != -1 ? int8_t(r[92]) + int8_t(r[93]) * 128 : -1;
                        const int32_t program = int8_t(r[64]);
                        if (bank != -1 || program != -1)
                            midi->setBankAndPatchQuietly(bank, program);
                    }
                    // The values clamp what the old bytes, taken unsigned, exceed.
                    if (mixer && int8_t(r[65]) != -1)
                        mixer->getVolumeValue().setValue(r[65]);
                    // The meaning of byte 68 depends on the kind: pan for 1, the drum map for 2,
                    // and on a part of kind 3 the value 8 marks mixer automation.
                    if (mixer && kind == 1 && int8_t(r[68]) != -1)
                        mixer->getPanValue().setValue(r[68]);
                    if (kind == 2 && int8_t(r[68]) >= 0)
                        track->getAttributes().setInt64(kDrumMapId, int8_t(r[68]));
                    if (!parent) {
                        track->release();
                        track = nullptr;
                    } else {
                        parent->addEvent(track);
                        if (score_)
                            score_->convertTrack(track, r[46], r[47], r[48], r[76], r[77], r[69]);
                        const std::string& port = portNames_[r[50]];
                        track->getAttributes().setString(kOutputId, port.c_str(), false);
                        announceOutputName(midi, port, r[50]);
                    }
                }
                trackTable_[slot].track = track;
            } else if (kind == 4) {
                MAudioTrackEvent* track = makeAudioTrack(name, (r[75] & 0x10) != 0);
                if (readBE32(r + 84) & 1)
                    track->setMuted(true);
                if (!parent) {
                    track->release();
                    track = nullptr;
                } else {
                    parent->addEvent(track);
                    // A track on any channel is noted so that its events keep their own channel
                    // for the later split. Of several tracks on one channel the first keeps the
                    // entry in audioTracks_.
                    if (channel == -1)
                        markAnyChannel(track);
                    else if (channel >= 0 && !audioTracks_[size_t(channel & 127)])
                        audioTracks_[size_t(channel & 127)] = track;
                }
                trackTable_[slot].track = track;
            } else if (kind == 10) {
                PMarkerDevice* markers = root_->getMarkerDevice();
                trackTable_[slot].track = markers ? markers->getTrack() : nullptr;
            } else if (kind == 12) {
                auto* folder = new MFolderTrack(root_, name.c_str());
                folder->setExpanded(true);
                if (!parent) {
                    folder->release();
                } else {
                    parent->addEvent(folder);
                    trackTable_[slot].track = folder;
                    reader.folders.push_back(folder);
                }
            }
        } else if (building) {
            MTrackEvent* track = trackTable_[slot].track;
            if (!track && kind == 3 && int8_t(r[68]) == 8)
                eventKind = 3; // a mixer automation part: its events are collected
            const double start = toProjectTicks(readBE32(r + 20));
            const double length = toProjectTicks(readBE32(r + 24));
            if (auto* markerTrack = dynamic_cast<MMarkerTrackEvent*>(track)) {
                auto* marker = new MRangeMarkerEvent;
                marker->setStart(start);
                marker->setLength(length);
                marker->setName(name.c_str());
                marker->setID(++rangeMarkers_);
                if (markerTrack->getNode())
                    markerTrack->getNode()->addEvent(marker);
                else
                    marker->release();
            } else if (auto* midiTrack = dynamic_cast<MMidiTrackEvent*>(track)) {
                auto* midiPart = new MMidiPartEvent(name.c_str(), musical);
                midiPart->setStart(start);
                midiPart->setLength(length);
                midiPart->setTranspose(int8_t(r[51]));
                midiPart->setMuted((flags & 0x20) != 0);
                if (midiTrack->getNode()) {
                    midiTrack->getNode()->addEvent(midiPart);
                    part = midiPart;
                    eventKind = 1;
                    const int32_t eventChannel = channel >= 0 ? channel & 15 : 0;
                    auto addFirst = [&](MMidiEvent* event) {
                        event->setChannel(eventChannel);
                        if (midiPart->getNode())
                            midiPart->getNode()->addEvent(event);
                        else
                            event->release();
                    };
                    if (int8_t(r[92]) != -1) {
                        // MIDI applies a bank select at the next program change, so controllers 0
                        // (high) and 32 (low) go in before it. For bank 131 they carry 1 and 3.
                        auto* msb = new MMidiController(0, r[93] & 0x7F);
                        addFirst(msb);
                        addFirst(new MMidiController(32, r[92] & 0x7F));
                    }
                    if (int8_t(r[64]) != -1)
                        addFirst(new MMidiProgramChange(r[64] & 0x7F));
                } else {
                    midiPart->release();
                }
            } else if (auto* audioTrack = dynamic_cast<MAudioTrackEvent*>(track)) {
                auto* audioPart = new MAudioPartEvent(name.c_str(), musical);
                audioPart->setStart(start);
                audioPart->setLength(length);
                audioPart->setMuted((flags & 0x20) != 0);
                if (audioTrack->getNode()) {
                    audioTrack->getNode()->addEvent(audioPart);
                    part = audioPart;
                    eventKind = 4;
                    reader.anyChannel = isAnyChannel(audioTrack);
                } else {
                    audioPart->release();
                }
            }
            if (part) {
                int64_t delay = int64_t(toProjectTicks(readBE16(r + 40)));
                // A ghost is marked inside the delay itself by adding kGhostMark.
                // applyPartDelays() runs later, when the ghosts already share their nodes.
                if (flags & 0x40)
                    delay += kGhostMark;
                part->getAttributes().setInt64(kDelayId, delay);
            }
        }

        // Effect records: track-parameter settings go into the MIDI channel's first insert
        // slots; notation settings are the score's.
        if (version > 10 && effects != 0) {
            const int32_t effectSize = version >= 40 ? 192 : 96;
            int32_t nextSlot = 0;
            for (;;) {
                uint8_t effect[192];
                if (!readBytes(effect, effectSize))
                    return -1;
                if (building)
                    applyEffectRecord(reader, effect, effectSize, trackTable_[slot], kind, nextSlot);
                // A zero in the first word marks the last record, which has been applied by now.
                // The scan reads the same bytes, so both walks stay in step.
                if (readBE32(effect) == 0)
                    break;
            }
        }
        if (part) {
            // For a ghost the field read as block count is the number of the part whose events it
            // shares, so it is kept as the source.
            reader.ghosts.push_back({int32_t(int8_t(flags)), blocks, part});
            part->getAttributes().setInt64(kColourId, int8_t(r[95]));
            const int32_t number = uint16_t(readBE16(r + 36));
            // The record count limits the number, which keeps a damaged one from blowing up the
            // map. Parts with bit 0x80 are not entered and cannot be a source.
            if (!(flags & 0x80) && number < records) {
                if (size_t(number) >= reader.partMap.size())
                    reader.partMap.resize(size_t(number) + 1, nullptr);
                reader.partMap[size_t(number)] = part;
            }
        }
        // Parts with bit 0x40 or 0x80 have no event blocks read for them. A scan comes here as
        // well, with part null, to step over the blocks of the others.
        if (p != 0 && !(flags & 0x40) && !(flags & 0x80) && blocks >= 0) {
            if (reader.readEvents(part, eventKind, channel, flags2, blocks) < 0)
                return -1;
        }
    }

    // Done after the loop because a ghost may stand before its source in the file.
    for (const Reader::Ghost& ghost : reader.ghosts) {
        if (!(ghost.flags & 0x40) || (ghost.flags & 0x80))
            continue;
        const size_t source = size_t(std::max(ghost.source, 0));
        // The ghost then holds the very node of its source, not a copy. A missing source, or the
        // ghost itself, changes nothing.
        if (source < reader.partMap.size() && reader.partMap[source] && reader.partMap[source] != ghost.part)
            ghost.part->setNode(reader.partMap[source]->getNode());
    }

    const int32_t sections = reader.readSections(header, mode, groups, tempos, extra, trailing);
    if (sections < 0)
        return -1;
    if (building) {
        // These passes need what readSections() brought, the tempo changes and the clips of
        // embedded audio. convertSampleTimes() comes first, as audio events still hold samples.
        convertSampleTimes(root_->getNode());
        splitAnyChannelAudioTracks(root_->getNode());
        convertRangeMarkers();
        applyPartDelays(root_->getNode());
        importMixerAutomation();
    }
    return 1;
}

namespace {
PLumetraSongFilter::SlotChooser& slotChooser()
{
    static PLumetraSongFilter::SlotChooser chooser = nullptr;
    return chooser;
}
} // namespace

void PLumetraSongFilter::setSlotChooser(SlotChooser chooser) { slotChooser() = chooser; }

PLumetraSongFilter::SlotChooser PLumetraSongFilter::getSlotChooser() { return slotChooser(); }

// Works in two passes: a scan counts the tracks of the slots, then the stream goes back and the
// chosen slot is read. A choice in slotChoice_ wins; otherwise the first slot with tracks is
// taken, or the chooser is asked when there are several. With 0, 12 and 5 tracks it is asked; with
// 0, 12 and 0 slot 1 is read at once.
int32_t PLumetraSongFilter::readArrangementSlots()
{
    FStream* stream = getStream();
    const int64_t first = stream->tell();
    int32_t choice = -1;
    int32_t candidates = 0;
    for (int32_t slot = 0; slot < kSlots; ++slot) {
        slotStats_[size_t(slot)] = SlotStats();
        // After a failure the start of the next slot is unknown, but the slots found so far can
        // still be chosen.
        if (scanArrangement(slot, 0, slotStats_[size_t(slot)]) < 0)
            break;
        if (slotStats_[size_t(slot)].tracks > 0) {
            ++candidates;
            if (choice < 0)
                choice = slot;
        }
    }
    if (slotChoice_ >= 0)
        choice = slotChoice_;
    else if (candidates > 1 && slotChooser())
        choice = slotChooser()(slotStats_);
    // A slot without track records has nothing to read.
    if (choice < 0 || choice >= kSlots || slotStats_[size_t(choice)].tracks <= 0)
        return 0;
    // A slot's start is found by walking over the slots before it, so these are scanned once more,
    // with counts that are thrown away.
    stream->seek(first, kSeekFromStart);
    for (int32_t slot = 0; slot < kSlots; ++slot) {
        if (slot == choice)
            return readArrangement(slot, 0);
        SlotStats stats;
        if (scanArrangement(slot, 0, stats) < 0)
            return -1;
    }
    return 0;
}

} // namespace lumetra
