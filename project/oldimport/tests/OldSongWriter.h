#pragma once
// Builds old songs, arrangements and chunk lists byte by byte, big-endian, as the older
// generation wrote them, so that every test states the bytes it reads.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace lumetra::oldtest {

class Bytes {
public:
    std::vector<uint8_t> data;

    Bytes& u8(int32_t value)
    {
        data.push_back(uint8_t(value));
        return *this;
    }
    Bytes& be16(int32_t value)
    {
        u8(value >> 8);
        return u8(value);
    }
    Bytes& be32(int64_t value)
    {
        be16(int32_t(value >> 16));
        return be16(int32_t(value));
    }
    Bytes& id(const char* four)
    {
        for (int32_t i = 0; i < 4; ++i)
            u8(four[i]);
        return *this;
    }
    Bytes& zeros(size_t count)
    {
        data.insert(data.end(), count, 0);
        return *this;
    }
    // Text padded with zeros to the width (cut at it).
    Bytes& text(const std::string& value, size_t width)
    {
        for (size_t i = 0; i < width; ++i)
            u8(i < value.size() ? uint8_t(value[i]) : 0);
        return *this;
    }
    Bytes& append(const Bytes& other)
    {
        data.insert(data.end(), other.data.begin(), other.data.end());
        return *this;
    }
    // A chunk: its ten-byte header, then the content.
    Bytes& chunk(const char* four, int32_t count, int32_t size, const Bytes& content = Bytes())
    {
        id(four).be16(count).be32(size);
        return append(content);
    }
    size_t size() const { return data.size(); }
};

// One event's records, in the layout of its arrangement version.
struct EventRecords {
    std::vector<std::vector<uint8_t>> records;
};

// 8-byte records (version 40 and later).
inline EventRecords note8(int32_t position, int32_t status, int32_t pitch, int32_t velocity, int32_t length,
                          int32_t data3 = 0, int32_t flagWord = 0, int32_t value = 0)
{
    EventRecords e;
    e.records.push_back({uint8_t(position >> 24), uint8_t(position >> 16), uint8_t(position >> 8), uint8_t(position),
                         uint8_t(status), uint8_t(pitch), uint8_t(velocity), uint8_t(data3)});
    e.records.push_back({uint8_t(length >> 24 & 0), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length), 0, 0,
                         uint8_t(flagWord >> 8), uint8_t(flagWord)});
    if ((status & 0xF0) == 0x80)
        e.records.push_back({0, 0, uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value), 0, 0});
    return e;
}

inline EventRecords event8(int32_t position, int32_t status, int32_t data1, int32_t data2, bool extended = false)
{
    const uint32_t word = uint32_t(position) | (extended ? 0x80000000u : 0);
    return {{{uint8_t(word >> 24), uint8_t(word >> 16), uint8_t(word >> 8), uint8_t(word), uint8_t(status),
              uint8_t(data1), uint8_t(data2), 0}}};
}

// A system-exclusive event of 8-byte records: the event, then data records of seven bytes.
inline EventRecords sysex8(int32_t position, const std::vector<uint8_t>& bytes)
{
    EventRecords e = event8(position, 0xF0, 0, 0);
    for (size_t at = 0; at < bytes.size(); at += 7) {
        std::vector<uint8_t> record(8, 0);
        for (size_t i = 0; i < 7 && at + i < bytes.size(); ++i)
            record[1 + i] = bytes[at + i];
        e.records.push_back(record);
    }
    return e;
}

// 6-byte records (below version 40).
inline EventRecords note6(int32_t position, int32_t status, int32_t pitch, int32_t velocity, int32_t length,
                          int32_t data3 = 0)
{
    EventRecords e;
    e.records.push_back({uint8_t(pitch), uint8_t(position >> 16), uint8_t(position >> 8), uint8_t(position),
                         uint8_t(status), uint8_t(velocity)});
    e.records.push_back({0, uint8_t(data3), uint8_t(length >> 8), uint8_t(length), 0, 0});
    return e;
}

inline EventRecords event6(int32_t position, int32_t status, int32_t data1, int32_t data2)
{
    return {{{uint8_t(data1), uint8_t(position >> 16), uint8_t(position >> 8), uint8_t(position), uint8_t(status),
              uint8_t(data2)}}};
}

