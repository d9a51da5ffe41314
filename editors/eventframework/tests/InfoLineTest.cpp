// The selection info line and the event fields in it: which content a selection gets,
// when the content is kept, the colours of one and of several elements, the field layout
// and widths, the domain, and which notifications reach the fields.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editors/eventframework/MEventController.h"
#include "editors/eventframework/MRelativeTimeValue.h"
#include "editors/eventframework/PEventInfoView.h"
#include "editors/eventframework/PRangeSelectionView.h"
#include "editors/eventframework/PSelectionInfoView.h"
#include "editors/eventframework/tests/InfoLineScene.h"
#include "editors/timeview/PRangeSelection.h"
#include "editors/timeview/tests/RangeScene.h"
#include "foundation/messaging/FDependencies.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MRoot.h"
#include "model/MSignatureTrackEvent.h"
#include "model/MTempoTrackEvent.h"
#include "transport/TTime.h"
#include "transport/values/TRelativeTimeValue.h"
#include "transport/values/TTimeValue.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Counts calls whatever their sender or hint, so a test must flush or clear earlier notifications
// before it reads the number.
class Counter : public CmObject {
public:
    void update(CmObject*, int32_t) override { ++calls; }
    int32_t calls = 0;
};

std::vector<UView*> childrenOf(const UView* view)
{
    std::vector<UView*> out;
    view->getChildren(out);
    return out;
}

// Keeps the order of the children, so the index matches the field order: for a FieldEvent 0 is
// Start, 1 Length, 2 Offset and 3 Name. The tests cast the displays' values by these positions.
std::vector<UTextDisplay*> displaysOf(const UView* view)
{
    std::vector<UTextDisplay*> out;
    for (UView* child : childrenOf(view))
        if (child->isA("UTextDisplay"))
            out.push_back(static_cast<UTextDisplay*>(child));
    return out;
}

uint32_t rgb(const UColor& colour) { return colour.getRGB(); }

// Each test gets a scene of its own with one info line. The accessors ask the line again on each
// call, because setSelection and setObject may replace the content; a pointer kept by a test is
// there to be compared with the new content.
class InfoLineTest : public WindowTest {
protected:
    InfoLineTest() { scene = std::make_unique<InfoLineScene>(); }
    // The scene goes while the WindowTest base still exists, since the base destructor runs after
    // this body.
    ~InfoLineTest() override { scene.reset(); }
    PSelectionInfoView& line() { return *scene->line(); }
    UView* content() { return line().getContent(); }
    // Null when there is no content or when it is a label or a range panel, so a test asserts on
    // it before reading the fields.
    PEventInfoView* fields()
    {
        return content() && content()->isA("PEventInfoView") ? static_cast<PEventInfoView*>(content()) : nullptr;
    }
    std::string text()
    {
        // The placeholder matches none of the expected texts, so content of the wrong kind fails
        // the comparison and is not cast to a label.
        return content() && content()->isA("ULabel") ? content()->getName().text() : std::string("(no text)");
    }
    uint32_t singleColour() { return rgb(controlScheme(line()).getColor(PSelectionInfoView::kTextColour)); }
    // The colour every field shows; 1 when they differ or there are none.
    uint32_t fieldColour()
    {
        // Without event fields the list stays empty and the result is 1, so colour checks fail
        // cleanly and nothing is dereferenced.
        std::vector<UTextDisplay*> displays = fields() ? displaysOf(fields()) : std::vector<UTextDisplay*>{};
        if (displays.empty())
            return 1;
        // The first field sets the colour that the rest must match. The effective font is read,
        // the one the display really uses, so it covers a colour wherever it was set.
        const uint32_t first = rgb(displays.front()->getEffectiveFont().color);
        for (UTextDisplay* display : displays)
            if (rgb(display->getEffectiveFont().color) != first)
                return 1;
        return first;
    }

    std::unique_ptr<InfoLineScene> scene;
};

