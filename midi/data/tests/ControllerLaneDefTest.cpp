// The lane definitions: their stored form, the limits put on what files bring, the part's
// "CoLa" list through a stored part event, and the window layout's lists.
#include "foundation/containers/CmLinkedList.h"
#include "foundation/text/CmString.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/data/fuzz/FuzzReaders.h"
#include "midi/data/TControllerLaneDef.h"
#include "midi/data/tests/MidiDataTestSupport.h"
#include "persistence/attributes/FAttributes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::archiveBytes;
using test::loadObject;
using test::readArchive;
using test::storeObject;

using Lane = std::tuple<int32_t, int32_t, int32_t>;

std::vector<Lane> lanesOf(const CmContainer* list)
{
    std::vector<Lane> out;
    for (int32_t i = 0; list && i < list->getCount(); ++i)
        if (auto* lane = dynamic_cast<TControllerLaneDef*>(list->at(i)))
            out.emplace_back(lane->laneHeight, lane->viewMode, lane->controller);
    return out;
}

// The list owns the definitions added to it, and the caller releases the list. Nothing is
// sanitized here: the constructor stores the values as they are, so a test can build lanes outside
// the limits, such as kind 9 or controller 300.
CmLinkedList* listOf(std::initializer_list<Lane> lanes)
{
    CmLinkedList* list = newLaneList();
    for (const auto& [height, mode, controller] : lanes)
        list->add(new TControllerLaneDef(height, int16_t(mode), int16_t(controller)));
    return list;
}

TEST(ControllerLaneDef, DefaultsAndCloneCopyTheThreeFields)
{
    // The defaults are raw. The kind stays at -1 (kUnset) until sanitize turns it into Velocity.
    TControllerLaneDef lane;
    EXPECT_EQ(Lane(lane.laneHeight, lane.viewMode, lane.controller), Lane(0, -1, 0));
    TControllerLaneDef set(80, TControllerLaneDef::kController, 7);
    CmObject* copy = set.clone();
    auto* typed = dynamic_cast<TControllerLaneDef*>(copy);
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(Lane(typed->laneHeight, typed->viewMode, typed->controller), Lane(80, 6, 7));
    copy->release();
}

TEST(ControllerLaneDef, StoresABigEndianInt32AndTwoInt16s)
{
    // Each byte within a field differs, so a wrong byte order shows. The controller 0x0102 is 258,
    // above the limit of 127: writing stores the fields as they stand, and only reading limits
    // them.
    TControllerLaneDef lane(0x01020304, TControllerLaneDef::kPolyPressure, 0x0102);
    const std::vector<uint8_t> bytes = archiveBytes([&](FArchive& archive) { return lane.write(archive); });
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x01, 0x02, 0x03, 0x04, 0x00, 0x03, 0x01, 0x02}));
}

TEST(ControllerLaneDef, ReadingHoldsEachFieldToItsRange)
{
    // Height and controller go to the nearest limit, so 4097 reads as 4096 and 128 as 127. A kind
    // out of range is not clamped but replaced: 7 reads as 0, not 6.
    struct Case {
        int32_t height, mode, controller;
        Lane read;
    } cases[] = {
        {0, 0, 0, {0, 0, 0}},
        {4096, 6, 127, {4096, 6, 127}},
        {4095, 5, 126, {4095, 5, 126}},
        {4097, 7, 128, {4096, 0, 127}},
        {-1, -1, -1, {0, 0, 0}},
        {INT32_MAX, INT16_MAX, INT16_MAX, {4096, 0, 127}},
        {INT32_MIN, INT16_MIN, INT16_MIN, {0, 0, 0}},
        {44, 3, 60, {44, 3, 60}},
    };
    for (const Case& c : cases) {
        // The fields are put on the stream by hand, in the order read takes them, so this checks
        // reading without relying on write.
        const std::vector<uint8_t> bytes = archiveBytes([&](FArchive& archive) {
            FByteStream* s = archive.getStream();
            return s->writeInt32(c.height) && s->writeInt16(int16_t(c.mode)) && s->writeInt16(int16_t(c.controller));
        });
        TControllerLaneDef lane;
        // Starts at the opposite of the expected answer, so a callback that never ran would fail
        // the test.
        bool ok = false;
        readArchive(bytes, [&](FArchive& archive) { ok = lane.read(archive); });
        EXPECT_TRUE(ok);
        EXPECT_EQ(Lane(lane.laneHeight, lane.viewMode, lane.controller), c.read)
            << c.height << "/" << c.mode << "/" << c.controller;
    }
    // Cut short: the read fails.
    TControllerLaneDef lane;
    // Seven of the eight bytes: height 44 and kind 3 are whole, but the controller has only one of
    // its two bytes.
    const std::vector<uint8_t> shortBytes{0, 0, 0, 44, 0, 3, 0};
    bool ok = true;
    readArchive(shortBytes, [&](FArchive& archive) { ok = lane.read(archive); });
    EXPECT_FALSE(ok);
}

