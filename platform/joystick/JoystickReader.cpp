#include "platform/joystick/JoystickReader.h"

#include "platform/ui/SdlLibrary.h"

#include <algorithm>

namespace lumetra::joystick {

namespace {
SDL_Joystick* handle(void* joystick) { return static_cast<SDL_Joystick*>(joystick); }
} // namespace

JoystickReader::~JoystickReader() { stop(); }

bool JoystickReader::start()
{
    if (started_)
        return true;
    if (!sdl::available()) {
        status_ = Status::kNoSupport;
        return false;
    }
    // The program's windows need not have the focus for the stick to move its targets.
    sdl::api().SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (sdl::api().SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
        status_ = Status::kNoSupport;
        return false;
    }
    started_ = true;
    status_ = Status::kNoJoystick;
    return true;
}

void JoystickReader::stop()
{
    if (!started_)
        return;
    close();
    sdl::api().SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    started_ = false;
    status_ = Status::kNoSupport;
}

void JoystickReader::close()
{
    if (joystick_)
        sdl::api().SDL_JoystickClose(handle(joystick_));
    joystick_ = nullptr;
    name_.clear();
}

Reading JoystickReader::poll()
{
    Reading reading;
    if (!started_)
        return reading;
    sdl::api().SDL_JoystickUpdate();
    if (joystick_ && !sdl::api().SDL_JoystickGetAttached(handle(joystick_))) {
        close();
        status_ = Status::kNoJoystick;
    }
    if (!joystick_ && sdl::api().SDL_NumJoysticks() > 0) {
        if (SDL_Joystick* opened = sdl::api().SDL_JoystickOpen(0)) {
            joystick_ = opened;
            const char* name = sdl::api().SDL_JoystickName(opened);
            name_ = name ? name : "";
            status_ = Status::kReading;
            // The values of a joystick just opened are read on the next update.
            sdl::api().SDL_JoystickUpdate();
        }
    }
    // Nobody else may take the joystick events SDL queues; they must not pile up.
    sdl::api().SDL_FlushEvents(SDL_JOYAXISMOTION, SDL_JOYBATTERYUPDATED);
    if (!joystick_)
        return reading;
    SDL_Joystick* stick = handle(joystick_);
    reading.attached = true;
    reading.x = sdl::api().SDL_JoystickNumAxes(stick) > 0 ? sdl::api().SDL_JoystickGetAxis(stick, 0) : 0;
    reading.y = sdl::api().SDL_JoystickNumAxes(stick) > 1 ? sdl::api().SDL_JoystickGetAxis(stick, 1) : 0;
    reading.button = sdl::api().SDL_JoystickNumButtons(stick) > 0 && sdl::api().SDL_JoystickGetButton(stick, 0) != 0;
    return reading;
}

int32_t JoystickReader::scale(int32_t axis, int32_t maximum)
{
    const int64_t offset = int64_t(std::clamp(axis, -32768, 32767)) + 32768;
    // Rounded, so that the centre lands in the middle of an odd range.
    return int32_t((offset * maximum + 32767) / 65535);
}

} // namespace lumetra::joystick
