// The page setup dialog: the unit table and the conversions between hundredths of a
// millimetre and points, and the dialog running modally on the headless window server
// with its fields, unit buttons, minimum button, the reset of a margin that leaves no
// printable area, OK and Cancel.
#include <gtest/gtest.h>

#include <clocale>
#include <deque>
#include <functional>
#include <string>

#include "platform/print/PrintSession.h"
#include "platform/ui/KeyCodes.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UTextButton.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/print/UPageSetupDialog.h"
#include "ui/print/UPrinter.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UTimer.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using namespace pagesetup;

TEST(PageSetupUnits, TheDefaultMarginInEachUnit)
{
    EXPECT_FLOAT_EQ(pointsOfHundredths(1500), 42.525f);
    const char* expected[] = {" 0.591 in", " 1.50 cm", "15.00 mm", "43 pt"};
    for (int32_t unit = 0; unit < 4; ++unit)
        EXPECT_EQ(textOfPoints(pointsOfHundredths(1500), unit), expected[unit]) << unit;
    // Any other unit is inches.
    EXPECT_EQ(textOfPoints(42.525f, 7), " 0.591 in");
    EXPECT_EQ(textOfPoints(42.525f, -1), " 0.591 in");
    // Points round at the half.
    EXPECT_EQ(textOfPoints(42.49f, 3), "42 pt");
    EXPECT_EQ(textOfPoints(42.5f, 3), "43 pt");
}

// The half is added before truncating toward zero, so the two signs are not mirror images: 42
// points come to 1481.48 and give 1481, while -42 is -1480.98 after the half and gives -1480.
TEST(PageSetupUnits, HundredthsOfWholePointsRoundAtTheHalf)
{
    struct Case {
        int32_t points, hundredths;
    };
    // 100 × p / 72 / 0.039375 + 0.5, truncated.
    const Case cases[] = {{0, 0}, {1, 35}, {42, 1481}, {43, 1517}, {72, 2540}, {-42, -1480}};
    for (const Case& c : cases)
        EXPECT_EQ(hundredthsOfPoints(c.points), c.hundredths) << c.points;
}

TEST(PageSetupUnits, TypedTextsAreReadInTheCLocaleWithTheirUnit)
{
    struct Case {
        const char* text;
        int32_t unit;
        float points;
    };
    // A text without a unit takes the one passed in, and reading stops where the number ends: 1,5
    // is 1 mm, and pt alone is 0. A number too large to hold also gives 0. The metric rows repeat
    // the float rounding of the length in inches before the factor 72.
    const Case cases[] = {
        {"1 in", 0, 72},
        {"  0.5", 0, 36},
        {"+2", 0, 144},
        {"2 cm", 1, float(double(float(10 * 0.039375 * 2)) * 72)},
        {"20 mm", 2, float(double(float(0.039375 * 20)) * 72)},
        {"36 pt", 3, 36},
        {"36.7pt", 3, 36.7f},
        {"-1", 3, -1},
        {"pt", 3, 0},
        {"", 0, 0},
        {"1,5", 2, float(double(float(0.039375 * 1)) * 72)},
        {"1e400", 0, 0},
    };
    // A user's locale with a decimal comma changes nothing.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(pointsOfText(c.text, c.unit), c.points) << c.text;
    // The locale belongs to the whole process, so later tests would inherit the decimal comma.
    std::setlocale(LC_NUMERIC, "C");
}

TEST(PageSetupUnits, MinimumMarginsAreTheBorderAt72Dpi)
{
    // The border is given left, top, right, bottom, while the result runs top, left, bottom,
    // right, the order of the dialog's fields. The 300 dpi must not scale it, as the border is
    // already in points.
    print::PageFormat f;
    f.border = {10, 20, 30, 40};
    f.resolution = {300, 300};
    EXPECT_EQ(minimumMargins(f), (std::array<int16_t, 4>{20, 10, 40, 30}));
    // Halves round away from zero: 10.5 points.
    f.border = {10.5, 0.25, 0, 0};
    f.resolution = {72, 72};
    EXPECT_EQ(minimumMargins(f), (std::array<int16_t, 4>{0, 11, 0, 0}));
}