TEST_F(InfoLineTest, TheContentFillsTheFramedArea)
{
    // 2 in from the left and top, 1 before the right edge, 2 before the bottom.
    EXPECT_EQ(line().getBounds(), URect(2, 2, 599, 26));
    // -1 means that nothing has been set yet. An empty selection counts 0, which is why the first
    // empty one still builds its label.
    EXPECT_EQ(line().getShownCount(), -1);
    EXPECT_EQ(content(), nullptr);
    scene->show({scene->field(0)});
    ASSERT_NE(fields(), nullptr);
    // The frame is relative to the line: 599 - 2 = 597 wide and 26 - 2 = 24 high.
    EXPECT_EQ(fields()->getFrame(), URect(0, 0, 597, 24));
    // Comparing with the mask itself demands all the size mode bits; a test for non-zero would
    // pass with one of them.
    EXPECT_EQ(fields()->getFlags() & UView::kSizeModeMask, UView::kSizeModeMask);
    scene->show({});
    ASSERT_TRUE(content()->isA("ULabel"));
    // The label starts one metric in from the left, while the event fields take the full width and
    // do their own indenting.
    const int32_t m = controlScheme(line()).getMetric(0);
    EXPECT_EQ(content()->getFrame(), URect(m, 0, 597, 24));
    EXPECT_EQ(static_cast<ULabel*>(content())->getAlignment(), 0x01);
    EXPECT_EQ(rgb(static_cast<ULabel*>(content())->getFont().color), singleColour());
}

TEST_F(InfoLineTest, EachShapeOfSelectionGetsItsContent)
{
    // One step of the sequence below. The kept flag depends on the step before it, so a case can't
    // be moved or dropped without checking its neighbours.
    struct Case {
        const char* what;
        std::vector<MEvent*> events;
        const char* text; // null: event fields
        int32_t count;
        bool kept; // the answer: the content stayed
    };
    FieldEvent* a = scene->field(0);
    FieldEvent* b = scene->field(1);
    test::TestEvent* plain = scene->plain();
    // These events have a controller registered for a single event but no fields to show, so one
    // gives the unknown text and two give the multiple text.
    BareEvent bare(5.0, 1.0), otherBare(6.0, 1.0);
    // The order of events matters as well. {plain, a} is built anew and gets the text for multiple
    // objects, but {a, plain} follows {a, b}: both are several with a in front, so the fields stay
    // although the classes now differ.
    const Case cases[] = {
        {"nothing", {}, "No Object Selected", 0, false},
        {"a controller without fields", {&bare}, "Unknown Object Selected", 1, false},
        {"controllers without fields", {&otherBare, &bare}, "Multiple Objects Selected", 2, false},
        {"one field event", {a}, nullptr, 1, false},
        {"an event kind without a controller", {plain}, "Unknown Object Selected", 1, false},
        {"kinds that differ", {plain, a}, "Multiple Objects Selected", 2, false},
        {"two field events", {a, b}, nullptr, 2, false},
        // Several after several with the same first element keep what is shown.
        {"the same first of several", {a, plain}, nullptr, 2, true},
        {"nothing again", {}, "No Object Selected", 0, false},
    };
    // The line is not reset between cases; each one starts from the content the previous case
    // left.
    for (const Case& c : cases) {
        scene->selection().removeAll();
        for (MEvent* event : c.events)
            scene->selection().add(event);
        // The answer tells whether the content was kept: true for kept, false for built anew.
        EXPECT_EQ(line().setSelection(&scene->selection(), &scene->holder()), c.kept) << c.what;
        EXPECT_EQ(line().getShownCount(), c.count) << c.what;
        if (c.text)
            EXPECT_EQ(text(), c.text) << c.what;
        else
            EXPECT_NE(fields(), nullptr) << c.what;
        // Exactly one child after each case shows that the old content is taken out when new
        // content comes in.
        EXPECT_EQ(childrenOf(&line()).size(), 1u) << c.what;
    }
    scene->selection().removeAll();
    // No selection at all reads as empty.
    scene->show({a});
    // Fields are shown first, so the null selection has something to replace. The count becomes 0
    // and does not go back to -1.
    line().setSelection(nullptr, nullptr);
    EXPECT_EQ(text(), "No Object Selected");
    EXPECT_EQ(line().getShownCount(), 0);
}

