#pragma once
// The process-wide receiver of the score editor's menu actions: while a score window is the
// front document window, "Scores"/"Toggle Mode" and the ruler units of "Score Meter Scale"
// become change notices to its dependents (the score windows), which act on them.

#include "foundation/object/CmObject.h"

#include <cstdint>

namespace lumetra {

class UMenu;

class ScoreMenu : public CmObject {
    LUMETRA_DECLARE_CLASS(ScoreMenu, CmObject)
public:
    // The notices the dependents hear.
    enum Notice : int32_t {
        kToggleMode = 1000,
        kRulerOff = 1002,
        kRulerPoints = 1003,
        kRulerInches = 1004,
        kRulerCentimetres = 1005,
        // The mode as the status set holds it: the windows build their panes anew.
        kModeChanged = 1008,
    };
    static constexpr const char* kScoresCategory = "Scores";
    static constexpr const char* kRulerCategory = "Score Meter Scale";

    // The last one made is the program's (the score windows hear it).
    ScoreMenu();
    ScoreMenu(const ScoreMenu& other) = default;
    ~ScoreMenu() override;
    static ScoreMenu* current();
    CmObject* clone() const override { return new ScoreMenu(*this); }

    // The answer to queries of the ruler actions.
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    // Perform and query of the two categories, only while a score window is in front.
    bool handleMessage(FMessage* message) override;

    // The menu of the menu bar that holds the score window's items, from item `first` (from
    // 0) to its end: they are shown only while a score window is in front. Set when the menu
    // bar is built; the menu is not owned.
    static void setMenu(UMenu* menu, int32_t first = 0);
    static UMenu* getMenu();
    // Take the score window's items out of the menu and put them back at its end, in their
    // order; nothing without a menu, and nothing twice.
    static void hideScoreMenu();
    static void showScoreMenu();
    static bool isScoreMenuShown();
    // The Ruler items check the status set's ruler unit and the Show items the display
    // filters it shows (as the score's context menu checks its ruler unit), shown or hidden.
    static void refreshMarks();

private:
    bool enabled_ = false;
    int32_t value_ = 0;
};

void registerScoreMenuClasses();

} // namespace lumetra
