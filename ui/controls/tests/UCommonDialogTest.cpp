// The common prompts run on the headless window server with scripted keys: the number,
// the text and the name-and-password dialog, their sizes and fields, OK and Cancel by
// keys, and the toolkit prompt as the text prompt service's backend.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/dialogs/TextPrompt.h"
#include "platform/ui/KeyCodes.h"
#include "ui/controls/UCommonDialog.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/ULineEditor.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/controls/UValueBox.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UTimer.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The default scheme's margin and button height; the field height is read from it.
constexpr int32_t m = 8, b = 24;
// Expected rectangles are built from m, b and h. They follow the scheme's field height, but a
// changed margin or button height needs new constants above.
const int32_t h = UScheme().getMetric(SchemeMetric::kDataFieldHeight);

// A null view gives an empty list, so callers can loop over the result without a check.
std::vector<UView*> children(const UView* view)
{
    std::vector<UView*> out;
    if (view)
        view->getChildren(out);
    return out;
}

// What the running dialog looked like, taken by a timer while it runs.
struct Seen {
    // Everything is copied out of the dialog, since the tests read it after the prompt has
    // returned and the dialog has ended.
    uint32_t style = 0;
    int32_t width = 0, height = 0;
    URect frame;                  // the fields' frame
    // The three vectors share one index: entry i of each describes the same child of the frame.
    std::vector<URect> fields;    // in the frame
    std::vector<std::string> names;
    std::vector<std::string> classes;
    std::string focus;
};

// The ask functions block until their dialog ends, so a test cannot inspect it from its own code.
// This timer target does so from inside the modal loop and leaves its notes in seen.
class Looker : public CmObject {
public:
    bool handleMessage(FMessage*) override
    {
        // Only the first successful look counts. A test that opens another dialog has to reset
        // both taken and seen, or it would read the notes of the one before.
        if (taken)
            return true;
        // The timer can fire while no dialog is up. The cast then gives null and taken stays
        // false, so the next tick tries again.
        auto* dialog = dynamic_cast<UCommonDialog*>(UController::getController()->getDesktop()->getModalDialog());
        if (!dialog)
            return true;
        taken = true;
        seen.style = dialog->getStyle();
        seen.width = dialog->getWidth();
        seen.height = dialog->getHeight();
        // Fields are children of the frame, not of the dialog, so their rectangles are relative to
        // the frame. Children of other classes, such as buttons, are passed over.
        for (UView* child : children(dialog))
            if (dynamic_cast<UFrame*>(child)) {
                seen.frame = child->getFrame();
                for (UView* field : children(child)) {
                    seen.fields.push_back(field->getFrame());
                    seen.names.push_back(field->getName().text());
                    seen.classes.push_back(field->getClassName());
                }
            }
        // Without a focus view the name stays empty, which fails the focus checks instead of
        // crashing.
        if (UView* focus = UController::getController()->getFocusView())
            seen.focus = focus->getName().text();
        return true;
    }
    bool taken = false;
    Seen seen;
};

class CommonDialogs : public WindowTest {
protected:
    // The timer holds a pointer to looker. The destructor body releases it before the members are
    // destroyed, so no tick can reach a dead object.
    CommonDialogs() { timer = controller->createTimer(&looker, 0, 200); }
    ~CommonDialogs() override { controller->releaseTimer(timer); }

    // Keys once the dialog is up (it shows within the first idle passes).
    ui::UiTestHost& later() { return host.hold(400); }

    Looker looker;
    UTimer* timer = nullptr;
};