// Runs steps against the modal dialog, one per timer tick, then presses a key.
class Actor : public CmObject {
public:
    // A tick without the dialog, or with no step left, does nothing, so the timer may fire before
    // the dialog opens and after the last step. The step leaves the queue before it runs, which
    // ties one step to one tick.
    bool handleMessage(FMessage*) override
    {
        auto* dialog = dynamic_cast<UPageSetupDialog*>(UController::getController()->getDesktop()->getModalDialog());
        if (!dialog || steps.empty())
            return true;
        auto step = std::move(steps.front());
        steps.pop_front();
        step(*dialog);
        return true;
    }
    std::deque<std::function<void(UPageSetupDialog&)>> steps;
};

// Steps are queued first and run later: step, typeInto, clickUnit and look only fill the actor's
// queue, and runDialog opens the modal dialog in which the timer works it off. Margins and unit
// are static and outlive a dialog, hence the reset before and after a test.
class PageSetup : public WindowTest {
protected:
    PageSetup()
    {
        UPrinter::resetForTesting();
        print::resetPrinters();
        UPageSetupDialog::marginUnit() = 0;
        timer = controller->createTimer(&actor, 0, 100);
    }
    ~PageSetup() override
    {
        // The timer points at actor, a member, so it is released before the members are destroyed.
        controller->releaseTimer(timer);
        UPrinter::resetForTesting();
        UPageSetupDialog::marginUnit() = 0;
    }
    // The steps, then the key that closes the dialog, and the dialog's answer.
    bool runDialog(uint8_t closingKey)
    {
        // The hold grows with the queue so that the steps are done before the key arrives: two
        // steps hold 500, against a timer made with 100.
        host.hold(int(100 * (actor.steps.size() + 3))).key(closingKey);
        UPrinter printer;
        return printer.pageSetup();
    }
    void step(std::function<void(UPageSetupDialog&)> s) { actor.steps.push_back(std::move(s)); }
    // As a user types into a field and leaves it.
    void typeInto(int32_t field, const char* text)
    {
        // The dialog numbers its fields from 1, so field 0 is left with hit(1). Only the pointer
        // is captured: the characters must live until runDialog returns.
        step([field, text](UPageSetupDialog& d) {
            d.getField(field)->setText(text);
            d.hit(field + 1);
        });
    }
    void clickUnit(int32_t unit)
    {
        step([unit](UPageSetupDialog& d) { d.getUnitButton(unit)->getValue()->changeValue(1); });
    }
    void look(std::function<void(UPageSetupDialog&)> check) { step(std::move(check)); }
    static URect all(int32_t v) { return URect(v, v, v, v); }

    Actor actor;
    UTimer* timer = nullptr;
};

TEST_F(PageSetup, TheFieldsShowTheDefaultsAndClosingUnchangedKeepsThemInEveryUnit)
{
    const char* texts[] = {" 0.591 in", " 1.50 cm", "15.00 mm", "43 pt"};
    for (int32_t unit = 0; unit < 4; ++unit) {
        SCOPED_TRACE(unit);
        UPrinter::margins() = all(1500);
        UPageSetupDialog::marginUnit() = unit;
        std::string shown[4];
        bool checked[4] = {};
        look([&](UPageSetupDialog& d) {
            for (int32_t f = 0; f < 4; ++f) {
                shown[f] = d.fieldText(f);
                checked[f] = d.getUnitButton(f)->getValue()->getValue() == 1;
            }
        });
        EXPECT_TRUE(runDialog(ui::kKeyReturn));
        for (int32_t f = 0; f < 4; ++f) {
            EXPECT_EQ(shown[f], texts[unit]);
            EXPECT_EQ(checked[f], f == unit);
        }
        // The fields were not read back: 43 pt taken from the text would have made 1517 of the
        // 1500.
        EXPECT_EQ(UPrinter::margins(), all(1500));
    }
}

