/*
 * Runs an external effect plug-in as an offline audio process. loadEffect() turns the model name
 * into an instance through AFxManager, and closeEffect() is the one place that gives an opened
 * instance up again. Around a run, beginProcessing() sends rate and block size and switches the
 * plug-in on through connect(), and finishProcessing() switches it off; switchedOn_ keeps these
 * calls paired, also when createSetup() has already switched it on for the dialog. The plug-in's
 * program travels as a memory stream, and the same two helpers serve copying, the remembered
 * settings and the archive.
 */
#include "audio/processing/plugin/PAFxProcess.h"

#include "audio/clips/PAudioClip.h"
#include "audio/processing/PAudioSetup.h"
#include "devices/audio/AEngineInterface.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FAutoRelease.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/UTranslator.h"
#include "persistence/streams/FMemoryStream.h"
#include "platform/dialogs/Alerts.h"
#include "ui/windows/UView.h"
#include "zovhost/plugins/AFxManager.h"
#include "zovhost/plugins/ANEffect.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace lumetra {

namespace {

// Shared by all processes. While set, read() opens no plug-in but still takes the stored program
// off the archive.
bool skipLoadOnRead = false;

constexpr const char* kWrapperPrefix = "Direct X/";

void note(const std::string& message)
{
    dialogs::AlertRequest request;
    request.kind = dialogs::AlertKind::note;
    request.message = message;
    request.buttons = {tr("OK")};
    dialogs::alertBackend().run(request);
}

// Replaces the first %s by plain substitution, so percent signs inside a plug-in name have no
// effect. A translation without %s is returned as it is.
std::string formatName(const char* format, const std::string& name)
{
    const std::string text = tr(format);
    const size_t at = text.find("%s");
    return at == std::string::npos ? text : text.substr(0, at) + name + text.substr(at + 2);
}

int32_t engineBlockSize()
{
    const int32_t size = AEngineInterface::instance()->engineGetBlockSize();
    return size > 0 ? size : 1024;
}

double engineSampleRate()
{
    const double rate = AEngineInterface::instance()->engineGetSampleRate();
    return rate > 0.0 ? rate : 44100.0;
}

} // namespace

// The setup the process dialog shows: the plug-in's editor pane when an editor factory is
// installed, no controls of its own (the dialog adds the mix, tail and crossfade options).
class PAFxSetup : public PAudioSetup {
public:
    // The setup keeps a bare pointer to the process and calls it from the destructor, so the
    // process has to outlive it.
    PAFxSetup(PAFxProcess* process, UView* pane) : process_(process), pane_(pane) {}
    ~PAFxSetup() override
    {
        // No "Update Parameter" may reach a pane that is gone.
        if (FMessenger* messenger = pane_ ? FMessenger::getMessenger() : nullptr)
            messenger->cancelPosted(pane_, nullptr);
        if (pane_ && process_->effect_)
            process_->effect_->closeEditorWindow();
        // Passing the pane lets the process compare it first: a pane opened by a later
        // createSetup() stays registered.
        process_->forgetSetupView(pane_);
    }
    std::vector<std::string> getControlNames() const override { return {}; }
    bool hasControl(std::string_view) const override { return false; }
    double getValue(std::string_view) const override { return 0.0; }
    void setValue(std::string_view, double) override {}
    bool isPluginEditor() const override { return pane_ != nullptr; }

private:
    PAFxProcess* process_;
    UView* pane_;
};

PAFxProcess::PAFxProcess() { setOptions(kOptions); }

PAFxProcess::PAFxProcess(const char* name)
{
    displayName_ = name ? name : "";
    GModel::setName(name ? name : "");
    // The order matters: loadEffect() settles displayName_, which names the section loadSettings()
    // reads, and the stored program needs an open effect to go into.
    loadEffect();
    setOptions(kOptions);
    loadSettings();
    // isReady() replaces this with the engine's block size, so it belongs before
    // beginProcessing(), which sends any positive blockSize_ to a plug-in that is still off.
    blockSize_ = 2;
}

