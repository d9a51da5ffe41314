#pragma once
// An external MIDI module in an effect slot: a component of "Midi Module Class" that
// answers the MIDI module interface, wrapped as a timed effect. The wrapper forwards the
// slot's events, the player's windows and the transport's calls to the module, gives it a
// host context, maps its parameters onto the channel's automation and stores its state
// with the project. Every wrapper shares one studio device, "MIDI Plug-In Device", through
// whose "MIDI Plug-Ins Port" a module may send straight to a port of the user's choice.
//
// Module calls come from the MIDI thread's step, or from the main thread while no step
// can run (binding, persistence, the editor); the editor's scheduling goes through the
// host context's rings, so no lock is taken around a module call.

#include "devices/midi/PMidiDevice.h"
#include "midi/effects/PEffectPresets.h"
#include "midi/effects/PMidiEffect.h"
#include "midi/effects/PMidiEffectPluginHost.h"
#include "midi/effects/plugins/MidiModuleInterface.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lumetra {

class FAttributes;
class FClassFilter;
class UPlugParameterList;
class UPlugValueInterface;
class UPlugValueOwner;

// The one device all wrappers share; it lives while a wrapper holds it.
class PMidiPlugDevice : public PMidiDevice {
    LUMETRA_DECLARE_CLASS(PMidiPlugDevice, PMidiDevice)
public:
    static constexpr const char* kDeviceName = "MIDI Plug-In Device";
    static constexpr const char* kPortName = "MIDI Plug-Ins Port";

    PMidiPlugDevice();
    ~PMidiPlugDevice() override;
    CmObject* clone() const override { return nullptr; }

    // The shared device, or none while no wrapper exists.
    static PMidiPlugDevice* getShared();
    // A wrapper's hold: the first makes the device and adds it to the studio.
    static PMidiPlugDevice* acquire();
    // The last hold let go while only the studio holds the device removes it there.
    static void relinquish();
    PMidiOutput* getPlugPort() const { return port_; }

private:
    PMidiOutput* port_ = nullptr; // owned by the device
};

class PMidiEffectPlugin : public PMidiEffect, private PPresetDataSource {
    LUMETRA_DECLARE_CLASS(PMidiEffectPlugin, PMidiEffect)
public:
    // The timer's interval while bound, in ticks.
    static constexpr double kTimerTicks = 15.0;
    // Parameter names are read into buffers of this size.
    static constexpr int32_t kNameSize = 128;

    PMidiEffectPlugin();
    ~PMidiEffectPlugin() override;

    // Takes the module interface of the component and initializes it with a host context;
    // false (nothing kept) when the component has none or the module refuses.
    bool attach(CmObject* component);
    bool isAttached() const { return module_ != nullptr; }
    PMidiModuleInterface* getModule() const { return module_; }
    PMidiEffectPluginHost* getHostContext() const { return hostContext_; }

    // ---- The effect's operations
    void bind(PMidiEffectHost* host, int32_t index, bool isInsert, bool isSend) override;
    void advance(const PMidiPlayerState& state) override;
    // Bypass, live input and the rest alike go to processEvent.
    void handleMidiEvent(int32_t inputIndex, PMidiEvent* event) override;
    bool processEvent(PEvent* event) override;
    bool processLiveEvent(PEvent* event) override { return processEvent(event); }
    bool ignoresEvent(PEvent*) override { return false; }
    // Bit 0 of the module's getInfo flags, and bit 1.
    bool hasInspector() const override;
    bool hasEditor() const override;
    UView* openEditor(int32_t mode, const char* title) override;
    // The editor's windows close too.
    bool closeEditors() override;
    void onTimer(int32_t id) override;
    int32_t processRange(double fromTicks, double toTicks, int32_t flag) override;
    void onLocated(const TBarPosition& signature) override;
    void onCycleJump(double leftTicks, double lengthTicks, const TBarPosition& signature) override;
    bool onStopped() override;
    bool onStarted() override;
    // The module's parameter changes recorded on a MIDI thread go to automation.
    void onIdle() override;
    // Seconds: the interval in ticks at the effect's tempo (refreshed while stopped).
    double getTimerIntervalSeconds();
    void setTimerTicks(double ticks) { setTimerInterval(ticks); }
    bool applyParamEvent(const PParamEvent& event) override;
    bool setParameterFromEvent(const PParamEvent& event) override;

