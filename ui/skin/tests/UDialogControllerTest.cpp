// The dialog controller on the headless window server: the dialog sized around the
// template's content with room for the standard buttons the template asks for, OK the
// default button (or the first control of the controller's default tag, depth first),
// Return and Esc ending the modal run, and the cases that show nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/messaging/FMessage.h"
#include "platform/ui/KeyCodes.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UDialog.h"
#include "ui/controls/UValue.h"
#include "ui/skin/UDialogController.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UController.h"
#include "ui/windows/UTimer.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// What the dialog looked like while it ran.
struct Seen {
    // Stays false when no timer tick found the dialog up; the other fields then hold only their
    // defaults, so tests that rely on them assert this first.
    bool ran = false;
    int32_t width = 0, height = 0;
    std::vector<int32_t> buttonTags; // controls the dialog itself added, in child order
    bool hasDefault = false;
    int32_t defaultTag = 0;
    URect defaultFrame; // in its parent
};

// A controller that answers values of chosen tags by control name, notes the buttons it
// hears and notes the running dialog from a timer.
class Probe : public UDialogController {
public:
    Probe(const char* name, int32_t defaultTag = kOkTag) : UDialogController(name), defaultTag_(defaultTag) {}
    ~Probe() override
    {
        // The owner is cleared before the release, so a value that something else still references
        // cannot notify a destroyed probe.
        for (UValue* value : values_)
            value->setOwner(nullptr, 0), value->release();
    }
    void tagControl(const char* name, int32_t tag) { tags_.push_back({name, tag}); }
    // Walks the tag list in order, so the first entry wins for a repeated name, and a name without
    // an entry gets nullptr. Each match makes a new value whose creation reference stays in
    // values_ until the destructor.
    UValue* findValue(const char* name, uint32_t) override
    {
        for (auto& [n, tag] : tags_)
            if (n == name) {
                auto* value = new UValue();
                // The owner makes changes arrive in update(); the tag is what a control using this
                // value reports from getTag().
                value->setOwner(this, tag);
                values_.push_back(value);
                return value;
            }
        return nullptr;
    }
    int32_t getDefaultButtonTag() override { return defaultTag_; }
    // Notes the tag first, then passes the change on, because the base class still has to act on
    // it, as when OK ends the run. Senders that are not values are passed on without being noted.
    void update(CmObject* sender, int32_t hint) override
    {
        if (auto* value = dynamic_cast<UValue*>(sender))
            heard.push_back(value->getTag());
        UDialogController::update(sender, hint);
    }
    std::vector<int32_t> heard;

private:
    int32_t defaultTag_;
    std::vector<std::pair<std::string, int32_t>> tags_;
    std::vector<UValue*> values_;
};

// Looks at the dialog from a timer because createDialog() does not return until the modal run is
// over, and by then getDialog() is null again.
class Watcher : public CmObject {
public:
    explicit Watcher(Probe* probe) : probe_(probe) {}
    bool handleMessage(FMessage* message) override
    {
        lumetra::UModalDialog* dialog = probe_->getDialog();
        // A tick can come while no dialog is up; it is dropped so that it does not overwrite what
        // was seen.
        if (!message->isID(UController::kTimerMessage) || !dialog)
            return true;
        seen.ran = true;
        seen.width = dialog->getWidth();
        seen.height = dialog->getHeight();
        // The timer repeats during one run; without clearing, the same buttons would be appended
        // again at each tick.
        seen.buttonTags.clear();
        std::vector<UView*> children;
        dialog->getChildren(children);
        for (UView* child : children)
            if (auto* control = dynamic_cast<UControl*>(child))
                seen.buttonTags.push_back(control->getTag());
        if (UControl* button = dialog->getDefaultButton()) {
            seen.hasDefault = true;
            seen.defaultTag = button->getTag();
            // For a control nested in the template this is relative to the enclosing view, not to
            // the dialog.
            seen.defaultFrame = button->getFrame();
        }
        return true;
    }
    Seen seen;

private:
    Probe* probe_;
};

