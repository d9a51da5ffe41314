#pragma once
// PAFxProcess: a ZOV 2 effect plug-in run over a range of a clip as an offline process. The
// process opens its own instance of the plug-in through the plug-in manager (never one of
// the mixer's), shows the plug-in's editor in the process dialog beside the mix, tail and
// crossfade options, and renders the range through the plug-in block by block: one plane
// per channel, latency compensated, with the plug-in's variable-I/O processing when it
// offers it. The plug-in's current program travels with the process, in its settings
// section ("program") and in its archive form, so that a redo or the processing history
// runs it with the same settings.
//
// The GModel name is the name the plug-in is looked up under; getName and setName answer
// and set the name shown for it.

#include "audio/processing/PAudioProcess.h"
#include "foundation/text/CmStr.h"

#include <cstdint>

namespace lumetra {

class ANEffect;
class FDefaults;
class FMemoryStream;
class UView;

class PAFxProcess : public PAudioProcess {
    LUMETRA_DECLARE_CLASS(PAFxProcess, PAudioProcess)
public:
    static constexpr int16_t kClassVersion = 1;
    // Mix controls, tail, crossfades, the stored bit; separate wet and dry.
    static constexpr int32_t kOptions = 29;
    // The kind of plug-ins reached through the other platform's wrapper.
    static constexpr uint32_t kWrapperKind = 0x3000000;
    static constexpr const char* kProgramEntry = "program";

    // For the class registry: no plug-in, no settings read.
    PAFxProcess();
    // Loads the plug-in of that name and the settings kept under its shown name.
    explicit PAFxProcess(const char* name);
    // Names, options, mix and block size; the copy opens an instance of its own (never the
    // original's, which the original closes) and takes the original's current program.
    PAFxProcess(const PAFxProcess& other);
    ~PAFxProcess() override;
    CmObject* clone() const override { return new PAFxProcess(*this); }

    // Looks up and opens the plug-in named by the GModel name; false (no effect) when the
    // manager does not list it, it cannot be opened or it has no input.
    bool loadEffect();
    // Block size := the engine's; whether an effect is loaded and a source is set.
    bool isReady();
    ANEffect* getEffect() const { return effect_; }
    // The GModel name: the name the plug-in is looked up under.
    const char* getPlugInName() const;
    int32_t getBlockSize() const { return blockSize_; }
    void setBlockSize(int32_t frames) { blockSize_ = frames; }

    // A wrapped plug-in ("Direct X/<name>") is available when the manager lists it as
    // available; any other name answers true.
    static bool isPlugInAvailable(const char* name);
    // Reading a process then leaves its plug-in unloaded (the folder clean-up reads many).
    static void setSkipLoadOnRead(bool skip);
    static bool getSkipLoadOnRead();
    // Every plug-in the manager lists gets a settings section with the default options when
    // its section is empty (the start-up hook "PAFxProcess").
    static bool initPlugInSettings();

    // The shown name.
    void setName(const char* name) override;
    const CmStr& getName() const override { return displayName_; }

    // Rate and block size sent, inputs and outputs connected, the instance switched on,
    // and the plug-in's editor as the setup when an editor factory is installed.
    PAudioSetup* createSetup() override;
    // The editor pane of the current setup (not owned), or null.
    UView* getSetupView() const { return setupView_; }
    void rememberSettings() override;
    virtual void loadSettings();
    bool beginProcessing() override;
    bool finishProcessing() override;
    bool render(AudioAccessor& source, AudioAccessor* destination) override;

    // "Update Parameter" reaches the setup view through the messenger, one pending at most.
    bool handleMessage(FMessage* message) override;
    // Forwarded to the setup view, which follows the plug-in's parameters.
    void update(CmObject* sender, int32_t hint) override;

    // The process's form, then (version 1) the program as int32 size and bytes.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;

private:
    friend class PAFxSetup;

    // The settings section of the shown name, made when missing.
    FDefaults* settingsSection() const;
    // Channel bits and counts set up, the plug-in switched on; false without a record.
    bool connect();
    void closeEffect();
    // The plug-in's current program as a program file (null when it cannot be written).
    FMemoryStream* writeProgram() const;
    bool readProgram(FMemoryStream& program);
    void forgetSetupView(UView* view);

    ANEffect* effect_ = nullptr; // owned: closed through the manager
    UView* setupView_ = nullptr; // not owned
    CmStr displayName_;
    int32_t blockSize_ = 2;
    bool switchedOn_ = false;
};

void registerAFxProcessClasses();

} // namespace lumetra
