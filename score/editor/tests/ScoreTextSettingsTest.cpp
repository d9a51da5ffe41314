// The text settings panel's controller: the size read from a typed text and held to its
// bounds, the style bits its controls set and show, a named font set taking over the
// description and locking the other controls, and the skin's panel with and without the
// font set feature.
#include "score/editor/ScoreTextSettings.h"
#include "score/editor/ScoreFrame.h"
#include "score/model/tests/ScoreProjectFixture.h"

#include "foundation/containers/CmArray.h"
#include "persistence/files/FPath.h"
#include "score/settings/ScSettingsSets.h"
#include "ui/controls/UValue.h"
#include "ui/skin/UIWizard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using Tag = ScTextSettingsController::Tag;

// Each test gets its own frame and panel, but the named font sets and the feature mask are global.
// Both are therefore reset before and after every test, so that a set or mask left by one test
// cannot change the next.
class ScoreTextSettingsTest : public test::ScoreProject {
protected:
    void SetUp() override
    {
        ScoreProject::SetUp();
        initDefaultScoreFont();
        namedFontSets().removeAll();
        ScFeatures::global().initDefaults();
        frame = new ScoreFrame(items, nullptr);
        // The controller is built on the frame, so the frame has to exist first. The named sets
        // are empty at this moment, and a test that adds one relies on the panel noticing it
        // later.
        panel = new ScTextSettingsController(frame);
    }
    void TearDown() override
    {
        // Released in the reverse order of creation: the panel was given the frame and goes before
        // it.
        panel->release();
        frame->release();
        namedFontSets().removeAll();
        // Undoes a feature mask set by a test, also when a failed ASSERT left that test early.
        ScFeatures::global().initDefaults();
        ScoreProject::TearDown();
    }
    UValue* value(Tag tag) { return panel->getValue(nullptr, tag); }
    // What the user does to a control: the value changed through its owner.
    void choose(Tag tag, int32_t row) { value(tag)->changeValue(row); }
    void type(const char* text) { value(ScTextSettingsController::kSizeString)->setString(text); }
    // Read as 16 unsigned bits, so that the box bit 0x8000 counts as a plain bit and not as a
    // sign.
    uint16_t style() const { return uint16_t(panel->getDescription().style); }

    CmArray items{0, 2};
    ScoreFrame* frame = nullptr;
    ScTextSettingsController* panel = nullptr;
};

TEST_F(ScoreTextSettingsTest, ATypedSizeKeepsTheSizeWhenItIsNoNumberAndIsHeldToTwoThrough32767)
{
    struct Case {
        const char* text;
        int16_t size;
    };
    // Expected results with 10 as the current size. Leading blanks and trailing letters are
    // ignored (" 14" gives 14, "13pt" gives 13), and text without a leading number gives back the
    // 10. A number out of range goes to the nearer bound, even one too long for any integer type:
    // twenty nines give 32767, the largest int16_t, and the same with a minus gives 2.
    const Case cases[] = {
        {"1", 2},         {"2", 2},     {"3", 3},      {"32766", 32766}, {"32767", 32767}, {"32768", 32767},
        {"-4", 2},        {"13pt", 13}, {" 14", 14},   {"abc", 10},      {"", 10},         {"99999999999999999999", 32767},
        {"-99999999999999999999", 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScTextSettingsController::sizeFromText(c.text, 10), c.size) << '"' << c.text << '"';
    }
    EXPECT_EQ(ScTextSettingsController::sizeFromText(nullptr, 10), 10);

    // Through the field: 13 is no row of the list, which then shows its last ("72").
    type("13");
    EXPECT_EQ(panel->getDescription().size, 13);
    CmStr shown;
    value(ScTextSettingsController::kSize)->getString(shown);
    EXPECT_STREQ(shown.text(), "72");
    value(ScTextSettingsController::kSizeString)->getString(shown);
    EXPECT_STREQ(shown.text(), "13");
    type("large");
    EXPECT_EQ(panel->getDescription().size, 13) << "no number: the size stays";
    // A row of the list is a size too.
    choose(ScTextSettingsController::kSize, 5);
    EXPECT_EQ(panel->getDescription().size, 24);
    // The field was last given "large", so reading "24" shows that choosing a row also refreshes
    // the typed text.
    value(ScTextSettingsController::kSizeString)->getString(shown);
    EXPECT_STREQ(shown.text(), "24");
}

