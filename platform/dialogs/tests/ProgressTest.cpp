/*
 * Checks when a scripted abort shows, which display it lands on and what the records keep. Apart
 * from the last test, which goes through the installed backend, the tests drive a local
 * ScriptedProgress directly. runUntilAbort() plays the long operation: it sends one update, polls
 * aborted() and stops at the first true.
 */
#include "platform/dialogs/Progress.h"

#include <gtest/gtest.h>

namespace lumetra::dialogs {
namespace { namespace LUMETRA_UNIT {

// Filled by position: title, abortable, timeEstimate, multiStep.
const ProgressRequest kAbortable{"Saving", true, true, false};

// Feeds `updates` fractions and answers how many the display took before it aborted
// (the count of updates after which aborted() first answered true), or -1.
int32_t runUntilAbort(ProgressBackend& p, int32_t updates)
{
    // Counts from 1 so that the result is a number of updates, not an index; ten updates send 0.1
    // up to 1.0.
    for (int32_t i = 1; i <= updates; ++i) {
        p.setFraction(double(i) / updates);
        if (p.aborted())
            return i;
    }
    return -1;
}

TEST(ProgressTest, ScriptedAbortRaisesAfterExactlyNUpdates)
{
    for (int32_t n : {1, 2, 5, 9, 10}) {
        ScriptedProgress p;
        p.abortAfter(n);
        p.begin(kAbortable);
        // No update has come yet, so a count of 1 or more must not show; only 0 raises the abort
        // inside begin().
        EXPECT_FALSE(p.aborted());
        EXPECT_EQ(runUntilAbort(p, 10), n) << n;
        p.end();
        EXPECT_TRUE(p.records()[0].aborted);
        EXPECT_TRUE(p.records()[0].ended);
    }
    ScriptedProgress beyond;
    // One more than the ten updates sent: the last one compares 10 >= 11, so the abort does not
    // come.
    beyond.abortAfter(11);
    beyond.begin(kAbortable);
    EXPECT_EQ(runUntilAbort(beyond, 10), -1);
    EXPECT_FALSE(beyond.records()[0].aborted);
}

TEST(ProgressTest, AbortAfterZeroAbortsAtOnceAndStepUpdatesCount)
{
    ScriptedProgress p;
    p.abortAfter(0);
    p.begin(kAbortable);
    EXPECT_TRUE(p.aborted());
    p.end();

    p.abortAfter(2);
    p.begin(ProgressRequest{"Import", true, false, true});
    p.setStepText("File 1");
    // The first of the two updates; the main bar's below is the second, as both bars share one
    // count. The step text before it does not count.
    p.setStepFraction(0.5);
    EXPECT_FALSE(p.aborted());
    p.setFraction(0.25);
    EXPECT_TRUE(p.aborted());
    p.end();
    EXPECT_EQ(p.records()[1].updates, 2);
    EXPECT_EQ(p.records()[1].stepTexts, std::vector<std::string>{"File 1"});
}

TEST(ProgressTest, UnscriptedDisplayNeverAbortsAndAbortWaitsForAnAbortableOne)
{
    ScriptedProgress p;
    p.begin(kAbortable);
    EXPECT_EQ(runUntilAbort(p, 20), -1);
    p.end();

    // The display that cannot abort leaves this request waiting through its five updates; the next
    // abortable one takes it and aborts at its first.
    p.abortAfter(1);
    p.begin(ProgressRequest{"Scanning", false, false, false}); // no Abort button
    EXPECT_EQ(runUntilAbort(p, 5), -1);
    p.end();
    p.begin(kAbortable);
    EXPECT_EQ(runUntilAbort(p, 5), 1);
    p.end();
}

TEST(ProgressTest, NestedDisplaysRecordTheirOwnUpdates)
{
    ScriptedProgress p;
    p.abortAfter(1);
    p.begin(kAbortable);
    p.setText("Saving project");
    // The outer display has taken the abort, but a text is no update, so its count is still 0
    // here. The inner display's two fractions go to the inner record and leave that count alone.
    p.begin(ProgressRequest{"Writing audio", false, false, false});
    EXPECT_EQ(p.open(), 2u);
    p.setFraction(0.5);
    p.setFraction(1.0);
    EXPECT_FALSE(p.aborted()); // the inner one cannot abort
    p.end();
    EXPECT_FALSE(p.aborted()); // the outer one had no update yet
    p.setFraction(0.5);
    EXPECT_TRUE(p.aborted());
    p.end();
    p.end(); // one end too many changes nothing
    EXPECT_EQ(p.open(), 0u);

    ASSERT_EQ(p.records().size(), 2u);
    EXPECT_EQ(p.records()[0].texts, std::vector<std::string>{"Saving project"});
    EXPECT_EQ(p.records()[0].fractions, std::vector<double>{0.5});
    EXPECT_EQ(p.records()[1].fractions, (std::vector<double>{0.5, 1.0}));
    EXPECT_TRUE(p.records()[1].ended);
}

TEST(ProgressTest, UpdatesWithoutADisplayAreIgnored)
{
    ScriptedProgress p;
    p.setText("nothing");
    p.setFraction(0.5);
    // With no display up the setters find no record to write to, and aborted() tests for an empty
    // stack before it reads one.
    EXPECT_FALSE(p.aborted());
    EXPECT_TRUE(p.records().empty());
}

TEST(ProgressTest, InstalledBackendServesUntilReset)
{
    ScriptedProgress p;
    setProgressBackend(&p);
    progressBackend().begin(kAbortable);
    progressBackend().end();
    EXPECT_EQ(p.records().size(), 1u);
    setProgressBackend(nullptr);
    EXPECT_NE(&progressBackend(), &p);
    progressBackend().begin(kAbortable);
    // Still false although the request is abortable: the host's backend gives this answer whatever
    // was begun.
    EXPECT_FALSE(progressBackend().aborted());
    progressBackend().end();
}

}} // namespace
} // namespace lumetra::dialogs
