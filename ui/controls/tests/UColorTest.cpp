// Colour values read from typed text, colour cells and the cell array clicked on the
// headless window server, and the colour selector driven by clicks, typing and its
// values' owner path.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "foundation/messaging/FMessage.h"
#include "foundation/settings/FDefaultPool.h"
#include "platform/ui/KeyCodes.h"
#include "ui/controls/UColorSelector.h"
#include "ui/controls/UColorValue.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/tests/GestureTestSupport.h"
#include "ui/draw/UColor.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Notes what the owner path and the messages of its values bring.
class CellOwner : public CmObject {
public:
    // The cast is unchecked, so this object may own nothing but UValue instances. One entry is
    // added per call, which lets the tests use the vector's size as a count of notifications.
    void update(CmObject* sender, int32_t) override { values.push_back(static_cast<UValue*>(sender)->getValue()); }
    bool handleMessage(FMessage* message) override
    {
        // Two facts go into one number: the tens digit is 1 when the message carries a cell
        // object, the units digit is the flag. So 11 is a cell with the flag set, and 10 a cell
        // with it clear.
        if (message->is("ColorCell Selected"))
            selectOnly.push_back(message->getInt("Select Only") + 10 * (message->getObject("ColorCell") != nullptr));
        return true;
    }
    std::vector<int32_t> values, selectOnly;
};

// The parameter stays an int because UColor reads an int as a named colour, but a uint32_t as
// packed RGB.
uint32_t rgbOf(int named) { return UColor(named).getRGB(); }

TEST(ColorValues, TypedTextReadsAsHexAfterAHashElseDecimalWithinTheRange)
{
    // An expected 0x123456 is the value set beforehand, so it marks text that must leave the value
    // alone, such as "abc", a lone "#" or "-1". Out of range numbers are clamped instead: "-5"
    // gives 0 and "#1000000" gives 0xFFFFFF. Reading stops at the first character that does not
    // fit, so "12abc" gives 12.
    struct Case {
        const char* text;
        int32_t expected;
    } cases[] = {
        {"#00ff80", 0x00FF80}, {"#00FF80", 0x00FF80}, {"255", 0xFF},         {"-5", 0},
        {"abc", 0x123456},     {"", 0x123456},        {"#1000000", 0xFFFFFF}, {"#FFFFFFFF", 0x123456},
        {"#", 0x123456},       {"# 1f", 0x1F},        {"#0x10", 0x10},        {"16777215", 0xFFFFFF},
        {"16777216", 0xFFFFFF}, {"99999999999999", 0xFFFFFF}, {"12abc", 12}, {"-1", 0x123456},
    };
    for (const Case& c : cases) {
        CellOwner owner;
        UColorValue value;
        // The start value is set before the owner is attached, so it cannot add to the count
        // checked below.
        value.setValue(0x123456);
        value.setOwner(&owner, 7);
        value.setString(c.text);
        EXPECT_EQ(value.getValue(), c.expected) << c.text;
        // A change goes through the owner path; nothing read, no call.
        EXPECT_EQ(owner.values.size(), c.expected == 0x123456 ? 0u : 1u) << c.text;
    }
    UColorValue value;
    value.setString(nullptr);
    EXPECT_EQ(value.getValue(), 0);
    // The literal is split so that the compiler does not read "\034" as one octal escape. The view
    // is six characters long with the zero byte inside it, and parsing must stop there: 0x12, not
    // 0x1234.
    EXPECT_EQ(UColorValue::parse(std::string_view("#12\0" "34", 6)), std::optional<int32_t>(0x12));
}

TEST(ColorValues, TextsAndColoursPackTheHighBytes)
{
    UColorValue value;
    // Three hex digits are enough for 0xABC, so this shows the padding to six.
    value.setValue(0xABC);
    CmStr text;
    value.getString(text);
    EXPECT_STREQ(text.text(), "#000ABC");
    value.setValue(0xFFFFFF);
    value.getString(text);
    EXPECT_STREQ(text.text(), "#FFFFFF");
    // Components are 16 bits wide and only the high byte is packed, without rounding: 0x12FF gives
    // 0x12 and 0x56AA gives 0x56. On the way back the low byte is zero, so 0x12 becomes 0x1200.
    value.setColor(UColor(uint16_t(0x12FF), uint16_t(0x3401), uint16_t(0x56AA)));
    EXPECT_EQ(value.getValue(), 0x123456);
    UColor out;
    value.getColor(out);
    EXPECT_EQ(out.red, 0x1200);
    EXPECT_EQ(out.green, 0x3400);
    EXPECT_EQ(out.blue, 0x5600);
}

class ColorCells : public GestureTest {};

