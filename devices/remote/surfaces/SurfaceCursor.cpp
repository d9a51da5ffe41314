/*
 * Compares the name, case included, with a fixed table and sends the matching virtual key down and
 * up within one call, so no key stays held between calls.
 */
#include "devices/remote/surfaces/SurfaceCursor.h"

#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"

#include <cstdint>
#include <cstring>

namespace lumetra::surface {

bool pressCursorKey(const char* name)
{
    static const struct {
        const char* name;
        uint8_t key;
    } keys[] = {{"Up", UKeyCode::kUp},
                {"Down", UKeyCode::kDown},
                {"Left", UKeyCode::kLeft},
                {"Right", UKeyCode::kRight},
                {"Enter", UKeyCode::kReturn}};
    for (const auto& k : keys)
        if (name && std::strcmp(name, k.name) == 0) {
            UKeyCode code;
            code.character = ' ';
            code.virtualKey = k.key;
            // Without a controller the key goes nowhere, yet a known name still returns true.
            if (UController* controller = UController::getController()) {
                controller->keyDown(code);
                controller->keyUp(code);
            }
            return true;
        }
    return false;
}

} // namespace lumetra::surface