TEST_F(CommonDialogs, TheNumberDialogAnswersTheNumberOnlyWhenConfirmed)
{
    struct Case {
        const char* name;
        std::function<void(ui::UiTestHost&)> keys;
        int32_t min, max;
        int32_t answer;
    };
    // Typing "42" over the initial 5 must give 42, so the first digit replaces the offered number
    // instead of extending it to 542. A cancel answers 0 even where the range is 3 to 9.
    const std::vector<Case> cases = {
        {"Return takes the initial number", [](ui::UiTestHost& k) { k.key(ui::kKeyReturn); }, 1, 100, 5},
        {"typed digits", [](ui::UiTestHost& k) { k.type("42").key(ui::kKeyReturn); }, 1, 100, 42},
        {"cancelled", [](ui::UiTestHost& k) { k.type("42").key(ui::kKeyEscape); }, 1, 100, 0},
        {"cancelled with 0 outside the range", [](ui::UiTestHost& k) { k.key(ui::kKeyEscape); }, 3, 9, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        looker.taken = false;
        looker.seen = Seen{};
        // The keys are queued before the call because askNumber does not return until one of them
        // has ended the dialog.
        c.keys(later());
        EXPECT_EQ(UCommonDialog::askNumber("Repeat Range", "Count", 5, c.min, c.max), c.answer);
        EXPECT_FALSE(controller->isModalLoopRunning());
    }
    // The notes are from the last case, as each pass of the loop clears them. Only the range
    // differs between the cases, so the layout can be checked once.
    const Seen& seen = looker.seen;
    ASSERT_TRUE(looker.taken);
    EXPECT_EQ(seen.style, 0x800420F2u);
    EXPECT_EQ(seen.width, 250);
    EXPECT_EQ(seen.height, 100);
    // With a margin of 8 and buttons of 24, the frame is (8, 8, 242, 60): the bottom leaves room
    // for the button row and a margin on both sides of it.
    const URect frame(m, m, 250 - m, 100 - b - 2 * m);
    EXPECT_EQ(seen.frame, frame);
    const int32_t y = (frame.getHeight() - h) / 2;
    ASSERT_EQ(seen.fields.size(), 1u);
    // The frame is 250 - 2 * m wide and the field keeps a margin inside it, hence 250 - 3 * m, or
    // 226. Vertically the field is centred in the frame's 52 pixels.
    EXPECT_EQ(seen.fields[0], URect(m, y, 250 - 3 * m, y + h));
    EXPECT_EQ(seen.classes[0], "UValueBox");
    EXPECT_EQ(seen.names[0], "Count");
    EXPECT_EQ(seen.focus, "Count");
    // The older callers' name for the same dialog.
    later().type("8").key(ui::kKeyReturn);
    EXPECT_EQ(UCommonDialog::showMessage("Repeat Range", "Count", 5, 1, 100), 8);
}

TEST_F(CommonDialogs, AConfirmedZeroIsToldFromACancel)
{
    // The start value of -1 is outside the range of 0 to 22, so it can only survive if the call
    // wrote nothing.
    int32_t number = -1;
    later().type("0").key(ui::kKeyReturn);
    EXPECT_TRUE(UCommonDialog::askNumber("Rows", "Rows", 4, 0, 22, number));
    EXPECT_EQ(number, 0);
    number = -1;
    later().key(ui::kKeyEscape);
    EXPECT_FALSE(UCommonDialog::askNumber("Rows", "Rows", 4, 0, 22, number));
    EXPECT_EQ(number, -1);
}

TEST_F(CommonDialogs, TheTextDialogWritesTheTextOnlyWhenConfirmed)
{
    struct Case {
        const char* name;
        bool hidden;
        const char* initial;
        std::function<void(ui::UiTestHost&)> keys;
        bool confirmed;
        // For the cancelled case this is the text the variable held before the call, neither the
        // offered "Lead" nor the typed "Other".
        std::string text;
        const char* shownClass;
    };
    const std::vector<Case> cases = {
        {"a typed name", false, nullptr, [](ui::UiTestHost& k) { k.type("Brass Section").key(ui::kKeyReturn); }, true,
         "Brass Section", "UTextEdit"},
        {"the offered name kept", false, "Lead", [](ui::UiTestHost& k) { k.key(ui::kKeyReturn); }, true, "Lead",
         "UTextEdit"},
        {"cancelled: the text stays as it was", false, "Lead",
         [](ui::UiTestHost& k) { k.type("Other").key(ui::kKeyEscape); }, false, "untouched", "UTextEdit"},
        {"a hidden text", true, nullptr, [](ui::UiTestHost& k) { k.type("s3cret").key(ui::kKeyReturn); }, true,
         "s3cret", "UHiddenTextEdit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        looker.taken = false;
        looker.seen = Seen{};
        c.keys(later());
        CmStr text("untouched");
        EXPECT_EQ(UCommonDialog::askText("Type In Preset Name", "Name", c.initial, text, c.hidden), c.confirmed);
        EXPECT_STREQ(text.text(), c.text.c_str());
        ASSERT_TRUE(looker.taken);
        EXPECT_EQ(looker.seen.width, 350);
        EXPECT_EQ(looker.seen.height, 90);
        // The same layout as the number dialog in other measures: the frame is (8, 8, 342, 50), so
        // the field is centred in 42 pixels.
        const URect frame(m, m, 350 - m, 90 - b - 2 * m);
        EXPECT_EQ(looker.seen.frame, frame);
        const int32_t y = (frame.getHeight() - h) / 2;
        ASSERT_EQ(looker.seen.fields.size(), 1u);
        EXPECT_EQ(looker.seen.fields[0], URect(m, y, 350 - 3 * m, y + h));
        // The hidden flag changes the class of the field, while its place and name stay the same.
        EXPECT_EQ(looker.seen.classes[0], c.shownClass);
        EXPECT_EQ(looker.seen.focus, "Name");
    }
}

TEST_F(CommonDialogs, NameAndPasswordAreWrittenOnlyWhenConfirmed)
{
    // The name field has the focus from the start, so typing goes there first; Tab moves on to the
    // password and Return confirms both.
    later().type("ada").key(ui::kKeyTab).type("pw1").key(ui::kKeyReturn);
    CmStr name("none"), password("none");
    EXPECT_TRUE(UCommonDialog::askNameAndPassword("Authentication needed", "Server", nullptr, nullptr, name, password));
    EXPECT_STREQ(name.text(), "ada");
    EXPECT_STREQ(password.text(), "pw1");
    const Seen& seen = looker.seen;
    ASSERT_TRUE(looker.taken);
    EXPECT_EQ(seen.width, 350);
    // Three rows of height h, one button row and seven margins add up to 80 + 3 * h.
    EXPECT_EQ(seen.height, 7 * m + b + 3 * h);
    ASSERT_EQ(seen.fields.size(), 3u);
    // The fields end one margin earlier than in the single field dialogs, at 318 instead of 326.
    const int32_t right = 350 - 4 * m;
    EXPECT_EQ(seen.classes[0], "ULabel");
    // The message label sizes itself to its text within its row.
    EXPECT_EQ(seen.fields[0].left, m);
    EXPECT_GE(seen.fields[0].top, 0);
    EXPECT_LE(seen.fields[0].bottom, h);
    // Row k starts at k * (h + m), so the name is at h + 8 and the password at 2 * h + 16, below
    // the label in row 0.
    EXPECT_EQ(seen.fields[1], URect(m, h + m, right, 2 * h + m));
    EXPECT_EQ(seen.fields[2], URect(m, 2 * h + 2 * m, right, 3 * h + 2 * m));
    EXPECT_EQ(seen.names[1], "Name");
    EXPECT_EQ(seen.names[2], "Password");
    EXPECT_EQ(seen.classes[2], "UHiddenTextEdit");
    EXPECT_EQ(seen.focus, "Name");

    // Offered values, then cancelled: nothing is written.
    looker.taken = false;
    looker.seen = Seen{};
    later().key(ui::kKeyEscape);
    EXPECT_FALSE(UCommonDialog::askNameAndPassword("Authentication needed", nullptr, "ada", "pw1", name, password));
    EXPECT_STREQ(name.text(), "ada");
    EXPECT_STREQ(password.text(), "pw1");
    // The null message drops the label, so the two edits are all the frame holds.
    EXPECT_EQ(looker.seen.fields.size(), 2u) << "no message, no label";
}

TEST_F(CommonDialogs, AHiddenEditShowsBulletsAndClearsItsTextWhenItGoes)
{
    auto* edit = new UHiddenTextEdit(URect(0, 0, 100, 20), 1, "s3cret", "Password", 0);
    CmStr shown, real;
    edit->getShownText(shown);
    edit->getText(real);
    EXPECT_STREQ(real.text(), "s3cret");
    EXPECT_EQ(shown.length(), 6);
    // A plain char may be signed, and a mask byte above 0x7F would then compare as a negative
    // number; the cast to unsigned char prevents that.
    for (int32_t i = 0; i < shown.length(); ++i)
        EXPECT_EQ(static_cast<unsigned char>(shown[i]), ULineEditor::kMaskCharacter);
    UValue* value = edit->getValue();
    ASSERT_NE(value, nullptr);
    // This reference keeps the value alive past the edit, so that its text can still be read after
    // the edit has gone.
    value->retain();
    edit->release();
    CmStr left;
    value->getString(left);
    EXPECT_STREQ(left.text(), "");
    value->release();
}

TEST_F(CommonDialogs, TheToolkitPromptAnswersTheTextPromptService)
{
    installToolkitTextPrompts();
    later().type("Warm Pad").key(ui::kKeyReturn);
    dialogs::TextPromptRequest request{"Type In Preset Name", "Name", "", false};
    const dialogs::TextPromptAnswer answer = dialogs::textPromptBackend().run(request);
    EXPECT_TRUE(answer.confirmed);
    EXPECT_EQ(answer.text, "Warm Pad");
    later().key(ui::kKeyEscape);
    // The same request can be run again, and here only the cancel is checked.
    EXPECT_FALSE(dialogs::textPromptBackend().run(request).confirmed);
    // The backend is shared by the whole process, so the toolkit prompt is taken out again for
    // later tests.
    dialogs::setTextPromptBackend(nullptr);

    // The scripted backend keeps no hidden text it was offered.
    dialogs::ScriptedTextPrompts scripted;
    scripted.accept();
    // Accepting without a text of its own answers with the offered default. The caller still gets
    // "pw1", while the recorded request has an empty default and keeps its hidden flag.
    const dialogs::TextPromptAnswer accepted = scripted.run({"Log In", "Password", "pw1", true});
    EXPECT_EQ(accepted.text, "pw1");
    ASSERT_EQ(scripted.requests().size(), 1u);
    EXPECT_EQ(scripted.requests()[0].defaultText, "");
    EXPECT_TRUE(scripted.requests()[0].hidden);
}

}} // namespace
} // namespace lumetra::testing
