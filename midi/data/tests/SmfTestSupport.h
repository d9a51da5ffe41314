/*
 * Turns what the MIDI reader reports into lines of text, so that a test can compare a whole read
 * with one list of strings. The byte helpers build a file in memory from a header and chunks, and
 * readLog runs a LoggingReader over it and returns the lines. Lines about a track start with "t"
 * and the number that beginTrack gave out as its handle. The helpers check nothing, so that tests
 * can build damaged files with them too.
 */
#pragma once
// A MIDI file reader that logs every callback as a line of text, and helpers that build
// files byte by byte.

#include "midi/data/SmfReader.h"
#include "persistence/streams/FMemoryStream.h"

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace lumetra::test {

using Bytes = std::vector<uint8_t>;

inline std::string hex(const uint8_t* bytes, int32_t count)
{
    std::string text;
    // Room for a space, two hex digits and the terminating zero.
    char piece[4];
    for (int32_t i = 0; i < count; ++i) {
        std::snprintf(piece, sizeof piece, i ? " %02X" : "%02X", bytes[i]);
        text += piece;
    }
    return text;
}

class LoggingReader : public SmfReader {
public:
    using SmfReader::SmfReader;
    std::vector<std::string> log;
    // Counts the tracks opened so far, which can fall behind the index of their chunks.
    int32_t tracks = 0;

    bool beginFile() override
    {
        log.push_back("file");
        // The tests set acceptFile to false before read to see the reader give up here.
        return acceptFile;
    }
    void endFile() override
    {
        // By now the tracks have been reported, so a damage line stands just before "end file".
        if (isDamaged())
            log.push_back(getDamage());
        log.push_back("end file");
    }
    TrackHandle beginTrack(int32_t index) override
    {
        log.push_back("track " + std::to_string(index));
        // The handle is no real pointer but the counter in disguise. It is raised first, so the
        // first track gets 1 and no handle is null.
        return reinterpret_cast<TrackHandle>(intptr_t(++tracks));
    }
    void setTrackName(TrackHandle track, const char* name) override
    {
        log.push_back(prefix(track) + "name " + name);
    }
    void endTrack(TrackHandle track, int64_t tick) override
    {
        log.push_back(prefix(track) + "end " + std::to_string(tick));
    }
    void abortTrack(TrackHandle track) override { log.push_back(prefix(track) + "abort"); }
    void channelEvent(TrackHandle track, int64_t tick, uint8_t status, uint8_t d1, uint8_t d2) override
    {
        // Three bytes are logged even for messages with one data byte; the tests expect 00 as the
        // last one then.
        const uint8_t bytes[3] = {status, d1, d2};
        log.push_back(prefix(track) + std::to_string(tick) + " " + hex(bytes, 3));
    }
    void sysexEvent(TrackHandle track, int64_t tick, const uint8_t* bytes, int32_t count) override
    {
        log.push_back(prefix(track) + std::to_string(tick) + " sysex " + hex(bytes, count));
    }
    void metaEvent(TrackHandle track, int64_t tick, uint8_t type, int32_t count, const uint8_t* bytes) override
    {
        // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        log.push_back(prefix(track) + std::to_string(tick) + " meta " + hex(&type, 1) + " " + std::to_string(count) +
                      (bytes ? " " + hex(bytes, count) : std::string()));
#pragma GCC diagnostic pop
    }
    void textEvent(TrackHandle track, int64_t tick, uint8_t, int32_t count, const uint8_t* bytes) override
    {
        // The text is taken by its count, as MIDI texts carry no terminating zero. The type is not
        // logged.
        log.push_back(prefix(track) + std::to_string(tick) + " text " +
                      std::string(reinterpret_cast<const char*>(bytes), size_t(count)));
    }
    void tempoEvent(int64_t tick, float seconds) override
    {
        char text[64];
        std::snprintf(text, sizeof text, "%lld tempo %.6f", static_cast<long long>(tick), double(seconds));
        log.push_back(text);
    }
    void timeSignatureEvent(int64_t tick, int32_t numerator, int32_t denominator) override
    {
        log.push_back(std::to_string(tick) + " signature " + std::to_string(numerator) + "/" +
                      std::to_string(denominator));
    }

    bool acceptFile = true;

private:
    // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
    static std::string prefix(TrackHandle track) { return "t" + std::to_string(intptr_t(track)) + " "; }
#pragma GCC diagnostic pop
};

inline void append(Bytes& bytes, std::initializer_list<uint8_t> more) { bytes.insert(bytes.end(), more); }

inline void appendBigEndian(Bytes& bytes, uint32_t value, int32_t width)
{
    // The highest byte goes first: 480 with a width of 2 gives 01 at shift 8 and E0 at shift 0.
    for (int32_t shift = (width - 1) * 8; shift >= 0; shift -= 8)
        bytes.push_back(uint8_t(value >> shift));
}

// A header chunk of the given length (extra bytes are zeros).
inline Bytes header(int32_t format, int32_t tracks, int32_t division, uint32_t length = 6)
{
    Bytes bytes{'M', 'T', 'h', 'd'};
    appendBigEndian(bytes, length, 4);
    appendBigEndian(bytes, uint32_t(format), 2);
    appendBigEndian(bytes, uint32_t(tracks), 2);
    appendBigEndian(bytes, uint32_t(division), 2);
    // The three fields are written whatever the length says; only a length above 6 adds bytes, two
    // for a length of 8.
    bytes.resize(bytes.size() + (length > 6 ? length - 6 : 0), 0);
    return bytes;
}

inline void appendChunk(Bytes& file, const char* id, const Bytes& body)
{
    // `id` must have at least four characters; exactly four are copied, without the terminating
    // zero.
    file.insert(file.end(), id, id + 4);
    appendBigEndian(file, uint32_t(body.size()), 4);
    file.insert(file.end(), body.begin(), body.end());
}

// The log of reading the bytes; `result` gets what read answered.
inline std::vector<std::string> readLog(Bytes bytes, bool* result = nullptr)
{
    // `bytes` is taken by value, which gives the stream writable memory that lasts until the read
    // is over.
    auto* stream = new FMemoryStream(bytes.data(), int64_t(bytes.size()));
    LoggingReader reader(stream);
    const bool read = reader.read();
    if (result)
        *result = read;
    stream->release();
    // The log belongs to the reader, so it is still there after the stream has been released.
    return reader.log;
}

} // namespace lumetra::test
