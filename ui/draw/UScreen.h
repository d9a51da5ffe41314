#pragma once
// The physical device on a window's platform port. A window makes its one screen device on
// first use and keeps it; every screen device on a window shares the window's port-state
// cache.

#include "ui/draw/UPhysicalDrawDevice.h"

namespace lumetra {

class UScreen : public UPhysicalDrawDevice {
    LUMETRA_DECLARE_CLASS(UScreen, UPhysicalDrawDevice)
public:
    // Selects the constructor that draws into whatever port is current.
    enum CurrentPort { kCurrentPort };

    // Makes the window's port current (and its own), opens the platform clip to the whole
    // port, and becomes the window's recorded device.
    explicit UScreen(const UView* window);
    // Draws into whatever port is current; becomes the window's recorded device.
    UScreen(const UView* window, CurrentPort);
    // Makes the saved port current again; forgets the window's record of it.
    ~UScreen() override;

    // What a closing port could have drawn joins the port's area to flush to the screen.
    void markDrawn(const URect& area) override;

private:
    void takeCache(const UView* window);

    bool restorePort_ = false;
};

void registerScreenClasses();

} // namespace lumetra
