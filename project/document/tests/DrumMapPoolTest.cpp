// The project's drum map pool: the GM map of a new project, numbered names, 1-based
// positions, the stored form, and removing a map that tracks use.
#include "midi/setup/PDrumMap.h"
#include "midi/setup/PDrumMapDevice.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "platform/dialogs/Alerts.h"
#include "project/document/PDrumMapPool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// A track's stand-in: it routes through the map and hears when the map goes.
class UserDevice : public PDrumMapDevice {
public:
    // Taking the map is what makes this device count as a track; two of them give the "2 track(s)"
    // of the removal question further down.
    explicit UserDevice(PDrumMap* map) { takeMap(map); }
    ~UserDevice() override { dropMap(); }
    void mapDeleted() override
    {
        told = true;
        dropMap();
    }
    bool told = false;
};

std::vector<uint8_t> stored(PDrumMapPool& pool)
{
    // The inner scope closes the archive before the size is taken, so anything it still writes on
    // leaving is counted. The stream lives on until its own release.
    auto* stream = new FMemoryStream;
    {
        FBinaryArchive archive(stream, true);
        EXPECT_TRUE(archive.writeObject(&pool, false));
    }
    std::vector<uint8_t> bytes(size_t(stream->getSize()));
    // Writing left the position at the end; without the rewind the read would start there instead
    // of at the first byte.
    stream->rewind();
    stream->read(bytes.data(), int64_t(bytes.size()));
    stream->release();
    return bytes;
}

PDrumMapPool* readBack(const std::vector<uint8_t>& bytes)
{
    // The caller gets a reference it must release, or null when nothing was read. An object of
    // another class is released here, so a null result leaves nothing behind.
    auto* stream = new FMemoryStream;
    stream->write(bytes.data(), int64_t(bytes.size()));
    stream->rewind();
    CmObject* object = nullptr;
    {
        FBinaryArchive archive(stream, false);
        object = archive.readObject("PDrumMapPool", false);
    }
    stream->release();
    auto* pool = dynamic_cast<PDrumMapPool*>(object);
    if (!pool && object)
        object->release();
    return pool;
}

TEST(DrumMapPool, TheGMMapNamesTheKitAndLeadsItsRowsWithIt)
{
    PDrumMapPool pool(true);
    ASSERT_EQ(pool.countMaps(), 1);
    const PDrumMap* gm = pool.getMapAt(1);
    EXPECT_STREQ(gm->getName(), "GM Map");
    // The samples sit on the edges of the ranges: 28 has no name and 29 has one, 83 has one and 84
    // has none. A name does not imply notation, since 60 is named but keeps zeros.
    const struct {
        int32_t pitch;
        const char* name;
        int displayNote, voice, headSymbol;
    } sounds[] = {{0, "---", 0, 0, 0},          {28, "---", 0, 0, 0},         {29, "Scratch Push", 0, 0, 0},
                  {35, "Acoustic Bass Drum", 65, 1, 0}, {37, "Side Stick", 72, 1, 10}, {42, "Closed Hi-Hat", 76, 0, 3},
                  {44, "Pedal Hi-Hat", 76, 0, 1}, {59, "Ride Cymbal 2", 79, 0, 3}, {60, "High Bongo", 0, 0, 0},
                  {83, "Castanets", 0, 0, 0},   {84, "---", 0, 0, 0},         {127, "---", 0, 0, 0}};
    for (const auto& expected : sounds) {
        const PDrumMapEntry* sound = gm->getSoundForNote(expected.pitch, PDrumMap::kModePitch);
        ASSERT_NE(sound, nullptr) << expected.pitch;
        EXPECT_STREQ(sound->name.text(), expected.name) << expected.pitch;
        EXPECT_EQ(sound->displayNote, expected.displayNote) << expected.pitch;
        EXPECT_EQ(sound->voice, expected.voice) << expected.pitch;
        EXPECT_EQ(sound->headSymbol, expected.headSymbol) << expected.pitch;
        EXPECT_EQ(sound->inote, expected.pitch);
        EXPECT_EQ(sound->onote, expected.pitch);
        // The channel counts from 0, so 9 is MIDI channel 10, the percussion channel of General
        // MIDI.
        EXPECT_EQ(sound->channel, 9);
        EXPECT_EQ(sound->length, 200.0);
        EXPECT_FALSE(sound->isMuted());
    }
    // Each block of rows at its first and last row, and the rows beyond.
    const std::pair<int32_t, int32_t> rows[] = {{0, 36},  {47, 83}, {48, 29}, {49, 30}, {50, 33}, {51, 35},
                                                {52, 0},  {80, 28}, {81, 31}, {82, 32}, {83, 34}, {84, 84},
                                                {127, 127}, {128, 0}, {-1, 0}};
    // The ends of two blocks fit a plain shift: row 47 gives 47 + 36 = 83, and row 80 gives 80 -
    // 52 = 28. Rows 84 and 127 give themselves, while 128 and -1, outside the table, answer 0.
    for (const auto& [row, pitch] : rows)
        EXPECT_EQ(gm->getPitchAtRow(row), pitch) << row;
    // Every pitch has exactly one row.
    std::vector<int> seen(128, 0);
    // The pitch serves as an index, so it has to lie in 0 to 127. With 128 rows for 128 pitches, a
    // count of 1 everywhere means that none is missing or doubled.
    for (int32_t row = 0; row < 128; ++row)
        ++seen[size_t(gm->getPitchAtRow(row))];
    EXPECT_EQ(seen, std::vector<int>(128, 1));
    EXPECT_EQ(PDrumMapPool(false).countMaps(), 0);
}

