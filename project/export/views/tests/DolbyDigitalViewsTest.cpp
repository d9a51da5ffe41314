// The AC-3 export's views: the options view's rate menu and Wave switch with and without
// the Include frame, the encoder's view and the program it sets, PAC3OptionDialog's layout
// and its OK, Cancel and Esc, and the dialog as the save dialog's OK opens it headless.
#include "audio/files/codecs/AC3EncoderUnit.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/CmString.h"
#include "platform/dialogs/ModalDialog.h"
#include "project/export/DolbyDigitalEngine.h"
#include "project/export/views/DolbyDigitalEngineView.h"
#include "project/export/views/PAC3OptionDialog.h"
#include "project/export/views/tests/ViewTreeSupport.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The layout numbers the tests expect from the reset scheme metrics. The column is (407 - 24) / 3,
// cut to 127.
constexpr int32_t m = 8, row = 20, kBox = 18, kButtonRow = 24;
constexpr int32_t kColumn = (407 - 3 * m) / 3;

std::vector<std::string> itemsOf(UStringListValue* value)
{
    std::vector<std::string> items;
    for (int32_t i = 0; i < value->countStrings(); ++i)
        items.emplace_back(value->getStringAt(i));
    return items;
}

// Null when the menu's value is not a string list; the tests use the result unchecked.
UStringListValue* listOf(UOptionMenu* menu) { return dynamic_cast<UStringListValue*>(menu->getValue()); }

// Engines with an encoder unit that never runs the codec module.
class DolbyDigitalViewsTest : public AppTest {
protected:
    DolbyDigitalViewsTest()
    {
        // A static local, so the initializers run once however many fixtures are made.
        static const bool started = FInitializer::runAll();
        (void)started;
        // An engine restores stored settings when it is made, so settings left by an earlier test
        // would change the expected defaults.
        FDefaultPool::resetForTesting();
        UScheme::resetMetricsForTests();
        // Set before a test makes its engine, because initDefaults fails without an encoder.
        AC3EncoderUnit::setFactory([] { return new AC3EncoderUnit; });
    }
    ~DolbyDigitalViewsTest() override
    {
        AC3EncoderUnit::setFactory(nullptr);
        // The backend is a local object of the test that set it, so the pointer must not outlast
        // that test.
        dialogs::setModalDialogBackend(nullptr);
        FDefaultPool::resetForTesting();
    }
    // The caller releases the engine. The expectation on initDefaults makes a missing encoder show
    // up here and not in some later check.
    DolbyDigitalEngine* makeEngine()
    {
        auto* engine = new DolbyDigitalEngine;
        engine->setMaxChannels(6);
        EXPECT_TRUE(engine->initDefaults());
        return engine;
    }
};

