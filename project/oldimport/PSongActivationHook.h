#pragma once
// What an old song sets up once its project is the active one: the MIDI tracks' output ports
// by the names the song stored, and the drum-map tracks' maps from the project's pool. The
// song filter leaves one hook on the new project's root; the first activation applies it,
// and the hook leaves the root and is destroyed.

#include <cstdint>
#include <string>
#include <vector>

#include "devices/core/PortReference.h"
#include "model/MModelServices.h"
#include "project/oldimport/PLumetraSongFilter.h"
#include "project/oldimport/PSongMixer.h"

namespace lumetra {

class PPort;

class PSongActivationHook : public MActivationHook {
public:
    // Holds a reference to each track of the table, so that one removed before the
    // activation is never met dangling.
    PSongActivationHook(std::vector<uint8_t> data, const std::vector<PLumetraSongFilter::TrackEntry>& table);
    // A song without its device data chunk, or an arrangement file: the activation only
    // puts the MIDI tracks whose song outputs the studio lacks back on its default output
    // and cleans up.
    explicit PSongActivationHook(const std::vector<PLumetraSongFilter::TrackEntry>& table);
    PSongActivationHook() = default;
    ~PSongActivationHook() override;
    PSongActivationHook(const PSongActivationHook&) = delete;
    PSongActivationHook& operator=(const PSongActivationHook&) = delete;

    // Applies the setup, then leaves the root, which destroys the hook.
    void activated(MRoot* root) override;
    void deactivated(MRoot*) override {}

    bool hasTrackTable() const { return hasTable_; }
    static constexpr int32_t kMaxAudioChannels = 96;
    static constexpr int32_t kFirstGroupChannel = 96;
    // Group channels beyond the mixer's 256 bus strips are damage.
    static constexpr int32_t kMaxGroupChannels = 256;
    // The sample rate the setup gave (44100 when it gave none); 0 before it was applied.
    int32_t getSampleRate() const { return sampleRate_; }
    // The slot (0 to 31) of the ZOV instrument whose MIDI input the port is; -1 for other
    // ports. The program installs it where the plug-in host is known.
    using InstrumentSlot = int32_t (*)(const PPort* port);
    static void setInstrumentSlot(InstrumentSlot slotOf);

    // The first of the ports that the stored output name names (case ignored): by the
    // port's model name or by its port name, which is never cut; none. A name holding
    // "(V" after its first character names an instrument's input by its slot: such an
    // input is compared as its model name cut before that place and " (V<slot + 1>)"
    // when the model name is longer than 20 characters or too short to hold the cut;
    // otherwise a stored name of 23 characters or more compares with model names cut to 23.
    static PPort* findOutput(const std::string& stored, const std::vector<PPort*>& ports, InstrumentSlot slotOf);
    static PPort* findOutput(const std::string& stored, const std::vector<PPort*>& ports);

private:
    // The mixer's blocks, the outputs and the sample rate; false when "VsCS" is missing or
    // a channel state could not be read (what was read before stays).
    bool applyMixerSetup(MRoot* root);
    std::vector<MTrackEvent*> audioTracksOf(int32_t channel) const;
    void applyOutputs();
    // The MIDI tracks whose connection still names the song's device and port, which the
    // studio does not have, go back to the studio's default MIDI output: left so, each
    // would wait as a pending connection, silent, and every import would stop at the
    // pending-connections dialog.
    void restoreUnmatchedOutputs();
    void applyDrumMaps(MRoot* root);

    std::vector<uint8_t> data_;
    std::vector<PLumetraSongFilter::TrackEntry> table_;
    // The output the song's MIDI tracks were made on, before they took the song's names.
    PortReference madeOn_;
    // The song's device data came with the table: the mixer, outputs and drum maps apply.
    bool hasTable_ = false;
    int32_t sampleRate_ = 0;
};

} // namespace lumetra