class DialogControllers : public WindowTest {
protected:
    // The help hook and the skin descriptions are static state shared by all tests. Left set, the
    // hook would give a button to the help='mixer' case that expects none.
    ~DialogControllers() override
    {
        UWindow::setOnlineHelp(nullptr);
        UIWizard::resetForTests();
    }
    static void addSkin(const std::string& templates)
    {
        const std::string text = "<skin><resources/><templates>" + templates + "</templates></skin>";
        UIWizard::instance().addDescriptionText(text.c_str());
    }
    static std::string dialogTemplate(const char* name, const char* attributes, const std::string& content = "")
    {
        return std::string("<template name='") + name + "' " + attributes + " size='0,0,100,50'>" + content +
               "</template>";
    }
    // Runs the probe's dialog; the keys are typed once it is up.
    Seen run(Probe& probe, std::vector<uint8_t> keys)
    {
        Watcher watcher(&probe);
        // Timer and keys are both set up before createDialog(), which blocks. The hold before the
        // first key leaves time for ticks while the dialog is still up.
        UTimer* timer = UController::getController()->createTimer(&watcher, 0, 50);
        host.hold(400);
        for (uint8_t key : keys)
            host.key(key).hold(100);
        shown = probe.createDialog(0, nullptr);
        // The timer refers to the local watcher, so it has to go before this function returns.
        UController::getController()->releaseTimer(timer);
        return watcher.seen;
    }
    // Result of the last createDialog(). It tells whether a dialog was run, not how it ended: it
    // is true after Esc as well.
    bool shown = false;
};

TEST_F(DialogControllers, TheDialogGrowsByTheButtonRowAndIsAtLeastAsWideAsItsButtons)
{
    struct Case {
        const char* attributes;
        int32_t width, height;
        std::vector<int32_t> tags;
        bool okDefault;
    } cases[] = {
        // 100 x 50 content with a margin of 8 right and below; the row is 24 + 2 x 8 high.
        {"", 108, 58, {}, false},
        {"buttons='ok cancel'", 184, 98, {-1, 1}, true},   // 2 x 80 + 3 x 8
        {"buttons='cancel'", 108, 98, {}, false},          // room, no button
        {"buttons='ok'", 108, 98, {1}, true},              // 80 + 2 x 8 = 96 < 108
        {"help='mixer'", 108, 98, {}, false},              // no online help: no button
        {"buttons='ok cancel' help='mixer'", 272, 98, {-1, 1}, true}, // 3 x 80 + 4 x 8
    };
    std::string templates;
    for (size_t i = 0; i < std::size(cases); ++i)
        // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        templates += dialogTemplate(("D" + std::to_string(i)).c_str(), cases[i].attributes);
#pragma GCC diagnostic pop
    addSkin(templates);
    // Each case runs its own template, D0 to D5. The expected width is the larger of 108 and n x
    // 80 + (n + 1) x 8 for n standard buttons: two give 184, one gives 96 and so stays at 108.
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].attributes);
        // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        Probe probe(("D" + std::to_string(i)).c_str());
#pragma GCC diagnostic pop
        // Esc ends every case, including those with no button that Return could press.
        const Seen seen = run(probe, {ui::kKeyEscape});
        ASSERT_TRUE(shown);
        ASSERT_TRUE(seen.ran);
        EXPECT_EQ(seen.width, cases[i].width);
        EXPECT_EQ(seen.height, cases[i].height);
        // The order counts too: Cancel (-1) is added before OK (1).
        EXPECT_EQ(seen.buttonTags, cases[i].tags);
        EXPECT_EQ(seen.hasDefault, cases[i].okDefault);
        EXPECT_EQ(probe.getDialog(), nullptr);
    }
}

TEST_F(DialogControllers, ReturnPressesOkAndEscClosesWithoutAButton)
{
    addSkin(dialogTemplate("OkCancel", "buttons='ok cancel'"));
    Probe returned("OkCancel");
    run(returned, {ui::kKeyReturn});
    ASSERT_TRUE(shown);
    // Comparing the whole list also fails if one key press is reported twice.
    EXPECT_EQ(returned.heard, std::vector<int32_t>{1});
    Probe escaped("OkCancel");
    run(escaped, {ui::kKeyEscape});
    ASSERT_TRUE(shown);
    // Esc ends the run without a value change, so not even the tag of Cancel is heard.
    EXPECT_TRUE(escaped.heard.empty());
}

TEST_F(DialogControllers, HelpAddsItsButtonWhileOnlineHelpExists)
{
    addSkin(dialogTemplate("Helped", "help='mixer'"));
    // Static, so the lambda needs no capture and the list outlives the test body; the hook stays
    // set until the fixture's destructor.
    static std::vector<std::string> topics;
    UWindow::setOnlineHelp([](const char* topic) { topics.push_back(topic); });
    Probe probe("Helped");
    const Seen seen = run(probe, {ui::kKeyEscape});
    EXPECT_EQ(seen.height, 98);
    EXPECT_EQ(seen.buttonTags, std::vector<int32_t>{lumetra::UModalDialog::kHelpTag});
}

