/*
 * Builds song files in memory, imports them and checks what the filter takes from a song besides
 * its tracks: the first word and version, the start offset, the instrument list, the header chunks
 * with port names, drum maps, path lists and audio sections, and the trailer. Most tests loop over
 * a table of cases, set a few fields or chunks of a SongLayout and pass it through songOf, which
 * adds one arrangement with one track. Chunk tests put probeChunk behind the chunk under test:
 * port 0 is named "Probe" only if the reader resumed at the right byte. The first test looks at
 * the filters' file types and registration instead.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/misc/UConverter.h"
#include "foundation/object/FClassRegistry.h"
#include "persistence/files/FFileType.h"
#include "project/document/PArrangeSetup.h"
#include "midi/setup/PDrumMap.h"
#include "project/document/PDrumMapPool.h"
#include "project/oldimport/tests/OldImportTestSupport.h"
#include "transport/TTime.h"
#include "transport/TTimeDomain.h"

namespace lumetra {
namespace {

using namespace oldtest;

// One MIDI track, so that the song has something to import.
ArrangementLayout oneTrack()
{
    ArrangementLayout a;
    RecordLayout track;
    track.name = "Piano";
    a.records.push_back(track);
    return a;
}

// The layout is taken by value, so the arrangement added here never shows in the caller's copy.
Bytes songOf(SongLayout song)
{
    song.slots.push_back(oneTrack().build());
    return song.build();
}

std::vector<std::string> poolNames(MRoot* root)
{
    // The descriptors are only looked at; the names are copied into strings, in the order in which
    // the pool hands out its media.
    std::vector<PMediaDescriptor*> items;
    root->getPool()->collectMedia(items);
    std::vector<std::string> names;
    for (PMediaDescriptor* item : items) {
        names.push_back(item->getName().text());
    }
    return names;
}

class SongFrontTest : public OldImportFixture {};

TEST_F(SongFrontTest, TheFiltersStandForTheirFileTypesAndClasses)
{
    struct Case {
        int32_t kind;
        const char* description;
        const char* macType;
        const char* extension;
        const char* mime;
        bool listed; // with the converter, for opening such files
    };
    // The registry keeps MIME types lower-cased.
    const Case cases[] = {
        {PLumetraSongFilter::kSong, "Lumetra Song", "blSG", "all", "application/x-vnd.brevant-lumetra-song", true},
        {PLumetraSongFilter::kArrangement, "Lumetra ARR", "blAR", "arr",
         "application/x-vnd.brevant-lumetra-arrangement", true},
        {PLumetraSongFilter::kPart, "Lumetra Part", "blPR", "prt", "application/x-vnd.brevant-lumetra-part", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        auto* made = new PLumetraSongFilter(c.kind);
        const FFileType* type = made->getFileType();
        ASSERT_NE(type, nullptr);
        EXPECT_STREQ(type->getDescription(), c.description);
        // The four letters are compared as the number that macTypeOf packs them into.
        EXPECT_EQ(type->getMacType(), FFileType::macTypeOf(c.macType));
        EXPECT_STREQ(type->getExtension(), c.extension);
        EXPECT_STREQ(type->getAltExtension(), c.extension);
        EXPECT_STREQ(type->getMimeType(), c.mime);
        EXPECT_STREQ(type->getAltMimeType(), "");
        EXPECT_STREQ(made->getTargetClassName(), "MRoot");
        EXPECT_TRUE(made->canImport());
        EXPECT_FALSE(made->canExport());
        EXPECT_FALSE(made->exportTo(nullptr)) << "only a project root is answered";
        // The new filter only supplies the type to search for. What comes back is the converter's
        // own entry, which is why it isn't released here; the cast gives null if a filter of
        // another class answers for the type.
        UFileFilter* listed = UConverter::getConverter().findFileFilterForClass("MRoot", type);
        auto* song = dynamic_cast<PLumetraSongFilter*>(listed);
        EXPECT_EQ(song != nullptr, c.listed);
        if (song) {
            EXPECT_EQ(song->getKind(), c.kind);
            // Parts go into the active project through a filter of their own.
            EXPECT_EQ(song->isA("PLumetraPartFilter"), c.kind == PLumetraSongFilter::kPart);
        }
        made->release();
    }
    auto* filter = new PLumetraSongFilter;
    // isA must answer for each class up the chain, not just for the object's own.
    for (const char* name : {"PLumetraSongFilter", "PLumetraFileFilter", "UFileFilter", "FShared", "CmObject"})
        EXPECT_TRUE(filter->isA(name)) << name;
    EXPECT_FALSE(filter->isA("PLumetraAudioSegment"));
    filter->release();
    FClassRegistry& classes = FClassRegistry::getRegistry();
    EXPECT_EQ(classes.createObject("PLumetraFileFilter"), nullptr) << "the base is made by no name";
    CmObject* byName = classes.createObject("PLumetraSongFilter");
    ASSERT_NE(byName, nullptr);
    // An object made by name gets no kind passed in, so it must start out as a filter for songs.
    EXPECT_EQ(static_cast<PLumetraSongFilter*>(byName)->getKind(), PLumetraSongFilter::kSong);
    static_cast<PLumetraSongFilter*>(byName)->release();
    CmObject* segment = classes.createObject("PLumetraAudioSegment");
    ASSERT_NE(segment, nullptr);
    EXPECT_TRUE(segment->isA("CmObject"));
    EXPECT_EQ(static_cast<PLumetraAudioSegment*>(segment)->getClip(), nullptr);
    // The segment is deleted directly, while the filters, which are FShared objects, are given up
    // with release().
    delete segment;
}

TEST_F(SongFrontTest, FirstWordAndVersionBoundsRefuseTheSong)
{
    struct Case {
        int32_t firstWord;
        int32_t version;
        bool imports;
        bool alert;
    };
    // The first word has only an upper bound: 1000 passes, 1001 doesn't, and -5 is accepted.
    // Exceeding it refuses the song silently, whereas a version above 15 also raises an alert.
    const Case cases[] = {
        {999, 15, true, false}, {1000, 15, true, false}, {1001, 15, false, false},
        {1, 14, true, false},   {1, 16, false, true},    {-5, 15, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.firstWord << " v" << c.version);
        alerts.clear();
        SongLayout song;
        song.firstWord = c.firstWord;
        song.version = c.version;
        EXPECT_EQ(import(songOf(song)), c.imports);
        ASSERT_EQ(alerts.records().size(), c.alert ? 1u : 0u);
        if (c.alert) {
            EXPECT_EQ(alerts.records()[0].request.message, PLumetraSongFilter::kUnsupportedVersion);
        }
        // An exact count works here because each import starts with a project of its own; nothing
        // piles up from the cases before.
        EXPECT_EQ(tracks().size(), c.imports ? 1u : 0u);
    }
}

TEST_F(SongFrontTest, TheStartOffsetCountsFramesOfTheSongsRate)
{
    struct Case {
        int32_t code;
        int32_t offset;
        double seconds;
    };
    // The expected time is the offset divided by the rate the code stands for: 108000 / 30 = 3600
    // seconds. Code 0 counts 24 frames, code 1 counts 25, and codes outside the known ones, such
    // as 9 and -1, fall back to 25: 108000 / 25 = 4320.
    const Case cases[] = {
        {2, 108000, 3600.0}, // one hour at 30 frames per second
        {9, 108000, 4320.0}, // an unknown code counts 25
        {0, 24, 1.0},
        {1, 50, 2.0},
        {-1, 25, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        SongLayout song;
        song.frameCode = c.code;
        song.startOffset = c.offset;
        ASSERT_TRUE(import(songOf(song)));
        const TTime& start = document->getSetup()->start;
        // The stored start may be in another domain, so it is converted to seconds before the
        // comparison.
        EXPECT_NEAR(TTime(kDomainSeconds, 44100.0, start).getValue(), c.seconds, 1e-6);
    }
}

TEST_F(SongFrontTest, TheInstrumentListEndsAtItsEndRecordOrAfter257Records)
{
    struct Case {
        int32_t records;
        bool end;
        bool imports;
    };
    // The end record counts towards the 257: 256 records and the end fill the limit, and so do 257
    // without an end. With 258 the reader stops one record early and takes the leftover for what
    // follows the list, so the import fails.
    const Case cases[] = {
        {0, true, true}, {256, true, true}, {257, false, true}, {258, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.records << (c.end ? " and its end" : " without end"));
        SongLayout song;
        song.instruments = c.records;
        song.instrumentEnd = c.end;
        EXPECT_EQ(import(songOf(song)), c.imports);
    }
}

TEST_F(SongFrontTest, PortNamesComeFromVersionFiveOn)
{
    // Behind the skipped bytes each entry is a length byte, a zero byte and the text. The position
    // in the table is the port number, so a port without a name still needs its entry.
    auto entries = [](int32_t skip) {
        Bytes b;
        b.zeros(size_t(skip));
        b.u8(3).u8(0).text("Out", 3); // port 0
        b.u8(0xFF).u8(0);             // port 1: -1 leaves it
        b.u8(2).u8(0).text("In", 2);  // port 2
        // The entry claims nine characters but brings three. It must give no name at all rather
        // than a short one.
        b.u8(9).u8(0).text("Cut", 3); // port 3 reaches past the chunk: the table ends
        return b;
    };
    struct Case {
        const char* id;
        int32_t skip;
        const char* port0;
        const char* port2;
    };
    // The last two digits of the id are the version. All three chunks carry the same entries, so
    // version 4 differs only in that its names are left unread.
    const Case cases[] = {
        {"XZ04", 256, "", ""},
        {"XZ05", 256, "Out", "In"},
        {"XZ07", 256, "Out", "In"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        SongLayout song;
        const Bytes content = entries(c.skip);
        song.chunks.chunk(c.id, 1, int32_t(content.size()), content);
        ASSERT_TRUE(import(songOf(song)));
        EXPECT_EQ(filter->getPortName(0), c.port0);
        EXPECT_EQ(filter->getPortName(1), "");
        EXPECT_EQ(filter->getPortName(2), c.port2);
        EXPECT_EQ(filter->getPortName(3), "");
    }
}

// The chunk behind the one tested names port 0, so a misplaced stream shows.
Bytes probeChunk()
{
    Bytes content;
    // Uses version 5, the lowest one whose names are read, with the 256 bytes that lie before the
    // entries.
    content.zeros(256).u8(5).u8(0).text("Probe", 5);
    Bytes b;
    b.chunk("XZ05", 1, int32_t(content.size()), content);
    return b;
}

TEST_F(SongFrontTest, HeaderChunksAreReadOrSteppedOverWhole)
{
    struct Case {
        const char* what;
        Bytes chunk;
    };
    std::vector<Case> cases;
    // Count and size are stated apart from the content, because for many chunks the reader steps
    // over count x size bytes. A case can thus also state a count with nothing behind it, as the
    // first one does with 5 x 0.
    auto add = [&](const char* what, const char* id, int32_t count, int32_t size, const Bytes& content) {
        Bytes b;
        b.chunk(id, count, size, content);
        cases.push_back({what, b});
    };
    Bytes none;
    add("FX00 of size 0", "FX00", 5, 0, none);
    {
        Bytes c;
        // The id and three numbers make 16 bytes, and 20 zeros follow. The size is 36, so skipping
        // size - 16 = 20 bytes lands exactly on the probe.
        c.id("EfMg").be32(1).be32(3).be32(0).zeros(20);
        add("FX00 EfMg v1 with 3 effects, skipped as size - 16", "FX00", 1, int32_t(c.size()), c);
    }
    {
        Bytes c;
        c.id("EfMg").be32(1).be32(4).be32(0);
        // Each effect head opens with the length of its data, 3 bytes here. The data of all four
        // follows behind the last head, which makes the 4 x 3 = 12 zeros below.
        for (int32_t i = 0; i < 4; ++i)
            c.be32(3).be32(0).be16(0).be16(0).zeros(32);
        c.zeros(12);
        add("FX00 EfMg v1 with 4 effects and their data", "FX00", 1, int32_t(c.size()), c);
    }
    {
        Bytes c;
        c.id("EfMg").be32(2).be32(8).be32(0);
        // Eight effects claim 100000 bytes each and none are present. The reader must hold to the
        // chunk's end, or it would run over the probe and the rest of the song.
        for (int32_t i = 0; i < 8; ++i)
            c.be32(100000).be32(0).be16(0).be16(0).zeros(32);
        add("FX00 whose data lengths pass the chunk", "FX00", 1, int32_t(c.size()), c);
    }
    {
        Bytes c;
        c.zeros(7);
        add("FI00", "FI00", 1, 7, c);
        // An id is four raw bytes and may contain a zero, so it can't be measured or compared as a
        // C string.
        add("0x02003030", "\x02\x00\x30\x30", 1, 7, c);
        add("A300 (not handled: count x size)", "A300", 1, 7, c);
    }
    {
        Bytes c;
        c.zeros(30);
        // The only rule for an id the reader doesn't know is count x size: 3 x 10 = 30 bytes to
        // step over.
        add("an unknown id without a mixer-map filter", "QQ10", 3, 10, c);
    }
    {
        Bytes c;
        c.zeros(100);
        add("drum maps", "D100", 2, 50, c);
        // This content is longer than a drum map chunk is expected to fill; the reader must still
        // pass all 3000 bytes.
        Bytes big;
        big.zeros(3000);
        add("drum maps past the buffer", "D400", 1, 3000, big);
    }
    {
        Bytes c;
        c.zeros(40);
        add("the device setup", "\x04\x00\x30\x30", 1, 40, c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SongLayout song;
        song.chunks.append(c.chunk).append(probeChunk());
        ASSERT_TRUE(import(songOf(song)));
        EXPECT_EQ(filter->getPortName(0), "Probe");
    }
    // Looks at the filter of the last import, so the device setup has to stay the last case in the
    // list. Its 40 bytes are kept whole.
    EXPECT_EQ(filter->getActivationSetup().size(), 40u);
}

TEST_F(SongFrontTest, TheSongsDrumMapsGoIntoTheProjectsPoolWithTheirSlotNumbers)
{
    // Sounds chunks of one map with a damaged record count or size.
    auto soundsChunk = [](int32_t count, int32_t size) {
        Bytes records;
        for (int32_t i = 0; i < count; ++i) {
            Bytes record;
            // The fields add up to 24 bytes, twelve of them the name.
            record.u8(0).u8(9).u8(40).u8(0).u8(0).zeros(4).u8(40).u8(40).u8(0).text("Kick", 12);
            // Cuts or pads the record to the stated size, so the content always matches the
            // chunk's header. With a size of 0 three records take no bytes at all; the lower bound
            // keeps a negative size from becoming a huge length.
            record.data.resize(size_t(std::max(size, 0)), 0);
            records.append(record);
        }
        Bytes b;
        // The lambda returns by value, so the caller gets a copy of the bytes and not a reference
        // to the local b.
        return b.chunk("D100", count, size, records);
    };
    // One byte a slot: the first "used" slots are marked 1 and the rest 0.
    auto slotTable = [](int32_t size, int32_t used = 1) {
        Bytes body;
        for (int32_t i = 0; i < size; ++i)
            body.u8(i < used ? 1 : 0);
        Bytes b;
        return b.chunk("D400", 1, size, body);
    };
    struct Case {
        const char* what;
        int32_t songVersion;
        Bytes chunks;
        std::vector<std::string> names; // the maps the pool gained, in order
        // This is the map's place among the used slots, not the number written in the file: slots
        // 0 and 7 give 0 and 1.
        std::vector<int16_t> slots;
    };
    // The limits are tested from both sides: 128 records and 24 bytes a record are read, 129 or 25
    // make the chunk damaged, and a slot table needs at least 64 bytes. Damage costs the map but
    // not the import. A map without a name is called "Lumetra37", and a second one gets a number
    // so that the names stay distinct.
    const std::vector<Case> cases = {
        {"two named slots, each map with its order",
         14,
         songDrumMapChunks({{0, "Kick Set"}, {7, "Latin Percussion"}}),
         {"Kick Set", "Latin Percu"},
         {0, 1}},
        {"a name of twelve characters keeps eleven", 14, songDrumMapChunks({{3, "Twelve Chars"}}), {"Twelve Char"}, {0}},
        {"before the third format each sounds chunk is a map of its own",
         2,
         Bytes(soundsChunk(2, 24)).append(soundsChunk(1, 24)),
         {"Lumetra37", "Lumetra37 2"},
         {0, 0}},
        {"128 records of 24 bytes", 2, soundsChunk(128, 24), {"Lumetra37"}, {0}},
        {"records of no bytes", 2, soundsChunk(3, 0), {"Lumetra37"}, {0}},
        {"129 records are damage: stepped over", 2, soundsChunk(129, 24), {}, {}},
        {"records of 25 bytes are damage", 2, soundsChunk(2, 25), {}, {}},
        {"a slot table of 64 bytes", 14, Bytes(slotTable(64)).append(soundsChunk(1, 24)).append(Bytes().chunk("D200", 1, 0)),
         {"Lumetra37"}, {0}},
        {"a slot table of 63 bytes is damage", 14, slotTable(63), {}, {}},
        // Blocks and names of 64 used slots lie far past 64 bytes, and past the reader's
        // 4096 bytes: they read as zeros.
        {"every slot used in a table of 64 bytes", 14,
         Bytes(slotTable(64, 64)).append(soundsChunk(1, 24)).append(Bytes().chunk("D200", 1, 0)), {"Lumetra37"}, {0}},
        {"every slot used in a table past the reader's buffer", 14,
         Bytes(slotTable(9280, 64)).append(soundsChunk(1, 24)).append(Bytes().chunk("D200", 1, 0)), {"Lumetra37"},
         {0}},
        {"a slot table past the reader's buffer", 14,
         Bytes(slotTable(5000)).append(soundsChunk(1, 24)).append(Bytes().chunk("D200", 1, 0)), {"Lumetra37"}, {0}},
        {"a map whose order is missing ends at the song's next chunk", 14,
         Bytes(slotTable(64)).append(soundsChunk(1, 24)), {"Lumetra37"}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SongLayout song;
        song.version = c.songVersion;
        // The probe follows the maps directly. In the case without an order chunk it is also the
        // chunk at which the open map must end, and it must still be read.
        song.chunks.append(c.chunks).append(probeChunk());
        ASSERT_TRUE(import(songOf(song)));
        EXPECT_EQ(filter->getPortName(0), "Probe") << "the walk goes on behind the maps";
        auto* pool = dynamic_cast<PDrumMapPool*>(root->getAttributes().getObject(PDrumMapLookup::kPoolKey));
        ASSERT_NE(pool, nullptr);
        ASSERT_EQ(pool->countMaps(), int32_t(c.names.size()) + 1) << "beside the project's GM map";
        for (size_t i = 0; i < c.names.size(); ++i) {
            SCOPED_TRACE(i);
            // Maps are numbered from 1 and the project's GM map is number 1, so the first imported
            // map, i = 0, is number 2.
            PDrumMap* map = pool->getMapAt(int32_t(i) + 2);
            EXPECT_STREQ(map->getName(), c.names[i].c_str());
            EXPECT_EQ(map->getSongSlot(), c.slots[i]);
        }
    }
}

TEST_F(SongFrontTest, ASongsDrumMapTakesItsSoundsAndOrder)
{
    SongLayout song;
    // Slot 4 is the only used one, and the map brings three sound records, for notes 0 to 2.
    song.chunks = songDrumMapChunks({{4, "Brushes"}}, 3);
    ASSERT_TRUE(import(songOf(song)));
    auto* pool = dynamic_cast<PDrumMapPool*>(root->getAttributes().getObject(PDrumMapLookup::kPoolKey));
    ASSERT_NE(pool, nullptr);
    ASSERT_EQ(pool->countMaps(), 2);
    PDrumMap* map = pool->getMapAt(2);
    const PDrumMapEntry* sound = map->getSoundForNote(1, PDrumMap::kModePitch);
    ASSERT_NE(sound, nullptr);
    EXPECT_STREQ(sound->name.text(), "Brush 1");
    EXPECT_EQ(sound->onote, 41);
    EXPECT_EQ(sound->inote, 41);
    EXPECT_EQ(sound->headSymbol, 5);
    EXPECT_EQ(sound->voice, 2);
    // Note 3 lies behind the three records and keeps a default name, which counts from 1.
    EXPECT_STREQ(map->getSoundForNote(3, PDrumMap::kModePitch)->name.text(), "Sound 4") << "past the records";
    // The song's order puts pitch 2 in row 0 and pitch 0 in row 2. Row 3 lies beyond the reordered
    // ones and still shows its own pitch.
    EXPECT_EQ(map->getPitchAtRow(0), 2);
    EXPECT_EQ(map->getPitchAtRow(2), 0);
    EXPECT_EQ(map->getPitchAtRow(3), 3);
    const SongDrumMapTable& table = filter->getDrumMapTable();
    EXPECT_EQ(table.used, 1);
    // The table keeps the slot number from the file, 4, under the index of the used slot, 0; the
    // maps themselves carry the index.
    EXPECT_EQ(table.slotNumbers[0], 4);
    EXPECT_EQ(table.block[127], 1) << "the used slot's block";
}

TEST_F(SongFrontTest, PathListsGiveOnePathARecord)
{
    struct Case {
        const char* what;
        Bytes content;
        std::vector<std::string> paths;
    };
    std::vector<Case> cases;
    {
        Bytes c;
        // A record's head alone is 12 bytes, two numbers and the length, so a chunk of this size
        // has no room for a path and is passed over.
        c.zeros(12);
        cases.push_back({"a chunk of 12 bytes", c, {}});
    }
    {
        Bytes c;
        // The byte 17 between the parts of a path becomes a slash. The stated length of 12
        // includes it: 5 + 1 + 6.
        c.be32(0).be32(0).be32(12).text("Audio", 5).u8(17).text("Take 1", 6);
        cases.push_back({"the old separator", c, {"Audio/Take 1"}});
    }
    {
        Bytes c;
        // Eight bytes are stated but the text ends at its first zero, which gives "Kick"; the next
        // record still begins after all eight.
        c.be32(0).be32(0).be32(8).text("Kick", 4).zeros(4);
        c.be32(0).be32(0).be32(0);
        // A length of zero or below brings no text bytes, so the next head follows at once. Each
        // such record still gives a path, "Unknown", which keeps the later ones at their places in
        // the list.
        c.be32(0).be32(0).be32(-7);
        c.be32(0).be32(0).be32(5).text("Snare", 5);
        cases.push_back({"zero and negative lengths", c, {"Kick", "Unknown", "Unknown", "Snare"}});
    }
    {
        Bytes c;
        c.be32(0).be32(0).be32(4).text("Bass", 4);
        // With 400 bytes stated and three present, the record is dropped and the list ends there;
        // the path read before it stays.
        c.be32(0).be32(0).be32(400).text("Cut", 3);
        cases.push_back({"a length past the chunk", c, {"Bass"}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SongLayout song;
        song.chunks.chunk("B100", 1, int32_t(c.content.size()), c.content).append(probeChunk());
        // Each import adds one progress record, so the recorder is emptied for the count and the
        // texts to be this case's own.
        progress.clear();
        ASSERT_TRUE(import(songOf(song)));
        ASSERT_EQ(progress.records().size(), 1u);
        const auto& texts = progress.records()[0].texts;
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "Audio Files"), c.content.size() == 12 ? 0 : 1)
            << "a chunk of 12 bytes is skipped before any text";
        EXPECT_EQ(filter->getPaths(), c.paths);
        EXPECT_EQ(filter->getPortName(0), "Probe");
    }
}

TEST_F(SongFrontTest, AudioSectionsWalkTheirBlocks)
{
    const std::vector<AudioFileLayout> one = {{"Drums", {{3, 100, 900, 0, 0, "Loop"}}}};
    struct Case {
        const char* what;
        const char* id;
        Bytes content;
        size_t segments;
    };
    std::vector<Case> cases;
    {
        Bytes c;
        // The shortest section: opened and closed with no record between, which is valid and gives
        // no segments.
        c.append(blockHeader("ASET")).append(blockHeader("AEND"));
        cases.push_back({"ASET then AEND", "A100", c, 0});
    }
    cases.push_back({"a record of kind A100: AREC only", "A100", audioSection(one, "A100"), 1});
    cases.push_back({"a record of kind A130: AREC and ADEV", "A100", audioSection(one, "A130"), 1});
    {
        Bytes c;
        // Two items of 8 bytes, the 16 zeros behind the header. The reader has to pass them to
        // find the next block.
        c.append(blockHeader("ASET", "\0\0\0\0", 2, 8)).zeros(16);
        c.append(blockHeader("NOIS", "A140")).append(audioBlock(one));
        // States a size of 0 and still carries 72 bytes for its count of 2, unlike the set and
        // device blocks, whose content is count x size: 3 x 4 = 12 for the latter.
        c.append(blockHeader("AREC", "\0\0\0\0", 2, 0)).zeros(72);
        c.append(blockHeader("ADEV", "\0\0\0\0", 3, 4)).zeros(12);
        c.append(blockHeader("AEND"));
        cases.push_back({"set, record and device blocks with content", "A100", c, 1});
    }
    {
        // No end: the probe chunk's header is the unknown block, where the walk goes on.
        Bytes c;
        c.append(blockHeader("ASET")).append(blockHeader("NOIS", "A100")).append(audioBlock(one));
        c.append(blockHeader("AREC"));
        cases.push_back({"an unknown block after a record", "A100", c, 1});
    }
    {
        Bytes c;
        // The length matters for version 1: the 20 bytes are walked as two chunk headers with
        // nothing behind them, and the walk then stands exactly on the probe. Version 2 skips the
        // same bytes by count x size.
        c.zeros(20);
        // Version 1 goes on at the content, which reads as two empty chunks.
        cases.push_back({"no ASET at version 1: handled without reading", "A101", c, 0});
        cases.push_back({"no ASET at version 2: skipped", "A102", c, 0});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SongLayout song;
        // The unknown-block case has no chunk content of its own to skip.
        const bool open = std::string(c.what).find("unknown block") != std::string::npos;
        // The case's label decides this: its text must go on containing "unknown block". The
        // header then states 0 x 0, because the reader walks through the blocks itself and no
        // content may be skipped after it.
        song.chunks.chunk(c.id, open ? 0 : 1, open ? 0 : int32_t(c.content.size()), c.content);
        song.chunks.append(probeChunk());
        ASSERT_TRUE(import(songOf(song)));
        EXPECT_EQ(filter->getSegments().size(), c.segments);
        EXPECT_EQ(filter->getPortName(0), "Probe");
    }
}

TEST_F(SongFrontTest, AudioFilesBecomeClipsAndTheirSegmentsAreKept)
{
    // The first file has no name. In the second, the middle segment has a flag set and an extra
    // block behind it, so that the segment after it tests whether that block was passed.
    const std::vector<AudioFileLayout> files = {
        {"", {{1, 0, 44100, 0, 0, "First"}}},
        {"Take 2.wav", {{2, 10, 20, 0x04, 2, "Extra"}, {3, 500, 700, 0, 0, "After"}}},
    };
    SongLayout song;
    const Bytes section = audioSection(files);
    song.chunks.chunk("A100", 1, int32_t(section.size()), section).append(probeChunk());
    ASSERT_TRUE(import(songOf(song)));
    // An empty file name is replaced by "Unknown file", and the extension is dropped from the
    // other.
    EXPECT_EQ(poolNames(root), (std::vector<std::string>{"Unknown file", "Take 2"}));
    const auto& segments = filter->getSegments();
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(segments[0]->getId(), 1);
    EXPECT_EQ(segments[0]->getEnd(), 44100);
    EXPECT_STREQ(segments[1]->getName(), "Extra");
    // The extra block of 2 + 2 x 24 x 8 bytes lies between the second and third records.
    EXPECT_EQ(segments[2]->getId(), 3);
    // With a wrong step over the extra block's 386 bytes, these fields would be read from the
    // wrong place.
    EXPECT_EQ(segments[2]->getStart(), 500);
    EXPECT_EQ(segments[2]->getEnd(), 700);
    // Segments of one file share a single clip; the clip isn't made anew for each segment.
    EXPECT_EQ(segments[1]->getClip(), segments[2]->getClip());
    EXPECT_EQ(filter->getPortName(0), "Probe");
}

TEST_F(SongFrontTest, AudioBlocksAreBoundedByTheirRecordsAndTheStream)
{
    struct Case {
        const char* what;
        int32_t segmentLength;
        int32_t claimed; // segments the file record claims; -1: as many as written
        // Either both segments are kept or none: a block with a damaged length or count gives up
        // all its segments.
        size_t kept;
        int32_t statedFileLength = 0; // the file records' stated length; 0: as written
    };
    const Case cases[] = {
        {"records of 64 bytes", 64, -1, 2},
        {"records of 65 bytes", 65, -1, 2},
        {"records of 63 bytes cannot hold their fields", 63, -1, 0},
        {"records of 0 bytes would let the count run", 0, 0x7FFFFFFF, 0},
        {"more segments than the stream holds", 64, 0x7FFFFFFF, 0},
        // A length past the stream's end makes no buffer of it (it once asked for 2 GB).
        {"segment records longer than the stream", 0x7FFFFFF0, -1, 0},
        {"file records longer than the stream", 64, -1, 0, 0x7FFFFFF0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<AudioFileLayout> files = {{"Loop", {{1, 0, 10, 0, 0, "A"}, {2, 10, 20, 0, 0, "B"}}}};
        // The writer lays out only lengths of 64 or 65. Any other stated length is written into
        // the header afterwards, over a block laid out with the nearest of the two.
        Bytes block = audioBlock(files, 64, std::clamp(c.segmentLength, 64, 65));
        if (c.segmentLength < 64 || c.segmentLength > 65) {
            // The stated length differs from what the writer laid out.
            for (int32_t k = 0; k < 4; ++k)
                block.data[size_t(12 + k)] = uint8_t(uint32_t(c.segmentLength) >> (24 - 8 * k));
        }
        if (c.statedFileLength > 0)
            for (int32_t k = 0; k < 4; ++k)
                block.data[size_t(4 + k)] = uint8_t(uint32_t(c.statedFileLength) >> (24 - 8 * k));
        if (c.claimed >= 0) {
            // Bytes 16 to 19 hold the first file's segment count; the casts keep the low eight
            // bits of each shifted value.
            block.data[16] = uint8_t(c.claimed >> 24);
            block.data[17] = uint8_t(c.claimed >> 16);
            block.data[18] = uint8_t(c.claimed >> 8);
            block.data[19] = uint8_t(c.claimed);
        }
        Bytes section;
        section.append(blockHeader("ASET")).append(blockHeader("NOIS", "A100")).append(block);
        section.append(blockHeader("AREC")).append(blockHeader("AEND"));
        SongLayout song;
        song.chunks.chunk("A100", 1, int32_t(section.size()), section);
        import(songOf(song));
        // The import's own result is left unchecked, since only the number of segments kept
        // matters here.
        EXPECT_EQ(filter->getSegments().size(), c.kept);
    }
}

TEST_F(SongFrontTest, TheTrailerValueDecidesWhatFollows)
{
    // Two neighbouring values are tried. Each must give a successful import with exactly one
    // track, so a misstep after the value shows as a failure or a lost track.
    for (int32_t value : {265, 266}) {
        SCOPED_TRACE(value);
        SongLayout song;
        song.trailerValue = value;
        EXPECT_TRUE(import(songOf(song)));
        EXPECT_EQ(tracks().size(), 1u);
    }
}

} // namespace
} // namespace lumetra
