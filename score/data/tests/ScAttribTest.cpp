// Score records, their collection and the commands that change them: the stored forms
// against hand-written big-endian fixtures, damaged input refused, unit conversions at
// and around the unit size, and the references each holder keeps.
#include "foundation/object/FClass.h"
#include "model/MDataNode.h"
#include "midi/data/MMidiPart.h"
#include "score/data/MScoreEvent.h"
#include "score/data/ScAttrib.h"
#include "score/data/ScAttribCommands.h"
#include "score/data/ScTextAttrib.h"
#include "score/data/tests/ScoreDataTestSupport.h"

#include <gtest/gtest.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace test;

// Relative units are value * 16 / size and page units value * size / 16. At size 32 a value of 8
// becomes 4 or 16; at size 15 a value of 15 becomes 16 or 225 / 16 = 14.0625.
TEST(ScCoordTest, ConvertsBetweenPageAndRelativeUnits)
{
    struct Case {
        float value;
        int16_t size;
        float relative;
        float absolute;
    };
    // S = 16 converts nothing; 15 and 17 (one either side) do.
    const Case cases[] = {{8.0f, 32, 4.0f, 16.0f}, {4.0f, 32, 2.0f, 8.0f}, {10.0f, 16, 10.0f, 10.0f},
                          {15.0f, 15, 16.0f, 14.0625f}, {17.0f, 17, 16.0f, 18.0625f}, {10.0f, 8, 20.0f, 5.0f}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(ScCoord::scaleToRelative(c.value, c.size), c.relative) << c.value << " at " << c.size;
        EXPECT_FLOAT_EQ(ScCoord::scaleToAbsolute(c.value, c.size), c.absolute) << c.value << " at " << c.size;
    }
    ScCoord coord;
    EXPECT_EQ(coord.flags, ScCoord::kAutoVertical);
    // The size stands between x and y in the arguments. At size 8 both double: 10 becomes 20 and
    // -4 becomes -8.
    coord.setRelative(10.0f, 8, -4.0f);
    EXPECT_FLOAT_EQ(coord.x, 20.0f);
    EXPECT_FLOAT_EQ(coord.y, -8.0f);
    // A move in page units on a staff of size 8 moves twice as far in relative units.
    coord.offsetAbsolute(1.0f, 8, 2.0f);
    EXPECT_FLOAT_EQ(coord.x, 22.0f);
    EXPECT_FLOAT_EQ(coord.y, -4.0f);
    ScCoord shown;
    // With false as the last argument the copy goes to page units: size 32 doubles 22 to 44 and -4
    // to -8.
    shown.copyScaled(coord, 32, false);
    EXPECT_FLOAT_EQ(shown.x, 44.0f);
    EXPECT_FLOAT_EQ(shown.y, -8.0f);
    // A staff without a size leaves values as they are instead of making them infinite.
    EXPECT_FLOAT_EQ(ScCoord::scaleToRelative(5.0f, 0), 5.0f);
}

// Twelve bytes, highest byte first. The size is a signed byte, so 0xFD is -3, but the glyph is
// unsigned: 0xC8 must come back as 200 and not as -56.
Bytes coordAttribFixture()
{
    Bytes b;
    put32(b, 0x3FC00000); // x 1.5
    put32(b, 0xC0000000); // y -2.0
    put16(b, 0x0000);     // flags: placed by hand
    put8(b, 0xFD);        // size -3
    put8(b, 0xC8);        // glyph 200
    return b;
}

