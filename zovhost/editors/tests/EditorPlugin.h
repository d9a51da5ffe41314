/*
 * Plays the plug-in side of the effect interface inside the test process, so a test can attach
 * `record` to an effect and see which editor calls arrive. The static dispatcher finds its object
 * through record.object, logs the call and then answers by opcode. effEditOpen and effEditClose
 * switch `opened`, which selects the rectangle reported, and the parent kept at opening gives
 * later draws their surface. Tests steer the answers through the public fields and read the log
 * with count() and last().
 */
#pragma once
// A plug-in with an editor in the test process: the rectangle it reports before and after
// opening, the calls it records (with their float option), and the calls it throws on.

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "include/zov2/zov2.h"

namespace lumetra::testing {

struct EditorPlugin {
    struct Call {
        int32_t opcode;
        int32_t index;
        intptr_t value;
        float opt;
    };

    ZovEffectRecord record{};
    ERect before{0, 0, 0, 0}; // the rectangle before effEditOpen (empty: none)
    ERect after{0, 0, 150, 200};
    bool opened = false;
    std::vector<int32_t> throwsOn;
    bool rectThrowsOnceOpen = false;
    std::vector<int32_t> typed;       // parameters that convert text
    intptr_t keyAnswer = 1;
    std::vector<Call> calls;
    // Holds the rectangle handed out by pointer, so it outlives the call; the next answer
    // overwrites it.
    ERect answer{};
    uint8_t paint[3] = {200, 30, 40}; // what effEditDraw paints over the whole surface
    ZovEditorParent* parent = nullptr;

    EditorPlugin(int32_t width, int32_t height, int32_t programs = 3, int32_t params = 2)
    {
        // ERect runs top, left, bottom, right, so 200 by 150 becomes {0, 0, 150, 200}; both sizes
        // must fit 16 bits.
        after = ERect{0, 0, int16_t(height), int16_t(width)};
        record.magic = kEffectMagic;
        record.dispatcher = &dispatch;
        record.setParameter = [](ZovEffectRecord*, int32_t, float) {};
        record.getParameter = [](ZovEffectRecord*, int32_t) { return 0.0f; };
        record.numPrograms = programs;
        record.numParams = params;
        record.numInputs = 2;
        record.numOutputs = 2;
        record.flags = effFlagsHasEditor;
        // The dispatcher gets back here through this pointer, so a copied EditorPlugin would still
        // log into the original.
        record.object = this;
    }

    int32_t count(int32_t opcode) const
    {
        int32_t n = 0;
        for (const Call& call : calls)
            n += call.opcode == opcode;
        return n;
    }
    // Searches from the newest call back and gives null if the opcode never came. The result
    // points into `calls`, so a further dispatch may invalidate it.
    const Call* last(int32_t opcode) const
    {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->opcode == opcode)
                return &*it;
        return nullptr;
    }

    static intptr_t dispatch(ZovEffectRecord* r, int32_t op, int32_t index, intptr_t value, void* ptr, float opt)
    {
        auto* self = static_cast<EditorPlugin*>(r->object);
        // Logged before the throw check, so a call that throws still counts.
        self->calls.push_back({op, index, value, opt});
        for (int32_t thrower : self->throwsOn)
            if (thrower == op)
                throw std::runtime_error("editor failed");
        switch (op) {
        case effEditGetRect: {
            if (self->rectThrowsOnceOpen && self->opened)
                throw std::runtime_error("no rectangle");
            const ERect& rect = self->opened ? self->after : self->before;
            // Only a rectangle empty in both directions answers 0 and leaves ptr unwritten; with
            // the default `before` that holds until effEditOpen.
            if (rect.right - rect.left == 0 && rect.bottom - rect.top == 0)
                return 0;
            self->answer = rect;
            *static_cast<ERect**>(ptr) = &self->answer;
            return 1;
        }
        case effEditOpen:
            self->opened = true;
            self->parent = static_cast<ZovEditorParent*>(ptr);
            return 1;
        case effEditClose:
            self->opened = false;
            return 0;
        case effEditDraw:
            if (self->parent != nullptr && self->parent->surface != nullptr) {
                ZovSurface* surface = self->parent->surface;
                int32_t w = 0, h = 0, row = 0;
                if (uint8_t* pixels = surface->pixels(surface, &w, &h, &row))
                    for (int32_t y = 0; y < h; ++y)
                        for (int32_t x = 0; x < w; ++x) {
                            // Rows lie `row` bytes apart and pixels four: x = 2, y = 1 starts at
                            // row + 8.
                            uint8_t* p = pixels + y * row + x * 4;
                            p[0] = self->paint[0];
                            p[1] = self->paint[1];
                            p[2] = self->paint[2];
                            p[3] = 255;
                        }
                surface->flush(surface, nullptr);
            }
            return 0;
        case effEditKeyDown:
        case effEditKeyUp:
            return self->keyAnswer;
        case effString2Parameter:
            for (int32_t p : self->typed)
                if (p == index)
                    return 1;
            return 0;
        case effGetParamName:
            // strncpy pads short text with zeros up to 63 bytes, so the caller's buffer needs at
            // least that room.
            std::strncpy(static_cast<char*>(ptr), ("Param " + std::to_string(index)).c_str(), 63);
            return 0;
        case effGetParamLabel:
            std::strncpy(static_cast<char*>(ptr), "dB", 63);
            return 0;
        case effGetProgramNameIndexed:
            std::strncpy(static_cast<char*>(ptr), ("Program " + std::to_string(index)).c_str(), 63);
            return 1;
        default:
            return 0;
        }
    }
};

} // namespace lumetra::testing
