#pragma once
// A window with a one-column list of text lines for components through
// UHostListWindowInterface. Until the window server gives it a list window, the window is
// a record of its title, lines and visibility; a shown window outlives the object that
// opened it, as a window on screen belongs to the window system.

#include <memory>
#include <string>
#include <vector>

#include "persistence/host/FHostObject.h"

namespace lumetra {

struct UHostListWindowRecord {
    std::string title;
    std::vector<std::string> lines;
    bool shown = false;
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

private:
    std::shared_ptr<UHostListWindowRecord> window_;
};

} // namespace lumetra