// The 192-byte blocks of one record's events (records of `size` bytes) and end record.
inline std::vector<uint8_t> writeEventBlocks(const std::vector<EventRecords>& events, size_t size, bool writeEnd,
                                             int32_t& blocks)
{
    std::vector<std::vector<uint8_t>> records;
    for (const EventRecords& e : events)
        for (const auto& one : e.records) {
            std::vector<uint8_t> padded = one;
            padded.resize(size, 0);
            records.push_back(padded);
        }
    if (writeEnd)
        records.push_back(size == 8 ? std::vector<uint8_t>{0x7F, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}
                                    : std::vector<uint8_t>{0, 0xFF, 0xFF, 0xFF, 0, 0});
    std::vector<uint8_t> out;
    for (const auto& one : records)
        out.insert(out.end(), one.begin(), one.end());
    const size_t whole = (out.size() + 191) / 192 * 192;
    out.resize(std::max<size_t>(whole, 192), 0);
    blocks = int32_t(out.size() / 192);
    return out;
}

struct RecordLayout {
    bool track = true;
    int32_t kind = 1;        // KIND (byte 89)
    int32_t trackNumber = 0; // byte 38
    int32_t channel = 0;     // byte 49
    int32_t port = 0;        // byte 50
    std::string name;
    int32_t start = 0;
    int32_t length = 0;
    int32_t flags = 0;  // byte 53
    int32_t flags2 = 0; // byte 88
    int32_t partNumber = 0;
    int32_t ghostSource = -1; // B of a ghost part
    int32_t delay = 0;
    int32_t lengthIndex = 0;
    int32_t velocityShift = 0;
    int32_t velocityIndex = 0;
    int32_t transpose = 0;
    int32_t program = -1;
    int32_t bankLsb = -1;
    int32_t bankMsb = 0;
    int32_t volume = -1;
    int32_t byte68 = -1;
    int32_t colour = 0;
    int32_t depth = 0;
    bool muted = false;
    bool stereo = false;
    int32_t effects = 0; // effect records that follow
    // Each effect record's bytes behind its continuation word (zeros where it has none).
    std::vector<std::vector<uint8_t>> effectBodies;
    // The bytes handed to the score: 46, 47, 48, 76, 77 and 69.
    std::array<uint8_t, 6> scoreBytes{};
    std::vector<uint8_t> kept; // extension bytes 74 to 93 (the track parameters' modifiers)
    std::vector<EventRecords> events;
    bool writeEnd = true;   // the end record after the events
    int32_t blocksField = -2; // B as written; -2: the blocks the events take
};

// One arrangement record.
struct ArrangementLayout {
    int32_t version = 45;
    std::vector<RecordLayout> records;
    int32_t groups = 0;
    int32_t otherCount = 0;
    std::vector<std::pair<int32_t, uint32_t>> tempoEntries; // {position, w}
    int32_t extraBlocks = 0;
    int32_t trailing = 0;
    int32_t songFlags = 2; // bit 1: the tempo track is used
    int32_t fixedTempo = 120000;
    bool audioChunks = false; // header byte 20
    Bytes embeddedAudio;      // the audio chunks behind the record (arrangement files)

    int32_t recordSize() const { return version < 10 ? 70 : 96; }
    int32_t eventSize() const { return version < 40 ? 6 : 8; }

    std::vector<uint8_t> eventBlocks(const RecordLayout& r, int32_t& blocks) const
    {
        return writeEventBlocks(r.events, size_t(eventSize()), r.writeEnd, blocks);
    }

