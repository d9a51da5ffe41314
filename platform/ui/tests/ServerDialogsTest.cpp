/*
 * Runs alert boxes and the progress window against scripted input and checks the answers they
 * give. Each test queues its clicks and keys on the host first; the box's run(), or the loop of
 * Delay calls around the progress window, then plays them. Boxes are opened before scripting
 * wherever a click needs the position of a button or check box. Button answers count from 1, and 0
 * means that no button was chosen.
 */
#include "platform/ui/KeyCodes.h"
#include "platform/ui/ServerDialogs.h"
#include "platform/ui/UiTestHost.h"

#include <gtest/gtest.h>

namespace lumetra::ui {
namespace { namespace LUMETRA_UNIT {

using raster::pt;

// Halves round down, so the point lies inside any rectangle that is not empty: left 10 and right
// 15 give 12.
raster::Point centre(const Rect& r) { return pt(r.left + r.width() / 2, r.top + r.height() / 2); }

// By position, Save answers 1, Cancel 2 and Don't Save 3.
const dialogs::AlertRequest kSave{dialogs::AlertKind::caution, "Save the changes?", {"Save", "Cancel", "Don't Save"}, dialogs::kDoNotShowAgain};

TEST(ServerDialogsTest, AlertBoxAnswersTheButtonClickedAndItsKeys)
{
    UiTestHost host;
    WindowServer& s = host.server();
    Window* doc = s.newWindow(WindowClass::document, 0, raster::rect(100, 100, 500, 400), "Doc", true);
    s.selectWindow(doc);
    for (int button = 1; button <= 3; ++button) {
        AlertBox box(s, kSave);
        box.open();
        EXPECT_EQ(s.frontWindow(), box.window());
        ASSERT_EQ(box.buttons().size(), 3u);
        // Left to right: first, second, third; the row ends a margin from the right edge.
        EXPECT_LT(box.buttons()[0].right, box.buttons()[1].left);
        EXPECT_LT(box.buttons()[1].right, box.buttons()[2].left);
        EXPECT_EQ(box.buttons()[2].right, box.window()->contentRect().right - 8);
        // The first click lies within the document's rectangle and must not end the run; only the
        // second, on the button, answers.
        host.hold(100).click(pt(300, 300)).hold(100).click(centre(box.buttons()[size_t(button - 1)]));
        EXPECT_EQ(box.run(), (dialogs::AlertAnswer{button, false}));
    }
    EXPECT_EQ(s.frontNonFloatingWindow(), doc); // the document is back in front

    struct KeyCase {
        uint8_t keyCode;
        uint32_t modifiers;
        int32_t button;
    };
    // Return and Enter answer the first button, Escape and Command-period the second. This loop
    // never calls open(), so run() has to work without it.
    const KeyCase keys[] = {{kKeyReturn, 0, 1}, {kKeyEnter, 0, 1}, {kKeyEscape, 0, 2}, {0x2F, kCommand, 2}};
    for (const KeyCase& k : keys) {
        AlertBox box(s, kSave);
        host.hold(50).key(k.keyCode, k.modifiers);
        EXPECT_EQ(box.run().button, k.button) << int(k.keyCode);
    }
}

TEST(ServerDialogsTest, CheckBoxIsAnsweredAndALoneButtonAnswersEscape)
{
    UiTestHost host;
    WindowServer& s = host.server();
    {
        AlertBox box(s, kSave);
        box.open();
        ASSERT_FALSE(box.checkBox().isEmpty());
        host.click(centre(box.checkBox())).hold(50).click(centre(box.buttons()[1]));
        EXPECT_EQ(box.run(), (dialogs::AlertAnswer{2, true}));
    }
    {
        AlertBox box(s, kSave);
        box.open();
        // Two clicks on the check box cancel out, so the answer carries false.
        host.click(centre(box.checkBox())).hold(50).click(centre(box.checkBox())).hold(50).click(centre(box.buttons()[0]));
        EXPECT_EQ(box.run(), (dialogs::AlertAnswer{1, false}));
    }
    {
        AlertBox note(s, dialogs::AlertRequest{dialogs::AlertKind::note, "Not enough memory.", {}, ""});
        note.open();
        ASSERT_EQ(note.buttons().size(), 1u); // "OK" when none is given
        EXPECT_TRUE(note.checkBox().isEmpty());
        // With a single button there is no second one for Escape to answer, so it gives 1.
        host.key(kKeyEscape);
        EXPECT_EQ(note.run().button, 1);
    }
    {
        // A press on a button released outside it is no answer; the run ends with 0 when
        // no input can come any more.
        AlertBox box(s, kSave);
        box.open();
        const Rect b = box.buttons()[0];
        host.drag(centre(b), pt(b.left - 30, b.top - 30), 3, 100);
        EXPECT_EQ(box.run().button, 0);
    }
}

TEST(ServerDialogsTest, AlertTextWrapsWithinTheWidestBox)
{
    UiTestHost host;
    WindowServer& s = host.server();
    std::string longLine(300, 'x');
    // Spaces at 10, 21, 32 and so on leave words of ten letters, which gives the text places to
    // wrap.
    for (size_t i = 10; i < longLine.size(); i += 11)
        longLine[i] = ' ';
    AlertBox wide(s, dialogs::AlertRequest{dialogs::AlertKind::note, longLine, {"OK"}, ""});
    AlertBox narrow(s, dialogs::AlertRequest{dialogs::AlertKind::note, "Hi", {"OK"}, ""});
    EXPECT_EQ(wide.window()->contentRect().width(), 450 + 48 + 24);
    EXPECT_LT(narrow.window()->contentRect().width(), wide.window()->contentRect().width());
    EXPECT_GT(wide.window()->contentRect().height(), narrow.window()->contentRect().height());
}

TEST(ServerDialogsTest, ProgressWindowAbortsOnItsButtonOrEscapeOnlyWhenAbortable)
{
    UiTestHost host;
    WindowServer& s = host.server();
    ServerProgress progress(s);
    progress.begin(dialogs::ProgressRequest{"Exporting", true, false, false});
    ASSERT_NE(progress.window(), nullptr);
    EXPECT_EQ(progress.window()->title(), "Exporting");
    const Rect abort = progress.abortButton();
    ASSERT_FALSE(abort.isEmpty());
    // The 1000 ms are 60 ticks, and each pass below waits one tick, so the number of updates
    // measures when the abort was seen. The limit of 1000 passes ends the loop if it never is.
    host.hold(1000).click(centre(abort));
    int updates = 0;
    while (!progress.aborted() && updates < 1000) {
        progress.setFraction(updates / 1000.0);
        Delay(1);
        ++updates;
    }
    EXPECT_TRUE(progress.aborted());
    // Seen within a quarter second of the click (60 ticks from the start, 15 ticks a pass).
    EXPECT_GE(updates, 60);
    EXPECT_LE(updates, 60 + 16);
    progress.end();
    EXPECT_EQ(progress.window(), nullptr);

    progress.begin(dialogs::ProgressRequest{"Scanning", false, false, true});
    EXPECT_TRUE(progress.abortButton().isEmpty());
    host.key(kKeyEscape);
    // These 60 ticks span several of the 15-tick intervals in which an abortable window would have
    // noticed the Escape.
    for (int i = 0; i < 60; ++i) {
        progress.setStepFraction(i / 60.0);
        Delay(1);
    }
    EXPECT_FALSE(progress.aborted());
    progress.end();

    progress.begin(dialogs::ProgressRequest{"Saving", true, false, false});
    host.key(0x2F, kCommand); // Command-period
    // Only setText and Delay are called here, so the abort must be noticed without any fraction
    // being set.
    for (int i = 0; i < 60 && !progress.aborted(); ++i) {
        progress.setText("Saving " + std::to_string(i));
        Delay(1);
    }
    EXPECT_TRUE(progress.aborted());
    progress.end();
}

}} // namespace
} // namespace lumetra::ui