TEST_F(InfoLineTest, SelectingTheSameEventAgainKeepsTheFields)
{
    scene->show({scene->field(0)});
    // Kept content is the same view object, so comparing pointers is enough to tell keeping from
    // rebuilding.
    UView* shown = content();
    ASSERT_NE(fields(), nullptr);
    EXPECT_EQ(fields()->getShownEvent(), scene->field(0));
    // Another container with the same event, then the same one again.
    GSelectionList other;
    other.add(scene->field(0));
    // The container's identity doesn't count. A different list holding the same single event keeps
    // the fields.
    EXPECT_TRUE(line().setSelection(&other, &scene->holder()));
    EXPECT_EQ(content(), shown);
    EXPECT_TRUE(line().setSelection(&scene->selection(), &scene->holder()));
    EXPECT_EQ(content(), shown);
    // Another single event is another set of fields.
    scene->show({scene->field(1)});
    EXPECT_NE(content(), shown);
    EXPECT_EQ(fields()->getShownEvent(), scene->field(1));
}

TEST_F(InfoLineTest, SeveralEventsShowTheirFieldsInLightYellow)
{
    FieldEvent* a = scene->field(0);
    FieldEvent* b = scene->field(1);
    FieldEvent* c = scene->field(2);
    scene->show({a});
    // The colour for one event is checked first, so the change to yellow and the way back are both
    // covered.
    EXPECT_EQ(fieldColour(), singleColour());
    UView* one = content();

    scene->show({a, b});
    UView* two = content();
    // The first element is a both times, but going from one to several needs a different
    // controller, so the same first element is not enough to keep the fields.
    EXPECT_NE(two, one) << "one to several rebuilds";
    ASSERT_NE(fields(), nullptr);
    // With several events no single one is shown; the selection controller stands for them all.
    EXPECT_EQ(fields()->getShownEvent(), nullptr);
    EXPECT_TRUE(fields()->getController()->isSelectionController());
    EXPECT_EQ(fieldColour(), PSelectionInfoView::kSeveralColour);

    scene->show({a, b, c});
    EXPECT_EQ(content(), two) << "several to several with the same first keeps the fields";
    // The count follows the selection even when the content is kept, here from 2 to 3.
    EXPECT_EQ(line().getShownCount(), 3);
    EXPECT_EQ(fieldColour(), PSelectionInfoView::kSeveralColour);

    // Another first element rebuilds; the count stays 3 and the new fields are yellow too.
    scene->show({b, c, a});
    // The same three events are selected as before, but b now comes first, and the first element
    // decides.
    EXPECT_NE(content(), two);
    EXPECT_EQ(fieldColour(), PSelectionInfoView::kSeveralColour);

    scene->show({b});
    // Going back from several to one rebuilds too, although b was already in front.
    EXPECT_EQ(fields()->getShownEvent(), b);
    EXPECT_EQ(fieldColour(), singleColour());
}

TEST_F(InfoLineTest, AnEmptySelectionAfterAnEmptyOneChangesNothing)
{
    scene->show({});
    UView* empty = content();
    ASSERT_NE(empty, nullptr);
    // An empty list and a null selection count as the same thing, so neither call replaces the
    // label that is already there.
    EXPECT_TRUE(line().setSelection(&scene->selection(), &scene->holder()));
    EXPECT_EQ(content(), empty);
    EXPECT_TRUE(line().setSelection(nullptr, nullptr));
    EXPECT_EQ(content(), empty);
}

TEST_F(InfoLineTest, TheDomainReachesTheTimeFields)
{
    scene->show({scene->field(0)});
    ASSERT_NE(fields(), nullptr);
    std::vector<UTextDisplay*> displays = displaysOf(fields());
    // Stops the test before the indexed casts below if the field list ever changes. The fourth
    // field, Name, has no time domain and is left out of the checks.
    ASSERT_EQ(displays.size(), 4u);
    const TTimeDomain frames(3);
    // The fields already exist here, so the line has to pass the domain on to them.
    line().setDomain(frames);
    EXPECT_EQ(line().getDomain().getId(), 3);
    EXPECT_EQ(static_cast<TTimeValue*>(displays[0]->getValue())->getDomain().getId(), 3);
    EXPECT_EQ(static_cast<MRelativeTimeValue*>(displays[1]->getValue())->getDomain().getId(), 3);
    EXPECT_EQ(static_cast<TTimeValue*>(displays[2]->getValue())->getDomain().getId(), 3);
    // New fields take the line's domain.
    scene->show({scene->field(1)});
    // The domain was set before these fields were made, so this covers the other path: the line
    // remembers it and hands it over on creation.
    EXPECT_EQ(fields()->getDomain().getId(), 3);
}