TEST_F(PageSetup, TypedMarginsTakeTheirUnit)
{
    struct Case {
        int32_t unit;
        const char* text;
        int32_t hundredths;
    };
    // Each typed length goes through whole points: 20 mm is 56.7 points, taken as 56.
    const Case cases[] = {
        {0, "1 in", 2540},
        {1, "2 cm", hundredthsOfPoints(56)},
        {2, "20 mm", hundredthsOfPoints(56)},
        {3, "30 pt", hundredthsOfPoints(30)},
    };
    // In the metric rows 56 points come to 1975 hundredths, not the 2000 typed. The other three
    // sides stay at exactly 1500, since their fields were not typed into.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        UPrinter::margins() = all(1500);
        clickUnit(c.unit);
        typeInto(1, c.text);
        EXPECT_TRUE(runDialog(ui::kKeyReturn));
        EXPECT_EQ(UPrinter::margins(), URect(c.hundredths, 1500, 1500, 1500));
        EXPECT_EQ(UPageSetupDialog::marginUnit(), c.unit);
    }
}

TEST_F(PageSetup, AFieldIsReadToItsThirtyFirstCharacter)
{
    // The digit "1" as the 30th, 31st or 32nd character of a run of zeros, in points.
    struct Case {
        int32_t zeros;
        int32_t hundredths;
    };
    // With 30 zeros the 1 is the 31st character and still counts, giving 35 hundredths; with 31 it
    // is the 32nd and is dropped, leaving zeros.
    const Case cases[] = {{29, hundredthsOfPoints(1)}, {30, hundredthsOfPoints(1)}, {31, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zeros);
        UPrinter::margins() = all(1500);
        const std::string text = std::string(size_t(c.zeros), '0') + "1";
        clickUnit(3);
        step([text](UPageSetupDialog& d) {
            d.getField(1)->setText(text.c_str());
            d.hit(2);
        });
        EXPECT_TRUE(runDialog(ui::kKeyReturn));
        EXPECT_EQ(UPrinter::margins().left, c.hundredths);
        // Accepting keeps points as the unit; the next case has to open in inches again for its
        // click to be a change.
        UPageSetupDialog::marginUnit() = 0;
    }
}

// Field 2 gets a text that is no length and is never left, so it survives only if choosing inches
// a second time leaves the fields alone. Points are a real change: the 2 inches of field 0 are
// written anew as 144 pt.
TEST_F(PageSetup, ChoosingAUnitRewritesTheFieldsOnlyWhenItChanges)
{
    std::string afterSame, afterOther;
    typeInto(0, "2 in");
    step([&](UPageSetupDialog& d) {
        d.getField(2)->setText("untouched?");
        d.hit(5); // inches again: the fields stay
        afterSame = d.fieldText(2);
    });
    clickUnit(3);
    look([&](UPageSetupDialog& d) { afterOther = d.fieldText(0); });
    EXPECT_FALSE(runDialog(ui::kKeyEscape));
    EXPECT_EQ(afterSame, "untouched?");
    EXPECT_EQ(afterOther, "144 pt");
}

TEST_F(PageSetup, CancelRestoresTheMarginsFromBeforeTheDialog)
{
    UPrinter::margins() = URect(1000, 1100, 1200, 1300);
    typeInto(0, "2 in");
    typeInto(3, "1 in");
    EXPECT_FALSE(runDialog(ui::kKeyEscape));
    EXPECT_EQ(UPrinter::margins(), URect(1000, 1100, 1200, 1300));
    EXPECT_EQ(UPageSetupDialog::marginUnit(), 0);
}

