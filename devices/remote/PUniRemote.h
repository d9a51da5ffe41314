#pragma once
// The generic remote: a studio device that lets any MIDI control surface drive device
// parameters and commands. Its control map names the surface's controls and their
// messages; its banks say what each control drives, one bank current at a time. An
// incoming message is matched to a control and either moves a device's parameter value or
// runs a command; a bound value that changes for any other reason is sent back, so motor
// faders and lights follow. Values change only on the main thread: the MIDI thread only
// queues (the MIDI remote base).

#include "devices/midi/PRemote.h"
#include "foundation/containers/ValueArray.h"
#include "persistence/files/FPath.h"
#include "ui/controls/UValue.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace lumetra {

class PUniRemote;
class PUniRemoteBank;
class PUniRemoteControlEntry;
class PUniRemoteControlMap;
class PPanelMaker;
class UPoint;
class UWindow;

// The number of the current bank; its text is that bank's name.
class PUniBankValue : public UIntValue {
    LUMETRA_DECLARE_CLASS(PUniBankValue, UIntValue)
public:
    explicit PUniBankValue(PUniRemote* remote = nullptr) : UIntValue(0, 0), remote(remote) {}
    CmObject* clone() const override { return clonesAs("PUniBankValue") ? new PUniBankValue(*this) : nullptr; }
    void getString(CmStr& text) const override;

    PUniRemote* remote = nullptr; // not owned
};

class PUniRemote : public PMidiRemote {
    LUMETRA_DECLARE_CLASS(PUniRemote, PMidiRemote)
public:
    static constexpr const char* kDeviceClass = "Generic Remote";
    static constexpr const char* kSettingsSection = "Generic Remote";
    static constexpr int32_t kBankTag = 1024;
    // At most this many controls are bound; the map itself has no limit.
    static constexpr int32_t kMaxBoundControls = 512;
    static constexpr uint32_t kForceSend = 0xFFFFFFFF;
    // The transport's parameters the remote watches and drives.
    static constexpr int32_t kTransportStopTag = 4018;
    static constexpr int32_t kTransportPositionTag = 4025;
    static constexpr int32_t kTransportDisplayTag = 4026;
    static constexpr int32_t kSelectedChannelTag = 4000;
    static constexpr int32_t kJogSettleMs = 150;

    explicit PUniRemote(const char* name = kDeviceClass);
    PUniRemote(const PUniRemote&) = delete;
    ~PUniRemote() override;
    // A remote owns its map and banks: a copy would share and free them twice.
    CmObject* clone() const override { return nullptr; }

    // The remote made last, while it exists.
    static PUniRemote* current();
    // The remote's views are made above the devices: the views' library installs its maker,
    // which answers null for a kind it does not make.
    static constexpr int32_t kControlListKind = 2000;
    static constexpr int32_t kBankListKind = 2001;
    using ViewMaker = UView* (*)(PUniRemote* remote, int32_t kind);
    static void setViewMaker(ViewMaker maker);
    // The maker's view; where it makes none, the remote's page as every remote has it.
    // Kind 0, the status window, is made once and kept while it is open.
    UView* createView(int32_t kind) override;
    static constexpr int32_t kStatusWindowKind = 0;
    // Where the status and the setup window open, for every remote; saved with the settings.
    static UPoint& statusWindowLocation();
    static UPoint& setupWindowLocation();
    UWindow* getStatusWindow() const { return statusWindow_; }
    UWindow* getSetupWindow() const { return setupWindow_; }
    // Followed until it goes, and closed with the remote.
    void setSetupWindow(UWindow* window);
    // Milliseconds for the jog's settling time; none restores the steady clock.
    using Clock = int32_t (*)();
    static void setClock(Clock clock);

    virtual UValue* resolveValue(int32_t tag, int32_t deviceIndex, int32_t channel);
    // The node a value entry addresses: a channel by number (shifted), the device itself
    // (-1) or its selected channel (-2).
    PDeviceNode* resolveNode(int32_t deviceIndex, int32_t channel) const;
    virtual bool isGenericRemote() const;
    virtual void sendControl(PUniRemoteControlEntry* control, int32_t index, uint32_t value);
    virtual void showText(PUniRemoteControlEntry*, int32_t, const char*) {}
    virtual void showValue(PUniRemoteControlEntry* control, int32_t index, UValue* value);
    // Fits a text into a display width: see the source for the rules.
    static void formatText(std::string& destination, const char* text, int32_t width, int32_t alignment);
    virtual bool parseEvent(const PMidiEvent& event, int32_t& index, uint32_t& value);
    virtual void handleControl(int32_t index, uint32_t value);
    virtual bool sendFeedback(int32_t index, UValue* value);
    // Takes a reference; no bank makes a new empty one on the current map.
    virtual bool addBank(PUniRemoteBank* bank);
    virtual bool removeBank(int32_t index);
    virtual void nextBank();
    virtual void previousBank();
    virtual void selectBank(int32_t index);
    virtual bool selectLayer(const char* name);
    virtual void shiftChannels(int32_t delta);