TEST_F(InfoLineTest, ARangeSelectionShowsItsPanel)
{
    RangeScene ranges;
    PRangeSelection* range = ranges.range();
    range->setRange(TTime(gSecondsDomain, 10.0), TTime(gSecondsDomain, 12.0));
    // The answer reads as in setSelection: false for built anew, true for kept. The last argument
    // forces a rebuild.
    EXPECT_FALSE(line().setObject(range, TTime(gSecondsDomain, 0.0), false));
    ASSERT_TRUE(content()->isA("PRangeSelectionView"));
    auto* panel = static_cast<PRangeSelectionView*>(content());
    EXPECT_EQ(panel->getRange(), range);
    EXPECT_EQ(panel->getFrame(), URect(0, 0, 597, 24));
    // An object and a selection exclude each other; setting one clears the other. The opposite
    // direction is checked further down with getObject().
    EXPECT_EQ(line().getSelection(), nullptr);
    // The same range again is kept; forced, it is made anew.
    EXPECT_TRUE(line().setObject(range, TTime(gSecondsDomain, 0.0), false));
    EXPECT_EQ(content(), panel);
    EXPECT_FALSE(line().setObject(range, TTime(gSecondsDomain, 0.0), true));
    EXPECT_NE(content(), panel);
    // After a range, a selection of the same event shape is built, not kept.
    scene->show({scene->field(0)});
    EXPECT_NE(fields(), nullptr);
    EXPECT_EQ(line().getObject(), nullptr);
    line().setObject(range, TTime(gSecondsDomain, 0.0), false);
    // A null object gives the same label as an empty selection. It also takes the range out of the
    // line before the local scene that owns it is destroyed at the end of the test.
    EXPECT_FALSE(line().setObject(nullptr, TTime(gSecondsDomain, 0.0), false));
    EXPECT_EQ(text(), "No Object Selected");
}

TEST_F(InfoLineTest, FieldsSitSideBySideBelowTheirLabels)
{
    scene->show({scene->field(0)});
    PEventInfoView* view = fields();
    ASSERT_NE(view, nullptr);
    const int32_t m = controlScheme(*view).getMetric(0);
    const int32_t h = view->getHeight();
    // Read after show(), because the width is measured when the fields are built.
    const int32_t time = PEventInfoView::getTimeFieldWidth();
    ASSERT_GT(time, 0);
    std::vector<UTextDisplay*> displays = displaysOf(view);
    ASSERT_EQ(displays.size(), 4u);
    // Start (a plain time), Length (a distance from the start), Offset (a relative time), Name.
    const int32_t widths[4] = {time, 75, 75, 75};
    // The left edge starts at m and moves on by a width plus m each time. Length therefore starts
    // at 2m + time and Offset at 3m + time + 75.
    int32_t left = m;
    for (size_t i = 0; i < 4; ++i) {
        // The fields take the lower half less 2 at the bottom: in a view 24 high they reach from
        // 12 to 22, which leaves the upper half for the labels.
        EXPECT_EQ(displays[i]->getFrame(), URect(left, h / 2, left + widths[i], h - 2)) << i;
        // A label shares its field's left edge; the view holds just the position, as labels are
        // not among the text displays.
        EXPECT_EQ(view->getLabelLefts()[i], left) << i;
        left += widths[i] + m;
    }
    EXPECT_STREQ(view->getLabels()[0].text(), "Start");
    EXPECT_STREQ(view->getLabels()[3].text(), "Name");
    // Only the relative time value is shortened; the fields are left-aligned.
    EXPECT_FALSE(static_cast<TTimeValue*>(displays[0]->getValue())->isTrimmed());
    EXPECT_TRUE(static_cast<TTimeValue*>(displays[2]->getValue())->getFlags() & 0x80000);
    for (UTextDisplay* display : displays)
        EXPECT_EQ(display->getAlignment(), UTextDisplay::kAlignLeft);
    EXPECT_TRUE(view->wantsFocus());
}

