#pragma once
// How many steps a history can undo, counted by undoing them all and redoing them again, so
// that a test sees how many undoable steps an edit left.

#include <cstdint>

#include "framework/GActionProcessor.h"

namespace lumetra::testing {

inline int32_t undoDepth(GActionProcessor& history)
{
    int32_t depth = 0;
    while (history.getUndoAction()) {
        history.undo();
        ++depth;
    }
    for (int32_t i = 0; i < depth; ++i)
        history.redo();
    return depth;
}

} // namespace lumetra::testing
