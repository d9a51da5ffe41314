#pragma once
// The transport panel: a floating panel whose contents the skin builds from side-by-side
// sections (record mode, locators, pre/post-roll, the main transport, master and sync,
// activity) or one of two compact layouts. Its values are the transport device's; the
// panel answers "close" itself and remembers the time fields the three "Transport" input
// actions focus. The choice of sections survives in the settings ("TransportWindow" /
// "Visible Parts"), in the window's attributes ("Parts") and in its binary state.

#include <cstdint>
#include <vector>

#include "ui/controls/UDescriptionClient.h"
#include "ui/controls/UDialog.h"
#include "ui/windows/UWindowFactory.h"

namespace lumetra {

class FByteStream;
class TTimeValue;
class TransportDevice;
class UValue;

class TransportWindow : public UPanel, public UDescriptionClient {
    LUMETRA_DECLARE_CLASS(TransportWindow, UPanel)
public:
    static constexpr uint32_t kPanelStyle = 0x1000a000;
    static constexpr const char* kSettingsSection = "TransportWindow";
    static constexpr const char* kVisiblePartsKey = "Visible Parts";
    static constexpr const char* kPartsAttribute = "Parts";
    static constexpr uint32_t kStateMarker = 0x0E29D8BE;
    static constexpr int32_t kSectionCount = 6;
    static constexpr int32_t kLayoutCount = 2;
    static constexpr int32_t kAllSections = 0x3F;
    // All sections: -1 with bits 10 and 11 cleared.
    static constexpr int32_t kInitialParts = int32_t(0xFFFFF3FF);
    // The position display's second field: the position in seconds.
    static constexpr const char* kSecondsName = "secondaryTime";
    // While the transport runs, the position display follows the song position at most
    // this often (a display redrawn on every idle pass costs the program's time for
    // nothing anyone can read).
    static constexpr int32_t kShownIntervalMs = 100;

    // The skin views the panel is built from: the sections left to right, then the compact
    // layouts (what a check of the shipped skin looks up).
    static std::vector<const char*> skinViewNames();
    // The translated menu title of titled section i (0..5) and of layout i (0..1).
    static const char* sectionTitle(int32_t i);
    static const char* layoutTitle(int32_t i);

    TransportWindow() = default;
    explicit TransportWindow(TransportDevice* device);
    ~TransportWindow() override;
    CmObject* clone() const override { return nullptr; }

    TransportDevice* getDevice() const { return device_; }
    int32_t getVisibleParts() const { return visibleParts_; }
    bool isPartVisible(int32_t i) const;
    void setPartVisible(int32_t i, bool on);
    // -1: sections.
    int32_t getLayout() const;
    void setLayout(int32_t i);
    // "Show All": every section.
    void showAll();
    // The whole word, as a store gives it; a different one rebuilds.
    void setVisibleParts(int32_t parts);
    // How many times the contents were built (a test's and the benchmark's count).
    int32_t getRebuildCount() const { return rebuilds_; }

    UView* getTimeControl() const { return timeControl_; }
    UView* getLeftLocatorView() const { return leftLocatorView_; }
    UView* getRightLocatorView() const { return rightLocatorView_; }
    UValue* getCloseValue() const { return closeValue_; }
    // The panel's time fields show the device's times in a domain of their own: the
    // position in bars and beats ("time") and in seconds ("secondaryTime"), followed as
    // the interval allows, and the locators in bars and beats. A time typed into one goes
    // to the device's value (the transport locates, the locators move). Null without a
    // device.
    TTimeValue* getShownTime(const char* name) const;
    TTimeValue* getShownPosition() const { return getShownTime("time"); }
    TTimeValue* getShownSeconds() const { return getShownTime(kSecondsName); }

    void rebuild();
    // Shown where it was (or the default place), moved left and up as far as it must to lie
    // on the desktop whole: the default place centres the main section only.
    bool show() override;

    // UDescriptionClient: counted as the window; "close" and the position display's "time"
    // and "secondaryTime" are the panel's, every other name the device's.
    void retain() override { UPanel::retain(); }
    void release() override { UPanel::release(); }
    CmObject* getObject() override { return this; }
    UValue* getValue(const char* name) override;
    UView* verifyView(UView* view, UIElement* element) override;
    bool handleMessage(FMessage* message) override;
    using UPanel::update;
    void update(CmObject* sender, int32_t hint) override;
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
    // The window's record, the marker and the word. A record with another marker keeps the
    // current choice and still reads. (UWindow's are not virtual: the factory reaches
    // these.)
    bool writeState(FByteStream& stream);
    bool readState(FByteStream& stream);

    // The pop-up menu's choice: a section's tag (1..6), a layout's (11, 12) or Show All's
    // (20); false for any other.
    bool choose(int32_t tag);
    static constexpr int32_t kFirstSectionTag = 1;
    static constexpr int32_t kFirstLayoutTag = 11;
    static constexpr int32_t kShowAllTag = 20;
    // Whether "Show All" is enabled now.
    bool canShowAll() const;

protected:
    // The pop-up menu of sections and layouts at a secondary click no view took, unless
    // option and command are held (then the click is the window's as any other).
    bool popUpContextMenu(UView* view, const UPoint& where) override;

private:
    TransportDevice* device_ = nullptr;
    UValue* closeValue_ = nullptr; // owned
    int32_t visibleParts_ = kInitialParts;
    UView* timeControl_ = nullptr;      // children, not owned
    UView* leftLocatorView_ = nullptr;  // the same
    UView* rightLocatorView_ = nullptr; // the same
    int32_t rebuilds_ = 0;

    // A time field's value over the device's (the window a dependent of the device's).
    struct ShownTime {
        const char* name;
        TTimeValue* source; // the device's, not owned
        TTimeValue* value;  // owned
        bool paced;         // follows at most every kShownIntervalMs while running
    };
    void makeShownTimes();
    // Every field over that source (the paced ones only with `paced`) takes its time.
    void showFrom(const TTimeValue* source, bool pacedOnly, int32_t nowMs);
    void keepOnDesktop();
    void followIdle(bool on);
    std::vector<ShownTime> shownTimes_;
    int32_t lastShownMs_ = 0;
    const TTimeValue* pendingSource_ = nullptr;
    bool idleFollowing_ = false;
};

class TransportWindowFactory : public UWindowFactory {
    LUMETRA_DECLARE_CLASS(TransportWindowFactory, UWindowFactory)
public:
    static constexpr const char* kFactoryId = "TransportWindow";
    static TransportWindowFactory* instance();
    CmObject* clone() const override { return nullptr; }
    const char* getFactoryId() const override { return kFactoryId; }
    bool isFactoryOf(UWindow* window) const override;
    bool acceptsWindow(UWindow* window, CmObject* context) const override;
    // The open panel, else the transport device's new one.
    UWindow* createWindow(CmObject* context) override;
    UWindow* restoreWindowFromStream(FByteStream& stream, CmObject* context) override;
};

// The factory in the window manager's list of factories (a manager made anew learns it
// again), so that the window layouts store and reopen the panel.
void registerTransportWindowFactory();

// The open transport panel of the desktop, or null.
TransportWindow* findTransportWindow();

void registerTransportWindowClasses();
// The device's window maker, the start-up hook "TransportWindow" (the default "Location")
// and the factory.
void installTransportWindow();
// The start-up hook's work, for tests: the default location when none is stored.
void storeDefaultTransportWindowLocation();

} // namespace lumetra
