#pragma once
// "Performance": a floating panel with one meter per registered thread, its filled part the
// thread's share of one processor, its label the thread's name. It refreshes from the idle
// loop at most every 100 ms, a pace all threads panels share.

#include "ui/controls/UDialog.h"

namespace lumetra {

// The panel's content: the rows of the thread registry, drawn under its lock.
class UThreadsView : public UView {
    LUMETRA_DECLARE_CLASS(UThreadsView, UView)
public:
    explicit UThreadsView(const URect& frame);
    ~UThreadsView() override;
    void draw(const URect& area) override;
};

class UThreadsPanel : public UPanel {
    LUMETRA_DECLARE_CLASS(UThreadsPanel, UPanel)
public:
    static constexpr uint32_t kStyle = 0x22D2;
    static constexpr int32_t kRefreshInterval = 100;

    UThreadsPanel();
    ~UThreadsPanel() override;
    // Message 1000 (the idle pass) refreshes; every other message is refused.
    bool handleMessage(FMessage* message) override;

    // The time of the last refresh, shared by all panels (tests).
    static void resetRefreshTime();
};

void registerThreadsPanelClasses();

} // namespace lumetra
