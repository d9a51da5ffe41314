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

    // The "Scores" menu of the menu bar, set by the score editor when it builds it; the
    // menu is not owned.
    static void setMenu(UMenu* menu);
    static UMenu* getMenu();
    // Take the menu out of the menu bar and put it back; nothing without a menu.
    static void hideScoreMenu();
    static void showScoreMenu();

private:
    bool enabled_ = false;
    int32_t value_ = 0;
};

void registerScoreMenuClasses();

} // namespace lumetra