TEST(ScCoordAttribTest, BothFormsMatchTheFixturesAndReadBackEqual)
{
    // The arguments run x, flags, size, glyph, y: the vertical position comes last, unlike in the
    // stored forms, where it follows x.
    ScCoordAttrib mark(1.5f, 0, -3, 200, -2.0f);
    EXPECT_EQ(mark.getKind(), 24);
    EXPECT_EQ(contentsOf(mark), coordAttribFixture());
    ScCoordAttrib back;
    ASSERT_TRUE(readContents(back, coordAttribFixture()));
    EXPECT_EQ(back.coord, mark.coord);
    EXPECT_EQ(back.size, -3);
    EXPECT_EQ(back.glyph, 200);
    EXPECT_EQ(contentsOf(back), coordAttribFixture());

    const std::string tree = "<t>\n"
                             "   <rootObjects>\n"
                             "      <root name=\"r\">\n"
                             "         <float name=\"x\" value=\"1.5\"/>\n"
                             "         <float name=\"y\" value=\"-2\"/>\n"
                             "         <int name=\"Flags\" value=\"0\"/>\n"
                             "         <int name=\"Size\" value=\"-3\"/>\n"
                             "         <int name=\"Glyph\" value=\"200\"/>\n"
                             "      </root>\n"
                             "   </rootObjects>\n"
                             "\n"
                             "</t>\n";
    EXPECT_EQ(treeOf(mark), tree);
    ScCoordAttrib fromTree;
    ASSERT_TRUE(readTree(fromTree, tree));
    // Equality is checked by writing the restored record again, which covers the fields without
    // naming them.
    EXPECT_EQ(treeOf(fromTree), tree);
}

TEST(ScCoordAttribTest, ATruncatedRecordIsRefusedAndChangesNothing)
{
    const Bytes whole = coordAttribFixture();
    // Lengths 0 to 11 break the record at each possible place; at 11 just the glyph is missing.
    // The first field, x, and the last, the glyph, are checked because a reader that stored values
    // as it went would already have changed x.
    for (size_t length = 0; length < whole.size(); ++length) {
        ScCoordAttrib mark(7.0f, 1, 5, 9, 8.0f);
        EXPECT_FALSE(readContents(mark, Bytes(whole.begin(), whole.begin() + long(length)))) << length;
        EXPECT_FLOAT_EQ(mark.coord.x, 7.0f);
        EXPECT_EQ(mark.glyph, 9);
    }
}

// The tree form is tolerant where the binary form is strict: a single key is enough for success,
// and the other fields keep the values the record had.
TEST(ScCoordAttribTest, AMissingKeyLeavesItsField)
{
    ScCoordAttrib mark(7.0f, 1, 5, 9, 8.0f);
    ASSERT_TRUE(readTree(mark, "<t><rootObjects><root name=\"r\"><int name=\"Glyph\" value=\"3\"/></root>"
                               "</rootObjects></t>"));
    EXPECT_EQ(mark.glyph, 3);
    EXPECT_FLOAT_EQ(mark.coord.x, 7.0f);
    EXPECT_EQ(mark.size, 5);
}

// Kind 3 is the text record, 24 the mark and 22 a chord, which is not in the collection. Asking
// for -1 gives the first record added, whatever its kind.
TEST(CmAttribCollectionTest, FindsByKindAndTheFirstRecordForMinusOne)
{
    CmAttribCollection collection;
    EXPECT_EQ(collection.getOwnershipMode(), CmContainer::kModeShared);
    EXPECT_EQ(collection.findByKind(-1), nullptr);
    auto* text = new ScTextAttrib();
    auto* mark = new ScCoordAttrib();
    collection.add(text);
    collection.add(mark);
    // One reference is the test's from new, the other the collection's. Adding therefore does not
    // take over the caller's reference, and the test still has to release its own.
    EXPECT_EQ(text->getRetainCount(), 2);
    EXPECT_EQ(collection.findByKind(-1), text);
    EXPECT_EQ(collection.findByKind(24), mark);
    EXPECT_EQ(collection.findByKind(3), text);
    EXPECT_EQ(collection.findByKind(22), nullptr);
    // Only score records enter.
    auto* other = new CmArray();
    // A refused object stays entirely with the caller, who releases it.
    EXPECT_FALSE(collection.add(other));
    other->release();
    collection.remove(text);
    EXPECT_EQ(text->getRetainCount(), 1);
    text->release();
    mark->release();
}

