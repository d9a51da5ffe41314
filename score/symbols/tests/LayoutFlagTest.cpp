// The labels of layout flags: shown under the staff only for the kinds the filter mask lets
// through, never while printing, one voice's labels 12 S under the one before.

#include "model/MDataNode.h"
#include "score/data/MScoreEvent.h"
#include "score/model/ScEventRef.h"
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

namespace lumetra::test {
namespace {

// A layout flag is visible only while the filter mask holds its bit. Deleting a flag removes
// its event as "Delete Event" after posting its staff's update over the ticks it acts on (a
// grouping's window and a tick either side); a hide flag's hidden chord shows again first.
// A flag without an event, or any other action, deletes nothing.
TEST_F(LayoutFlagLabels, AFlagIsVisibleByItsFilterBitAndItsDeleteUndoesWhatItDid)
{
    auto* hide = new HideEl;
    auto* grouping = new Grouping;
    for (El* flag : {static_cast<El*>(hide), static_cast<El*>(grouping)}) {
        flag->time = kAt;
        flag->insertInStaff(staff, kAt);
    }
    struct Visible {
        int16_t mask;
        bool hide, grouping;
    };
    for (const Visible& c : {Visible{0, false, false}, Visible{int16_t(1 << 3), true, false},
                             Visible{int16_t(1 << 2), false, true}, Visible{int16_t(1 << 2 | 1 << 3), true, true}}) {
        frame.status = c.mask;
        EXPECT_EQ(hide->isVisible(), c.hide) << c.mask;
        EXPECT_EQ(grouping->isVisible(), c.grouping) << c.mask;
    }
    for (Poly1Value* flag : flags)
        for (int16_t code = 0; code <= 14; ++code)
            EXPECT_EQ(flag->supports(code) != 0, code == 2 || code == 3 || code == 4 || code == 13 ||
                                                     (code == 0 && (flag == flags[1] || flag == flags[5])))
                << flag->getName() << " " << code;

    // Each flag gets an event of the staff's part.
    MContext* part = staffPartAt(*staff, kAt, true);
    ASSERT_NE(part, nullptr);
    auto eventFor = [&](Poly1Value& flag) {
        auto* event = new MScoreEvent();
        event->setStart(kAt);
        part->getNode()->addEvent(event);
        flag.eventRef = new ScEventRef(event, part);
        return event;
    };
    ScoreAction action;
    action.code = 2;
    action.score = score;
    // Without an event nothing is deleted.
    EXPECT_EQ(hide->handleAction(action), 0);
    EXPECT_TRUE(frame.commandNames.empty());

    const int32_t events = part->getNode()->getEventCount();
    MEvent* hideEvent = eventFor(*hide);
    hide->value = kElChord;
    El* chord = applyHideEl(*hide);
    ASSERT_NE(chord, nullptr);
    EXPECT_EQ(chord->time, kAt);
    EXPECT_TRUE(chord->isHidden());
    action.code = 9;
    EXPECT_EQ(hide->handleAction(action), 0);
    EXPECT_TRUE(chord->isHidden());
    action.code = 2;
    frame.posted.clear();
    EXPECT_EQ(hide->handleAction(action), reinterpret_cast<intptr_t>(hide));
    EXPECT_FALSE(chord->isHidden()) << "the chord shows again";
    EXPECT_EQ(frame.commandNames, std::vector<std::string>{"Delete Event"});
    EXPECT_EQ(part->getNode()->getEventCount(), events);
    for (int32_t i = 0; i < part->getNode()->getEventCount(); ++i)
        EXPECT_NE(part->getNode()->getEvent(i), hideEvent);
    ASSERT_GE(frame.posted.size(), 2u);
    EXPECT_EQ(frame.posted[0].kind, ScMask::kDeleted) << "the chord's own update";
    EXPECT_EQ(frame.posted[0].element.get(), chord);
    EXPECT_EQ(frame.posted[1].kind, ScMask::kEventsChanged);
    EXPECT_EQ(frame.posted[1].from, kAt);
    EXPECT_EQ(frame.posted[1].to, kAt);

    eventFor(*grouping);
    grouping->value = 240;
    frame.posted.clear();
    frame.commandNames.clear();
    action.code = 9;
    EXPECT_EQ(grouping->handleAction(action), reinterpret_cast<intptr_t>(grouping)) << "9 answers the flag";
    EXPECT_TRUE(frame.commandNames.empty());
    action.code = 2;
    EXPECT_EQ(grouping->handleAction(action), reinterpret_cast<intptr_t>(grouping));
    EXPECT_EQ(frame.commandNames, std::vector<std::string>{"Delete Event"});
    ASSERT_FALSE(frame.posted.empty());
    EXPECT_EQ(frame.posted[0].kind, ScMask::kEventsChanged);
    EXPECT_EQ(frame.posted[0].from, kAt - 1);
    EXPECT_EQ(frame.posted[0].to, kAt + 240 + 1);
    EXPECT_TRUE(frame.posted[0].hasStaff(staff->trackIndex));
}

} // namespace
} // namespace lumetra::test
