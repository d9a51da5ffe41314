// The finder over a stream of made-up candidates: the search loop on the main thread and
// on the finder thread, the view's Start and Stop, two filters, and the dialog's Accept
// and Close, also while a threaded search runs.
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/CmString.h"
#include "framework/finder/CmObjectFilter.h"
#include "framework/finder/UFinder.h"
#include "framework/finder/UFinderView.h"
#include "framework/finder/UFinderWindow.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UTextButton.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/tests/AppTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Candidates "c0", "c1", ...; with a gate, each candidate waits until the test lets it go.
class CountingFinder : public UFinder {
public:
    // The constructor's reference to each string stays with candidates_ until the destructor.
    // nextCandidate lends the raw pointer without adding a reference, so a candidate must not be
    // used after the finder is gone.
    explicit CountingFinder(int count) : count_(count)
    {
        for (int i = 0; i < count; ++i)
            // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
            candidates_.push_back(new CmString(("c" + std::to_string(i)).c_str()));
#pragma GCC diagnostic pop
    }
    ~CountingFinder() override
    {
        // The results point at the same strings as candidates_, so they are cleared first. The
        // other order would leave the result list holding candidates this class has already let
        // go.
        clearResults();
        for (CmString* candidate : candidates_)
            candidate->release();
    }
    // Rewinds to "c0", which lets one finder be searched repeatedly with the same outcome. The
    // filter is ignored here, because the candidates do not depend on it.
    void beginSearch(CmObjectFilter*) override
    {
        next_ = 0;
        ++begun;
    }
    void endSearch() override { ++ended; }
    // Runs on whichever thread searches. A closed gate holds it until letGo adds a permit or a
    // stop is requested. A stop does not make it return null: the caller still gets one more
    // candidate, which is why tests that stop a search allow for the one in hand.
    CmObject* nextCandidate() override
    {
        if (gated) {
            std::unique_lock lock(gateLock);
            // The stop bit is the finder's own and signals nothing: look at it now and then.
            while (open == 0 && !isStopRequested())
                gate.wait_for(lock, std::chrono::milliseconds(1));
            // The wait also ends on a stop with no permit left, so the count is lowered only when
            // there is one to take. Otherwise open would go negative and swallow a later letGo.
            if (open > 0)
                --open;
        }
        // Counts calls, not candidates: the call that answers null at the end of the list is
        // included.
        delivered.fetch_add(1);
        return next_ < count_ ? candidates_[size_t(next_++)] : nullptr;
    }
    const char* getCellText(CmObject* object) override { return static_cast<CmString*>(object)->text(); }
    // Adds n permits, which accumulate: letGo(3) before the search thread reaches the gate still
    // lets three candidates through. The count changes under gateLock, so a waiter cannot miss it
    // between its check and its sleep.
    void letGo(int n)
    {
        {
            std::lock_guard lock(gateLock);
            open += n;
        }
        gate.notify_all();
    }

    // Atomic because a threaded search writes them while the test's thread reads them.
    std::atomic<int> begun{0}, ended{0}, delivered{0};
    // A plain bool, read on the search thread without a lock, so a test sets it before the search
    // starts and leaves it alone afterwards.
    bool gated = false;
    std::mutex gateLock;
    std::condition_variable gate;
    // Permits left at the gate, guarded by gateLock. It has no effect while gated is false.
    int open = 0;

private:
    int count_;
    int next_ = 0;
    std::vector<CmString*> candidates_;
};

// Accepts the candidates whose number is a multiple of its step; counts applyOptions.
class StepFilter : public CmObjectFilter {
public:
    // The title pointer is kept, not copied, so it must outlive the filter; the tests pass
    // literals. With options false, createOptionsView answers null and made stays null.
    StepFilter(int step, const char* title, bool options) : step_(step), title_(title), options_(options) {}
    bool accept(CmObject* object) override
    {
        // Skips the leading "c" and tests the number: with step 3, "c9" gives 9 % 3 == 0 and
        // passes, "c10" does not. "c0" passes for every step.
        return std::stoi(static_cast<CmString*>(object)->text() + 1) % step_ == 0;
    }
    const char* getTitle() override { return title_; }
    UView* createOptionsView() override
    {
        if (!options_)
            return nullptr;
        // made is a second, plain pointer to the view handed out, kept so that a test can ask for
        // its parent later.
        made = new UView(URect(0, 0, 120, 40), title_);
        return made;
    }
    // Records the arguments in call order, so a test can check both which view was passed and that
    // the unfinished call came before the finished one.
    void applyOptions(UView* view, bool finished) override { applied.push_back({view, finished}); }