// Pressing the button turns it off until a field differs from the printer's minimum. Typing the
// same 18 points leaves it off, 19 turns it on, and the last step goes back to 18 so that OK
// stores the minimum on all sides.
TEST_F(PageSetup, TheMinimumButtonSetsThePrintersMarginsAndWaitsForAChange)
{
    // The default sheet's border is 18 points each side.
    bool enabledAfterPress = true, enabledAfterSame = true, enabledAfterOther = false;
    std::string text;
    step([&](UPageSetupDialog& d) {
        d.getMinimumButton()->getValue()->changeValue(1);
        enabledAfterPress = d.getMinimumButton()->isEnabled();
        text = d.fieldText(0);
    });
    clickUnit(3);
    step([&](UPageSetupDialog& d) {
        d.getField(0)->setText("18 pt");
        d.hit(1);
        enabledAfterSame = d.getMinimumButton()->isEnabled();
        d.getField(0)->setText("19 pt");
        d.hit(1);
        enabledAfterOther = d.getMinimumButton()->isEnabled();
        d.getField(0)->setText("18 pt");
        d.hit(1);
    });
    EXPECT_TRUE(runDialog(ui::kKeyReturn));
    // The flags started at the opposite values, so a step that never ran fails here.
    EXPECT_FALSE(enabledAfterPress);
    EXPECT_FALSE(enabledAfterSame);
    EXPECT_TRUE(enabledAfterOther);
    EXPECT_EQ(text, " 0.250 in");
    EXPECT_EQ(UPrinter::margins(), all(hundredthsOfPoints(18)));
}

TEST_F(PageSetup, AMarginThatLeavesNoPrintableAreaResetsItsField)
{
    // A4 is 842 points high: top and bottom may not meet.
    struct Case {
        const char* what;
        const char* top;
        bool reset;
    };
    const Case cases[] = {
        {"one point left", "797 pt", false}, // 797 + 44 = 841
        {"the sheet's height", "798 pt", true},
        {"beyond it", "900 pt", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UPrinter::margins() = all(1500);
        std::string shown;
        clickUnit(3);
        typeInto(2, "44 pt"); // the bottom
        // The top is left last because the field just left is the one that is reset. With 44
        // below, 798 makes 842 and nothing remains, so the top falls to 0.
        step([&](UPageSetupDialog& d) {
            d.getField(0)->setText(c.top);
            d.hit(1);
            shown = d.fieldText(0);
        });
        EXPECT_TRUE(runDialog(ui::kKeyReturn));
        EXPECT_EQ(shown, c.reset ? "0 pt" : c.top);
        EXPECT_EQ(UPrinter::margins().top, c.reset ? 0 : hundredthsOfPoints(std::atoi(c.top)));
        UPageSetupDialog::marginUnit() = 0;
    }
}

TEST_F(PageSetup, ThePaperChoiceBecomesThePageFormatWhenAccepted)
{
    step([](UPageSetupDialog& d) { d.getPaperMenu()->getValue()->changeValue(3); });
    EXPECT_TRUE(runDialog(ui::kKeyReturn));
    ASSERT_NE(UPrinter::getPageFormat(), nullptr);
    EXPECT_EQ(UPrinter::getPageFormat()->paperWidth, 612);
    EXPECT_EQ(UPrinter::getPageFormat()->orientation, print::Orientation::landscape);
    step([](UPageSetupDialog& d) { d.getPaperMenu()->getValue()->changeValue(0); });
    EXPECT_FALSE(runDialog(ui::kKeyEscape));
    EXPECT_EQ(UPrinter::getPageFormat()->paperWidth, 612);
    // Without a session there is no dialog.
    print::setSessionsRefusedForTesting(true);
    UPrinter printer;
    EXPECT_FALSE(printer.pageSetup());
    // The fixture's destructor resets the printer but not the print sessions, so the refusal is
    // lifted here.
    print::resetPrinters();
}

}} // namespace
} // namespace lumetra::testing