    Bytes build() const
    {
        Bytes b;
        const int32_t tempoBlocks = tempoEntries.empty() ? 0 : int32_t((tempoEntries.size() + 23) / 24);
        b.be16(int32_t(records.size())).be16(groups).be16(otherCount).be16(tempoBlocks);
        b.zeros(8).u8(version).u8(extraBlocks).u8(trailing).u8(0).u8(audioChunks ? 1 : 0).zeros(3);
        for (const RecordLayout& r : records) {
            int32_t blocks = 0;
            const std::vector<uint8_t> events = r.track ? std::vector<uint8_t>() : eventBlocks(r, blocks);
            Bytes rec;
            rec.zeros(8).be32(r.track ? 0 : 1).zeros(4).zeros(4).be32(r.start).be32(r.length).zeros(2);
            const int32_t field = r.ghostSource >= 0 ? r.ghostSource : r.blocksField != -2 ? r.blocksField : blocks;
            rec.be16(field).zeros(4).be16(r.partNumber).be16(r.trackNumber).be16(r.delay);
            rec.u8(r.lengthIndex).u8(0).u8(r.velocityShift).u8(r.velocityIndex);
            rec.u8(r.scoreBytes[0]).u8(r.scoreBytes[1]).u8(r.scoreBytes[2]);
            rec.u8(r.channel).u8(r.port).u8(r.transpose).u8(0).u8(r.flags).text(r.name, 10);
            rec.u8(r.program).u8(r.volume).u8(0).u8(0).u8(r.byte68).u8(r.scoreBytes[5]);
            if (recordSize() == 96) {
                rec.zeros(4).u8(0).u8(r.stereo ? 0x10 : 0).u8(r.scoreBytes[3]).u8(r.scoreBytes[4]).zeros(2);
                rec.be32(r.effects).be32(r.muted ? 1 : 0);
                rec.u8(r.flags2).u8(r.kind).zeros(2).u8(r.bankLsb).u8(r.bankMsb).u8(0).u8(r.colour);
            }
            b.append(rec);
            if (version >= 40) {
                Bytes ext;
                ext.text(r.name.size() > 10 ? r.name.substr(10) : "", 16).zeros(50).u8(r.depth).zeros(7);
                for (size_t i = 0; i < 20; ++i)
                    ext.u8(i < r.kept.size() ? r.kept[i] : 0);
                ext.zeros(2);
                b.append(ext);
            }
            if (version > 10)
                for (int32_t e = 0; e < r.effects; ++e) {
                    std::vector<uint8_t> body(version >= 40 ? 188 : 92, 0);
                    if (size_t(e) < r.effectBodies.size())
                        std::copy_n(r.effectBodies[size_t(e)].begin(),
                                    std::min(body.size(), r.effectBodies[size_t(e)].size()), body.begin());
                    Bytes effect;
                    effect.be32(e + 1 < r.effects ? 1 : 0);
                    effect.data.insert(effect.data.end(), body.begin(), body.end());
                    b.append(effect);
                }
            const bool readsEvents = !r.track && !(r.flags & 0x40) && !(r.flags & 0x80) && field >= 0;
            if (readsEvents)
                b.data.insert(b.data.end(), events.begin(), events.end());
        }
        if (groups > 0) {
            // One group holding all the items.
            b.zeros(8).be32(0).be16(groups).be16(0).be32(0).text("Group", 10);
            b.zeros(size_t(groups) * 16);
        }
        for (size_t t = 0; t < size_t(tempoBlocks); ++t) {
            Bytes tempo;
            for (size_t e = 0; e < 24; ++e) {
                const size_t at = t * 24 + e;
                if (at < tempoEntries.size())
                    tempo.be32(tempoEntries[at].first).be32(tempoEntries[at].second);
                else
                    tempo.be32(0x7FFFFFFF).be32(0);
            }
            b.append(tempo);
        }
        b.zeros(192); // the spare block
        if (version > 3) {
            b.zeros(size_t(extraBlocks) * 192);
            Bytes parameters;
            parameters.zeros(182).be16(songFlags).be32(fixedTempo).zeros(14);
            b.append(parameters);
        }
        if (version > 11)
            for (int32_t d = 0; d < trailing; ++d) {
                b.zeros(version >= 40 ? 192 : 96);
                Bytes end;
                if (version >= 40)
                    end.be32(0x7FFFFFFF).zeros(188);
                else
                    end.u8(0).u8(0xFF).u8(0xFF).u8(0xFF).zeros(188);
                b.append(end);
            }
        if (version > 45) {
            b.id("CLOS").be32(12).zeros(4);
            if (audioChunks)
                b.append(embeddedAudio);
        }
        return b;
    }
};

