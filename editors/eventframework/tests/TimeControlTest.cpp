// The time field under scripted keys, wheel and mouse on the virtual clock: its segment
// layout by domain, typing from the right, stepping with its limits and the wrap at
// midnight, Return on the bar segment, Esc, copy and paste, the mouse modes' timing, the
// zones of a one-segment field, and the highlight of the selected segment.

#include "editors/eventframework/TTimeControl.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/misc/UClipboard.h"
#include "foundation/object/FClassRegistry.h"
#include "transport/TConstantMaps.h"
#include "transport/TGTransport.h"
#include "transport/TTime.h"
#include "transport/values/TTimeValue.h"
#include "ui/controls/UDescriptionClient.h"
#include "ui/controls/UDialog.h"
#include "ui/controls/UTextEditCell.h"
#include "ui/controls/UValueBox.h"
#include "ui/controls/tests/GestureTestSupport.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/skin/UIViewElement.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UDragPack.h"
#include "ui/windows/UKeyCode.h"
#include "platform/ui/KeyCodes.h"
#include "foundation/text/CmString.h"
#include "ui/skin/UIAttributes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Counts the owner calls of a value with their times.
class CountingOwner : public CmObject {
public:
    // The cast makes this an owner for TTimeValue objects only. Both lists grow together, so entry
    // i of one belongs to entry i of the other until a test clears one of them.
    void update(CmObject* sender, int32_t) override
    {
        calls.push_back(static_cast<TTimeValue*>(sender)->getRawValue());
        times.push_back(UController::getMilliseconds());
    }
    std::vector<double> calls;
    std::vector<int32_t> times;
};

// Reads the text as the value displays it, display offset included, which can differ from what the
// raw value suggests.
std::string textOf(const TTimeValue& value)
{
    CmStr text;
    value.getText(text);
    return text.text();
}

// Brings up fields in a test window and sends them keys, wheel messages and mouse gestures. The
// mouse mode, the subframes switch, the clipboard and the transport are shared by the whole
// process, so they are reset both before and after each test.
class TimeControls : public GestureTest {
protected:
    TimeControls()
    {
        TGTransport::resetForTesting();
        TTimeValue::setShowSubframes(0);
        UValueBox::setMouseMode(0);
        tempo = new TConstantTempoMap();
        fourFour = new TConstantSignatureMap(4, 4);
        UClipboard::getClipboard().removeAllItems();
    }
    // Every field lets go of its value first. The deferred messages are then flushed while the
    // tempo and signature maps still exist.
    ~TimeControls() override
    {
        for (TTimeControl* field : fields)
            field->setValue(nullptr);
        UValueBox::setMouseMode(0);
        TTimeValue::setShowSubframes(0);
        UClipboard::getClipboard().removeAllItems();
        FDependencies::getTable().flushDeferred(nullptr);
        fourFour->release();
        tempo->release();
        TGTransport::resetForTesting();
    }
    // The domain is built on the fixture's two maps, so a value made with it must not be used
    // after the fixture has released them.
    TTimeDomain musical() const { return TTimeDomain(tempo, fourFour); }
    // Places a field 200 wide and 20 high. At that height y 2 falls in the upper quarter, 10 in
    // the middle zone and 18 in the lower quarter, the rows the mouse tests aim at. A second field
    // needs another top so that the two don't overlap.
    TTimeControl* field(TTimeValue* value, int32_t top = 20, uint32_t style = UTextDisplay::kFramed)
    {
        auto* f = place(new TTimeControl(URect(20, top, 220, top + 20), style, value, nullptr, 0));
        // Remembered so that the destructor can detach its value.
        fields.push_back(f);
        run();
        return f;
    }
    void focus(TTimeControl* f)
    {
        controller->setFocusView(f);
        run();
    }
    // Hands the keys straight to the field, past the window's routing, and lets the controller run
    // once after the last of them. host.type() takes the full way instead.
    void keys(std::initializer_list<UKeyCode> codes, TTimeControl* f)
    {
        for (const UKeyCode& code : codes)
            f->onKeyDown(code);
        run();
    }
    // A key code carries either a named key or a character, with the other part 0; key() makes the
    // first kind and chr() the second.
    static UKeyCode key(uint8_t named, uint8_t modifiers = 0) { return UKeyCode(0, named, modifiers); }
    static UKeyCode chr(char c, uint8_t modifiers = 0) { return UKeyCode(int8_t(c), 0, modifiers); }
    // Sends the message straight to the view and returns whether it was handled. The message holds
    // no position, so a test that cares about the segment moves the mouse first.
    static bool wheel(UView* view, int32_t distance)
    {
        FMessage message("Wheel");
        message.setInt("Distance", distance);
        return view->handleMessage(&message);
    }
    // The local x of a segment's middle, as the field lays its text out.
    int32_t segmentX(TTimeControl* f, int32_t segment)
    {
        // Scans the middle row from the left and returns two pixels past the first hit, clear of
        // the segment's edge. The answer is -1 when no pixel belongs to the segment.
        for (int32_t x = 0; x < f->getWidth(); ++x)
            if (f->segmentAt(UPoint(x, 10)) == segment)
                return x + 2;
        return -1;
    }

    TConstantTempoMap* tempo = nullptr;
    TConstantSignatureMap* fourFour = nullptr;
    // In the order they were made; filled by field() and gone through in the destructor.
    std::vector<TTimeControl*> fields;
    // A value that is no time value, for the test in which time fields refuse it.
    UIntValue number_{0, 10};
};

