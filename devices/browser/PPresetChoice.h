#pragma once
// The preset box of a track's inspector: shows the name of the preset that the track's
// device uses and, on a click, offers the device's presets as a pop-up menu when there are
// few, or as a browser panel with a filter when there are many (or several devices).

#include <cstdint>

#include "ui/controls/UValueBox.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {

class MTrack;
class MTrackEvent;
class PDeviceNode;
class PPresetBank;
class PPresetChoiceInformer;
class UMenu;
class UPopupWindow;

class PPresetChoice : public UValueBox {
    LUMETRA_DECLARE_CLASS(PPresetChoice, UValueBox)
public:
    static constexpr uint32_t kStyleBits = 0x4040;
    // The largest bank that is offered as a menu.
    static constexpr int32_t kMenuPresetLimit = 30;
    static constexpr int32_t kPanelWidth = 230;
    static constexpr int32_t kHeaderHeight = 18;
    static constexpr int32_t kFilterLabelWidth = 70;
    static constexpr int32_t kTreeTop = 19;

    PPresetChoice();
    PPresetChoice(const URect& frame, uint32_t style, MTrackEvent* track);
    PPresetChoice(const PPresetChoice&) = delete;
    PPresetChoice& operator=(const PPresetChoice&) = delete;
    ~PPresetChoice() override;

    MTrackEvent* getTrackEvent() const { return track_; }
    // Binds the box to the preset choice of the track's first preset target, or to an
    // empty text when that device has none.
    void attachPresetChoice();
    bool onMouseDown(const UPoint& where) override;
    void update(CmObject* sender, int32_t hint) override;
    using UValueBox::update;

    // What a click offers.
    enum class Offer { none, menu, panel };
    Offer chooseOffer() const;
    // The preset menu of a bank: sub-banks as submenus (kept only with items), then its
    // presets, tagged from 1 in walk order; the current preset is checked and its index
    // in the top menu (-1 when it lies in a submenu or is absent) goes to `marked`.
    static UMenu* buildPresetMenu(PPresetBank* bank, int32_t current, int32_t& marked);
    // The overall index of the preset the tag stands for; -1 when none does.
    static int32_t presetIndexForTag(PPresetBank* bank, int32_t tag);
    // The panel's rect for an anchor (the box's bottom-left corner, global) on a desktop.
    static URect panelRect(const UPoint& anchor, const URect& desktop);
    // Opens the panel (the caller holds no reference); null when the box has no device.
    UPopupWindow* openPanel();
    // The latest panel's informer (null before the first).
    PPresetChoiceInformer* getPanelInformer() const { return panelInformer_; }

private:
    MTrack* getTrackConnection() const;
    PDeviceNode* getDevice() const;
    UPoint anchor() const;
    void popUpMenu(PDeviceNode* device, PPresetBank* bank);

    MTrackEvent* track_ = nullptr; // not counted
    PPresetChoiceInformer* panelInformer_ = nullptr; // counted
};

class UBitmap;
// The skin's background of the panel's header, as the start-up hook found it; null when
// the skin has none (the panel then has no header). Tests set one of their own.
UBitmap* presetPanelHeaderBitmap();
void setPresetPanelHeaderBitmap(UBitmap* bitmap);
void registerPresetChoiceControlClasses();

} // namespace lumetra