// A song's drum-map chunks: the slot table ("D400": the used flags, a 128-byte block and a
// 16-byte name record for each used slot), then for each map its sounds ("D100": `sounds`
// 24-byte records, sound i sending note 40 + i, named "<map> <i>") and its display order
// ("D200": the sounds' pitches backwards).
struct DrumSlotLayout {
    int32_t slot = 0;
    std::string name;
};
inline Bytes songDrumMapChunks(const std::vector<DrumSlotLayout>& slots, int32_t sounds = 2)
{
    std::array<uint8_t, 64> flags{};
    for (const DrumSlotLayout& s : slots)
        flags[size_t(s.slot)] = 1;
    Bytes body;
    for (uint8_t flag : flags)
        body.u8(flag);
    for (size_t k = 0; k < slots.size(); ++k)
        body.zeros(127).u8(int32_t(k) + 1);
    for (const DrumSlotLayout& s : slots)
        body.text(s.name, 16);
    Bytes b;
    b.chunk("D400", 1, int32_t(body.size()), body);
    for (const DrumSlotLayout& s : slots) {
        Bytes records;
        for (int32_t i = 0; i < sounds; ++i)
            records.u8(0).u8(9).u8(40 + i).u8(0).u8(13).zeros(4).u8(40 + i).u8(40 + i).u8(0x52).text(
                s.name.substr(0, 5) + " " + std::to_string(i), 12);
        b.chunk("D100", sounds, 24, records);
        Bytes order;
        for (int32_t i = sounds; i-- > 0;)
            order.u8(i);
        b.chunk("D200", 1, sounds, order);
    }
    return b;
}

// An audio block: files, each with its segments {id, start, end, flags, extra groups}.
struct SegmentLayout {
    int32_t id = 0;
    int32_t start = 0;
    int32_t end = 0;
    int32_t flags = 0;
    int32_t extraGroups = 0;
    std::string name;
};
struct AudioFileLayout {
    std::string name;
    std::vector<SegmentLayout> segments;
};

inline Bytes audioBlock(const std::vector<AudioFileLayout>& files, int32_t fileLength = 64, int32_t segmentLength = 64)
{
    Bytes b;
    b.be16(0).be16(int32_t(files.size())).be32(fileLength).be32(0).be32(segmentLength);
    for (const AudioFileLayout& f : files) {
        Bytes record;
        record.be32(int32_t(f.segments.size())).zeros(46).text(f.name, size_t(fileLength - 50));
        b.append(record);
        for (const SegmentLayout& s : f.segments) {
            Bytes seg;
            seg.zeros(16).u8(0).u8(s.flags).be16(0).be16(s.id).be32(s.start).be32(s.end).zeros(7);
            seg.text(s.name, 11).zeros(8).be32(0).be32(0).zeros(size_t(segmentLength - 64));
            b.append(seg);
            if (s.flags & 0x04) {
                b.be16(s.extraGroups);
                b.zeros(size_t(s.extraGroups) * 24 * 8);
            }
        }
    }
    return b;
}

inline Bytes blockHeader(const char* tag, const char* kind = "\0\0\0\0", int32_t count = 0, int32_t size = 0)
{
    Bytes b;
    b.id(tag);
    b.data.insert(b.data.end(), kind, kind + 4);
    return b.be32(count).be32(size);
}

// An "A100" audio section: the set block, one record of the kind per file group, the end.
inline Bytes audioSection(const std::vector<AudioFileLayout>& files, const char* kind = "A100")
{
    Bytes b;
    b.append(blockHeader("ASET"));
    b.append(blockHeader("NOIS", kind));
    b.append(audioBlock(files));
    b.append(blockHeader("AREC"));
    if (std::strcmp(kind, "A100") != 0)
        b.append(blockHeader("ADEV"));
    b.append(blockHeader("AEND"));
    return b;
}

// A "B100" path list: records {0, 0, L, L bytes}.
inline Bytes pathList(const std::vector<std::string>& paths)
{
    Bytes b;
    for (const std::string& p : paths) {
        b.be32(0).be32(0).be32(int32_t(p.size()));
        b.text(p, p.size());
    }
    return b;
}

struct SongLayout {
    int32_t firstWord = 1;
    int32_t version = 14;
    int32_t frameCode = 1;
    int32_t startOffset = 0;
    int32_t instruments = 2;
    bool instrumentEnd = true;
    Bytes chunks; // header chunks, without the end marker
    int32_t trailerValue = 0;
    std::vector<Bytes> slots; // the rest of the sixteen are empty