    std::vector<std::pair<UView*, bool>> applied;
    UView* made = nullptr;

private:
    int step_;
    const char* title_;
    bool options_;
};

class Finder : public AppTest {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(FInitializer::runAll()); }
    Finder()
    {
        auto* scheme = new UScheme;
        UScheme::setSchemes(scheme, scheme, scheme);
        // Drops the constructor's reference once the one scheme has been installed in all three
        // places.
        scheme->release();
    }
    // Drives the run loop by hand until the condition holds. A failed ASSERT leaves just this
    // helper, not the calling test, so the test body goes on after a timeout.
    void runUntil(const std::function<bool()>& done)
    {
        // Each pass dispatches what the finder thread posted; the bound only stops a hang.
        for (int pass = 0; pass < 100000 && !done(); ++pass)
            UController::getController()->runOnce();
        ASSERT_TRUE(done());
    }
    TestApplication app;
};

TEST_F(Finder, SearchesOnTheMainThreadWithoutAView)
{
    auto* finder = new CountingFinder(10);
    auto* filter = new StepFilter(3, "Threes", false);
    finder->addFilter(filter);
    finder->search(filter);
    // Of 0 to 9, the multiples of 3 are 0, 3, 6 and 9, so the last result, at index 3, is "c9".
    ASSERT_EQ(finder->countResults(), 4);
    EXPECT_STREQ(static_cast<CmString*>(finder->getResult(3))->text(), "c9");
    EXPECT_EQ(finder->begun, 1);
    EXPECT_EQ(finder->ended, 1);
    // A second search starts afresh.
    finder->search(filter);
    EXPECT_EQ(finder->countResults(), 4);
    // A null filter is turned away before beginSearch, so begun stays at 2.
    finder->search(nullptr);
    EXPECT_EQ(finder->begun, 2);
    finder->release();
}

// The search thread keeps a stop asked for while it was starting (the window closed at once);
// a search begun from the caller's thread starts afresh.
TEST_F(Finder, AStopAskedForBeforeTheSearchIsKeptOnlyByTheThreadsSearch)
{
    auto* finder = new CountingFinder(10);
    auto* filter = new StepFilter(1, "All", false);
    finder->addFilter(filter);
    // Stands in for a window closed before its search thread got going: the stop bit is already
    // set when the search begins.
    finder->requestStop();
    finder->searchKeepingStop(filter);
    EXPECT_EQ(finder->delivered, 1) << "the search ends after the candidate in hand";
    EXPECT_EQ(finder->countResults(), 1);
    EXPECT_EQ(finder->ended, 1);
    finder->requestStop();
    // search clears the pending stop first and so reaches all ten candidates, where
    // searchKeepingStop gave up after one.
    finder->search(filter);
    EXPECT_EQ(finder->countResults(), 10);
    EXPECT_FALSE(finder->isStopRequested());
    finder->release();
}

