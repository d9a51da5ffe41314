// Editors of several projects on one desktop: bringing an editor of a project that is not
// the active one to the front makes its project active; the previous project's editors get
// passive rulers and stop following the transport, detached editors are left alone, and
// editors of a project that is not active ignore the transport position.

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "editors/eventframework/MEditUnitController.h"
#include "editors/eventframework/MTimeEditController.h"
#include "editors/eventframework/tests/EventViewFixture.h"
#include "framework/GAction.h"
#include "framework/GSelection.h"
#include "editors/eventframework/tests/TimeLaneUnit.h"
#include "editors/timeview/PEditUnitController.h"
#include "editors/timeview/PTimeScale.h"
#include "editors/timeview/PTimeScaleView.h"
#include "editors/timeview/PTimeView.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "model/MContext.h"
#include "model/MModelServices.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/MTempoTrackEvent.h"
#include "transport/TGTransport.h"
#include "transport/TMonotonicClock.h"
#include "transport/tests/TransportTestSupport.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// One lane over 0 .. 60 s.
class ProjectLaneUnit : public TimeLaneUnit<PEditUnitController> {
public:
    ProjectLaneUnit() { setOptions(kStandardLayout); }
    void getEnd(TTime& time) override { time = TTime(gSecondsDomain, kEnd); }
};

// Notes the senders of the updates it is given with hint 1.
class JournalLaneUnit : public ProjectLaneUnit {
public:
    void update(CmObject* sender, int32_t hint) override
    {
        if (hint == 1)
            senders.push_back(sender);
        ProjectLaneUnit::update(sender, hint);
    }
    std::vector<CmObject*> senders;
};

// Notes the project messages it is sent.
class JournalEditor : public MTimeEditController {
public:
    bool handleMessage(FMessage* message) override
    {
        for (const char* name : {"Project Activate", "Project Deactivate"})
            if (message && message->is(name))
                heard.push_back(name);
        if (message && message->is("Zoom Vertical")) {
            zoomView = message->getObject("View");
            zoomTop = message->getInt("Top");
            zoomBottom = message->getInt("Bottom");
        }
        return MTimeEditController::handleMessage(message);
    }
    std::vector<std::string> heard;
    CmObject* zoomView = nullptr;
    int32_t zoomTop = -1, zoomBottom = -1;
};

// A lane view that takes the keyboard focus, as an event editor's does.
class FocusLaneView : public LaneView {
public:
    using LaneView::LaneView;
    bool wantsFocus() const override { return true; }
};

// A lane whose time view lays its events out in 10-pixel rows.
class SelectionLaneUnit : public MEditUnitController {
public:
    using MEditUnitController::MEditUnitController;
    UView* createLaneContent(const URect& rect, int32_t leftInset, int32_t width) override
    {
        auto* frame = new PTimeEditFrame(rect, this);
        view = new FocusLaneView(URect(0, 0, width - leftInset, rect.getHeight()), nullptr, nullptr);
        PTimeEditController::createScrollFrame(this, frame, view, URect(leftInset, 0, width, rect.getHeight()), 0);
        return frame;
    }
    bool getDataStart(TTime& time) override
    {
        time = TTime(gSecondsDomain, 0.0);
        return true;
    }
    bool getDataEnd(TTime& time) override
    {
        time = TTime(gSecondsDomain, 60.0);
        return true;
    }
    LaneView* view = nullptr;
};

struct OpenEditor {
    JournalEditor* editor = nullptr;
    JournalLaneUnit* unit = nullptr;
    MEditContext* context = nullptr;
    UWindow* window = nullptr;
    PTimeScaleView* ruler() const { return editor->getTimeScaleView(); }
    PTimeScale* scale() const { return editor->getTimeScale(); }
};

