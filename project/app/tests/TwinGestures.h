#pragma once
// A user's input for a twin's scene on either backend.
#include "project/app/tests/AppMenuScenes.h"

#include "platform/raster/Geometry.h"
#include "platform/ui/Backend.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testsupport/SdlTwin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace lumetra::testing {

// A user's clicks, drags and keys for a twin's scene, each from the server's next ticks:
// scripted on the headless backend, delivered at once on SDL2.
class TwinGestures {
public:
    TwinGestures(ui::WindowServer& server, ui::HeadlessBackend* script)
        : server_(server), script_(script), feed_(twinFeed(server, script)) {}
    TwinGestures(const TwinGestures&) = delete;
    TwinGestures& operator=(const TwinGestures&) = delete;

    void click(raster::Point at)
    {
        const uint32_t now = start();
        send(ui::HostInput::Kind::mouseMove, at, now);
        send(ui::HostInput::Kind::buttonDown, at, now + 1);
        send(ui::HostInput::Kind::buttonUp, at, now + 3);
        rest();
    }
    // Two clicks at the point, the second well inside the double-click time.
    void doubleClick(raster::Point at)
    {
        const uint32_t now = start();
        send(ui::HostInput::Kind::mouseMove, at, now);
        send(ui::HostInput::Kind::buttonDown, at, now + 1);
        send(ui::HostInput::Kind::buttonUp, at, now + 3);
        send(ui::HostInput::Kind::buttonDown, at, now + 5);
        send(ui::HostInput::Kind::buttonUp, at, now + 7);
        rest();
    }
    // A press at `from`, `steps` moves spread over `ticks` to `to`, and a release there. On
    // SDL2, where input is taken at once, the moves and the release come as the tracking loop
    // reads the button, one every few reads (else the press would find the button up).
    void drag(raster::Point from, raster::Point to, int steps, uint32_t ticks)
    {
        const uint32_t now = start();
        send(ui::HostInput::Kind::mouseMove, from, now);
        send(ui::HostInput::Kind::buttonDown, from, now + 1);
        std::vector<ui::HostInput> rest;
        for (int i = 1; i <= steps; ++i)
            rest.push_back(twinInput(ui::HostInput::Kind::mouseMove,
                                     raster::pt(from.h + (to.h - from.h) * i / steps, from.v + (to.v - from.v) * i / steps),
                                     now + 1 + ticks * uint32_t(i) / uint32_t(steps)));
        rest.push_back(twinInput(ui::HostInput::Kind::buttonUp, to, now + 2 + ticks));
        pointer_ = to;
        next_ = std::max(next_, now + 3 + ticks);
        if (script_) {
            for (const ui::HostInput& in : rest)
                feed_(in);
        } else {
            pending_ = std::move(rest);
            reads_ = 0;
            server_.setButtonReadHook([this] {
                if (!pending_.empty() && ++reads_ % 3 == 0) {
                    server_.deliver(pending_.front());
                    pending_.erase(pending_.begin());
                }
            });
        }
        this->rest();
    }
    ~TwinGestures() { server_.setButtonReadHook(nullptr); }

    // A key pressed and let go with the modifier bits held around it.
    void key(uint8_t keyCode, uint32_t modifiers = 0)
    {
        const std::pair<uint32_t, uint8_t> mods[] = {
            {ui::kCommand, ui::kKeyCommand}, {ui::kShift, ui::kKeyShift}, {ui::kOption, ui::kKeyOption}};
        uint32_t when = start();
        for (const auto& [bit, code] : mods)
            if (modifiers & bit)
                sendKey(ui::HostInput::Kind::keyDown, code, ui::keyTranslate(code), when++);
        const uint8_t character = ui::keyTranslate(keyCode, (modifiers & ui::kShift) != 0);
        sendKey(ui::HostInput::Kind::keyDown, keyCode, character, when++);
        sendKey(ui::HostInput::Kind::keyUp, keyCode, character, when++);
        for (const auto& [bit, code] : mods)
            if (modifiers & bit)
                sendKey(ui::HostInput::Kind::keyUp, code, ui::keyTranslate(code), when++);
        rest();
    }
    // The characters typed one key after another, Shift held for those that need it.
    void type(const std::string& text)
    {
        for (const char c : text) {
            uint8_t code = 0;
            bool shift = false;
            if (ui::keyCodeForCharacter(uint8_t(c), code, shift))
                key(code, shift ? ui::kShift : 0);
            else
                ADD_FAILURE() << "no key types '" << c << "'";
        }
    }
    void keyDown(uint8_t keyCode) { sendKey(ui::HostInput::Kind::keyDown, keyCode, ui::keyTranslate(keyCode), start()); }
    void keyUp(uint8_t keyCode) { sendKey(ui::HostInput::Kind::keyUp, keyCode, ui::keyTranslate(keyCode), start()); }

private:
    // A user's pause after a gesture (a fifth of a second), as the program tests hold.
    void rest() { next_ += 12; }
    // After what was sent before, and after a pass of the program's start-up still running.
    uint32_t start()
    {
        next_ = std::max(next_, server_.backend().clock().ticks() + 18);
        return next_;
    }
    void send(ui::HostInput::Kind kind, raster::Point at, uint32_t when)
    {
        pointer_ = at;
        feed_(twinInput(kind, at, when));
        next_ = std::max(next_, when + 1);
    }
    void sendKey(ui::HostInput::Kind kind, uint8_t code, uint8_t character, uint32_t when)
    {
        ui::HostInput in = twinInput(kind, pointer_, when);
        in.keyCode = code;
        in.character = character;
        feed_(in);
        next_ = std::max(next_, when + 1);
    }

    ui::WindowServer& server_;
    ui::HeadlessBackend* script_;
    std::vector<ui::HostInput> pending_;
    int reads_ = 0;
    std::function<void(const ui::HostInput&)> feed_;
    uint32_t next_ = 0;
    raster::Point pointer_{};
};

} // namespace lumetra::testing
