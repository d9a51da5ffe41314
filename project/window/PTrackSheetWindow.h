#pragma once
// The track sheet's own document window: a ruler over the paged sheet in a scroll view,
// one window per project, paged with the arrow and page keys.

#include <cstdint>

#include "ui/windows/UDocWindow.h"

namespace lumetra {

class MRoot;
class PTrackSheetView;
class TTimeValue;
class UScaleView;

class PTrackSheetWindow : public UDocWindow {
    LUMETRA_DECLARE_CLASS(PTrackSheetWindow, UDocWindow)
public:
    static constexpr uint32_t kStyle = 0x38FF;

    PTrackSheetWindow() : PTrackSheetWindow(nullptr, nullptr) {}
    PTrackSheetWindow(MRoot* root, TTimeValue* domainSource);
    PTrackSheetWindow(const PTrackSheetWindow&) = delete;
    PTrackSheetWindow& operator=(const PTrackSheetWindow&) = delete;
    ~PTrackSheetWindow() override;

    PTrackSheetView* getSheetView() const { return view_; }
    UScaleView* getRuler() const { return ruler_; }
    MRoot* getRoot() const { return root_; }

    using UDocWindow::update;
    void update(CmObject* sender, int32_t hint) override;
    bool handleMessage(FMessage* message) override;
    bool onKeyDown(const UKeyCode& key) override;
    void onWindowActivated() override;

private:
    void takeTitle();

    MRoot* root_ = nullptr;
    PTrackSheetView* view_ = nullptr;
    UScaleView* ruler_ = nullptr;
};

void registerTrackSheetWindowClasses();

} // namespace lumetra
