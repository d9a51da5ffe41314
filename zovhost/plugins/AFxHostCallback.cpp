// The host callback: what the host answers to the plug-ins' audioMaster calls. Plug-ins call
// it from any thread; calls that change the host's state on another thread than the main
// one are queued to the idle pass, and window, file and idle calls answer 0 there.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "devices/audio/AEngineInterface.h"
#include "devices/audio/AOperatorContainer.h"
#include "foundation/text/UTranslator.h"
#include "foundation/threads/FEpochReclaimer.h"
#include "platform/dialogs/FileDialogs.h"
#include "ui/windows/UController.h"
#include "zovhost/plugins/AFxCallbackQueue.h"
#include "zovhost/plugins/AFxManager.h"
#include "zovhost/plugins/AFxManagerHooks.h"
#include "zovhost/plugins/ANEffect.h"

namespace lumetra {

namespace {

// Answers the calls plug-ins make into the host. hostCallback finds the manager, and
// handleHostOpcode turns the plug-in's record into an effect, notes whether it runs on the main
// thread, and then answers directly, asks an optional hook, or queues the call. runQueuedCalls
// later takes the queued calls and leads them to the same helpers a direct call uses, looking each
// effect up afresh. The file selector pair shares ownership of returned paths through the
// plug-in's own structure: what opening allocates, closing frees.
constexpr const char* kCanDo[] = {
    "sendZovEvents",   "sendZovMidiEvent",  "sendZovTimeInfo", "receiveZovEvents",  "receiveZovMidiEvent",
    "supplyIdle",      "openFileSelector",  "shellCategory",   "closeFileSelector",
};

// The routing request of a send effect: the driver's name at byte 0, a port name at byte 64,
// the output channel at byte 128.
constexpr size_t kRouteNameField = 64;
// The channel is read as an int16_t, so a request must span at least 130 bytes.
constexpr size_t kRouteChannel = 128;

// Copies a host text into a plug-in's buffer of the interface's size.
intptr_t copyText(void* ptr, const char* text)
{
    if (ptr == nullptr)
        return 0;
    // strncpy fills the rest with zeros, so the plug-in's buffer must have the full
    // kZovMaxVendorStrLen bytes however short the text is.
    std::strncpy(static_cast<char*>(ptr), text, kZovMaxVendorStrLen - 1);
    static_cast<char*>(ptr)[kZovMaxVendorStrLen - 1] = 0;
    return 1;
}

// Reads at most size bytes, so a field filled to its end without a final zero is not overrun. Null
// gives an empty text.
std::string boundedText(const char* text, size_t size)
{
    return text != nullptr ? std::string(text, strnlen(text, size)) : std::string();
}

// Allocated with malloc because closeFileSelector releases it with free. Null when memory runs
// out.
char* copyPath(const std::string& path)
{
    char* copy = static_cast<char*>(std::malloc(path.size() + 1));
    if (copy != nullptr)
        std::memcpy(copy, path.c_str(), path.size() + 1);
    return copy;
}

// "/a/b" gives "/a", "/b" gives "/" so that the root is not lost, and a name without a slash gives
// an empty text.
std::string parentFolder(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

} // namespace

// Answers 0 to everything while there is no manager.
intptr_t AFxManager::hostCallback(ZovEffectRecord* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                  float opt)
{
    AFxManager* manager = get();
    return manager != nullptr ? handleHostOpcode(manager, effect, opcode, index, value, ptr, opt) : 0;
}

// A null or unknown record leaves effect null. General questions such as version, sample rate or
// language are still answered then, while the cases that need an effect test for it themselves.
// Each hook may be unset and is tested before its call.
intptr_t AFxManager::handleHostOpcode(AFxManager* manager, ZovEffectRecord* record, int32_t opcode, int32_t index,
                                      intptr_t value, void* ptr, float opt)
{
    AFxManagerHooks& hooks = fxManagerHooks();
    AEngineInterface* engine = AEngineInterface::instance();
    // Effects are freed only once no reader holds them: the section covers the whole call.
    FEpochReclaimer::ReadSection section;
    ANEffect* effect = record != nullptr ? manager->findEffect(record) : nullptr;
    const bool main = manager->onMainThread();
    switch (opcode) {
    case audioMasterAutomate: {
        // Another index would name another slot's parameter in the insert's tag.
        float option = opt;
        if (effect == nullptr || index < 0 || index >= effect->getNumParams() || !ANEffect::parameterValue(option))
            return 0;
        if (main)
            return manager->automate(effect, index, option);
        // These are the kinds, slots and index limits that automate accepts, tested before
        // queueing so that the plug-in gets the same refusal on either thread. The two lists must
        // change together. Here 1 means queued, not yet applied.
        const int32_t kind = effect->getKind(), slot = effect->getSlot();
        const bool taken = (kind == kSendEffectKind && slot < kSendSlots && index < 32767) ||
                           (kind == kMasterEffectKind && (slot == 0 || slot == 1) && index < 32767) ||
                           kind == kInstrumentKind || kind == kInsertEffectKind;
        return taken && manager->queue_->push({record, opcode, index, option}) ? 1 : 0;
    }
    case audioMasterVersion:
        return kZovVersion;
    case audioMasterCurrentId:
        // Reading the id also clears it, so it is handed out once; the next call gets 0 until a
        // new id is set.
        return manager->currentShellId_.exchange(0, std::memory_order_acq_rel);
    case audioMasterIdle:
        if (effect == nullptr || !main)
            return 0;
        // The effect's context is put down while the host's own idle work runs, and taken up again
        // before control returns to the plug-in. The two calls must stay paired.
        manager->resetContext(effect);
        if (UController* controller = UController::getController())
            controller->idle();
        manager->setContext(effect);
        return 0;
    case audioMasterPinConnected: {
        if (effect == nullptr || index < 0 || index >= 64)
            return 0;
        // A value of 0 asks about inputs, any other about outputs. The index limit above keeps the
        // shift within the 64 bits of the mask.
        const uint64_t pins = value == 0 ? effect->inputConnections : effect->outputConnections;
        // The answer is inverted: 0 means connected. With a mask of 5, pins 0 and 2 answer 0 and
        // pin 1 answers 1.
        return (pins >> index & 1) != 0 ? 0 : 1;
    }
    case audioMasterRouteOutput:
        return main ? manager->routeOutput(effect, ptr) : 0;
    case audioMasterWantMidi:
        // The effect is marked as wanting MIDI only once its ports were added; a refusal leaves it
        // unmarked.
        if (effect == nullptr || hooks.addEffectPorts == nullptr || !hooks.addEffectPorts(effect))
            return 0;
        if (hooks.markWantsMidi != nullptr)
            hooks.markWantsMidi(effect);
        return 1;
    case audioMasterGetTime:
        return hooks.getTimeInfo != nullptr ? reinterpret_cast<intptr_t>(hooks.getTimeInfo(value)) : 0;
    case audioMasterProcessEvents:
        return ptr != nullptr && effect != nullptr && hooks.sendPlugInEvents != nullptr &&
                       hooks.sendPlugInEvents(effect, static_cast<ZovEvents*>(ptr))
                   ? 1
                   : 0;
    case audioMasterTempoAt:
        // The tempo travels as a whole number of ten-thousandths, the rest cut off: 120.5 becomes
        // 1205000.
        return hooks.getTempoAt != nullptr ? intptr_t(std::trunc(hooks.getTempoAt(int32_t(value)) * 10000.0)) : 0;
    case audioMasterGetNumAutomatableParameters:
        if (effect == nullptr)
            return 0;
        // For send and master effects this count agrees with the index limit of 32767 that
        // automate applies.
        switch (effect->getKind()) {
        case kSendEffectKind:
        case kMasterEffectKind:
        case kInstrumentKind:
            return 32767;
        case kInsertEffectKind:
            return 256;
        default:
            return 0;
        }
    case audioMasterGetParameterQuantization:
        return 0x40000000;
    case audioMasterNeedIdle:
        if (effect == nullptr)
            return 0;
        // needIdle changes idleList_, which has no lock, so other threads hand the request over.
        // As with the other queued calls, 1 says only that the queue had room.
        if (!main)
            return manager->queue_->push({record, opcode, index, 0.0f}) ? 1 : 0;
        return manager->needIdle(effect);
    case audioMasterGetSampleRate:
        return intptr_t(engine->engineGetSampleRate());
    case audioMasterGetBlockSize:
        return engine->engineGetBlockSize();
    case audioMasterGetInputLatency:
    case audioMasterGetOutputLatency: {
        int32_t input = 0, output = 0;
        engine->engineGetLatencies(input, output);
        return opcode == audioMasterGetInputLatency ? input : output;
    }
    case audioMasterWillReplaceOrAccumulate:
        if (effect == nullptr)
            return 0;
        // 2 stands for accumulating and 1 for replacing. An effect that cannot replace gets 2
        // whatever its kind; otherwise a send gets 2, a master effect 1, and the other kinds 0,
        // which leaves the question open.
        if ((effect->getFlags() & effFlagsCanReplacing) == 0)
            return 2;
        return effect->getKind() == kSendEffectKind ? 2 : effect->getKind() == kMasterEffectKind ? 1 : 0;
    case audioMasterGetCurrentProcessLevel:
        // A transport driven from outside is answered like an offline effect, and this holds even
        // when the record is unknown.
        if ((hooks.isTransportDrivenFromOutside != nullptr && hooks.isTransportDrivenFromOutside()) ||
            (effect != nullptr && effect->getKind() == kOfflineEffectKind))
            return 4;
        return 0;
    case audioMasterGetAutomationState: {
        // Bit 0 is reading and bit 1 is writing. Switches 0, 1, 2 and 3 give 1, 2, 3 and 4;
        // without an effect or a hook the answer is 1.
        const int32_t switches =
            effect != nullptr && hooks.getAutomationSwitches != nullptr ? hooks.getAutomationSwitches(effect) : 0;
        const bool read = (switches & 1) != 0, write = (switches & 2) != 0;
        return read && write ? 4 : write ? 3 : read ? 2 : 1;
    }
    case audioMasterGetVendorString:
        return copyText(ptr, "Brevant");
    case audioMasterGetProductString:
        return copyText(ptr, "Lumetra ZOV");
    case audioMasterGetVendorVersion:
        return 6060;
    case audioMasterVendorSpecific:
        return ptr != nullptr && effect != nullptr && hooks.handleListenerRequest != nullptr
                   ? hooks.handleListenerRequest(effect, ptr)
                   : 0;
    case audioMasterCanDo: {
        if (ptr == nullptr)
            return 0;
        // The whole text must match, case included; an unknown ability answers 0.
        const std::string text = boundedText(static_cast<const char*>(ptr), kZovMaxNameLen);
        for (const char* known : kCanDo)
            if (text == known)
                return 1;
        return 0;
    }
    case audioMasterGetLanguage: {
        const char* code = UTranslator::instance().getLanguage();
        static constexpr const char* kCodes[] = {"us", "de", "fr", "it", "es", "jp"};
        // The answer is the place in the list counted from 1, so "fr" gives 3. A missing or
        // unlisted code falls back to 1, the same as "us".
        for (int32_t i = 0; i < 6; ++i)
            if (code != nullptr && std::strcmp(code, kCodes[i]) == 0)
                return i + 1;
        return 1;
    }
    case audioMasterOpenWindow: {
        if (!main || ptr == nullptr || hooks.openPlugInWindow == nullptr)
            return 0;
        auto* window = static_cast<ZovWindow*>(ptr);
        // The title comes from the plug-in and may lack its final zero; it is closed in place
        // before the hook reads it.
        window->title[sizeof window->title - 1] = 0;
        void* view = hooks.openPlugInWindow(effect, window);
        if (view == nullptr)
            return 0;
        window->userHandle = view;
        return reinterpret_cast<intptr_t>(window->userHandle);
    }
    case audioMasterSizeWindow:
        return main && effect != nullptr && hooks.sizeEditorWindow != nullptr &&
                       hooks.sizeEditorWindow(effect, index, int32_t(value))
                   ? 1
                   : 0;
    case audioMasterCloseWindow:
        return main && ptr != nullptr && hooks.closePlugInWindow != nullptr &&
                       hooks.closePlugInWindow(static_cast<ZovWindow*>(ptr))
                   ? 1
                   : 0;
    case audioMasterGetDirectory: {
        if (!main || effect == nullptr)
            return 0;
        const AFxEntry* listed = manager->getPlugInEntry(effect->listIndex);
        // A path that does not fit with its final zero is refused rather than cut, since a
        // shortened path would name something else.
        if (listed == nullptr || listed->path.empty() || listed->path.size() >= kZovMaxPathLen)
            return 0;
        // One text for the whole process, as plug-ins expect; only the main thread writes it.
        static char directory[kZovMaxPathLen];
        // The text stays valid only until the next such call, from whichever plug-in, overwrites
        // it.
        std::memcpy(directory, listed->path.c_str(), listed->path.size() + 1);
        return reinterpret_cast<intptr_t>(directory);
    }
    case audioMasterUpdateDisplay:
        if (effect == nullptr)
            return 0;
        if (!main) {
            // The answer is 0 whether or not the queue took the call, as it is on the main thread;
            // a full queue drops the refresh.
            manager->queue_->push({record, opcode, index, 0.0f});
            return 0;
        }
        effect->updateDisplay();
        if (hooks.updateEffectParameterView != nullptr)
            hooks.updateEffectParameterView(effect);
        if (hooks.updateEffectProgramView != nullptr)
            hooks.updateEffectProgramView(effect);
        if (hooks.markMixerChanged != nullptr)
            hooks.markMixerChanged();
        return 0;
    case audioMasterIOChanged:
        if (effect == nullptr)
            return 0;
        if (!main)
            return manager->queue_->push({record, opcode, index, 0.0f}) ? 1 : 0;
        return manager->ioChanged(effect);
    case audioMasterEndEdit:
        // Only a surround panner is told that an edit ended; for the other kinds the call has no
        // effect.
        if (effect != nullptr && effect->getKind() == kSurroundPannerKind)
            effect->endEdit();
        return 0;
    case audioMasterOpenFileSelector:
        return main ? manager->openFileSelector(static_cast<ZovFileSelect*>(ptr)) : 0;
    case audioMasterCloseFileSelector:
        return main ? closeFileSelector(static_cast<ZovFileSelect*>(ptr)) : 0;
    case audioMasterGetChunkFile: {
        if (!main || ptr == nullptr)
            return 0;
        // The file being worked on goes before the project file, and the hook is asked only when
        // there is none. The plug-in's buffer must have room for kZovMaxPathLen bytes.
        std::string path = manager->fileInWork_;
        if (path.empty() && (hooks.getProjectFile == nullptr || !hooks.getProjectFile(path)))
            return 0;
        if (path.empty() || path.size() >= kZovMaxPathLen)
            return 0;
        std::memcpy(ptr, path.c_str(), path.size() + 1);
        return 1;
    }
    default:
        return 0;
    }
}

// Applies a parameter change on the main thread, both for direct calls and for those from the
// queue. Inserts take their own path through automateInsert. A kind, slot or index that is not
// accepted answers 0 and leaves the effect unmodified and its view untouched.
intptr_t AFxManager::automate(ANEffect* effect, int32_t index, float option)
{
    AFxManagerHooks& hooks = fxManagerHooks();
    const int32_t kind = effect->getKind(), slot = effect->getSlot();
    if ((kind == kSendEffectKind && slot < kSendSlots && index < 32767) ||
        (kind == kMasterEffectKind && (slot == 0 || slot == 1) && index < 32767) || kind == kInstrumentKind)
        effect->automate(index, option);
    else if (kind == kInsertEffectKind)
        effect->automateInsert(index, option);
    else
        return 0;
    effect->modified = true;
    if (hooks.updateEffectParameterView != nullptr)
        hooks.updateEffectParameterView(effect);
    return 1;
}

// The flag keeps an effect from entering the list twice, however often it asks. Flag and list must
// stay in step: an effect taken off with its flag still set could never be listed again.
intptr_t AFxManager::needIdle(ANEffect* effect)
{
    if (!effect->needsIdle) {
        effect->needsIdle = true;
        idleList_.push_back(effect);
    }
    return 1;
}

// Applies the calls that other threads queued, in queue order, until the queue is empty. It must
// run on the main thread, the queue's one consumer.
void AFxManager::runQueuedCalls()
{
    AFxQueuedCall call;
    while (queue_->pop(call)) {
        // The effect may have gone since the call was queued, so its record is looked up again and
        // a call without an effect is dropped.
        ANEffect* effect = findEffect(call.record);
        if (effect == nullptr)
            continue;
        // A display update goes back through handleHostOpcode, which carries it out only on the
        // main thread. Run from another thread it would be queued again, and this loop would keep
        // feeding itself.
        if (call.opcode == audioMasterAutomate)
            automate(effect, call.index, call.option);
        else if (call.opcode == audioMasterNeedIdle)
            needIdle(effect);
        else if (call.opcode == audioMasterUpdateDisplay)
            handleHostOpcode(this, effect->getRecord(), audioMasterUpdateDisplay, 0, 0, nullptr, 0.0f);
        else if (call.opcode == audioMasterIOChanged)
            ioChanged(effect);
    }
}

// Handles a plug-in's report that its inputs or outputs changed. Only active send and insert
// effects that still occupy their slot are acted on; an instance that was replaced, or one of
// another kind, answers 0.
intptr_t AFxManager::ioChanged(ANEffect* effect)
{
    if (effect->getKind() == kSendEffectKind) {
        if (!effect->isActive() || getSendEffect(effect->getSlot()) != effect)
            return 0;
        // A send effect is not addressed alone: the root container refreshes its sends together.
        // The answer is 1 even while there is no root.
        if (AOperatorContainer* root = rootContainer())
            root->refreshSends();
        return 1;
    }
    if (effect->getKind() != kInsertEffectKind || !effect->isActive() ||
        getInsertEffect(effect->getChannel(), effect->getSlot()) != effect)
        return 0;
    // The insert is set again in the slot it already holds, with the same record, and the engine's
    // result becomes the answer.
    return AEngineInterface::instance()->engineSetChannelInsert(effect->getChannel(), effect->getSlot(),
                                                                effect->getRecord())
               ? 1
               : 0;
}

// Connects a send effect to a port of the current audio driver. The answers are 1 for routed, 0
// for no request, -1 when the named driver is not the current one, -2 when the caller has no send
// slot, and -3 when the hook is unset or refuses.
intptr_t AFxManager::routeOutput(ANEffect* effect, void* ptr)
{
    if (ptr == nullptr)
        return 0;
    const auto* request = static_cast<const char*>(ptr);
    char driver[33] = {};
    if (!AEngineInterface::instance()->engineGetCurrentDriverName(driver) || driver[0] == 0 ||
        boundedText(request, kRouteNameField) != driver)
        return -1;
    int32_t slot = -1;
    // A slot being opened counts as well, because a plug-in may ask while it is still starting and
    // not yet in sendSlots_. Its effect may even be null then. The search ends at the first match.
    for (int32_t i = 0; i < kSendSlots && slot < 0; ++i)
        if ((effect != nullptr && sendSlots_[i] == effect) || getSlotBeingOpened() == i)
            slot = i;
    if (slot < 0)
        return -2;
    int16_t channel = 0;
    // Copied by bytes because the request is a plain byte buffer that need not be aligned for an
    // int16_t.
    std::memcpy(&channel, request + kRouteChannel, sizeof channel);
    const std::string port = boundedText(request + kRouteNameField, kRouteChannel - kRouteNameField);
    AFxManagerHooks& hooks = fxManagerHooks();
    const bool routed = hooks.routeSendToOutput != nullptr && hooks.routeSendToOutput(slot, channel, port.c_str());
    // The slot may still be empty while its effect is being opened, so the flag is set only on an
    // effect that is there.
    if (routed && sendSlots_[slot] != nullptr)
        sendSlots_[slot]->routedToOutputs = true;
    // Told after a failed routing too.
    if (hooks.inputsChanged != nullptr)
        hooks.inputsChanged();
    return routed ? 1 : -3;
}

// Runs a file or folder dialog for a plug-in and writes the chosen paths into its structure. It
// answers 1 only when a path was delivered; a malformed request, a cancelled dialog, a buffer too
// small or a lack of memory gives 0. After a success the plug-in is expected to call
// closeFileSelector, which frees what was allocated here.
intptr_t AFxManager::openFileSelector(ZovFileSelect* select)
{
    if (select == nullptr)
        return 0;
    dialogs::DialogRequest request;
    request.title = boundedText(select->title, sizeof select->title);
    switch (select->command) {
    case kZovFileLoad:
    case kZovFileSave:
    case kZovMultipleFilesLoad: {
        // The count comes from the plug-in, so it is bounded before the array is walked.
        if (select->nbFileTypes < 1 || select->nbFileTypes > 256 || select->fileTypes == nullptr)
            return 0;
        for (int32_t i = 0; i < select->nbFileTypes; ++i) {
            const ZovFileType& type = select->fileTypes[i];
            dialogs::TypeFilter filter;
            filter.description = boundedText(type.name, sizeof type.name);
            // Both spellings of the extension are offered, empty ones left out and equal ones
            // added once: "wav" and "wav" give one entry, "aif" and "aiff" give two.
            for (const std::string& extension :
                 {boundedText(type.unixType, sizeof type.unixType), boundedText(type.dosType, sizeof type.dosType)})
                if (!extension.empty() &&
                    std::find(filter.extensions.begin(), filter.extensions.end(), extension) == filter.extensions.end())
                    filter.extensions.push_back(extension);
            request.filters.push_back(std::move(filter));
        }
        request.mode = select->command == kZovFileLoad   ? dialogs::DialogMode::openFile
                       : select->command == kZovFileSave ? dialogs::DialogMode::saveFile
                                                         : dialogs::DialogMode::openFiles;
        break;
    }
    case kZovDirectorySelect:
        request.mode = dialogs::DialogMode::chooseFolder;
        break;
    default:
        return 0;
    }
    // Cleared before the dialog runs, so that after a cancelled one closeFileSelector finds no
    // leftover pointer or mark and frees nothing.
    select->returnMultiplePaths = nullptr;
    select->nbReturnPath = 0;
    select->reserved = 0;
    if (select->initialPath != nullptr) {
        const std::string initial = boundedText(select->initialPath, kZovMaxPathLen);
        // A folder choice starts one level up, so that the initial folder is seen among its
        // neighbours: "/Music/Kits" opens "/Music". The file dialogs get the initial path whole.
        request.startFolder = select->command == kZovDirectorySelect ? parentFolder(initial) : initial;
    }
    const dialogs::DialogAnswer answer = dialogs::backend().run(request);
    if (answer.paths.empty())
        return 0;
    if (select->command == kZovMultipleFilesLoad) {
        // The array and each path in it are separate allocations, which closeFileSelector frees
        // one by one.
        auto** paths = static_cast<char**>(std::calloc(answer.paths.size(), sizeof(char*)));
        if (paths == nullptr)
            return 0;
        for (size_t i = 0; i < answer.paths.size(); ++i)
            paths[i] = copyPath(answer.paths[i]);
        select->returnMultiplePaths = paths;
        select->nbReturnPath = int32_t(answer.paths.size());
        return 1;
    }
    // One path, whole: a buffer of the plug-in's that is too small takes nothing.
    const std::string& path = answer.paths.front();
    if (select->returnPath == nullptr) {
        select->returnPath = copyPath(path);
        if (select->returnPath == nullptr)
            return 0;
        select->sizeReturnPath = int32_t(path.size() + 1);
        // Marks returnPath as the host's allocation. Without it closeFileSelector would take the
        // buffer for the plug-in's own and leave it.
        select->reserved = 1;
    } else {
        // The size includes the final zero, so a path of 10 bytes needs 11. The negative test must
        // come first, since such a size would turn into a huge unsigned number and pass.
        if (select->sizeReturnPath < 0 || path.size() + 1 > size_t(select->sizeReturnPath))
            return 0;
        std::memcpy(select->returnPath, path.c_str(), path.size() + 1);
    }
    select->nbReturnPath = 1;
    return 1;
}

// Frees what openFileSelector allocated and clears the pointers, so that a second call frees
// nothing. It answers 1 in every case.
intptr_t AFxManager::closeFileSelector(ZovFileSelect* select)
{
    if (select == nullptr)
        return 1;
    if (select->returnMultiplePaths != nullptr) {
        // Relies on nbReturnPath still being the count that openFileSelector wrote with the array.
        for (int32_t i = 0; i < select->nbReturnPath; ++i) {
            std::free(select->returnMultiplePaths[i]);
            select->returnMultiplePaths[i] = nullptr;
        }
        std::free(select->returnMultiplePaths);
        select->returnMultiplePaths = nullptr;
    }
    // Only a path the host allocated carries the mark 1; a buffer the plug-in supplied is left
    // alone.
    if (select->reserved == 1) {
        std::free(select->returnPath);
        select->returnPath = nullptr;
        select->sizeReturnPath = 0;
        select->reserved = 0;
    }
    return 1;
}

} // namespace lumetra