// Each case makes a fresh engine, sets it up before the view is built, compares the layout and the
// shown state, and then works the controls to see the engine follow.
TEST_F(DolbyDigitalViewsTest, TheOptionsViewShowsTheRateAndTheWaveSwitchAndSetsThem)
{
    struct Case {
        bool withInclude;
        int32_t rate;
        const char* shown;
        bool wave;
    } cases[] = {
        {true, 44100, "44.100 kHz", true},
        {false, 48000, "48.000 kHz", false},
        {false, 32000, "32.000 kHz", true},
        // A rate without an item shows the first.
        {true, 22050, "32.000 kHz", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + (c.withInclude ? " with Include" : ""));
        DolbyDigitalEngine* engine = makeEngine();
        engine->setSampleRate(c.rate);
        engine->setSaveAsWave(c.wave);
        // Switched on first, so that the check below proves that making the view switches it off.
        engine->setPreviewMode(true);
        auto* view = dynamic_cast<UView*>(engine->createOptionsView(c.withInclude));
        ASSERT_NE(view, nullptr);
        EXPECT_FALSE(engine->isPreviewMode());
        EXPECT_EQ(view->getFrame(), URect(0, 0, 407, 170));

        // The height of a frame with two check box rows: 24 + 42 + 1 = 67.
        const int32_t pair = 3 * m + 2 * (kBox + 3) + 1;
        UFrame* rates = frameTitled(view, "Sample Rate");
        ASSERT_NE(rates, nullptr);
        // With the Include frame the rate frame stands in the second column, from (135, 43) to
        // (262, 110). Without it the frame moves to the corner and is 127 wide and 24 + 20 + 4 =
        // 48 high.
        const URect rateAt = c.withInclude ? URect(kColumn + m, 2 * row + 3, 2 * kColumn + m, 2 * row + 3 + pair)
                                           : URect(0, 0, kColumn, 3 * m + row + 4);
        EXPECT_EQ(rates->getFrame(), rateAt);
        UFrame* include = frameTitled(view, "Include");
        EXPECT_EQ(include != nullptr, c.withInclude);
        if (include) {
            EXPECT_EQ(include->getFrame(), URect(0, 2 * row + 3, kColumn, 2 * row + 3 + pair));
        }
        auto menus = allOf<UOptionMenu>(rates);
        // A fatal check, since the first menu is used right after it.
        ASSERT_EQ(menus.size(), 1u);
        UStringListValue* rate = listOf(menus[0]);
        EXPECT_EQ(rate->getTag(), DolbyDigitalEngine::kRateMenuTag);
        EXPECT_EQ(itemsOf(rate), (std::vector<std::string> {"32.000 kHz", "44.100 kHz", "48.000 kHz"}));
        EXPECT_EQ(chosen(rate), c.shown);

        auto boxes = allOf<UCheckBox>(view);
        UCheckBox* wave = nullptr;
        // The switch is looked up by its title, so other check boxes in the view do not matter.
        for (UCheckBox* box : boxes)
            if (box->getName().compare("Save as Dolby Digital Wave File") == 0)
                wave = box;
        ASSERT_NE(wave, nullptr);
        // Across the view less a margin each side, as a check box fits its frame to its title.
        auto* alone = new UValue;
        // A second check box with the same title and the full width goes through the same fitting,
        // so the test needs no text width of its own. Its top is one margin below the rate frame:
        // 118 with Include, 56 without.
        auto* across = new UCheckBox(URect(m, rateAt.bottom + m, 407 - m, rateAt.bottom + m + kBox), alone,
                                     "Save as Dolby Digital Wave File");
        EXPECT_EQ(wave->getFrame(), across->getFrame());
        across->release();
        alone->release();
        EXPECT_EQ(wave->getValue()->getTag(), DolbyDigitalEngine::kSaveAsWaveTag);
        EXPECT_EQ(wave->getValue()->getValue(), c.wave ? 1 : 0);

        // Every item of the menu, and the switch both ways.
        for (int32_t item = 0; item < 3; ++item) {
            // The change has to pass through the engine to the encoder, so both are asked. In the
            // 22050 case the menu already shows item 0, and the engine must still hold 32000 after
            // the first round.
            rate->changeValue(item);
            EXPECT_EQ(engine->getSampleRate(), DolbyDigitalEngine::kRates[item]);
            EXPECT_EQ(engine->getEncoder()->getSampleRate(), double(DolbyDigitalEngine::kRates[item]));
        }
        // The switch is turned away from its starting state; as the cases start both on and off,
        // both directions are covered.
        wave->getValue()->changeValue(c.wave ? 0 : 1);
        EXPECT_EQ(engine->isSaveAsWave(), !c.wave);
        // The view goes before the engine, which its values name as their owner.
        view->release();
        engine->release();
    }
}