    Bytes build() const
    {
        Bytes b;
        b.be32(firstWord).be32(0).zeros(2).zeros(64).u8(version).zeros(5);
        b.zeros(24).zeros(7).u8(frameCode).be32(startOffset).zeros(94);
        for (int32_t i = 0; i < instruments; ++i)
            b.text("Instrument", 12);
        if (instrumentEnd)
            b.text("Instr End", 12);
        b.append(chunks);
        b.chunk("S000", 0, 0);
        b.zeros(324).be16(trailerValue).zeros(44 + 1056);
        if (trailerValue > 265)
            b.chunk("ZZ00", 0, 0);
        else
            b.zeros(48);
        for (size_t s = 0; s < 16; ++s) {
            if (s < slots.size())
                b.append(slots[s]);
            else
                b.zeros(24);
        }
        return b;
    }
};

// The audio chunks behind an arrangement or part file: the "B100" path list, then the
// "blPL" audio file chunk.
inline Bytes embeddedAudio(const std::vector<std::string>& paths, const std::vector<AudioFileLayout>& files)
{
    Bytes b;
    const Bytes list = pathList(paths);
    b.id("B100").be16(int32_t(paths.size())).be32(int32_t(list.size())).append(list);
    b.id("blPL").be32(0).be32(0).be32(0).append(audioBlock(files));
    return b;
}

// One part record of a part file: 200 bytes whose numeric fields of the swapped groups are
// little-endian (start, length and track number among them), then its effect blocks and
// its 8-byte event records.
struct PartRecordLayout {
    int32_t kind = 1;
    int32_t trackNumber = 0;
    int32_t channel = 0;
    std::string name;
    int32_t start = 0;
    int32_t length = 0;
    int32_t flags = 0; // byte 53
    int32_t flags2 = 0;
    bool stereo = false;
    int32_t effects = 0; // effect blocks that follow
    std::vector<EventRecords> events;
    bool writeEnd = true;
};

struct PartFileLayout {
    int32_t format = 0x1269;
    int32_t offset = 0; // file ticks added to every start
    std::vector<PartRecordLayout> records;
    int32_t count = -1; // the header's record count; -1: the records'
    Bytes audio;        // the audio chunks behind the records

    static Bytes le32(int32_t value)
    {
        Bytes b;
        return b.u8(value).u8(value >> 8).u8(value >> 16).u8(value >> 24);
    }

    Bytes build() const
    {
        Bytes b;
        b.be16(count >= 0 ? count : int32_t(records.size())).be16(0).be16(format).be32(offset);
        for (const PartRecordLayout& r : records) {
            Bytes rec;
            rec.zeros(20).append(le32(r.start)).append(le32(r.length)).zeros(10);
            rec.u8(r.trackNumber).u8(r.trackNumber >> 8).zeros(9).u8(r.channel).zeros(3).u8(r.flags);
            rec.text(r.name, 10).zeros(13).u8(r.stereo ? 0x10 : 0).zeros(6).be32(r.effects).zeros(4);
            rec.u8(r.flags2).u8(r.kind).zeros(6).text(r.name.size() > 10 ? r.name.substr(10) : "", 16).zeros(84);
            b.append(rec);
            for (int32_t e = 0; e < r.effects; ++e)
                b.be32(e + 1 < r.effects ? 1 : 0).zeros(188);
            int32_t blocks = 0;
            const std::vector<uint8_t> events = writeEventBlocks(r.events, 8, r.writeEnd, blocks);
            b.data.insert(b.data.end(), events.begin(), events.end());
        }
        return b.append(audio);
    }
};