PAFxProcess::PAFxProcess(const PAFxProcess& other)
    : PAudioProcess(other), displayName_(other.displayName_), blockSize_(other.blockSize_)
{
    // Each process closes its own instance: the copy opens another and takes the
    // original's program into it.
    if (!other.effect_)
        return;
    // loadEffect() overwrites displayName_ with the manager's name, so a name given through
    // setName() is put back afterwards.
    const CmStr shown = displayName_;
    if (loadEffect()) {
        FMemoryStream* program = other.writeProgram();
        if (program) {
            program->rewind();
            readProgram(*program);
            program->release();
        }
    }
    displayName_ = shown;
}

PAFxProcess::~PAFxProcess() { closeEffect(); }

void PAFxProcess::closeEffect()
{
    if (!effect_)
        return;
    ANEffect* effect = effect_;
    // Both members are cleared before the plug-in is called, so anything that comes back into this
    // process during the shutdown finds neither effect nor pane.
    effect_ = nullptr;
    setupView_ = nullptr;
    if (switchedOn_)
        effect->dispatch(effMainsChanged, 0, 0, nullptr, 0.0f);
    switchedOn_ = false;
    effect->closeEditorWindow();
    effect->owner = nullptr;
    if (AFxManager* manager = AFxManager::get()) {
        manager->deleteEffect(effect);
        return;
    }
    // The manager went first (at exit): the instance is this process's alone.
    effect->close();
    delete effect;
}

const char* PAFxProcess::getPlugInName() const { return GModel::getName().text(); }

// Changes the shown name only. The model name stays the reference loadEffect() looks up, but the
// settings section follows the shown name.
void PAFxProcess::setName(const char* name) { displayName_ = name ? name : ""; }

// On failure effect_ stays null, because the previous instance is closed first and the new one is
// stored only after all checks. An unlisted plug-in fails silently; one that is listed but can't
// be used raises a note.
bool PAFxProcess::loadEffect()
{
    closeEffect();
    const std::string name = GModel::getName().text();
    if (name.empty() || !AFxManager::instance())
        return false;
    AFxManager* manager = AFxManager::get();
    // Only a plug-in the manager lists (examined in the scanner) is ever opened: a project
    // file names plug-ins, it never decides which code is loaded.
    std::string shown;
    const int32_t index = manager->findPlugInByReference(name, &shown, -1);
    if (index < 0)
        return false;
    const AFxEntry* entry = manager->getPlugInEntry(index);
    // A wrapped plug-in shown as "Echo" becomes "DirectX-Echo"; without a shown name the reference
    // itself is used.
    if (!shown.empty())
        displayName_ = ((entry && entry->kind == kWrapperKind) ? "DirectX-" + shown : shown).c_str();
    else
        displayName_ = name.c_str();

    ANEffect* effect = manager->newEffect(index);
    if (!effect || !effect->getRecord()) {
        if (effect)
            manager->deleteEffect(effect);
        if (!displayName_.isEmpty())
            note(formatName("Sorry, but the plug-in %s could not be installed.", displayName_.text()));
        return false;
    }
    effect->setInstanceName(name);
    effect->setKind(kOfflineEffectKind);
    if (effect->getNumInputs() < 1) {
        manager->deleteEffect(effect);
        note(formatName("Sorry, but the plug-in %s must have at least 1 input!", shown.empty() ? name : shown));
        return false;
    }
    effect_ = effect;
    // The owner is set before open(), so it is already in place for whatever the plug-in does
    // while opening.
    effect_->owner = this;
    effect_->open();
    return true;
}

// More than a query: it also refreshes blockSize_ from the engine. Ready means both a plug-in and
// a source clip.
bool PAFxProcess::isReady()
{
    blockSize_ = engineBlockSize();
    return effect_ && source_;
}

// Only wrapped plug-ins are looked up; null and other names count as available. "Direct X/Echo" is
// searched as "Echo" among entries of the wrapper kind.
bool PAFxProcess::isPlugInAvailable(const char* name)
{
    if (!name)
        return true;
    // The prefix is only looked at when the name is long enough to hold it.
    const size_t length = std::strlen(name);
    if (length < 9 || std::strncmp(name, kWrapperPrefix, 8) != 0)
        return true;
    if (!AFxManager::instance())
        return false;
    AFxManager* manager = AFxManager::get();
    const int32_t index = manager->findPlugIn(name + 9, int32_t(kWrapperKind));
    const AFxEntry* entry = index >= 0 ? manager->getPlugInEntry(index) : nullptr;
    return entry && entry->available != 0;
}

