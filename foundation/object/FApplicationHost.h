#pragma once
// What the foundation needs of the application's start, run loop and end. The
// application fills in the host's operations; the headless program and the tests use
// FHeadlessHost.

#include <cstdint>

namespace lumetra {

class FApplicationHost {
public:
    virtual ~FApplicationHost() = default;

    // The application's own initialisation (schemes, splash window); false ends the start
    // before any start-up hook runs.
    virtual bool initialize() { return true; }
    // Hides the splash window when the start ends without entering the run loop.
    virtual void hideSplash() {}
    // Waits briefly for the next event of any kind and dispatches it.
    virtual void dispatchEvent() {}
    // Serves the idle tasks at the end of a run-loop step.
    virtual void serveIdleTasks() {}

    // The application's start: initialize, then the start-up hooks (FInitializer::startProgram:
    // the program's at every start, the process's once). When initialize fails no hook runs
    // (they stay for a later start);
    // when a hook fails the splash is hidden. True when the run loop may be entered.
    bool start();
    // One step of the main thread's run loop: one event, then every posted message (the
    // message dispatch, when one is set), then every deferred change
    // (FDependencies::flushDeferred with no object), then the MIDI services' pending
    // notifications, then the idle tasks.
    void runOnce();
    // The end of the run: the program's shut-down hooks (FTerminator::endProgram); their
    // answer is not used. Later calls do nothing.
    void end();

    // The messenger lives in a layer above this one; its library sets the delivery of
    // posted messages here when it registers. Null: no message step.
    static void setMessageDispatch(void (*dispatch)());
    // The application's name, which its MIDI client and windows show; empty until the
    // application names itself.
    static const char* getApplicationName();
    static void setApplicationName(const char* name);
    // The name of the program's own folders under the user's settings and data folders, which
    // every program of the product shares whatever name its windows show; the application's
    // name until one is set.
    static const char* getFolderName();
    static void setFolderName(const char* name);

    bool hasStarted() const { return started_; }
    bool hasEnded() const { return ended_; }

private:
    bool started_ = false;
    bool ended_ = false;
};

// A host without windows or events: what the command-line program and the tests run.
class FHeadlessHost : public FApplicationHost {
public:
    // Run-loop steps taken so far.
    int32_t getSteps() const { return steps_; }
    void dispatchEvent() override { ++steps_; }

private:
    int32_t steps_ = 0;
};

} // namespace lumetra