TEST_F(DialogControllers, TheDefaultTagIsSearchedDepthFirstAndOkStaysWithoutAMatch)
{
    // Child order: a box holding "inner" (tag 5), then "outer" (tag 5), then "other".
    const std::string content = "<view name='box' size='0,0,60,40'><button name='inner' size='2,2,20,10'/></view>"
                                "<button name='outer' size='70,2,20,10'/><button name='other' size='70,20,20,10'/>";
    addSkin(dialogTemplate("Tagged", "buttons='ok cancel'", content) +
            dialogTemplate("Plain", "", content));
    // Both templates share the content and differ only in the standard buttons. Tag 7 matches
    // nothing, so "Tagged" keeps OK while "Plain" has no default; asking for -1 does not make
    // Cancel the default either.
    struct Case {
        const char* templateName;
        int32_t defaultTag;
        int32_t tag; // the default button's; 0 for none
        // Tells "inner" from "outer", which share tag 5: size='2,2,20,10' is position and extent,
        // so its frame is (2, 2, 22, 12).
        URect frame;  // of a default button in the content
    } cases[] = {
        {"Tagged", 5, 5, URect(2, 2, 22, 12)},    {"Tagged", 7, 1, URect()}, {"Tagged", 1, 1, URect()},
        {"Tagged", -1, 1, URect()},               {"Plain", 5, 5, URect(2, 2, 22, 12)},
        {"Plain", 7, 0, URect()},                 {"Plain", -1, 0, URect()},
        {"Plain", 6, 6, URect(70, 20, 90, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.templateName) + " " + std::to_string(c.defaultTag));
        Probe probe(c.templateName, c.defaultTag);
        probe.tagControl("inner", 5);
        probe.tagControl("outer", 5);
        probe.tagControl("other", 6);
        const Seen seen = run(probe, {ui::kKeyEscape});
        ASSERT_TRUE(seen.ran);
        EXPECT_EQ(seen.hasDefault, c.tag != 0);
        EXPECT_EQ(seen.defaultTag, c.tag);
        // The frame of OK (tag 1) comes from the dialog's layout and not from the template, so
        // only content buttons are compared.
        if (c.tag > 1) {
            EXPECT_EQ(seen.defaultFrame, c.frame);
        }
    }
}

TEST_F(DialogControllers, WithoutATemplateNothingRunsAndCloseDoesNothing)
{
    addSkin(dialogTemplate("Present", "buttons='ok'"));
    Probe unnamed(nullptr);
    // Closing before any dialog was created has to be harmless, also for a controller without a
    // name.
    unnamed.closeDialog();
    EXPECT_FALSE(unnamed.createDialog(0, nullptr));
    Probe missing("Absent");
    EXPECT_FALSE(missing.createDialog(0, "x"));
    EXPECT_EQ(missing.getDialog(), nullptr);
    // The name is the controller's own copy.
    auto name = std::make_unique<std::string>("Present");
    Probe copied(name->c_str());
    // Frees the caller's string before the run, so a controller that had kept only the pointer
    // would look up a dangling name.
    name.reset();
    const Seen seen = run(copied, {ui::kKeyReturn});
    EXPECT_TRUE(shown);
    EXPECT_TRUE(seen.ran);
    EXPECT_EQ(copied.heard, std::vector<int32_t>{1});
}

TEST_F(DialogControllers, FindControlByTagTakesEachViewBeforeItsDescendants)
{
    // These live on the stack while controls refer to them, so the view tree has to be released
    // before the end of the test.
    UValue boxValue, insideValue, afterValue;
    auto* root = new UView(URect(0, 0, 100, 100), "root");
    auto* box = new UControl(URect(0, 0, 50, 50), "box", nullptr);
    auto* inside = new UControl(URect(0, 0, 10, 10), "inside", nullptr);
    auto* after = new UControl(URect(60, 0, 70, 10), "after", nullptr);
    boxValue.setOwner(nullptr, 3);
    // The same tag as the enclosing box: a search that visited descendants first would return
    // "inside" for 3.
    insideValue.setOwner(nullptr, 3);
    afterValue.setOwner(nullptr, 4);
    box->setValue(&boxValue);
    inside->setValue(&insideValue);
    after->setValue(&afterValue);
    box->addChild(inside);
    root->addChild(box);
    root->addChild(after);
    EXPECT_EQ(UDialogController::findControlByTag(root, 3), box);
    EXPECT_EQ(UDialogController::findControlByTag(root, 4), after);
    EXPECT_EQ(UDialogController::findControlByTag(root, 9), nullptr);
    EXPECT_EQ(UDialogController::findControlByTag(nullptr, 3), nullptr);
    // Only the root is released here; the other views were handed over with addChild().
    root->release();
}

}} // namespace
} // namespace lumetra::testing
