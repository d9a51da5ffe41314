// The text project description: what the reader takes, what it refuses with the line it
// stopped at, and that what it took is written back as it was read.
#include "project/projectfilter/component/TextProjectFormat.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace lumetra::textproject {
namespace { namespace LUMETRA_UNIT {

std::string seed(const char* name)
{
    std::ifstream in(std::filesystem::path(LUMETRA_FILTER_CORPUS) / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(TextProjectFormat, ADescriptionWithFadesCrossfadesAndMarkersReadsAndWritesBack)
{
    const std::string text = seed("fades.ltp");
    Project project;
    std::string error;
    ASSERT_TRUE(read(text, project, error)) << error;
    EXPECT_EQ(project.name, "Two \"takes\"");
    EXPECT_EQ(project.sampleRate, 48000.0);
    EXPECT_EQ(project.framesPerSecond, 25);
    ASSERT_EQ(project.tempos.size(), 2u);
    EXPECT_EQ(project.tempos[1].bpm, 140.0);
    ASSERT_EQ(project.signatures.size(), 2u);
    EXPECT_EQ(project.signatures[1].numerator, 3);
    ASSERT_EQ(project.media.size(), 2u);
    EXPECT_TRUE(project.media[0].hasSource);
    EXPECT_EQ(project.media[0].sourceName, "Reel");
    EXPECT_FALSE(project.media[1].hasSource);
    ASSERT_EQ(project.tracks.size(), 3u);
    const Track& takes = project.tracks[0];
    ASSERT_EQ(takes.events.size(), 2u);
    const Event& first = takes.events[0];
    EXPECT_EQ(first.name, "first");
    EXPECT_DOUBLE_EQ(first.volume, 0.8);
    EXPECT_TRUE(first.fadeIn.present);
    EXPECT_EQ(first.fadeIn.x.size(), 2u);
    EXPECT_EQ(first.fadeOut.kind, 1);
    EXPECT_EQ(first.fadeOut.y, (std::vector<double>{1.0, 0.5, 0.0}));
    EXPECT_EQ(first.crossfade, 1);
    EXPECT_FALSE(takes.events[1].fadeIn.present);
    ASSERT_EQ(project.tracks[1].events.size(), 1u);
    EXPECT_EQ(project.tracks[1].events[0].name, "Verse");
    EXPECT_EQ(project.tracks[1].events[0].length.value, 1920.0) << "a range marker keeps its length";
    ASSERT_EQ(project.tracks[2].parts.size(), 1u);
    const Part& riff = project.tracks[2].parts[0];
    EXPECT_TRUE(riff.muted);
    ASSERT_EQ(riff.events.size(), 2u);
    EXPECT_EQ(riff.events[0].data3, 64);
    EXPECT_EQ(riff.events[1].kind, EventKind::controller);
    EXPECT_EQ(write(project), text);

    // A description of a build before the length was kept: its markers are positions.
    std::string older = text;
    const std::string range = "marker 960 4 480 1920 4 480 \"Verse\"";
    ASSERT_NE(older.find(range), std::string::npos);
    older.replace(older.find(range), range.size(), "marker 960 4 480 \"Verse\"");
    Project position;
    ASSERT_TRUE(read(older, position, error)) << error;
    ASSERT_EQ(position.tracks[1].events.size(), 1u);
    EXPECT_EQ(position.tracks[1].events[0].start.value, 960.0);
    EXPECT_EQ(position.tracks[1].events[0].length.value, 0.0);
    EXPECT_EQ(position.tracks[1].events[0].name, "Verse");
}

TEST(TextProjectFormat, WhatIsNoDescriptionIsRefusedWithItsLine)
{
    const std::string head = "lumetra-text-project 1\n";
    const std::string track = "track 1 \"M\" 0 4 480\n";
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {"", "line 1: not a text project description"},
        {"lumetra-text-project 2\n", "line 1: not a text project description"},
        {head + "name Demo\n", "line 2: cannot be read"},
        {head + "name \"open\n", "line 2: cannot be read"},
        {head + "name \"a\" extra\n", "line 2: cannot be read"},
        {head + "bogus 1\n", "line 2: an unknown record \"bogus\""},
        {head + "note 0 4 480 1 4 480 0 60 100 0 0\n", "line 2: a note outside a track"},
        {head + track + "note 0 4 480 1 4 480 0 60 100 0 0\n", "line 3: a MIDI event outside a part"},
        {head + track + "part 4 \"P\" 0 4 480 1 4 480 0 4 480 0\nnote 0 4 480 1 4 480 16 60 100 0 0\n",
         "line 4: cannot be read"},
        {head + track + "part 4 \"P\" 0 4 480 1 4 480 0 4 480 0\nnote 0 4 480 1 4 480 15 256 100 0 0\n",
         "line 4: cannot be read"},
        {head + track + "part 2 \"P\" 0 4 480 1 4 480 0 4 480 0\n", "line 3: cannot be read"},
        {head + track + "part 4 \"P\" 0 4 480 1 4 480 0 4 480 0\nevent \"\" 0 0 1 1 0 1 0 0 1 0 1 0 0 1 -1 - - -1\n",
         "line 4: an event of the wrong kind for its part"},
        {head + "track 0 \"A\" 0 0 1\nevent \"\" 0 0 1 1 0 1 0 0 1 0 1 0 0 1 0 - - -1\n",
         "line 3: an event of a medium not listed before it"},
        {head + "track 0 \"A\" 0 0 1\nevent \"\" 0 0 1 1 0 1 0 0 1 0 1 0 0 1 -1 0 0 1 0 4097 - -1\n",
         "line 3: cannot be read"},
        {head + "tempo 0 nan\n", "line 2: cannot be read"},
        {head + "tempo 0 1e999\n", "line 2: cannot be read"},
        {head + "signature 0 0 4\n", "line 2: cannot be read"},
        {head + "track 5 \"X\" 0 0 1\n", "line 2: cannot be read"},
    };
    for (const auto& c : cases) {
        Project project;
        std::string error;
        EXPECT_FALSE(read(c.text, project, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(TextProjectFormat, TheBoundsOfItsFieldsAreTakenAtTheLimit)
{
    const std::string head = "lumetra-text-project 1\ntrack 1 \"M\" 64 4 480\npart 4 \"P\" 0 4 480 1 4 480 0 4 480 0\n";
    Project project;
    std::string error;
    EXPECT_TRUE(read(head + "note 0 4 480 1 4 480 15 255 0 255 1\n", project, error)) << error;
    EXPECT_TRUE(read("lumetra-text-project 1\ntrack 0 \"A\" 0 0 1\n\n   \nsignature 0 255 1\n", project, error)) << error;
    EXPECT_FALSE(read("lumetra-text-project 1\ntrack 1 \"M\" 65 4 480\n", project, error));
    EXPECT_TRUE(read("lumetra-text-project 1\r\nname \"crlf\"\r\n", project, error)) << error;
    EXPECT_EQ(project.name, "crlf");
}

}} // namespace
} // namespace lumetra::textproject
