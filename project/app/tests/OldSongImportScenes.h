#pragma once
// What the old song import's app test and its SDL2 twin share: the song the file dialog
// answers (written by the old-file writer of the import's tests) and the golden's name.
#include "project/oldimport/tests/OldSongWriter.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace lumetra::testing {

inline constexpr const char* kOldSongGolden = "old-song-imported-as-a-new-project";
inline constexpr const char* kArrangementPanelGolden = "arrangement-selection-panel";

inline std::string writeBytes(const std::filesystem::path& path, const oldtest::Bytes& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data.data()), std::streamsize(bytes.size()));
    return path.string();
}

// A song with arrangements in slots 2 and 5 (counted from 0): a sketch of one track, and
// the full arrangement of two tracks and three parts.
inline std::string writeTwoArrangementSong(const std::filesystem::path& folder)
{
    using namespace oldtest;
    constexpr int32_t q = 384;
    auto track = [](int32_t number, const char* name, int32_t channel) {
        RecordLayout r;
        r.trackNumber = number;
        r.name = name;
        r.channel = channel;
        return r;
    };
    auto part = [](int32_t number, const char* name, int32_t start, std::vector<EventRecords> events) {
        RecordLayout r;
        r.track = false;
        r.trackNumber = number;
        r.name = name;
        r.start = start;
        r.length = 4 * q;
        r.events = std::move(events);
        return r;
    };
    ArrangementLayout sketch;
    sketch.records = {track(0, "Sketch", 0), part(0, "Idea", 0, {note8(0, 0x90, 60, 100, q)})};
    ArrangementLayout full;
    full.records = {track(0, "Lead", 0), part(0, "Intro", 0, {note8(0, 0x90, 72, 100, q)}),
                    part(0, "Verse", 4 * q, {note8(0, 0x90, 74, 100, q)}), track(1, "Low", 1),
                    part(1, "Chorus", 0, {note8(0, 0x91, 36, 100, 2 * q)})};
    SongLayout song;
    song.slots = {Bytes().zeros(24), Bytes().zeros(24), sketch.build(), Bytes().zeros(24), Bytes().zeros(24),
                  full.build()};
    return writeBytes(folder / "Two Arrangements.all", song.build());
}

// The fixture song as "Old Song.all" in the folder; its path.
// A song of a drum track on the song's second drum map (slot number 1) and a MIDI track,
// whose device data gives the mixer's settings with the sample rate 48000.
inline std::string writeDrumMapSong(const std::filesystem::path& folder)
{
    using namespace oldtest;
    RecordLayout drums;
    drums.kind = 2;
    drums.trackNumber = 0;
    drums.name = "Drums";
    drums.byte68 = 1;
    RecordLayout keys;
    keys.trackNumber = 1;
    keys.name = "Keys";
    ArrangementLayout a;
    a.records = {drums, keys};
    Bytes setup;
    setup.id("VsCS").be32(0).be32(0).id("VsED").be32(12).be32(1).be32(0).be32(48000);
    Bytes chunks = songDrumMapChunks({{0, "Kick"}, {4, "Brushes"}});
    chunks.chunk("\x04\x00"
                 "00",
                 1, int32_t(setup.size()), setup);
    SongLayout song;
    song.version = 14;
    song.chunks = chunks;
    song.slots.push_back(a.build());
    return writeBytes(folder / "Drum Song.all", song.build());
}

inline std::string writeOldSong(const std::filesystem::path& folder)
{
    return writeBytes(folder / "Old Song.all", oldtest::fixtureSong());
}

} // namespace lumetra::testing