class TimeEditProjects : public WindowTest {
protected:
    void SetUp() override
    {
        TGTransport::resetForTesting();
        auto* scheme = new UScheme();
        resetScheme(scheme);
        UScheme::setSchemes(scheme, scheme, scheme);
        scheme->release();
        for (MRoot** root : {&first, &second}) {
            *root = new MRoot(nullptr, root == &first ? "First" : "Second");
            (*root)->setLength(600.0);
            MProject::instance().addRoot(*root);
        }
        MProject::instance().activateRoot(first);
    }
    void TearDown() override
    {
        for (OpenEditor& open : editors) {
            if (UController* application = UController::getController())
                application->removeWindow(open.window);
            open.window->release();
            open.editor->setScrollView(nullptr);
            open.unit->release();
            open.editor->removeContext(open.context);
            open.editor->release();
            open.context->release();
        }
        for (MRoot* root : {first, second}) {
            MProject::instance().removeRoot(root);
            root->release();
        }
        MProject::resetForTesting();
        UScheme::resetSchemes();
        MModelServices::resetForTesting();
    }
    // An editor window of the root's project window context, detached when asked; with a
    // node, an editor of that node (a part editor, whose context is not the root's).
    OpenEditor& open(MRoot* root, bool detached = false, MDataNode* node = nullptr)
    {
        OpenEditor e;
        e.editor = new JournalEditor();
        e.context = node ? new MEditContext(root, node) : new MEditContext(root);
        e.editor->addContext(e.context);
        if (detached)
            e.editor->setDetached(true);
        e.unit = new JournalLaneUnit();
        e.editor->addUnit(e.unit);
        PTimeEditController::initSettingsDefaults(*e.editor->getSettings(), true);
        e.window = e.editor->openWindow(URect(20, 30, 626, 359), UWindow::kStyleCloseBox);
        editors.push_back(e);
        run();
        return editors.back();
    }

    MRoot* first = nullptr;
    MRoot* second = nullptr;
    std::deque<OpenEditor> editors; // references stay valid as editors open
};

TEST_F(TimeEditProjects, OpeningAttachesOnlyTheActiveProjectsEditors)
{
    OpenEditor& active = open(first);
    ASSERT_NE(active.ruler(), nullptr);
    EXPECT_EQ(active.scale()->getFollowController(), active.editor);
    EXPECT_EQ(active.ruler()->getPositionMode(), PTimeScaleView::kActiveMode);

    OpenEditor& other = open(second);
    EXPECT_EQ(other.scale()->getFollowController(), nullptr);
    EXPECT_EQ(other.ruler()->getPositionMode(), PTimeScaleView::kPassiveMode);
    EXPECT_TRUE(other.editor->heard.empty());
}

TEST_F(TimeEditProjects, BringingAnotherProjectsEditorForwardSwitchesTheActiveProject)
{
    OpenEditor& a = open(first);
    OpenEditor& detached = open(first, true);
    OpenEditor& b = open(second);
    const int32_t detachedMode = detached.ruler()->getPositionMode();
    UValue* focusA = a.editor->getPlayFocusValue();
    focusA->setValue(1);
    UValue* focusB = b.editor->getPlayFocusValue();
    EXPECT_EQ(focusB->getValue(), 0);

    b.editor->activateWithProject(true);
    EXPECT_EQ(MProject::instance().getActiveRoot(), second);
    MContext* playContext = nullptr;
    MEvent* playEvent = nullptr;
    MProject::instance().getPlayContext(playContext, playEvent);
    EXPECT_EQ(playEvent, second);
    EXPECT_EQ(playContext, b.context); // the project window's context is the play context

    // The previous project's editor: passive, no longer following, told, out of focus.
    EXPECT_EQ(a.editor->heard, (std::vector<std::string>{"Project Deactivate"}));
    EXPECT_EQ(a.ruler()->getPositionMode(), PTimeScaleView::kPassiveMode);
    EXPECT_EQ(a.scale()->getFollowController(), nullptr);
    EXPECT_EQ(focusA->getValue(), 0);
    // The detached editor of that project is left alone.
    EXPECT_TRUE(detached.editor->heard.empty());
    EXPECT_EQ(detached.ruler()->getPositionMode(), detachedMode);
    // The new project's editor: active, following, told, in focus.
    EXPECT_EQ(b.editor->heard, (std::vector<std::string>{"Project Activate"}));
    EXPECT_EQ(b.ruler()->getPositionMode(), PTimeScaleView::kActiveMode);
    EXPECT_EQ(b.scale()->getFollowController(), b.editor);
    EXPECT_EQ(focusB->getValue(), 1);
    // The display domain is the transport's already: nothing left pending.
    EXPECT_EQ(b.scale()->getFlags() & PTimeScale::kIgnoreNextFormat, 0);

    // Asking again changes nothing; switching back reverses the roles.
    b.editor->activateWithProject(true);
    EXPECT_EQ(b.editor->heard.size(), 1u);
    a.editor->activateWithProject(true);
    EXPECT_EQ(MProject::instance().getActiveRoot(), first);
    EXPECT_EQ(a.editor->heard, (std::vector<std::string>{"Project Deactivate", "Project Activate"}));
    EXPECT_EQ(b.editor->heard, (std::vector<std::string>{"Project Activate", "Project Deactivate"}));
    EXPECT_EQ(a.ruler()->getPositionMode(), PTimeScaleView::kActiveMode);
    EXPECT_EQ(b.ruler()->getPositionMode(), PTimeScaleView::kPassiveMode);
    // Activation reaches every editor of the project; a detached one still does not listen.
    EXPECT_EQ(detached.editor->heard, (std::vector<std::string>{"Project Activate"}));
}

