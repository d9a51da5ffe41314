// The mixer's channels and the surround panner: the running mixer is where stored panner
// windows find their channel, over that channel's own pan values; a channel without a
// panner (or no channel) reopens nothing, and a channel that goes takes its panner's window
// with it.
#include "devices/audio/AOpSurround.h"
#include "devices/audio/AOpXYZ.h"
#include "devices/audio/AudioGraph.h"
#include "mixer/ui/AOpSurroundView.h"
#include "mixer/ui/AOpSurroundWindow.h"
#include "persistence/attributes/FAttributes.h"
#include "ui/windows/tests/WindowTestSupport.h"
#include "zovhost/gains/ChannelGainTable.h"
#include "zovhost/mixer/tests/ZovMixerTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class SurroundChannel : public WindowTest {
protected:
    SurroundChannel()
    {
        ChannelGainTable::resetForTesting();
        EXPECT_TRUE(AudioGraph::instance().setFormat(64, 1, 48000.0));
        EXPECT_TRUE(ZOVMixerDevice::startup());
        deck.setMixer(ZOVMixerDevice::get());
        vox = mixer().createChannel(uint32_t(ZOVChannel::kDisk) << 24, false, false);
        keys = mixer().createChannel(uint32_t(ZOVChannel::kDisk) << 24, false, true);
        bass = mixer().createChannel(uint32_t(ZOVChannel::kDisk) << 24, false, false);
        deck.number();
        registry.setContainer(nullptr);
        panner = new AOpSurround("Surround");
        EXPECT_TRUE(panner->initialise());
        EXPECT_TRUE(registry.registerOperator(panner));
    }
    ~SurroundChannel() override
    {
        for (AOpSurroundDisplay* display : displays())
            display->closeWindow();
        run();
        registry.clear();
        panner->release();
        ZOVMixerDevice::shutdown();
        AudioGraph::resetInstance();
        ChannelGainTable::resetForTesting();
    }
    ZOVMixerDevice& mixer() { return *ZOVMixerDevice::get(); }
    std::vector<AOpSurroundDisplay*> displays() const
    {
        std::vector<AOpSurroundDisplay*> found;
        for (UWindow* w : desktop->getWindows(UDesktop::kDocumentPlane))
            if (AOpSurroundDisplay* d = AOpSurroundFactory::displayOf(w))
                found.push_back(d);
        return found;
    }
    UWindow* restore(int64_t channel)
    {
        FAttributes stored;
        stored.setInt("Channel", channel);
        UWindow* window = AOpSurroundFactory::instance()->restoreWindowFromAttributes(stored, nullptr);
        run();
        return window;
    }

    LogEngine engine;
    FakeDeck deck;
    AOpXYZ& registry = AOpXYZ::instance();
    AOpSurround* panner = nullptr;
    ZOVChannel* vox = nullptr;
    ZOVChannel* keys = nullptr;
    ZOVChannel* bass = nullptr;
};

