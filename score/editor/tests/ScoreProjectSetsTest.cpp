// The score settings a project carries under 'SSet' and the page format under 'Prnt': read
// back through the project's class filter, the margins come back and the other sets start
// from their defaults; a record of version 1 leaves the margins alone. The export view's
// resolution, typed or chosen.
#include "score/editor/ScoreProjectSets.h"
#include "score/editor/ScoreExportView.h"
#include "score/model/tests/ScoreProjectFixture.h"

#include "model/MArchiveClasses.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "score/draw/ScorePrinting.h"
#include "score/settings/ScSettingsSets.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UValue.h"
#include "ui/print/UPrinter.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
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

// Margins a record holds that are no number or have no 32-bit value are refused, the
// printer's kept; the largest that fit are taken.
TEST_F(ScoreProjectSetsTest, MarginsBeyondThirtyTwoBitsAreRefused)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float value;
        bool taken;
    } cases[] = {{150.0f, true}, {-150.0f, true}, {2.0e8f, true}, {2.2e8f, false}, {-2.2e8f, false},
                 {2.84e20f, false}, {inf, false}, {nan, false}};
    UPrinter printer;
    for (const Case& c : cases) {
        UPrinter::margins() = URect(1, 2, 3, 4);
        const float topLeft[2] = {10.0f, c.value}, bottomRight[2] = {30.0f, 40.0f};
        EXPECT_EQ(printer.setMargins(topLeft, bottomRight), c.taken) << c.value;
        EXPECT_EQ(UPrinter::margins(), c.taken ? URect(100, int32_t(10.0 * double(c.value)), 300, 400) : URect(1, 2, 3, 4))
            << c.value;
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

// A typed resolution within 72 .. 2400 stays as typed and chooses the first row not below it;
// anything else is 72. A chosen row is its resolution.
TEST(ExportViewTest, ATypedResolutionIsKeptWithinItsLimitsAndChoosesTheRowAboveIt)
{
    struct Case {
        const char* typed;
        int16_t resolution;
        int32_t row;
    } cases[] = {{"150", 150, 3}, {"5000", 72, 0}, {"72", 72, 0},   {"71", 72, 0},    {"73", 73, 1},
                 {"2399", 2399, 8}, {"2400", 2400, 8}, {"2401", 72, 0}, {"abc", 72, 0}, {"", 72, 0},
                 {"-300", 72, 0}, {"99999999999999999999", 72, 0}};
    UExportView::exportResolution() = 72;
    auto* view = new UExportView();
    UValue* row = view->getMenu()->getValue();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->getValue(), 0);
    for (const Case& c : cases) {
        view->getField()->getValue()->setString(c.typed);
        EXPECT_EQ(UExportView::exportResolution(), c.resolution) << c.typed;
        EXPECT_EQ(row->getValue(), c.row) << c.typed;
        CmStr shown;
        view->getField()->getValue()->getString(shown);
        EXPECT_EQ(std::string(shown.text() ? shown.text() : ""), std::to_string(c.resolution)) << c.typed;
    }
    row->changeValue(5);
    EXPECT_EQ(UExportView::exportResolution(), 360);
    CmStr shown;
    view->getField()->getValue()->getString(shown);
    EXPECT_STREQ(shown.text(), "360");
    view->release();
    UExportView::exportResolution() = 72;
}

// The export switch is the value of tag 0 the view owns: a switch showing it sets the
// process-wide switch both ways, and a new view shows the switch as it stands; once the view
// is gone the value a switch may still hold reaches nothing.
TEST(ExportViewTest, TheSwitchValueSetsTheExportSwitchAndOutlivesTheView)
{
    UExportView::exportSwitch() = false;
    auto* view = new UExportView();
    UValue* on = view->getSwitchValue();
    ASSERT_NE(on, nullptr);
    EXPECT_EQ(on->getTag(), UExportView::kSwitchTag);
    EXPECT_EQ(on->getValue(), 0);
    on->changeValue(1);
    EXPECT_TRUE(UExportView::exportSwitch());
    on->retain(); // as a switch of the description holds it
    view->release();
    auto* again = new UExportView();
    EXPECT_EQ(again->getSwitchValue()->getValue(), 1);
    again->getSwitchValue()->changeValue(0);
    EXPECT_FALSE(UExportView::exportSwitch());
    again->release();
    on->changeValue(1);
    EXPECT_FALSE(UExportView::exportSwitch()) << "a value of a view gone sets nothing";
    on->release();
}

// A page of the printer's A4 format (its printable 559 × 806 points) fits a picture up to
// 8192 × 8192 pixels: at 878 dpi, not at 879; the export's resolution is the one asked, a
// PDF's never below 300.
TEST(ExportViewTest, APageFitsAPictureUpToItsPixelLimitAndAPdfIsDrawnAt300AtLeast)
{
    UPrinter::resetForTesting();
    const struct {
        int32_t resolution;
        bool fits;
        int32_t width, height;
    } cases[] = {{72, true, 559, 806}, {877, true, 6809, 9818}, {878, true, 6817, 9829}, {879, false, 6824, 9840},
                 {2400, false, 18633, 26867}};
    for (const auto& c : cases) {
        int32_t width = 0, height = 0;
        std::string error;
        EXPECT_EQ(exportPageFits(c.resolution, width, height, error), c.fits) << c.resolution;
        EXPECT_EQ(width, c.width) << c.resolution;
        EXPECT_EQ(height, c.height) << c.resolution;
        EXPECT_EQ(error.empty(), c.fits) << error;
    }
    const struct {
        bool pictures;
        int32_t asked, drawn;
    } resolutions[] = {{true, 0, 72},   {true, 72, 72},   {true, 299, 299},  {true, 2400, 2400},
                       {false, 0, 300}, {false, 72, 300}, {false, 299, 300}, {false, 300, 300}, {false, 301, 301}};
    for (const auto& c : resolutions)
        EXPECT_EQ(exportResolutionOf(ScoreExportJob{"x", c.pictures, c.asked}), c.drawn) << c.pictures << " " << c.asked;
    UPrinter::resetForTesting();
}

}} // namespace
} // namespace lumetra