TEST_F(Finder, WindowStartsOnceWithOpenFlagOneAndShowsTheCount)
{
    auto* finder = new CountingFinder(10);
    auto* filter = new StepFilter(2, "Evens", false);
    finder->addFilter(filter);
    // The start flag does not search inside openWindow; the search comes from a later pass of the
    // run loop, which is why the test waits for begun below.
    UFinderWindow* window = finder->openWindow("Find", UFinder::kOpenStart | UFinder::kOpenStatusLine);
    ASSERT_NE(window, nullptr);
    UFinderView* view = window->getFinderView();
    ASSERT_NE(view->getTable(), nullptr);
    EXPECT_EQ(view->getTable()->getStyle(), UFinderView::kTableStyle);
    EXPECT_EQ(view->getChooser(), nullptr);
    EXPECT_FALSE(view->getStopButton()->isEnabled());
    runUntil([&] { return finder->begun > 0; });
    // Extra passes give a second automatic start the chance to show itself; begun must still be 1
    // after them.
    for (int i = 0; i < 5; ++i)
        UController::getController()->runOnce();
    EXPECT_EQ(finder->begun, 1);
    EXPECT_EQ(finder->countResults(), 5);
    EXPECT_EQ(view->getTable()->getRowCount(), 5);
    EXPECT_STREQ(view->getStatusLabel()->getName().text(), "5 file(s) found");
    // One search calls applyOptions twice, first with finished false and then with true.
    ASSERT_EQ(filter->applied.size(), 2u);
    EXPECT_FALSE(filter->applied[0].second);
    EXPECT_TRUE(filter->applied[1].second);
    EXPECT_TRUE(view->isStartEnabled());

    // Return starts it again.
    EXPECT_TRUE(window->onKeyDown(UKeyCode(0, UKeyCode::kReturn, 0)));
    // No run-loop pass lies between the key and this check: an unthreaded search runs to its end
    // within onKeyDown.
    EXPECT_EQ(finder->begun, 2);
    window->close();
    finder->release();
}

TEST_F(Finder, WindowRemembersSizeAndPlaceUnderTheFinderClass)
{
    auto* finder = new CountingFinder(1);
    finder->addFilter(new StepFilter(1, "All", false));
    UFinderWindow* window = finder->openWindow("Find", 0);
    // With nothing remembered, the window opens at (150, 150) and is 350 wide and 250 high, hence
    // the right and bottom edges of 500 and 400.
    EXPECT_EQ(window->getFrame(), URect(150, 150, 500, 400));
    window->setFrame(URect(60, 70, 60 + 420, 70 + 330), false);
    window->close();
    // Read back after close under the finder's class name, with size and place stored as separate
    // points. A frame of (60, 70, 480, 400) gives the size (420, 330).
    auto* size = dynamic_cast<UPoint*>(FDefaultPool::getObject(finder->getClassName(), "Size", "UPoint", 0));
    auto* place = dynamic_cast<UPoint*>(FDefaultPool::getObject(finder->getClassName(), "Location", "UPoint", 0));
    ASSERT_NE(size, nullptr);
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(*size, UPoint(420, 330));
    EXPECT_EQ(*place, UPoint(60, 70));
    window = finder->openWindow("Find", 0);
    EXPECT_EQ(window->getFrame(), URect(60, 70, 60 + 420, 70 + 330));
    window->close();
    // The key is the class, not the instance, so a remembered frame would carry over to the
    // windows of other CountingFinder tests.
    FDefaultPool::removeSection(finder->getClassName(), 0);
    finder->release();
}

TEST_F(Finder, WindowWithoutFiltersIsNotMade)
{
    auto* finder = new CountingFinder(1);
    EXPECT_EQ(finder->openWindow("Find", 0), nullptr);
    finder->release();
}

TEST_F(Finder, TwoFiltersSwitchTheOptionsAndTheSearch)
{
    auto* finder = new CountingFinder(12);
    auto* threes = new StepFilter(3, "Threes", true);
    auto* fours = new StepFilter(4, "Fours", true);
    finder->addFilter(threes);
    finder->addFilter(fours);
    UFinderWindow* window = finder->openWindow("Find", UFinder::kOpenStatusLine | UFinder::kOpenNoStyle2000 |
                                                           UFinder::kOpenDraggable);
    UFinderView* view = window->getFinderView();
    ASSERT_NE(view->getChooser(), nullptr);
    // The two open flags act on the table's style: one takes 0x2000 out, the other puts 0x10000
    // in.
    EXPECT_EQ(view->getTable()->getStyle(), (UFinderView::kTableStyle & ~0x2000) | 0x10000);
    EXPECT_EQ(threes->made->getParent(), view->getOptionFrame());
    // Both options views exist from the start, but just the chosen filter's view sits in the
    // option frame. The other stays without a parent until the chooser switches to it.
    EXPECT_EQ(fours->made->getParent(), nullptr);
    view->getChooser()->getValue()->changeValue(1);
    EXPECT_EQ(fours->made->getParent(), view->getOptionFrame());
    EXPECT_EQ(threes->made->getParent(), nullptr);
    view->pressStart();
    EXPECT_EQ(finder->countResults(), 3); // 0, 4, 8
    // The filter that is not chosen takes no part in the search, not even through applyOptions.
    EXPECT_TRUE(threes->applied.empty());
    ASSERT_EQ(fours->applied.size(), 2u);
    EXPECT_EQ(fours->applied[0].first, fours->made);
    window->close();
    finder->release();
}

