// The tree viewer over an expanded tree of 10,000 rows (100 folders of 99 folders each),
// 600 pixels high in a scroll view on the headless window server:
// - a full redraw of the visible rows at the top, the middle and the bottom, against its
//   peer, the same visible titles drawn with plain drawTextInRect calls into the same port
//   (counter "ratio_to_titles" of each position);
// - one Page Down (the key, the selection change and the window's repaint) as a share of
//   the 10-ms processUpdates pace (counter "pace_share_per_page").
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench/ui/BenchFolders.h"
#include "framework/treeviewers/GTreeViewer.h"
#include "framework/treeviewers/TreeViewersRegistration.h"
#include "framework/trees/GTree.h"
#include "platform/ui/UiTestHost.h"
#include "ui/controls/UScrollView.h"
#include "ui/draw/UDrawPort.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UDocWindow.h"
#include "ui/windows/UKeyCode.h"

namespace {

using namespace lumetra;

constexpr int kFolders = 100;
constexpr int kChildren = 99;
constexpr int32_t kHeight = 600;
constexpr double kPaceSeconds = 0.010;

struct Scene {
    Scene()
    {
        registerTreeViewers();
        bench::isolateFolders();
        host = new ui::UiTestHost();
        controller = new UController();
        auto* tree = new GTree("Root");
        informer = new GTreeInformer(tree);
        tree->release();
        for (int f = 0; f < kFolders; ++f) {
            GTreeEntry* folder = tree->addEntry(tree->getRoot(), ("Folder " + std::to_string(f)).c_str());
            for (int c = 0; c < kChildren; ++c)
                tree->addEntry(folder, ("Entry " + std::to_string(f) + "." + std::to_string(c)).c_str());
        }
        tree->setAllExpanded(true);
        window = new UDocWindow(URect(20, 40, 320, 40 + kHeight), UWindow::kStyleCloseBox, "bench");
        viewer = new GTreeViewer(URect(0, 0, 300, kHeight), informer, 0x2); // root hidden
        scroll = new UScrollView(URect(0, 0, 300, kHeight), 0, viewer, 0);
        window->addChild(scroll);
        window->show();
        host->setStep([this] { controller->runOnce(); });
        host->runUntilIdle();
        viewer->sizeToContent();
        if (viewer->getRowCount() != kFolders * (kChildren + 1))
            std::abort();
    }
    ~Scene()
    {
        controller->getDesktop()->removeWindow(window);
        window->release();
        informer->release();
        delete controller;
        delete host;
    }
    void scrollTo(int32_t top)
    {
        scroll->setVScrollPosition(top);
        host->runUntilIdle();
    }
    ui::UiTestHost* host;
    UController* controller;
    GTreeInformer* informer;
    UDocWindow* window;
    UScrollView* scroll;
    GTreeViewer* viewer;
};

// The first visible row's pixel top at each position.
int32_t positionTop(int position)
{
    const int32_t content = 16 * kFolders * (kChildren + 1) + 12;
    return position == 0 ? 0 : position == 1 ? (content - kHeight) / 2 : content - kHeight;
}

double timeFor(const std::function<void()>& work, benchmark::State& state)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(s);
    return s;
}

void BM_TreeViewerRedraw(benchmark::State& state)
{
    Scene scene;
    scene.scrollTo(positionTop(int(state.range(0))));
    URect visible;
    if (!scene.viewer->getVisibleRect(visible))
        std::abort();
    // The peer: the titles of the same visible rows, each with one plain call.
    std::vector<std::pair<std::string, URect>> titles;
    const int32_t first = scene.viewer->getRowAt(visible.top);
    for (int32_t row = std::max(0, first); scene.viewer->getRowTop(row) < visible.bottom; ++row) {
        CmStr title;
        if (!scene.viewer->getTitleAt(row, title))
            break;
        const int32_t top = scene.viewer->getRowTop(row);
        titles.emplace_back(title.text(), URect(50, top, 300, top + 16));
    }
    if (titles.size() < 30)
        std::abort();
    double viewerSeconds = 0, peerSeconds = 0;
    for (auto _ : state) {
        viewerSeconds += timeFor([&] { scene.viewer->draw(visible); }, state);
        const double peer = [&] {
            const auto start = std::chrono::steady_clock::now();
            UDrawPort port(scene.viewer);
            port.setFont(scene.informer->getFont());
            for (const auto& [text, rect] : titles)
                port.drawTextInRect(text.c_str(), rect, 1, 5);
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }();
        peerSeconds += peer;
    }
    state.counters["ratio_to_titles"] = benchmark::Counter(viewerSeconds / peerSeconds);
}
BENCHMARK(BM_TreeViewerRedraw)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_TreeViewerPageDown(benchmark::State& state)
{
    Scene scene;
    scene.viewer->selectIndex(0);
    scene.host->runUntilIdle();
    long pages = 0;
    double seconds = 0;
    for (auto _ : state) {
        if (scene.viewer->getCurrentIndex() >= scene.viewer->getRowCount() - 40) {
            state.PauseTiming();
            scene.viewer->selectIndex(0);
            scene.host->runUntilIdle();
            state.ResumeTiming();
        }
        seconds += timeFor(
            [&] {
                scene.viewer->onKeyDown(UKeyCode(0, UKeyCode::kPageDown, 0));
                scene.window->handleUpdateEvent();
            },
            state);
        ++pages;
    }
    if (scene.viewer->getCurrentIndex() <= 0)
        std::abort();
    state.counters["pace_share_per_page"] = benchmark::Counter(seconds / double(pages) / kPaceSeconds);
}
BENCHMARK(BM_TreeViewerPageDown)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
