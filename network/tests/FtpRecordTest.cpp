#include "foundation/object/FInitializer.h"
#include "network/NFTP.h"
#include "network/NStream.h"

#include <gtest/gtest.h>

#include <cstring>

namespace lumetra {
namespace {

TEST(FtpRecord, StatusTextsInOrder)
{
    const char* const expected[] = {
        "Resolving host ...", "Try to login ...", "Log out ...", "Connected", "Login incorrect !", "Need Account.",
        "Connection failed !", "Aborting ...", "Downloading ...", "Uploading ...", "Get Directory Listing ...",
        "Change Directory ...", "Error !", "File not found !", "Permission denied.", "Can not create Directory.",
        "Can not delete Directory.", "Can not delete File.",
    };
    ASSERT_EQ(int32_t(std::size(expected)), NFTP::kStatusCount);
    for (int32_t i = 1; i <= NFTP::kStatusCount; ++i)
        EXPECT_STREQ(NFTP::statusText(i), expected[i - 1]) << i;
    EXPECT_STREQ(NFTP::statusText(0), "");
    EXPECT_STREQ(NFTP::statusText(NFTP::kStatusCount + 1), "");
    EXPECT_STREQ(NFTP::statusText(NFTP::kCannotDeleteFile), "Can not delete File.");
}

TEST(FtpRecord, AClonesReferencesAreItsOwn)
{
    for (const bool owns : {true, false}) {
        auto* control = new NStream();
        auto* data = new NStream();
        control->retain(); // the test's own
        data->retain();
        auto* record = new NFTP();
        record->texts[2] = "host";
        record->values[1] = 7;
        record->port = 21;
        record->words[1] = 0xABCD;
        record->setControlStream(control, owns);
        record->setDataStream(data);
        auto* copy = static_cast<NFTP*>(record->clone());
        EXPECT_STREQ(copy->texts[2].text(), "host");
        EXPECT_NE(copy->texts[2].block(), record->texts[2].block());
        EXPECT_EQ(copy->values[1], 7);
        EXPECT_EQ(copy->port, 21);
        EXPECT_EQ(copy->words[1], 0xABCDu);
        EXPECT_EQ(copy->getControlStream(), control);
        EXPECT_EQ(copy->getDataStream(), data);
        // Both records go; the streams live on with the test's references alone.
        record->release();
        copy->release();
        EXPECT_EQ(control->getRetainCount(), owns ? 1 : 2) << owns;
        EXPECT_EQ(data->getRetainCount(), 1);
        control->release();
        if (!owns)
            control->release();
        data->release();
    }
    auto* command = new NFTPCmdString("RETR a");
    auto* copy = static_cast<NFTPCmdString*>(command->clone());
    EXPECT_STREQ(copy->text(), "RETR a");
    command->release();
    copy->release();
}

} // namespace
} // namespace lumetra