TEST_F(ColorCells, ABevelledCellDrawsItsFramesAndTellsItsOwnerOfClicks)
{
    CellOwner owner;
    UIntValue packed(0, 0x7FFFFFFF);
    packed.setValue(0x336699);
    packed.setOwner(&owner, 1);
    auto* cell = place(new UColorCell(URect(10, 10, 30, 30), &packed, UColorCell::kBevel | UColorCell::kSelectOnly));
    run();
    // Points are local to the 20 by 20 cell and step inwards through its rings. Ring 0 is one grey
    // all round. Ring 1 is kGray70 at the top and left but white at the right and bottom, ring 2
    // kGray90 and kGray30 in the same way. The corner points settle which edge wins: (1, 18)
    // belongs to the left, (18, 1) to the right. The colour itself fills 3 to 16.
    struct Probe {
        int32_t x, y;
        uint32_t rgb;
    } probes[] = {{0, 0, rgbOf(UColor::kGray30)}, {19, 19, rgbOf(UColor::kGray30)}, {1, 1, rgbOf(UColor::kGray70)},
                  {1, 18, rgbOf(UColor::kGray70)}, {17, 1, rgbOf(UColor::kGray70)}, {18, 1, rgbOf(UColor::kWhite)},
                  {2, 18, rgbOf(UColor::kWhite)},  {2, 2, rgbOf(UColor::kGray90)},  {16, 2, rgbOf(UColor::kGray90)},
                  {17, 2, rgbOf(UColor::kGray30)}, {3, 17, rgbOf(UColor::kGray30)}, {3, 3, 0x336699},
                  {16, 16, 0x336699}};
    for (const Probe& p : probes)
        EXPECT_EQ(shownAt(cell, p.x, p.y), p.rgb) << p.x << "," << p.y;
    cell->setSelected(true);
    EXPECT_EQ(shownAt(cell, 0, 0), 0x000000u);
    // The middle of the top edge is probed as well, so that a black corner alone does not pass for
    // a black frame.
    EXPECT_EQ(shownAt(cell, 10, 0), 0x000000u);
    // A single click, then a double click: the press asks whether a second click follows,
    // which takes that click with it.
    host.hold(500).click(global(cell, 5, 5));
    run();
    ASSERT_EQ(owner.selectOnly, (std::vector<int32_t>{11}));
    // The longer hold keeps this press apart from the click before it. The double click must bring
    // one message, with the flag clear, and not one message per click.
    host.hold(1000).doubleClick(global(cell, 5, 5));
    run();
    EXPECT_EQ(owner.selectOnly, (std::vector<int32_t>{11, 10}));
    EXPECT_EQ(packed.getValue(), 0x336699); // the owner decides, the cell changes nothing
    // A cell has no use for the wheel, and the false result tells the caller that the message was
    // not taken.
    FMessage wheel("Wheel");
    wheel.setInt("Distance", 1);
    EXPECT_FALSE(cell->handleMessage(&wheel));
    // The value lives on this function's stack, so the cell has to let go of it before the test
    // body returns.
    cell->setValue(nullptr);
    // A cell of its own colour, redrawn through an offscreen.
    auto* own = place(new UColorCell(URect(40, 10, 50, 20), UColor(uint32_t(0x80FF00)), UColorCell::kOffscreen));
    run();
    EXPECT_EQ(shownAt(own, 0, 0), 0x80FF00u);
    own->setColor(UColor(uint32_t(0x0000FF)));
    deliver();
    EXPECT_EQ(shownAt(own, 9, 9), 0x0000FFu);
    // Given a colour instead of a value, the cell still answers with a value, whose range leaves
    // room for any packed colour.
    EXPECT_EQ(own->getValue()->getMax(), 0x7FFFFFFF);
}

TEST_F(ColorCells, TheArrayTurnsAClickIntoOneOfThirtyTwoCells)
{
    CellOwner owner;
    UIntValue chosen(0, 31);
    chosen.setOwner(&owner, 3);
    auto* array = place(new UColorCellArray(URect(10, 10, 330, 50), &chosen, 0));
    host.hold(500).click(global(array, 45, 30));
    run();
    EXPECT_TRUE(owner.values.empty()); // no width set: no cell
    // The array is 320 by 40, so a width of 20 makes 16 columns in two rows of 20. The cell is row
    // * 16 + x / 20: the click at (45, 30) is in row 1, column 2, which gives 18. The other points
    // lie at the row and column borders and in the outer corners.
    array->setCellWidth(20);
    struct Click {
        int32_t x, y, cell;
    } clicks[] = {{45, 30, 18}, {45, 19, 2}, {45, 20, 18}, {0, 0, 0}, {319, 39, 31}, {19, 0, 0}, {20, 0, 1}};
    for (const Click& c : clicks) {
        host.hold(500).click(global(array, c.x, c.y));
        run();
        EXPECT_EQ(chosen.getValue(), c.cell) << c.x << "," << c.y;
    }
    // No two clicks in a row hit the same cell, so each of the seven changes the value and reaches
    // the owner once.
    EXPECT_EQ(owner.values.size(), 7u);
    array->setValue(nullptr);
}

