// The toolkit alert as the alert service's backend on the headless window server: its
// layout from the scheme's metrics and the message's size, the buttons and the check box
// answered by clicks and keys, and the idle pass held while it runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/dialogs/Alerts.h"
#include "platform/ui/KeyCodes.h"
#include "ui/controls/UAlertDialog.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UTextLines.h"
#include "ui/controls/UTextView.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UAlert.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The default scheme's metrics: margin, button height, least button width, check box.
constexpr int32_t m = 8, kButtonHeight = 24, kLeastButton = 80, kCheckBox = 18;

// Text width plus 20, rounded up to a multiple of m, then raised to the least width. A text 65
// wide gives 85, rounded to 88; one 50 wide gives 70, rounded to 72 and raised to 80.
int32_t buttonWidth(const char* text)
{
    const int32_t w = (measureTextWidth(UScheme().getFont(0), text) + 20 + m - 1) / m * m;
    return std::max(w, kLeastButton);
}

std::vector<UView*> children(const UView* view)
{
    std::vector<UView*> out;
    view->getChildren(out);
    return out;
}

// A check box is a UControl too, so the second cast keeps it out. The buttons come back in child
// order, which the layout test compares with their order from left to right.
std::vector<UControl*> buttonsOf(const UAlert* alert)
{
    std::vector<UControl*> out;
    for (UView* child : children(alert))
        if (auto* control = dynamic_cast<UControl*>(child); control && !dynamic_cast<UCheckBox*>(child))
            out.push_back(control);
    return out;
}

// Null when the alert was built without a flag pointer; the tests that dereference the result pass
// one.
UCheckBox* checkBoxOf(const UAlert* alert)
{
    for (UView* child : children(alert))
        if (auto* box = dynamic_cast<UCheckBox*>(child))
            return box;
    return nullptr;
}

class Alerts : public WindowTest {
protected:
    // The backend is global state: the fixture switches it to the toolkit alert for each test, and
    // the destructor gives the headless host's own alerts back, so later tests don't inherit this
    // one.
    Alerts() { installToolkitAlerts(); }
    ~Alerts() override { dialogs::setAlertBackend(&host.alerts()); }

    // The centre of a view in global coordinates.
    static raster::Point centre(const UView* view)
    {
        // Half the size is the centre in the view's own coordinates; localToGlobal then converts
        // the point in place.
        UPoint p(view->getWidth() / 2, view->getHeight() / 2);
        view->localToGlobal(p);
        return raster::pt(p.x, p.y);
    }
};