TEST_F(TimeEditProjects, AnInactiveProjectsEditorIgnoresTheTransportPosition)
{
    OpenEditor& a = open(first);
    OpenEditor& b = open(second);
    OpenEditor& detached = open(second, true);
    const TTime before = b.editor->getTransportPosition();
    const TTime later(gSecondsDomain, 12.0);
    for (OpenEditor* e : {&a, &b, &detached})
        e->editor->setTransportPosition(later);
    EXPECT_TRUE(a.editor->getTransportPosition().isEqual(later));
    EXPECT_TRUE(b.editor->getTransportPosition().isEqual(before));
    EXPECT_TRUE(detached.editor->getTransportPosition().isEqual(later)); // detached editors move on
}

TEST_F(TimeEditProjects, ZoomToSelectionFitsTheSelectedEventsAndAsksForAVerticalZoom)
{
    auto* node = new MListNode("lane");
    auto* context = new MEditContext(first, node);
    auto* editor = new JournalEditor();
    auto* unit = new SelectionLaneUnit(context);
    unit->setOptions(PEditUnitController::kStandardLayout);
    editor->addUnit(unit);
    PTimeEditController::initSettingsDefaults(*editor->getSettings(), true);
    UWindow* window = editor->openWindow(URect(20, 30, 626, 359), UWindow::kStyleCloseBox);
    run();
    ASSERT_NE(unit->view, nullptr);
    unit->view->addContext(context);
    auto* event = new LaneEvent(10.0, 5.0, false);
    node->addEvent(event);
    unit->view->rows[event] = {"E", 2};
    auto zoom = [&](bool query) {
        FMessage message(query ? 2001 : 2000);
        message.setObject("Action", new GAction("Zoom", "Zoom to Selection"), 1);
        return offerMessage(editor, &message);
    };
    EXPECT_EQ(zoom(true), -1); // nothing selected
    unit->view->getSelection()->add(event);
    EXPECT_EQ(zoom(true), 1);
    EXPECT_EQ(editor->zoomTop, -1); // a query zooms nothing

    EXPECT_EQ(zoom(false), 1);
    // 10 .. 15 s with a twentieth of the span on each side, to the pixel.
    TTime start(gSecondsDomain, 0.0), end(gSecondsDomain, 0.0);
    ASSERT_TRUE(editor->getVisibleRange(start, end));
    const double pixel = editor->getTimeScale()->getResolution();
    EXPECT_NEAR(start.convertInto(gSecondsDomain), 9.75, pixel);
    EXPECT_NEAR(end.convertInto(gSecondsDomain), 15.25, 2 * pixel);
    // The selected row (20 .. 30) and 20 pixels above and below it.
    EXPECT_EQ(editor->zoomView, unit->view);
    EXPECT_EQ(editor->zoomTop, 0);
    EXPECT_EQ(editor->zoomBottom, 50);

    unit->view->getSelection()->removeAll();
    unit->view->removeAllContexts();
    if (UController* application = UController::getController())
        application->removeWindow(window);
    window->release();
    editor->setScrollView(nullptr);
    editor->removeUnit(unit);
    unit->release();
    editor->release();
    context->release();
    node->release();
}