// A restore naming a channel with a panner opens its window over the channel's pan (x) and
// front-rear pan (y); a channel without one, or a number no channel has, opens nothing.
TEST_F(SurroundChannel, AStoredWindowReopensOverTheChannelsOwnPanValues)
{
    ASSERT_NE(AOpSurroundFactory::getChannelSource(), nullptr) << "the mixer's start-up installs it";
    ASSERT_TRUE(vox && keys && bass);
    EXPECT_EQ(vox->getChannelIndex(), vox->getNumber());
    AOperator* voxPanner = registry.linkChannel(vox, panner, false);
    AOperator* bassPanner = registry.linkChannel(bass, panner, false);
    ASSERT_TRUE(voxPanner && bassPanner);

    const struct {
        const char* what;
        int64_t channel;
        ZOVChannel* opens;
        AOperator* instance;
    } cases[] = {{"a panned channel", vox->getNumber(), vox, voxPanner},
                 {"another one", bass->getNumber(), bass, bassPanner},
                 {"no panner", keys->getNumber(), nullptr, nullptr},
                 {"no channel", 95, nullptr, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UWindow* window = restore(c.channel);
        ASSERT_EQ(window != nullptr, c.opens != nullptr);
        if (!window) {
            EXPECT_TRUE(displays().empty());
            continue;
        }
        AOpSurroundDisplay* display = AOpSurroundFactory::displayOf(window);
        ASSERT_NE(display, nullptr);
        EXPECT_EQ(display->getChannel(), static_cast<AMixerChannel*>(c.opens));
        EXPECT_EQ(c.instance->getEditor(), display);
        EXPECT_EQ(std::string(display->getName().text()), "Surround Panner - " + std::string(c.opens->getName().text()));
        EXPECT_EQ(display->getView()->getXValue(), &c.opens->pan_);
        EXPECT_EQ(display->getView()->getYValue(), &c.opens->panFrontRear_);
        // The channel's pan reaches its own panner, normalised.
        c.opens->pan_.setValue(c.opens->pan_.getMax());
        UController::getController()->deliverPostedMessages();
        EXPECT_FLOAT_EQ(c.instance->getParameter(0), 1.0f);
        FAttributes saved;
        EXPECT_TRUE(AOpSurroundFactory::instance()->saveWindowAttributes(window, saved, nullptr));
        EXPECT_EQ(saved.getInt("Channel"), c.channel);
        display->closeWindow();
        run();
    }
}

// A channel that is deleted ends its panner link, and the window over it closes; the mixer's
// shut-down takes the channel source away.
TEST_F(SurroundChannel, ADeletedChannelTakesItsPannerWindowAlong)
{
    ASSERT_NE(registry.linkChannel(keys, panner, true), nullptr);
    const int32_t number = keys->getNumber();
    ASSERT_NE(restore(number), nullptr);
    ASSERT_EQ(displays().size(), 1u);
    ZOVChannel* gone = keys;
    keys = nullptr;
    ASSERT_TRUE(mixer().deleteChannel(gone));
    run();
    EXPECT_TRUE(displays().empty());
    EXPECT_EQ(registry.findInstanceForChannel(gone), nullptr);
    deck.number();
    EXPECT_EQ(restore(number), nullptr);

    ZOVMixerDevice::shutdown();
    EXPECT_EQ(AOpSurroundFactory::getChannelSource(), nullptr);
}


// The channel's panner value: 1 (the surround panner) links the channel to the program's
// surround panner, from the channel's own position; 0 and 2 take the link away, and 0 (the
// stereo panner) gives the channel its pan gains back. Each channel has a link of its own.
TEST_F(SurroundChannel, ThePannerValueLinksTheChannelToTheSurroundPannerWhileItIsOne)
{
    ASSERT_TRUE(vox && bass);
    vox->pan_.setValue(vox->pan_.getMax() / 4);
    vox->panFrontRear_.setValue(vox->panFrontRear_.getMax());
    const struct {
        const char* what;
        ZOVChannel* channel;
        int32_t panner;
        bool linked;
    } steps[] = {{"surround", vox, 1, true},     {"another channel", bass, 1, true}, {"no panner", vox, 2, false},
                 {"surround again", vox, 1, true}, {"stereo", vox, 0, false},         {"stereo, unlinked", vox, 0, false}};
    AOperator* bassInstance = nullptr;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.channel->panner_.changeValue(step.panner);
        EXPECT_EQ(step.channel->panner_.getValue(), step.panner);
        AOperator* instance = registry.findInstanceForChannel(step.channel);
        ASSERT_EQ(instance != nullptr, step.linked);
        if (step.channel == bass)
            bassInstance = instance;
        if (!instance)
            continue;
        EXPECT_EQ(instance->getTemplate(), panner) << "the registered panner is the program's";
        EXPECT_FLOAT_EQ(instance->getParameter(0), step.channel->pan_.getNormalized());
        EXPECT_FLOAT_EQ(instance->getParameter(1), step.channel->panFrontRear_.getNormalized());
    }
    EXPECT_EQ(registry.findInstanceForChannel(bass), bassInstance) << "the other channel keeps its link";
    // Back on the stereo panner, the pan set while the surround panner panned is applied.
    const ChannelGainRecord* gains = ChannelGainTable::instance().getRecord(vox->getNumber());
    ASSERT_NE(gains, nullptr);
    EXPECT_EQ(gains->pan, vox->pan_.getValue());
    vox->panner_.changeValue(1);
    vox->pan_.changeValue(vox->pan_.getMax());
    EXPECT_NE(ChannelGainTable::instance().getRecord(vox->getNumber())->pan, vox->pan_.getMax())
        << "the surround panner pans, not the stereo gains";
    vox->panner_.changeValue(0);
    EXPECT_EQ(ChannelGainTable::instance().getRecord(vox->getNumber())->pan, vox->pan_.getMax());
}

// Without a surround panner and without an operator graph to hold one, the value is taken
// and the channel stays unlinked: its surround view is inert.
TEST_F(SurroundChannel, WithoutAnyPannerTheSurroundValueLinksNothing)
{
    registry.clear();
    ASSERT_EQ(AOpSurround::sharedPanner(true), nullptr);
    vox->panner_.changeValue(1);
    EXPECT_EQ(vox->panner_.getValue(), 1);
    EXPECT_EQ(registry.findInstanceForChannel(vox), nullptr);
}

}} // namespace
} // namespace lumetra::testing