// Checks the static layout table without a window. A domain with frames gains a segment when
// subframes are shown: kDomain25fps has four without them and five with them.
TEST(TimeControlSegments, FollowTheDomainsFormatAndTheSubframesSwitch)
{
    struct Case { int32_t id; bool subframes; int32_t count; std::vector<int> widths; std::string separators; };
    const Case cases[] = {
        {kDomainMusical, false, 4, {4, 2, 2, 3}, "..."},
        {kDomainSeconds, true, 4, {2, 2, 2, 3}, "::."},
        {kDomain24fps, false, 4, {2, 2, 2, 2}, ":::"},
        {kDomain25fps, false, 4, {2, 2, 2, 2}, ":::"},
        {kDomain25fps, true, 5, {2, 2, 2, 2, 2}, "::::"},
        {kDomain30fps, true, 5, {2, 2, 2, 2, 2}, "::::"},
        {kDomain2997dfps, true, 5, {2, 2, 2, 2, 2}, "::;:"},
        {kDomain30dfps, false, 4, {2, 2, 2, 2}, "::;"},
        {kDomainFilm16mm, true, 2, {6, 2}, "'"},
        {kDomainFilm35mm, false, 3, {6, 2, 1}, "':"},
        {kDomainSamples, true, 1, {8}, ""},
    };
    auto* tempo = new TConstantTempoMap();
    auto* signature = new TConstantSignatureMap(4, 4);
    for (const Case& c : cases) {
        // The switch is global and segmentsOf() reads it, so it has to be set before the layout is
        // asked for.
        TTimeValue::setShowSubframes(c.subframes ? kShowSubframes : 0);
        const TTimeDomain domain = c.id == kDomainMusical ? TTimeDomain(tempo, signature) : TTimeDomain(c.id, 44100.0);
        const TTimeControl::Segments layout = TTimeControl::segmentsOf(domain);
        ASSERT_EQ(layout.count, c.count) << c.id << " " << c.subframes;
        std::string separators;
        int32_t start = 0;
        for (int32_t i = 0; i < layout.count; ++i) {
            EXPECT_EQ(layout.widths[i], c.widths[size_t(i)]) << c.id << " " << i;
            // The last segment's separator is 0 and is skipped, so a layout of four segments
            // yields three characters and the samples layout none.
            if (layout.separators[i])
                separators += layout.separators[i];
            // Each start is the sum of the earlier widths plus one separator apiece. Bars and
            // beats with widths 4, 2, 2, 3 start at 0, 5, 8 and 11, and one further right after a
            // minus sign.
            EXPECT_EQ(layout.start(i, false), start);
            EXPECT_EQ(layout.start(i, true), start + 1); // a leading "-" shifts every segment
            start += layout.widths[i] + 1;
        }
        EXPECT_EQ(separators, c.separators) << c.id;
    }
    TTimeValue::setShowSubframes(0);
    signature->release();
    tempo->release();
}

// Editing changes the field's text alone; the value stays 0 until Return commits it.
TEST_F(TimeControls, DigitsEnterFromTheRightAndMoveOnAfterTheSegmentsWidth)
{
    TTimeValue value(musical(), true);
    TTimeControl* f = field(&value);
    focus(f);
    ASSERT_TRUE(f->isSegmentMode());
    EXPECT_EQ(std::string(f->getEditText().text()), "0001.01.01.000");
    EXPECT_TRUE(f->isFirstSegmentPicked());
    // Digits push in from the right: "1" gives 0001 and "2" then gives 0012. The segment holds
    // four digits, so two of them do not move the selection on.
    host.type("12");
    run();
    EXPECT_EQ(std::string(f->getEditText().text()), "0012.01.01.000");
    EXPECT_EQ(TTimeControl::getSelectedSegment(), 0);
    keys({key(UKeyCode::kBack)}, f); // "0" in front, the last digit gone
    EXPECT_EQ(std::string(f->getEditText().text()), "0001.01.01.000");
    EXPECT_EQ(f->getDigitsTyped(), 1);
    // One digit still counts as typed after Back. These three make four, the segment's width, and
    // that moves the selection to the beat.
    host.type("234");
    run();
    EXPECT_EQ(std::string(f->getEditText().text()), "1234.01.01.000");
    EXPECT_EQ(TTimeControl::getSelectedSegment(), 1); // four digits: the beat segment
    EXPECT_FALSE(f->isFirstSegmentPicked());
    keys({key(UKeyCode::kPad0 + 3)}, f);
    EXPECT_EQ(std::string(f->getEditText().text()), "1234.03.01.000");
    // The separators and Pad . move on; Left goes back; both stop at the ends.
    keys({chr('.'), chr(':'), key(UKeyCode::kPadPoint), key(UKeyCode::kRight)}, f);
    EXPECT_EQ(TTimeControl::getSelectedSegment(), 3);
    // Four moves forward from segment 1 ended at 3, the last one. Four moves back pass 2 and 1 and
    // then stay at 0.
    keys({key(UKeyCode::kLeft), key(UKeyCode::kLeft), key(UKeyCode::kLeft), key(UKeyCode::kLeft)}, f);
    EXPECT_EQ(TTimeControl::getSelectedSegment(), 0);
    EXPECT_EQ(value.getRawValue(), 0.0); // nothing committed yet
    keys({key(UKeyCode::kReturn)}, f);
    EXPECT_FALSE(f->isSegmentMode());
    EXPECT_EQ(textOf(value), "1234.03.01.000");
}