TEST(ControllerLaneDef, APartEventsLanesSurviveItsStoredFormAndItsCopies)
{
    auto* part = new MMidiPartEvent("Lanes", TTimeDomain());
    // The part adopts the list, so the test does not release it. The lists from getPartLanes below
    // are new ones and are released each time.
    setPartLanes(part, listOf({{60, 0, 0}, {80, 6, 7}, {100, 3, 0}}));
    EXPECT_FALSE(part->getAttributes().getObject(TControllerLaneDef::kPartAttribute) == nullptr);
    const std::vector<uint8_t> bytes = storeObject(part);
    auto* read = loadObject<MMidiPartEvent>(bytes, "MMidiPartEvent");
    ASSERT_NE(read, nullptr);
    CmLinkedList* lanes = getPartLanes(read);
    EXPECT_EQ(lanesOf(lanes), (std::vector<Lane>{{60, 0, 0}, {80, 6, 7}, {100, 3, 0}}));
    lanes->release();
    // The lanes live in the part's attributes, so cloning the event has to bring them along
    // without a step of its own.
    auto* copy = static_cast<MEvent*>(read->clone());
    lanes = getPartLanes(copy);
    EXPECT_EQ(lanesOf(lanes).size(), 3u);
    lanes->release();
    copy->release();
    read->release();
    // None stored, none given; none removes the list.
    EXPECT_EQ(getPartLanes(nullptr), nullptr);
    // Passing no list removes the attribute, so the part answers with null afterwards and not with
    // an empty list.
    setPartLanes(part, nullptr);
    EXPECT_EQ(getPartLanes(part), nullptr);
    part->release();
}

TEST(ControllerLaneDef, StoredListsAreHeldToSixtyFourLanesAndAnUnreadableOneIsOneVelocityLane)
{
    // One below, at and one above kMaxLanes: 63 and 64 lanes are all kept, and 65 lose one.
    for (int32_t count : {63, 64, 65}) {
        CmLinkedList* many = newLaneList();
        for (int32_t i = 0; i < count; ++i)
            many->add(new TControllerLaneDef(50, 1, 0));
        CmLinkedList* copy = copyLaneList(many);
        EXPECT_EQ(copy->getCount(), std::min(count, 64)) << count;
        copy->release();
        many->release();
    }
    CmLinkedList* mixed = listOf({{60, 2, 0}});
    // A single foreign item spoils the whole list. The good lane of height 60 is not kept either;
    // the result is one Velocity lane of height 0.
    mixed->add(new CmString("not a lane"));
    CmLinkedList* copy = copyLaneList(mixed);
    EXPECT_EQ(lanesOf(copy), (std::vector<Lane>{{0, 0, 0}}));
    copy->release();
    mixed->release();
    CmString notAList("lanes");
    copy = copyLaneList(&notAList);
    EXPECT_EQ(lanesOf(copy), (std::vector<Lane>{{0, 0, 0}}));
    copy->release();
    // Empty and unreadable must stay apart: an empty list is a valid choice of no lanes and gets
    // no Velocity lane in its place.
    CmLinkedList* empty = newLaneList();
    copy = copyLaneList(empty);
    EXPECT_EQ(copy->getCount(), 0) << "an empty list stays empty: no lane";
    copy->release();
    empty->release();
}

