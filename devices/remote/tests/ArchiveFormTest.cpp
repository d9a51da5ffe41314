// The description's archive form ("grmt"): the exact bytes written, the round trip, and
// the reader's bounds on files from other users (size, bank count, truncation, what follows).
#include <gtest/gtest.h>

#include "devices/remote/PUniRemote.h"
#include "devices/remote/PUniRemoteBank.h"
#include "devices/remote/PUniRemoteControlMap.h"
#include "devices/remote/PUniRemoteDescription.h"
#include "devices/remote/tests/RemoteTestSupport.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

#include <string>
#include <vector>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// Map "S" of one control "F" (176, channel 0, controller 7, 127, Receive and Transmit) and
// bank "B" with the device "M" whose row 0 moves the device's channel 0 volume.
const std::vector<uint8_t> kSmall = {
    0, 0, 0, 2, 'S', 0,            // the map's name
    0, 0, 0, 1,                    // one control
    0, 0, 0, 2, 'F', 0,            // its name
    0xB0, 0, 0, 7,                 // status, channel, address
    0, 0, 0, 127, 0, 0, 0, 3,      // maximum, flags
    0, 0, 0, 1,                    // one bank
    0, 0, 0, 2, 'B', 0,            // its name
    0, 0, 0, 1, 0, 0, 0, 2, 'M', 0, // one device name
    0, 0, 0, 0,                    // no layer names
    0, 0, 0, 1,                    // one row
    0, 0, 0, 1, 0, 0, 0, 2,        // one entry, a value entry
    0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 4, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // layer, tag, device, channel, flags
};

std::string bytesOf(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A one-control map and one bank whose layer names fill the form to exactly `size` bytes.
std::string formOfSize(int64_t size)
{
    auto* map = new PUniRemoteControlMap("S");
    map->addControl(new PUniRemoteControlEntry("F", 176, 0, 7, 127, 1));
    auto* bank = new PUniRemoteBank(map, "B");
    // Fixed: map 6 + 4 + 18, bank count 4, bank name 6, device count 4, layer count 4,
    // row count 4, the row's entry count 4; each layer name costs 5 bytes and its text.
    // Layer names are unique and hold at most 9,999 characters.
    int64_t left = size - 54;
    for (int32_t i = 0; left > 0; ++i) {
        const int64_t text = left > 20000 ? 9995 : (left > 10000 ? (left - 5) / 2 : left - 5);
        const std::string number = std::to_string(i);
        EXPECT_TRUE(bank->addLayer((number + std::string(size_t(text) - number.size(), 'L')).c_str()));
        left -= text + 5;
    }
    FMemoryStream stream;
    {
        FBinaryArchive archive(&stream, true);
        EXPECT_TRUE(map->write(archive) && stream.writeInt32(1) && bank->write(archive));
    }
    bank->release();
    map->release();
    return std::string(reinterpret_cast<const char*>(stream.getBuffer()), size_t(stream.getSize()));
}

class ArchiveFormTest : public RemoteTest {
protected:
    void SetUp() override
    {
        RemoteTest::SetUp();
        remote = new PUniRemote(PUniRemote::kDeviceClass);
    }
};

TEST_F(ArchiveFormTest, TheFormIsTheMapsTheBankCountAndEachBanksBigEndian)
{
    std::string why;
    ASSERT_TRUE(remote->readArchiveForm(bytesOf(kSmall), &why)) << why;
    ASSERT_EQ(remote->getBankCount(), 1);
    EXPECT_STREQ(remote->getControlMap()->getName().text(), "S");
    const PUniRemoteControlEntry* control = remote->getControlMap()->getControl(0);
    ASSERT_NE(control, nullptr);
    EXPECT_STREQ(control->name.text(), "F");
    EXPECT_EQ(control->address, 7);
    EXPECT_EQ(control->flags, 3u);
    auto* entry = dynamic_cast<const PUniRemoteBankValueEntry*>(remote->getBank(0)->getEntry(0, -1));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->tag, 1025);
    EXPECT_EQ(entry->channel, 0);
    EXPECT_STREQ(remote->getBankName(0).text(), "B");
    EXPECT_EQ(remote->archiveForm(), bytesOf(kSmall)) << "written back byte for byte";
}

