/*
 * Checks the byte form in which FModuleProbe hands on the result of examining a module, and the
 * argument check of its scan mode. twoClasses builds one good answer, which the tests send through
 * encode and decode, damage in single bytes or fill to the brim. Both directions run in the test's
 * own memory, so no fixture bundle is needed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/components/FModuleProbe.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Both classes are copies of one record, so checking index 1 after a trip also shows that the
// second record was read from the right place.
FModuleProbeResult twoClasses()
{
    FModuleProbeResult r;
    r.examined = true;
    std::strcpy(r.factoryInfo.vendor, "Vendor");
    r.factoryInfo.flags = 1;
    FClassInfo c{};
    c.cid[15] = 7;
    c.cardinality = 3;
    std::strcpy(c.name, "Name");
    r.classes = {c, c};
    return r;
}

TEST(ModuleProbe, AnswersSurviveTheTripThroughThePipe)
{
    FModuleProbeResult back;
    const std::vector<uint8_t> examined = FModuleProbe::encode(twoClasses());
    ASSERT_TRUE(FModuleProbe::decode(examined.data(), examined.size(), back));
    EXPECT_TRUE(back.examined);
    EXPECT_STREQ(back.factoryInfo.vendor, "Vendor");
    EXPECT_EQ(back.factoryInfo.flags, 1);
    ASSERT_EQ(back.classes.size(), 2u);
    EXPECT_EQ(back.classes[1].cid[15], 7);
    EXPECT_STREQ(back.classes[1].name, "Name");

    // The refusal is decoded into the same `back`, which still holds the first answer, so decode
    // has to overwrite `examined` and cannot rely on a fresh object.
    FModuleProbeResult failed;
    failed.failure = "has no \"bundleEntry\"";
    const std::vector<uint8_t> refusal = FModuleProbe::encode(failed);
    ASSERT_TRUE(FModuleProbe::decode(refusal.data(), refusal.size(), back));
    EXPECT_FALSE(back.examined);
    EXPECT_EQ(back.failure, failed.failure);
}

TEST(ModuleProbe, AnswersThatDoNotAddUpAreRefused)
{
    const std::vector<uint8_t> good = FModuleProbe::encode(twoClasses());
    // Works on a new copy of the good answer each time, so a refusal can only come from that one
    // byte.
    auto with = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> bytes = good;
        bytes[at] = value;
        return bytes;
    };
    // The class count follows eight bytes of header and the factory info, highest byte first. Byte
    // countAt + 3 therefore holds the 2, and 0x10 in byte countAt + 2 makes it 0x1002, which is
    // 4098.
    const size_t countAt = 8 + sizeof(FFactoryInfo);
    std::vector<uint8_t> overCount = good;
    overCount[countAt + 2] = 0x10; // 4098 classes announced
    const std::vector<std::vector<uint8_t>> refused = {
        {},
        with(0, 'X'),                                         // another magic
        with(7, 2),                                           // neither examined nor failed
        with(countAt + 3, 3),                                 // one class more than sent
        with(countAt + 3, 1),                                 // one class less than sent
        overCount,
        std::vector<uint8_t>(good.begin(), good.end() - 1),  // cut short
    };
    FModuleProbeResult out;
    for (size_t i = 0; i < refused.size(); ++i)
        EXPECT_FALSE(FModuleProbe::decode(refused[i].data(), refused[i].size(), out)) << i;

    FModuleProbeResult failed;
    failed.failure = "text";
    std::vector<uint8_t> refusal = FModuleProbe::encode(failed);
    refusal.push_back('!'); // more text than its length says
    EXPECT_FALSE(FModuleProbe::decode(refusal.data(), refusal.size(), out));
}

TEST(ModuleProbe, TextsFromTheModuleEndInsideTheirFields)
{
    // Each memset fills a field to its last byte and leaves no terminator. After the trip strlen
    // must stop within the field and not run on into the next one.
    FModuleProbeResult r = twoClasses();
    std::memset(r.factoryInfo.vendor, 'v', sizeof r.factoryInfo.vendor);
    std::memset(r.factoryInfo.email, 'e', sizeof r.factoryInfo.email);
    std::memset(r.classes[0].name, 'n', sizeof r.classes[0].name);
    std::memset(r.classes[0].category, 'c', sizeof r.classes[0].category);
    const std::vector<uint8_t> bytes = FModuleProbe::encode(r);
    FModuleProbeResult back;
    ASSERT_TRUE(FModuleProbe::decode(bytes.data(), bytes.size(), back));
    EXPECT_EQ(std::strlen(back.factoryInfo.vendor), 63u);
    EXPECT_EQ(std::strlen(back.factoryInfo.email), 127u);
    EXPECT_EQ(std::strlen(back.classes[0].name), 63u);
    EXPECT_EQ(std::strlen(back.classes[0].category), 31u);
}

TEST(ModuleProbe, TheScanModeAnswersOnlyItsOwnArguments)
{
    char program[] = "lumetra";
    char option[] = "--module-scan";
    char other[] = "--version";
    char* none[] = {program, nullptr};
    char* foreign[] = {program, other, nullptr};
    char* incomplete[] = {program, option, nullptr};
    // -1 means the arguments are not for the scan mode; 2 means the option was recognised but what
    // must follow it is absent.
    EXPECT_EQ(FModuleProbe::runScanMode(1, none), -1);
    EXPECT_EQ(FModuleProbe::runScanMode(2, foreign), -1);
    EXPECT_EQ(FModuleProbe::runScanMode(2, incomplete), 2);
}

}} // namespace
} // namespace lumetra
