#pragma once
// The track sheet's own document window: a ruler over the paged sheet in a scroll view,
// one window per project, paged with the arrow and page keys.

#include <cstdint>
#include <vector>

#include "ui/windows/UDocWindow.h"

namespace lumetra {

class FAttributes;
class MRoot;
class PTrackSheetView;
class TTimeValue;
class UScaleView;
class USlider;
class UTextButton;
class UValue;

class PTrackSheetWindow : public UDocWindow {
    LUMETRA_DECLARE_CLASS(PTrackSheetWindow, UDocWindow)
public:
    static constexpr uint32_t kStyle = 0x38FF;
    // The panel's controls report under these tags.
    enum Tag : int32_t {
        kPenWidthTag = 1000,
        kRepeatTimeColumnTag = 1001,
        kProjectTag = 1002,
        kEditorTag = 1003,
        kHeadingTag = 1004,
        kMoreLessTag = 1005,
        kShortEndsTag = 1006,
    };
    static constexpr const char* kSettingsSection = "PTrackSheetWindow";
    static constexpr const char* kSettingsEntry = "Data";

    PTrackSheetWindow() : PTrackSheetWindow(nullptr, nullptr) {}
    PTrackSheetWindow(MRoot* root, TTimeValue* domainSource);
    PTrackSheetWindow(const PTrackSheetWindow&) = delete;
    PTrackSheetWindow& operator=(const PTrackSheetWindow&) = delete;
    ~PTrackSheetWindow() override;

    PTrackSheetView* getSheetView() const { return view_; }
    UScaleView* getRuler() const { return ruler_; }
    MRoot* getRoot() const { return root_; }
    UTextButton* getMoreLessButton() const { return moreLessButton_; }
    // Over the data zoom (left of the horizontal scroll bar) and the page zoom (right of it).
    USlider* getDataZoomSlider() const { return dataZoomSlider_; }
    USlider* getZoomSlider() const { return zoomSlider_; }
    int32_t getExtraHeight() const { return extraHeight_; }
    // Whether the panel's lower rows are shown (the button reads "Less...").
    bool showsMore() const;

    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
    void storeSettings(FAttributes& attributes);
    void restoreSettings(FAttributes& attributes);

    using UDocWindow::update;
    void update(CmObject* sender, int32_t hint) override;
    bool handleMessage(FMessage* message) override;
    bool onKeyDown(const UKeyCode& key) override;
    void onWindowActivated() override;

private:
    void takeTitle();
    void toggleMore();
    void valueChanged(UValue* value);
    UView* findTagged(int32_t tag) const;

    MRoot* root_ = nullptr;
    PTrackSheetView* view_ = nullptr;
    UTextButton* moreLessButton_ = nullptr;
    int32_t extraHeight_ = 0;
    UScaleView* ruler_ = nullptr;
    UView* panel_ = nullptr;
    UView* container_ = nullptr;
    USlider* dataZoomSlider_ = nullptr;
    USlider* zoomSlider_ = nullptr;
    std::vector<UView*> tagged_; // the panel's controls by tag - 1000; not owned
};

// Also installs the start-up hook "UTrackSheet": the printer keeps its page margins and
// orientation in the settings store, so that the sheet's page survives a restart.
void registerTrackSheetWindowClasses();
// The classes the window's settings tree is stored as, which the settings store must let
// its file create.
const std::vector<const char*>& trackSheetSettingsClasses();

} // namespace lumetra
