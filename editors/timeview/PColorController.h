#pragma once
// The event colours. PColorController owns the program-wide defaults: the default set of 16
// event colours kept in the settings section "PColorController" and the palette of
// standard colours the colour setup dialog offers; it gives each project a set of its own,
// kept as the project root's 'EvCo' attribute. PColorMenuController builds the "Colorize"
// menu of such a set for the editors' tool bars and turns a choice into the "Color" actions
// the edit actions carry out.

#include <cstdint>
#include <string>

#include "foundation/object/FShared.h"
#include "ui/controls/UDescriptionClient.h"

namespace lumetra {

class FMessage;
class MEvent;
class UColorSet;
class UMenu;
class UMenuValue;

class PColorController : public CmObject {
    LUMETRA_DECLARE_CLASS(PColorController, CmObject)
public:
    // The project attribute: "EvCo", the first character in the lowest byte.
    static constexpr uint32_t kEventColorsId = 0x6F437645;
    static constexpr int32_t kDefaultCount = 16;
    static constexpr int32_t kStandardCount = 30;
    static constexpr const char* kSection = "PColorController";
    static constexpr const char* kEntry = "Event Colors";

    PColorController() = default;
    PColorController(const PColorController&) = delete;
    ~PColorController() override;
    CmObject* clone() const override { return nullptr; }

    // The program-wide instance, made by the start-up hook (or on first use) and released
    // by the shut-down hook.
    static PColorController& instance();
    // The owner's own set. An owner without one gets a copy of the default set of the
    // settings (stored there first when missing) as its attribute: a change made through
    // one project's set never reaches another project or the defaults.
    static UColorSet* getEventColors(MEvent* owner);
    // The default set of the settings section, made and stored when missing.
    static UColorSet* getDefaultEventColors();
    // "Event Colors": the 16 colours "Color 1" .. "Color 16", their defaults the same. One
    // reference for the caller.
    static UColorSet* createDefaultSet();
    // "Standard Colors" (fixed size), the 30 colours of the setup dialog's palette.
    UColorSet* getStandardColors();

    static bool startup();
    static bool shutdown();

private:
    UColorSet* standard_ = nullptr;
};

class PColorMenuController : public FShared, public UDescriptionClient {
    LUMETRA_DECLARE_CLASS(PColorMenuController, FShared)
public:
    static constexpr int32_t kSelectColorsTag = 2088;
    static constexpr int32_t kDefaultColorTag = 2089;
    static constexpr int32_t kFirstColorTag = 2090;
    static constexpr int32_t kIconSize = 15;

    // Retains the set and follows its changes.
    explicit PColorMenuController(UColorSet* target = nullptr);
    PColorMenuController(const PColorMenuController&) = delete;
    ~PColorMenuController() override;
    CmObject* clone() const override { return nullptr; }

    UColorSet* getTarget() const { return target_; }
    UMenuValue* getMenuValue() const { return menuValue_; }
    // The title a colour is shown under: a name "Color", "Couleur" or "Farbe" with a number
    // from 1 to 16 becomes the translated "Color" and that number; others stay.
    static void getColorTitle(const char* name, std::string& title);

    // "colorMenu": the menu value over a new "Colorize" menu, made on first request.
    UValue* getValue(const char* name) override;
    CmObject* getObject() override { return this; }
    void retain() override { FShared::retain(); }
    void release() override { FShared::release(); }
    // A change of the target refills the menu while it exists.
    void update(CmObject* sender, int32_t hint) override;
    // Menu choices (1002 with "Tag"): a colour or the default colour performs "Color" /
    // "Apply", "Select Colors..." runs the colour setup dialog ("Color" / "Setup Changed"
    // when confirmed).
    bool handleMessage(FMessage* message) override;

private:
    void fillMenu(UMenu& menu) const;

    UColorSet* target_ = nullptr;
    UMenuValue* menuValue_ = nullptr;
};

void registerColorControllerClasses();
void registerColorControllerHooks();

} // namespace lumetra