TEST_F(InfoLineTest, TheTimeFieldWidthIsMeasuredOnce)
{
    // The width is shared by all the views, so one measured in an earlier test would otherwise be
    // used here and hide the measuring.
    PEventInfoView::resetForTesting();
    UScheme& scheme = controlScheme(line());
    const int32_t m = scheme.getMetric(0);
    CmStr text;
    TTimeValue(gSecondsDomain, false).getText(text);
    // Text width plus three metrics: a text 50 wide with a metric of 4 would give 62.
    const int32_t expected = measureTextWidth(scheme.getFont(PEventInfoView::kFieldFont), text.text()) + 3 * m;
    scene->show({scene->field(0)});
    EXPECT_EQ(PEventInfoView::getTimeFieldWidth(), expected);
    // A wider metric later changes nothing: the width was measured.
    scheme.setMetric(0, m + 20);
    // Another event is needed, because showing field(0) again would keep the old fields and build
    // nothing.
    scene->show({scene->field(1)});
    EXPECT_EQ(PEventInfoView::getTimeFieldWidth(), expected);
    // The raised metric would otherwise carry over into later tests.
    UScheme::resetMetricsForTests();
}

TEST_F(InfoLineTest, ATempoOrSignatureChangeUpdatesTheRelativeFieldsAndNothingElseDoes)
{
    scene->show({scene->field(0)});
    PEventInfoView* view = fields();
    ASSERT_NE(view, nullptr);
    auto* controller = static_cast<FieldController*>(view->getController());
    // Length is the relative value that depends on the tempo and signature maps, so it serves as
    // the probe.
    auto* length = static_cast<MRelativeTimeValue*>(displaysOf(view)[1]->getValue());
    // What the value announced while it was made is out of the way.
    FDependencies::getTable().flushDeferred(length);
    Counter heard;
    length->addDependent(&heard);
    MRoot* root = scene->root();
    MDataNode* tempoNode = root->getTempoTrack()->getNode();
    MDataNode* signatureNode = root->getSignatureTrack()->getNode();
    ASSERT_NE(tempoNode, nullptr);
    // Nothing is pending from building the project.
    for (MDataNode* node : {tempoNode, signatureNode, static_cast<MDataNode*>(scene->holder().currentContext()->getNode())}) {
        node->clearChangeFlags(~0u);
        node->resetChangedRange();
    }

    // Others, or the maps' tracks with nothing changed behind them, refresh nothing.
    Counter stranger;
    // Of these three senders the controller hears just the tempo track, hence a count of 1. The
    // field stays silent even then, as no change is recorded at the node.
    line().update(&stranger, 1);
    line().update(scene->field(0), 1);
    line().update(root->getTempoTrack(), 1);
    FDependencies::getTable().flushDeferred(length);
    EXPECT_EQ(controller->heard, 1) << "the controller hears the tempo track";
    EXPECT_EQ(heard.calls, 0) << "nothing changed behind the tempo track";
    // Starts the controller's count anew, so that both counters run 1, 2, 3 in step from here.
    controller->heard = 0;
    EXPECT_EQ(heard.calls, 0);

    // The same notification as before, now with a change flag set at the node: that is the one
    // difference that makes the field refresh.
    tempoNode->setChangeFlags(1);
    line().update(root->getTempoTrack(), 1);
    FDependencies::getTable().flushDeferred(length);
    EXPECT_EQ(controller->heard, 1);
    EXPECT_EQ(heard.calls, 1) << "a tempo change updates the relative field";
    // Cleared so that the next refresh can come only from the signature track.
    tempoNode->clearChangeFlags(1);

    // The signature change is recorded as a changed range and not as a flag, so both kinds of mark
    // are covered.
    signatureNode->extendChangedRange(0.0, 10.0, false);
    line().update(root->getSignatureTrack(), 1);
    FDependencies::getTable().flushDeferred(length);
    EXPECT_EQ(controller->heard, 2);
    EXPECT_EQ(heard.calls, 2);
    // The root as sender works as well while the signature range is still pending.
    line().update(root, 1);
    FDependencies::getTable().flushDeferred(length);
    EXPECT_EQ(controller->heard, 3);
    EXPECT_EQ(heard.calls, 3);
    signatureNode->resetChangedRange();
    line().update(&stranger, 1);
    EXPECT_EQ(controller->heard, 3);
    // The counter lives on the stack and the value lives on with the scene, so it has to be
    // removed before the test ends.
    length->removeDependent(&heard);
}

