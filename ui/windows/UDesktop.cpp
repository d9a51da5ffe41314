#include "ui/windows/UDesktop.h"

#include <algorithm>

#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {
UDesktop* gDesktop = nullptr;
const std::vector<UWindow*> kNoWindows;
} // namespace

UDesktop::UDesktop() = default;

UDesktop::~UDesktop()
{
    if (gDesktop == this)
        gDesktop = nullptr;
}

UDesktop* UDesktop::getDesktop() { return gDesktop; }

void UDesktop::setDesktop(UDesktop* desktop) { gDesktop = desktop; }

void UDesktop::addWindow(UWindow* window, int32_t plane)
{
    if (!window || plane < 0 || plane >= kPlaneCount)
        return;
    removeWindow(window);
    planes_[plane].insert(planes_[plane].begin(), window);
}

void UDesktop::removeWindow(UWindow* window)
{
    for (auto& plane : planes_)
        plane.erase(std::remove(plane.begin(), plane.end(), window), plane.end());
}

bool UDesktop::containsWindow(const UWindow* window) const { return getPlane(window) >= 0; }

int32_t UDesktop::getPlane(const UWindow* window) const
{
    for (int32_t p = 0; p < kPlaneCount; ++p)
        if (std::find(planes_[p].begin(), planes_[p].end(), window) != planes_[p].end())
            return p;
    return -1;
}

const std::vector<UWindow*>& UDesktop::getWindows(int32_t plane) const
{
    return plane >= 0 && plane < kPlaneCount ? planes_[plane] : kNoWindows;
}

void UDesktop::bringToFront(UWindow* window)
{
    const int32_t plane = getPlane(window);
    if (plane >= 0)
        addWindow(window, plane);
}

UWindow* UDesktop::getModalDialog() const
{
    for (UWindow* window : planes_[kModalPlane])
        if (window->isA("UModalDialog"))
            return window;
    return nullptr;
}

UWindow* UDesktop::getFrontDocumentWindow() const
{
    return planes_[kDocumentPlane].empty() ? nullptr : planes_[kDocumentPlane].front();
}

UWindow* UDesktop::getFrontFullScreenWindow() const
{
    return planes_[kFullScreenPlane].empty() ? nullptr : planes_[kFullScreenPlane].front();
}

UWindow* UDesktop::findWindowByRef(const void* native) const
{
    if (!native)
        return nullptr;
    for (const auto& plane : planes_)
        for (UWindow* window : plane)
            if (window->getWindowRef() == native)
                return window;
    return nullptr;
}

UWindow* UDesktop::findWindowAt(const UPoint& where) const
{
    for (const auto& plane : planes_)
        for (UWindow* window : plane)
            if (window->isShown() && window->containsPoint(where))
                return window;
    return nullptr;
}

bool UDesktop::closeAllWindows()
{
    for (int32_t p = 0; p < kPlaneCount; ++p) {
        // A window that closes leaves the plane; a copy keeps the walk valid.
        const std::vector<UWindow*> windows = planes_[p];
        for (UWindow* window : windows) {
            if (!containsWindow(window))
                continue;
            if (!window->requestClose())
                return false;
        }
    }
    return true;
}

} // namespace lumetra