// An empty collection is ten bytes: a 4-byte growth step, a 2-byte ownership mode and a 4-byte
// count.
TEST(CmAttribCollectionTest, TheStoredArrayIsFourTwoSharedAndRefusesDamage)
{
    CmAttribCollection empty;
    Bytes fixture;
    put32(fixture, 2); // growth step
    put16(fixture, 2); // shared
    put32(fixture, 0); // no records
    EXPECT_EQ(contentsOf(empty), fixture);
    CmAttribCollection back;
    EXPECT_TRUE(readContents(back, fixture));
    EXPECT_EQ(back.getGrowthStep(), 2);

    struct Damage {
        const char* what;
        uint32_t step;
        uint16_t mode;
        uint32_t count;
    };
    // Each row changes one value of the valid header 2, 2, 0, so the refusal can be traced to that
    // value. The count is read as signed, which makes 0xFFFFFFFF -1. No record bytes follow, so a
    // count of 1 already promises more than there is.
    const Damage damages[] = {{"mode 3", 2, 3, 0},
                              {"a negative count", 2, 2, 0xFFFFFFFF},
                              {"more records than bytes", 2, 2, 1},
                              {"a step beyond any array's", 0x10001, 2, 0},
                              {"a count beyond the limit", 2, 2, 4097}};
    for (const Damage& d : damages) {
        Bytes bytes;
        put32(bytes, d.step);
        put16(bytes, d.mode);
        put32(bytes, d.count);
        CmAttribCollection damaged;
        EXPECT_FALSE(readContents(damaged, bytes)) << d.what;
    }
}

// The text goes in before the mark, and that order must survive storage, because a lookup with -1
// returns the first record.
TEST(CmAttribCollectionTest, AnEventKeepsItsRecordsThroughBothArchives)
{
    auto* event = new MScoreEvent();
    event->setKind(MScoreEvent::kText);
    auto* text = new ScTextAttrib();
    text->style.text = CmStr("Allegro");
    setScoreAttributes(event, text);
    auto* mark = new ScCoordAttrib(2.0f, 0, 4, 17, 3.0f);
    setScoreAttributes(event, mark);
    // The event's collection holds its own references, so the test can give up both records here
    // and still store them through the event.
    text->release();
    mark->release();

    FMemoryStream stream;
    {
        FBinaryArchive archive(&stream, true);
        ASSERT_TRUE(archive.writeObject(event, true));
    }
    // The bytes are copied once the writing archive has gone out of scope, and the second stream
    // reads from that copy.
    Bytes bytes(stream.getBuffer(), stream.getBuffer() + stream.getSize());
    FMemoryStream in(bytes.data(), int64_t(bytes.size()));
    CmObject* read = nullptr;
    {
        FBinaryArchive archive(&in, false);
        read = archive.readObject("MScoreEvent", true);
    }
    ASSERT_NE(read, nullptr);
    auto* back = static_cast<MScoreEvent*>(read);
    // The dynamic casts check that reading rebuilt the right classes, not just records that answer
    // to the right kind.
    auto* backText = dynamic_cast<ScTextAttrib*>(getScoreAttributes(back, 3));
    auto* backMark = dynamic_cast<ScCoordAttrib*>(getScoreAttributes(back, 24));
    ASSERT_NE(backText, nullptr);
    ASSERT_NE(backMark, nullptr);
    EXPECT_STREQ(backText->style.text.text(), "Allegro");
    EXPECT_EQ(backMark->glyph, 17);
    EXPECT_EQ(getScoreAttributes(back, -1), backText);

    const std::string tree = treeOf(*event);
    auto* fromTree = new MScoreEvent();
    ASSERT_TRUE(readTree(*fromTree, tree)) << tree;
    auto* treeText = dynamic_cast<ScTextAttrib*>(getScoreAttributes(fromTree, 3));
    ASSERT_NE(treeText, nullptr) << tree;
    EXPECT_STREQ(treeText->style.text.text(), "Allegro");
    ASSERT_NE(dynamic_cast<ScCoordAttrib*>(getScoreAttributes(fromTree, 24)), nullptr);
    fromTree->release();
    back->release();
    event->release();
}

