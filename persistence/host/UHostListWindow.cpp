/*
 * Keeps a component's list window as a shared record and tells the installed screen hook after
 * each change. open makes the record that show, addLine and clear need; without it they answer
 * kCmResultNotImplemented and count answers 0.
 */
#include "persistence/host/UHostListWindow.h"

namespace lumetra {

namespace {
std::vector<std::shared_ptr<UHostListWindowRecord>>& onScreen()
{
    static auto* windows = new std::vector<std::shared_ptr<UHostListWindowRecord>>; // never destroyed
    return *windows;
}
UHostListWindowScreen*& screenHook()
{
    static UHostListWindowScreen* screen = nullptr;
    return screen;
}
} // namespace

void UHostListWindow::setScreen(UHostListWindowScreen* screen) { screenHook() = screen; }
UHostListWindowScreen* UHostListWindow::getScreen() { return screenHook(); }

void UHostListWindow::follow()
{
    // Installing a hook announces nothing by itself, so a new hook hears of an existing record
    // only at its next change.
    if (window_ && screenHook())
        screenHook()->follow(*window_);
}

UHostListWindow::~UHostListWindow()
{
    // The list's shared pointer keeps a shown record alive after this object. A hidden one is
    // closed only if the window layer had given it a window.
    if (window_ && window_->shown)
        onScreen().push_back(window_);
    else if (window_ && window_->screen && screenHook())
        screenHook()->close(*window_);
}

int32_t UHostListWindow::open(const char* title)
{
    // Nothing resets window_, so one object opens one window in its lifetime.
    if (window_)
        return kCmResultFalse;
    window_ = std::make_shared<UHostListWindowRecord>();
    window_->title = title ? title : "";
    follow();
    return kCmResultOk;
}

int32_t UHostListWindow::show(int32_t flag)
{
    if (!window_)
        return kCmResultNotImplemented;
    window_->shown = flag != 0;
    follow();
    return kCmResultOk;
}

int32_t UHostListWindow::addLine(const char* text)
{
    if (!window_)
        return kCmResultNotImplemented;
    window_->lines.emplace_back(text ? text : "");
    follow();
    return kCmResultOk;
}

int32_t UHostListWindow::clear()
{
    if (!window_)
        return kCmResultNotImplemented;
    window_->lines.clear();
    follow();
    return kCmResultOk;
}

int32_t UHostListWindow::count() { return window_ ? int32_t(window_->lines.size()) : 0; }

const std::vector<std::shared_ptr<UHostListWindowRecord>>& UHostListWindow::windowsLeftOnScreen() { return onScreen(); }

void UHostListWindow::resetForTesting() { onScreen().clear(); }

} // namespace lumetra
