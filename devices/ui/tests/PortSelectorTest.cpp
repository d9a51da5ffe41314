#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/core/PMidiPort.h"
#include "devices/ui/PMidiPortSelector.h"
#include "foundation/containers/CmArray.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawPort.h"
#include "ui/windows/UColumnList.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

std::string text(const URect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// A port that draws nothing and writes down what it is asked to draw.
class RecordingPort : public UDrawPort {
public:
    void setPenColor(int32_t c) override { calls.push_back("penColor " + std::to_string(c)); }
    void setBrushColor(int32_t c) override { calls.push_back("brushColor " + std::to_string(c)); }
    // Colour 18 is logged by its index and other colours by RGB value, so the expected strings can
    // read "pen 18" without knowing which RGB that index resolves to.
    void setPen(const UPen& pen) override
    {
        calls.push_back(std::string("pen ") + (pen.color == UColor(18) ? "18" : std::to_string(pen.color.getRGB())) +
                        " width " + std::to_string(pen.width));
    }
    void fillRect(const URect& r) override { calls.push_back("fill " + text(r)); }
    void frameRect(const URect& r) override { calls.push_back("frame " + text(r)); }
    void moveTo(const UPoint& p) override { calls.push_back("move " + std::to_string(p.x) + "," + std::to_string(p.y)); }
    void lineTo(const UPoint& p) override { calls.push_back("line " + std::to_string(p.x) + "," + std::to_string(p.y)); }
    void drawTextInRect(const char* t, const URect& r, int32_t flags, int32_t inset) override
    {
        calls.push_back(std::string("text ") + t + " " + text(r) + " " + std::to_string(flags) + " " +
                        std::to_string(inset));
    }
    std::vector<std::string> calls;
};

// The references to the inputs are held through owned, which releases them at the end. A test that
// puts one of its own objects into selection must take it out again before that object dies.
class PortSelectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The position here is also the row and the index in owned: 0 Synth A, 1 Drums, 2 the name
        // with non-ASCII letters, which must come through unchanged.
        for (const char* name : {"Synth A", "Drums", "Ünïcode Port"})
            owned.push_back(new PMidiInput(nullptr, name));
        for (PMidiInput* p : owned)
            ports.add(p);
    }
    void TearDown() override
    {
        // Both arrays are emptied before the inputs are released, so neither is left with a
        // pointer to a released port.
        ports.removeAll();
        selection.removeAll();
        for (PMidiInput* p : owned)
            p->release();
    }
    std::vector<PMidiInput*> owned;
    CmArray ports;
    CmArray selection;
};

TEST_F(PortSelectorTest, ColumnsAndRowsFollowThePortList)
{
    PMidiPortSelector selector(URect(0, 0, 350, 200), 0, &ports, &selection);
    UColumnList* columns = selector.getColumnList();
    ASSERT_EQ(columns->countColumns(), 2);
    EXPECT_EQ(columns->getColumnAt(0)->getWidth(), 25);
    EXPECT_EQ(columns->getColumnAt(0)->getMinWidth(), 25);
    EXPECT_STREQ(columns->getColumnAt(0)->getName().text(), "");
    EXPECT_EQ(columns->getColumnAt(1)->getWidth(), 300);
    EXPECT_EQ(columns->getColumnAt(1)->getMinWidth(), 220);
    EXPECT_STREQ(columns->getColumnAt(1)->getName().text(), "Port");
    EXPECT_EQ(selector.getRowCount(), 3);
    EXPECT_STREQ(selector.getMatrixDef()->getRowText(2), "Ünïcode Port");
    // Three ports give rows 0 to 2, so row 3 is the first without a text and answers null.
    EXPECT_EQ(selector.getMatrixDef()->getRowText(3), nullptr);

    CmArray none;
    PMidiPortSelector empty(URect(0, 0, 350, 200), 0, &none, &selection);
    EXPECT_EQ(empty.getRowCount(), 0);
    // With no ports, row -1 is refused, while row 0 is answered with true although no port stands
    // there. Neither may add to the selection.
    EXPECT_FALSE(empty.getMatrixDef()->editCell(URect(), 0, -1, false));
    EXPECT_TRUE(empty.getMatrixDef()->editCell(URect(), 0, 0, false));
    EXPECT_EQ(selection.getCount(), 0);
}

