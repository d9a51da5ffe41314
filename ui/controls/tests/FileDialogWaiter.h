#pragma once
// Acts on the toolkit's file dialog while it runs: `whenUp` runs its action once, on the
// first idle pass that finds a file dialog up and drawn. A dialog that nobody ends is
// cancelled after many passes, failing the test.

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "ui/controls/UFileDialog.h"
#include "ui/windows/UController.h"
#include "ui/windows/tests/AppTestSupport.h"

namespace lumetra::testing {

class FileDialogWaiter {
public:
    explicit FileDialogWaiter(UController& controller) : controller_(controller) {}
    ~FileDialogWaiter()
    {
        if (receiver_)
            controller_.removeIdleReceiver(receiver_.get());
    }
    FileDialogWaiter(const FileDialogWaiter&) = delete;
    FileDialogWaiter& operator=(const FileDialogWaiter&) = delete;

    void whenUp(std::function<void(UFileDialog&)> act)
    {
        act_ = std::move(act);
        fired_ = false;
        passes_ = 0;
        if (receiver_)
            return;
        receiver_ = std::make_unique<PassReceiver>([this](int) {
            UFileDialog* dialog = UFileDialog::getRunning();
            if (!dialog)
                return;
            if (++passes_ > 5000) {
                ADD_FAILURE() << "the dialog was never ended";
                dialog->cancel();
                return;
            }
            if (fired_ || !(dialog->getState() & UWindow::kStateDrawn) || !act_)
                return;
            fired_ = true;
            act_(*dialog);
        });
        controller_.addIdleReceiver(receiver_.get());
    }

private:
    UController& controller_;
    std::unique_ptr<PassReceiver> receiver_;
    std::function<void(UFileDialog&)> act_;
    bool fired_ = false;
    int passes_ = 0;
};

} // namespace lumetra::testing