TEST_F(ArchiveFormTest, TheStandardMapItsFourBanksAndAnAddedControlComeBackAsTheyWere)
{
    remote->buildDefaultMap();
    // A control added later: every bank gives it an entry that binds nothing.
    remote->getControlMap()->addControl(new PUniRemoteControlEntry("Added", 176, 0, 20, 127, 0));
    remote->getControlMap()->changed(1);
    ASSERT_NE(remote->getBank(0)->getDescription()->getRow(80), nullptr);
    ASSERT_EQ(remote->getBank(0)->getDescription()->getRow(80)->getCount(), 1);
    const std::string form = remote->archiveForm();
    const std::string xml = remote->describe();
    auto* other = new PUniRemote("Other");
    ASSERT_TRUE(other->readArchiveForm(form));
    EXPECT_EQ(other->getBankCount(), 4);
    EXPECT_EQ(other->getControlMap()->getControlCount(), 81);
    EXPECT_EQ(other->archiveForm(), form);
    EXPECT_EQ(other->describe(), xml) << "the same description in its other form";
    other->release();
}

TEST_F(ArchiveFormTest, WhatIsRefusedLeavesTheRemoteAsItWas)
{
    remote->buildDefaultMap();
    const std::string before = remote->archiveForm();
    std::string small = bytesOf(kSmall);
    auto withBankCount = [&](uint8_t count) {
        std::string bytes = small;
        bytes[31] = char(count);
        return bytes;
    };
    const struct {
        std::string bytes;
        bool read;
        const char* why;
    } rows[] = {
        {withBankCount(0), false, "the description holds no bank"},
        {withBankCount(1), true, ""},
        {withBankCount(2), false, "a bank is incomplete"},
        {small + '\0', false, "the file goes on after the last bank"},
        {std::string(), false, "the control table is incomplete"},
        {formOfSize(kMaxRemoteDescriptionBytes - 1), true, ""},
        {formOfSize(kMaxRemoteDescriptionBytes), true, ""},
        {formOfSize(kMaxRemoteDescriptionBytes + 1), false, "the file is larger than 4 MB"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bytes.size());
        auto* fresh = new PUniRemote("Fresh");
        fresh->buildDefaultMap();
        std::string why;
        EXPECT_EQ(fresh->readArchiveForm(row.bytes, &why), row.read);
        EXPECT_EQ(why, row.why);
        if (row.read)
            EXPECT_EQ(fresh->archiveForm(), row.bytes);
        else
            EXPECT_EQ(fresh->archiveForm(), before) << "a refused form changes nothing";
        fresh->release();
    }
    EXPECT_EQ(formOfSize(kMaxRemoteDescriptionBytes).size(), size_t(kMaxRemoteDescriptionBytes));
    // Every shorter prefix of a good form is refused.
    for (size_t length = 0; length < small.size(); ++length)
        EXPECT_FALSE(remote->readArchiveForm(small.substr(0, length))) << length;
    EXPECT_EQ(remote->archiveForm(), before);
}

TEST_F(ArchiveFormTest, TheFileIsWrittenAndReadThroughTheFileSystem)
{
    ASSERT_TRUE(remote->readArchiveForm(bytesOf(kSmall)));
    const FNPath path((dir.path() + "/surface.grmt").c_str(), kPathFile);
    ASSERT_TRUE(remote->writeArchiveDescription(path));
    auto* other = new PUniRemote("Other");
    other->buildDefaultMap();
    std::string why;
    EXPECT_TRUE(other->readArchiveDescription(path, &why)) << why;
    EXPECT_EQ(other->archiveForm(), bytesOf(kSmall));
    EXPECT_FALSE(other->readArchiveDescription(FNPath((dir.path() + "/none.grmt").c_str(), kPathFile), &why));
    EXPECT_EQ(why.rfind("cannot open the file", 0), 0u) << why;
    other->release();
}

}} // namespace
} // namespace lumetra::test