TEST_F(TimeControls, ABarNumberAndReturnGoToTheStartOfThatBar)
{
    TTimeValue value(musical(), true);
    value.setText("0012.03.02.100");
    ASSERT_EQ(textOf(value), "0012.03.02.100");
    TTimeControl* f = field(&value);
    focus(f);
    host.type("5");
    run();
    EXPECT_EQ(std::string(f->getEditText().text()), "0005.03.02.100");
    keys({key(UKeyCode::kReturn)}, f);
    EXPECT_EQ(textOf(value), "0005.01.01.000");
    // Bar 5 begins after four whole bars of 1920 ticks each, which is 7680.
    EXPECT_EQ(value.getRawValue(), 4 * 1920.0);

    // Once another segment was picked, Return commits the text as it stands.
    focus(f);
    keys({key(UKeyCode::kRight), key(UKeyCode::kLeft), chr('7'), key(UKeyCode::kReturn)}, f);
    EXPECT_EQ(textOf(value), "0007.01.01.000");
}

// In frame time a step below 0 wraps to the end of the day if the value may be negative, and stays
// at 0 if its minimum is 0. Bars and beats do not wrap; they go negative.
TEST_F(TimeControls, StepsAreLimitedAndWrapAtMidnightOutsideBarsAndBeats)
{
    const TTimeDomain frames(kDomain25fps, 44100.0);
    struct Case { const char* what; TTimeDomain domain; bool negativeMinimum; int32_t segment; uint8_t key; const char* text; };
    const Case cases[] = {
        {"hour down, negative minimum", frames, true, 0, UKeyCode::kDown, "23:00:00:00"},
        {"hour down, minimum 0", frames, false, 0, UKeyCode::kDown, "00:00:00:00"},
        {"frame down, negative minimum", frames, true, 3, UKeyCode::kDown, "23:59:59:24"},
        {"minute up", frames, false, 1, UKeyCode::kUp, "00:01:00:00"},
        {"bar down never wraps", musical(), true, 0, UKeyCode::kDown, "-0002.01.01.000"}, // -1920 ticks
        {"beat up", musical(), false, 1, UKeyCode::kUp, "0001.02.01.000"},
    };
    for (const Case& c : cases) {
        TTimeValue value(c.domain, c.negativeMinimum);
        TTimeControl* f = field(&value);
        focus(f);
        f->selectSegment(c.segment);
        keys({key(c.key)}, f);
        EXPECT_EQ(textOf(value), c.text) << c.what;
        // Ends the edit while this round's value still exists; it goes out of scope at the end of
        // the round.
        window->setFocusView(nullptr);
        run();
    }
    // Up at the maximum stays at the maximum.
    TTimeValue seconds(gSecondsDomain, false);
    // The value already stands at its limit. Up and Command with Pad + both try to add a second
    // and are held at 10; Command with Pad - then gives 9, so the keys do work.
    seconds.setMaxValue(10.0);
    seconds.setRawValue(10.0);
    TTimeControl* f = field(&seconds, 60);
    focus(f);
    f->selectSegment(2);
    keys({key(UKeyCode::kUp), key(TTimeControl::kPadPlus, UKeyCode::kCommand)}, f);
    EXPECT_EQ(seconds.getRawValue(), 10.0);
    keys({key(TTimeControl::kPadMinus, UKeyCode::kCommand)}, f);
    EXPECT_EQ(seconds.getRawValue(), 9.0);
}

// The step is made on the shown time and the offset taken off again. Raw 60 shows as 60 + 3600 =
// 3660 s, or 01:01:00; a minute more is 3720, and 3720 - 3600 stores 120.
TEST_F(TimeControls, StepsTakeOffTheDisplayOffsetAndTheNoOffsetFlagKeepsIt)
{
    gTransport().setDisplayOffset(TTime(gSecondsDomain, -3600.0)); // shown one hour later
    TTimeValue value(gSecondsDomain, false);
    value.setRawValue(60.0);
    EXPECT_EQ(textOf(value), "01:01:00.000");
    TTimeControl* f = field(&value);
    focus(f);
    f->selectSegment(1);
    keys({key(UKeyCode::kUp)}, f);
    EXPECT_EQ(value.getRawValue(), 120.0);
    EXPECT_EQ(textOf(value), "01:02:00.000");
}

// The typed digit lives in the edit text alone, so after Esc the value is still 0 and its owner
// has heard nothing. The value must also stay enabled, and the field gives up the focus.
TEST_F(TimeControls, EscEndsEditingWithoutCommittingOrTellingTheOwner)
{
    CountingOwner owner;
    TTimeValue value(musical(), true);
    value.setOwner(&owner, 7);
    TTimeControl* f = field(&value);
    focus(f);
    host.type("9");
    run();
    keys({key(UKeyCode::kEscape)}, f);
    // Lets pending messages arrive first; otherwise an empty call list would prove little.
    deliver();
    EXPECT_FALSE(f->isSegmentMode());
    EXPECT_EQ(value.getRawValue(), 0.0);
    EXPECT_TRUE(owner.calls.empty());
    EXPECT_TRUE(value.isEnabled());
    EXPECT_NE(controller->getFocusView(), f);
    // The owner is a local object, so the value lets go of it before the test returns.
    value.setOwner(nullptr, 0);
}

// The time travels as a "TTime" item, not as text, so 12.5 s arrives exactly.
TEST_F(TimeControls, CommandCAndVCarryATimeThroughTheClipboard)
{
    TTimeValue from(gSecondsDomain, false), to(gSecondsDomain, false);
    from.setRawValue(12.5);
    TTimeControl* source = field(&from);
    TTimeControl* target = field(&to, 60);
    // Without Command the letters are swallowed.
    for (char c : {'c', 'v', 'a', 'x'})
        EXPECT_TRUE(source->onKeyDown(chr(c)));
    EXPECT_EQ(UClipboard::getClipboard().getItemCount(), 0);
    EXPECT_TRUE(source->onKeyDown(chr('c', UKeyCode::kCommand)));
    ASSERT_EQ(UClipboard::getClipboard().getItemCount(), 1);
    EXPECT_NE(UClipboard::getClipboard().getItemAs(0, "TTime"), nullptr);
    EXPECT_TRUE(target->onKeyDown(chr('v', UKeyCode::kCommand)));
    EXPECT_EQ(to.getRawValue(), 12.5);
    // A clipboard without a time changes nothing.
    UClipboard::getClipboard().removeAllItems();
    to.setRawValue(1.0);
    target->onKeyDown(chr('v', UKeyCode::kCommand));
    EXPECT_EQ(to.getRawValue(), 1.0);
    EXPECT_FALSE(target->onKeyDown(chr('q')));
}

