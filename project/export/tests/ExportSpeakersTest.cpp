// The export's channel count, mask and order come from the speaker arrangement the studio
// keeps for the audio device.

#include <gtest/gtest.h>

#include "devices/core/PStudio.h"
#include "foundation/text/CmString.h"
#include "foundation/settings/FDefaultPool.h"
#include "project/export/AudioExportDeck.h"
#include "zovhost/deck/ZOVDeck.h"
#include "zovhost/mixer/ZOVSpeakerArrangement.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

class ExportSpeakers : public ::testing::Test {
protected:
    void SetUp() override
    {
        FDefaultPool::resetForTesting();
        studio = new PStudio();
    }
    void TearDown() override
    {
        studio->clear();
        delete studio;
        FDefaultPool::resetForTesting();
    }
    int32_t speakers(uint32_t& mask, std::vector<int32_t>& order)
    {
        EngineExportDeck deck;
        return deck.getSpeakerArrangement(mask, order);
    }
    PStudio* studio = nullptr;
};

TEST_F(ExportSpeakers, TheStoredArrangementGivesCountMaskAndOrder)
{
    uint32_t mask = 99;
    std::vector<int32_t> order{7};
    // None stored: stereo, left to the caller.
    EXPECT_EQ(speakers(mask, order), 0);
    EXPECT_EQ(mask, 0u);
    EXPECT_TRUE(order.empty());

    auto* arrangement = new ZOVSpeakerArrangement();
    arrangement->getSpeaker(0)->setAzimuth(45);
    arrangement->getSpeaker(1)->setAzimuth(135);
    // The settings take over the reference.
    studio->setDefaultObject(ZOVDeck::kDeviceName, "SpeakerArrangement", arrangement);
    EXPECT_EQ(speakers(mask, order), 2);
    EXPECT_EQ(mask, 0x3u);
    EXPECT_EQ(order, (std::vector<int32_t>{1, 0}));

    // Something else under the key is no arrangement.
    auto* text = new CmString("stereo");
    studio->setDefaultObject(ZOVDeck::kDeviceName, "SpeakerArrangement", text);
    EXPECT_EQ(speakers(mask, order), 0);
    EXPECT_TRUE(order.empty());
}

}} // namespace
} // namespace lumetra
