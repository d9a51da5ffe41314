#pragma once
// The first joystick SDL reports, read by polling on the main thread: axes 0 and 1 and
// button 0. Polling the state (rather than taking SDL's joystick events) leaves SDL's event
// queue to whoever owns it, so the desktop's SDL backend and this reader can share it.

#include <cstdint>
#include <string>

namespace lumetra::joystick {

struct Reading {
    bool attached = false;
    int32_t x = 0; // -32768..32767
    int32_t y = 0;
    bool button = false;
};

class JoystickReader {
public:
    enum class Status { kNoSupport, kNoJoystick, kReading };

    JoystickReader() = default;
    JoystickReader(const JoystickReader&) = delete;
    JoystickReader& operator=(const JoystickReader&) = delete;
    ~JoystickReader();

    // Starts SDL's joystick subsystem (shared, counted by SDL); false when it cannot start.
    bool start();
    void stop();
    // Updates SDL's joysticks, opens the first one when none is open and forgets one that was
    // unplugged. Without a joystick the reading is not attached and its position is 0.
    Reading poll();
    Status getStatus() const { return status_; }
    // The open joystick's name, empty when none.
    const std::string& getName() const { return name_; }

    // An axis position mapped onto 0..maximum, the ends onto the ends.
    static int32_t scale(int32_t axis, int32_t maximum);

private:
    void close();

    void* joystick_ = nullptr; // SDL_Joystick
    bool started_ = false;
    Status status_ = Status::kNoSupport;
    std::string name_;
};

} // namespace lumetra::joystick