TEST(DrumMapPool, RepeatedNamesAreNumberedAndPositionsCountFromOne)
{
    PDrumMapPool pool(true);
    pool.addMap(PDrumMap::makeGMMap());
    pool.addMap(PDrumMap::makeGMMap());
    // A null map is ignored, so the count stays at the first map plus two.
    pool.addMap(nullptr);
    ASSERT_EQ(pool.countMaps(), 3);
    EXPECT_STREQ(pool.getMapAt(2)->getName(), "GM Map 2");
    EXPECT_STREQ(pool.getMapAt(3)->getName(), "GM Map 3");
    EXPECT_EQ(pool.getMapAt(0), nullptr);
    EXPECT_EQ(pool.getMapAt(4), nullptr);
    EXPECT_EQ(pool.findMap("GM Map 2"), pool.getMapAt(2));
    EXPECT_EQ(pool.findMap("GM"), nullptr);
    // What a track asks of the object under the root's 'DMAP' when it restores its map.
    auto* lookup = dynamic_cast<PDrumMapLookup*>(static_cast<CmObject*>(&pool));
    // The cast goes by way of CmObject because that is the type an attribute hands out; it
    // succeeds only if the pool really implements the lookup interface.
    ASSERT_NE(lookup, nullptr);
    EXPECT_EQ(lookup->findDrumMap("GM Map 3"), pool.getMapAt(3));
    EXPECT_EQ(lookup->findDrumMap(""), nullptr);
    // A read pool may repeat names: findMap gives the first, indexOfName the last.
    pool.getMapAt(3)->setName("GM Map");
    EXPECT_EQ(pool.findMap("GM Map"), pool.getMapAt(1));
    // Positions count from 1, which leaves 0 free to mean that the name or the map is not in the
    // pool.
    EXPECT_EQ(pool.indexOfName("GM Map"), 3);
    EXPECT_EQ(pool.indexOfName("Kit"), 0);
    EXPECT_EQ(pool.indexOf(pool.getMapAt(2)), 2);
    auto* stranger = new PDrumMap("Stranger");
    EXPECT_EQ(pool.indexOf(stranger), 0);
    EXPECT_FALSE(pool.containsName(stranger));
    stranger->release();

    for (int32_t outside : {0, 4})
        EXPECT_FALSE(pool.removeMapAt(outside)) << outside;
    EXPECT_TRUE(pool.removeMapAt(2));
    ASSERT_EQ(pool.countMaps(), 2);
    EXPECT_EQ(pool.findMap("GM Map 2"), nullptr);
}

