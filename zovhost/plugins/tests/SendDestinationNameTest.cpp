// The host bus model names the send busses after the effects in the send slots.

#include "zovhost/busses/AHostBusses.h"
#include "zovhost/plugins/tests/PlugInTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class SendDestinationNameTest : public PlugInTest {};

TEST_F(SendDestinationNameTest, SendBussesAreNamedAfterTheirEffects)
{
    builtIn("Plain", fixture::kPlain);
    build(makeTemporaryFolder("plugins"));
    AFxManager& m = manager();
    ASSERT_EQ(m.setSendEffect(1, indexOf("Plain")), 1);
    AHostBusses* busses = AHostBusses::createInstance();
    CmStr text;
    EXPECT_TRUE(busses->getSendDestinationName(1, text));
    EXPECT_STREQ(text.text(), m.getSendEffect(1)->getName().text());
    EXPECT_FALSE(std::string(text.text()).empty());
    EXPECT_TRUE(busses->getSendDestinationName(0, text));
    EXPECT_STREQ(text.text(), "No Effect");
    AHostBusses::destroyInstance();
}

}} // namespace
} // namespace lumetra::testing
