/*
 * Pins down how alerts are answered: which button counts as the safe answer, when a scripted
 * answer is used instead, and which backend serves a call. Button numbers count from 1, with 0 for
 * an alert closed without a button. caution() builds most of the requests, and the tests compare
 * the answers and records that come back. Only the last test changes the backend in use, and it
 * sets it back to null.
 */
#include "platform/dialogs/Alerts.h"

#include <gtest/gtest.h>

namespace lumetra::dialogs {
namespace { namespace LUMETRA_UNIT {

AlertRequest caution(std::vector<std::string> buttons, bool checkBox = false)
{
    return AlertRequest{AlertKind::caution, "The project has changed.", std::move(buttons), checkBox ? kDoNotShowAgain : ""};
}

TEST(AlertsTest, SafeAnswerPicksCancelNoOrKeepElseTheCancelButton)
{
    struct Case {
        std::vector<std::string> buttons;
        int32_t expected;
    };
    // The expected number is a position in the row: "No" stands second in Yes, No and gives 2. The
    // last two rows hold none of the three safe names and expect 2, whether the row has two
    // buttons or three.
    const Case cases[] = {
        {{}, 1},                                // the default button alone: a notice
        {{"OK"}, 1},
        {{"Save", "Cancel", "Don't Save"}, 2},
        {{"Don't Save", "Save", "Cancel"}, 3},  // found by name, wherever it stands
        {{"Yes", "No"}, 2},
        {{"No", "Yes"}, 1},
        {{"Delete", "Keep"}, 2},
        {{"Keep", "Replace"}, 1},
        {{"Cancel", "No", "Keep"}, 1},          // Cancel before No before Keep
        {{"Keep", "No"}, 2},
        {{"Replace", "Append"}, 2},             // no safe name: the cancel button
        {{"Retry", "Skip", "Stop"}, 2},
    };
    for (const Case& c : cases) {
        // The request offers the check box, so the unchecked state expected below comes from the
        // safe answer and not from a missing box.
        const AlertAnswer a = safeAlertAnswer(caution(c.buttons, true));
        EXPECT_EQ(a.button, c.expected) << testing::PrintToString(c.buttons);
        EXPECT_FALSE(a.checked);
    }
}

TEST(AlertsTest, ScriptedAnswersComeInOrderAndEveryAlertIsRecorded)
{
    ScriptedAlerts alerts;
    alerts.answer(3);
    // Queued by text, so its number depends on the alert it meets: in the second alert below
    // "Save" stands last of three and answers 3.
    alerts.press("Save");
    alerts.answer(0); // closed without a button
    EXPECT_EQ(alerts.pending(), 3u);

    EXPECT_EQ(alerts.run(caution({"Save", "Cancel", "Don't Save"})).button, 3);
    EXPECT_EQ(alerts.run(caution({"Don't Save", "Cancel", "Save"})).button, 3);
    EXPECT_EQ(alerts.run(caution({"OK", "Cancel"})).button, 0);
    EXPECT_EQ(alerts.pending(), 0u);

    ASSERT_EQ(alerts.records().size(), 3u);
    EXPECT_EQ(alerts.records()[1].request.buttons[0], "Don't Save");
    EXPECT_EQ(alerts.records()[0].request.message, "The project has changed.");
    for (const AlertRecord& r : alerts.records())
        EXPECT_TRUE(r.scripted);
    EXPECT_TRUE(alerts.unscripted().empty());
}

TEST(AlertsTest, UnscriptedAlertGetsTheSafeAnswerAndIsMarked)
{
    ScriptedAlerts alerts;
    alerts.answer(1);
    EXPECT_EQ(alerts.run(caution({"Save", "Cancel", "Don't Save"})).button, 1);
    EXPECT_EQ(alerts.run(caution({"Save", "Cancel", "Don't Save"})).button, 2);
    const AlertRequest note{AlertKind::note, "Not enough memory.", {}, ""};
    // A note without buttons of its own still has its default button, so the safe answer is 1, as
    // in the first row of the safe answer table.
    EXPECT_EQ(alerts.run(note).button, 1);

    const std::vector<AlertRecord> extra = alerts.unscripted();
    ASSERT_EQ(extra.size(), 2u);
    EXPECT_EQ(extra[0].answer.button, 2);
    EXPECT_EQ(extra[1].request.message, "Not enough memory.");
    EXPECT_EQ(extra[1].request.kind, AlertKind::note);

    alerts.clear();
    EXPECT_TRUE(alerts.records().empty());
}

TEST(AlertsTest, ScriptedAnswerNamingNoButtonIsTreatedAsUnscripted)
{
    struct Case {
        std::vector<std::string> buttons;
        int32_t button;
        const char* text;
        bool scripted;
    };
    const Case cases[] = {
        {{"OK", "Cancel"}, 2, "", true},
        {{"OK", "Cancel"}, 3, "", false},  // one above the last button
        {{"OK", "Cancel"}, -1, "", false},
        {{"A", "B", "C"}, 3, "", true},
        {{}, 1, "", true},                 // the default button that always shows
        {{}, 2, "", false},
        {{"OK", "Cancel"}, 0, "Cancel", true},
        {{"OK", "Cancel"}, 0, "cancel", false}, // texts match exactly
    };
    for (const Case& c : cases) {
        // A fresh script for each row, so that records()[0] is that row's alert and no earlier
        // answer is left in the queue.
        ScriptedAlerts alerts;
        // A row with a text presses it and its button number goes unused; the other rows answer by
        // number.
        if (*c.text)
            alerts.press(c.text);
        else
            alerts.answer(c.button);
        const AlertAnswer a = alerts.run(caution(c.buttons));
        EXPECT_EQ(alerts.records()[0].scripted, c.scripted) << c.button << " " << c.text;
        if (!c.scripted) {
            // The whole answer is compared with the safe one. For OK, Cancel a scripted 3 names no
            // button, so the result is that of an unscripted alert: button 2.
            EXPECT_EQ(a, safeAlertAnswer(caution(c.buttons)));
        }
    }
}

TEST(AlertsTest, CheckBoxStateIsAnsweredOnlyWhenTheAlertOffersIt)
{
    ScriptedAlerts alerts;
    alerts.answer(2, true);
    // Both queued answers check the box, so the two runs differ only in whether the alert offers
    // it; the second must come back unchecked.
    alerts.answer(2, true);
    EXPECT_EQ(alerts.run(caution({"OK", "Cancel"}, true)), (AlertAnswer{2, true}));
    EXPECT_EQ(alerts.run(caution({"OK", "Cancel"}, false)), (AlertAnswer{2, false}));
}

TEST(AlertsTest, InstalledBackendServesUntilReset)
{
    ScriptedAlerts alerts;
    setAlertBackend(&alerts);
    EXPECT_EQ(&alertBackend(), &alerts);
    alertBackend().run(caution({"Yes", "No"}));
    EXPECT_EQ(alerts.records().size(), 1u);
    // Reset before the local script is destroyed, since the setting refers to that very object, as
    // the address comparison above shows.
    setAlertBackend(nullptr);
    EXPECT_NE(&alertBackend(), &alerts);
    // The host's backend without a window gives the safe answer.
    EXPECT_EQ(alertBackend().run(caution({"Yes", "No"})).button, 2);
}

}} // namespace
} // namespace lumetra::dialogs
