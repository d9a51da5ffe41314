#pragma once
// The place of a plug-in's own view in a view tree: it holds the plug-in's view interface
// (the reference it is given) and releases it when destroyed. Until the plug-in hosting
// attaches and draws that view, it shows the view's background.

#include "ui/windows/UView.h"

namespace lumetra {

class CmUnknownInterface;

class UPlugView : public UView {
    LUMETRA_DECLARE_CLASS(UPlugView, UView)
public:
    UPlugView() : UPlugView(URect(), nullptr, nullptr) {}
    // Takes over the caller's reference to the plug-in's view.
    UPlugView(const URect& frame, const char* name, CmUnknownInterface* plugView);
    UPlugView(const UPlugView&) = delete;
    UPlugView& operator=(const UPlugView&) = delete;
    ~UPlugView() override;

    CmUnknownInterface* getPlugView() const { return plugView_; }

private:
    CmUnknownInterface* plugView_;
};

void registerPlugViewClass();

} // namespace lumetra
