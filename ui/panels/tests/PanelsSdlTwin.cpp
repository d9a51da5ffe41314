// The SDL2 twins of the panels' Seen tests: the threads panel with four fixed loads, a
// progression window and the plain splash show, in the host window, the pixels the
// headless window server captures.
#include "foundation/threads/FThread.h"
#include "foundation/threads/FThreadRegistry.h"
#include "platform/raster/Fonts.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "platform/ui/testsupport/SdlTwin.h"
#include "platform/posix/tests/Eventually.h"
#include "ui/draw/UScheme.h"
#include "ui/panels/UAboutDialog.h"
#include "ui/panels/UProgressionDisplay.h"
#include "ui/panels/UThreadsPanel.h"
#include "ui/windows/tests/AppTestSupport.h"
#include "ui/windows/tests/TwinCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// A thread that stays in run() until its gate opens, so it remains registered while the panel is
// pictured. The name pointer is kept and not copied, so the text must outlive the thread.
class NamedThread : public FThread {
public:
    explicit NamedThread(const char* name) : name_(name) {}
    ~NamedThread() override
    {
        // The gate opens first, or the wait would not end. Waiting here, and not in the base
        // class, keeps the gate and the run() override alive until the thread has left them.
        gate.open();
        waitForExit();
    }
    const char* getName() const override { return name_; }
    int32_t run() override { return gate.pass() ? 0 : -1; }
    Gate gate;

private:
    const char* name_;
};

// Loads that stay as set: the wall time never moves after the second reading.
class FixedClock : public FThreadClock {
public:
    bool cpuTime(posix::ThreadHandle thread, int64_t& nanoseconds) override
    {
        // A handle not yet in the map is added with 0, which gives the first reading its baseline.
        nanoseconds = cpu[thread];
        return true;
    }
    bool wallTime(int64_t& nanoseconds) override
    {
        nanoseconds = wall;
        return true;
    }
    std::map<posix::ThreadHandle, int64_t> cpu;
    int64_t wall = 0;
};

// One plain scheme for the scene's life.
struct Schemes {
    Schemes()
    {
        auto* made = new UScheme;
        UScheme::setSchemes(made, made, made);
        // Gives up the creating reference; the scheme then lives by the references taken in
        // setSchemes().
        made->release();
        UScheme::initSchemes();
    }
    ~Schemes() { UScheme::resetSchemes(); }
};

// The schemes member is declared before the panel, and members are built in that order, so the
// panel already finds a scheme when it is created and shown.
struct ThreadsScene {
    ThreadsScene() : panel(new UThreadsPanel)
    {
        panel->show();
        panel->invalidateAll();
    }
    UWindow* window() const { return panel; }
    Schemes schemes;
    UThreadsPanel* panel;
};

// No sampler is set, so the curve stays a flat line and the picture does not depend on the clock.
// With factor 2 and height 200, the first grid line above the centre reads 0.125000.
struct ProgressionScene {
    ProgressionScene() : progression(new UProgressionWindow(URect(50, 50, 306, 250), UWindow::kStyleNoSchemeBackground, "p"))
    {
        auto* display = new UProgressionDisplay(URect(0, 0, 256, 200));
        progression->addChild(display);
        progression->setDisplay(display);
        display->setFactor(2.0);
        progression->show();
    }
    UWindow* window() const { return progression; }
    Schemes schemes;
    UProgressionWindow* progression;
};

// The about box tests use the same picture number for a missing picture, which gives the plain
// window with the name.
struct SplashScene {
    SplashScene() : splash(new UAboutDialog(true, "Splash", 4242, false)) { splash->present(); }
    UWindow* window() const { return splash; }
    Schemes schemes;
    UAboutDialog* splash;
};

// Takes the scene as a type, so that none of its windows exist before run() supplies the server.
template <class Scene>
void expectTwin(const char* name)
{
    SdlTwin twin;
    LUMETRA_NEED_SDL_DISPLAY(twin);
    UserFolders folders;
    twin.run([&](ui::WindowServer& server, const SdlTwin::Screen& screen, ui::HeadlessBackend*) {
        return showSceneWindow<Scene>(server, screen);
    });
    expectGolden(twin.hostCapture(), twin.headlessCapture(), name, 0);
}

TEST(PanelsSdlTwin, TheThreadsPanel)
{
    FThreadRegistry::resetForTesting();
    FixedClock clock;
    FThreadRegistry::instance().setClock(&clock);
    NamedThread a("Audio"), b("Disk"), c("Timer"), d("Worker");
    NamedThread* all[] = {&a, &b, &c, &d};
    for (NamedThread* t : all)
        ASSERT_TRUE(t->start());
    // Takes the baseline, with processor and wall time both 0; the second call measures against
    // it.
    FThreadRegistry::instance().updateLoads();
    clock.wall = 1000;
    // Handles are read only after the threads have started. Over a wall time of 1000, the
    // processor times 250, 500, 750 and 1000 make loads of a quarter, a half, three quarters and
    // the whole of one processor.
    for (int i = 0; i < 4; ++i)
        clock.cpu[all[i]->getHandle()] = 250 * (i + 1);
    FThreadRegistry::instance().updateLoads();
    expectTwin<ThreadsScene>("threads-panel-sdl");
    // Resets the registry while the local clock it was given still exists.
    FThreadRegistry::resetForTesting();
}

TEST(PanelsSdlTwin, TheProgressionWindow) { expectTwin<ProgressionScene>("progression-sdl"); }

TEST(PanelsSdlTwin, ThePlainSplash)
{
    expectTwin<SplashScene>("splash-sdl");
}

}} // namespace
} // namespace lumetra::testing