TEST_F(ScoreTextSettingsTest, EachControlSetsItsBitsAndClearsItsGroupsOthers)
{
    struct Case {
        Tag tag;
        int32_t row;
        uint16_t set;   // the group's bits after the choice
        uint16_t group; // every bit the control owns
    };
    using C = ScTextSettingsController;
    // The rows run in order on one description, so bits of earlier rows stay set. A row 0 that
    // expects 0 comes after a row that set a bit of its group; otherwise it would pass without
    // clearing anything.
    const Case cases[] = {
        {C::kBold, 1, 0x0001, 0x0001},         {C::kBold, 0, 0, 0x0001},
        {C::kItalic, 1, 0x0002, 0x0002},       {C::kUnderline, 1, 0x0004, 0x0004},
        {C::kFrame, 1, 0x8000, 0xC000},        {C::kFrame, 2, 0x4000, 0xC000},
        {C::kFrame, 0, 0, 0xC000},             {C::kMelismaStyle, 1, 0x0080, 0x0080},
        {C::kMelismaEnd, 1, 0x1000, 0x1C00},   {C::kMelismaEnd, 2, 0x0800, 0x1C00},
        {C::kMelismaEnd, 3, 0x0400, 0x1C00},   {C::kMelismaEnd, 0, 0, 0x1C00},
        {C::kPosition, 1, 0x2000, 0x2000},     {C::kAlign, 1, 0x0200, 0x0300},
        {C::kAlign, 2, 0x0100, 0x0300},        {C::kAlign, 0, 0, 0x0300},
    };
    for (const Case& c : cases) {
        choose(c.tag, c.row);
        // Only the control's own group is compared. When the first kFrame row runs, italic and
        // underline (0x0006) are still set, and the mask 0xC000 leaves them out.
        EXPECT_EQ(style() & c.group, c.set) << "tag " << c.tag << " row " << c.row;
    }
    // Oval after Box: the box bit goes.
    choose(C::kFrame, 1);
    choose(C::kFrame, 2);
    EXPECT_EQ(style() & 0xC000, 0x4000);
    EXPECT_EQ(value(C::kFrame)->getValue(), 2);
}

