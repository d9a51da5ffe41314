// Whether a JACK client may open: after a loss, not until every client open then has closed,
// since libjack frees the clients it still holds when one opens after a loss, among them
// those whose own notice of the loss is still on its way.
#include "platform/jack/JackClients.h"

#include <gtest/gtest.h>

namespace lumetra::jack {
namespace { namespace LUMETRA_UNIT {

TEST(JackClients, AfterALossNothingOpensUntilEveryClientOpenThenHasClosed)
{
    ASSERT_TRUE(mayOpenClient());
    // The audio device's client and a MIDI client; the MIDI client hears of the loss first.
    clientOpened();
    clientOpened();
    EXPECT_TRUE(mayOpenClient());
    clientLost();
    EXPECT_FALSE(mayOpenClient());
    clientClosed();
    EXPECT_FALSE(mayOpenClient()) << "the audio device's client is still open, its notice on its way";
    clientLost(); // its notice came
    EXPECT_FALSE(mayOpenClient());
    clientClosed();
    EXPECT_TRUE(mayOpenClient()) << "every client open at the loss has closed";

    // Opened and closed without a loss, clients leave opening free; the loss is forgotten
    // once its clients went, and a new one counts from there.
    clientOpened();
    clientOpened();
    clientClosed();
    EXPECT_TRUE(mayOpenClient());
    clientLost();
    EXPECT_FALSE(mayOpenClient());
    clientClosed();
    EXPECT_TRUE(mayOpenClient());
    clientOpened();
    EXPECT_TRUE(mayOpenClient());
    clientClosed();
    EXPECT_TRUE(mayOpenClient());
}

}} // namespace ::LUMETRA_UNIT
} // namespace lumetra::jack