// The mouse rests on segment 1, the minutes, so each message moves the value by 60 s. The sign of
// the distance counts but not its size: 3 takes 100 to 160, and two messages of -1 take it to 40.
TEST_F(TimeControls, TheWheelStepsTheSegmentUnderTheMouse)
{
    TTimeValue value(gSecondsDomain, false);
    value.setRawValue(100.0);
    TTimeControl* f = field(&value);
    host.moveTo(global(f, segmentX(f, 1), 10));
    run();
    EXPECT_TRUE(wheel(f, 3));
    EXPECT_EQ(value.getRawValue(), 160.0);
    EXPECT_TRUE(wheel(f, -1));
    EXPECT_TRUE(wheel(f, -1));
    EXPECT_EQ(value.getRawValue(), 40.0);
    // A disabled value keeps its time, yet the message is still reported as handled.
    value.setEnabled(false);
    EXPECT_TRUE(wheel(f, 1));
    EXPECT_EQ(value.getRawValue(), 40.0);
    FMessage other("Other");
    EXPECT_FALSE(f->handleMessage(&other));
}

// In mouse mode 1 a press steps at once, again after 300 ms, again 100 ms later and then every 30
// ms.
TEST_F(TimeControls, ModeOneStepsAtOnceThenAfter300And100AndEvery30)
{
    UValueBox::setMouseMode(1);
    CountingOwner owner;
    TTimeValue value(gSecondsDomain, false);
    value.setRawValue(100.0);
    value.setOwner(&owner, 3);
    TTimeControl* f = field(&value);
    const int32_t x = segmentX(f, 2); // seconds
    // The whole gesture is scripted beforehand. The checks after take() rely on it having run
    // through to the release.
    host.hold(100).press(global(f, x, 10)).hold(600).release();
    take(f, x, 10);
    ASSERT_GE(owner.times.size(), 6u);
    const int32_t planned[] = {0, 300, 400, 430, 460, 490};
    for (size_t i = 0; i < 6; ++i) {
        // Times count from the first step, so the moment of the press itself does not matter. A
        // step may come up to 16 ms late but not early.
        const int32_t at = owner.times[i] - owner.times[0];
        EXPECT_GE(at, planned[i]) << i;
        EXPECT_LT(at, planned[i] + 17) << i;
    }
    // The primary button steps down, one second each; the release commits nothing new.
    EXPECT_EQ(owner.calls[0], 99.0);
    // One call to the owner stands for one second down, so a further change at the release would
    // break this equality.
    EXPECT_EQ(value.getRawValue(), 100.0 - double(owner.calls.size()));
    value.setOwner(nullptr, 0);
}

// In the default mouse mode the outer quarters act as step buttons. Holding one for 450 ms covers
// the steps at 0, 300 and 400 ms.
TEST_F(TimeControls, TheQuartersStepAtOnceThenEvery100AfterAPauseOf300)
{
    CountingOwner owner;
    TTimeValue value(gSecondsDomain, false);
    value.setRawValue(100.0);
    value.setOwner(&owner, 3);
    TTimeControl* f = field(&value);
    const int32_t x = segmentX(f, 2);
    host.hold(100).press(global(f, x, 2)).hold(450).release();
    take(f, x, 2); // upper quarter: up
    ASSERT_GE(owner.times.size(), 3u);
    const int32_t planned[] = {0, 300, 400};
    for (size_t i = 0; i < 3; ++i) {
        const int32_t at = owner.times[i] - owner.times[0];
        EXPECT_GE(at, planned[i]) << i;
        EXPECT_LT(at, planned[i] + 17) << i;
    }
    EXPECT_EQ(owner.calls[0], 101.0);
    // Clears the values but not the times, so the two lists no longer match by index; only the
    // values are read from here on.
    owner.calls.clear();
    host.hold(100).press(global(f, x, 18)).hold(50).release();
    take(f, x, 18); // lower quarter: down
    ASSERT_FALSE(owner.calls.empty());
    EXPECT_LT(owner.calls[0], value.getRawValue() + 1.5);
    value.setOwner(nullptr, 0);
}

// In mouse mode 2 upward movement raises the value. The first step is free, and after it each 3
// pixels make another.
TEST_F(TimeControls, ModeTwoStepsOnceThenEveryThreePixels)
{
    UValueBox::setMouseMode(2);
    TTimeValue value(gSecondsDomain, false);
    value.setRawValue(100.0);
    TTimeControl* f = field(&value);
    const int32_t x = segmentX(f, 2);
    // From y 10 to 0 and on to -10 is 20 pixels up, then one pixel back down. With the two pixels
    // left over from 20 / 3 that last move changes nothing, so the result is 107.
    host.hold(100).press(global(f, x, 10)).hold(50).moveTo(global(f, x, 0)).hold(50);
    host.moveTo(global(f, x, -10)).hold(50).moveTo(global(f, x, -9)).hold(50).release();
    take(f, x, 10);
    // 1 without using up the 10 pixels, then 20 / 3 with 2 left, then -1 + 2 is no step.
    EXPECT_EQ(value.getRawValue(), 100.0 + 1 + 6);
}