// A part's node holding one score event, for the commands.
struct CommandScene : ::testing::Test {
    MMidiPart* node = new MMidiPart();
    MScoreEvent* event = new MScoreEvent();
    // The node takes over the event, so the destructor releases the node alone and the tests never
    // release the event themselves.
    CommandScene() { node->addEvent(event); }
    ~CommandScene() override { node->release(); }
};

TEST_F(CommandScene, AddingMakesTheCollectionAndUndoLeavesItEmpty)
{
    auto* mark = new ScCoordAttrib();
    auto* add = new MAddData(event, node, mark);
    // With false the lookup does not create a collection, so null shows that building the command
    // has not touched the event yet.
    EXPECT_EQ(scoreAttributesOf(event, false), nullptr);
    add->execute();
    CmAttribCollection* collection = scoreAttributesOf(event, false);
    ASSERT_NE(collection, nullptr);
    EXPECT_EQ(collection->findByKind(24), mark);
    add->undo();
    // Undo takes the record out but leaves the collection made by execute in place: the same
    // pointer, now empty.
    ASSERT_EQ(scoreAttributesOf(event, false), collection);
    EXPECT_TRUE(collection->isEmpty());

    // A clone holds its own references: each holder releases only what it holds.
    const int32_t held = mark->getRetainCount();
    auto* copy = static_cast<MAddData*>(add->clone());
    EXPECT_EQ(mark->getRetainCount(), held + 1);
    copy->release();
    EXPECT_EQ(mark->getRetainCount(), held);
    add->release();
    EXPECT_EQ(mark->getRetainCount(), held - 1);
    mark->release();
}

TEST_F(CommandScene, RemovingTakesTheRecordOutAndUndoPutsItBack)
{
    auto* mark = new ScCoordAttrib();
    setScoreAttributes(event, mark);
    auto* remove = new MRemoveData(event, node, mark);
    remove->execute();
    EXPECT_EQ(getScoreAttributes(event, 24), nullptr);
    remove->undo();
    // Undo puts back the very same object, not a copy, so pointers held elsewhere still match.
    EXPECT_EQ(getScoreAttributes(event, 24), mark);
    remove->release();
    mark->release();
}

TEST_F(CommandScene, ReplacingTwiceLeavesTheFirstRecord)
{
    auto* first = new ScTextAttrib();
    auto* second = new ScTextAttrib();
    setScoreAttributes(event, first);
    // The new record comes before the old one in the arguments.
    auto* replace = new MReplaceData(event, node, second, first);
    for (int round = 0; round < 2; ++round) {
        replace->execute();
        EXPECT_EQ(getScoreAttributes(event, 3), second) << round;
        // Executing swaps the command's two records, so its new data is now the one just taken
        // out. Undo is then the same swap again, and the second round shows that the command
        // returns to its starting state.
        EXPECT_EQ(replace->getNewData(), first);
        replace->undo();
        EXPECT_EQ(getScoreAttributes(event, 3), first) << round;
        // A count of one shows that the record was replaced and not added beside the other.
        EXPECT_EQ(scoreAttributesOf(event, false)->getCount(), 1);
    }
    replace->release();
    first->release();
    second->release();
}

// The command and the event trade values: whichever object is not stored in the event is held by
// the command. Here the event starts with nothing, so after execute the command holds null.
TEST_F(CommandScene, SettingAnAbsentIdStoresItAndUndoRemovesIt)
{
    constexpr uint32_t id = eventAttributeId("Test");
    auto* object = new ScTextAttrib();
    auto* set = new MSetShared(event, node, object, id);
    set->execute();
    EXPECT_EQ(event->getAttributes().getObject(id), object);
    EXPECT_EQ(set->getObject(), nullptr);
    set->undo();
    EXPECT_EQ(event->getAttributes().getObject(id), nullptr);
    EXPECT_EQ(set->getObject(), object);
    // Execute and undo are the same exchange: once more stores it again.
    set->execute();
    EXPECT_EQ(event->getAttributes().getObject(id), object);
    // One reference is the test's and one the event's. The command holds null at this point and
    // therefore keeps none.
    EXPECT_EQ(object->getRetainCount(), 2);
    set->release();
    object->release();
}

