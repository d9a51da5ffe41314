#pragma once
// The drum editor's edit unit: the list of the drum map's sounds on the left, the drum
// display beside it (they scroll together and zoom together), the tool bar with the stroke
// tool, the map of the edited track (the GM names when the track has none), drum solo and
// the switch between the sounds' own quantize and the global one. It registers as the MIDI
// editor "Open Drum Editor"; the rest of a MIDI editor comes from MMidiEditController.

#include <cstdint>

#include "editors/midi/MMidiEditController.h"
#include "midi/setup/PDrumMap.h"

namespace lumetra {

class CmContainer;
class GToolGroup;
class MMidiTrack;
class PDrumMapLengthSnapValue;
class PDrumMapLookup;
class PDrumMapValue;
class PDrumNoteValue;
class PNoteNameSourceValue;
class PDrumViewer;
class UColumnList;
class UMatrixView;
class UScale;
class USeparatorView;
class UScrollView;

class MDrumEditController : public MMidiEditController {
    LUMETRA_DECLARE_CLASS(MDrumEditController, MMidiEditController)
public:
    static constexpr const char* kIdentifier = "drumeditor";
    static constexpr const char* kToolBarTemplate = "DrumEditToolBar";
    static constexpr const char* kSelectionControls = "DrumMapSelectionControls";
    // The section holds the program's default drum map too.
    static constexpr const char* kDrumSettingsSection = PDrumMap::kDefaultMapSection;
    static constexpr int32_t kDrumSettingsVersion = PDrumMap::kDefaultMapSectionVersion;
    static constexpr const char* kColumnsKey = "Drummap Columns";
    static constexpr const char* kDefaultColumnsKey = "Default Drummap Columns";
    static constexpr const char* kGlobalQuantizeKey = "Use Global Quantize";
    static constexpr const char* kGlobalSnapKey = "Global Snap";
    static constexpr const char* kListWidthKey = "List Width";
    static constexpr int32_t kMinimumHeight = 293;
    static constexpr int32_t kMinimumWidth = 483;
    static constexpr int32_t kContentHeight = 280;
    static constexpr int32_t kListWidth = 200;
    static constexpr int32_t kRowHeight = 20;
    static constexpr int32_t kScrollOptions = 3;
    static constexpr uint32_t kListSizeMode = 0xA00;
    static constexpr uint32_t kScrollSizeMode = 0xF00;
    static constexpr uint32_t kControlsSizeMode = 0x900;
    // The bar between the list and the notes keeps the notes' frame where it stands; the
    // list narrows to no less than this.
    static constexpr int32_t kListMinimumWidth = 180;
    static constexpr uint32_t kListBarSizeMode = 0x900;
    static constexpr uint32_t kListHeaderSizeMode = 0x300;

    MDrumEditController();
    explicit MDrumEditController(const CmLinkedList& contexts);
    ~MDrumEditController() override;
    CmObject* clone() const override { return nullptr; }

