#include "project/cli/ProgramStart.h"

#include "audio/clips/ClipsRegistration.h"
#include "engine/EngineCalls.h"
#include "audio/files/cd/AudioCDRegistration.h"
#include "audio/clips/video/VideoClipsRegistration.h"
#include "audio/editing/EditingRegistration.h"
#include "audio/processing/processes/ProcessesRegistration.h"
#include "audio/processing/signal/SignalRegistration.h"
#include "audio/processing/shaping/ShapingRegistration.h"
#include "audio/processing/timepitch/TimePitchRegistration.h"
#include "devices/transport/DevicesTransportRegistration.h"
#include "foundation/components/ComponentsRegistration.h"
#include "foundation/messaging/MessagingRegistration.h"
#include "foundation/object/FInitializer.h"
#include "foundation/presets/PresetsRegistration.h"
#include "foundation/settings/SettingsRegistration.h"
#include "midi/devices/MidiDevicesRegistration.h"
#include "midi/effects/builtin/BuiltinEffectsRegistration.h"
#include "midi/files/MidiFilesRegistration.h"
#include "midi/logical/LogicalRegistration.h"
#include "model/MModelServices.h"
#include "network/NetworkRegistration.h"
#include "project/document/PAddTracks.h"
#include "project/document/ProjectDocumentRegistration.h"
#include "project/oldimport/OldImportRegistration.h"
#include "project/oldimport/mixer/OldImportMixerRegistration.h"
#include "project/oldimport/mixmap/OldImportMixmapRegistration.h"
#include "project/projectfilter/ProjectFilterRegistration.h"
#include "project/export/ProjectExportRegistration.h"
#include "project/tracks/audio/AudioTracksRegistration.h"
#include "score/model/ScoreRegistration.h"
#include "transport/TGTransport.h"
#include "zovhost/ZovHostRegistration.h"
#include "zovhost/deck/ZOVDeck.h"
#include "zovhost/mixer/ZOVMixerDevice.h"

#include <cmath>
#include <cstring>
#include <string>

