// The layout name dialog over the headless window server with scripted keys: its
// geometry, OK with a typed, an unchanged and an empty name, Cancel, and the window
// manager's interactive creation and recapture through it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/KeyCodes.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UNewLayoutDialog.h"
#include "ui/controls/UTextEdit.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UTimer.h"
#include "ui/windows/UWindowLayout.h"
#include "ui/windows/UWindowManager.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Empties the field whether its text is selected or the caret stands at its end.
ui::UiTestHost& clear(ui::UiTestHost& k)
{
    // Twelve presses outnumber the 8 characters of "Layout 3", the longest name these cases set.
    // With the text selected the first press empties the field, and the others find nothing left
    // to delete.
    for (int i = 0; i < 12; ++i)
        k.key(ui::kKeyDelete);
    return k;
}

// Takes the running dialog's geometry once, from a timer.
class Looker : public CmObject {
public:
    // Runs inside the dialog's modal loop, the one time its views can be measured, because the
    // call that opens the dialog returns only after it is answered.
    bool handleMessage(FMessage*) override
    {
        auto* dialog = dynamic_cast<UNewLayoutDialog*>(UController::getController()->getDesktop()->getModalDialog());
        // The timer also fires while no modal dialog is up; the cast then gives null and the look
        // waits for a later tick.
        if (taken || !dialog)
            return true;
        taken = true;
        title = dialog->getName().text();
        size = UPoint(dialog->getWidth(), dialog->getHeight());
        std::vector<UView*> children;
        dialog->getChildren(children);
        for (UView* child : children)
            if (dynamic_cast<UFrame*>(child))
                frame = child->getFrame();
        // Unlike the frame, the field is measured from the frame's own corner, so the test expects
        // its top without the outer margin added.
        field = dialog->getNameField()->getFrame();
        if (UView* focus = UController::getController()->getFocusView())
            focused = focus == dialog->getNameField();
        return true;
    }
    bool taken = false;
    bool focused = false;
    std::string title;
    UPoint size;
    URect frame, field;
};

class NameDialog : public WindowTest {
protected:
    // The window manager is a single shared instance, so it is dropped before and after each test
    // to keep layouts from carrying over.
    NameDialog()
    {
        UWindowManager::destroyInstance();
        timer = controller->createTimer(&looker, 0, 200);
    }
    ~NameDialog() override
    {
        // The timer holds a pointer to looker, so it has to go before the members are destroyed.
        controller->releaseTimer(timer);
        UWindowManager::destroyInstance();
    }
    // Puts a pause ahead of the scripted keys, so that the dialog is up and the looker has had its
    // tick before a key closes it.
    ui::UiTestHost& later() { return host.hold(400); }
    Looker looker;
    UTimer* timer = nullptr;
};

TEST_F(NameDialog, OkNamesTheLayoutCancelLeavesIt)
{
    struct Case {
        const char* what;
        std::function<void(ui::UiTestHost&)> keys;
        bool confirmed;
        const char* name;
    };
    const std::vector<Case> cases = {
        {"Return keeps the proposed name", [](ui::UiTestHost& k) { k.key(ui::kKeyReturn); }, true, "Layout 3"},
        {"a typed name", [](ui::UiTestHost& k) { clear(k).type("Mix").key(ui::kKeyReturn); },
         true, "Mix"},
        {"an emptied field", [](ui::UiTestHost& k) { clear(k).key(ui::kKeyReturn); },
         true, ""},
        {"Esc", [](ui::UiTestHost& k) { k.type("Other").key(ui::kKeyEscape); }, false, "Layout 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UWindowLayout layout;
        layout.setName("Layout 3");
        // The keys are queued first because run blocks until the dialog is answered.
        c.keys(later());
        EXPECT_EQ(UNewLayoutDialog::run("New Window Layout", &layout), c.confirmed);
        EXPECT_STREQ(layout.getName().text(), c.name);
        EXPECT_FALSE(controller->isModalLoopRunning());
    }
    // One look serves all four cases, as taken is never reset. Without it the values below would
    // still be defaults.
    ASSERT_TRUE(looker.taken);
    UScheme scheme;
    const int32_t m0 = scheme.getMetric(SchemeMetric::kMargin), m1 = scheme.getMetric(SchemeMetric::kButtonHeight),
                  m3 = scheme.getMetric(SchemeMetric::kDataFieldHeight);
    EXPECT_EQ(looker.title, "New Window Layout");
    EXPECT_EQ(looker.size, UPoint(350, 90));
    // The bottom leaves room for the button row with a margin above and below it. With a margin of
    // 10 and buttons 20 high, the frame would be (10, 10, 340, 50); a field 20 high would then sit
    // at (40 - 20) / 2 = 10.
    const URect frame(m0, m0, 350 - m0, 90 - m1 - 2 * m0);
    EXPECT_EQ(looker.frame, frame);
    const int32_t y = (frame.getHeight() - m3) / 2;
    EXPECT_EQ(looker.field.left, m0);
    EXPECT_EQ(looker.field.top, y);
    EXPECT_EQ(looker.field.getHeight(), m3);
    EXPECT_TRUE(looker.focused);
}

TEST_F(NameDialog, TheManagerCreatesAndRecapturesThroughTheDialog)
{
    UWindowManager* manager = UWindowManager::getInstance();
    manager->enableLayouts();
    later().key(ui::kKeyEscape);
    // A cancelled creation answers -1 and adds no layout.
    EXPECT_EQ(manager->newLayout(true), -1);
    EXPECT_EQ(manager->getLayoutCount(), 0);
    clear(later()).type("Strings").key(ui::kKeyReturn);
    // The result is 1 although the new layout sits at index 0, so it must not be used as an index.
    EXPECT_EQ(manager->newLayout(true), 1);
    ASSERT_EQ(manager->getLayoutCount(), 1);
    EXPECT_STREQ(manager->getLayoutName(0), "Strings");
    EXPECT_EQ(manager->getActiveLayoutIndex(), 0);
    // Recapture: Cancel changes nothing, OK renames and captures.
    later().type("x").key(ui::kKeyEscape);
    EXPECT_FALSE(manager->recaptureLayout());
    EXPECT_STREQ(manager->getLayoutName(0), "Strings");
    clear(later()).type("Brass").key(ui::kKeyReturn);
    EXPECT_TRUE(manager->recaptureLayout());
    // Recapturing works on the active layout, so the new name replaces the old one at index 0.
    EXPECT_STREQ(manager->getLayoutName(0), "Brass");
}

}} // namespace
} // namespace lumetra::testing
