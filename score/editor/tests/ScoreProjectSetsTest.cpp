// The score settings a project carries under 'SSet' and the page format under 'Prnt': read
// back through the project's class filter, the margins come back and the other sets start
// from their defaults; a record of version 1 leaves the margins alone.
#include "score/editor/ScoreProjectSets.h"
#include "score/model/tests/ScoreProjectFixture.h"

#include "model/MArchiveClasses.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "score/draw/ScorePrinting.h"
#include "score/settings/ScSettingsSets.h"
#include "ui/print/UPrinter.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

class ScoreProjectSetsTest : public test::ScoreProject {
protected:
    void SetUp() override
    {
        ScoreProject::SetUp();
        UPrinter::resetForTesting();
        ScStatusSet::global().initDefaults();
    }
    void TearDown() override
    {
        UPrinter::resetForTesting();
        ScStatusSet::global().initDefaults();
        ScoreProject::TearDown();
    }
    // The wrapper as a project stores it.
    std::vector<uint8_t> stored()
    {
        FMemoryStream stream;
        {
            FBinaryArchive archive(&stream, true);
            ScSetupWrapper wrapper;
            EXPECT_TRUE(archive.writeObject(&wrapper, true));
        }
        return std::vector<uint8_t>(stream.getBuffer(), stream.getBuffer() + stream.getSize());
    }
    bool readBack(std::vector<uint8_t> bytes)
    {
        FMemoryStream in(bytes.data(), int64_t(bytes.size()));
        FBinaryArchive archive(&in, false);
        archive.setClassFilter(&modelArchiveClasses());
        CmObject* read = archive.readObject("ScSetupWrapper", true);
        if (read)
            read->release();
        return read != nullptr;
    }
};

TEST_F(ScoreProjectSetsTest, TheMarginsComeBackAndTheOtherSetsStartFromTheirDefaults)
{
    UPrinter::margins() = URect(1100, 1200, 1300, 1400);
    ScStatusSet::global().layer = 1;
    ScStatusSet::global().tool = 5;
    const std::vector<uint8_t> bytes = stored();
    UPrinter::margins() = URect(500, 500, 500, 500);
    ScStatusSet::global().layer = 2;
    ASSERT_TRUE(readBack(bytes));
    EXPECT_EQ(UPrinter::margins(), URect(1100, 1200, 1300, 1400));
    EXPECT_EQ(ScStatusSet::global().layer, 7) << "the status set is reset, not taken from the project";
    EXPECT_EQ(ScStatusSet::global().tool, 0);
    // Cut short anywhere, the record is refused; cut inside its sets, the sets are the
    // defaults still.
    for (size_t keep : {size_t(0), size_t(8), bytes.size() / 2, bytes.size() - 1}) {
        ScStatusSet::global().layer = 2;
        EXPECT_FALSE(readBack(std::vector<uint8_t>(bytes.begin(), bytes.begin() + keep))) << keep;
        if (keep > bytes.size() / 4) {
            EXPECT_EQ(ScStatusSet::global().layer, 7) << keep;
        }
    }
}

// Version 1 ends before the margins: whatever follows is not read as margins.
TEST_F(ScoreProjectSetsTest, AVersionOneRecordKeepsThePrintersMargins)
{
    UPrinter::margins() = URect(1100, 1200, 1300, 1400);
    FMemoryStream stream;
    {
        FBinaryArchive archive(&stream, true);
        ScSetupWrapper wrapper;
        ASSERT_TRUE(wrapper.write(archive));
    }
    UPrinter::margins() = URect(500, 500, 500, 500);
    for (int32_t version : {1, 2}) {
        FMemoryStream in(const_cast<uint8_t*>(stream.getBuffer()), stream.getSize());
        FBinaryArchive archive(&in, false);
        archive.setClassFilter(&modelArchiveClasses());
        EXPECT_TRUE(ScSetupWrapper::readSets(archive, version)) << version << " " << archive.getFailure();
        EXPECT_EQ(UPrinter::margins(), version == 1 ? URect(500, 500, 500, 500) : URect(1100, 1200, 1300, 1400))
            << version;
    }
}

TEST_F(ScoreProjectSetsTest, AProjectGetsBothRecordsOnce)
{
    FAttributeList& attributes = root->getAttributes();
    EXPECT_EQ(attributes.getObject(ScSetupWrapper::kAttributeId), nullptr);
    attachScoreProjectSets(*root);
    CmObject* sets = attributes.getObject(ScSetupWrapper::kAttributeId);
    CmObject* printer = attributes.getObject(ScSetupWrapper::kPrinterAttributeId);
    ASSERT_NE(sets, nullptr);
    ASSERT_NE(printer, nullptr);
    EXPECT_TRUE(sets->isA("ScSetupWrapper"));
    EXPECT_TRUE(printer->isA("USavePrinterSettings"));
    attachScoreProjectSets(*root);
    EXPECT_EQ(attributes.getObject(ScSetupWrapper::kAttributeId), sets);
    EXPECT_EQ(attributes.getObject(ScSetupWrapper::kPrinterAttributeId), printer);
}

}} // namespace
} // namespace lumetra