void PAFxProcess::setSkipLoadOnRead(bool skip) { skipLoadOnRead = skip; }

bool PAFxProcess::getSkipLoadOnRead() { return skipLoadOnRead; }

bool PAFxProcess::initPlugInSettings()
{
    AFxManager* manager = AFxManager::get();
    if (!manager)
        return true;
    for (const AFxEntry* entry = manager->getList(); entry; entry = entry->next) {
        if (entry->listed == 0 || entry->name.empty())
            continue;
        FDefaults* section = FDefaultPool::getSection(entry->name.c_str(), 0, true);
        // Defaults go into empty sections only, so options stored earlier survive.
        if (section && section->isEmpty())
            writeDefaultOptions(section);
    }
    return true;
}

FDefaults* PAFxProcess::settingsSection() const
{
    if (displayName_.isEmpty())
        return nullptr;
    return FDefaultPool::getSection(displayName_.text(), 0, true);
}

bool PAFxProcess::connect()
{
    if (!effect_)
        return false;
    effect_->inputConnections = 0;
    effect_->outputConnections = 0;
    ZovEffectRecord* record = effect_->getRecord();
    if (!record)
        return false;
    int32_t in = record->numInputs;
    int32_t out = record->numOutputs;
    const int32_t channels = source_ ? source_->getNumChannels() : 2;
    // Plug-ins with one or two channels keep their own count; larger ones are cut to the clip's.
    // With a stereo clip, 8 inputs become 2 and the mask 3, while a 2-input plug-in keeps mask 3
    // even on a mono clip.
    if (in != 1 && in != 2 && in > channels)
        in = channels;
    if (out != 1 && out != 2 && out > channels)
        out = channels;
    // The mask has 64 bits, and a shift by 64 or more would be undefined.
    for (int32_t i = 0; i < in && i < 64; ++i)
        effect_->inputConnections |= uint64_t(1) << i;
    for (int32_t i = 0; i < out && i < 64; ++i)
        effect_->outputConnections |= uint64_t(1) << i;
    if (!switchedOn_) {
        effect_->dispatch(effMainsChanged, 0, 1, nullptr, 0.0f);
        switchedOn_ = true;
    }
    return true;
}

PAudioSetup* PAFxProcess::createSetup()
{
    if (!effect_ || !effect_->getRecord())
        return nullptr;
    setupView_ = nullptr;
    const double rate = source_ ? source_->getSampleRate() : engineSampleRate();
    // Rate and block size go out before connect() switches the plug-in on. beginProcessing()
    // doesn't send them again while it stays on.
    effect_->dispatch(effSetSampleRate, 0, 0, nullptr, float(rate));
    effect_->dispatch(effSetBlockSize, 0, engineBlockSize(), nullptr, 0.0f);
    connect();
    effect_->owner = this;
    UView* pane = nullptr;
    // Without an editor factory the pane stays null, and the setup is still returned but reports
    // that it is no plug-in editor.
    if (ANEffect::getEditorFactory())
        pane = effect_->openEditor(effect_->getInstanceName().c_str(), nullptr);
    setupView_ = pane;
    return new PAFxSetup(this, pane);
}

void PAFxProcess::forgetSetupView(UView* view)
{
    if (setupView_ == view)
        setupView_ = nullptr;
}

// The caller releases the stream. Null means there is no effect or manager, or that nothing was
// written.
FMemoryStream* PAFxProcess::writeProgram() const
{
    AFxManager* manager = AFxManager::get();
    if (!effect_ || !manager)
        return nullptr;
    auto* program = new FMemoryStream();
    if (manager->writeProgram(*program, effect_) <= 0) {
        program->release();
        return nullptr;
    }
    return program;
}

bool PAFxProcess::readProgram(FMemoryStream& program)
{
    AFxManager* manager = AFxManager::get();
    if (!effect_ || !manager)
        return false;
    program.rewind();
    return manager->readProgram(program, effect_);
}

