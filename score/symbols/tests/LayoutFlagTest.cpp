// The labels of layout flags: shown under the staff only for the kinds the filter mask lets
// through, never while printing, one voice's labels 12 S under the one before.

#include "score/model/Voice.h"
#include "score/spacing/tests/BuiltScoreFixture.h"
#include "score/symbols/LayoutValues.h"
#include "score/symbols/SymbolPlacement.h"
#include "score/symbols/tests/SymbolTestPainter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace lumetra::test {
namespace {

class LayoutFlagLabels : public BuiltScore {
protected:
    void SetUp() override
    {
        BuiltScore::SetUp();
        setScorePainter(&painter);
        std::vector<Played> quarters;
        for (int32_t t = 0; t < 1920; t += 480)
            quarters.push_back({t, 480, 67});
        build({quarters}, 4, 1);
        staff = score->firstStaff;
        flags = {new Cutflag, new Grouping, new Necklen, new GraceNecklen, new HideEl, new Spacer, new SplitMultiRest};
        for (Poly1Value* flag : flags)
            flag->insertInStaff(staff, kAt);
    }
    void TearDown() override
    {
        setScorePainter(nullptr);
        BuiltScore::TearDown();
    }
    // The labels shown, by their texts, as drawn.
    std::vector<std::string> shown()
    {
        painter.texts.clear();
        std::vector<std::string> names;
        for (Poly1Value* flag : flags) {
            ScRect r;
            const bool has = flag->getBounds(r, 1) != 0;
            flag->draw(r);
            if (has)
                names.push_back(flag->getName());
        }
        std::vector<std::string> drawn;
        for (const auto& [text, x, y] : painter.texts)
            drawn.push_back(text);
        EXPECT_EQ(drawn, names) << "what is drawn is what has bounds";
        return names;
    }

    static constexpr int32_t kAt = 480;
    SymbolPainter painter;
    Voice* staff = nullptr;
    std::vector<Poly1Value*> flags;
};

TEST_F(LayoutFlagLabels, TheFilterMaskChoosesTheKindsShown)
{
    struct Case {
        int16_t mask;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {0, {}},
        {int16_t(1 << 8), {"Cutflag"}},
        {int16_t(1 << 2), {"Grouping"}},
        {int16_t(1 << 4), {"Stem", "Stem"}},
        {int16_t(1 << 3), {"Hide"}},
        {int16_t(1 << 1), {"Layout Tool"}},
        {int16_t(1 << 5), {"Split Rest"}},
        // The bar handles' bit (the status set's default) and quantize show no flag here.
        {int16_t(1 << 9 | 1 << 0), {}},
        {int16_t(0xFFFF), {"Cutflag", "Grouping", "Stem", "Stem", "Hide", "Layout Tool", "Split Rest"}},
    };
    for (const Case& c : cases) {
        frame.status = c.mask;
        EXPECT_EQ(shown(), c.names) << "mask " << c.mask;
    }
    // Placed in the layout layer, hide and layout tool flags say so.
    frame.status = int16_t(1 << 3 | 1 << 1);
    flags[4]->flags |= 0x4000000;
    flags[5]->flags |= 0x8000000;
    EXPECT_EQ(shown(), (std::vector<std::string>{"Hide (Layout)", "Layout Tool (Layout)"}));
    // Nothing while printing.
    frame.status = int16_t(0xFFFF);
    frame.viewFlags |= ScoreFrameState::kPrinting;
    EXPECT_EQ(shown(), std::vector<std::string>{});
    frame.viewFlags &= ~ScoreFrameState::kPrinting;
}

TEST_F(LayoutFlagLabels, EachVoiceLabelsTwelveSpacesUnderTheOneBefore)
{
    frame.status = int16_t(1 << 8);
    const int32_t s = symbols::staffSize(staff);
    const int32_t x = symbols::tickX(*staff, kAt);
    // Voices 4 to 7 are the lower staff's and count from 0 again.
    const std::pair<int8_t, int32_t> voices[] = {{0, 14 * s}, {1, 26 * s}, {2, 38 * s}, {3, 50 * s},
                                                 {4, 14 * s}, {5, 26 * s}, {7, 50 * s}};
    const int8_t saved = staff->voiceIndex;
    for (const auto& [voice, y] : voices) {
        staff->voiceIndex = voice;
        ScRect r;
        ASSERT_EQ(flags[0]->getBounds(r, 1), 1) << int(voice);
        // The painter's text box is {0, -20, 10 a character, 5} about the baseline start.
        EXPECT_EQ(r, (ScRect{x, y - 20, x + 70, y + 5})) << "voice " << int(voice);
        ASSERT_EQ(flags[0]->getBounds(r, 0), 1);
        EXPECT_EQ(r, (ScRect{0, -20, 70, 5}));
    }
    staff->voiceIndex = saved;
}

} // namespace
} // namespace lumetra::test
