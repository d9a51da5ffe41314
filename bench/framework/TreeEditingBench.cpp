// Tree editing and window resizing:
// - "Delete" of 1,000 selected entries of a 10,010-entry tree (10 folders of 1,000) through
//   the tree viewer, as one undoable macro of remove commands with the viewer's reselection,
//   against its peer, T1's GTree::removeEntries on the same 1,000 entries of an identical
//   tree (counter "ratio_to_remove_entries"); each side timed alone, the trees built untimed;
// - one step of the window dragger's resize (the frame set, the controller's update pass,
//   the zone cursor) on a headless window, as a share of the 10-ms processUpdates pace
//   (counter "pace_share_per_step").
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/ui/BenchFolders.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FDependencies.h"
#include "framework/GSelection.h"
#include "framework/treeviewers/GTreeViewer.h"
#include "framework/treeviewers/TreeViewersRegistration.h"
#include "framework/trees/GTree.h"
#include "platform/ui/UiTestHost.h"
#include "ui/windows/UController.h"
#include "ui/windows/UCursor.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UDocWindow.h"
#include "ui/windows/UWindowDragger.h"

namespace {

using namespace lumetra;

// Times two operations of the tree and window code by hand and reports each against a yardstick.
// The delete run builds two identical forests per iteration, one emptied through a viewer's
// selection and one through the tree itself, and divides the summed times. The resize run keeps
// one window and controller for the whole benchmark and repeats the same step on them. In both,
// setup and teardown stay outside the clock readings, and a delete that fails aborts the program.
constexpr int kFolders = 10;
constexpr int kChildren = 1000;
// Must equal kChildren, because the chosen entries are one whole folder; it feeds just the
// reported counter and does not control how many are deleted.
constexpr int kDeleted = 1000;
constexpr double kPaceSeconds = 0.010;

struct Forest {
    Forest()
    {
        auto* tree = new GTree("Root");
        informer = new GTreeInformer(tree);
        // The informer keeps the tree alive from here on, so releasing the informer in the
        // destructor is all the cleanup a Forest needs.
        tree->release();
        for (int f = 0; f < kFolders; ++f) {
            GTreeEntry* folder = tree->addEntry(tree->getRoot(), ("Folder " + std::to_string(f)).c_str());
            for (int c = 0; c < kChildren; ++c) {
                GTreeEntry* entry = tree->addEntry(folder, ("Entry " + std::to_string(c)).c_str());
                // Collects every child of the folder with index 3, giving 1,000 adjacent entries
                // with untouched folders on both sides.
                if (f == 3)
                    chosen.push_back(entry);
            }
        }
        tree->setAllExpanded(true);
    }
    ~Forest() { informer->release(); }
    GTree* tree() const { return informer->getTree(); }
    GTreeInformer* informer;
    std::vector<GTreeEntry*> chosen;
};

double secondsOf(const std::chrono::steady_clock::time_point& start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_DeleteSelectedEntries(benchmark::State& state)
{
    registerTreeViewers();
    double viewerSeconds = 0;
    double peerSeconds = 0;
    for (auto _ : state) {
        double viewerTime = 0;
        {
            Forest forest;
            auto* viewer = new GTreeViewer(URect(0, 0, 300, 600), forest.informer, 0x10 | 0x2);
            GSelection* selection = viewer->getSelection();
            // Notifications are off while the 1,000 entries are added, so that listeners are not
            // told of each one; they are back on before the clock starts, as the delete is meant
            // to run with them.
            selection->setNotifying(false);
            for (GTreeEntry* entry : forest.chosen)
                selection->add(entry);
            selection->setNotifying(true);
            const auto start = std::chrono::steady_clock::now();
            const bool done = viewer->deleteSelection(nullptr);
            viewerTime = secondsOf(start);
            // First child plus three siblings is "Folder 3", which has to be empty now. The check
            // comes after the clock is read, so it costs the result nothing.
            if (!done || forest.tree()->getRoot()->getFirstChild()->getNextSibling()->getNextSibling()->getNextSibling()->hasChildren())
                std::abort();
            // The viewer was built on the forest's informer, so it goes before the closing brace
            // destroys the forest.
            viewer->release();
        }
        double peerTime = 0;
        {
            Forest forest;
            CmLinkedList list;
            for (GTreeEntry* entry : forest.chosen)
                list.add(entry);
            const auto start = std::chrono::steady_clock::now();
            const bool done = forest.tree()->removeEntries(list);
            // Counted in the peer's time, so that dependency messages left waiting by the removal
            // are part of its cost.
            FDependencies::getTable().flushDeferred(nullptr);
            peerTime = secondsOf(start);
            if (!done)
                std::abort();
        }
        // The viewer's time alone becomes the benchmark's time; the peer's enters just the ratio.
        state.SetIterationTime(viewerTime);
        viewerSeconds += viewerTime;
        peerSeconds += peerTime;
    }
    // A ratio of sums, not a mean of ratios: 30 ms against 10 ms in total gives 3.
    state.counters["ratio_to_remove_entries"] = benchmark::Counter(viewerSeconds / peerSeconds);
    state.counters["entries"] = benchmark::Counter(kDeleted);
}
BENCHMARK(BM_DeleteSelectedEntries)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ResizeStep(benchmark::State& state)
{
    bench::isolateFolders();
    auto* host = new ui::UiTestHost();
    auto* controller = new UController();
    auto* window = new UDocWindow(URect(100, 100, 500, 400), UWindow::kStyleFrameless | UWindow::kStyleResizable, "bench");
    window->show();
    // Each host step runs the controller once; running until idle finishes the opening of the
    // window before the first timed step.
    host->setStep([controller] { controller->runOnce(); });
    host->runUntilIdle();
    long steps = 0;
    double seconds = 0;
    for (auto _ : state) {
        // Widths go from 400 to 449 and start over, step 50 being 400 again, so that consecutive
        // steps ask for different frames.
        const int32_t width = 400 + int32_t(steps % 50);
        const auto start = std::chrono::steady_clock::now();
        // The body of one trackResize step.
        window->setFrame(URect(100, 100, 100 + width, 400), true);
        controller->processUpdates();
        window->setCursor(UCursor::getThemeCursor(UWindowDragger::cursorFor(1, 0)));
        const double s = secondsOf(start);
        state.SetIterationTime(s);
        seconds += s;
        ++steps;
    }
    // Mean seconds per step over 0.010: a step of 0.5 ms gives 0.05, a twentieth of the pace.
    state.counters["pace_share_per_step"] = benchmark::Counter(seconds / double(steps) / kPaceSeconds);
    // The window leaves the desktop while the controller that provides it still exists; the host
    // is deleted last, as its step calls the controller.
    controller->getDesktop()->removeWindow(window);
    window->release();
    delete controller;
    delete host;
}
BENCHMARK(BM_ResizeStep)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