namespace lumetra {

namespace {

MTransportDeviceHook* transport() { return MModelServices::instance().transportDevice; }

// Adding tracks asks the ZOV deck, the studio's audio device, for its free channels.
class DeckTrackLimits : public PAddTracksDevice {
public:
    bool isRecording(PDevice* device) override
    {
        auto* deck = dynamic_cast<ZOVDeck*>(device);
        return deck && deck->isRecording();
    }
    int32_t freeChannelCount(PDevice* device, int32_t kind) override
    {
        auto* deck = dynamic_cast<ZOVDeck*>(device);
        return deck ? deck->getFreeChannelCount(kind) : PAddTracksDevice::freeChannelCount(device, kind);
    }
};

DeckTrackLimits gDeckTrackLimits;

} // namespace

void registerProgramLibraries()
{
    registerMessaging();
    registerSettings();
    registerNetwork();
    registerPresets();
    registerComponents();
    registerZovHost();
    registerAudioClips();
    registerAudioCD();
    registerAudioTracks();
    // Movies, video clips and the video track.
    registerVideoClips();
    registerAudioEditing();
    registerAudioProcesses();
    registerAudioTimePitch();
    registerAudioSignal();
    registerAudioShaping();
    registerMidiFiles();
    // The logical editor's tokens and presets, which "Logical Preset" and "logical" run.
    registerLogical();
    // The sync generators and readers (MTC, MIDI clock, MMC) the runs switch on.
    registerMidiDevices();
    // The timed effects the MIDI slots' menus offer beside the framework's own.
    registerMidiEffectsBuiltin();
    // The studio's transport device: its start-up hook makes it, the studio activates it.
    registerDevicesTransport();
    registerProjectDocument();
    // Songs and arrangements of the older generation open as projects.
    registerOldImport();
    // Their mixer setup reaches the ZOV mixer when the imported project is activated.
    registerOldImportMixer();
    // Their mixer maps become installed MIDI devices, as in the program.
    registerOldImportMixmap();
    // Project filter components, which import-filter and export-filter run.
    registerProjectFilter();
    registerProjectExport();
    // The score model that `score` opens.
    registerScore();
}

void startMixerBeforeHooks()
{
    for (int32_t i = 0; i < FInitializer::getHookCount(); ++i)
        if (const FInitializer* hook = FInitializer::getHook(i);
            hook && hook->getName() && std::strcmp(hook->getName(), "ZOVMixerDevice") == 0)
            return;
    ZOVMixerDevice::startup();
}

void installDeckTrackLimits(bool on) { PAddTracksDevice::set(on ? &gDeckTrackLimits : nullptr); }

bool PDeviceSetupHooks::isTransportRunning() { return transport() && transport()->isRunning(); }

void PDeviceSetupHooks::stopTransport()
{
    if (MTransportDeviceHook* device = transport())
        device->stop();
}

void PDeviceSetupHooks::startTransport()
{
    if (MTransportDeviceHook* device = transport())
        device->start();
}

TTime PDeviceSetupHooks::getDisplayedPosition()
{
    return transport() ? transport()->getDisplayedPositionTime() : gTransport().getPosition();
}

void PDeviceSetupHooks::locate(const TTime& position)
{
    if (MTransportDeviceHook* device = transport())
        device->locate(position);
}

void PDeviceSetupHooks::setTimeDisplay(int32_t format)
{
    if (MTransportDeviceHook* device = transport())
        device->setTimeFormat(format);
}

void PDeviceSetupHooks::timeDisplayChanged()
{
    if (MTransportDeviceHook* device = transport())
        device->timeFormatChanged();
}

bool PDeviceSetupHooks::hasMixer() { return ZOVMixerDevice::get() != nullptr; }

void PDeviceSetupHooks::setPanLawFlag(bool on)
{
    if (ZOVMixerDevice* mixer = ZOVMixerDevice::get())
        mixer->setSecondPanFlag(on);
}

void PDeviceSetupHooks::setPanMode(int32_t mode)
{
    if (ZOVMixerDevice* mixer = ZOVMixerDevice::get())
        mixer->setPanLaw(mode);
}

bool PDeviceSetupHooks::hasAudioDevice() { return ZOVDeck::get() != nullptr; }

void PDeviceSetupHooks::setRecordFileType(int32_t type)
{
    if (ZOVDeck* deck = ZOVDeck::get())
        deck->setRecordFileType(type);
}

float PDeviceSetupHooks::getDeviceSampleRate() { return ZOVDeck::get() ? float(ZOVDeck::get()->getSampleRate()) : 0.0f; }

bool PDeviceSetupHooks::setDeviceSampleRate(float rate)
{
    ZOVDeck* deck = ZOVDeck::get();
    if (!deck)
        return false;
    return float(deck->getSampleRate()) == rate || deck->changeSampleRate(rate);
}

std::string PDeviceSetupHooks::sampleRateRefusal(float wanted, float running)
{
    char driver[33] = {};
    if (!engineGetCurrentDriverName(driver) || std::string(driver) != "JACK")
        return PArrangementHooks::sampleRateRefusal(wanted, running);
    return "Samplerate could not be set: the JACK server runs at " + std::to_string(std::lround(running)) + " Hz.";
}

int32_t PDeviceSetupHooks::getDeviceSampleSize() { return ZOVDeck::get() ? ZOVDeck::get()->getResolution() : 0; }

bool PDeviceSetupHooks::setDeviceSampleSize(int32_t bits)
{
    ZOVDeck* deck = ZOVDeck::get();
    if (!deck)
        return false;
    // The engine's record words and the record files' sample size together: a take whose
    // file says 24 bits must hold 24-bit words.
    deck->setResolution(bits);
    return true;
}

} // namespace lumetra