class ColorSelectors : public GestureTest {
protected:
    // The settings are process-wide: every test starts from a first start.
    ColorSelectors()
    {
        // The removal has to come first, because initSettings leaves an existing section as it is.
        FDefaultPool::removeSection("UColorSelector", 0);
        UColorSelector::initSettings();
    }
    // Removing the section again keeps a place stored by one test from reaching tests outside this
    // fixture.
    ~ColorSelectors() override { FDefaultPool::removeSection("UColorSelector", 0); }
    std::vector<int32_t> rgb(UColorSelectorDialog& d)
    {
        return {d.getRed()->getValue(), d.getGreen()->getValue(), d.getBlue()->getValue()};
    }
    CmStr hexOf(UColorSelectorDialog& d)
    {
        CmStr text;
        d.getHex()->getString(text);
        return text;
    }
};

TEST_F(ColorSelectors, TheFirstStartStoresTheWindowPlaceAndTheDialogOpensThere)
{
    auto* at = dynamic_cast<UPoint*>(FDefaultPool::getObject("UColorSelector", "Window Location", "UPoint", 0));
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(*at, UPoint(300, 300));
    // This place differs from the default of 300, 300, so a second initSettings that overwrote it
    // would show.
    FDefaultPool::setObject("UColorSelector", "Window Location", new UPoint(120, 80), 0);
    UColorSelector::initSettings(); // a section in use is left alone
    at = dynamic_cast<UPoint*>(FDefaultPool::getObject("UColorSelector", "Window Location", "UPoint", 0));
    EXPECT_EQ(*at, UPoint(120, 80));
    UColorSelector model;
    model.setColor(UColor(uint32_t(0x336699)));
    auto* dialog = new UColorSelectorDialog(&model);
    EXPECT_EQ(dialog->getPosition(), UPoint(120, 80));
    // The packed bytes 0x33, 0x66 and 0x99 are 51, 102 and 153, and the brightness is the largest
    // of the three.
    EXPECT_EQ(rgb(*dialog), (std::vector<int32_t>{51, 102, 153}));
    EXPECT_EQ(dialog->getBrightness()->getValue(), 153);
    dialog->release();
}

