#pragma once
// Defers the updates of a view's window for a scope and puts the earlier state back.

#include "ui/windows/UView.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

class UpdateDeferral {
public:
    explicit UpdateDeferral(const UView& view) : window_(view.getWindow())
    {
        if (window_) {
            was_ = window_->isUpdateDeferred();
            window_->setUpdateDeferred(true);
        }
    }
    ~UpdateDeferral()
    {
        if (window_)
            window_->setUpdateDeferred(was_);
    }
    UpdateDeferral(const UpdateDeferral&) = delete;
    UpdateDeferral& operator=(const UpdateDeferral&) = delete;

    bool wasDeferred() const { return was_; }
    // Puts the earlier state back now and, when updates were not deferred before, draws
    // what was kept back at once.
    void endAndRedraw()
    {
        if (!window_)
            return;
        window_->setUpdateDeferred(was_);
        if (!was_) {
            const URect area = window_->getInvalidArea();
            if (!area.isEmpty()) {
                window_->validate();
                window_->update(area);
            }
        }
        window_ = nullptr;
    }
    UWindow* window() const { return window_; }

private:
    UWindow* window_;
    bool was_ = false;
};

} // namespace lumetra
