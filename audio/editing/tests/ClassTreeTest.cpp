// The audio-editing classes in the object model: each made by its registered name answers
// that name, an exact type test, the isA chain of its bases and a clone of its own class
// with one reference; what a clone holds is its own (texts, counted objects).
#include "audio/clips/PRegionClip.h"
#include "audio/editing/MAudioPartEvent.h"
#include "audio/editing/MFadeCommands.h"
#include "audio/editing/tests/ClassServicesCheck.h"
#include "audio/files/streams/PAudioSegment.h"
#include "audio/fades/MInterpolator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

const std::vector<const char*> kCommand = {"MCommand", "FShared", "CmObject"};

std::vector<test::ClassCase> classTable()
{
    std::vector<test::ClassCase> table = {
        {"MAudioPlayer", {"MPlayer", "GModel", "FShared", "CmObject"}},
        {"MAudioCollector", {"MAudioPlayer", "MPlayer", "GModel", "FShared", "CmObject"}},
        {"MRegionMarker", {"MEvent", "CmIDLink", "CmObject"}},
        {"PAudioSegment", {"PEvent", "CmIDLink", "CmObject"}},
        {"MAudioPartEvent", {"MPartEvent", "MEvent", "CmIDLink", "CmObject"}},
        {"MAudioPart", {"MPartNode", "MListNode", "MDataNode", "GModel", "FShared", "CmObject"}},
        {"PConvert", {"CmObject"}},
        {"PAudioCommand", kCommand, true},
        {"PAudioReplaceCommand", {"PAudioCommand", "MCommand", "FShared", "CmObject"}},
        {"PAudioProcessCommand", {"PAudioCommand", "MCommand", "FShared", "CmObject"}},
    };
    for (const char* command :
         {"MAudioVolumeCommand", "MAEDescriptionCommand", "MAudioClipRenameCommand", "MAudioClipReplaceCommand",
          "MSnapPointCommand", "MCrossfadeCurveCommand", "MCrossFadeLinkCommand", "MCrossFadePassCommand",
          "MCrossFadeRemoveCommand", "MCrossFadeCommand", "MFadeOutRemoveCommand", "MFadeOutCurveCommand",
          "MFadeOutLengthCommand", "MFadeInRemoveCommand", "MFadeInCurveCommand", "MFadeInLengthCommand"})
        table.push_back({command, kCommand});
    return table;
}

TEST(AudioEditingClasses, NamesTypeTestsChainsAndClones)
{
    for (const test::ClassCase& entry : classTable())
        test::expectClassServices(entry);
}

// A marker's name is its own text, in the marker and in each clone.
TEST(AudioEditingClasses, ARegionMarkersNameIsItsOwnText)
{
    auto* marker = new MRegionMarker(1.0, 2.0, "Verse");
    std::string given = "Chorus \x8E";
    marker->setName(given.c_str());
    given.assign("overwritten");
    EXPECT_STREQ(marker->getName(), "Chorus \x8E");
    auto* copy = static_cast<MRegionMarker*>(marker->clone());
    marker->setName("Bridge");
    EXPECT_STREQ(copy->getName(), "Chorus \x8E");
    EXPECT_EQ(copy->getStart(), 1.0);
    EXPECT_EQ(copy->getLength(), 2.0);
    marker->setName(nullptr);
    EXPECT_STREQ(marker->getName(), "");
    copy->release();
    marker->release();
}

// A segment's copy holds its source itself: it outlives the segment it was copied from and
// the caller's reference (a freed source is a sanitizer failure here).
TEST(AudioEditingClasses, ASegmentCopyOutlivesTheOriginal)
{
    auto* source = new MAudioPart;
    auto* segment = new PAudioSegment;
    segment->setSource(source);
    segment->setStart(4.0);
    source->release();
    EXPECT_EQ(source->getRetainCount(), 1);
    auto* copy = static_cast<PAudioSegment*>(segment->clone());
    EXPECT_EQ(source->getRetainCount(), 2);
    segment->release();
    EXPECT_EQ(source->getRetainCount(), 1);
    ASSERT_EQ(copy->getSource(), source);
    EXPECT_STREQ(copy->getSource()->getClassName(), "MAudioPart");
    EXPECT_EQ(copy->getStart(), 4.0);
    copy->release();
}

// A command's copy takes references of its own to what the command holds, so each side
// releases its references once (a double release or a leak fails under the sanitizer).
TEST(AudioEditingClasses, CommandCopiesHoldTheirCurvesThemselves)
{
    auto* curve1 = new MLinearInterpolator;
    auto* curve2 = new MLinearInterpolator;
    auto* command = new MCrossfadeCurveCommand(nullptr, curve1, curve2);
    auto* copy = static_cast<MCrossfadeCurveCommand*>(command->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getCurve1(), curve1);
    EXPECT_EQ(curve1->getRetainCount(), 2);
    EXPECT_EQ(curve2->getRetainCount(), 2);
    command->release();
    EXPECT_EQ(curve1->getRetainCount(), 1);
    copy->release();
}

}} // namespace
} // namespace lumetra
