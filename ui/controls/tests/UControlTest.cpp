/*
 * Tests how UControl and UDialogControl work with the UValue bound to them: binding and rebinding,
 * following changes, outliving the value, wheel input and enabling through a tree of views. A
 * value queues its change notices for dependents in the shared FDependencies table, so a test
 * changes the value, calls deliver() and then looks at the control. An owner hears without that
 * flush, as the wheel test shows. Small recording classes take the place of owners, dependents and
 * the native control, and the logs they keep are what the checks compare.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UDrawPort.h"
#include "ui/windows/UController.h"
#include "ui/windows/tests/ViewTestSupport.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using testing::TestWindow;

// The table is shared by the whole process, so this hands out whatever is waiting, not just the
// notices of one value. Checks on a control's state after a change made through its value belong
// behind this call.
void deliver() { FDependencies::getTable().flushDeferred(nullptr); }

// Used both as the owner of a value and as a dependent added with addDependent. Keeping the hints
// in order lets a test check how many notices came as well as their kind; a change arrives as hint
// 1.
struct Listener : CmObject {
    std::vector<int32_t> hints;
    void update(CmObject*, int32_t hint) override { hints.push_back(hint); }
};

// Counts the redraws that reach it.
struct Counting : UControl {
    int draws = 0;
    using UControl::UControl;
    // Counts first and then draws as usual, so the control under test still behaves like a plain
    // UControl.
    void draw(const URect& area) override
    {
        ++draws;
        UControl::draw(area);
    }
};

// The result is what handleMessage answers: true when the control took the message, false when it
// should go on to the next receiver. The message lives on the stack for the length of the call.
bool wheel(UControl& control, int32_t distance)
{
    FMessage message("Wheel");
    message.setInt("Distance", distance);
    return control.handleMessage(&message);
}

TEST(UControl, BindingValues)
{
    // With null the control makes its own UIntValue with the range 0 to 100, so getValue() can be
    // used without a check. The one dependent counted below is the control itself.
    UControl plain(URect(0, 0, 10, 10), "plain", nullptr);
    ASSERT_TRUE(plain.getValue()->isA("UIntValue"));
    EXPECT_EQ(plain.getIntValue(), 0);
    EXPECT_EQ(plain.getMin(), 0);
    EXPECT_EQ(plain.getMax(), 100);
    EXPECT_EQ(plain.getTag(), 0);
    EXPECT_EQ(FDependencies::getTable().countDependents(plain.getValue()), 1);

    // The numbers are value, minimum and maximum in that order: 7 within 5 to 9. limit() clamps
    // without changing the value, so 20 gives 9 while the value stays 7.
    UControl ranged(URect(0, 0, 10, 10), "ranged", 7, 5, 9);
    EXPECT_EQ(ranged.getIntValue(), 7);
    EXPECT_EQ(ranged.getMin(), 5);
    EXPECT_EQ(ranged.getMax(), 9);
    EXPECT_EQ(ranged.limit(20), 9);
    // The control keeps no tag of its own; it reads and writes the tag of its value.
    ranged.setTag(4);
    EXPECT_EQ(ranged.getValue()->getTag(), 4);
    Listener owner;
    // Setting an owner also replaces the tag, here 4 by 6.
    ranged.setOwner(&owner, 6);
    EXPECT_EQ(ranged.getValue()->getOwner(), &owner);
    EXPECT_EQ(ranged.getTag(), 6);

    // A disabled value gives a disabled control.
    UIntValue off(0, 3);
    off.setEnabled(false);
    UControl follower(URect(0, 0, 10, 10), "follower", &off);
    EXPECT_TRUE(follower.getFlags() & UView::kDisabled);
    EXPECT_FALSE(follower.isEnabled());
    // One reference belongs to the creator and one to the control.
    EXPECT_EQ(off.getRetainCount(), 2);
    // Enabling through the control enables the value, so every control follows.
    UControl second(URect(0, 0, 10, 10), "second", &off);
    follower.setEnabled(true);
    EXPECT_TRUE(off.isEnabled());
    // The second control learns of the change through its dependency on the value, so its flag is
    // cleared only once the notice is handed out.
    deliver();
    EXPECT_FALSE(second.getFlags() & UView::kDisabled);

    // Rebinding the bound value keeps it alive, registered once, and announces one change.
    Listener watcher;
    // The notice for enabling has already been delivered, so whatever the watcher hears comes from
    // the rebinding alone.
    off.addDependent(&watcher);
    follower.setValue(&off);
    deliver();
    // The creator, follower and second. The watcher depends on the value without holding a
    // reference, which is why three dependents and three references are not the same three.
    EXPECT_EQ(off.getRetainCount(), 3);
    EXPECT_EQ(FDependencies::getTable().countDependents(&off), 3); // two controls, the watcher
    EXPECT_EQ(watcher.hints, std::vector<int32_t>{1});
    // Rebinding another value lets the old one go; null binds a fresh 0..100.
    follower.setValue(nullptr);
    EXPECT_EQ(off.getRetainCount(), 2);
    EXPECT_EQ(follower.getMax(), 100);
    // The watcher is declared after the value and dies before it, so it leaves the table here. The
    // count of dependents further down relies on this too.
    off.removeDependent(&watcher);

    // The default control has its own value but does not follow it until one is bound.
    auto* made = static_cast<UControl*>(FClassRegistry::getRegistry().createObject("UControl"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(FDependencies::getTable().countDependents(made->getValue()), 0);
    EXPECT_EQ(made->getMax(), 100);
    made->setValue(&off);
    EXPECT_EQ(FDependencies::getTable().countDependents(&off), 2); // second and made
    // The registry handed over an object with one reference, which the test has to give back.
    made->release();
    // UDialogControl has a class record, with UControl as its base, but the registry makes no
    // object of it.
    EXPECT_EQ(FClassRegistry::getRegistry().createObject("UDialogControl"), nullptr);
    EXPECT_STREQ(UDialogControl::classRecord()->getBase()->getName(), "UControl");

    std::ostringstream printed;
    ranged.printOn(printed);
    EXPECT_EQ(printed.str(), "UControl - ranged Visible UIntValue Val:7 Min:5 Max:9\n");
}

TEST(UControl, FollowingTheValue)
{
    UController controller;
    TestWindow window(URect(0, 0, 200, 100));
    // Without deferred updates a redraw happens inside the notification, so the draw count can be
    // read right after deliver().
    window.setUpdateDeferred(false);
    UIntValue value(0, 10);
    auto* control = new Counting(URect(10, 10, 60, 30), "control", &value);
    control->setWantsFocus(true);
    window.addChild(control);
    controller.setFocusView(control);
    ASSERT_EQ(window.getFocusView(), control);

    // A change redraws the control at once; with deferred updates it only invalidates.
    value.setValue(3);
    deliver();
    EXPECT_EQ(control->draws, 1);
    window.setUpdateDeferred(true);
    // Empties the invalid area first, so that what is found in it afterwards stems from the next
    // change.
    window.validate();
    value.setValue(4);
    deliver();
    EXPECT_EQ(control->draws, 1);
    // The area is the control's frame in the window, not just the part that shows the number.
    EXPECT_EQ(window.getInvalidArea(), URect(10, 10, 60, 30));

    // Disabling the value takes the focus away; enabling it does not give it back.
    value.setEnabled(false);
    deliver();
    EXPECT_TRUE(control->getFlags() & UView::kDisabled);
    // Window and controller each keep a focus view, and both have to let go of the disabled
    // control.
    EXPECT_EQ(window.getFocusView(), nullptr);
    EXPECT_EQ(controller.getFocusView(), nullptr);
    value.setEnabled(true);
    deliver();
    EXPECT_FALSE(control->getFlags() & UView::kDisabled);
    EXPECT_EQ(window.getFocusView(), nullptr);

    // Notifications of other objects are ignored.
    UIntValue stranger(0, 1);
    // The stranger is disabled, so a control that acted on any sender's state would take on the
    // disabled flag in the next call.
    stranger.setEnabled(false);
    control->update(&stranger, 1);
    EXPECT_FALSE(control->getFlags() & UView::kDisabled);
    // The value is declared after the window and so dies first. The control is taken out and
    // released before that, while its value still exists.
    window.removeChild(control);
    control->release();
}

TEST(UControl, AValueDestroyedUnderTwoControls)
{
    UControl first(URect(0, 0, 10, 10), "first", nullptr);
    UControl second(URect(0, 0, 10, 10), "second", nullptr);
    {
        // The value is a local object: the end of the block destroys it although both controls
        // still hold references. They must replace it during its destruction.
        UIntValue shared(5, 50);
        // Range 5 to 50 and value 20 differ from the fresh 0, 100 and 0 in every number, so the
        // checks below cannot pass on leftovers.
        shared.setValue(20);
        first.setValue(&shared);
        second.setValue(&shared);
        shared.setNotifying(false); // hint 2 ignores the mute
    }
    deliver(); // the change announced by the binding is gone with the value
    for (UControl* control : {&first, &second}) {
        EXPECT_EQ(control->getMin(), 0);
        EXPECT_EQ(control->getMax(), 100);
        EXPECT_EQ(control->getIntValue(), 0);
        // The replacement belongs to its control alone, and the control depends on it as on any
        // bound value.
        EXPECT_EQ(control->getValue()->getRetainCount(), 1);
        EXPECT_EQ(FDependencies::getTable().countDependents(control->getValue()), 1);
    }
    EXPECT_NE(first.getValue(), second.getValue());
    // A notice left in the queue would name an object that no longer exists.
    EXPECT_EQ(FDependencies::getTable().getDeferredCount(), 0);
}

TEST(UControl, TheMouseWheel)
{
    UController controller;
    struct Case {
        const char* what;
        int32_t min, max, at, type;
        bool steps, shift;
        int32_t distance;
        int32_t after;
        // The number of hints the owner must get for one wheel message, which can be 1 even when
        // the value does not move.
        int ownerCalls;
    };
    // From a range of 150 on, the distance counts as a percentage of the range: 3 × 1000 / 100 =
    // 30 takes 500 to 530, and 10 × 150 / 100 = 15 takes 75 to 90. Shift divides the move by five,
    // 30 becoming 6. Narrower ranges and values with wheel steps move by one, with only the sign
    // of the distance mattering and 0 counting as up. Type 4 turns the direction round. Results
    // are clamped: 10 - 500 ends at 0.
    const Case cases[] = {
        {"fraction of a wide range", 0, 1000, 500, 2, false, false, 3, 530, 1},
        {"finer with shift", 0, 1000, 500, 2, false, true, 3, 506, 1},
        {"down", 0, 1000, 500, 2, false, false, -3, 470, 1},
        {"reversed type", 0, 1000, 500, 4, false, false, -3, 530, 1},
        {"at the top still tells the owner", 0, 1000, 1000, 2, false, false, 3, 1000, 1},
        {"clamped at the bottom", 0, 1000, 10, 2, false, false, -50, 0, 1},
        {"range 150 is wide", 0, 150, 75, 2, false, false, 10, 90, 1},
        {"range 149 steps", 0, 149, 75, 2, false, false, 10, 76, 1},
        {"narrow: one step whatever the distance", 0, 100, 50, 2, false, false, 3, 51, 1},
        {"narrow, distance 0 increments", 0, 100, 50, 2, false, false, 0, 51, 1},
        {"narrow, down", 0, 100, 50, 2, false, false, -7, 49, 1},
        {"reversed narrow", 0, 100, 50, 4, false, false, -3, 51, 1},
        {"wheel steps on a wide range", 0, 1000, 500, 2, true, false, 3, 501, 1},
        {"at the top a step does nothing", 0, 100, 100, 2, false, false, 3, 100, 0},
    };
    for (const Case& c : cases) {
        UIntValue value(c.min, c.max);
        value.setValue(c.at);
        value.setType(c.type);
        value.setWheelSteps(c.steps);
        Listener owner;
        // Set after the start value, so the owner's hints count only what the wheel causes.
        value.setOwner(&owner, 0);
        UControl control(URect(0, 0, 10, 10), "wheel", &value);
        // Set afresh for each case, since the controller outlives the loop and would carry shift
        // into the next one.
        controller.setModifiers(c.shift ? 1 : 0);
        // The message counts as taken even where the value is already at its limit and nothing
        // moves.
        EXPECT_TRUE(wheel(control, c.distance)) << c.what;
        EXPECT_EQ(value.getValue(), c.after) << c.what;
        EXPECT_EQ(int(owner.hints.size()), c.ownerCalls) << c.what;
    }

    // On/off values, disabled values and other messages go on to the next receiver.
    UValue onOff;
    UControl toggle(URect(0, 0, 10, 10), "toggle", &onOff);
    EXPECT_FALSE(wheel(toggle, 1));
    UIntValue disabled(0, 1000);
    disabled.setEnabled(false);
    UControl inactive(URect(0, 0, 10, 10), "inactive", &disabled);
    EXPECT_FALSE(wheel(inactive, 1));
    FMessage other("Scroll");
    UControl plain(URect(0, 0, 10, 10), "plain", nullptr);
    EXPECT_FALSE(plain.handleMessage(&other));
    // A null message is allowed and is simply not taken.
    EXPECT_FALSE(plain.handleMessage(nullptr));
    // A float value moves by a fraction of its range too.
    UFloatValue number(0.0f, 200.0f);
    UControl knob(URect(0, 0, 10, 10), "knob", &number);
    EXPECT_TRUE(wheel(knob, 5));
    // 5 percent of the range 200, starting from 0.
    EXPECT_FLOAT_EQ(number.getFloatValue(), 10.0f);
}

TEST(UControl, EnablingTheControlsOfASubtree)
{
    UView root(URect(0, 0, 300, 300), nullptr);
    auto* button = new UControl(URect(0, 0, 10, 10), "button", nullptr);
    auto* group = new UView(URect(20, 0, 120, 100), "group");
    auto* nested = new UControl(URect(0, 0, 10, 10), "nested", nullptr);
    auto* label = new UView(URect(20, 0, 30, 10), "label");
    // A control with a control inside it: the walk goes down through plain views such as the group
    // but ends at a control.
    auto* compound = new UControl(URect(200, 0, 300, 100), "compound", nullptr);
    auto* inside = new UControl(URect(0, 0, 10, 10), "inside", nullptr);
    root.addChild(button);
    root.addChild(group);
    group->addChild(nested);
    group->addChild(label);
    root.addChild(compound);
    compound->addChild(inside);

    // The walk changes the controls it meets through their values and leaves the flags of the
    // plain views in between as they are.
    root.setControlsEnabled(false);
    for (UControl* control : {button, nested, compound}) {
        EXPECT_FALSE(control->isEnabled()) << control->getName().text();
        EXPECT_TRUE(control->getFlags() & UView::kDisabled);
    }
    EXPECT_TRUE(inside->isEnabled()); // controls inside controls are left alone
    EXPECT_FALSE(group->getFlags() & UView::kDisabled);
    EXPECT_FALSE(label->getFlags() & UView::kDisabled);
    root.setControlsEnabled(true);
    EXPECT_TRUE(nested->isEnabled());
}

// A native control that records what reaches it.
struct FakeNative : UNativeControl {
    std::vector<std::string> calls;
    // Starts hidden, so the first drawing has to call show() and later ones must not.
    bool visible = false;
    void moveTo(const UPoint& p) override { calls.push_back("move " + std::to_string(p.x) + "," + std::to_string(p.y)); }
    void setSize(int16_t w, int16_t h) override { calls.push_back("size " + std::to_string(w) + "x" + std::to_string(h)); }
    void setTitle(const char* title) override { calls.push_back(std::string("title ") + title); }
    void setActive(bool active) override { calls.push_back(active ? "activate" : "deactivate"); }
    void setKeyboardFocus(UWindow*, bool focused) override { calls.push_back(focused ? "focus" : "unfocus"); }
    bool isVisible() const override { return visible; }
    void show() override
    {
        visible = true;
        calls.push_back("show");
    }
    // The rectangle is logged as it arrives, in window coordinates, after the kind of background.
    void drawBackground(UDrawPort&, const URect& r, bool tabPane) override
    {
        calls.push_back(std::string(tabPane ? "tab pane " : "dialog ") + testing::describe(r));
    }
    void draw(UDrawPort&) override { calls.push_back("draw"); }
};

// Carries its native control as a member and connects it only between onAttached and onDetached,
// so the pointer given to the base never outlasts the attachment.
struct Button : UDialogControl {
    FakeNative native;
    bool attachNative = true;
    Button(const URect& frame, UValue* value) : UDialogControl(frame, "button", value) {}
    // The native control is in place before the base class handles the attachment.
    void onAttached(UView* parent) override
    {
        if (attachNative)
            setNativeControl(&native);
        UControl::onAttached(parent);
    }
    void onDetached(UView* parent) override
    {
        setNativeControl(nullptr);
        UControl::onDetached(parent);
    }
};

// Local to this file, so a control can recognise it only by its class record and not by its C++
// type.
class UMultiPane : public UView {
    LUMETRA_DECLARE_CLASS(UMultiPane, UView)
public:
    UMultiPane() : UView(URect(0, 0, 300, 200), "panes") {}
};

class DerivedPane : public UMultiPane {
    LUMETRA_DECLARE_CLASS(DerivedPane, UMultiPane)
};

TEST(UControl, DialogControlsFollowThroughTheirNativeControl)
{
    UController controller;
    TestWindow window(URect(0, 0, 400, 300));
    UIntValue value(0, 1);
    auto* button = new Button(URect(10, 20, 90, 40), &value);
    window.addChild(button);
    // Connects the native control; the calls logged below all need it.
    button->onAttached(&window);
    ASSERT_EQ(button->getNativeControl(), &button->native);

    // The size stays 80 by 20, so only a move is sent. The next call keeps the corner and sends
    // only the size, 100 by 30.
    button->setFrame(URect(15, 25, 95, 45), false);
    button->setFrame(URect(15, 25, 115, 55), false);
    button->setName("OK");
    button->setEnabled(false);
    controller.setFocusView(button); // the value is disabled: no platform focus
    button->setEnabled(true);
    controller.setFocusView(nullptr);
    controller.suspendFocus();
    EXPECT_TRUE(button->update(URect(0, 0, 5, 5)));
    // A change of the value draws nothing through a port: the native control draws.
    window.setUpdateDeferred(false);
    // Forgets earlier drawing on the window's device, so the check that follows concerns the
    // change of the value alone.
    window.device->calls.clear();
    value.setValue(1);
    deliver();
    EXPECT_TRUE(window.device->calls.empty());
    // The log covers everything since the attachment. "show" stands before the first "draw" only,
    // and there is no "focus" because the value was disabled when the focus was asked for.
    EXPECT_EQ(button->native.calls,
              (std::vector<std::string>{"move 15,25", "size 100x30", "title OK", "deactivate",
                                        "dialog 15,25,115,55", "show", "draw", "activate", "dialog 15,25,115,55",
                                        "draw", "unfocus"}));

    // Without a native control only the view state changes.
    button->onDetached(&window);
    // Emptied after the detachment, so any entry from here on would mean the control still uses
    // the native one.
    button->native.calls.clear();
    button->setFrame(URect(0, 0, 10, 10), false);
    button->setName("Cancel");
    button->setEnabled(false);
    button->onFocusGained();
    button->onFocusLost();
    EXPECT_TRUE(button->native.calls.empty());
    EXPECT_EQ(button->getFrame(), URect(0, 0, 10, 10));
    EXPECT_STREQ(button->getName().text(), "Cancel");
    EXPECT_FALSE(value.isEnabled());

    // The tab-pane background only inside a view of exactly that class, at any depth.
    for (bool exact : {true, false}) {
        UView* panes = exact ? static_cast<UView*>(new UMultiPane) : new DerivedPane;
        window.addChild(panes);
        auto* box = new UView(URect(10, 10, 200, 100), "box");
        panes->addChild(box);
        auto* inner = new Button(URect(5, 5, 25, 15), &value);
        box->addChild(inner);
        inner->onAttached(box);
        URect all;
        inner->getLocalRect(all);
        inner->drawBackground(all);
        // The offsets add up from the window: 0 + 10 + 5 = 15 for the corner, and the size 20 by
        // 10 gives 35 and 25.
        EXPECT_EQ(inner->native.calls.front(), std::string(exact ? "tab pane " : "dialog ") + "15,15,35,25");
        inner->onDetached(box);
    }
    window.removeChild(button);
    button->release();
}

}} // namespace
} // namespace lumetra