TEST(ControllerLaneDef, TheLayoutListsRoundTripAndMissingEntriesKeepTheirDefaults)
{
    CmLinkedList* two = listOf({{60, 0, 0}, {90, 6, 7}});
    FAttributes layout;
    writeLayoutLanes(layout, *two);
    two->release();
    EXPECT_EQ(layout.getInt(TControllerLaneDef::kCountKey), 2);
    std::vector<int64_t> heights;
    // This runs the height list to its end, yet the read below still has to find 60 and 90 from
    // the start.
    for (int64_t v = 0; layout.getNextInt(TControllerLaneDef::kHeightKey, v);)
        heights.push_back(v);
    EXPECT_EQ(heights, (std::vector<int64_t>{60, 90}));
    CmLinkedList* read = readLayoutLanes(layout);
    EXPECT_EQ(lanesOf(read), (std::vector<Lane>{{60, 0, 0}, {90, 6, 7}}));
    read->release();
    // The lists were rewound: a second read finds the same.
    read = readLayoutLanes(layout);
    EXPECT_EQ(lanesOf(read).size(), 2u);
    read->release();

    // The count asks for three lanes but the lists are shorter. Lane one is 70, 6 and 300 held to
    // 127. Lane two has no height, and its kind 9 becomes 0. Lane three has no entries at all and
    // is Velocity, not the default kind of -1.
    FAttributes shortLayout;
    shortLayout.setInt(TControllerLaneDef::kCountKey, 3);
    shortLayout.appendInt(TControllerLaneDef::kHeightKey, 70);
    shortLayout.appendInt(TControllerLaneDef::kViewModeKey, 6);
    shortLayout.appendInt(TControllerLaneDef::kViewModeKey, 9);
    shortLayout.appendInt(TControllerLaneDef::kControllerKey, 300);
    read = readLayoutLanes(shortLayout);
    EXPECT_EQ(lanesOf(read), (std::vector<Lane>{{70, 6, 127}, {0, 0, 0}, {0, 0, 0}}));
    read->release();

    FAttributes none;
    EXPECT_EQ(readLayoutLanes(none), nullptr);
    // Without a count the answer is null, but a count of -1 or 0 gives an empty list. 1 << 40 has
    // its low 32 bits all zero, so the limit has to be applied before the count is narrowed;
    // otherwise it would give no lanes instead of 64.
    for (int64_t count : {int64_t(-1), int64_t(0), int64_t(64), int64_t(65), int64_t(1) << 40}) {
        FAttributes counted;
        counted.setInt(TControllerLaneDef::kCountKey, count);
        read = readLayoutLanes(counted);
        EXPECT_EQ(read->getCount(), count < 0 ? 0 : std::min<int64_t>(count, 64)) << count;
        read->release();
    }
}

// The fuzz target's reader over a stored list and a stored layout record, whole and cut
// at every length: each gives its lanes whole, and no cut gives a lane out of range.
TEST(ControllerLaneDef, StoredListsAndLayoutsReadWholeAndCutShort)
{
    // Two lanes are out of range on purpose and are stored that way. Reading has to turn 5000 into
    // 4096, kind 9 into 0 and controller 300 into 127, or readControllerLanes traps.
    CmLinkedList* list = listOf({{60, 0, 0}, {5000, 6, 7}, {100, 9, 300}});
    std::vector<uint8_t> listBytes = storeObject(list);
    auto* layout = new FAttributes;
    writeLayoutLanes(*layout, *list);
    std::vector<uint8_t> layoutBytes = storeObject(layout);
    layout->release();
    list->release();
    ASSERT_FALSE(listBytes.empty());
    ASSERT_FALSE(layoutBytes.empty());
    // The reader takes the first byte as the choice of root: even for a lane list, odd for a
    // layout record.
    listBytes.insert(listBytes.begin(), 0);
    layoutBytes.insert(layoutBytes.begin(), 1);
    EXPECT_EQ(fuzzing::readControllerLanes(listBytes.data(), listBytes.size()), 3);
    EXPECT_EQ(fuzzing::readControllerLanes(layoutBytes.data(), layoutBytes.size()), 3);
    for (const std::vector<uint8_t>* bytes : {&listBytes, &layoutBytes})
        for (size_t cut = 0; cut < bytes->size(); ++cut)
            EXPECT_LE(fuzzing::readControllerLanes(bytes->data(), cut), 3) << cut;
}

// A layout record whose object list refers back to the record itself (found by fuzzing):
// the reference is left out, so the record does not keep itself alive.
TEST(ControllerLaneDef, ALayoutThatRefersToItselfReadsWithoutKeepingItselfAlive)
{
    std::ifstream in(std::string(LUMETRA_MIDI_TEST_DATA) + "/lanes-self-reference.bin", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that did not open gives no bytes, and the reader's -1 would then pass the check
    // below, so the size is checked first.
    ASSERT_GT(bytes.size(), 100u);
    EXPECT_LE(fuzzing::readControllerLanes(bytes.data(), bytes.size()), TControllerLaneDef::kMaxLanes);
}

}} // namespace
} // namespace lumetra
