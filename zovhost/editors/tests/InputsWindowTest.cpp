// The inputs window over a driver of the bus model's double: rows per input pair, the
// window's height limits, naming (an emptied name keeps the old one) and the pair switch,
// which shows what the bus model settled on.
#include <gtest/gtest.h>

#include <string>

#include "foundation/text/CmStr.h"
#include "ui/controls/USwitch.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "zovhost/busses/tests/BusEngineDouble.h"
#include "zovhost/editors/SvInputWindow.h"
#include "zovhost/mixer/ZOVMixerDevice.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

class InputsWindowTest : public BusModelTest {};

// Reads the name from the bus model, not from the window, so a match proves that an edit got
// through. The returned std::string is a copy that outlives the local CmStr.
std::string nameOf(int32_t channel)
{
    CmStr text;
    AHostBusses::get()->getInputName(channel, text);
    return text.text();
}

TEST_F(InputsWindowTest, OneRowAPairAndTheHeightRunsFromTheTitleToEveryRow)
{
    struct Case {
        int32_t inputs, rows;
    };
    // Rows are inputs / 2 rounded down: 5 inputs give 2 rows starting at channels 0 and 2, and
    // channel 4 gets none.
    for (const Case& c : {Case{6, 3}, Case{5, 2}, Case{2, 1}, Case{1, 0}, Case{0, 0}, Case{8, 4}}) {
        SCOPED_TRACE(c.inputs);
        // The previous case's model goes first, and the driver's count is set before make(), so no
        // case sees an earlier count.
        AHostBusses::destroyInstance();
        engine.driverInputs = c.inputs;
        make();
        auto* window = new SvInputWindow();
        EXPECT_EQ(window->getInputCount(), c.inputs);
        EXPECT_EQ(window->getRowCount(), c.rows);
        EXPECT_EQ(window->getWidth(), 430);
        // Six inputs give 26 + 41 * 3 = 149; with one input or none only the 26 remains, which is
        // also the lower height limit.
        EXPECT_EQ(window->getHeight(), 26 + 41 * c.rows);
        const URect& limits = window->getSizeLimits();
        EXPECT_EQ(limits.left, 430);
        EXPECT_EQ(limits.right, 430);
        EXPECT_EQ(limits.top, 26);
        EXPECT_EQ(limits.bottom, 26 + 41 * c.rows);
        for (int32_t k = 0; k < c.rows; ++k) {
            EXPECT_EQ(window->getRow(k)->getFirstChannel(), 2 * k);
            EXPECT_EQ(window->getRow(k)->getHeight(), 41);
        }
        EXPECT_EQ(std::string(window->getName().text()), "ZOV Inputs");
        EXPECT_EQ(SvInputWindow::getOpen(), window);
        EXPECT_TRUE(ZOVMixerDevice::hooks().isWindowOpen("SvInputWindow"));
        window->release();
        EXPECT_FALSE(ZOVMixerDevice::hooks().isWindowOpen("SvInputWindow"));
    }
}

TEST_F(InputsWindowTest, NamesAreSetAndAnEmptyNameKeepsTheOldOne)
{
    engine.driverInputs = 6;
    make();
    auto* window = new SvInputWindow();
    // Row 1 starts at channel 2, so its name edit 1 belongs to channel 3.
    SvInputRow* row = window->getRow(1);
    ASSERT_NE(row, nullptr);
    const std::string before = nameOf(3);
    auto* second = dynamic_cast<UStringValue*>(row->getNameEdit(1)->getValue());
    ASSERT_NE(second, nullptr);
    second->setString("Gitarre Ü");
    EXPECT_EQ(nameOf(3), "Gitarre Ü");
    second->setString("");
    EXPECT_EQ(nameOf(3), "Gitarre Ü");
    // The edit's own value must return to the kept name too, or the field would show blank while
    // the model still has a name.
    EXPECT_STREQ(second->getText().text(), "Gitarre Ü");
    // Guards the first check: had the channel started with this name, it would pass without any
    // renaming.
    EXPECT_NE(before, "Gitarre Ü");
    window->release();
}

TEST_F(InputsWindowTest, ThePairSwitchShowsWhatTheBusModelSettledOn)
{
    engine.driverInputs = 6;
    make();
    auto* window = new SvInputWindow();
    UValue* pair = window->getRow(2)->getSwitch()->getValue();
    ASSERT_NE(pair, nullptr);
    // Row 2 starts at channel 4. Its state is read, not assumed, so the test flips the pair from
    // either start.
    const bool wasActive = AHostBusses::get()->isInputActive(4);
    pair->setValue(wasActive ? 0 : 1);
    window->getRow(2)->update(pair, 1); // what the switch tells the value's owner when clicked
    EXPECT_EQ(AHostBusses::get()->isInputActive(4), !wasActive);
    EXPECT_EQ(pair->getValue(), wasActive ? 0 : 1);
    window->release();
    expectNoUnscriptedAlerts();
}

}} // namespace
} // namespace lumetra
