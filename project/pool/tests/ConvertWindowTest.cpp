// The convert options window: the selector and the option menu start from the stored
// choices, OK hands the window's choices to the dialog model (which stores them), Cancel
// leaves the model cancelled and the settings as they were.
#include "project/pool/PPoolConvertWindow.h"

#include "foundation/object/FAutoRelease.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "model/PPoolImportOptions.h"
#include "project/pool/PAudioFormatSelector.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using D = PPoolConvertOptionsDialog;
using Selector = PAudioFormatSelector;

// Counts the calls to close instead of closing, so the window can still be examined after a button
// press and is let go by the test's own pointer.
class CountedConvertWindow : public PPoolConvertWindow {
public:
    using PPoolConvertWindow::PPoolConvertWindow;
    void close() override { ++closes; }
    int closes = 0;
};

class ConvertWindowTest : public WindowTest {
protected:
    ConvertWindowTest()
    {
        // Runs once for the whole process; the model's list of writable file types depends on the
        // formats this loads.
        static const bool formats = FInitializer::runAll();
        (void)formats;
        auto* made = new UScheme;
        UScheme::setSchemes(made, made, made);
        made->release();
        UScheme::initSchemes();
        // Cleared before and after each test, so that no choice stored by one test becomes
        // another's starting point.
        FDefaultPool::removeSection(D::kSection, 0);
    }
    ~ConvertWindowTest() override
    {
        FDefaultPool::removeSection(D::kSection, 0);
        UScheme::resetSchemes();
    }
    // Stands in for a click: the window learns which button was pressed from the tag of the value
    // passed to update, so a bare value with that tag is enough.
    static void press(PPoolConvertWindow& window, int32_t tag)
    {
        UValue button;
        button.setTag(tag);
        window.update(&button, 0);
    }
    // Writes the settings the model reads in its constructor. It has to be called before the model
    // is made; an existing model does not pick up the change.
    static void store(double rate, int32_t width, int32_t channels, int32_t format, int32_t replace)
    {
        FDefaults* section = FDefaultPool::getSection(D::kSection, 0, true);
        section->setDouble(D::kRate, rate);
        section->setInt(D::kWidth, width);
        section->setInt(D::kChannels, channels);
        section->setInt(D::kFileFormat, format);
        section->setInt("Replace Option", replace);
    }
};

TEST_F(ConvertWindowTest, StartsFromTheStoredChoices)
{
    D model;
    // The stored format index 1 below means the second type, so at least two must exist.
    ASSERT_GE(model.getFileTypes().size(), 2u) << "the writable file types";
    // Every value differs from what an empty section gives, so a choice that was not read would
    // show.
    store(48000.0, 24, 1, 1, D::kNewAndReplaceInPool);
    D stored;
    FReleasedPtr<CountedConvertWindow> window(new CountedConvertWindow(&stored));
    Selector* selector = window->getSelector();
    EXPECT_EQ(selector->getSampleRate(), 48000.0);
    EXPECT_EQ(selector->getSampleWidth(), 24);
    EXPECT_EQ(selector->getChannels(), 1);
    EXPECT_EQ(selector->getFileTypeIndex(), 1);
    ASSERT_NE(selector->getFileType(), nullptr);
    EXPECT_STREQ(selector->getFileType()->getDescription(), stored.getFileTypes()[1].getDescription());
    // The option constants double as item positions in this menu, which has no "Keep" item to
    // shift them.
    EXPECT_EQ(Selector::chosenItem(window->getOptionsMenu()), D::kNewAndReplaceInPool);
    EXPECT_STREQ(window->getName().text(), "Convert Options");
    // Nothing stored: everything is kept.
    FDefaultPool::removeSection(D::kSection, 0);
    // The model made earlier still holds the old choices, so a new one is needed to see the empty
    // section.
    D fresh;
    FReleasedPtr<CountedConvertWindow> plain(new CountedConvertWindow(&fresh));
    EXPECT_FALSE(plain->getSelector()->isAnyChosen());
    EXPECT_EQ(Selector::chosenItem(plain->getOptionsMenu()), D::kNewFiles);
    // The option menu sits below the selector, the buttons below both.
    EXPECT_GE(plain->getOptionsMenu()->getFrame().top, plain->getSelector()->getFrame().bottom);
    // Checked first because the next line reads the button's frame.
    ASSERT_NE(plain->getDefaultButton(), nullptr);
    EXPECT_GE(plain->getDefaultButton()->getFrame().top, plain->getOptionsMenu()->getFrame().bottom);
}

TEST_F(ConvertWindowTest, OkHandsTheChoicesToTheModelAndCancelDoesNot)
{
    // The last five fields are what the settings must hold after the press, not what the window is
    // given.
    struct Case {
        int32_t button;
        bool cancelled;
        double rate;
        int32_t width, channels, format, replace;
    };
    // The window sets: rate "Keep", 24 bits, mono, the second file type, replace files.
    for (const Case c : {Case{D::kOK, false, -1.0, 24, 1, 1, D::kReplaceFiles},
                         Case{D::kCancel, true, 44100.0, 16, 2, 0, D::kNewFiles}}) {
        SCOPED_TRACE(c.button);
        // Both cases start from the same stored choices and make the same changes in the window,
        // so the button is the only difference. After Cancel the settings must still read 44100,
        // 16, 2, 0 and new files.
        store(44100.0, 16, 2, 0, D::kNewFiles);
        D model;
        FReleasedPtr<CountedConvertWindow> window(new CountedConvertWindow(&model));
        Selector* selector = window->getSelector();
        // These are item positions, not values: width item 2 is 24 bits, channels item 1 is mono,
        // and format item 2 is stored as index 1 because "Keep" comes first.
        Selector::choose(selector->getRateMenu(), 0);
        Selector::choose(selector->getWidthMenu(), 2);
        Selector::choose(selector->getChannelsMenu(), 1);
        Selector::choose(selector->getFormatMenu(), 2);
        Selector::choose(window->getOptionsMenu(), D::kReplaceFiles);
        press(*window, c.button);
        // Both buttons close the window, and exactly once; only the cancelled flag tells the
        // model's caller which it was.
        EXPECT_EQ(window->closes, 1);
        EXPECT_TRUE(model.isClosed());
        EXPECT_EQ(model.isCancelled(), c.cancelled);
        // A new model shows what reached the settings. Asking the first one would only show what
        // it holds in memory.
        D reread; // from the settings the model stored (or did not)
        EXPECT_EQ(reread.getSampleRate(), c.rate);
        EXPECT_EQ(reread.getSampleWidth(), c.width);
        EXPECT_EQ(reread.getChannels(), c.channels);
        EXPECT_EQ(reread.getFileFormat(), c.format);
        EXPECT_EQ(reread.getReplaceOption(), c.replace);
    }
}

TEST_F(ConvertWindowTest, OtherTagsDoNothing)
{
    D model;
    FReleasedPtr<CountedConvertWindow> window(new CountedConvertWindow(&model));
    // One window takes all three tags in turn, so a close or an answer caused by any of them would
    // still show in the checks that follow.
    for (const int32_t tag : {0, 2, -2}) {
        press(*window, tag);
        EXPECT_EQ(window->closes, 0);
        EXPECT_FALSE(model.isClosed());
    }
}

}} // namespace
} // namespace lumetra::testing