TEST_F(ColorSelectors, ClicksAndTypingKeepEveryViewOfTheColourInStep)
{
    UColorSelector model;
    auto* dialog = new UColorSelectorDialog(&model);
    UView* array = nullptr;
    UTextEdit* field = nullptr;
    std::vector<UView*> children;
    dialog->getChildren(children);
    // The dialog has no getters for these two, so they are picked out by class name. The assertion
    // after the loop guards the pointers used from there on.
    for (UView* child : children) {
        if (child->isA("UColorCellArray"))
            array = child;
        if (child->isA("UTextEdit"))
            field = static_cast<UTextEdit*>(child);
    }
    ASSERT_TRUE(array && field);
    // Named colour 12 "Red" from the second row's start... the first row's 13th cell.
    const int32_t cell = UColorSelectorDialog::kCellSize;
    host.hold(500).click(global(array, 12 * cell + 3, 3));
    // Both clicks are scripted before runModal, which returns only once the dialog has ended;
    // without this second one nothing here would end it.
    host.hold(200).click(global(dialog->getButton(UColorSelectorDialog::kCancel), 10, 10));
    // The result is true after Cancel just as it is after OK further down, so the model's colour
    // is what tells the two apart.
    EXPECT_TRUE(dialog->runModal());
    EXPECT_EQ(dialog->getStandardColor()->getValue(), 12);
    EXPECT_EQ(rgb(*dialog), (std::vector<int32_t>{255, 0, 0}));
    EXPECT_EQ(dialog->getBrightness()->getValue(), 255);
    EXPECT_STREQ(hexOf(*dialog).text(), "#FF0000");
    EXPECT_EQ(model.getColor().getRGB(), 0u); // Cancel applies nothing
    // The brightness down to 128, to 0 and back: the reference keeps the hue.
    for (auto [b, red] : {std::pair{128, 128}, {0, 0}, {255, 255}}) {
        // Scaling the current components could not work here: after the step to 0 they are all 0,
        // and the step to 255 must still bring red back.
        dialog->getBrightness()->changeValue(b);
        EXPECT_EQ(rgb(*dialog), (std::vector<int32_t>{red, 0, 0})) << b;
        EXPECT_EQ(dialog->getBrightnessControl()->getIntValue(), b);
    }
    // The reference is still full red, 255 * 256, after all three steps.
    EXPECT_EQ(dialog->getReference().red, 0xFF00);
    // The slider moves the brightness too.
    dialog->getBrightnessControl()->getValue()->changeValue(64);
    EXPECT_EQ(dialog->getBrightness()->getValue(), 64);
    EXPECT_EQ(rgb(*dialog), (std::vector<int32_t>{64, 0, 0}));
    // Typing a text: the components, the brightness and its slider follow; the text stays.
    const int32_t end = field->getWidth() - 3;
    // Clicking 3 pixels from the right edge puts the caret behind the text. Seven deletes then
    // empty the field, which holds the seven characters "#400000" for a red of 64.
    host.hold(300).click(global(field, end, 8));
    for (int i = 0; i < 7; ++i)
        host.key(ui::kKeyDelete);
    // Tab leaves the field, so the typed text is taken over before the click on OK.
    host.type("#336699").key(ui::kKeyTab);
    host.hold(200).click(global(dialog->getButton(UColorSelectorDialog::kOk), 10, 10));
    EXPECT_TRUE(dialog->runModal());
    EXPECT_EQ(rgb(*dialog), (std::vector<int32_t>{51, 102, 153}));
    EXPECT_EQ(dialog->getBrightness()->getValue(), 153);
    EXPECT_EQ(dialog->getBrightnessControl()->getIntValue(), 153);
    EXPECT_STREQ(hexOf(*dialog).text(), "#336699");
    // OK applied 256 times each component.
    EXPECT_EQ(model.getColor().red, 51 * 256);
    EXPECT_EQ(model.getColor().green, 102 * 256);
    EXPECT_EQ(model.getColor().blue, 153 * 256);
    // Black makes the reference white: a brightness of 200 is then a grey.
    for (UIntValue* c : {dialog->getRed(), dialog->getGreen(), dialog->getBlue()})
        c->changeValue(0);
    EXPECT_EQ(dialog->getReference().getRGB(), 0xFFFFFFu);
    EXPECT_EQ(dialog->getBrightness()->getValue(), 0);
    // With a black reference each brightness would give black again. With the white one, 200 goes
    // to all three components, and 200 is 0xC8 in the hex text.
    dialog->getBrightness()->changeValue(200);
    EXPECT_EQ(rgb(*dialog), (std::vector<int32_t>{200, 200, 200}));
    EXPECT_STREQ(hexOf(*dialog).text(), "#C8C8C8");
    UColor shown;
    dialog->getPreview()->getColor(shown);
    EXPECT_EQ(shown.getRGB(), 0xC8C8C8u);
    // Apply applies and stays open; something that is no value is ignored.
    dialog->getButton(UColorSelectorDialog::kApply)->getValue()->changeValue(1);
    EXPECT_EQ(model.getColor().red, 200 * 256);
    UColor notAValue;
    // A UColor is a valid sender by type but no value, so the dialog has to check what it was sent
    // before it uses it.
    dialog->update(&notAValue, 1);
    EXPECT_EQ(model.getColor().red, 200 * 256);
    dialog->release();
}

TEST_F(ColorSelectors, ADialogMadeByNameHasItsValuesAndNoModel)
{
    UColorSelectorDialog dialog;
    // The dialog is on the stack, so the test takes a reference that it does not give back; the
    // count must not be what destroys it.
    dialog.retain();
    EXPECT_EQ(dialog.getReference().getRGB(), 0u);
    dialog.getStandardColor()->changeValue(15);
    // The int cast selects the named colour, so index 15 is compared with kGreen and not with a
    // packed number.
    EXPECT_EQ(dialog.getReference().getRGB(), UColor(int(UColor::kGreen)).getRGB());
    dialog.getButton(UColorSelectorDialog::kApply)->getValue()->changeValue(1); // no model: nothing
    // The dialog hears from its values through one update method, and these five carry different
    // tags, 3 to 7.
    EXPECT_EQ(dialog.getHex()->getTag(), 7);
    EXPECT_EQ(dialog.getRed()->getTag(), 6);
    EXPECT_EQ(dialog.getBrightness()->getTag(), 5);
    EXPECT_EQ(dialog.getBrightnessControl()->getValue()->getTag(), 4);
    EXPECT_EQ(dialog.getStandardColor()->getTag(), 3);
}

}} // namespace
} // namespace lumetra::testing
