// The effect editor windows in window layouts: the slot a layout names is checked against the
// manager's ranges at every bound, a saved editor stores its slot and comes back from the
// attributes and from the stream's four integers, and a slot without an effect opens nothing.
#include <gtest/gtest.h>

#include <string>

#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/UWindowManager.h"
#include "ui/windows/tests/WindowTestSupport.h"
#include "zovhost/editors/ZOVFXEditorFactory.h"
#include "zovhost/editors/tests/SeenFixtures.h"
#include "zovhost/plugins/AFxManager.h"
#include "zovhost/plugins/ANEffect.h"
#include "zovhost/plugins/tests/fixtures/FixtureEffect.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

class EditorFactoryTest : public testing::WindowTest {
protected:
    EditorFactoryTest()
    {
        manager = AFxManager::get();
        plain = manager->findPlugIn("Plain", 0);
    }

    // The layout's stream form: four big-endian integers, then the window's state.
    static FMemoryStream* layout(int32_t unused, int32_t channel, int32_t slot, int32_t kind)
    {
        auto* stream = new FMemoryStream();
        for (int32_t v : {unused, channel, slot, kind})
            stream->writeInt32(v);
        stream->rewind();
        return stream;
    }

    testing::BuiltInPlugIns plugins;
    AFxManager* manager = nullptr;
    int32_t plain = -1;
};

TEST_F(EditorFactoryTest, SlotsAreCheckedAgainstTheManagersRangesAtEveryBound)
{
    struct Case {
        int32_t kind, channel, slot;
        bool slotExists;
    };
    const Case cases[] = {
        {0, -1, 0, true},  {0, -1, 3, true},         {0, -1, 4, false},        {0, -1, -1, false}, // sends
        {1, -1, 1, true},  {1, -1, 2, false},        {1, -1, -1, false},                           // masters
        {4, -1, 1, true},  {4, -1, 2, false},        {4, -1, -1, false},                           // instruments
        {2, 0, 0, true},   {2, 351, 1, true},        {2, 352, 0, false},       {2, -1, 0, false},  // inserts
        {2, 0, 2, false},  {2, 0, -1, false},        {3, 0, 0, false},         {5, 0, 0, false},   // other kinds
        {-1, 0, 0, false}, {INT32_MAX, 0, 0, false}, {0, 0, INT32_MIN, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.channel) + " " + std::to_string(c.slot));
        EXPECT_EQ(ZOVFXEditorFactory::isSlot(c.kind, c.channel, c.slot), c.slotExists);
        // A stored layout naming the slot opens nothing: every slot is empty.
        FMemoryStream* stream = layout(7, c.channel, c.slot, c.kind);
        EXPECT_EQ(ZOVFXEditorFactory::instance()->restoreWindowFromStream(*stream, nullptr), nullptr);
        stream->release();
    }
    // A stream shorter than the four integers opens nothing.
    auto* shortStream = new FMemoryStream();
    for (int32_t v : {0, -1, 1})
        shortStream->writeInt32(v);
    shortStream->rewind();
    EXPECT_EQ(ZOVFXEditorFactory::instance()->restoreWindowFromStream(*shortStream, nullptr), nullptr);
    shortStream->release();
}

TEST_F(EditorFactoryTest, AMasterEditorIsSavedAndReopenedFromItsAttributesAndFromTheStream)
{
    ASSERT_GE(plain, 0);
    ASSERT_EQ(manager->setMasterEffect(1, plain), 1);
    ASSERT_EQ(manager->setSendEffect(2, plain), 1);
    ZOVFXEditorFactory* factory = ZOVFXEditorFactory::instance();
    EXPECT_STREQ(factory->getFactoryId(), "ZOVFXEditor");
    EXPECT_EQ(UWindowManager::getInstance()->findFactoryById("ZOVFXEditor"), factory);

    UWindow* window = ZOVFXEditorFactory::openEditorOf(1, -1, 1);
    ASSERT_NE(window, nullptr);
    run();
    EXPECT_TRUE(factory->isFactoryOf(window));
    EXPECT_EQ(ZOVFXEditorFactory::effectOf(window), manager->getEffect(1, -1, 1));
    auto* record = new FAttributes();
    ASSERT_TRUE(factory->saveWindowAttributes(window, *record, nullptr));
    EXPECT_EQ(record->getInt("FxType"), 1);
    EXPECT_EQ(record->getInt("Index"), 1);
    EXPECT_EQ(record->getInt("Channel"), manager->getEffect(1, -1, 1)->getChannel());
    // Asked again while it is open: the same window.
    EXPECT_EQ(ZOVFXEditorFactory::openEditorOf(1, -1, 1), window);
    window->close();
    run();
    EXPECT_EQ(manager->getEffect(1, -1, 1)->getEditorPane(), nullptr);

    UWindow* back = factory->restoreWindowFromAttributes(*record, nullptr);
    ASSERT_NE(back, nullptr);
    run();
    EXPECT_TRUE(back->isShown());
    EXPECT_EQ(ZOVFXEditorFactory::effectOf(back), manager->getEffect(1, -1, 1));
    back->close();
    run();
    record->release();

    // The stream form names send slot 2; the master slot's editor stays closed.
    FMemoryStream* stream = layout(0, -1, 2, 0);
    UWindow* fromStream = factory->restoreWindowFromStream(*stream, nullptr);
    stream->release();
    ASSERT_NE(fromStream, nullptr);
    run();
    EXPECT_EQ(ZOVFXEditorFactory::effectOf(fromStream), manager->getEffect(0, -1, 2));
    EXPECT_EQ(manager->getEffect(1, -1, 1)->getEditorPane(), nullptr);
    fromStream->close();
    run();

    // Other windows are not this factory's and are not saved by it.
    auto* other = open<testing::UDocWindow>(URect(40, 40, 300, 200), "other");
    EXPECT_FALSE(factory->isFactoryOf(other));
    auto* none = new FAttributes();
    EXPECT_FALSE(factory->saveWindowAttributes(other, *none, nullptr));
    none->release();
    other->close();
    run();
    EXPECT_EQ(manager->setMasterEffect(1, -1), 1);
    EXPECT_EQ(manager->setSendEffect(2, -1), 1);
}

}} // namespace
} // namespace lumetra