TEST_F(Finder, ThreadedSearchReachesTheViewThroughMessagesAndCountsAfterStop)
{
    auto* finder = new CountingFinder(1000);
    finder->gated = true;
    finder->addFilter(new StepFilter(1, "All", false));
    UFinderWindow* window = finder->openWindow("Find", UFinder::kOpenThreaded | UFinder::kOpenStatusLine);
    UFinderView* view = window->getFinderView();
    view->pressStart();
    EXPECT_TRUE(view->isRunning());
    // A second press while it runs is ignored.
    view->pressStart();
    // Three permits yield three rows, after which the thread waits at the gate for its fourth
    // candidate, still running when Stop is pressed.
    finder->letGo(3);
    runUntil([&] { return view->getTable()->getRowCount() == 3; });
    EXPECT_EQ(finder->begun, 1);
    view->getStopButton()->getValue()->changeValue(1);
    finder->letGo(1);
    runUntil([&] { return !view->isRunning(); });
    EXPECT_TRUE(view->isStartEnabled());
    const int found = finder->countResults();
    // The fourth candidate may or may not become a result, depending on when the stop is noticed,
    // so 3 and 4 are both right. The table and the status line must agree with whichever it was.
    EXPECT_GE(found, 3);
    EXPECT_LE(found, 4);
    EXPECT_EQ(view->getTable()->getRowCount(), found);
    EXPECT_EQ(std::string(view->getStatusLabel()->getName().text()), std::to_string(found) + " file(s) found");
    window->close();
    finder->release();
}

TEST_F(Finder, ClosingTheWindowDuringAThreadedSearchStopsAndJoins)
{
    auto* finder = new CountingFinder(1000);
    finder->gated = true;
    finder->addFilter(new StepFilter(1, "All", false));
    UFinderWindow* window = finder->openWindow("Find", UFinder::kOpenThreaded);
    window->getFinderView()->pressStart();
    finder->letGo(2);
    // With two permits and a thousand candidates the thread cannot finish by itself. close has to
    // request the stop and wait for the thread, since ended is checked straight afterwards without
    // a run-loop pass.
    window->close();
    EXPECT_EQ(finder->ended, 1);
    EXPECT_EQ(finder->getView(), nullptr);
    // Nothing the thread posted is left for a view that is gone.
    for (int i = 0; i < 3; ++i)
        UController::getController()->runOnce();
    EXPECT_EQ(FMessenger::getMessenger()->getDeadPostCount(), 0);
    finder->release();
}

TEST_F(Finder, DialogAcceptNeedsAResultAndCloseDuringAThreadedSearchAnswersNothing)
{
    auto* finder = new CountingFinder(1000);
    finder->gated = true;
    finder->addFilter(new StepFilter(1, "All", false));
    finder->setThreaded(true);
    auto* dialog = new UFinderDialog(finder, UFinder::kOpenThreaded | UFinder::kOpenStyle80000 |
                                                 UFinder::kOpenStatusLine, "Find");
    UFinderView* view = dialog->getFinderView();
    EXPECT_FALSE(dialog->getAcceptButton()->isEnabled());
    // Pressing the disabled Accept must leave its value at 0, so a press without a result does not
    // count as an answer.
    dialog->getAcceptButton()->getValue()->changeValue(1);
    EXPECT_EQ(dialog->getAcceptButton()->getValue()->getValue(), 0);

    view->pressStart();
    finder->letGo(1);
    runUntil([&] { return dialog->getAcceptButton()->isEnabled(); });
    EXPECT_FALSE(dialog->canClose());
    // Close during a threaded search does everything before it returns: the thread has ended, the
    // results are cleared, and the dialog may close.
    dialog->getCloseButton()->getValue()->changeValue(1);
    EXPECT_FALSE(view->isRunning());
    EXPECT_EQ(finder->countResults(), 0);
    EXPECT_EQ(finder->getSelectedResult(), nullptr);
    EXPECT_TRUE(dialog->canClose());
    dialog->release();
    finder->release();
}