TEST(DrumMapPool, StoredPoolsComeBackMapByMapAndDamageIsRefused)
{
    PDrumMapPool pool(true);
    auto* kit = new PDrumMap("Kit");
    // The entry is copied, changed and handed back through setSound. Pitch 38 stays its key while
    // onote becomes 40, so the two must survive storing as separate values.
    PDrumMapEntry snare = *kit->getSoundForNote(38, PDrumMap::kModePitch);
    snare.name = "Snare";
    snare.onote = 40;
    snare.mute = PDrumMapEntry::kMuted;
    kit->setSound(38, snare);
    pool.addMap(kit);
    const std::vector<uint8_t> bytes = stored(pool);

    PDrumMapPool* back = readBack(bytes);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->countMaps(), 2);
    EXPECT_STREQ(back->getMapAt(1)->getName(), "GM Map");
    EXPECT_STREQ(back->getMapAt(1)->getSoundForNote(36, PDrumMap::kModePitch)->name.text(), "Bass Drum");
    EXPECT_EQ(back->getMapAt(1)->getPitchAtRow(48), 29);
    const PDrumMapEntry* read = back->findMap("Kit")->getSoundForNote(38, PDrumMap::kModePitch);
    EXPECT_STREQ(read->name.text(), "Snare");
    EXPECT_EQ(read->onote, 40);
    EXPECT_TRUE(read->isMuted());
    back->release();

    // Cut anywhere inside the second map, the pool is refused whole.
    for (size_t cut : {bytes.size() - 1, bytes.size() / 2 + bytes.size() / 4, size_t(20)}) {
        // The prefixes lack the last byte, about the last quarter, and everything after the first
        // 20 bytes.
        PDrumMapPool* damaged = readBack(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(cut)));
        EXPECT_EQ(damaged, nullptr) << cut;
        if (damaged)
            damaged->release();
    }
}

TEST(DrumMapPool, AMapThatTracksUseGoesOnlyAfterRemoveAndTellsThemFirst)
{
    dialogs::ScriptedAlerts alerts;
    dialogs::AlertBackend* previous = &dialogs::alertBackend();
    // The backend is shared by the whole program, so the earlier one is kept and put back at the
    // end of the test, before the local alerts go.
    dialogs::setAlertBackend(&alerts);
    PDrumMapPool pool(true);
    PDrumMap* gm = pool.getMapAt(1);
    // The setup's own device is no track: the map goes without a question.
    pool.addMap(new PDrumMap("Setup Only"));
    {
        PDrumMapSetupDevice setup(pool.getMapAt(2));
        // Passing true leaves the setup's device out of the count, false includes it. No track
        // means no question, yet the device still loses its map on removal.
        EXPECT_EQ(pool.getMapAt(2)->countUsers(true), 0);
        EXPECT_EQ(pool.getMapAt(2)->countUsers(false), 1);
        EXPECT_TRUE(pool.removeMapAt(2));
        EXPECT_EQ(setup.getDrumMap(), nullptr);
    }
    EXPECT_TRUE(alerts.records().empty());

    UserDevice first(gm), second(gm);
    // Answers are queued before the call that asks for them. "No" must leave the pool and both
    // tracks as they were.
    alerts.press("No");
    EXPECT_FALSE(pool.removeMapAt(1));
    ASSERT_EQ(alerts.records().size(), 1u);
    EXPECT_EQ(alerts.records()[0].request.message, "GM Map is assigned to 2 track(s).\nDo you want to remove GM Map?");
    EXPECT_EQ(alerts.records()[0].request.buttons, (std::vector<std::string>{"Remove", "No"}));
    EXPECT_FALSE(first.told);
    EXPECT_EQ(pool.countMaps(), 1);

    alerts.press("Remove");
    EXPECT_TRUE(pool.removeMapAt(1));
    EXPECT_TRUE(first.told);
    EXPECT_TRUE(second.told);
    EXPECT_EQ(first.getDrumMap(), nullptr);
    EXPECT_EQ(pool.countMaps(), 0);
    dialogs::setAlertBackend(previous);

    // The name goes in as text: a name with conversions of its own stays as it is.
    EXPECT_EQ(PDrumMapPool::removalQuestion("%s%d%n", 1), "%s%d%n is assigned to 1 track(s).\nDo you want to remove %s%d%n?");
}

}} // namespace
} // namespace lumetra