// Recomputes the expected geometry from the message and button texts, then compares it with the
// frames of an alert that is built but not shown.
TEST_F(Alerts, TheLayoutFollowsTheMessageTheButtonsAndTheCheckBox)
{
    const UFont font = UScheme().getFont(0);
    struct Case {
        const char* name;
        std::string message;
        std::vector<const char*> texts; // first, second, third (null: none)
        bool checkBox;
    };
    // Twelve words of ten characters make one line of 120 characters, followed by a short one, so
    // that the widest line and not the last one decides the width.
    std::string wide;
    for (int i = 0; i < 12; ++i)
        wide += "Woodwinds ";
    const std::vector<Case> cases = {
        {"three buttons and a check box", "Save the changes to \"Bass\"?", {"Save", "Cancel", "Don't Save"}, true},
        {"one short word", "No", {nullptr, nullptr, nullptr}, false},
        {"a line wider than the alert", wide + "\nshort", {"OK", "Cancel", nullptr}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at 1 so that the zero expected after construction must have been written by the
        // constructor.
        int32_t result = 1;
        bool flag = false;
        auto* alert = new UAlert(&result, c.message.c_str(), c.texts[0], c.texts[1], c.texts[2],
                                 c.checkBox ? &flag : nullptr);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(alert->getStyle(), 0x20F2u | lumetra::UModalDialog::kStyleAdded);

        std::vector<int32_t> widths;
        int32_t sum = 0;
        // A missing first text stands for "OK", so there is a button in every case. A missing
        // second or third text counts as width 0 and adds nothing to the sum.
        for (size_t i = 0; i < 3; ++i) {
            const char* text = i == 0 && !c.texts[0] ? "OK" : c.texts[i];
            widths.push_back(text ? buttonWidth(text) : 0);
            sum += widths.back();
        }
        int32_t widest = 0;
        // Measures line by line. Without a further newline, find returns npos and min cuts it to
        // the size, so the last line is measured too; start then passes the size and ends the
        // loop. For "No", end is 2 and start becomes 3.
        for (size_t start = 0; start <= c.message.size();) {
            size_t end = std::min(c.message.find('\n', start), c.message.size());
            widest = std::max(widest, measureTextWidth(font, c.message.substr(start, end - start).c_str()));
            start = end + 1;
        }
        // The text column is the widest line plus 24, capped at 450, but at least as wide as the
        // buttons together. A widest line of 100 gives 124; three buttons of 80 raise that to 240.
        const int32_t w = std::max(std::min(widest + 3 * m, 450), sum);
        // The message wraps at 10 less than the column. The floor of 48 is the icon's height, so a
        // one-line message still leaves room for the icon.
        const int32_t h = std::max(measureWrappedHeight(c.message.c_str(), w - 10, font) + 3 * m, 48);
        const int32_t width = w + 48 + 3 * m;
        // Three margins and the button row go below the column's height; a check box adds half a
        // margin and its own 18. With h at 48 that is 96 without a check box and 118 with one.
        const int32_t height = h + 3 * m + kButtonHeight + (c.checkBox ? m / 2 + kCheckBox : 0);
        EXPECT_EQ(alert->getWidth(), width);
        EXPECT_EQ(alert->getHeight(), height);
        // Once the cap applies, this also shows that the button sum didn't push the column beyond
        // it.
        if (widest + 3 * m > 450) {
            EXPECT_EQ(w, 450);
        }
        EXPECT_GE(h, 48);

        // The icon, then the message's frame.
        const std::vector<UView*> views = children(alert);
        // Asserted because the next checks index the first two children: the icon's frame and the
        // message's frame, in that order.
        ASSERT_GE(views.size(), 2u);
        EXPECT_EQ(views[0]->getFrame(), URect(m, m, m + 48, m + 48));
        auto* icon = dynamic_cast<ULabel*>(views[0]->getFirstChild());
        ASSERT_NE(icon, nullptr);
        EXPECT_STREQ(icon->getName().text(), "?");
        EXPECT_EQ(icon->getFont().size, 36);
        const URect textFrame(2 * m + 48, m, 2 * m + 48 + w, m + h);
        EXPECT_EQ(views[1]->getFrame(), textFrame);
        auto* text = dynamic_cast<UTextView*>(views[1]->getFirstChild());
        ASSERT_NE(text, nullptr);
        // These are coordinates inside the message's frame: inset by m at the left, top and
        // bottom, but reaching the right edge.
        EXPECT_EQ(text->getFrame(), URect(m, m, textFrame.getWidth(), textFrame.getHeight() - m));
        // Every shown line fits the wrap width.
        const std::string shown = text->getName().text();
        for (size_t start = 0; start <= shown.size();) {
            size_t end = std::min(shown.find('\n', start), shown.size());
            EXPECT_LE(measureTextWidth(font, shown.substr(start, end - start).c_str()), w - 10);
            start = end + 1;
        }

        UCheckBox* box = checkBoxOf(alert);
        EXPECT_EQ(box != nullptr, c.checkBox);
        // The check box sits half a margin below the message and lines up with its left edge, not
        // with the icon's.
        if (box) {
            const int32_t top = textFrame.bottom + m / 2;
            // Placed at the rect up to the alert's margin; the box then fits its width to its text.
            const URect at = box->getFrame();
            // Both rects use the left edge as their right edge too, which leaves the width out of
            // the comparison; the next line bounds it instead.
            EXPECT_EQ(URect(at.left, at.top, at.left, at.bottom), URect(textFrame.left, top, textFrame.left, top + kCheckBox));
            EXPECT_LE(at.right, width - m);
            EXPECT_STREQ(box->getName().text(), "Do not show this message again");
            EXPECT_EQ(box->getValue()->getTag(), UAlert::kCheckBoxTag);
        }

        // First, second, third from the left; the row ends m from the right.
        const std::vector<UControl*> buttons = buttonsOf(alert);
        const int32_t count = int32_t(std::count_if(widths.begin(), widths.end(), [](int32_t x) { return x > 0; }));
        // Works back from the right margin over the widths and the gaps between them. Three
        // buttons of 80 in an alert 312 wide start at 312 - 8 - 240 - 16 = 48 and end at 304.
        int32_t left = width - m - sum - (count - 1) * m;
        size_t index = 0;
        // i counts the text slots and index the buttons that exist. The tag follows the slot, so
        // leaving out a text would not renumber the buttons after it.
        for (size_t i = 0; i < 3; ++i) {
            if (!widths[i])
                continue;
            ASSERT_LT(index, buttons.size());
            UControl* button = buttons[index++];
            EXPECT_EQ(button->getFrame(), URect(left, height - m - kButtonHeight, left + widths[i], height - m));
            EXPECT_EQ(button->getValue()->getTag(), int32_t(i) + 1);
            left += widths[i] + m;
        }
        EXPECT_EQ(index, buttons.size());
        // left has already moved one gap past the last button, so taking m off gives that button's
        // right edge.
        EXPECT_EQ(left - m, width - m);
        ASSERT_FALSE(buttons.empty());
        EXPECT_EQ(alert->getDefaultButton(), buttons.front());
        EXPECT_STREQ(buttons.front()->getName().text(), c.texts[0] ? c.texts[0] : "OK");

        // Centred on the desktop.
        URect centred = alert->getFrame();
        UDesktop::centerRect(centred);
        EXPECT_EQ(alert->getPosition(), UPoint(centred.left, centred.top));
        alert->release();
    }
}

TEST_F(Alerts, ANoteWithoutAQuestionShowsTheExclamationMark)
{
    int32_t result = 0;
    auto* alert = new UAlert(&result, "Not enough memory.", nullptr, nullptr, nullptr, nullptr);
    auto* icon = dynamic_cast<ULabel*>(alert->getFirstChild()->getFirstChild());
    ASSERT_NE(icon, nullptr);
    EXPECT_STREQ(icon->getName().text(), "!");
    alert->release();
}

TEST_F(Alerts, ClicksAndKeysAnswerTheCautionAlert)
{
    // Where the alert's parts are: a twin built from the same request sits where the
    // shown one will (both are centred on the desktop).
    const char* message = "Save the changes to \"Drums\"?";
    int32_t scratch = 1;
    bool scratchFlag = false;
    auto* twin = new UAlert(&scratch, message, "Save", "Cancel", "Don't Save", &scratchFlag);
    // The centres are taken while the twin is shown and kept as plain points, so the twin can be
    // released before the real alerts run and is not there to receive their clicks.
    twin->show();
    std::vector<raster::Point> buttons;
    for (UControl* button : buttonsOf(twin))
        buttons.push_back(centre(button));
    const raster::Point box = centre(checkBoxOf(twin));
    twin->release();
    // The cases below index all three points.
    ASSERT_EQ(buttons.size(), 3u);

    struct Case {
        const char* name;
        std::vector<raster::Point> clicks;
        int key; // -1 none
        int32_t button;
        bool flag;
    };
    // The expected button is the tag from 1 to 3, or 0 when the alert closes without one. The flag
    // is the check box's last state, and Esc reports it as well.
    const std::vector<Case> cases = {
        {"the first button", {buttons[0]}, -1, 1, false},
        {"ticked, then the second button", {box, buttons[1]}, -1, 2, true},
        {"ticked and unticked, then the third", {box, box, buttons[2]}, -1, 3, false},
        {"Return presses the default button", {}, ui::kKeyReturn, 1, false},
        {"ticked, then Esc closes without a button", {box}, ui::kKeyEscape, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The input is queued before the alert opens, because the call below returns only after it
        // has been answered. The wait leaves the alert time to appear before the first click.
        host.hold(300);
        for (const raster::Point& p : c.clicks)
            host.click(p).hold(50);
        if (c.key >= 0)
            host.key(uint8_t(c.key));
        // Starts as the opposite of the expected value, so the call has to write it. In the first
        // case it goes in as true and comes out false without a click: the box opens unticked
        // whatever the flag held.
        bool flag = !c.flag;
        EXPECT_EQ(showCautionAlert(message, "Save", "Cancel", "Don't Save", &flag), c.button);
        EXPECT_EQ(flag, c.flag);
        EXPECT_FALSE(controller->isModalLoopRunning());
    }

    // Without a flag there is no check box and a note answers the same way.
    host.hold(300).key(ui::kKeyReturn);
    EXPECT_EQ(showNoteAlert("The project could not be saved, because:\nthe disk is full."), 1);
}

TEST_F(Alerts, TheRequestCarriesTheCheckBoxTextAndTheAnswerItsState)
{
    // Through the scripted backend: the request names the check box, the answer ticks it.
    dialogs::ScriptedAlerts scripted;
    dialogs::setAlertBackend(&scripted);
    // One answer serves two calls: the first uses it up, and the second falls back to the Cancel
    // button, which is also 2.
    scripted.answer(2, true);
    bool flag = false;
    EXPECT_EQ(showCautionAlert("Remove the track \"Brass\"?", "Remove", "Cancel", nullptr, &flag), 2);
    EXPECT_TRUE(flag);
    EXPECT_EQ(showCautionAlert("Remove the track \"Brass\"?", "Remove", "Cancel"), 2) << "unscripted: Cancel";
    ASSERT_EQ(scripted.records().size(), 2u);
    EXPECT_EQ(scripted.records()[0].request.checkBoxText, "Do not show this message again");
    EXPECT_FALSE(scripted.records()[1].request.hasCheckBox());

    // The toolkit alert shows the text the request carries.
    int32_t result = 1;
    // The flag pointer brings the check box, and the last argument replaces its default text.
    auto* alert = new UAlert(&result, "Keep going?", "OK", nullptr, nullptr, &flag, "Always keep going");
    ASSERT_NE(checkBoxOf(alert), nullptr);
    EXPECT_STREQ(checkBoxOf(alert)->getName().text(), "Always keep going");
    alert->release();
    installToolkitAlerts();
}

TEST_F(Alerts, TheIdlePassRestsWhileTheAlertRuns)
{
    std::vector<bool> duringAlert;
    // Each idle pass notes whether the modal loop was running at that moment, so passes before and
    // after the alert are told apart from passes during it.
    PassReceiver receiver([&](int) { duringAlert.push_back(controller->isModalLoopRunning()); });
    controller->addIdleReceiver(&receiver);
    // The alert stays open for a while before Return answers it, which gives an idle pass time to
    // come if it weren't held back.
    host.hold(500).key(ui::kKeyReturn);
    bool flag = false;
    EXPECT_EQ(showCautionAlert("Remove the track \"Brass\"?", "Remove", "Cancel", nullptr, &flag), 1);
    EXPECT_EQ(std::count(duringAlert.begin(), duringAlert.end(), true), 0);
    // The pass serves the receiver again once the alert is gone.
    const size_t before = duringAlert.size();
    controller->idle();
    EXPECT_EQ(duringAlert.size(), before + 1);
    // The receiver is a local, so it must be taken off the controller's list before the test ends.
    controller->removeIdleReceiver(&receiver);
}

}} // namespace
} // namespace lumetra::testing