// Presses a button of its own choosing while the search runs, as a user would in one of
// the run-loop steps a main-thread search takes.
class PressingFilter : public StepFilter {
public:
    PressingFilter() : StepFilter(1, "All", false) {}
    bool accept(CmObject* object) override
    {
        // seen is raised before the comparison, so pressAt counts from 1 and its default of 0
        // presses nothing. The press happens inside accept, with the search loop still on the
        // stack.
        if (++seen == pressAt && button)
            button->getValue()->changeValue(1);
        return StepFilter::accept(object);
    }
    UControl* button = nullptr;
    int pressAt = 0;
    int seen = 0;
};

TEST_F(Finder, DialogCloseDuringAMainThreadSearchStopsItThenClosesOnceItUnwound)
{
    auto* finder = new CountingFinder(100);
    auto* filter = new PressingFilter;
    finder->addFilter(filter);
    auto* dialog = new UFinderDialog(finder, UFinder::kOpenStatusLine, "Find");
    // The filter must be added before the dialog is built, but the button exists only afterwards,
    // so it is filled in here, before the search starts.
    filter->button = dialog->getCloseButton();
    filter->pressAt = 3;
    dialog->getFinderView()->pressStart();
    // The stop bit ended the search after the candidate that pressed Close.
    EXPECT_EQ(finder->delivered, 3);
    EXPECT_EQ(finder->ended, 1);
    // The third candidate is kept although its accept call pressed Close, because the filter still
    // answers true for it.
    EXPECT_EQ(finder->countResults(), 3);
    EXPECT_TRUE(dialog->getFinderView()->isStartEnabled());
    // The press comes again from the messenger once the search is over: Close clears.
    for (int i = 0; i < 5; ++i)
        UController::getController()->runOnce();
    EXPECT_EQ(finder->countResults(), 0);
    dialog->release();
    finder->release();
}

TEST_F(Finder, DialogAcceptClosesWithAResultAndAnswersTheSelectedOne)
{
    auto* finder = new CountingFinder(4);
    finder->addFilter(new StepFilter(1, "All", false));
    auto* dialog = new UFinderDialog(finder, 0, "Find");
    dialog->getFinderView()->pressStart();
    for (int i = 0; i < 3; ++i)
        UController::getController()->runOnce();
    EXPECT_TRUE(dialog->getAcceptButton()->isEnabled());
    // Clears whatever selection the search left, so that row 1 is the only one selected and the
    // answer can be no other than "c1".
    dialog->getFinderView()->getTable()->deselectAll();
    dialog->getFinderView()->getTable()->selectRow(1);
    EXPECT_TRUE(dialog->canClose());
    dialog->getAcceptButton()->getValue()->changeValue(1);
    // Accept keeps the results, unlike Close, so the caller can still ask for the selected one
    // afterwards.
    EXPECT_EQ(finder->countResults(), 4);
    EXPECT_STREQ(static_cast<CmString*>(finder->getSelectedResult())->text(), "c1");
    dialog->release();
    finder->release();
}

TEST_F(Finder, SelectedResultsComeFromTheTable)
{
    auto* finder = new CountingFinder(6);
    finder->addFilter(new StepFilter(1, "All", false));
    UFinderWindow* window = finder->openWindow("Find", 0);
    UFinderView* view = window->getFinderView();
    EXPECT_EQ(finder->getSelectedResult(), nullptr);
    view->pressStart();
    view->getTable()->deselectAll();
    // Having results is not enough: with no row selected the answer is null. With rows 2 and 4
    // selected below, it is the first of them, "c2".
    EXPECT_EQ(finder->getSelectedResult(), nullptr);
    view->getTable()->selectRow(2);
    view->getTable()->selectRow(4);
    EXPECT_STREQ(static_cast<CmString*>(finder->getSelectedResult())->text(), "c2");
    window->close();
    finder->release();
}

}} // namespace
} // namespace lumetra::testing