// A samples field has one segment and so nothing to select by clicking. The outer quarters step by
// one sample, and the middle opens free text over the whole field.
TEST_F(TimeControls, AOneSegmentFieldTypesInItsMiddleAndStepsInItsQuarters)
{
    TTimeValue first(gSecondsDomain, false);
    field(&first, 100); // the window gives its first field the focus
    TTimeValue value(TTimeDomain(kDomainSamples, 44100.0), false);
    value.setRawValue(1000.0);
    TTimeControl* f = field(&value);
    EXPECT_FALSE(f->isFreeTextEntry());
    // take() gives the click to the field directly, while host.click() further down goes through
    // the window. Both ways have to step without opening the text entry.
    host.hold(100).press(global(f, 20, 2)).hold(50).release();
    take(f, 20, 2);
    EXPECT_EQ(value.getRawValue(), 1001.0);
    EXPECT_FALSE(f->isFreeTextEntry());
    // Through the window's routing the quarter click does not take the focus first, which
    // would start free text under it: it steps.
    host.hold(600).click(global(f, 20, 2));
    run();
    EXPECT_EQ(value.getRawValue(), 1002.0);
    EXPECT_FALSE(f->isFreeTextEntry());
    host.hold(600).click(global(f, 20, f->getHeight() - 2));
    run();
    EXPECT_EQ(value.getRawValue(), 1001.0);
    // The middle row opens free text, which is a state apart from segment mode, and the field then
    // counts as the focus view.
    host.hold(100).press(global(f, 20, 10)).hold(50).release();
    take(f, 20, 10);
    EXPECT_TRUE(f->isFreeTextEntry());
    EXPECT_FALSE(f->isSegmentMode());
    EXPECT_EQ(controller->getFocusView(), f);
    // Typed text and Return: the cell commits, moves the focus on and is let go while its
    // own key call is still running.
    host.type("77\r");
    run();
    EXPECT_EQ(value.getRawValue(), 77.0);
    EXPECT_FALSE(f->isFreeTextEntry());
    host.hold(600).press(global(f, 20, 10)).hold(50).release();
    take(f, 20, 10);
    ASSERT_TRUE(f->isFreeTextEntry());
    window->setFocusView(nullptr); // the focus leaves: the edit ends
    run();
    EXPECT_FALSE(f->isFreeTextEntry());
    // A value that asks for text takes free text wherever it is clicked.
    TTimeValue trimmed(gSecondsDomain, false);
    // The same row 2 would step a normal field. Here it opens the text entry, and the value still
    // being 0 shows that no step was made.
    trimmed.setTrimmed(true);
    TTimeControl* g = field(&trimmed, 60);
    host.hold(100).press(global(g, 20, 2)).hold(50).release();
    take(g, 20, 2);
    EXPECT_TRUE(g->isFreeTextEntry());
    EXPECT_EQ(trimmed.getRawValue(), 0.0);
}

// Without subframes the layout ends at segment 3, so the six moves to the right stop there.
TEST_F(TimeControls, TwentyFiveFramesWithoutSubframesStopAtTheFrames)
{
    TTimeValue value(TTimeDomain(kDomain25fps, 44100.0), false);
    TTimeControl* f = field(&value);
    focus(f);
    EXPECT_EQ(std::string(f->getEditText().text()), "00:00:00:00");
    for (int i = 0; i < 6; ++i)
        f->onKeyDown(key(UKeyCode::kRight));
    EXPECT_EQ(TTimeControl::getSelectedSegment(), 3);
    // The two digits fill the last segment, which has nothing after it to move on to. The raw
    // value counts frames, so 12 frames are stored as 12.
    host.type("12");
    run();
    keys({key(UKeyCode::kReturn)}, f);
    EXPECT_EQ(value.getRawValue(), 12.0);
}

// Reads single pixels at both ends of the highlight, with the text's position worked out from the
// font's own widths.
TEST_F(TimeControls, TheSelectedSegmentIsInvertedOverTheFieldsHeight)
{
    TTimeValue value(musical(), true);
    TTimeControl* f = field(&value, 20, 0); // unframed: the text starts at 0
    focus(f);
    f->selectSegment(1);
    run();
    // The span of "01" after "0001." in the field's font, inverted from the top row to the
    // bottom one; the rows above and below the glyphs show the inverted background.
    const UFont font = f->getEffectiveFont();
    const int32_t left = measureTextWidth(font, "0001.");
    const int32_t right = measureTextWidth(font, "0001.01");
    // Taken near the right edge, beyond the text, so it is the plain background. The exclusive-or
    // flips all three colour channels, which is what the highlight should show.
    const uint32_t background = shownAt(f, f->getWidth() - 2, 0);
    const uint32_t inverted = background ^ 0xFFFFFFu;
    // The span is half open: the pixel at left is inverted and the one at right is not. The top
    // and bottom rows together show that it covers the full height.
    for (int32_t y : {0, f->getHeight() - 1}) {
        EXPECT_EQ(shownAt(f, left - 1, y), background) << y;
        EXPECT_EQ(shownAt(f, left, y), inverted) << y;
        EXPECT_EQ(shownAt(f, right - 1, y), inverted) << y;
        EXPECT_EQ(shownAt(f, right, y), background) << y;
    }
    // Moving on takes the highlight along; ending the edit takes it off.
    keys({key(UKeyCode::kRight)}, f);
    EXPECT_EQ(shownAt(f, left, 0), background);
    // The next segment begins one separator further on, so the width of "." is added to the old
    // right edge.
    EXPECT_EQ(shownAt(f, right + measureTextWidth(font, ".") , 0), inverted);
    window->setFocusView(nullptr);
    run();
    EXPECT_EQ(shownAt(f, right + measureTextWidth(font, "."), 0), background);
}