TEST_F(TimeEditProjects, ATempoChangeMovesTheCursorOfAMusicalScaleAndReachesTheUnits)
{
    OpenEditor& a = open(first);
    MTempoTrackEvent* tempo = first->getTempoTrack();
    ASSERT_NE(tempo, nullptr);
    PTimeScale* scale = a.scale();
    const TTime at(gSecondsDomain, 12.0);
    struct Case {
        bool barsLinear;
        float bpm;
        bool moves;
    } cases[] = {
        {false, 90.0f, false}, // pixels linear in seconds: the cursor stays
        {true, 150.0f, true},  // pixels linear in bars: 12 s lies elsewhere now
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bpm);
        if (c.barsLinear)
            scale->setBarsBeatsLinear(first->getTempoMap(), first->getSignatureMap());
        else
            scale->setTimeLinear();
        a.editor->setTransportPosition(at);
        a.editor->refreshTransportPixel();
        const int32_t before = a.editor->getTransportCursorPixel();
        ASSERT_TRUE(tempo->setTempo(0.0, c.bpm, 0));
        ASSERT_TRUE(tempo->getNode()->isModified() || tempo->getNode()->getChangeFlags() != 0);
        a.unit->senders.clear();
        a.editor->update(first, 1);
        int32_t expected = 0;
        scale->timeToPixel(at, expected);
        EXPECT_EQ(a.editor->getTransportCursorPixel(), expected);
        EXPECT_EQ(expected != before, c.moves);
        EXPECT_NE(std::find(a.unit->senders.begin(), a.unit->senders.end(), tempo), a.unit->senders.end());
        tempo->getNode()->resetChangedRange();
        tempo->getNode()->clearChangeFlags(~0u);
    }
}


// The transport's "Timer" thread on a manual clock: it ticks the transport while the main
// thread edits, as in the program. Asked for steps, it moves the clock 20 ms before each
// tick and reports when they are done; free running, it ticks without moving the clock,
// so that requests of the main thread are taken up on this thread at any moment.
class TransportTicker {
public:
    explicit TransportTicker(TManualClock& clock) : clock_(clock), thread_([this] { loop(); }) {}
    ~TransportTicker()
    {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    TransportTicker(const TransportTicker&) = delete;
    TransportTicker& operator=(const TransportTicker&) = delete;

    // Runs that many steps on the timer thread and waits for them.
    void steps(int32_t count)
    {
        std::unique_lock<std::mutex> hold(mutex_);
        pendingSteps_ += count;
        wake_.notify_all();
        done_.wait(hold, [&] { return pendingSteps_ == 0; });
    }
    // Steps until the transport plays, at most a second.
    bool stepUntilRunning()
    {
        for (int32_t i = 0; i < 50 && gTransport().getPlayState() != TGTransport::kRunning; ++i)
            steps(1);
        return gTransport().getPlayState() == TGTransport::kRunning;
    }
    void freeRun(bool on)
    {
        std::lock_guard<std::mutex> hold(mutex_);
        freeRunning_ = on;
        wake_.notify_all();
    }

private:
    void loop()
    {
        std::unique_lock<std::mutex> hold(mutex_);
        for (;;) {
            wake_.wait(hold, [&] { return quit_ || freeRunning_ || pendingSteps_ > 0; });
            if (quit_)
                return;
            const bool step = pendingSteps_ > 0;
            hold.unlock();
            if (step)
                clock_.advanceSeconds(TGTransport::kStep);
            gTransport().tick();
            if (!step)
                std::this_thread::yield();
            hold.lock();
            if (step && --pendingSteps_ == 0)
                done_.notify_all();
        }
    }

    TManualClock& clock_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    int32_t pendingSteps_ = 0;
    bool freeRunning_ = false;
    bool quit_ = false;
    std::thread thread_;
};

// Two projects with two editors each over a transport that the timer thread ticks.
class TimeEditProjectsOnTheClock : public TimeEditProjects {
protected:
    void SetUp() override
    {
        TMonotonicClock::install(&clock);
        clock.setSeconds(100.0);
        TimeEditProjects::SetUp();
        ASSERT_TRUE(gTransport().startClock());
        gTransport().addClient(&client);
        ticker = std::make_unique<TransportTicker>(clock);
        for (MRoot* root : {first, second}) {
            nodes.push_back(new MListNode(root == first ? "Verse" : "Chorus"));
            auto& pair = root == first ? firstEditors : secondEditors;
            pair = {&open(root), &open(root, false, nodes.back())};
        }
    }
    void TearDown() override
    {
        ticker.reset();
        // The changes the timer thread deferred reach the editors on this thread.
        FDependencies::getTable().flushDeferred(nullptr);
        gTransport().removeClient(&client);
        TimeEditProjects::TearDown();
        for (MDataNode* node : nodes)
            node->release();
        TGTransport::resetForTesting();
        TMonotonicClock::install(nullptr);
    }
    // Locates, starts and steps until the transport plays.
    void playFrom(double seconds)
    {
        gTransport().locate(TTime(gSecondsDomain, seconds));
        ticker->steps(1);
        gTransport().start();
        ASSERT_TRUE(ticker->stepUntilRunning());
    }
    // Brings the editor forward the way its play focus button does, while the timer
    // thread ticks, and waits until the requests of the switch were taken up.
    void switchTo(OpenEditor* editor)
    {
        ticker->freeRun(true);
        editor->editor->getPlayFocusValue()->changeValue(1);
        ticker->freeRun(false);
        ticker->steps(1);
    }

