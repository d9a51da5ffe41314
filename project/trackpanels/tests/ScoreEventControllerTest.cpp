// The info line's controller of a score event in a MIDI part (a text at 1 s, voice 1): its
// fields, the voice typed at and around its bounds, and the moves, each one undo step.
#include <gtest/gtest.h>

#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "foundation/object/FInitializer.h"
#include "model/MDataNode.h"
#include "project/trackpanels/MScoreEventController.h"
#include "project/trackpanels/tests/ControllerFixture.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "score/data/MScoreEvent.h"
#include "score/data/ScTextAttrib.h"
#include "ui/skin/UFontDesc.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UView.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

class ScoreEventControllerTest : public testing::ControllerFixture {
public:
    void SetUp() override
    {
        openRoot();
        part = new MMidiPartEvent("Keys", TTimeDomain());
        event = new MScoreEvent();
        event->setKind(MScoreEvent::kText);
        event->setStart(1.0);
        ASSERT_TRUE(part->getNode()->addEvent(event));
        MContext onRoot(root);
        context = new MContext(onRoot, part);
        controller = controllerFor(event);
        ASSERT_NE(controller, nullptr);
    }
    void TearDown() override
    {
        closeRoot();
        part->release();
    }
    UIntValue* voice() const { return static_cast<UIntValue*>(value("voice")); }

    MMidiPartEvent* part = nullptr;
    MScoreEvent* event = nullptr;
};

TEST_F(ScoreEventControllerTest, ThreeFieldsTheTypeShownOnly)
{
    EXPECT_TRUE(controller->isA("MScoreEventController"));
    ASSERT_EQ(controller->getInfoCount(), 3);
    const char* titles[] = {"Start Position", "Type", "Voice"};
    const char* controls[] = {"TTimeControl", "UTextDisplay", "UTextEdit"};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_STREQ(controller->getInfoTitle(i), titles[i]);
        UView* control = controller->createInfoControl(i);
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(control->isA(controls[i])) << i;
        EXPECT_EQ(control->getFrame().right, 20);
        control->release();
    }
    EXPECT_EQ(controller->getInfoTitle(3), nullptr);
    EXPECT_EQ(controller->createInfoControl(3), nullptr);
    EXPECT_EQ(controller->getInfoTitle(-1), nullptr);
    EXPECT_STREQ(text("type")->getText().text(), "Text");
    EXPECT_EQ(voice()->getValue(), 1);
    EXPECT_DOUBLE_EQ(time("start")->getTime().getValue(), 1.0);
    EXPECT_EQ(value("tempo"), nullptr);
    // Only score events have this controller.
    auto* note = new MMidiNote(60, 100);
    EXPECT_EQ(MScoreEventController::createForEvent(note), nullptr);
    note->release();
}

TEST_F(ScoreEventControllerTest, AVoiceEnteredIsStoredLessOneAsOneStep)
{
    voice()->changeValue(3);
    EXPECT_EQ(event->getVoice(), 2);
    EXPECT_EQ(undoText(), "Move Score Event");
    EXPECT_EQ(undoDepth(), 1);
    root->getActionProcessor()->undo();
    EXPECT_EQ(event->getVoice(), 0);
    root->getActionProcessor()->redo();
    EXPECT_EQ(event->getVoice(), 2);
    // The same voice again changes nothing and leaves no step.
    voice()->changeValue(3);
    EXPECT_EQ(undoDepth(), 1);
}

TEST_F(ScoreEventControllerTest, TheVoiceStaysWithinOneToEight)
{
    // In: 1 and 8 (the bounds), 2 and 7 (one inside); out: 0 and 9 (one beyond) take the bound.
    const std::pair<int32_t, int32_t> cases[] = {{8, 7}, {7, 6}, {9, 7}, {2, 1}, {1, 0}, {0, 0}};
    for (const auto& [entered, stored] : cases) {
        voice()->changeValue(entered);
        EXPECT_EQ(event->getVoice(), stored) << entered;
    }
}

TEST_F(ScoreEventControllerTest, AStartEnteredMovesTheEventAsOneStep)
{
    typeTime("start", 2.5);
    EXPECT_DOUBLE_EQ(event->getStart(), 2.5);
    EXPECT_EQ(undoText(), "Move Score Event");
    EXPECT_EQ(undoDepth(), 1);
    root->getActionProcessor()->undo();
    EXPECT_DOUBLE_EQ(event->getStart(), 1.0);
    // The part's change tells the controller, which shows the start again.
    controller->update(part->getNode(), 0);
    EXPECT_DOUBLE_EQ(time("start")->getTime().getValue(), 1.0);
}

}} // namespace
} // namespace lumetra

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// The program's start-up hooks install the skin's fonts as the score's: the default score
// font is the skin's default at size 10, and a stored font number must name one of them.
TEST(ScoreSkinFontsTest, TheScoreFontsAreTheSkinsFontDescriptions)
{
    ASSERT_TRUE(FInitializer::runAll());
    const ScFontTable* table = getScoreFontTable();
    ASSERT_NE(table, nullptr);
    ASSERT_GT(table->count(), 0);
    EXPECT_EQ(table->count(), countFontDescs());
    const UFontDesc* fallback = getDefaultFontDesc();
    ASSERT_NE(fallback, nullptr);
    EXPECT_STREQ(defaultScoreFont().getFontName(), fallback->descriptionName.text());
    EXPECT_EQ(defaultScoreFont().size, 10);
    const int32_t last = table->count() - 1;
    EXPECT_EQ(table->indexOf(table->nameAt(last)), last);
    EXPECT_EQ(table->nameAt(table->count()), nullptr);
    EXPECT_EQ(table->indexOf("No Such Font Anywhere"), -1);

    // The last number is taken, one past it keeps the font.
    for (const auto& [stored, kept] : {std::pair{last, last}, std::pair{last + 1, int32_t(table->defaultIndex())}}) {
        ScTextAttrib text;
        ScTextAttrib written;
        written.style.font = int16_t(stored);
        FMemoryStream stream;
        {
            FBinaryArchive archive(&stream, true);
            ASSERT_TRUE(archive.writeContents(&written));
        }
        stream.rewind();
        FBinaryArchive archive(&stream, false);
        ASSERT_TRUE(archive.readContents(&text));
        EXPECT_EQ(text.style.font, kept) << stored;
    }
}

}} // namespace
} // namespace lumetra