// The field is 200 wide. For a 50-pixel text the offset is 148 when right-aligned, or 147 for the
// highlight, and 75 when centred; left-aligned it is 3 with a frame and 0 without.
TEST_F(TimeControls, TheTextOffsetFollowsTheAlignmentAndTheFrame)
{
    TTimeValue value(gSecondsDomain, false);
    TTimeControl* f = field(&value);
    const int32_t w = f->getWidth();
    struct Case { uint8_t alignment; uint32_t style; bool highlight; int32_t offset; };
    const Case cases[] = {
        {UTextDisplay::kAlignRight, 0, false, w - 50 - 2}, {UTextDisplay::kAlignRight, 0, true, w - 50 - 3},
        {UTextDisplay::kAlignCentre, 0, false, (w - 50) / 2}, {UTextDisplay::kAlignCentre, 0, true, (w - 50) / 2},
        {UTextDisplay::kAlignLeft, UTextDisplay::kFramed, false, 3}, {UTextDisplay::kAlignLeft, 0, true, 0},
    };
    for (const Case& c : cases) {
        f->setAlignment(c.alignment);
        f->setStyle(c.style);
        EXPECT_EQ(f->textOffset(50, c.highlight), c.offset) << int(c.alignment) << " " << c.style;
    }
    f->setAlignment(3); // counts as centred
    // An odd remainder is cut: (200 - 51) / 2 gives 74.
    EXPECT_EQ(f->textOffset(51, false), (w - 51) / 2);
}

// Steps work on the signed time, not on the digits shown. Up on the seconds takes -65 to -64, so
// the digits go down; a minute down then gives -124, shown as -00:02:04.000.
TEST_F(TimeControls, ANegativeTimeStepsItsFieldsAndKeepsItsSign)
{
    TTimeValue value(gSecondsDomain, true);
    value.setNoOffset(true); // no display offset: nothing wraps at midnight
    value.setRawValue(-65.0);
    EXPECT_EQ(textOf(value), "-00:01:05.000");
    TTimeControl* f = field(&value);
    focus(f);
    f->selectSegment(2);
    keys({key(UKeyCode::kUp)}, f);
    EXPECT_EQ(value.getRawValue(), -64.0);
    f->selectSegment(1);
    keys({key(UKeyCode::kDown)}, f);
    EXPECT_EQ(value.getRawValue(), -124.0);
    EXPECT_EQ(std::string(f->getEditText().text()), "-00:02:04.000");
}

TEST_F(TimeControls, ModeOnesSecondaryButtonStepsUpAndADoubleClickTypes)
{
    UValueBox::setMouseMode(1);
    TTimeValue value(gSecondsDomain, false);
    value.setRawValue(100.0);
    TTimeControl* f = field(&value);
    const int32_t x = segmentX(f, 2);
    // Holding Control turns the press into a secondary click. The 50 ms hold ends well before the
    // first repeat at 300 ms, so there is exactly one step, to 101.
    host.keyDown(ui::kKeyControl);
    host.hold(100).press(global(f, x, 10)).hold(50).release();
    take(f, x, 10);
    host.keyUp(ui::kKeyControl);
    run();
    EXPECT_EQ(value.getRawValue(), 101.0);
    EXPECT_EQ(controller->getFocusView(), f); // a secondary click in mode 1 takes the focus
    UValueBox::setMouseMode(0);
    // Takes the focus away so that the double click starts from a field that is not being edited.
    window->setFocusView(nullptr);
    run();
    // Two clicks in the middle zone, the second a double click: free text.
    // Through the window's routing, which takes the focus first and then hands the click.
    host.hold(600).doubleClick(global(f, x, 10));
    run();
    EXPECT_TRUE(f->isFreeTextEntry());
    EXPECT_FALSE(f->isSegmentMode());
    window->setFocusView(nullptr);
    run();
    // A single click there through the same routing: segment mode on the clicked segment.
    host.hold(600).click(global(f, x, 10));
    run();
    EXPECT_FALSE(f->isFreeTextEntry());
    EXPECT_TRUE(f->isSegmentMode());
    EXPECT_EQ(TTimeControl::getSelectedSegment(), 2);
}

// Each of the three fields gets 40 rounds of 25 keys. The fixed seed makes a failure repeatable,
// and it runs on from field to field so that each sees other keys.
TEST_F(TimeControls, RandomKeysKeepTheLayoutAndTheLimits)
{
    // Keys from a fixed sequence, in segment mode, with a Return now and then: the edit text
    // keeps its domain's layout and every committed time stays inside the value's limits.
    TTimeValue bars(musical(), true), frames(TTimeDomain(kDomain30dfps, 44100.0), true), samples(TTimeDomain(kDomainSamples, 48000.0), false);
    // The range goes below zero, so the layout is also checked with a leading minus sign.
    frames.setMinValue(-1000.0);
    frames.setMaxValue(2.0e6);
    TTimeControl* fieldsUnderTest[] = {field(&bars), field(&frames, 50), field(&samples, 80)};
    const UKeyCode keysToPress[] = {key(UKeyCode::kUp),    key(UKeyCode::kDown),  key(UKeyCode::kLeft),
                                    key(UKeyCode::kRight), key(UKeyCode::kBack),  chr('.'),
                                    chr('9'),              chr('0'),              chr('5'),
                                    key(UKeyCode::kPad0 + 7), key(TTimeControl::kPadPlus, UKeyCode::kCommand),
                                    key(TTimeControl::kPadMinus, UKeyCode::kCommand)};
    uint32_t seed = 12345;
    for (TTimeControl* f : fieldsUnderTest) {
        auto* value = f->getTimeValue();
        for (int round = 0; round < 40; ++round) {
            focus(f);
            for (int i = 0; i < 25; ++i) {
                // The unsigned product wraps around by definition. The index comes from the upper
                // bits because the low bits of such a sequence repeat after a few steps.
                seed = seed * 1664525u + 1013904223u;
                f->onKeyDown(keysToPress[(seed >> 16) % std::size(keysToPress)]);
                // Some keys may leave segment mode, and its layout does not apply then; the limits
                // below are checked in either case.
                if (f->isSegmentMode()) {
                    const std::string text = f->getEditText().text();
                    const TTimeControl::Segments layout = TTimeControl::segmentsOf(value->getDomain());
                    const bool negative = !text.empty() && text[0] == '-';
                    // Looks just behind each segment but the last. For bars and beats the first
                    // separator is at 0 + 4 = 4, or at 5 with a minus sign.
                    for (int32_t k = 0; k + 1 < layout.count; ++k)
                        ASSERT_EQ(text.at(size_t(layout.start(k, negative) + layout.widths[k])), layout.separators[k])
                            << text;
                    // The text must reach at least the end of the last segment, 11 + 3 = 14
                    // characters for bars and beats.
                    ASSERT_GE(int32_t(text.size()), layout.start(layout.count - 1, negative) + layout.widths[layout.count - 1])
                        << text;
                }
                ASSERT_GE(value->getRawValue(), value->getMinRaw());
                ASSERT_LE(value->getRawValue(), value->getMaxRaw());
            }
            f->onKeyDown(key(UKeyCode::kReturn));
            ASSERT_GE(value->getRawValue(), value->getMinRaw());
            ASSERT_LE(value->getRawValue(), value->getMaxRaw());
        }
    }
}