TEST_F(DolbyDigitalViewsTest, TheEncodersViewShowsAndSetsTheProgram)
{
    DolbyDigitalEngine* engine = makeEngine();
    // None of the three is the engine's default (448000, 0 and -31), so the items shown must come
    // from the engine.
    engine->setBitRate(192000);
    engine->setServiceType(4);
    engine->setDialogNormalization(-27);
    auto* view = dynamic_cast<UView*>(engine->createOptionDialogView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getName().compare("SorvaneDolbyDigitalEncoder"), 0);
    auto labels = allOf<ULabel>(view);
    // The counts of labels and menus are fatal checks, because the lines after them index by
    // position.
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels[0]->getName().compare("Bit Rate:"), 0);
    EXPECT_EQ(labels[1]->getName().compare("Service Type:"), 0);
    EXPECT_EQ(labels[2]->getName().compare("Dialog Normalization:"), 0);
    auto menus = allOf<UOptionMenu>(view);
    ASSERT_EQ(menus.size(), 3u);
    UStringListValue* rates = listOf(menus[0]);
    UStringListValue* services = listOf(menus[1]);
    UStringListValue* norms = listOf(menus[2]);
    const std::vector<std::string> rateItems = itemsOf(rates);
    ASSERT_EQ(rateItems.size(), 19u);
    EXPECT_EQ(rateItems.front(), "32 kbit/s");
    EXPECT_EQ(rateItems.back(), "640 kbit/s");
    EXPECT_EQ(chosen(rates), "192 kbit/s");
    ASSERT_EQ(services->countStrings(), 8);
    EXPECT_EQ(chosen(services), "Associated Service: Dialogue");
    const std::vector<std::string> normItems = itemsOf(norms);
    ASSERT_EQ(normItems.size(), 31u);
    EXPECT_EQ(normItems.front(), "-1 dB");
    EXPECT_EQ(normItems.back(), "-31 dB");
    // Item i stands for -(i + 1) dB, so -27 is item 26 and the last item, 30, is -31.
    EXPECT_EQ(chosen(norms), "-27 dB");

    // The first and last item of each menu.
    rates->changeValue(0);
    EXPECT_EQ(engine->getBitRate(), 32000);
    // The last of the 19 rates has the index 18.
    rates->changeValue(18);
    EXPECT_EQ(engine->getBitRate(), 640000);
    services->changeValue(0);
    EXPECT_EQ(engine->getServiceType(), 0);
    services->changeValue(7);
    EXPECT_EQ(engine->getServiceType(), 7);
    norms->changeValue(0);
    EXPECT_EQ(engine->getDialogNormalization(), -1);
    norms->changeValue(30);
    EXPECT_EQ(engine->getDialogNormalization(), -31);
    view->release();

    // No encoder, no view.
    AC3EncoderUnit::setFactory([] { return static_cast<AC3EncoderUnit*>(nullptr); });
    // The factory now yields null, which affects only engines set up from here on; the first
    // engine keeps the encoder it has.
    auto* without = new DolbyDigitalEngine;
    EXPECT_FALSE(without->initDefaults());
    EXPECT_EQ(without->createOptionDialogView(), nullptr);
    EXPECT_FALSE(without->runOptionDialog());
    without->release();
    engine->release();
}

// The three ways to close the dialog share one set of layout checks and differ in the result and
// the cancelled mark they must leave.
TEST_F(DolbyDigitalViewsTest, TheDialogIsTheViewOverTheButtonRowAndItsCancelCancelsTheExport)
{
    enum Close { kOk, kCancel, kEscape };
    for (const Close close : {kOk, kCancel, kEscape}) {
        SCOPED_TRACE(int(close));
        DolbyDigitalEngine* engine = makeEngine();
        auto* view = static_cast<UView*>(engine->createOptionDialogView());
        const int32_t w = view->getWidth(), h = view->getHeight();
        // Starts as the opposite of what is expected, false for OK and true for the others, so a
        // dialog that never writes the flag fails.
        bool result = close != kOk;
        // The dialog takes over the view's reference, so the test releases only the dialog and the
        // engine.
        auto* dialog = new PAC3OptionDialog(view, &result, engine);
        EXPECT_EQ(dialog->getWidth(), w);
        // Two margins of 8 and the button row of 24 make the dialog 40 higher than the view.
        EXPECT_EQ(dialog->getHeight(), h + 2 * m + kButtonRow);
        EXPECT_EQ(dialog->getName().compare("SorvaneDolbyDigitalEncoder"), 0);
        EXPECT_EQ(dialog->getEditorView(), view);
        EXPECT_EQ(dialog->getView(), view);
        EXPECT_EQ(view->getFrame(), URect(0, 0, w, h));
        ASSERT_NE(view->getParent(), nullptr);
        EXPECT_EQ(view->getParent()->getFrame(), URect(0, 0, w, h));
        ASSERT_NE(dialog->getDefaultButton(), nullptr);
        // Esc comes in as a key and takes its own way through the dialog, while OK and Cancel
        // arrive as a changed button value.
        if (close == kEscape) {
            UKeyCode key;
            key.virtualKey = UKeyCode::kEscape;
            EXPECT_TRUE(dialog->onKeyDown(key));
        } else {
            auto* button = new UIntValue(0, 1);
            button->setTag(close == kOk ? lumetra::UModalDialog::kOkTag : lumetra::UModalDialog::kCancelTag);
            // The value must be nonzero, or update would not take it as a press.
            button->setValue(1);
            dialog->update(button, UValue::kHintChanged);
            button->release();
        }
        EXPECT_TRUE(dialog->isClosed());
        EXPECT_EQ(result, close == kOk);
        EXPECT_EQ(engine->isCancelled(), close != kOk);
        // The dialog goes first, as its destructor still asks the engine for the Options button.
        dialog->release();
        engine->release();
    }
}

