// The threads panel on the headless server: its frame and title, the refresh pace through
// the controller's idle passes, and the rows as the registry gives them, compared with a
// picture painted from the row geometry through the scheme's meter.
#include "ui/panels/UThreadsPanel.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/text/CmStr.h"
#include "foundation/threads/FThread.h"
#include "foundation/threads/FThreadRegistry.h"
#include "platform/posix/tests/Eventually.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/panels/tests/PanelTestSupport.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <map>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

class NamedThread : public FThread {
public:
    explicit NamedThread(const char* name) : name_(name) {}
    ~NamedThread() override
    {
        gate.open();
        waitForExit();
    }
    const char* getName() const override { return name_; }
    int32_t run() override { return gate.pass() ? 0 : -1; }
    Gate gate;

private:
    const char* name_;
};

// Processor times the test sets; counts the measurements.
class FixedClock : public FThreadClock {
public:
    bool cpuTime(posix::ThreadHandle thread, int64_t& nanoseconds) override
    {
        nanoseconds = cpu[thread];
        return true;
    }
    bool wallTime(int64_t& nanoseconds) override
    {
        ++reads;
        nanoseconds = wall;
        return true;
    }
    std::map<posix::ThreadHandle, int64_t> cpu;
    int64_t wall = 0;
    int reads = 0;
};

class ThreadsPanelTest : public PanelTest {
protected:
    ThreadsPanelTest()
    {
        FThreadRegistry::resetForTesting();
        FThreadRegistry::instance().setClock(&clock);
        UThreadsPanel::resetRefreshTime();
    }
    ~ThreadsPanelTest() override { FThreadRegistry::resetForTesting(); }
    FixedClock clock;
};

TEST_F(ThreadsPanelTest, FrameStyleTitleAndContent)
{
    auto* panel = new UThreadsPanel;
    EXPECT_EQ(panel->getFrame().getWidth(), 200);
    EXPECT_EQ(panel->getFrame().getHeight(), 148);
    EXPECT_EQ(panel->getStyle() & UThreadsPanel::kStyle, UThreadsPanel::kStyle);
    EXPECT_STREQ(panel->getName().text(), "Performance");
    std::vector<UView*> children;
    panel->getChildren(children);
    ASSERT_EQ(children.size(), 1u);
    EXPECT_TRUE(children[0]->isA("UThreadsView"));
    EXPECT_EQ(children[0]->getFrame(), URect(0, 0, 200, 148));
    // Only the idle message is taken; the window's own messages are refused.
    FMessage other(UController::kIdleMessage + 1);
    EXPECT_FALSE(panel->handleMessage(&other));
    FMessage close("Close");
    EXPECT_FALSE(panel->handleMessage(&close));
    panel->release();
}

TEST_F(ThreadsPanelTest, IdlePassesRefreshAtMostEvery100Milliseconds)
{
    NamedThread thread("Worker");
    ASSERT_TRUE(thread.start());
    auto* panel = new UThreadsPanel;
    panel->show();
    FMessage idle(UController::kIdleMessage);
    // The panel is an idle receiver of the controller: the loop's passes refresh it.
    host.runTicks(12);
    ASSERT_GE(UController::getMilliseconds(), 100);
    EXPECT_GE(clock.reads, 1);
    // From a known last refresh, by the clock alone (3 ticks are 50 ms).
    ui::VirtualTickClock& ticks = host.backend().virtualClock();
    ticks.set((ticks.ticks() / 3 + 1) * 3);
    UThreadsPanel::resetRefreshTime();
    const int before = clock.reads;
    EXPECT_TRUE(panel->handleMessage(&idle));
    EXPECT_EQ(clock.reads, before + 1);
    ticks.advance(3); // 50 ms
    EXPECT_TRUE(panel->handleMessage(&idle));
    ticks.advance(1); // 66 ms
    EXPECT_TRUE(panel->handleMessage(&idle));
    EXPECT_EQ(clock.reads, before + 1);
    ticks.advance(2); // 100 ms
    EXPECT_TRUE(panel->handleMessage(&idle));
    EXPECT_EQ(clock.reads, before + 2);
    ticks.advance(5); // 83 ms after that
    EXPECT_TRUE(panel->handleMessage(&idle));
    EXPECT_EQ(clock.reads, before + 2);
    panel->release();
}

TEST_F(ThreadsPanelTest, FourThreadsShowAsRowsOfMeters)
{
    NamedThread a("Audio"), b("Disk"), c("Timer"), d("");
    for (NamedThread* t : {&a, &b, &c, &d})
        ASSERT_TRUE(t->start());
    // Fixed loads 0.25, 0.5, 0.75, 1 over one measured interval of 1000 ns.
    FThreadRegistry& registry = FThreadRegistry::instance();
    registry.updateLoads();
    clock.wall = 1000;
    int64_t used = 250;
    for (NamedThread* t : {&a, &b, &c, &d}) {
        clock.cpu[t->getHandle()] = used;
        used += 250;
    }
    registry.updateLoads();
    ASSERT_FLOAT_EQ(registry.getLoad(3), 1.0f);
    registry.setClock(nullptr);
    // No refresh from here on: the loads stay as set.
    UThreadsPanel::resetRefreshTime();

    auto* panel = new UThreadsPanel;
    panel->show();
    panel->invalidateAll();
    run();
    const raster::PixelMap shown = contentOf(panel);

    // Rows 148 / 4 = 37 high, meters inset by 2: 33 high; the unnamed thread by its handle.
    CmStr unnamed;
    unnamed.format("Thread %" PRIXPTR, reinterpret_cast<uintptr_t>(d.getHandle()));
    Painted expected(200, 148);
    expected.device->setBrush(UBrush(0));
    expected.device->fillRect(URect(0, 0, 200, 148));
    const char* labels[] = {"Audio", "Disk", "Timer", unnamed.text()};
    for (int i = 0; i < 4; ++i) {
        const URect meter(2, 37 * i + 2, 198, 37 * i + 35);
        EXPECT_EQ(meter.getHeight(), 33);
        lumetra::UScheme::getCurrentScheme()->drawMeter(expected.device, meter, 0.25f * float(i + 1), labels[i]);
    }
    expectGolden(shown, expected.pixels(), "threads-panel-seen");
    // The gaps between the meters are the black background.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(shown.color(100, 37 * i + 1).packed(), 0x000000u) << i;
        EXPECT_EQ(shown.color(0, 37 * i + 10).packed(), 0x000000u) << i;
        EXPECT_EQ(shown.color(2, 37 * i + 30).packed(), 0x0000FFu) << i;
    }
    panel->release();
}

TEST_F(ThreadsPanelTest, NoRegistryEntriesShowABlackPanel)
{
    auto* panel = new UThreadsPanel;
    panel->show();
    panel->invalidateAll();
    run();
    const raster::PixelMap shown = contentOf(panel);
    Painted expected(200, 148);
    expected.device->setBrush(UBrush(0));
    expected.device->fillRect(URect(0, 0, 200, 148));
    expectGolden(shown, expected.pixels(), "threads-panel-empty");
    panel->release();
}

}} // namespace
} // namespace lumetra::testing