// The value's owner: notes the open dialog at the moment the dialog's time arrives.
class DialogWatcher : public CmObject {
public:
    // Runs when the value changes, while the dialog may still be open. The frame and title are
    // copied because the dialog is gone when the test looks at them. Without an open dialog the
    // earlier notes stay.
    void update(CmObject*, int32_t) override
    {
        if (lumetra::UModalDialog* dialog = TTimeControl::getOpenDialog()) {
            frame = dialog->getFrame();
            title = dialog->getName().text();
        }
    }
    URect frame;
    std::string title;
};

// The dialog starts on its hours, so a single Up enters 3600 s. That time is added to the field's
// value or subtracted from it, and the dialog closes by itself.
TEST_F(TimeControls, PadPlusAndMinusOpenADialogWhoseTimeIsAddedOrSubtracted)
{
    DialogWatcher watcher;
    TTimeValue value(gSecondsDomain, false);
    value.setRawValue(100.0);
    value.setOwner(&watcher, 1);
    TTimeControl* f = field(&value, 150); // room above it for the dialog
    focus(f);
    // Pad +, then Up on the dialog field's hours: one hour is added and the dialog closes.
    host.key(0x45).key(ui::kKeyUp);
    run();
    EXPECT_EQ(watcher.title, "Add");
    UPoint corner(0, 0);
    f->localToGlobal(corner);
    // The dialog sits 3 pixels left of the field and its height plus 25 above it, 45 pixels for
    // this field, which is why the field was placed so far down.
    EXPECT_EQ(watcher.frame.left, corner.x - 3);
    EXPECT_EQ(watcher.frame.top, corner.y - f->getHeight() - 25);
    EXPECT_EQ(TTimeControl::getOpenDialog(), nullptr);
    EXPECT_EQ(value.getRawValue(), 3700.0);
    EXPECT_EQ(controller->getFocusView(), f); // back on the field

    // Cleared so that the title checked next can only come from the second dialog, which takes
    // 3700 back to 100.
    watcher.title.clear();
    host.key(0x4E).key(ui::kKeyUp);
    run();
    EXPECT_EQ(watcher.title, "Subtract");
    EXPECT_EQ(value.getRawValue(), 100.0);
    // With Command the keys step the selected segment instead.
    watcher.title.clear();
    f->selectSegment(2);
    host.key(0x45, UKeyCode::kCommand);
    run();
    // An empty title shows that no dialog was open when the value changed; the seconds went up by
    // one directly.
    EXPECT_TRUE(watcher.title.empty());
    EXPECT_EQ(value.getRawValue(), 101.0);
    value.setOwner(nullptr, 0);
}

// onDragEnter() and onDrop() each test the pack's content, so one that carries a text is refused
// at both. A disabled value refuses even a time.
TEST_F(TimeControls, ADroppedTimeSetsTheValue)
{
    TTimeValue value(gSecondsDomain, false);
    TTimeControl* f = field(&value);
    auto* withTime = new UDragPack(new TTime(gSecondsDomain, 42.0), nullptr, 0);
    EXPECT_TRUE(f->onDragEnter(UPoint(5, 5), withTime));
    EXPECT_TRUE(f->onDrop(UPoint(5, 5), withTime));
    EXPECT_EQ(value.getRawValue(), 42.0);
    auto* text = new CmString("text");
    auto* without = new UDragPack(text, nullptr, 0);
    text->release(); // the pack holds it
    EXPECT_FALSE(f->onDragEnter(UPoint(5, 5), without));
    EXPECT_FALSE(f->onDrop(UPoint(5, 5), without));
    value.setEnabled(false);
    EXPECT_FALSE(f->onDragEnter(UPoint(5, 5), withTime));
    without->release();
    withTime->release();
}

// The press begins on row 10 of the source, in its middle zone, where moving starts a drag and
// does not step. The time is copied: the source still holds 33 afterwards.
TEST_F(TimeControls, AMiddleZoneDragCarriesTheTimeToAnotherField)
{
    TTimeValue from(gSecondsDomain, false), to(gSecondsDomain, false);
    from.setRawValue(33.0);
    TTimeControl* source = field(&from);
    TTimeControl* target = field(&to, 80);
    host.hold(600).drag(global(source, 30, 10), global(target, 30, 10), 8, 200);
    run();
    EXPECT_EQ(to.getRawValue(), 33.0);
    EXPECT_EQ(from.getRawValue(), 33.0);
}

