// The video cache's hooks and its size preference: registered under the event display's
// video folder, its callback both ways, one cache from start-up to shut-down.
#include "project/tracks/video/VideoCache.h"

#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"
#include "foundation/object/FInitializer.h"
#include "framework/GPreference.h"
#include "framework/preferences/GPreferenceManager.h"
#include "ui/controls/UValue.h"

#include <gtest/gtest.h>

#include <string>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

class VideoCacheTest : public ::testing::Test {
protected:
    VideoCacheTest() { VideoCache::resetForTesting(); }
    ~VideoCacheTest() override
    {
        VideoCache::resetForTesting();
        GPreferenceManager::resetForTesting();
    }
};

TEST_F(VideoCacheTest, CallbackCopiesInBothDirections)
{
    EXPECT_EQ(VideoCache::getCacheSize(), 1);
    UIntValue value(VideoCache::kMinSize, VideoCache::kMaxSize);
    struct Case {
        int32_t set;
        int32_t expected; // what the value holds after the round trip
    };
    // The bounds, one inside each and one outside (the value limits what it takes).
    const Case cases[] = {{3, 3}, {4, 4}, {2, 3}, {128, 128}, {127, 127}, {129, 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        value.setValue(c.set);
        VideoCache::cacheSizeChanged(&value, 1);
        EXPECT_EQ(VideoCache::getCacheSize(), c.expected);
        UIntValue shown(VideoCache::kMinSize, VideoCache::kMaxSize);
        VideoCache::cacheSizeChanged(&shown, 0);
        EXPECT_EQ(shown.getValue(), c.expected);
    }
    VideoCache::cacheSizeChanged(nullptr, 1); // nothing to read: nothing changes
    EXPECT_EQ(VideoCache::getCacheSize(), 128);
}

TEST_F(VideoCacheTest, StartUpRegistersThePreferenceAndMakesOneCache)
{
    // Without a preference manager the cache is made all the same.
    GPreferenceManager::resetForTesting();
    ASSERT_TRUE(VideoCache::startUp());
    VideoCache* first = VideoCache::getInstance();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(VideoCache::startUp());
    EXPECT_EQ(VideoCache::getInstance(), first) << "one cache for the run";
    EXPECT_TRUE(VideoCache::shutDown());
    EXPECT_EQ(VideoCache::getInstance(), nullptr);
    EXPECT_TRUE(VideoCache::shutDown()) << "nothing left to destroy";

    GPreferenceManager* manager = GPreferenceManager::createInstance();
    ASSERT_TRUE(VideoCache::startUp());
    const char* path[] = {"Event Display", "Video", "Video Cache Size", nullptr};
    auto* preference = dynamic_cast<GPreferenceValue*>(manager->getPreference(path));
    ASSERT_NE(preference, nullptr);
    EXPECT_EQ(preference->getKind(), 3);
    EXPECT_STREQ(preference->getUnit().text(), "MB");
    EXPECT_STREQ(preference->getSection().text(), "VideoCache");
    EXPECT_STREQ(preference->getKey().text(), "Cache Size");
    EXPECT_STREQ(preference->getDescription().text(), "Video");
    ASSERT_NE(preference->getValue(), nullptr);
    EXPECT_EQ(preference->getValue()->getMin(), 3);
    EXPECT_EQ(preference->getValue()->getMax(), 128);

    // Both hooks are listed under the class's name.
    bool started = false;
    for (int32_t i = 0; i < FInitializer::getHookCount(); ++i)
        started = started || std::string(FInitializer::getHook(i)->getName()) == "VideoCache";
    bool stopped = false;
    for (int32_t i = 0; i < FTerminator::getHookCount(); ++i)
        stopped = stopped || std::string(FTerminator::getHook(i)->getName()) == "VideoCache";
    EXPECT_TRUE(started);
    EXPECT_TRUE(stopped);

    const FClass* record = FClassRegistry::getRegistry().findClass("VideoCache");
    ASSERT_NE(record, nullptr);
    CmObject* made = record->createInstance();
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, VideoCache::getInstance()) << "made by name, it takes no process-wide role";
    made->release();
    manager->release();
}

TEST(VideoImage, LastReleaseDestroysIt)
{
    auto* image = new VideoImage;
    image->retain();
    EXPECT_EQ(image->getRetainCount(), 2);
    image->release();
    EXPECT_EQ(image->getRetainCount(), 1);
    image->release(); // the sanitizer tree reports a leak if this did not destroy it
}

}} // namespace
} // namespace lumetra
