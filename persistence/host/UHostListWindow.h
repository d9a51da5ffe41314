#pragma once
// A window with a one-column list of text lines for components through
// UHostListWindowInterface: a record of its title, lines and visibility, which the window
// layer shows on screen through the hook it installs (without one the record alone stands
// for the window). A shown window outlives the object that opened it, as a window on
// screen belongs to the window system.

#include <memory>
#include <string>
#include <vector>

#include "persistence/host/FHostObject.h"

namespace lumetra {

struct UHostListWindowRecord {
    std::string title;
    std::vector<std::string> lines;
    bool shown = false;
    uintptr_t screen = 0; // the window layer's window for the record; 0 while there is none
};

// What puts the records on screen; the window layer installs it.
class UHostListWindowScreen {
public:
    virtual ~UHostListWindowScreen() = default;
    // The record changed: opened, shown or hidden, a line added, the lines cleared.
    virtual void follow(UHostListWindowRecord& record) = 0;
    // The record's window closes (its object went while the window was hidden).
    virtual void close(UHostListWindowRecord& record) = 0;
};

class UHostListWindow : public FHostObject<UHostListWindow, UHostListWindowInterface> {
public:
    // The frame of a new window, its style and the margin around the list.
    static constexpr int32_t kWidth = 500, kHeight = 500, kStyle = 0xD2, kMargin = 8;

    UHostListWindow() = default;
    // A window that is not shown is closed; a shown one stays on screen.
    ~UHostListWindow() override;

    int32_t open(const char* title) override;
    int32_t show(int32_t flag) override;
    int32_t addLine(const char* text) override;
    int32_t clear() override;
    int32_t count() override;

    const UHostListWindowRecord* getWindow() const { return window_.get(); }
    // The windows left on screen by objects that are gone (tests).
    static const std::vector<std::shared_ptr<UHostListWindowRecord>>& windowsLeftOnScreen();
    static void resetForTesting();
    // Null removes the hook.
    static void setScreen(UHostListWindowScreen* screen);
    static UHostListWindowScreen* getScreen();

private:
    void follow();

    std::shared_ptr<UHostListWindowRecord> window_;
};

} // namespace lumetra