void PAFxProcess::rememberSettings()
{
    FDefaults* section = settingsSection();
    if (!section)
        return;
    writeOptions(section);
    if (FMemoryStream* program = writeProgram())
        section->setObject(kProgramEntry, program);
}

void PAFxProcess::loadSettings()
{
    FDefaults* section = settingsSection();
    // Options are read back even when a held modifier keeps the stored program from being loaded.
    readOptions(section);
    // A modifier held while the process is made starts the plug-in from its own program.
    if (!section || !effect_ || ANEffect::heldModifiers() != 0)
        return;
    if (auto* program = static_cast<FMemoryStream*>(section->getObject(kProgramEntry, "FMemoryStream")))
        readProgram(*program);
}

bool PAFxProcess::beginProcessing()
{
    if (!effect_ || !effect_->getRecord())
        return false;
    // A run without the dialog (every target after the first) must not process at the
    // engine's rate and block size: the plug-in hears the clip's rate and the run's blocks.
    if (!switchedOn_) {
        effect_->dispatch(effSetSampleRate, 0, 0, nullptr, float(source_ ? source_->getSampleRate() : engineSampleRate()));
        effect_->dispatch(effSetBlockSize, 0, blockSize_ > 0 ? blockSize_ : engineBlockSize(), nullptr, 0.0f);
    }
    if (!connect())
        return false;
    return PAudioProcess::beginProcessing();
}

bool PAFxProcess::finishProcessing()
{
    if (effect_ && switchedOn_) {
        effect_->dispatch(effMainsChanged, 0, 0, nullptr, 0.0f);
        // Clearing the flag makes the next beginProcessing() send rate and block size again, which
        // matters when the next clip has another rate.
        switchedOn_ = false;
    }
    return PAudioProcess::finishProcessing();
}

bool PAFxProcess::handleMessage(FMessage* message)
{
    if (message && message->is("Update Parameter") && setupView_) {
        FMessenger* messenger = FMessenger::getMessenger();
        // While a message is still posted to the pane no second one is added, so a burst of
        // parameter changes doesn't pile up. The message counts as handled either way.
        if (messenger && !messenger->isPosted(setupView_))
            messenger->post(setupView_, new FMessage("Update Parameter"));
        return true;
    }
    return PAudioProcess::handleMessage(message);
}

void PAFxProcess::update(CmObject* sender, int32_t hint)
{
    if (setupView_)
        setupView_->update(sender, hint);
}

bool PAFxProcess::read(FArchive& archive)
{
    closeEffect();
    if (!PAudioProcess::read(archive) || GModel::getName().isEmpty())
        return false;
    if (displayName_.isEmpty())
        displayName_ = GModel::getName();
    // The plug-in has to be open before its program is read below. If it can't be opened, reading
    // goes on and can still succeed.
    if (!skipLoadOnRead)
        loadEffect();
    blockSize_ = engineBlockSize();
    // Archives of class version 0 end here, with no program stream after the base data.
    if (archive.getClassVersion() < 1)
        return true;
    FReleasedPtr<FMemoryStream> program(new FMemoryStream());
    // Read even without an effect, so that the archive stands behind the program for whatever
    // follows.
    if (!program->read(archive))
        return false;
    if (effect_ && program->getSize() > 0)
        readProgram(*program);
    return true;
}

bool PAFxProcess::write(FArchive& archive)
{
    if (!PAudioProcess::write(archive))
        return false;
    FReleasedPtr<FMemoryStream> program(writeProgram());
    // An empty stream stands in when there is no program, so read() finds one in every case and
    // its size test skips it.
    if (!program)
        program.reset(new FMemoryStream());
    return program->write(archive);
}

void registerAFxProcessClasses()
{
    registerClass<PAFxProcess>(PAudioProcess::classRecord(), &createDefaultInstance<PAFxProcess>,
                               PAFxProcess::kClassVersion);
    // A function-local static is constructed once, so calling this function again adds no second
    // hook.
    static FInitializer hook(&PAFxProcess::initPlugInSettings, "PAFxProcess", "ZOVMixerDevice");
}

} // namespace lumetra