TEST_F(ScoreTextSettingsTest, ANamedFontSetTakesOverTheDescriptionAndLocksTheOtherControlsUntilNone)
{
    auto* named = new ScNamedFontDesc();
    named->userName = "Lyrics";
    named->size = 18;
    // Both frame bits and two melisma ends: the first of each group shows.
    named->style = int16_t(0x8000 | 0x4000 | 0x1000 | 0x0800 | 0x0200 | 0x0100 | 0x0001);
    // Differs from the set's row in the list, which is 1, so the later check on the description
    // proves that this number is taken over and not the row.
    named->set = 2;
    namedFontSets().add(named);
    namedFontSets().changed(1);
    const auto* sets = dynamic_cast<UStringListValue*>(value(ScTextSettingsController::kFontSet));
    ASSERT_NE(sets, nullptr);
    // Row 0 is None and row 1 the new set. The panel was created before the set was added, so its
    // list has to follow the change.
    ASSERT_EQ(sets->countStrings(), 2) << "the list follows the named sets";
    EXPECT_STREQ(sets->getStringAt(1), "Lyrics");

    choose(ScTextSettingsController::kFontSet, 1);
    EXPECT_EQ(panel->getDescription().size, 18);
    EXPECT_EQ(panel->getDescription().set, 2);
    EXPECT_EQ(value(ScTextSettingsController::kFrame)->getValue(), 1) << "Box wins over Oval";
    EXPECT_EQ(value(ScTextSettingsController::kMelismaEnd)->getValue(), 1) << "Down wins";
    EXPECT_EQ(value(ScTextSettingsController::kAlign)->getValue(), 1) << "Center wins";
    EXPECT_EQ(value(ScTextSettingsController::kBold)->getValue(), 1);
    // Counts on the tags from kFont to kAlign being consecutive, with kApply and kFontSet outside
    // that span, since those two must stay enabled.
    for (int32_t tag = ScTextSettingsController::kFont; tag <= ScTextSettingsController::kAlign; ++tag)
        EXPECT_FALSE(panel->getValue(nullptr, tag)->isEnabled()) << tag;
    EXPECT_TRUE(value(ScTextSettingsController::kFontSet)->isEnabled());
    EXPECT_TRUE(value(ScTextSettingsController::kApply)->isEnabled());

    choose(ScTextSettingsController::kFontSet, 0);
    EXPECT_EQ(panel->getDescription().set, 0);
    EXPECT_EQ(panel->getDescription().size, 18) << "None keeps what the set gave";
    for (int32_t tag = ScTextSettingsController::kFont; tag <= ScTextSettingsController::kAlign; ++tag)
        EXPECT_TRUE(panel->getValue(nullptr, tag)->isEnabled()) << tag;
}

TEST_F(ScoreTextSettingsTest, TheSkinsPanelHasItsControlsAndTheFontSetOnlyWithItsFeature)
{
    ASSERT_TRUE(UIWizard::instance().loadSkinFile(FNPath(LUMETRA_DEFAULT_SKIN_XML, kPathFile)));
    // Every value of the panel is some control's.
    const auto boundValues = [](UView* root) {
        std::vector<UValue*> found;
        std::vector<UView*> pending{root};
        while (!pending.empty()) {
            UView* view = pending.back();
            pending.pop_back();
            if (auto* control = dynamic_cast<UControl*>(view); control && control->getValue())
                found.push_back(control->getValue());
            std::vector<UView*> children;
            view->getChildren(children);
            pending.insert(pending.end(), children.begin(), children.end());
        }
        return found;
    };
    const auto has = [](const std::vector<UValue*>& values, UValue* value) {
        return std::find(values.begin(), values.end(), value) != values.end();
    };
    for (bool feature : {true, false}) {
        // Bit 0x4 switches the font set control. The mask is set before the builder creates
        // anything, so that the whole panel is built under it.
        ScFeatures::global().mask = feature ? ScFeatures::kMask : (ScFeatures::kMask & ~0x4);
        CreateTextPanel builder(frame);
        // This controller is separate from the fixture's panel, and its own values are the ones
        // looked up in the content. The static_cast is unchecked and relies on the builder
        // creating this type.
        auto* controller = static_cast<ScTextSettingsController*>(builder.createController());
        UView* content = builder.createContent(controller);
        ASSERT_NE(content, nullptr);
        const std::vector<UValue*> values = boundValues(content);
        // A tag is expected among the bound values unless it is kFontSet while the feature is off.
        // In that second round kFontSet must be missing, so a control left in the panel fails the
        // test as well.
        for (int32_t tag = ScTextSettingsController::kApply; tag <= ScTextSettingsController::kAlign; ++tag)
            EXPECT_EQ(has(values, controller->getValue(nullptr, tag)), tag != ScTextSettingsController::kFontSet || feature)
                << "tag " << tag << (feature ? " with" : " without") << " the feature";
        EXPECT_STREQ(builder.getPanelTitle(), "Font Settings");
        EXPECT_EQ(builder.getNumber(), 3);
        EXPECT_EQ(builder.getPanelStyle(), 0x40000u);
        // The content goes first, because its controls are bound to values of the controller.
        content->release();
        controller->release();
    }
}

}} // namespace
} // namespace lumetra
