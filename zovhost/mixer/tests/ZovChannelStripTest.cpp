// The ZOV channel strip over the program's skin: built from its template (or "ZOVChannelStrip"
// without one), built again in place with its number when the channel's stereo switch or panner
// changes, deaf to a replaced channel's switches, and the mixer view and routes list.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/messaging/FDependencies.h"
#include "foundation/object/FClassRegistry.h"
#include "mixer/model/PMixerDevice.h"
#include "persistence/files/FPath.h"
#include "ui/controls/UDecor.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/tests/WindowTestSupport.h"
#include "zovhost/mixer/ZOVChannelStrip.h"
#include "zovhost/mixer/tests/ZovChannelTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The values' deferred changes, as the idle loop delivers them.
void deliver() { FDependencies::getTable().flushDeferred(nullptr); }

// Holds two channels that are handed to one device, which the destructor body releases. The engine
// is declared before the channels, so it is constructed ahead of them, and it is still alive while
// that body runs, because members are destroyed only afterwards.
class ZovChannelStripTest : public WindowTest {
protected:
    ZovChannelStripTest()
    {
        ChannelGainTable::resetForTesting();
        // The result is only stored here, since a fatal gtest assertion cannot be used in a
        // constructor. The tests that need the skin assert the flag first and print the loader's
        // error text.
        skinLoaded = UIWizard::instance().loadSkinFile(FNPath(LUMETRA_DEFAULT_SKIN_XML, kPathFile));
        device = new PMixerDevice("Mixer");
        for (ZOVChannel* c : channels)
            device->insertChannelSorted(c);
    }
    ~ZovChannelStripTest() override
    {
        // The device goes first, while the gain table still holds the state the test left; the
        // reset then clears it for the next test.
        device->release();
        ChannelGainTable::resetForTesting();
    }
    LogEngine engine;
    bool skinLoaded = false;
    PMixerDevice* device = nullptr;
    ZOVChannel* channels[2] = {new ZOVChannel("Guitar", nullptr, 0, false), new ZOVChannel("Keys", nullptr, 2, true)};
};

TEST_F(ZovChannelStripTest, TheStripBuildsItsTemplateOrTheDefaultName)
{
    ASSERT_TRUE(skinLoaded) << UIWizard::instance().getErrorText();
    struct Case {
        const char* given;
        const char* used;
        int32_t width; // of the skin's template; 0 where the skin has none
    };
    // The first two rows name templates the skin has, so the strip takes their widths of 64 and
    // 96. Null and the empty string both fall back to the default name, for which this skin has no
    // template: the strip is still made and named after its channel, but with width 0 and no
    // channel view.
    for (const Case& c :
         {Case{"ZOVChannelView", "ZOVChannelView", 64}, Case{"ZOVChannelViewNormal", "ZOVChannelViewNormal", 96},
          Case{nullptr, "ZOVChannelStrip", 0}, Case{"", "ZOVChannelStrip", 0}}) {
        SCOPED_TRACE(c.used);
        auto* strip = new ZOVChannelStrip(channels[0], c.given);
        EXPECT_STREQ(strip->getTemplateName().text(), c.used);
        EXPECT_STREQ(strip->getName().text(), "Guitar");
        EXPECT_EQ(strip->getChannel(), channels[0]);
        EXPECT_EQ(strip->getWidth(), c.width);
        EXPECT_EQ(strip->getChannelView() != nullptr, c.width > 0);
        strip->release();
    }
    // A template alone is not enough. This name gave a view of width 64 above, but without a
    // channel the strip has an empty name and no channel view.
    auto* blank = new ZOVChannelStrip(nullptr, "ZOVChannelView");
    EXPECT_STREQ(blank->getName().text(), "");
    EXPECT_EQ(blank->getChannelView(), nullptr);
    blank->release();
}

