#pragma once
// The window manager's layout state: whether a window layout is being captured or
// restored, during which windows save and load their layout attributes. Nothing captures
// or restores layouts yet, so it answers false unless a caller brackets a layout.

namespace lumetra {

class UWindowManager {
public:
    static bool isLayoutInProgress() { return layoutInProgress(); }
    // Brackets a capture or a restore of a layout.
    static void setLayoutInProgress(bool on) { layoutInProgress() = on; }

private:
    static bool& layoutInProgress()
    {
        static bool inProgress = false;
        return inProgress;
    }
};

} // namespace lumetra
