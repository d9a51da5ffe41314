#pragma once
// "Drummap Setup": the project's drum maps listed (a row's text edited in place renames its
// map), the current map's sounds in the full sound table, and the buttons that make an
// empty map, copy, remove, load and save maps (drum map files) and give the current map to
// the track the setup was opened for. Laid out by the skin's "DrumMapPanel"; the MIDI menu
// opens it without a track, so "Assign" stays disabled there. While it is open a drum map
// device in the studio auditions the current map's sounds through the standard port chosen
// in "output" (kept in the settings).

#include <cstdint>

#include "ui/skin/UDialogController.h"

namespace lumetra {

class FNPath;
class MMidiTrack;
class PDrumMap;
class PDrumMapPool;
class PDrumMapSetupDevice;
class PMidiOutput;
class PPortValue;
class UMatrixView;
class UStringList;

class PDrumMapPanelController : public UDialogController {
    LUMETRA_DECLARE_CLASS(PDrumMapPanelController, UDialogController)
public:
    static constexpr const char* kTemplateName = "DrumMapPanel";
    static constexpr const char* kTitle = "Drummap Setup";
    static constexpr const char* kSettingsSection = "PDrumMapPanelController";
    static constexpr int32_t kSettingsVersion = 2;
    static constexpr const char* kColumnsKey = "DrumMapColumns";
    static constexpr const char* kPathKey = "DrumMapPath";
    static constexpr const char* kEmptyMapName = "Empty Map";
    static constexpr const char* kStandardDeviceKey = "StandardDeviceName";
    static constexpr const char* kStandardPortKey = "StandardPortName";
    static constexpr const char* kAuditionOutputName = "DrumMapPanelOutput";
    static constexpr int32_t kOutputFlags = 12;
    static constexpr int32_t kAuditionVelocity = 100;
    static constexpr uint8_t kAuditionChannel = 9; // channel 10
    static constexpr uint32_t kDialogStyle = 0x2000;
    static constexpr int32_t kListFlags = 0x200F012;
    static constexpr int32_t kMatrixFlags = 0x811C1B;
    enum Tag : int32_t {
        kListTag = 1000,
        kNewMapTag = 1001,
        kNewCopyTag = 1002,
        kRemoveTag = 1003,
        kLoadTag = 1004,
        kSaveTag = 1005,
        kAssignTag = 1006,
        kOutputTag = 4008,
    };

    // The pool is retained; the track (none from the MIDI menu) is what "Assign" gives the
    // current map to. The current map is the track's, else the pool's first.
    PDrumMapPanelController(PDrumMapPool* pool, MMidiTrack* track);
    ~PDrumMapPanelController() override;

    // Runs the setup modally; false when the skin has no "DrumMapPanel".
    static bool open(PDrumMapPool* pool, MMidiTrack* track);
    // The MIDI menu's opener: the setup of the project's (a root's) pool, without a track.
    static void openForProject(CmObject* project);
    // The settings' default columns, where none are stored (the start-up hook).
    static bool installDefaults();

    UValue* findValue(const char* name, uint32_t selector) override;
    UView* createCustomView(UIElement* element, UIDescription* description) override;
    void update(CmObject* sender, int32_t hint) override;
    // "Play Note" auditions the pitch through the current map (its sound's note, channel
    // and port) while the mouse button stays down; answered also for no pitch.
    bool handleMessage(FMessage* message) override;

    // 0-based position of the current map; none when the pool is empty.
    int32_t getCurrent() const { return current_; }
    PDrumMap* getCurrentMap() const;
    UStringList* getMapList() const { return list_; }
    UMatrixView* getSoundTable() const { return table_; }
    // What the audition goes through while the setup is open; none without a studio.
    PDrumMapSetupDevice* getSetupDevice() const { return device_; }

private:
    void enableButtons();
    void showCurrent();
    // Lists the map just added to the pool and selects it; a made map's name opens for
    // editing (rename), a loaded one's does not.
    void listNewMap(PDrumMap* map, bool wasEmpty, bool rename);
    void loadFiles();
    void saveCurrent();
    void audition(int32_t pitch);

    PDrumMapPool* pool_; // retained
    MMidiTrack* track_;  // not retained: the dialog runs while the project is open
    int32_t current_ = 0;
    UStringList* list_ = nullptr;  // retained
    UMatrixView* table_ = nullptr; // retained
    UValue* buttons_[7] = {};      // newMap .. assign, ok
    FNPath* path_ = nullptr;
    PMidiOutput* audition_ = nullptr;     // owned; connected to the setup device's input
    PDrumMapSetupDevice* device_ = nullptr; // retained; in the studio while the setup is open
    PPortValue* output_ = nullptr;          // the device's default output's port choice
};

void registerDrumMapPanelClasses();

} // namespace lumetra
