/*
 * Imports a part file into the active project. importTo prepares the import state and progress
 * display, then readPartFile goes through fixed-size records, makes a track when a number first
 * appears, fills a part with events and inserts it. The tracks_ table joins records that share a
 * number. After the last record the embedded audio is read, and audio events are resolved,
 * converted and split in that order.
 */
#include "project/oldimport/PLumetraPartFilter.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "audio/editing/MAudioPartEvent.h"
#include "foundation/misc/UConverter.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "model/MFolderTrack.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "foundation/containers/CmLinkedList.h"
#include "model/commands/MCommandSupport.h"
#include "persistence/streams/FStream.h"
#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/Progress.h"
#include "project/oldimport/PLumetraReader.h"
#include "project/tracks/audio/MAudioTrackEvent.h"
#include "transport/TGTransport.h"
#include "transport/TTime.h"

namespace lumetra {

namespace {

// Offsets of the four-byte fields in a part record, and below them those of the two-byte fields;
// swapPartRecord reverses each in place.
constexpr int32_t kSwap4[] = {12, 20, 24, 72, 88, 116, 120, 128, 164};
constexpr int32_t kSwap2[] = {28, 30, 36, 38, 40, 80, 94, 124, 150, 152, 158, 174};

enum class Made { none, midi, audio };

// What a record's KIND makes as a track and as a part.
Made trackOfKind(int32_t kind)
{
    switch (kind) {
    case 1: case 2: case 3: case 7: case 9: case 10: case 13: case 14:
        return Made::midi;
    case 4:
        return Made::audio;
    default:
        return Made::none;
    }
}

Made partOfKind(int32_t kind)
{
    // Kinds 5 and 8 make a MIDI part but no track, so such a record yields a part only if an
    // earlier one has made a MIDI track for its number.
    switch (kind) {
    case 1: case 2: case 3: case 5: case 7: case 8: case 9: case 10: case 13: case 14:
        return Made::midi;
    case 4:
        return Made::audio;
    default:
        return Made::none;
    }
}

// Under the node's write accessor, activated in an active project; the node takes over the
// caller's reference. A new track joins the project empty and a part joins its track
// filled, so the players never meet a part before its track nor a part half read.
bool insertInto(MDataNode* node, MEvent* event)
{
    // When the accessor is missing or refuses the event, the caller still holds its reference and
    // has to release it.
    MAccessor* accessor = commands::writeAccessor(node);
    const bool added = accessor && accessor->insert(event);
    if (accessor)
        accessor->release();
    if (added && commands::isActiveNode(node))
        event->activate();
    return added;
}

} // namespace

PLumetraPartFilter::PLumetraPartFilter() : PLumetraSongFilter(kPart) {}

PLumetraPartFilter::PLumetraPartFilter(const PLumetraPartFilter& other) : PLumetraSongFilter(other) {}

// Bytes 01 00 00 00 become 00 00 00 01, which readBE32 reads as 1. A second call would undo the
// first.
void PLumetraPartFilter::swapPartRecord(uint8_t* record)
{
    for (int32_t at : kSwap4) {
        std::swap(record[at], record[at + 3]);
        std::swap(record[at + 1], record[at + 2]);
    }
    for (int32_t at : kSwap2)
        std::swap(record[at], record[at + 1]);
}

void PLumetraPartFilter::trackSplit(MTrackEvent* track, MFolderTrack* folder)
{
    // The split releases the old track, so its table entry must change to the folder or it would
    // dangle.
    for (MTrackEvent*& entry : tracks_)
        if (entry == track)
            entry = folder;
}

MTrackEvent* PLumetraPartFilter::getTrack(int32_t number) const
{
    return number >= 0 && number < kTracks ? tracks_[size_t(number)] : nullptr;
}

bool PLumetraPartFilter::importTo(CmObject*)
{
    MRoot* root = MProject::instance().getActiveRoot();
    FStream* stream = getStream();
    if (!root || !root->getNode() || !stream)
        return false;
    clearImportState();
    setRoot(root);
    setTicksPerQuarter(kFileTicks);
    stream->byteOrder = 1;

    dialogs::ProgressBackend& progress = beginImportProgress(*this, "Import Lumetra Part", "Import Parts");

    TGTransport& transport = gTransport();
    // The left locator is converted to the musical domain, because readPartFile adds its origin to
    // positions in ticks.
    TTime position(transport.getMusicalDomain(), 0.0);
    position.setTime(transport.getLeftLocator());
    const bool ok = readPartFile(position.getValue());

    // These updates run after a failed read too, since tracks inserted before the failure remain
    // in the project.
    root->updateTracks();
    root->fitLength();
    root->changed(1);
    setProgress(nullptr);
    progress.end();
    setRoot(nullptr);
    return ok;
}

bool PLumetraPartFilter::readPartFile(double origin)
{
    MRoot* root = getRoot();
    if (!root || !root->getNode())
        return false;
    tracks_.fill(nullptr);
    uint8_t header[kHeaderSize];
    if (!readBytes(header, sizeof header))
        return false;
    const int16_t format = readBE16(header + 4);
    if (format != kFormat && format != kFormatNext) {
        showRefusal(kUnsupportedFormat);
        return false;
    }
    // A count of zero or less skips the loop and goes straight to the embedded audio.
    const int32_t records = readBE16(header);
    const double offset = readBE32(header + 6);
    const TTimeDomain musical(root->getTempoMap(), root->getSignatureMap());
    std::vector<MTrackEvent*> made;

    Reader reader(*this, nullptr);
    reader.version = 45; // 8-byte event records, as arrangements from version 40 on
    reader.eventSize = 8;
    for (int32_t n = 0; n < records; ++n) {
        showPosition();
        uint8_t r[kRecordSize];
        if (!readBytes(r, sizeof r))
            return false;
        swapPartRecord(r);
        const int32_t number = readBE16(r + 38);
        const auto kind = int8_t(r[93]);
        // Read as signed, so that a stored byte 0xFF becomes -1, the value that marks an audio
        // track for splitting by channel.
        const auto channel = int8_t(r[49]);
        const uint8_t flags = r[53];
        const uint8_t flags2 = r[92];
        // The name lies in two pieces, 10 bytes at offset 54 and 16 at offset 100, joined here.
        const std::string name = recordName(r + 54, 10) + recordName(r + 100, 16);

        // A track number outside the table, or one that has no track and whose KIND makes
        // none, leaves the record without a home: its blocks are stepped over.
        MTrackEvent* track = getTrack(number);
        // Only the first usable record of a number decides the track's sort and name; later ones
        // reuse it.
        if (!track && number >= 0 && number < kTracks) {
            if (trackOfKind(kind) == Made::midi) {
                track = makeMidiTrack(name, channel);
            } else if (trackOfKind(kind) == Made::audio) {
                track = makeAudioTrack(name, (r[77] & 0x10) != 0);
                if (channel == -1)
                    markAnyChannel(static_cast<MAudioTrackEvent*>(track));
            }
            if (track && !insertInto(root->getNode(), track)) {
                track->release();
                track = nullptr;
            }
            if (track) {
                tracks_[size_t(number)] = track;
                made.push_back(track);
            }
        }

        // Offset 84 is missing from the swap tables, which does not matter for a comparison with
        // zero.
        if (readBE32(r + 84) != 0) {
            for (;;) {
                uint8_t effect[kBlock];
                if (!readBytes(effect, sizeof effect))
                    return false;
                // A block that begins with four zero bytes ends the list. It is consumed as well,
                // which leaves the stream at the events.
                if (readBE32(effect) == 0)
                    break;
            }
        }

        // A part only on a track of its own sort: an audio part never lands on a MIDI track.
        MPartEvent* part = nullptr;
        int32_t eventKind = 0;
        const Made sort = partOfKind(kind);
        if (sort == Made::midi && dynamic_cast<MMidiTrackEvent*>(track)) {
            part = new MMidiPartEvent(name.c_str(), musical);
            eventKind = 1;
        } else if (sort == Made::audio && dynamic_cast<MAudioTrackEvent*>(track)) {
            part = new MAudioPartEvent(name.c_str(), musical);
            eventKind = 4;
        }
        if (part) {
            // File ticks are scaled to project ticks: a position of 30720 with a header offset of
            // 0 lies 2 * kProjectTicks after the origin.
            part->setStart(origin + (double(readBE32(r + 20)) + offset) * kProjectTicks / kFileTicks);
            part->setLength(double(readBE32(r + 24)) * kProjectTicks / kFileTicks);
            part->setMuted((flags & 0x20) != 0);
        }
        reader.anyChannel = eventKind == 4 && isAnyChannel(track);
        // Called even when no part was made, because the record's events must be passed before the
        // next record can be read.
        const int32_t events = reader.readEvents(part, eventKind, channel, flags2, 0);
        // The part is inserted before the event count is checked, so a part cut short still joins
        // its track.
        if (part && !insertInto(track->getNode(), part)) {
            part->release();
            return false;
        }
        if (events < 0)
            return false;
    }

    // Resolving needs the segments read here, and converting needs the lengths that resolving
    // sets. The split comes last because it may release tracks that made still names.
    readEmbeddedAudio();
    for (MTrackEvent* track : made) {
        resolveAudioEvents(track->getNode());
        convertSampleTimes(track->getNode());
    }
    splitAnyChannelAudioTracks(root->getNode()); // only the tracks made here are marked
    return true;
}

void registerPartFilterClasses()
{
    registerClass<PLumetraPartFilter>(PLumetraSongFilter::classRecord(), &createDefaultInstance<PLumetraPartFilter>);
    UConverter& converter = UConverter::getConverter();
    const FFileType* type = PLumetraSongFilter::fileType(PLumetraSongFilter::kPart);
    // The filter is added only if the converter does not already answer with this class, so a
    // repeated call adds no second one.
    UFileFilter* known = converter.findFileFilterForClass("MRoot", type);
    if (!known || !known->isA("PLumetraPartFilter"))
        converter.addFileFilter(new PLumetraPartFilter());
}

} // namespace lumetra
