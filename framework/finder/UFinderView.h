#pragma once
// UFinderView: a finder's face. The chosen filter's controls in a frame at the top left,
// the filter chooser (with more than one filter), Start and Stop at the top right, the
// result table below and, with open flag 16, a status line at the bottom. A threaded
// search runs on a UFinderThread that the view owns: the view stops and joins it before it
// goes, so the thread never outlives the finder's face.

#include "ui/windows/UView.h"

#include <atomic>
#include <vector>

namespace lumetra {

class CmObjectFilter;
class UFinder;
class UFinderThread;
class UFrame;
class ULabel;
class UMatrixView;
class UOptionMenu;
class UStringListValue;
class UTextButton;

class UFinderView : public UView {
    LUMETRA_DECLARE_CLASS(UFinderView, UView)
public:
    enum Tag : int32_t { kStartTag = 2000, kStopTag = 2001, kChooserTag = 2002 };
    static constexpr int32_t kTableStyle = 0x5012;

    UFinderView() = default;
    UFinderView(const URect& frame, UFinder* finder, int32_t openFlags);
    UFinderView(const UFinderView&) = delete;
    UFinderView& operator=(const UFinderView&) = delete;
    ~UFinderView() override;
    CmObject* clone() const override { return nullptr; }

    using UView::update;
    void update(CmObject* sender, int32_t hint) override;
    bool handleMessage(FMessage* message) override;

    UFinder* getFinder() const { return finder_; }
    UMatrixView* getTable() const { return table_; }
    UTextButton* getStartButton() const { return start_; }
    UTextButton* getStopButton() const { return stop_; }
    ULabel* getStatusLabel() const { return status_; }
    UOptionMenu* getChooser() const { return chooser_; }
    UFrame* getOptionFrame() const { return optionFrame_; }
    UView* getOptionsView(int32_t index) const;
    CmObjectFilter* getChosenFilter() const;
    bool isRunning() const { return running_.load(std::memory_order_acquire) & 1; }
    void setRunning(bool on);
    bool isStartEnabled() const;

    // The table's row count := the number of results (main thread).
    void showResultCount();
    // Presses Start (its value changes to 1).
    void pressStart();
    // Main thread: stops a threaded search and waits until it is over.
    void stopAndJoin();

private:
    bool prepare();
    void finish();
    void showOptions(int32_t index);

    UFinder* finder_ = nullptr; // counted
    UMatrixView* table_ = nullptr;
    UTextButton* start_ = nullptr;
    UTextButton* stop_ = nullptr;
    ULabel* status_ = nullptr;
    std::vector<UView*> optionViews_; // owned while not in the frame
    UOptionMenu* chooser_ = nullptr;
    UStringListValue* chooserValue_ = nullptr;
    UFrame* optionFrame_ = nullptr;
    int32_t shown_ = -1; // the options view in the frame
    std::atomic<int16_t> running_{0};
    UFinderThread* thread_ = nullptr;
};

// Scheme metric n of the current scheme, or of the standard one while none is set.
int32_t finderMetric(int32_t n);

void registerFinderViewClass();

} // namespace lumetra