TEST_F(PortSelectorTest, OnlyTheBoxTogglesAndAnUnofferedChoiceStays)
{
    PMidiInput hidden(nullptr, "Gone");
    // This port is selected but is not in ports, so it has no row to click. The clicks below must
    // leave it selected.
    selection.add(&hidden);
    PMidiPortSelector selector(URect(0, 0, 350, 200), 0, &ports, &selection);
    UMatrixDef* def = selector.getMatrixDef();
    EXPECT_TRUE(def->editCell(URect(), 1, 0, false)); // the name: nothing
    EXPECT_EQ(selection.getCount(), 1);
    // The arguments after the rectangle are column and row. Clicking rows 1 and 0 appends Drums,
    // then Synth A behind the hidden port, which makes 3 entries.
    EXPECT_TRUE(def->editCell(URect(), 0, 1, false));
    EXPECT_TRUE(def->editCell(URect(), 0, 0, false));
    ASSERT_EQ(selection.getCount(), 3);
    EXPECT_EQ(selection.at(1), owned[1]); // in the order chosen
    EXPECT_EQ(selection.at(2), owned[0]);
    // A second click on the same box takes the port out again, from 3 entries to 2.
    EXPECT_TRUE(def->editCell(URect(), 0, 1, false));
    EXPECT_EQ(selection.getCount(), 2);
    EXPECT_TRUE(def->editCell(URect(), 0, 5, false)); // beyond the ports
    EXPECT_TRUE(selector.isSelected(&hidden));
    // hidden lives on this test's stack and the fixture's array outlives it, so the pointer has to
    // go now.
    selection.removeAll();
}

TEST_F(PortSelectorTest, CellsDrawTheBoxTheCrossAndTheName)
{
    // With Drums chosen, row 1 draws box and cross, while row 0 draws the box alone.
    selection.add(owned[1]);
    PMidiPortSelector selector(URect(0, 0, 350, 200), 0, &ports, &selection);
    UMatrixDef* def = selector.getMatrixDef();
    struct Case {
        URect cell;
        int32_t column, row;
        std::vector<std::string> calls;
    };
    // Cell 25 x 16 at (0, 16): inset 2 gives (2, 18, 23, 30), a square of 12 centred in it
    // at x 6; the cross 2 inside that.
    const Case cases[] = {
        {URect(0, 16, 25, 32), 0, 0, {"penColor 0", "brushColor 1", "fill 6,18,18,30", "frame 6,18,18,30"}},
        {URect(0, 32, 25, 48),
         0,
         1,
         {"penColor 0", "brushColor 1", "fill 6,34,18,46", "frame 6,34,18,46", "pen 18 width 2", "move 8,36",
          "line 16,44", "move 16,36", "line 8,44"}},
        // Wider than high: the square stays the height's, centred.
        {URect(0, 0, 40, 10), 0, 1,
         {"penColor 0", "brushColor 1", "fill 17,2,23,8", "frame 17,2,23,8", "pen 18 width 2", "move 19,4",
          "line 21,6", "move 21,4", "line 19,6"}},
        {URect(25, 16, 325, 32), 1, 2, {"text Ünïcode Port 25,16,325,32 0 0"}},
        {URect(25, 16, 325, 32), 1, 3, {}},
    };
    // Each case gets a fresh port so that calls do not add up. For the 40 x 10 cell, inset 2
    // leaves 36 x 6, so the side is 6 and the left edge is 2 + (36 - 6) / 2 = 17. Row 3 has no
    // port: nothing is drawn, yet the answer is still true.
    for (const Case& c : cases) {
        RecordingPort port;
        EXPECT_TRUE(def->drawCell(&port, c.cell, c.column, c.row));
        EXPECT_EQ(port.calls, c.calls) << c.column << " " << c.row;
    }
    selection.removeAll();
}

}} // namespace
} // namespace lumetra::test
