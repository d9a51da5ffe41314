#pragma once
// An SDL virtual joystick of two axes and one button, plugged in while the object lives (or
// until unplug), so that tests need no device. SDL's joystick subsystem must be running.

#include <SDL.h>

#include <cstdint>

namespace lumetra::joystick::testing {

class VirtualStick {
public:
    VirtualStick() { plugIn(); }
    VirtualStick(const VirtualStick&) = delete;
    VirtualStick& operator=(const VirtualStick&) = delete;
    ~VirtualStick() { unplug(); }

    // False with SDL's error when SDL cannot make one.
    bool plugIn()
    {
        unplug();
        index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 1, 0);
        if (index_ < 0)
            return false;
        stick_ = SDL_JoystickOpen(index_);
        return stick_ != nullptr;
    }
    void unplug()
    {
        if (stick_)
            SDL_JoystickClose(stick_);
        stick_ = nullptr;
        if (index_ >= 0)
            SDL_JoystickDetachVirtual(index_);
        index_ = -1;
    }
    bool isPluggedIn() const { return stick_ != nullptr; }
    void move(int16_t x, int16_t y)
    {
        SDL_JoystickSetVirtualAxis(stick_, 0, x);
        SDL_JoystickSetVirtualAxis(stick_, 1, y);
    }
    void press(bool down) { SDL_JoystickSetVirtualButton(stick_, 0, down ? 1 : 0); }

private:
    int index_ = -1;
    SDL_Joystick* stick_ = nullptr;
};

// What the tests run under: the dummy video driver, and only the tests' virtual sticks
// (the machine's own devices are not looked for through HIDAPI).
inline void useDummyDrivers()
{
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
}

} // namespace lumetra::joystick::testing