    TManualClock clock;
    RecordingClient client;
    std::unique_ptr<TransportTicker> ticker;
    std::vector<MDataNode*> nodes;
    std::pair<OpenEditor*, OpenEditor*> firstEditors, secondEditors;
};

TEST_F(TimeEditProjectsOnTheClock, SwitchingProjectsWhilePlayingStopsAndRestartsTheTransport)
{
    auto [projectA, partA] = firstEditors;
    auto [projectB, partB] = secondEditors;
    playFrom(10.0);
    ticker->steps(25);
    const double playedTo = gTransport().getPositionSeconds();
    ASSERT_GT(playedTo, 10.4);

    client.calls.clear();
    switchTo(partB);
    EXPECT_EQ(MProject::instance().getActiveRoot(), second);
    // Stopped for the switch, located where it played and started again there.
    ASSERT_EQ(client.calls.size(), 5u) << ::testing::PrintToString(client.calls);
    EXPECT_EQ(client.calls[0], "stop");
    EXPECT_EQ(client.calls[1].rfind("prepareLocate", 0), 0u);
    EXPECT_EQ(client.calls[2].rfind("locate", 0), 0u);
    EXPECT_EQ(client.calls[3], "locateDone");
    EXPECT_EQ(client.calls[4], "start");
    EXPECT_NEAR(gTransport().getPositionSeconds(), playedTo, 1e-9);
    ASSERT_TRUE(ticker->stepUntilRunning());
    ticker->steps(10);
    EXPECT_GT(gTransport().getPositionSeconds(), playedTo + 0.1); // playing on from there
    EXPECT_EQ(client.calls.size(), 5u);

    // Both editors of the first project let go of the transport, both of the second
    // follow it, each told once; the project window's context, not the part editor's, is
    // the play context.
    for (OpenEditor* e : {projectA, partA}) {
        EXPECT_EQ(e->editor->heard, (std::vector<std::string>{"Project Deactivate"}));
        EXPECT_EQ(e->ruler()->getPositionMode(), PTimeScaleView::kPassiveMode);
        EXPECT_EQ(e->scale()->getFollowController(), nullptr);
    }
    for (OpenEditor* e : {projectB, partB}) {
        EXPECT_EQ(e->editor->heard, (std::vector<std::string>{"Project Activate"}));
        EXPECT_EQ(e->ruler()->getPositionMode(), PTimeScaleView::kActiveMode);
        EXPECT_EQ(e->scale()->getFollowController(), e->editor);
    }
    MContext* playContext = nullptr;
    MEvent* playEvent = nullptr;
    MProject::instance().getPlayContext(playContext, playEvent);
    EXPECT_EQ(playEvent, second);
    EXPECT_EQ(playContext, projectB->context);
    EXPECT_EQ(partB->editor->getPlayFocusValue()->getValue(), 1);
}

TEST_F(TimeEditProjectsOnTheClock, ASwitchStartsAgainOnlyATransportThatPlaysOrIsAboutTo)
{
    struct Case {
        const char* what;
        int32_t state;
        bool startsAgain;
    } cases[] = {
        {"located", TGTransport::kLocated, false},
        {"starting", TGTransport::kStarting, true},
        {"running", TGTransport::kRunning, true},
    };
    bool toSecond = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gTransport().locate(TTime(gSecondsDomain, 20.0));
        ticker->steps(1);
        if (c.state >= TGTransport::kStarting) {
            gTransport().start();
            ticker->steps(1);
        }
        if (c.state == TGTransport::kRunning) {
            ASSERT_TRUE(ticker->stepUntilRunning());
        }
        ASSERT_EQ(gTransport().getPlayState(), c.state);
        client.calls.clear();
        switchTo(toSecond ? secondEditors.first : firstEditors.first);
        EXPECT_EQ(MProject::instance().getActiveRoot(), toSecond ? second : first);
        toSecond = !toSecond;
        const bool started = !client.calls.empty() && client.calls.back() == "start";
        EXPECT_EQ(started, c.startsAgain) << ::testing::PrintToString(client.calls);
        EXPECT_EQ(ticker->stepUntilRunning(), c.startsAgain);
        gTransport().stop();
        ticker->steps(1);
    }
}

}} // namespace
} // namespace lumetra::testing