// The part file a user would bring: two MIDI parts on track number 3 and an audio part on
// track number 5 whose notes name two segments of the file's audio chunk.
inline Bytes fixturePart()
{
    constexpr int32_t q = 15360; // a quarter in a part file's ticks
    PartFileLayout file;
    PartRecordLayout first;
    first.trackNumber = 3;
    first.name = "Riff";
    first.length = 4 * q;
    first.events = {note8(0, 0x90, 60, 100, q), note8(q, 0x90, 67, 90, q), event8(2 * q, 0xB0, 7, 100)};
    PartRecordLayout second = first;
    second.name = "Riff Answer";
    second.start = 4 * q;
    second.events = {note8(0, 0x90, 62, 80, 2 * q)};
    PartRecordLayout audio;
    audio.kind = 4;
    audio.trackNumber = 5;
    audio.name = "Takes";
    audio.stereo = true;
    audio.length = 8 * q;
    audio.events = {note8(0, 0x90, 0, 0, 0, 1), note8(4 * q, 0x90, 0, 0, 0, 2)};
    file.records = {first, second, audio};
    file.audio = embeddedAudio({"Loop.wav"}, {{"Loop.wav", {{1, 0, 44100, 0, 0, "Half"}, {2, 44100, 132300, 0, 0, "Rest"}}}});
    return file.build();
}

// The song a user would bring: one arrangement with two MIDI tracks and their parts, a
// folder holding an audio track whose events name segments of two audio files, a marker
// track with two ranges, 120 BPM and a 3/4 signature.
inline Bytes fixtureSong()
{
    ArrangementLayout a;
    a.version = 45;
    auto track = [](int32_t kind, int32_t number, const char* name, int32_t channel) {
        RecordLayout r;
        r.kind = kind;
        r.trackNumber = number;
        r.name = name;
        r.channel = channel;
        return r;
    };
    auto part = [](int32_t number, const char* name, int32_t start, int32_t length, std::vector<EventRecords> events) {
        RecordLayout r;
        r.track = false;
        r.kind = 1;
        r.trackNumber = number;
        r.name = name;
        r.start = start;
        r.length = length;
        r.events = std::move(events);
        return r;
    };
    constexpr int32_t q = 384; // a quarter in the song's ticks (song version 14)
    a.records.push_back(track(1, 1, "Piano", 0));
    a.records.push_back(part(1, "Intro", 0, 12 * q,
                             {note8(0, 0x90, 60, 100, q), note8(q, 0x90, 64, 90, q), note8(2 * q, 0x90, 67, 80, 2 * q),
                              event8(3 * q, 0xB0, 64, 127), event8(5 * q, 0xB0, 64, 0)}));
    a.records.push_back(part(1, "Verse", 12 * q, 12 * q,
                             {note8(0, 0x90, 62, 100, 3 * q), note8(3 * q, 0x90, 65, 100, 3 * q)}));
    RecordLayout bass = track(1, 2, "Bass", 1);
    bass.program = 33;
    a.records.push_back(bass);
    RecordLayout bassPart = part(2, "Groove", 0, 24 * q,
                               {note8(0, 0x91, 36, 110, q / 2), note8(q, 0x91, 36, 100, q / 2),
                                note8(2 * q, 0x91, 43, 100, q / 2), event8(4 * q, 0xE1, 0, 70)});
    bassPart.program = 33;
    bassPart.channel = 1;
    a.records.push_back(bassPart);
    RecordLayout folder = track(12, 3, "Recordings", 0);
    a.records.push_back(folder);
    RecordLayout audio = track(4, 4, "Vocals", 0);
    audio.depth = 1;
    audio.stereo = true;
    a.records.push_back(audio);
    RecordLayout take = part(4, "Take", 6 * q, 18 * q,
                           {note8(0, 0x90, 0, 0, 0, 1), note8(6 * q, 0x90, 0, 0, 0, 2), note8(12 * q, 0x90, 0, 0, 0, 3)});
    take.kind = 4;
    a.records.push_back(take);
    a.records.push_back(track(10, 5, "Markers", 0));
    a.records.push_back(part(5, "Verse", 0, 12 * q, {}));
    a.records.push_back(part(5, "Chorus", 12 * q, 12 * q, {}));
    a.tempoEntries = {{0, 0x01000000u | 120000u}, {0, 0x02000304u}};

    SongLayout song;
    song.version = 14;
    const std::vector<AudioFileLayout> files = {
        {"Lead.wav", {{1, 0, 88200, 0, 0, "Line 1"}, {2, 88200, 176400, 0, 0, "Line 2"}}},
        {"Double.wav", {{3, 44100, 132300, 0, 0, "Double"}}},
    };
    const Bytes section = audioSection(files);
    song.chunks.chunk("A100", 1, int32_t(section.size()), section);
    song.slots.push_back(a.build());
    return song.build();
}

} // namespace lumetra::oldtest