    int32_t getExtent() const override { return kContentHeight; }
    bool getMinimumSize(int32_t& height, int32_t& width) override;
    UView* createToolBar(const URect& rect) override;
    bool getTitle(CmStr& text) override;
    bool getEditorIdentifier(CmStr& text) const;
    bool getSettingsName(CmStr& name, int32_t& version) override;
    // The list and the bar beside it: kListWidth, or the stored list width (no less than
    // the least width) and the bar, until the list exists; then as they stand.
    int32_t getLeftInset() override;
    UView* createLaneContent(const URect& rect, int32_t left, int32_t width) override;
    // Beside the ruler: the list's column titles, scrolling with the list; beside the time
    // scroll bar: the list's horizontal scroll bar. Both widen and narrow with the list.
    UView* createTopLeftView(const URect& rect) override;
    UView* createBottomLeftView(const URect& rect) override;
    void addTools(GToolGroup* group) override;
    void writeUnitSettings() override;
    // "useGlobalQuantize", "drumSolo", "insertLength" (the inserted notes' length, which the
    // sounds' own lengths give when linked), "mouseNoteValue" (the pointed note by its sound's name),
    // "noteNameSource" (whose sounds a track without a map shows, enabled only then) and, in a
    // project with a drum map pool, "drumMap" (the choice of the tracks' map); then the MIDI
    // editor's values.
    UValue* getValue(const char* name) override;
    void update(CmObject* sender, int32_t hint) override;
    // The MIDI editor's attributes; a window layout stored or restored keeps the
    // use-global-quantize switch too ("Global Snap").
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
    // "Play Note" auditions the row's sound; the rest goes to the MIDI editor.
    bool handleMessage(FMessage* message) override;
    // Switched on, the unit snaps by the global quantize until it is switched off again.
    void activate(bool on) override;
    // Step input by the played sound: the length an Option-click gives its row and one step
    // of the quantize its row snaps by.
    bool getPitchStep(int32_t pitch, double startTicks, double& length, double& next) override;

    // The edited track's map (none: the GM names) replaces the shown one.
    void setDrumMap(PDrumMap* map);
    void refreshDrumMap();
    // The track's map, or the GM names without one.
    PDrumMap* getEditorDrumMap() const;
    PDrumMap* getTrackDrumMap() const { return trackMap_; }
    void selectRow(int32_t row);
    // The first selected list row; -1.
    int32_t getSelectedRow() const;
    // The editor map's pitch at the selected row; 0 without one.
    int32_t getSelectedPitch() const;
    void relayoutList();
    bool usesGlobalQuantize() const;

    PDrumViewer* getDrumViewer() const { return viewer_; }
    UMatrixView* getList() const { return list_; }
    USeparatorView* getListSeparator() const { return separator_; }
    UScrollView* getListHeader() const { return header_; }
    UView* getListScrollBar() const { return listBar_; }

    // The settings' default map, a GM map stored there first when there is none.
    static PDrumMap* getDefaultDrumMap();
    static GEditUnitController* createUnit(const CmContainer& contexts);
    // The start-up hook "MDrumEditController".
    static bool startup();
    // Each program's start: the settings' defaults.
    static bool startProgram();

private:
    void init();
    // A copy of the stored columns, or the defaults.
    UColumnList* columnsFor(bool trackMap);
    void storeColumns(bool trackMap);
    void setTrack(MMidiTrack* track);
    // Made on the first request over the editor's map.
    PDrumMapLengthSnapValue* insertLengthValue();
    // The pool of the edited track's project, or none.
    PDrumMapLookup* poolOf() const;
    // Every edited track takes the chosen map, or loses its map for "No Drummap".
    void applyChoice();
    void showChoice();
    // The name-source map takes the chosen map's sounds and order (the GM map's for 0).
    void applyNameSource();

    PDrumMap* trackMap_ = nullptr;      // retained, depended on
    PDrumMap* nameSourceMap_ = nullptr; // owned: the GM sounds and order
    PDrumMapValue* drumMapChoice_ = nullptr;
    PDrumNoteValue* mouseNote_ = nullptr;
    PNoteNameSourceValue* nameSource_ = nullptr;
    UValue* useGlobalQuantize_ = nullptr;
    UValue* drumSolo_ = nullptr;
    bool rememberedGlobal_ = false;
    MMidiTrack* track_ = nullptr; // depended on
    PDrumMapLengthSnapValue* insertLength_ = nullptr;
    PDrumViewer* viewer_ = nullptr; // the frame owns it
    UMatrixView* list_ = nullptr;   // the frame owns it
    USeparatorView* separator_ = nullptr; // the frame owns it
    UScrollView* header_ = nullptr;       // the window's root owns it
    UView* listBar_ = nullptr;            // the window's root owns it
};

void registerDrumEditControllerClasses();
void registerDrumEditControllerHook();

} // namespace lumetra