TEST_F(InfoLineTest, TheShownEventIsHeldWhileItsFieldsShowIt)
{
    auto* event = new FieldEvent(7.0, 0.5);
    // The baseline is taken before the event is shown, so the check below measures just what
    // showing it adds.
    const int32_t alone = event->getRetainCount();
    scene->show({event});
    ASSERT_NE(fields(), nullptr);
    // The one extra reference belongs to the fields and not to the selection: the event survives
    // below when the selection is emptied and the test's own reference is released.
    EXPECT_EQ(event->getRetainCount(), alone + 1);
    // Taken out of the selection and let go elsewhere: the fields still read it.
    scene->selection().removeAll();
    event->release();
    CmStr text;
    // Reading Length goes through to the event, so it would touch freed memory if the fields held
    // no reference.
    displaysOf(fields())[1]->getValue()->getString(text);
    EXPECT_STREQ(text.text(), "0.1.0.0");
    scene->show({}); // the last reference goes with the fields (ASan tells a double release)
}

TEST_F(InfoLineTest, AnEventViewWithoutAControllerIsEmpty)
{
    GSelectionList selection;
    selection.add(scene->plain());
    // Built directly and not through the line, which shows a label for such an event. The test
    // owns the view and releases it.
    auto* view = new PEventInfoView(URect(0, 0, 500, 24), &selection, &scene->holder());
    EXPECT_TRUE(view->isEmpty());
    EXPECT_EQ(view->getState() & PEventInfoView::kNothingToShow, PEventInfoView::kNothingToShow);
    EXPECT_EQ(view->getController(), nullptr);
    EXPECT_TRUE(childrenOf(view).empty());
    view->release();
}

// Several events get the controller their class registers for a selection, and only when
// they are all of that one class: a class with a controller for one event only gets none.
TEST(EventControllerTest, SeveralEventsOfOneClassGetTheirClassesSelectionController)
{
    // This is a plain TEST without the fixture, so the controller is registered here before the
    // first one is asked for.
    registerFieldController();
    FieldEvent a(1.0, 1.0), b(2.0, 1.0);
    BareEvent bare(3.0, 1.0), otherBare(4.0, 1.0);
    test::TestEvent plain(5.0, 1.0);
    // The lists are declared after the events, so they are destroyed first and do not outlive what
    // they hold.
    GSelectionList same, mixed, empty, bares;
    same.add(&a);
    same.add(&b);
    mixed.add(&a);
    mixed.add(&plain);
    bares.add(&bare);
    bares.add(&otherBare);
    MEditContextHolder holder, other;
    // The event's own controller stays where it is while a selection controller comes and goes.
    CmObject* own = a.getController();
    ASSERT_NE(own, nullptr);
    MEventController* shared = MEventController::createMultiController(&same, &holder);
    ASSERT_NE(shared, nullptr);
    EXPECT_NE(shared, own);
    EXPECT_TRUE(shared->isSelectionController());
    EXPECT_EQ(shared->getEvent(), nullptr);
    EXPECT_EQ(shared->getSelection(), &same);
    EXPECT_EQ(shared->getHolder(), &holder);
    // One of the two changed: only that one is stored.
    shared->setSelection(&same, &other);
    EXPECT_EQ(shared->getSelection(), &same);
    EXPECT_EQ(shared->getHolder(), &other);
    shared->addUse();
    shared->removeUse();
    // The use count and the reference count are separate. No use is left here, yet the controller
    // still exists until the release below.
    EXPECT_EQ(shared->getUseCount(), 0);
    EXPECT_EQ(a.getController(), own) << "the last use of a selection controller only counts down";
    shared->release();
    // Each case breaks one condition and leaves the others valid: the list that fails without a
    // holder is the one that succeeded above.
    struct Case {
        const char* what;
        CmContainer* selection;
        MEditContextHolder* holder;
    } const cases[] = {
        {"mixed classes", &mixed, &holder},
        {"an empty selection", &empty, &holder},
        {"no selection", nullptr, &holder},
        {"no holder", &same, nullptr},
        {"a class without a selection controller", &bares, &holder},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MEventController::createMultiController(c.selection, c.holder), nullptr) << c.what;
    // A controller made for one event knows that event, where the selection controller returned
    // null. The caller releases it.
    MEventController* one = MEventController::createFor(&a);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->getEvent(), &a);
    EXPECT_FALSE(one->isSelectionController());
    one->release();
    EXPECT_EQ(MEventController::createFor(&plain), nullptr);
}

}} // namespace
} // namespace lumetra::testing
