#pragma once
// The open score views: each score window's controller joins while its window is open, and
// changes made to the project's score data from anywhere (an undo among them) are announced
// to every one of them by a message, so that each rebuilds what it shows.

#include <cstdint>

namespace lumetra {

class CmObject;

class ScoreViews {
public:
    static constexpr const char* kSavedRestored = "saved restored";
    static constexpr const char* kStaffUndo = "staff undo";

    // Not retained: a controller leaves before it goes. Joining twice keeps one entry.
    static void join(CmObject* controller);
    static void leave(CmObject* controller);
    // Offers a message of the name to every open view's controller, in the order they
    // joined; answers how many there were. Main thread only.
    static int32_t broadcast(const char* name);
    // The same with an object attribute the message only points to (none: no attribute).
    static int32_t broadcast(const char* name, const char* attribute, CmObject* object);
    static void resetForTesting();
};

} // namespace lumetra