TEST_F(ZovChannelStripTest, AStereoSwitchOrPannerChangeRebuildsInPlaceWithTheNumber)
{
    ASSERT_TRUE(skinLoaded) << UIWizard::instance().getErrorText();
    auto* strip = new ZOVChannelStrip(channels[0], "ZOVChannelView");
    // The strip is moved away from the origin so that a rebuild which lost the position would show
    // up as a different frame.
    strip->setFrame(URect(130, 20, 130 + strip->getWidth(), 20 + strip->getHeight()), false);
    // The index counts from zero and the label from one, so index 4 reads "5".
    strip->setIndex(4);
    ASSERT_NE(strip->getIndexLabel(), nullptr);
    EXPECT_STREQ(strip->getIndexLabel()->getName().text(), "5");
    const URect placed = strip->getFrame();
    for (int32_t tag : {ZOVChannelStrip::kStereoTag, ZOVChannelStrip::kPannerTag}) {
        SCOPED_TRACE(tag);
        // Kept for comparing addresses only; after the rebuild it must not be dereferenced.
        UView* before = strip->getChannelView();
        UValue* value = channels[0]->queryParameterKind5(tag);
        ASSERT_NE(value, nullptr);
        // Flips between zero and non-zero, so the write is a real change whatever the value was
        // before. A panner at 2, for example, goes to 0.
        value->changeValue(value->getValue() == 0 ? 1 : 0);
        deliver(); // the value's deferred change
        ASSERT_NE(strip->getChannelView(), nullptr);
        EXPECT_NE(strip->getChannelView(), before) << "built again";
        EXPECT_EQ(strip->getFrame(), placed) << "the same corner and size";
        ASSERT_NE(strip->getIndexLabel(), nullptr);
        EXPECT_STREQ(strip->getIndexLabel()->getName().text(), "5") << "the same number";
    }
    // Other values of the channel leave the strip as it is.
    UView* before = strip->getChannelView();
    UValue* mute = channels[0]->getValue("mute");
    ASSERT_NE(mute, nullptr);
    mute->changeValue(mute->getValue() == 0 ? 1 : 0);
    // Needed although nothing should happen: without the flush the view would be unchanged merely
    // because the notification was still waiting.
    deliver();
    EXPECT_EQ(strip->getChannelView(), before);

    // Given another channel: the old one's switch no longer reaches it, the new one's does.
    strip->setChannel(channels[1]);
    // Taken after the switch of channels, because setChannel may itself have built a new view. The
    // checks below then measure only what the two stereo values cause.
    before = strip->getChannelView();
    UValue* oldStereo = channels[0]->queryParameterKind5(ZOVChannelStrip::kStereoTag);
    oldStereo->changeValue(oldStereo->getValue() == 0 ? 1 : 0);
    deliver();
    EXPECT_EQ(strip->getChannelView(), before) << "the replaced channel is not heard";
    UValue* newStereo = channels[1]->queryParameterKind5(ZOVChannelStrip::kStereoTag);
    newStereo->changeValue(newStereo->getValue() == 0 ? 1 : 0);
    deliver();
    EXPECT_NE(strip->getChannelView(), before);
    strip->setChannel(nullptr);
    strip->release();
}

TEST_F(ZovChannelStripTest, TheMixerViewAndTheRoutesListAreRegistered)
{
    // The object is created by class name, and the cast gives null both when nothing was created
    // and when the class is of another type, so one assertion covers both cases.
    auto* view = dynamic_cast<ZOVMixerView*>(FClassRegistry::getRegistry().createObject("ZOVMixerView"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getFrame(), URect(0, 0, 640, 480));
    EXPECT_TRUE(view->isA("PMixerView"));
    view->release();
    auto* strip = dynamic_cast<ZOVChannelStrip*>(FClassRegistry::getRegistry().createObject("ZOVChannelStrip"));
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(strip->isA("PChannelStrip"));
    // Made through the registry, the strip was given no template name and ends up with the same
    // default as in the null case above.
    EXPECT_STREQ(strip->getTemplateName().text(), "ZOVChannelStrip");
    strip->release();
    auto* router = dynamic_cast<ZovEventsRouter*>(FClassRegistry::getRegistry().createObject("ZovEventsRouter"));
    ASSERT_NE(router, nullptr);
    EXPECT_EQ(router->countNodes(), 0);
    router->release();
}

}} // namespace
} // namespace lumetra::testing