    PUniRemoteControlMap* getControlMap() const { return controlMap_; }
    PUniRemoteBank* getCurrentBank() const { return currentBank_; }
    int32_t getBankCount() const { return banks_.getCount(); }
    PUniRemoteBank* getBank(int32_t index) const;
    CmStr getBankName(int32_t index) const;
    int32_t findBank(const char* name) const;
    void selectBankByName(const char* name);
    PDevice* getDevice(int32_t deviceIndex) const;
    PDeviceNode* getSelectedChannel(int32_t deviceIndex) const;
    UValue* valueForControl(const char* controlName) const;
    UValue* getBoundValue(int32_t index) const;
    uint32_t getSentValue(int32_t index) const;
    bool getLastMessage(uint8_t& status, uint8_t& channel, uint16_t& address, uint32_t& flags) const;
    UIntValue& getChannelShift() { return channelShift_; }
    PUniBankValue* getBankValue() const { return bankValue_; }
    const FNPath& getDescriptionPath() const { return descriptionPath_; }

    void endEdit(int32_t index);
    void unbindControl(int32_t index);
    void unbindAll();
    void refreshFeedback();

    // The description file: see PUniRemoteDescription.cpp.
    bool writeDescription(const FNPath& path);
    // A read that fails leaves the remote as it was; `why` says what failed.
    bool readDescription(const FNPath& path, std::string* why = nullptr);
    // The same from bytes held in memory (the reader's own entry).
    bool readDescriptionText(std::string_view text, std::string* why = nullptr);
    std::string describe() const;
    // The archive form ("grmt"): the control map's archive form, the number of banks and
    // each bank's, nothing after them; big-endian. Empty when the remote has no map.
    std::string archiveForm() const;
    bool writeArchiveDescription(const FNPath& path);
    // As the description's readers: bounded, and a failed read leaves the remote as it was.
    bool readArchiveDescription(const FNPath& path, std::string* why = nullptr);
    bool readArchiveForm(std::string_view bytes, std::string* why = nullptr);

    // The first activation builds the standard map and four mixer banks.
    void buildDefaultMap();

    void update(CmObject* sender, int32_t hint) override;
    bool handleMessage(FMessage* message) override;
    bool read(FArchive&) override { return true; }
    bool write(FArchive&) override { return true; }
    UValue* queryParameterKind5(int32_t tag) override;
    bool activatePorts() override;
    bool deactivatePorts(bool flag) override;
    bool reset(bool flag) override;
    virtual void resetBanks();
    void saveSettings() override;
    void processMidiEvent(PMidiEvent* event) override;
    void releaseTouchedValues() override { endEdits(); }
    void endEdits();

protected:
    // For a surface remote with a fixed map of its own: the map is taken over.
    void setControlMap(PUniRemoteControlMap* map);
    // The category of the actions the remote answers ("Remote" for the generic one).
    void setActionCategory(const char* category) { actionCategory_ = category ? category : ""; }
    const CmStr& getActionCategory() const { return actionCategory_; }
    // The next feedback of the control is sent whatever was sent before.
    void forgetSentValue(int32_t index);

private:
    struct ChannelParse {
        int16_t paramKind = 0;
        int16_t pendingNumber = -1;
        uint32_t pendingValue = 0;
    };

    void bindValues();
    void rebindSelectedChannels();
    void bindControl(int32_t index, UValue* value);
    // Each object once in the dependency table, however many slots hold it.
    void watch(CmObject* object);
    void unwatch(CmObject* object);
    void watchValue(UValue* value);
    void unwatchValueIfUnused(UValue* value);
    void finishJog();
    void jog(UValue* position, int32_t steps, uint32_t entryFlags);
    bool handleAction(FMessage* message);
    void clearDevices();
    void replaceDescription(PUniRemoteControlMap* map, ValueArray<PUniRemoteBank*>& banks);

    PUniRemoteControlMap* controlMap_ = nullptr; // owned
    PUniRemoteBank* currentBank_ = nullptr;      // one of banks_
    UIntValue channelShift_{0, 0};
    CmStr actionCategory_{"Remote"};
    UValue* stopValue_ = nullptr;     // watched
    UValue* positionValue_ = nullptr; // watched
    int32_t lastJogTime_ = 0;
    mutable ValueArray<PDevice*> devices_{8, 8};             // watched
    mutable ValueArray<UValue*> selectedChannelValues_{8, 8}; // watched
    mutable ValueArray<PUniRemoteBank*> banks_{8, 8};         // owned, watched
    PUniBankValue* bankValue_ = nullptr;              // owned
    uint8_t lastStatus_ = 0xFF;
    uint8_t lastChannel_ = 0;
    uint16_t lastAddress_ = 0;
    uint32_t lastFlags_ = 0;
    std::array<ChannelParse, 16> parse_{};
    std::array<UValue*, kMaxBoundControls> boundValues_{}; // watched
    std::array<uint32_t, kMaxBoundControls> sentValues_{};
    int32_t boundLimit_ = 0; // no slot at or above it holds a value
    FNPath descriptionPath_;
    std::vector<CmObject*> watched_;
    // The studio's panel of the remote's name: its status window.
    static UView* openStatusPanel(int32_t cookie, PPanelMaker* maker, bool show);
    void closeWindows();
    bool activated_ = false;
    UWindow* statusWindow_ = nullptr; // followed, not counted
    UWindow* setupWindow_ = nullptr;  // followed, not counted
    bool commandTarget_ = false;
};

void registerUniRemoteClasses();
void registerUniRemoteHooks();

} // namespace lumetra
