#pragma once
// One LV2 plug-in as one ZOV 2 effect record: a lilv instance, its ports connected to the
// host's buffers, its control inputs (and, read only, its control outputs) as normalised
// parameters, MIDI as an atom sequence, its latency port as the record's initial delay and
// its state as the record's chunk.

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "include/zov2/zov2.h"
#include "zovhost/lv2/Lv2Catalog.h"
#include "zovhost/lv2/Lv2Chunk.h"
#include "zovhost/lv2/Lv2Worker.h"

namespace lumetra::lv2 {

struct Port {
    enum class Kind { audioIn, audioOut, controlIn, controlOut, atomIn, atomOut };
    Kind kind = Kind::audioIn;
    uint32_t index = 0;
    std::string symbol;
    std::string name;
    std::string unit;
    float minimum = 0.0f, maximum = 1.0f, defaultValue = 0.0f;
    bool logarithmic = false, integer = false, toggled = false, enumeration = false, midi = false;
    bool latency = false;
    bool perRate = false; // the range is given as fractions of the sample rate
    float rawMinimum = 0.0f, rawMaximum = 1.0f, rawDefault = 0.0f;
    std::vector<std::pair<float, std::string>> scalePoints; // by value
};

class Effect {
public:
    // The record of the plug-in with this id, or null when there is none.
    static ZovEffectRecord* create(audioMasterCallback master, const PlugInInfo& info);

    // The value a parameter's normalised setting stands for, and back.
    static float toValue(const Port& port, float normalised);
    static float toNormalised(const Port& port, float value);

    // The parameters: control inputs, then control outputs.
    const std::vector<Port*>& parameters() const { return parameters_; }

private:
    Effect(audioMasterCallback master, const PlugInInfo& info);
    ~Effect();

    static intptr_t dispatchCall(ZovEffectRecord* record, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                 float opt);
    static void processCall(ZovEffectRecord* record, float** inputs, float** outputs, int32_t frames);
    static void processReplacingCall(ZovEffectRecord* record, float** inputs, float** outputs, int32_t frames);
    static void setParameterCall(ZovEffectRecord* record, int32_t index, float value);
    static float getParameterCall(ZovEffectRecord* record, int32_t index);

    intptr_t dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
    // Reads the ports on first need; a record made only to be described never does.
    void ensurePorts();
    void readPorts();
    void applyRate(double rate);
    bool instantiate();
    void release();
    void setActive(bool on);
    void learnLatency();
    void run(float** inputs, float** outputs, int32_t frames, bool accumulate);
    void runPiece(float** inputs, float** outputs, int32_t offset, int32_t frames, bool accumulate);
    void queueEvents(const ZovEvents* events);
    // The sequence of the MIDI port for the piece [offset, offset + frames) of a run of
    // `total` frames: the queued events whose frame falls in it, at their frame in the piece.
    void fillMidi(int32_t offset, int32_t frames, int32_t total);
    // A run that did not happen plays none of its notes later; only the note-offs and the
    // "all notes off" of what it held are carried to the next run's start.
    void keepReleases();
    void display(int32_t index, char* text) const;
    int32_t getChunk(void** data);
    bool setChunk(const uint8_t* data, size_t size);
    Chunk currentState();
    void applyState(const Chunk& chunk);
    // Keeps the audio thread out of the instance while the caller changes it.
    void suspendRuns();
    void resumeRuns();

    static LV2_State_Status storeCall(LV2_State_Handle handle, uint32_t key, const void* value, size_t size,
                                      uint32_t type, uint32_t flags);
    static const void* retrieveCall(LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type,
                                    uint32_t* flags);

    ZovEffectRecord record_{};
    audioMasterCallback master_;
    const PlugInInfo& info_;
    const LilvPlugin* plugin_ = nullptr;
    std::atomic<bool> portsRead_{false};
    std::vector<Port> ports_;
    std::vector<Port*> parameters_;
    std::vector<Port*> audioIns_, audioOuts_;
    // Values the host sets (any thread) and what the plug-in's ports hold (the audio thread).
    std::unique_ptr<std::atomic<float>[]> targets_;
    std::unique_ptr<std::atomic<float>[]> readBack_;
    std::vector<float> portValues_;
    std::vector<std::vector<float>> inputCopies_;
    std::vector<float> scratch_;
    std::vector<std::vector<uint64_t>> atomBuffers_; // 8-byte aligned
    int32_t atomBytes_ = 0;                          // each atom buffer's size
    int32_t midiPort_ = -1;                          // index into ports_
    int32_t latencyPort_ = -1;
    // MIDI events queued for the next run, at their frame in it (made before any run).
    struct QueuedMidi {
        int32_t frame = 0;
        uint8_t length = 0;
        uint8_t data[3] = {};
    };
    std::vector<QueuedMidi> queued_;
    uint32_t queuedCount_ = 0;
    uint32_t nextQueued_ = 0; // the first one not yet in a piece

    LilvInstance* instance_ = nullptr;
    const LV2_State_Interface* state_ = nullptr;
    std::unique_ptr<Worker> worker_;
    double rate_ = 44100.0;
    int32_t blockSize_ = 1024;
    double instanceRate_ = 0.0;
    int32_t instanceBlock_ = 0;
    bool active_ = false;
    bool everActive_ = false; // since this instance was made
    std::atomic<bool> suspended_{false};
    std::atomic<bool> inRun_{false};

    // Options the instance is given; the block lengths and rate live here.
    int32_t minBlock_ = 1, maxBlock_ = 1024, nominalBlock_ = 1024, sequenceSize_ = 0;
    float optionRate_ = 44100.0f;
    std::vector<LV2_Options_Option> options_;

    std::vector<uint8_t> chunk_;
    const Chunk* restoring_ = nullptr;
    std::vector<ChunkProperty> saved_;
    uint32_t urids_[6] = {}; // atom Sequence, Chunk, MidiEvent; bufSize min, max, nominal
};

} // namespace lumetra::lv2
