#include "persistence/host/UHostListWindow.h"

namespace lumetra {

namespace {
std::vector<std::shared_ptr<UHostListWindowRecord>>& onScreen()
{
    static auto* windows = new std::vector<std::shared_ptr<UHostListWindowRecord>>; // never destroyed
    return *windows;
}
} // namespace

UHostListWindow::~UHostListWindow()
{
    if (window_ && window_->shown)
        onScreen().push_back(window_);
}

int32_t UHostListWindow::open(const char* title)
{
    if (window_)
        return kCmResultFalse;
    window_ = std::make_shared<UHostListWindowRecord>();
    window_->title = title ? title : "";
    return kCmResultOk;
}

int32_t UHostListWindow::show(int32_t flag)
{
    if (!window_)
        return kCmResultNotImplemented;
    window_->shown = flag != 0;
    return kCmResultOk;
}

int32_t UHostListWindow::addLine(const char* text)
{
    if (!window_)
        return kCmResultNotImplemented;
    window_->lines.emplace_back(text ? text : "");
    return kCmResultOk;
}

int32_t UHostListWindow::clear()
{
    if (!window_)
        return kCmResultNotImplemented;
    window_->lines.clear();
    return kCmResultOk;
}

int32_t UHostListWindow::count() { return window_ ? int32_t(window_->lines.size()) : 0; }

const std::vector<std::shared_ptr<UHostListWindowRecord>>& UHostListWindow::windowsLeftOnScreen() { return onScreen(); }

void UHostListWindow::resetForTesting() { onScreen().clear(); }

} // namespace lumetra