    // ---- Parameters through the module's parameter interfaces
    int32_t getParameterCount() override;
    bool getParameterName(int32_t tag, CmStr& text) override;
    bool getEffectParameterName(int32_t tag, CmStr& text) const override;
    // The module's value object of that parameter name; none without.
    UPlugValueInterface* findModuleValue(const char* name) const;

    // ---- State
    bool saveSnapshot(FAttributes& attributes) override;
    bool loadSnapshot(FAttributes& attributes) override;
    // A new record holding the snapshot (one reference for the caller).
    FAttributes* saveState();
    // An "FAttributes" object: its snapshot loaded.
    bool loadState(CmObject* object);
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // "Preset": the list of the module's presets in the pool's file-backed list named by the
    // module (made on first use), each the module's snapshot; other names none. Not
    // retained for the caller.
    CmObject* findValue(const char* name);
    // The classes a stored snapshot read from a preset may make.
    static const FClassFilter& snapshotClassFilter();
    // The preset list's name: the module's name made fit for a folder name.
    std::string presetListName() const;
    // The preset control for an element "Preset"; for an element of the module's views
    // named "host." and a template of the program's skin, that template's view (through the
    // installed maker); none for other elements.
    UView* createCustomView(UIElement* element, UIDescription* description) override;
    // The controller of a "host." view: the wrapper's value of that name (answering it for
    // every control) when the text names one, else the wrapper itself. Kept by the wrapper.
    UDescriptionClient* getHostViewController(const char* controllerText);
    // Builds a module view element's "host." template (the skin layer installs it).
    using HostViewMaker = UView* (*)(PMidiEffectPlugin& plugin, UIElement* element);
    static void setHostViewMaker(HostViewMaker maker);

    // What the module may ask of its wrapper through the host context. An event scheduled
    // while the module handles a played event goes to that event's cycle pass.
    void scheduleFromModule(PEvent* event);
    void sendFromModule(PEvent* event) { passOn(event); }
    void recordModuleChange(UValue* value, double time) { parameterEdited(value, time); }

    // The editor: the skin layer installs the maker of the module's views ("editor" in a
    // window, "inspector" embedded); without one none opens.
    using EditorMaker = UView* (*)(PMidiEffectPlugin* plugin, int32_t mode, const char* title);
    static void setEditorMaker(EditorMaker maker);

private:
    int32_t moduleFlags() const;
    UPlugParameterList* parameterList() const;
    UPlugValueOwner* valueOwner() const;
    PMidiModuleChunkInterface* chunk() const;
    void releaseModule();
    // A preset: the snapshot's record in a binary archive on a memory stream.
    FMemoryStream* createPresetData() const override;
    bool applyPresetData(CmObject* object) override;

    PMidiModuleInterface* module_ = nullptr;      // one reference
    CmObject* component_ = nullptr;               // one reference
    PMidiEffectPluginHost* hostContext_ = nullptr; // owned
    UPlugParameterList* parameters_ = nullptr;    // one reference, none without
    UPlugValueOwner* values_ = nullptr;           // one reference, none without
    PMidiModuleChunkInterface* chunk_ = nullptr;  // one reference, none without
    // While the module handles a played event: the player's offset and pass of its cycle
    // pass (the player makes a pass's events before the effect has wrapped into it).
    double eventOffset_ = -1.0;
    int32_t eventPass_ = 0;
    std::string presetName_;               // what the preset object names its list by
    std::unique_ptr<PEffectPreset> preset_; // made on the first request
    class ValueController;
    std::vector<std::unique_ptr<ValueController>> valueControllers_;
};

// The folders MIDI modules are looked for in: those of LUMETRA_MIDI_MODULE_PATH (a colon
// list) when it is set, else the build tree's "midi-modules" beside the program or up to
// three folders above it, then $XDG_DATA_HOME/Lumetra/MidiModules.
std::vector<std::string> midiModuleFolders();
// Adds them to the component scanner's further folders (the start-up hook "MModulBase").
void addMidiModuleFolders();

// The component a slot's menu created, wrapped when it is a MIDI module rather than an
// effect of the program's own (one reference for the caller); none otherwise.
PMidiEffectBase* wrapMidiModule(CmObject* component);

void registerMidiEffectPluginClasses();

} // namespace lumetra