TEST_F(DolbyDigitalViewsTest, TheSaveDialogsOkOpensTheEncodersDialogAndItsCancelAbandonsTheExport)
{
    DolbyDigitalEngine* engine = makeEngine();
    dialogs::ScriptedModalDialogs modal;
    dialogs::setModalDialogBackend(&modal);
    // Sends the engine a save dialog message that carries only its type and returns whether the
    // engine took it.
    auto send = [&](const char* type) {
        auto* message = new FMessage("FileSelector");
        message->setObject("Type", new CmString(type), 1);
        const bool taken = engine->handleMessage(message);
        message->release();
        return taken;
    };
    // The names are the labels without their colon, and the numbers are menu items: 18 is 640
    // kbit/s, 7 the last service and 0 is -1 dB.
    modal.set("Bit Rate", 18);
    modal.set("Service Type", 7);
    modal.set("Dialog Normalization", 0);
    // The answer is set up before the message is sent, because the option dialog opens and closes
    // inside handleMessage.
    modal.ok();
    EXPECT_TRUE(send("OkClicked"));
    ASSERT_EQ(modal.records().size(), 1u);
    EXPECT_EQ(modal.records()[0].title, "SorvaneDolbyDigitalEncoder");
    EXPECT_EQ(modal.records()[0].controls,
              (std::vector<std::string> {"Bit Rate", "Service Type", "Dialog Normalization"}));
    EXPECT_EQ(engine->getBitRate(), 640000);
    EXPECT_EQ(engine->getServiceType(), 7);
    EXPECT_EQ(engine->getDialogNormalization(), -1);
    EXPECT_FALSE(engine->isCancelled());
    // The engine's pointer to the dialog is cleared after the run, so it does not keep one that
    // has been released.
    EXPECT_EQ(engine->getOptionDialog(), nullptr);

    modal.cancel();
    EXPECT_TRUE(send("OkClicked"));
    // The records add up over the test, so 2 means that this OK opened one more dialog.
    EXPECT_EQ(modal.records().size(), 2u);
    EXPECT_TRUE(engine->isCancelled());

    // Cancelling the save dialog itself opens nothing.
    engine->setCancelled(false);
    EXPECT_TRUE(send("CancelClicked"));
    EXPECT_EQ(modal.records().size(), 2u);
    EXPECT_TRUE(engine->isCancelled());
    EXPECT_TRUE(modal.mistakes().empty());
    engine->release();
}

// Built on the window fixture because the modifier keys are set through its controller.
class DolbyDigitalSettingsTest : public WindowTest {
protected:
    DolbyDigitalSettingsTest()
    {
        static const bool started = FInitializer::runAll();
        (void)started;
        FDefaultPool::resetForTesting();
    }
    ~DolbyDigitalSettingsTest() override
    {
        // The keys are let go again, so that an engine made later does not find one held.
        controller->setModifiers(0);
        FDefaultPool::resetForTesting();
    }
};

// The stored program comes back unless a modifier key is held; the other keys always do.
TEST_F(DolbyDigitalSettingsTest, AHeldModifierKeepsTheEncodersOwnProgram)
{
    {
        // This engine writes a program that differs from the defaults in each setting checked
        // below, and it is gone before the others read the store.
        DolbyDigitalEngine stored;
        stored.setBitRate(640000);
        stored.setServiceType(7);
        stored.setDialogNormalization(-1);
        stored.setSaveAsWave(true);
        stored.saveSettings();
    }
    // The first round holds no key and must bring the stored program back; the other four hold one
    // modifier each.
    for (const uint32_t held : {0u, uint32_t(UKeyCode::kShift), uint32_t(UKeyCode::kOption),
                                uint32_t(UKeyCode::kCommand), uint32_t(UKeyCode::kControl)}) {
        SCOPED_TRACE(held);
        controller->setModifiers(held);
        // Made after the modifiers are set, since the engine looks at them while it is
        // constructed.
        DolbyDigitalEngine engine;
        const bool restored = held == 0;
        // With a key held the engine keeps 448000, 0 and -31, though 640000, 7 and -1 are stored.
        EXPECT_EQ(engine.getBitRate(), restored ? 640000 : 448000);
        EXPECT_EQ(engine.getServiceType(), restored ? 7 : 0);
        EXPECT_EQ(engine.getDialogNormalization(), restored ? -1 : -31);
        // Checked without regard to the key, because the Wave switch is not part of the encoder's
        // program.
        EXPECT_TRUE(engine.isSaveAsWave());
    }
}

}} // namespace
} // namespace lumetra::testing
