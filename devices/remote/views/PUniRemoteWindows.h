#pragma once
// The generic remote's own windows. The status window is a small floating panel with the
// bank menu and a "Setup" switch; the switch opens the setup window, a document window
// that holds the remote's page (its ports, control table and bank table). Both open where
// they were last moved to, a place shared by every remote and kept with its settings.

#include <cstdint>

#include "ui/controls/UDialog.h"
#include "ui/windows/UDocWindow.h"

namespace lumetra {

class PUniRemote;
class PUniRemoteSetupWindow;
class UControl;
class UIntValue;
class UOptionMenu;

class PUniRemoteStatusWindow : public UPanel {
    LUMETRA_DECLARE_CLASS(PUniRemoteStatusWindow, UPanel)
public:
    static constexpr int32_t kWidth = 100;
    static constexpr int32_t kHeight = 30;

    PUniRemoteStatusWindow() = default;
    // Not shown; titled with the remote's name, at the status window's place.
    explicit PUniRemoteStatusWindow(PUniRemote* remote);
    ~PUniRemoteStatusWindow() override;
    PUniRemoteStatusWindow(const PUniRemoteStatusWindow&) = delete;
    PUniRemoteStatusWindow& operator=(const PUniRemoteStatusWindow&) = delete;

    // On while the setup window is open: turning it on opens it or brings it to the front,
    // off closes it.
    UIntValue* getSetupSwitch() const { return setup_; }
    UControl* getSetupButton() const { return setupButton_; }
    UOptionMenu* getBankMenu() const { return bankMenu_; }

    void update(CmObject* sender, int32_t hint) override;
    void onMoved() override;

private:
    void followSetupWindow(UWindow* window);

    PUniRemote* remote_ = nullptr; // the remote closes this window before it goes
    UIntValue* setup_ = nullptr;
    UControl* setupButton_ = nullptr;
    UOptionMenu* bankMenu_ = nullptr;
    UWindow* setupWindow_ = nullptr; // followed, not counted
};

class PUniRemoteSetupWindow : public UDocWindow {
    LUMETRA_DECLARE_CLASS(PUniRemoteSetupWindow, UDocWindow)
public:
    PUniRemoteSetupWindow() = default;
    // Not shown; a setup window of another remote still open is closed first.
    explicit PUniRemoteSetupWindow(PUniRemote* remote);
    ~PUniRemoteSetupWindow() override;
    PUniRemoteSetupWindow(const PUniRemoteSetupWindow&) = delete;
    PUniRemoteSetupWindow& operator=(const PUniRemoteSetupWindow&) = delete;

    // The one open, if any.
    static PUniRemoteSetupWindow* getOpen();
    UView* getPanel() const { return panel_; }

    void close() override;
    void onMoved() override;

private:
    UView* panel_ = nullptr; // a child
};

void registerUniRemoteWindowClasses();

} // namespace lumetra