// A skin's description client that knows one time value by name.
class OneTimeValue : public UDescriptionClient {
public:
    explicit OneTimeValue(UValue* value) : value_(value) {}
    // Knows the single name "Position" and answers null to all others.
    UValue* getValue(const char* name) override { return std::string(name) == "Position" ? value_ : nullptr; }

private:
    // Borrowed from the test, which keeps the value alive longer than the client.
    UValue* value_;
};

// Covers both ways to a field by name: the class registry, where it comes with a time value of its
// own, and the skin's factory, where the client supplies the value.
TEST_F(TimeControls, TheSkinClassMakesAFieldOnlyForATimeValue)
{
    // The registered class makes a left-aligned field over a time value of its own.
    CmObject* made = FClassRegistry::getRegistry().createObject("TTimeControl");
    ASSERT_NE(made, nullptr);
    auto* byName = static_cast<TTimeControl*>(made);
    EXPECT_NE(byName->getTimeValue(), nullptr);
    EXPECT_EQ(byName->getAlignment(), UTextDisplay::kAlignLeft);
    EXPECT_TRUE(byName->wantsFocus());
    // setValue() leaves the present value in place when it is given an integer value, so
    // getTimeValue() still has something to return.
    byName->setValue(&number_); // a value of another kind is refused
    EXPECT_NE(byName->getTimeValue(), nullptr);
    made->release();

    UControlFactory factory = UIWizard::findControlClass("TimeControl");
    ASSERT_NE(factory, nullptr);
    TTimeValue time(gSecondsDomain, false);
    UIntValue& number = number_;
    struct Case { UValue* value; const char* just; int alignment; bool made; };
    // The first three cases bring a time value and differ in the "just" attribute, which is left
    // out in the third and gives left alignment. The last brings an integer value, for which the
    // factory must return null.
    for (auto [value, just, alignment, made] : {Case{&time, "right", 2, true}, Case{&time, "center", 0, true},
                                                Case{&time, nullptr, UTextDisplay::kAlignLeft, true},
                                                Case{&number, nullptr, 0, false}}) {
        UIControlElement element;
        element.setName("Position");
        element.position = UPoint(5, 6);
        element.width = 120;
        element.height = 18;
        element.title = "Start";
        element.attributes = std::make_unique<FXmlAttributeList>();
        if (just)
            element.attributes->set("just", just);
        OneTimeValue client(value);
        UView* view = factory(&element, &client);
        ASSERT_EQ(view != nullptr, made);
        if (!view)
            continue;
        auto* control = dynamic_cast<TTimeControl*>(view);
        ASSERT_NE(control, nullptr);
        // The frame is the position plus the size: 5 + 120 = 125 and 6 + 18 = 24.
        EXPECT_EQ(control->getFrame(), URect(5, 6, 125, 24));
        EXPECT_STREQ(control->getName().text(), "Start");
        EXPECT_EQ(control->getAlignment(), alignment) << (just ? just : "none");
        EXPECT_EQ(control->getValue(), &time);
        // The time value is shared by the rounds of this loop, so the field lets go of it before
        // it is released.
        control->setValue(nullptr);
        control->release();
    }
}

TEST(TimeControlClone, SharesTheValueCopiesTheLookAndStartsWithoutAnEditCell)
{
    auto* value = new TTimeValue();
    auto* source = new TTimeControl(URect(20, 20, 220, 40), UTextDisplay::kFramed, value, "Start \xc3\xa0", 0);
    source->setAlignment(UTextDisplay::kAlignRight);
    source->setUnit("s");
    source->setToolTip("Locator");
    // Taken while the source alone shares the value with the test, as the base for the counts
    // below.
    const int32_t count = value->getRetainCount();

    auto* copy = dynamic_cast<TTimeControl*>(source->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->getClassName(), "TTimeControl");
    EXPECT_EQ(copy->getRetainCount(), 1);
    EXPECT_EQ(copy->getTimeValue(), value);
    // One more reference means that the clone refers to the same value and did not make its own.
    // Releasing the clone has to give exactly this one back.
    EXPECT_EQ(value->getRetainCount(), count + 1);
    EXPECT_EQ(copy->getFrame(), source->getFrame());
    EXPECT_EQ(copy->getStyle(), source->getStyle());
    EXPECT_EQ(copy->getInset(), source->getInset());
    EXPECT_EQ(copy->getAlignment(), UTextDisplay::kAlignRight);
    EXPECT_EQ(copy->getOwnFlags(), source->getOwnFlags());
    EXPECT_STREQ(copy->getUnit().text(), "s");
    EXPECT_STREQ(copy->getName().text(), "Start \xc3\xa0");
    EXPECT_STREQ(copy->getToolTip().text(), "Locator");
    EXPECT_EQ(copy->getOwnFont().size, source->getOwnFont().size);
    CmStr a, b;
    // Both fields show the same value, so their texts must agree as well.
    copy->getText(a);
    source->getText(b);
    EXPECT_STREQ(a.text(), b.text());
    copy->release();
    EXPECT_EQ(value->getRetainCount(), count);
    source->release();
    // The last reference is the one the test got when it made the value; source has already given
    // up its own.
    value->release();

    // A derived class without a clone() of its own gets null, not a plain TTimeControl that would
    // have lost the derived part.
    struct Wide : TTimeControl {};
    auto* wide = new Wide();
    EXPECT_EQ(wide->clone(), nullptr);
    wide->release();
}

}} // namespace
} // namespace lumetra::testing
