#pragma once
// The MIDI menu's "Logical Presets": the stored presets of the preset list "Logical Edit",
// each of which runs once as "Logical Preset" when chosen; and that run itself.
//
// Main thread only.

#include "foundation/object/CmObject.h"

namespace lumetra {

class FPresetList;
class FStream;
class UMenu;

// Runs stored preset data as the MIDI command "Logical Preset": the data's preset is the
// current one for that run, then the previous one is current again. Only memory streams
// are read; false (nothing run) for others or for data that is no preset.
bool leRunPresetData(FStream* stream);

// How the logical editor runs a command of the menu bar; tests replace it.
using LeCommandRunner = void (*)(const char* category, const char* name);
void leSetCommandRunner(LeCommandRunner runner);
void leRunCommand(const char* category, const char* name);

// A file-backed list of the pool's that the program holds: made at its first use in the
// program (from the user's preset folder of the moment) and let go at the program's end, so
// that a later program of the process reads its own folder, not what an earlier one kept.
// One made outside any program (tests) goes at the next program's start.
class LeStoredPresetList {
public:
    explicit constexpr LeStoredPresetList(const char* name) : name_(name) {}
    LeStoredPresetList(const LeStoredPresetList&) = delete;
    LeStoredPresetList& operator=(const LeStoredPresetList&) = delete;

    // Without a new reference; null for a name that cannot be a folder name.
    FPresetList* get();
    // Gives up the program's reference (nothing without one).
    void drop();

private:
    const char* name_;
    FPresetList* list_ = nullptr;
};

// The stored presets' list (the pool's file-backed "Logical Edit", the program's).
FPresetList* leStoredPresets();

class PLogicalPresetMenu : public CmObject {
    LUMETRA_DECLARE_CLASS(PLogicalPresetMenu, CmObject)
public:
    static constexpr uint32_t kMenuChosen = 1002;
    static constexpr uint32_t kMenuEnable = 1003;

    PLogicalPresetMenu() = default;
    // Keeps the submenu (retained) and fills it at once.
    explicit PLogicalPresetMenu(UMenu* submenu);
    ~PLogicalPresetMenu() override;
    CmObject* clone() const override { return nullptr; }

    // The one the menu bar made; none before.
    static PLogicalPresetMenu* instance();
    // Makes the one over the menu bar's submenu (replacing an earlier one).
    static PLogicalPresetMenu* install(UMenu* submenu);
    // Forgets the one (a program's end; tests).
    static void resetForTesting();

    UMenu* getMenu() const { return menu_; }
    // The stored presets as the submenu's items (tag: the preset's number).
    void fill();
    // Any change of the list refills the submenu.
    void update(CmObject* sender, int32_t hint) override;
    // 1002 runs the preset of the item's "Tag" (nothing when there is none); 1003 answers
    // enabled.
    bool handleMessage(FMessage* message) override;

private:
    UMenu* menu_ = nullptr;
    // The list it is a dependent of (acquired), so that it leaves the same one.
    FPresetList* list_ = nullptr;
};

void registerLogicalPresetMenuClasses();

} // namespace lumetra
