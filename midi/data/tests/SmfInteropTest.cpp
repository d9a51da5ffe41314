// The MIDI file reader and writer against an independent implementation: fixtures made
// by csvmidi are read as their CSV listings say, and files we write are listed by
// midicsv as expected. Without the tool, written files are compared with checked-in
// golden bytes. The fixtures and the commands that made them are in tests/data.
#include "midi/data/SmfWriter.h"
#include "midi/data/tests/SmfTestSupport.h"
#include "midi/data/tests/SmfToolSupport.h"
#include "persistence/streams/FMemoryStream.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::Bytes;
using Log = std::vector<std::string>;

const std::filesystem::path kData = LUMETRA_MIDI_TEST_DATA;

using test::fileBytes;
using test::fileText;
using test::haveTool;
using test::midicsvListing;

// One CSV record: fields split at commas outside quotes, quotes removed.
std::vector<std::string> fields(const std::string& line)
{
    std::vector<std::string> out(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            if (quoted && i + 1 < line.size() && line[i + 1] == '"')
                out.back() += line[++i];
            else
                quoted = !quoted;
        } else if (c == ',' && !quoted) {
            out.emplace_back();
            while (i + 1 < line.size() && line[i + 1] == ' ')
                ++i;
        } else {
            out.back() += c;
        }
    }
    return out;
}

std::string hexOf(std::initializer_list<int32_t> bytes)
{
    std::vector<uint8_t> b;
    for (int32_t v : bytes)
        b.push_back(uint8_t(v));
    return test::hex(b.data(), int32_t(b.size()));
}

// What the reader's callbacks must report for a CSV listing: every line of the log that
// is not about beginning a track or the file. Track names come at the end of a track.
Log expectedLog(const std::string& csv, std::vector<int32_t>& headerFields)
{
    Log log;
    std::istringstream lines(csv);
    std::string line;
    std::string name;
    std::vector<uint8_t> pendingSysex; // a message whose F7 has not come yet
    std::string pendingPrefix;
    auto flushSysex = [&] {
        if (pendingSysex.empty())
            return;
        if (pendingSysex.size() == 1 || pendingSysex.back() != 0xF7)
            pendingSysex.push_back(0xF7);
        log.push_back(pendingPrefix + " sysex " + test::hex(pendingSysex.data(), int32_t(pendingSysex.size())));
        pendingSysex.clear();
    };
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const std::vector<std::string> f = fields(line);
        const std::string& type = f[2];
        const std::string track = "t" + f[0] + " ";
        const std::string tick = f[1];
        auto num = [&](size_t i) { return std::stoi(f[i]); };
        auto bytesFrom = [&](size_t first, size_t count) {
            std::vector<uint8_t> b;
            for (size_t i = 0; i < count; ++i)
                b.push_back(uint8_t(std::stoi(f[first + i])));
            return b;
        };
        auto text = [&](size_t i) { return std::vector<uint8_t>(f[i].begin(), f[i].end()); };
        auto meta = [&](int32_t metaType, const std::vector<uint8_t>& b) {
            const uint8_t t = uint8_t(metaType);
            // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
            log.push_back(track + tick + " meta " + test::hex(&t, 1) + " " + std::to_string(b.size()) +
                          (b.empty() ? "" : " " + test::hex(b.data(), int32_t(b.size()))));
#pragma GCC diagnostic pop
        };
        auto channel = [&](int32_t status, int32_t d1, int32_t d2) {
            log.push_back(track + tick + " " + hexOf({status | num(3), d1, d2}));
        };
        if (type != "System_exclusive" && type != "System_exclusive_packet")
            flushSysex();
        if (type == "Header") {
            headerFields = {num(3), num(4), num(5)};
        } else if (type == "Note_on_c") {
            channel(0x90, num(4), num(5));
        } else if (type == "Note_off_c") {
            channel(0x80, num(4), num(5));
        } else if (type == "Control_c") {
            channel(0xB0, num(4), num(5));
        } else if (type == "Poly_aftertouch_c") {
            channel(0xA0, num(4), num(5));
        } else if (type == "Program_c") {
            channel(0xC0, num(4), 0);
        } else if (type == "Channel_aftertouch_c") {
            channel(0xD0, num(4), 0);
        } else if (type == "Pitch_bend_c") {
            channel(0xE0, num(4) & 0x7F, num(4) >> 7);
        } else if (type == "System_exclusive" || type == "System_exclusive_packet") {
            // csvmidi writes F0 and F7 events byte for byte: a message is the F0 event with
            // the packets that continue it up to the one ending in F7; a packet on its own is
            // an escape, its bytes behind the F7 that marks it.
            const std::vector<uint8_t> data = bytesFrom(4, size_t(num(3)));
            if (type == "System_exclusive") {
                flushSysex();
                pendingSysex = {0xF0};
                pendingPrefix = track + tick;
            } else if (pendingSysex.empty()) {
                if (!data.empty())
                    log.push_back(track + tick + " sysex F7 " + test::hex(data.data(), int32_t(data.size())));
                continue;
            }
            pendingSysex.insert(pendingSysex.end(), data.begin(), data.end());
            if (pendingSysex.back() == 0xF7 && pendingSysex.size() > 1)
                flushSysex();
            continue;
        } else if (type == "Tempo") {
            char t[64];
            std::snprintf(t, sizeof t, "%s tempo %.6f", tick.c_str(), double(float(num(3) / 1000000.0)));
            log.push_back(t);
        } else if (type == "Time_signature") {
            if (num(4) <= 6)
                log.push_back(tick + " signature " + f[3] + "/" + std::to_string(1 << num(4)));
        } else if (type == "Title_t") {
            if (name.empty())
                name = f[3];
        } else if (type == "Text_t") {
            log.push_back(track + tick + " text " + f[3]);
        } else if (type == "Sequence_number") {
            meta(0x00, {uint8_t(num(3) >> 8), uint8_t(num(3))});
        } else if (type == "Copyright_t") {
            meta(0x02, text(3));
        } else if (type == "Instrument_name_t") {
            meta(0x04, text(3));
        } else if (type == "Lyric_t") {
            meta(0x05, text(3));
        } else if (type == "Marker_t") {
            meta(0x06, text(3));
        } else if (type == "Cue_point_t") {
            meta(0x07, text(3));
        } else if (type == "Channel_prefix") {
            meta(0x20, {uint8_t(num(3))});
        } else if (type == "MIDI_port") {
            meta(0x21, {uint8_t(num(3))});
        } else if (type == "SMPTE_offset") {
            meta(0x54, bytesFrom(3, 5));
        } else if (type == "Key_signature") {
            meta(0x59, {uint8_t(int8_t(num(3))), uint8_t(f[4] == "minor")});
        } else if (type == "Sequencer_specific") {
            meta(0x7F, bytesFrom(4, size_t(num(3))));
        } else if (type == "Unknown_meta_event") {
            meta(num(3), bytesFrom(5, size_t(num(4))));
        } else if (type == "End_track") {
            if (!name.empty())
                log.push_back(track + "name " + name);
            log.push_back(track + "end " + tick);
            name.clear();
        } else if (type != "Start_track" && type != "End_of_file") {
            ADD_FAILURE() << "no expectation for " << line;
        }
    }
    return log;
}