TEST_F(CommandScene, AStaffParameterSetTwiceIsAsItWasBefore)
{
    constexpr uint32_t id = eventAttributeId("Sfsz");
    auto* record = new ScTextAttrib();
    // The two rounds cover an id that is absent and one that already has a value; undo must
    // restore nothing in the first and the same object in the second.
    for (bool present : {false, true}) {
        SCOPED_TRACE(present);
        auto* before = new ScTextAttrib();
        if (present)
            event->getAttributes().setObject(id, before, CmContainer::kModeShared);
        auto* set = new MSetStaffParam(event, record, id);
        set->execute();
        EXPECT_EQ(event->getAttributes().getObject(id), record);
        // After execute the command holds what the event had before, which is what undo will put
        // back.
        EXPECT_EQ(set->getValue(), present ? before : nullptr);
        set->undo();
        EXPECT_EQ(event->getAttributes().getObject(id), present ? before : nullptr);
        EXPECT_EQ(set->getValue(), record);
        set->redo();
        EXPECT_EQ(event->getAttributes().getObject(id), record);

        // A clone holds its own references to the owner and the value.
        const int32_t ownerHeld = event->getRetainCount();
        auto* copy = static_cast<MSetStaffParam*>(set->clone());
        EXPECT_EQ(event->getRetainCount(), ownerHeld + 1);
        copy->release();
        EXPECT_EQ(event->getRetainCount(), ownerHeld);
        // Undoing and then removing the id clears the event, so the second round starts without a
        // leftover from the first. The shared record is used in both rounds and released only at
        // the end of the test.
        set->undo();
        set->release();
        event->getAttributes().remove(id);
        before->release();
    }
    // No value removes the id; the second run puts it back. Each run tells the open score
    // views, and one that has left hears nothing.
    event->getAttributes().setObject(id, record, CmContainer::kModeShared);
    // A null value is exchanged like any other: the first run moves the record into the command
    // and leaves the id empty, the second moves it back.
    auto* remove = new MSetStaffParam(event, nullptr, id);
    auto* gone = new ScoreViewListener;
    {
        ScoreViewListener view;
        remove->execute();
        EXPECT_EQ(event->getAttributes().getObject(id), nullptr);
        // This listener existed during the first run and is deleted before the second. If its
        // destructor left it registered, the next notification would reach freed memory.
        delete gone;
        remove->execute();
        EXPECT_EQ(event->getAttributes().getObject(id), record);
        // The remaining view hears one message per run, with the same text whether the run removed
        // the value or restored it.
        EXPECT_EQ(view.heard, (std::vector<std::string>{"staff undo", "staff undo"}));
    }
    // With no owner there is nothing to exchange with, so execute must return without using the
    // null pointer and without telling the views.
    auto* ownerless = new MSetStaffParam(nullptr, nullptr, id);
    {
        ScoreViewListener view;
        ownerless->execute();
        EXPECT_TRUE(view.heard.empty()) << "a command without an owner changes nothing";
    }
    ownerless->release();
    remove->release();
    record->release();
}

// Nodes and events go into separate lists, in that order of arguments, so the caller can tell what
// a command touches without knowing its class.
TEST_F(CommandScene, ACommandNamesItsNodeAndEvent)
{
    auto* mark = new ScCoordAttrib();
    auto* add = new MAddData(event, node, mark);
    CmLinkedList nodes, events;
    add->collectObjects(&nodes, &events);
    EXPECT_EQ(nodes.at(0), node);
    EXPECT_EQ(events.at(0), event);
    add->release();
    mark->release();
}

}} // namespace
} // namespace lumetra