TEST(SmfInteropTest, FixturesReadAsTheirListingsSay)
{
    const bool tool = haveTool("midicsv");
    for (const char* name : {"running-status", "sysex", "meta", "header8", "foreign-chunk"}) {
        SCOPED_TRACE(name);
        const Bytes bytes = fileBytes(kData / (std::string(name) + ".mid"));
        const std::string csv = fileText(kData / (std::string(name) + ".csv"));
        ASSERT_FALSE(bytes.empty());
        ASSERT_FALSE(csv.empty());
        // The listings of the fixtures that midicsv reads are its own.
        const bool toolReads = std::string(name) != "header8" && std::string(name) != "foreign-chunk";
        if (tool && toolReads) {
            EXPECT_EQ(midicsvListing(bytes), csv);
        }

        std::vector<int32_t> header;
        const Log expected = expectedLog(csv, header);
        Bytes copy = bytes;
        auto* stream = new FMemoryStream(copy.data(), int64_t(copy.size()));
        test::LoggingReader reader(stream);
        ASSERT_TRUE(reader.read());
        stream->release();
        ASSERT_EQ(header.size(), 3u);
        EXPECT_EQ(reader.getFormat(), header[0]);
        EXPECT_EQ(reader.getTrackCount(), header[1]);
        EXPECT_EQ(reader.getTicks(), header[2]);
        Log log;
        for (const std::string& line : reader.log)
            if (line != "file" && line != "end file" && line.rfind("track ", 0) != 0)
                log.push_back(line);
        EXPECT_EQ(log, expected);
    }
}

// A file through every writer call: running status both ways, sysex, tempo, signatures,
// names, meta events from bytes and from the value, two tracks.
Bytes writtenFile()
{
    FMemoryStream stream;
    {
        SmfWriter w(&stream);
        w.writeHeader(1, 0, false, 480, 0);
        w.beginTrack("Tempo Track");
        w.writeTempo(0, 500000);
        w.writeTimeSignature(0, 6, 8);
        w.writeTempo(1920, 400000);
        w.writeTimeSignature(1920, 4, 4);
        w.endTrack();
        w.beginTrack("Lead");
        const uint8_t marker[] = {'I', 'n', 't', 'r', 'o'};
        w.writeMetaEvent(0x06, 0, marker, 5, 0);
        w.writeMetaEvent(0x20, 0, nullptr, 1, 3);
        w.writeChannelEvent(0, 0x93, 60, 100);
        w.writeChannelEvent(240, 0x93, 60, 0);
        w.writeChannelEvent(480, 0x93, 62, 90);
        w.writeTempo(600, 450000);
        w.writeChannelEvent(720, 0x93, 62, 0);
        w.writeChannelEvent(720, 0xB3, 7, 110);
        w.writeChannelEvent(721, 0xB3, 10, 20);
        w.writeChannelEvent(800, 0xC3, 4, 0);
        w.writeChannelEvent(801, 0xD3, 50, 0);
        w.writeChannelEvent(802, 0xA3, 64, 33);
        w.writeChannelEvent(803, 0xE3, 0x7F, 0x7F);
        const uint8_t sysex[] = {0x7E, 0x7F, 0x09, 0x01, 0xF7};
        w.writeSysex(900, 5);
        w.writeBytes(sysex, 5);
        w.writeChannelEvent(1000, 0x83, 64, 64);
        w.writeChannelEvent(268436455, 0x83, 64, 0); // the largest delta
        w.endTrack();
        w.patchTrackCount();
    }
    return Bytes(stream.getBuffer(), stream.getBuffer() + stream.getSize());
}

TEST(SmfInteropTest, WrittenFilesAreListedAsExpected)
{
    const Bytes bytes = writtenFile();
    if (haveTool("midicsv")) {
        EXPECT_EQ(midicsvListing(bytes), fileText(kData / "written.csv"));
    }
    EXPECT_EQ(bytes, fileBytes(kData / "written.mid"));
}

}} // namespace
} // namespace lumetra
