/*
 * Presents an LV2 plug-in to a host as a ZovEffectRecord whose C callbacks find the Effect again
 * through the record's object pointer. Scan data fills the record at once, while the port tables
 * are read on the first call that needs them, and instantiate checks that the two agree. A
 * parameter travels from a normalised host value into targets_, is copied into portValues_ before
 * each piece of audio, and output controls come back through readBack_. MIDI is queued by
 * queueEvents and used up by the next run. Code that replaces the instance or restores its state
 * holds runs off with suspendRuns and resumeRuns, a handshake over suspended_ and inRun_.
 */
#include "zovhost/lv2/Lv2Effect.h"

#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/parameters/parameters.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>

namespace lumetra::lv2 {

namespace {

// Least room given to an atom buffer; readPorts raises it when a port asks for more. It has to
// stay a multiple of 8, because the buffers are sized by dividing it by 8.
constexpr int32_t kAtomBytes = 8192;
// Longest block an instance is made for, 65536 frames. The dispatcher ignores a larger size from
// the host, and a run longer than the instance's block is cut into pieces.
constexpr int32_t kMaxBlock = 1 << 16;
// The MIDI events one run may be given; more are dropped.
constexpr size_t kMaxQueuedMidi = 4096;

// Gives null both for a null record and for one without an object, so the entry points need to
// test a single pointer.
Effect* self(ZovEffectRecord* record) { return record ? static_cast<Effect*>(record->object) : nullptr; }

// Cuts the text to size - 1 characters and terminates it, so size must not exceed the room the
// host has behind ptr. Callers pass the limit that belongs to the string asked for; the default
// serves where they give none.
void copyText(void* ptr, const std::string& text, size_t size = kZovMaxNameLen)
{
    if (ptr)
        std::snprintf(static_cast<char*>(ptr), size, "%s", text.c_str());
}

// Range values may be written as integers or decimals in the plug-in's data, and both are read as
// float. A missing node, or one that is not a number, gives the fallback.
float portRange(const LilvNode* node, float fallback)
{
    return node && (lilv_node_is_float(node) || lilv_node_is_int(node)) ? lilv_node_as_float(node) : fallback;
}

} // namespace

// The record handed out is a member of the Effect, so the two share one lifetime: the pointer is
// good until effClose deletes the object. A failed allocation gives null.
ZovEffectRecord* Effect::create(audioMasterCallback master, const PlugInInfo& info)
{
    auto* effect = new (std::nothrow) Effect(master, info);
    return effect ? &effect->record_ : nullptr;
}

// Fills the record without touching the ports. The URIDs are mapped here so that fillMidi and
// runPiece can stamp atoms on the audio path without asking the catalog; their positions in urids_
// are fixed: 0 sequence, 1 chunk, 2 MIDI event, 3 to 5 the least, greatest and nominal block
// length.
Effect::Effect(audioMasterCallback master, const PlugInInfo& info) : master_(master), info_(info)
{
    Catalog& catalog = Catalog::instance();
    urids_[0] = catalog.map(LV2_ATOM__Sequence);
    urids_[1] = catalog.map(LV2_ATOM__Chunk);
    urids_[2] = catalog.map(LV2_MIDI__MidiEvent);
    urids_[3] = catalog.map(LV2_BUF_SIZE__minBlockLength);
    urids_[4] = catalog.map(LV2_BUF_SIZE__maxBlockLength);
    urids_[5] = catalog.map(LV2_BUF_SIZE__nominalBlockLength);
    // The counts come from the scan: a record the host only describes needs no lilv world.
    record_.magic = kEffectMagic;
    // These are static functions, since the host calls them through plain pointers. The two
    // process entries differ in one thing: the first adds to the host's output buffers, the second
    // overwrites them.
    record_.dispatcher = &dispatchCall;
    record_.process = &processCall;
    record_.processReplacing = &processReplacingCall;
    record_.setParameter = &setParameterCall;
    record_.getParameter = &getParameterCall;
    record_.numPrograms = 1;
    record_.numParams = info.parameters;
    record_.numInputs = info.audioInputs;
    record_.numOutputs = info.audioOutputs;
    // A stereo effect takes a mono signal on both its inputs, as a send feeds it.
    record_.flags = effFlagsCanReplacing | effFlagsProgramChunks | (info.instrument ? effFlagsIsSynth : 0) |
                    (info.audioInputs == 2 ? effFlagsCanMono : 0);
    record_.ioRatio = 1.0f;
    record_.object = this;
    record_.uniqueID = info.id;
    // Packs both numbers into one: minor 2 and micro 4 give 2004.
    record_.version = info.minorVersion * 1000 + info.microVersion;
}

// With no instance, release returns at once, so a record that was only described costs nothing
// here.
Effect::~Effect() { release(); }

// Does the lookup once, on demand. The flag is set even when the plug-in is gone, so the search
// and its message are not repeated; the tables then stay empty, index checks fail and instantiate
// refuses. The release store pairs with the acquire load, so a thread that sees true also sees the
// finished tables.
void Effect::ensurePorts()
{
    if (portsRead_.load(std::memory_order_acquire))
        return;
    plugin_ = Catalog::instance().plugin(info_);
    if (plugin_)
        readPorts();
    else
        std::fprintf(stderr, "LV2: %s is no longer installed\n", info_.uri.c_str());
    portsRead_.store(true, std::memory_order_release);
}

// Builds the tables that the rest of the class indexes. Ports are read first, then the parameter
// order is laid down, then the value arrays and atom buffers are sized from the results, so the
// order of these stages matters.
void Effect::readPorts()
{
    Catalog& catalog = Catalog::instance();
    const Catalog::Nodes& n = catalog.nodes();
    const LilvPlugin* plugin = plugin_;
    const uint32_t count = lilv_plugin_get_num_ports(plugin);
    // Sized once before the loop: audioIns_, audioOuts_ and parameters_ hold pointers into this
    // vector, and a later resize would leave them dangling.
    ports_.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const LilvPort* lport = lilv_plugin_get_port_by_index(plugin, i);
        Port& port = ports_[i];
        port.index = i;
        port.symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, lport));
        LilvNode* name = lilv_port_get_name(plugin, lport);
        port.name = name ? lilv_node_as_string(name) : port.symbol;
        // lilv hands the name over to the caller, who frees it, whereas the symbol stays owned by
        // the port. Freeing a null node does nothing.
        lilv_node_free(name);
        const bool input = lilv_port_is_a(plugin, lport, n.input);
        if (lilv_port_is_a(plugin, lport, n.audio)) {
            port.kind = input ? Port::Kind::audioIn : Port::Kind::audioOut;
            (input ? audioIns_ : audioOuts_).push_back(&port);
            continue;
        }
        if (lilv_port_is_a(plugin, lport, n.atom)) {
            port.kind = input ? Port::Kind::atomIn : Port::Kind::atomOut;
            port.midi = input && lilv_port_supports_event(plugin, lport, n.midiEvent);
            // A plug-in may ask for more room than the usual sequence.
            if (LilvNode* size = lilv_port_get(plugin, lport, n.minimumSize)) {
                // Rounds up to a multiple of 8, so 10001 becomes 10008. Requests that are not
                // positive or exceed 1 MiB are ignored. The largest accepted request sets the size
                // for all atom ports, as they share atomBytes_.
                if (lilv_node_is_int(size) && lilv_node_as_int(size) > 0 && lilv_node_as_int(size) <= (1 << 20))
                    atomBytes_ = std::max(atomBytes_, (lilv_node_as_int(size) + 7) / 8 * 8);
                lilv_node_free(size);
            }
            // The first MIDI input receives the host's events; further atom inputs are given empty
            // sequences in runPiece.
            if (port.midi && midiPort_ < 0)
                midiPort_ = int32_t(i);
            continue;
        }
        // Whatever is neither audio nor atom is handled as a control with a range.
        port.kind = input ? Port::Kind::controlIn : Port::Kind::controlOut;
        LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
        lilv_port_get_range(plugin, lport, &def, &min, &max);
        port.minimum = portRange(min, 0.0f);
        port.maximum = portRange(max, 1.0f);
        // toNormalised divides by the width of the range, so an empty or reversed one is widened:
        // 5..5 becomes 5..6.
        if (!(port.maximum > port.minimum))
            port.maximum = port.minimum + 1.0f;
        // A port without a stated default starts at its minimum, and a default outside the range
        // is pulled into it.
        port.defaultValue = std::clamp(portRange(def, port.minimum), port.minimum, port.maximum);
        lilv_node_free(def);
        lilv_node_free(min);
        lilv_node_free(max);
        // The logarithmic mapping divides by the minimum and takes logarithms of ratios to it, so
        // a range that starts at zero or below is treated as linear.
        port.logarithmic = lilv_port_has_property(plugin, lport, n.logarithmic) && port.minimum > 0.0f;
        port.integer = lilv_port_has_property(plugin, lport, n.integer);
        port.toggled = lilv_port_has_property(plugin, lport, n.toggled);
        port.enumeration = lilv_port_has_property(plugin, lport, n.enumeration);
        port.perRate = lilv_port_has_property(plugin, lport, n.sampleRate);
        // The unscaled range is kept because applyRate multiplies from it each time; scaling the
        // current values instead would compound from one rate change to the next.
        port.rawMinimum = port.minimum;
        port.rawMaximum = port.maximum;
        port.rawDefault = port.defaultValue;
        port.latency = catalog.isLatencyPort(plugin, lport);
        if (port.latency && latencyPort_ < 0)
            latencyPort_ = int32_t(i);
        if (LilvNodes* units = lilv_port_get_value(plugin, lport, n.unit)) {
            if (lilv_nodes_size(units) > 0) {
                const LilvNode* unit = lilv_nodes_get_first(units);
                // The unit's own symbol is preferred. Without one, the part of its URI after the
                // last '#' is shown, so a URI ending in "#hz" gives "hz".
                LilvNode* symbol = lilv_world_get(catalog.world(), unit, n.unitSymbol, nullptr);
                if (symbol)
                    port.unit = lilv_node_as_string(symbol);
                else if (const char* text = lilv_node_as_string(unit); text && std::strrchr(text, '#'))
                    port.unit = std::strrchr(text, '#') + 1;
                lilv_node_free(symbol);
            }
            lilv_nodes_free(units);
        }
        if (LilvScalePoints* points = lilv_port_get_scale_points(plugin, lport)) {
            LILV_FOREACH (scale_points, p, points) {
                const LilvScalePoint* point = lilv_scale_points_get(points, p);
                port.scalePoints.emplace_back(lilv_node_as_float(lilv_scale_point_get_value(point)),
                                              lilv_node_as_string(lilv_scale_point_get_label(point)));
            }
            lilv_scale_points_free(points);
            // toValue and toNormalised use a point's position as its step number, so the points
            // have to be in ascending order of value.
            std::sort(port.scalePoints.begin(), port.scalePoints.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
        }
        // An enumeration without points has no steps to choose from, and toValue would compute
        // size() - 1 on an empty list. Such a port falls back to its plain range.
        if (port.enumeration && port.scalePoints.empty())
            port.enumeration = false;
    }
    // This order is the host's parameter numbering: input controls first, then output controls,
    // each in port order. Changing it would make a host's stored indices refer to other controls.
    for (Port& port : ports_)
        if (port.kind == Port::Kind::controlIn)
            parameters_.push_back(&port);
    // The latency output is left out, since its value reaches the host as the record's
    // initialDelay.
    for (Port& port : ports_)
        if (port.kind == Port::Kind::controlOut && !port.latency)
            parameters_.push_back(&port);
    // These arrays are indexed by port number, not by parameter number, so they have an entry for
    // audio and atom ports too. targets_ carries values to the plug-in and readBack_ carries them
    // from it; both are atomic because control calls and the run may be on different threads.
    targets_ = std::make_unique<std::atomic<float>[]>(ports_.size());
    readBack_ = std::make_unique<std::atomic<float>[]>(ports_.size());
    portValues_.assign(ports_.size(), 0.0f);
    for (const Port& port : ports_) {
        targets_[port.index].store(port.defaultValue, std::memory_order_relaxed);
        readBack_[port.index].store(port.defaultValue, std::memory_order_relaxed);
        portValues_[port.index] = port.defaultValue;
    }
    // Comes after the arrays are filled with the unscaled defaults, so that applyRate finds each
    // per-rate value at its default and moves it to the scaled one.
    applyRate(rate_);
    atomBytes_ = std::max(atomBytes_, kAtomBytes);
    // Room is made now so that queueEvents can fill the queue without allocating.
    if (midiPort_ >= 0)
        queued_.resize(kMaxQueuedMidi);
    // Ports of other kinds keep an empty buffer, so their data pointer must not be read or
    // written.
    atomBuffers_.resize(ports_.size());
    for (const Port& port : ports_)
        if (port.kind == Port::Kind::atomIn || port.kind == Port::Kind::atomOut)
            atomBuffers_[port.index].assign(size_t(atomBytes_) / 8, 0);
}

// Ranges given per rate follow the rate; a value left at its default follows it too.
void Effect::applyRate(double rate)
{
    // Scales from the raw range. With a raw default of 0.25 and maximum of 0.5, going from 48000
    // to 44100 moves a value at its default from 12000 to 11025, while one set to 24000 is clamped
    // to 22050. A running instance keeps the rate it was made with until setActive replaces it.
    rate_ = rate;
    for (Port& port : ports_) {
        if (!port.perRate)
            continue;
        // The old default is needed after the new one is written, to tell an untouched value from
        // one the user set.
        const float oldDefault = port.defaultValue;
        port.minimum = float(double(port.rawMinimum) * rate);
        port.maximum = float(double(port.rawMaximum) * rate);
        port.defaultValue = float(double(port.rawDefault) * rate);
        if (targets_) {
            const float value = targets_[port.index].load(std::memory_order_relaxed);
            targets_[port.index].store(value == oldDefault ? port.defaultValue : std::clamp(value, port.minimum, port.maximum),
                                       std::memory_order_relaxed);
            portValues_[port.index] = targets_[port.index].load(std::memory_order_relaxed);
        }
    }
}

// Turns the host's 0..1 into the port's own units. Halfway through a logarithmic 20..20000 gives
// 20 * sqrt(1000), about 632, where a linear port would give 10010. NaN has to be filtered out by
// the caller, as setParameterCall does.
float Effect::toValue(const Port& port, float normalised)
{
    const double p = std::clamp(double(normalised), 0.0, 1.0);
    const double lo = port.minimum, hi = port.maximum;
    if (port.enumeration) {
        // Spreads 0..1 evenly over the points whatever their values: with four points, 0.5 gives
        // 1.5, which rounds to index 2, the third point. readPorts ensures that the list is not
        // empty.
        const size_t last = port.scalePoints.size() - 1;
        return port.scalePoints[size_t(std::lround(p * double(last)))].first;
    }
    if (port.toggled)
        return p >= 0.5 ? port.maximum : port.minimum;
    double value = port.logarithmic ? lo * std::pow(hi / lo, p) : lo + p * (hi - lo);
    if (port.integer)
        value = std::round(value);
    // Rounding can leave a range with fractional bounds: a minimum of 0.4 rounds to 0 and is
    // brought back to 0.4.
    return float(std::clamp(value, lo, hi));
}

// The inverse of toValue, used for what the host reads back. A value outside the range is clamped
// first, which also keeps the logarithm's argument positive.
float Effect::toNormalised(const Port& port, float value)
{
    const double lo = port.minimum, hi = port.maximum;
    const double v = std::clamp(double(value), lo, hi);
    if (port.enumeration) {
        // Finds the closest point, since a plug-in's output may lie between two of them; a tie
        // goes to the lower. Index 2 of four points gives 2/3. A single point would divide by
        // zero, so it reads as 0.
        size_t nearest = 0;
        for (size_t i = 1; i < port.scalePoints.size(); ++i)
            if (std::fabs(port.scalePoints[i].first - v) < std::fabs(port.scalePoints[nearest].first - v))
                nearest = i;
        return port.scalePoints.size() > 1 ? float(double(nearest) / double(port.scalePoints.size() - 1)) : 0.0f;
    }
    // Anything above the minimum counts as on, although toValue writes just the two ends.
    if (port.toggled)
        return v > lo ? 1.0f : 0.0f;
    return float(port.logarithmic ? std::log(v / lo) / std::log(hi / lo) : (v - lo) / (hi - lo));
}

// ---- instance life ----------------------------------------------------------------------

bool Effect::instantiate()
{
    // Callers have read the ports and hold runs off while this replaces buffers a run would use.
    // On failure instance_ stays null, and run then answers with silence.
    Catalog& catalog = Catalog::instance();
    // A plug-in whose bundle changed since the scan is not made with ports it no longer has.
    if (!plugin_ || int32_t(parameters_.size()) != record_.numParams ||
        int32_t(audioIns_.size()) != record_.numInputs || int32_t(audioOuts_.size()) != record_.numOutputs) {
        std::fprintf(stderr, "LV2: %s changed since it was scanned; it is not made\n", info_.uri.c_str());
        return false;
    }
    // Made before the features, because the schedule feature comes from it. release drops the
    // worker with the instance, so a new instance gets a new one.
    if (!worker_)
        worker_ = std::make_unique<Worker>();
    // A run is cut into pieces of maxBlock_ frames, so this is both the length promised to the
    // plug-in and the size of the buffers below. The option values are members because the options
    // hold pointers to them.
    maxBlock_ = nominalBlock_ = std::clamp(blockSize_, 1, kMaxBlock);
    minBlock_ = 1;
    sequenceSize_ = atomBytes_;
    optionRate_ = float(rate_);
    const uint32_t intType = catalog.map(LV2_ATOM__Int);
    const uint32_t floatType = catalog.map(LV2_ATOM__Float);
    // The options refer to values by address, so each size and type must match the member it
    // points to. The zero entry ends the list.
    options_ = {
        {LV2_OPTIONS_INSTANCE, 0, urids_[3], sizeof(int32_t), intType, &minBlock_},
        {LV2_OPTIONS_INSTANCE, 0, urids_[4], sizeof(int32_t), intType, &maxBlock_},
        {LV2_OPTIONS_INSTANCE, 0, urids_[5], sizeof(int32_t), intType, &nominalBlock_},
        {LV2_OPTIONS_INSTANCE, 0, catalog.map(LV2_BUF_SIZE__sequenceSize), sizeof(int32_t), intType, &sequenceSize_},
        {LV2_OPTIONS_INSTANCE, 0, catalog.map(LV2_PARAMETERS__sampleRate), sizeof(float), floatType, &optionRate_},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
    };
    static LV2_Feature bounded{LV2_BUF_SIZE__boundedBlockLength, nullptr};
    LV2_Feature map{LV2_URID__map, catalog.mapFeature()};
    LV2_Feature unmap{LV2_URID__unmap, catalog.unmapFeature()};
    LV2_Feature options{LV2_OPTIONS__options, options_.data()};
    LV2_Feature schedule{LV2_WORKER__schedule, worker_->schedule()};
    const LV2_Feature* features[] = {&map, &unmap, &options, &bounded, &schedule, nullptr};
    // The plug-in's code stays mapped once loaded, as the host keeps every plug-in's: threads
    // or memory it left behind may still refer to it.
    if (const LilvNode* library = lilv_plugin_get_library_uri(plugin_))
        if (char* path = lilv_file_uri_parse(lilv_node_as_uri(library), nullptr)) {
            ::dlopen(path, RTLD_NOW | RTLD_NODELETE);
            lilv_free(path);
        }
    instance_ = lilv_plugin_instantiate(plugin_, rate_, features);
    if (!instance_) {
        std::fprintf(stderr, "LV2: %s could not be instantiated\n", info_.uri.c_str());
        return false;
    }
    // Records what this instance was made for; setActive compares these with the host's current
    // rate and block size to decide whether it still fits.
    instanceRate_ = rate_;
    instanceBlock_ = maxBlock_;
    // Null when the plug-in keeps no state of its own, in which case its settings are the control
    // values alone.
    state_ = static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(instance_, LV2_STATE__interface));
    if (const auto* work = static_cast<const LV2_Worker_Interface*>(
            lilv_instance_get_extension_data(instance_, LV2_WORKER__interface)))
        worker_->start(work, lilv_instance_get_handle(instance_));
    // One copy per input and one slice of scratch_ per output, with output o starting at o *
    // maxBlock_. The sizes hold for this instance's maxBlock_ and are made here so that the run
    // does not allocate.
    inputCopies_.assign(audioIns_.size(), std::vector<float>(size_t(maxBlock_), 0.0f));
    scratch_.assign(size_t(maxBlock_) * std::max<size_t>(audioOuts_.size(), 1), 0.0f);
    // Controls and atoms are connected once, because their storage stays put; portValues_ and the
    // atom buffers must not be resized while an instance lives. Audio ports are connected for each
    // piece in runPiece.
    for (const Port& port : ports_) {
        if (port.kind == Port::Kind::controlIn || port.kind == Port::Kind::controlOut)
            lilv_instance_connect_port(instance_, port.index, &portValues_[port.index]);
        else if (port.kind == Port::Kind::atomIn || port.kind == Port::Kind::atomOut)
            lilv_instance_connect_port(instance_, port.index, atomBuffers_[port.index].data());
    }
    return true;
}

// Takes the instance down in the order LV2 expects and leaves the object ready for another
// instantiate. No run may be in progress: setActive suspends runs first, and effClose relies on
// the host having stopped processing.
void Effect::release()
{
    if (!instance_)
        return;
    // Some plug-ins free in their cleanup what only their activation made: one never
    // activated is activated once before it goes.
    if (!active_ && !everActive_)
        lilv_instance_activate(instance_);
    // An active instance is deactivated, and so is one that was activated just above; one that is
    // already inactive after earlier use is not deactivated twice.
    if (active_ || !everActive_)
        lilv_instance_deactivate(instance_);
    active_ = false;
    // Cleared so that the next instance counts as never activated.
    everActive_ = false;
    // The worker stops before the instance it calls goes.
    worker_.reset();
    lilv_instance_free(instance_);
    instance_ = nullptr;
    state_ = nullptr;
}

void Effect::setActive(bool on)
{
    // Waits until a run in progress has ended, so the instance and its buffers can be replaced
    // below.
    suspendRuns();
    // A new rate or a longer block needs a new instance, which takes over the state; so does
    // an activation after a deactivation. Plug-ins keep what they played across one (a
    // reverb's tail, an equaliser's glide to its settings, a synth's voices), so that every
    // render and every playback after the first would start from where the last one left it;
    // a new instance with the state starts as the first one did.
    if (on && instance_ && (rate_ != instanceRate_ || blockSize_ > instanceBlock_ || (everActive_ && !active_))) {
        // Taken before release, because a plug-in's own properties can be saved only while its
        // instance exists. A shorter block does not lead here: an instance made for 512 frames
        // serves 256, but 1024 needs another.
        const Chunk state = currentState();
        release();
        if (instantiate())
            applyState(state);
    }
    if (on && !instance_)
        instantiate();
    // A replaced instance starts with active_ false, so it is activated here even if the host had
    // it on before. Without a replacement, repeating the same state does nothing.
    if (instance_ && on != active_) {
        if (on) {
            lilv_instance_activate(instance_);
            everActive_ = true;
        }
        else
            lilv_instance_deactivate(instance_);
        active_ = on;
        if (on)
            learnLatency();
    }
    // Runs resume before the host is called, so a host that processes from within the callback is
    // not answered with silence.
    resumeRuns();
    if (on && midiPort_ >= 0 && master_)
        master_(&record_, audioMasterWantMidi, 0, 1, nullptr, 0.0f);
}

// A plug-in states its delay only from a run: one block of silence tells it before the
// host places the plug-in, and a new activation clears what that block left behind.
// Called with runs suspended.
void Effect::learnLatency()
{
    if (latencyPort_ < 0 || !instance_ || !active_)
        return;
    // runPiece leaves the MIDI port's sequence to its caller, so an empty one is written here.
    // Events already queued are not touched and wait for the next real run.
    if (midiPort_ >= 0) {
        auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(atomBuffers_[size_t(midiPort_)].data());
        sequence->atom.type = urids_[0];
        sequence->atom.size = sizeof(LV2_Atom_Sequence_Body);
        sequence->body.unit = 0;
        sequence->body.pad = 0;
    }
    // Null inputs are read as silence and null outputs go to scratch_, so no host buffer is
    // involved. runPiece itself stores the delay and reports a change.
    runPiece(nullptr, nullptr, 0, maxBlock_, false);
    lilv_instance_deactivate(instance_);
    lilv_instance_activate(instance_);
}

// One side sets suspended_ and then reads inRun_, the other sets inRun_ and then reads suspended_.
// With the default sequential ordering at least one sees the other, so either the run backs out or
// this waits; weaker ordering could let both pass. Calling it from inside a run would wait
// forever.
void Effect::suspendRuns()
{
    suspended_.store(true);
    while (inRun_.load())
        std::this_thread::yield();
}

// The flag is not a count, so suspensions must not be nested: the inner resume would let runs in
// too early.
void Effect::resumeRuns() { suspended_.store(false); }

// ---- processing -------------------------------------------------------------------------

void Effect::queueEvents(const ZovEvents* events)
{
    // Copies the events, so the host's list need not outlive the call. Without a MIDI input they
    // are ignored.
    if (midiPort_ < 0 || !events)
        return;
    // Starts from the last event already queued, so that several calls before one run still form a
    // single ascending series.
    int32_t last = queuedCount_ > 0 ? queued_[queuedCount_ - 1].frame : 0;
    for (int32_t i = 0; i < events->numEvents && queuedCount_ < queued_.size(); ++i) {
        const ZovEvent* event = zovEventList(events)[i];
        if (!event || event->type != kZovMidiType)
            continue;
        const auto* midi = reinterpret_cast<const ZovMidiEvent*>(event);
        // The upper half of the status byte is the message and the lower half the channel, so 0x93
        // is a note-on, 0x90. System messages and stray data bytes get length 0 and are dropped.
        const uint8_t kind = uint8_t(midi->midiData[0]) & 0xF0;
        uint8_t length = 0;
        if ((kind >= 0x80 && kind <= 0xB0) || kind == 0xE0)
            length = 3;
        else if (kind == 0xC0 || kind == 0xD0)
            length = 2;
        if (length == 0)
            continue;
        // Events keep their order; where in the run a late one lands is known at the run.
        QueuedMidi& item = queued_[queuedCount_++];
        // An atom sequence must ascend in time. After an event at frame 64, one marked 32 is moved
        // to 64, and a negative frame counts as 0.
        item.frame = std::max(last, std::max(midi->deltaFrames, 0));
        item.length = length;
        std::memcpy(item.data, midi->midiData, length);
        last = item.frame;
    }
}

// Moves the events that fall in this piece into the MIDI port's sequence. nextQueued_ carries on
// from piece to piece. In a run of 1000 frames with pieces of 512, an event at 600 waits for the
// second piece and is placed at 600 - 512 = 88.
void Effect::fillMidi(int32_t offset, int32_t frames, int32_t total)
{
    auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(atomBuffers_[size_t(midiPort_)].data());
    sequence->atom.type = urids_[0];
    // A size of just the body header means an empty sequence; each append below enlarges it.
    sequence->atom.size = sizeof(LV2_Atom_Sequence_Body);
    sequence->body.unit = 0;
    sequence->body.pad = 0;
    const bool lastPiece = offset + frames >= total;
    for (; nextQueued_ < queuedCount_; ++nextQueued_) {
        const QueuedMidi& queued = queued_[nextQueued_];
        // A frame beyond the run is played at its end.
        const int32_t frame = std::min(queued.frame, total - 1);
        if (frame >= offset + frames && !lastPiece)
            break;
        // The data has to follow the event header directly, because the append copies the header
        // and the body as one block.
        struct {
            LV2_Atom_Event event;
            uint8_t data[8];
        } item{};
        // An event held over from a full piece has a frame before this piece begins; it is played
        // at the start.
        item.event.time.frames = std::max(frame - offset, 0);
        item.event.body.type = urids_[2];
        item.event.body.size = queued.length;
        std::memcpy(item.data, queued.data, queued.length);
        // The room is counted as atom.size is, without the atom's own header, hence the
        // subtraction.
        if (!lv2_atom_sequence_append_event(sequence, uint32_t(atomBytes_ - int32_t(sizeof(LV2_Atom))), &item.event))
            break; // a full sequence: the rest of this piece's events wait for the next piece
    }
}

// Used when a block cannot be played. Notes starting in it are dropped, but note-offs, note-ons of
// velocity 0 and controllers 120 and 123 (all sound off, all notes off) are kept, so a note
// sounding earlier does not hang. The queue is compacted in place, which works because kept never
// passes i.
void Effect::keepReleases()
{
    uint32_t kept = 0;
    for (uint32_t i = 0; i < queuedCount_; ++i) {
        const QueuedMidi& queued = queued_[i];
        const uint8_t kind = queued.data[0] & 0xF0;
        const bool release = kind == 0x80 || (kind == 0x90 && queued.data[2] == 0) ||
                             (kind == 0xB0 && (queued.data[1] == 120 || queued.data[1] == 123));
        if (release) {
            queued_[kept] = queued;
            // The old frame belonged to the block that was not played, so the release is due at
            // the start of the next one.
            queued_[kept++].frame = 0;
        }
    }
    queuedCount_ = kept;
    nextQueued_ = 0;
}

// Takes one block from the host. When nothing can be played, a replacing call gets zeros, while an
// adding call leaves the outputs as they are, since adding silence changes nothing.
void Effect::run(float** inputs, float** outputs, int32_t frames, bool accumulate)
{
    // Raised before suspended_ is read; the other order would let suspendRuns see no run while
    // this one goes ahead. It must be lowered on both ways out.
    inRun_.store(true);
    const bool usable = !suspended_.load() && instance_ && active_ && frames > 0;
    if (!usable) {
        keepReleases();
        inRun_.store(false);
        if (!accumulate && outputs)
            for (size_t o = 0; o < size_t(std::max(record_.numOutputs, 0)); ++o)
                if (outputs[o])
                    std::fill(outputs[o], outputs[o] + std::max(frames, 0), 0.0f);
        return;
    }
    nextQueued_ = 0;
    // With maxBlock_ at 512, a run of 1200 frames is split into 512, 512 and 176, so the plug-in
    // is not given more than it was promised.
    for (int32_t done = 0; done < frames; done += maxBlock_) {
        const int32_t piece = std::min(maxBlock_, frames - done);
        if (midiPort_ >= 0)
            fillMidi(done, piece, frames);
        runPiece(inputs, outputs, done, piece, accumulate);
    }
    // Events that did not fit into the last piece are dropped here too; carried over, they would
    // have frames of a run already past.
    queuedCount_ = 0;
    nextQueued_ = 0;
    inRun_.store(false);
}

void Effect::runPiece(float** inputs, float** outputs, int32_t offset, int32_t frames, bool accumulate)
{
    // Controls are taken over once per piece, so a host changing one meanwhile does not alter what
    // the plug-in reads. Relaxed order is enough, as each value stands alone. The caller must have
    // prepared the MIDI port's sequence beforehand.
    for (const Port* port : parameters_)
        if (port->kind == Port::Kind::controlIn)
            portValues_[port->index] = targets_[port->index].load(std::memory_order_relaxed);
    // The inputs are copied first: the host may give the same buffers as inputs and outputs.
    for (size_t i = 0; i < audioIns_.size(); ++i) {
        float* copy = inputCopies_[i].data();
        if (inputs && inputs[i])
            std::memcpy(copy, inputs[i] + offset, size_t(frames) * sizeof(float));
        else
            std::fill(copy, copy + frames, 0.0f);
        lilv_instance_connect_port(instance_, audioIns_[i]->index, copy);
    }
    // The plug-in needs a valid buffer for each output. Adding needs its signal apart from the
    // host's, and an output the host left out has nowhere else to go, so both use scratch_.
    for (size_t o = 0; o < audioOuts_.size(); ++o) {
        float* target = accumulate || !outputs || !outputs[o] ? scratch_.data() + o * size_t(maxBlock_)
                                                             : outputs[o] + offset;
        lilv_instance_connect_port(instance_, audioOuts_[o]->index, target);
    }
    for (const Port& port : ports_) {
        auto* atom = reinterpret_cast<LV2_Atom_Sequence*>(atomBuffers_[port.index].data());
        // An atom output is offered as a chunk whose size states the room available. The plug-in
        // overwrites this header with its result, so it is set again for each piece.
        if (port.kind == Port::Kind::atomOut) {
            atom->atom.type = urids_[1];
            atom->atom.size = uint32_t(atomBytes_ - int32_t(sizeof(LV2_Atom)));
        } else if (port.kind == Port::Kind::atomIn && int32_t(port.index) != midiPort_) {
            atom->atom.type = urids_[0];
            atom->atom.size = sizeof(LV2_Atom_Sequence_Body);
            atom->body.unit = 0;
            atom->body.pad = 0;
        }
    }
    // Finished work is handed back before the run and endRun follows it, both with the in-run flag
    // clear; the flag covers the plug-in's run alone. The worker exists whenever an instance does.
    worker_->deliverResponses();
    worker_->setInRun(true);
    lilv_instance_run(instance_, uint32_t(frames));
    worker_->setInRun(false);
    worker_->endRun();
    // Publishes the output controls for display and getParameterCall, which must not read
    // portValues_ while the plug-in may be writing it.
    for (const Port& port : ports_)
        if (port.kind == Port::Kind::controlOut)
            readBack_[port.index].store(portValues_[port.index], std::memory_order_relaxed);
    if (latencyPort_ >= 0) {
        const float latency = portValues_[size_t(latencyPort_)];
        // Brings the plug-in's float into the record's whole frames: 63.6 becomes 64, a negative
        // value 0, and NaN or infinity also 0.
        const int32_t delay = std::isfinite(latency) ? int32_t(std::clamp(std::lround(latency), 0L, long(INT32_MAX))) : 0;
        std::atomic_ref<int32_t> initialDelay(record_.initialDelay);
        // The host hears of a new delay once (from the audio thread it is queued).
        if (initialDelay.exchange(delay, std::memory_order_relaxed) != delay && master_)
            master_(&record_, audioMasterIOChanged, 0, 0, nullptr, 0.0f);
    }
    // Scratch slices start at 0 for each piece, while the host's buffers continue at offset.
    if (accumulate && outputs)
        for (size_t o = 0; o < audioOuts_.size(); ++o)
            if (float* out = outputs[o]) {
                const float* from = scratch_.data() + o * size_t(maxBlock_);
                for (int32_t f = 0; f < frames; ++f)
                    out[offset + f] += from[f];
            }
}

// ---- parameters -------------------------------------------------------------------------

void Effect::display(int32_t index, char* text) const
{
    // An index out of range still writes an empty string, so the host does not show whatever was
    // in its buffer.
    if (index < 0 || size_t(index) >= parameters_.size()) {
        copyText(text, "");
        return;
    }
    const Port& port = *parameters_[size_t(index)];
    // Inputs are shown from targets_, so a change appears at once even when no audio runs; outputs
    // show what the last run left.
    const float value = port.kind == Port::Kind::controlIn ? targets_[port.index].load(std::memory_order_relaxed)
                                                           : readBack_[port.index].load(std::memory_order_relaxed);
    // A label wins over the number. The exact comparison works for values chosen by toValue, which
    // are the points themselves.
    for (const auto& [point, label] : port.scalePoints)
        if (point == value) {
            copyText(text, label, kZovMaxDisplayLen);
            return;
        }
    char buffer[32];
    if (port.toggled)
        std::snprintf(buffer, sizeof buffer, "%s", value > port.minimum ? "On" : "Off");
    else if (port.integer)
        std::snprintf(buffer, sizeof buffer, "%ld", std::lround(value));
    else
        std::snprintf(buffer, sizeof buffer, "%.4g", double(value));
    copyText(text, buffer, kZovMaxDisplayLen);
}

// ---- state ------------------------------------------------------------------------------

Chunk Effect::currentState()
{
    // Gathers what is needed to rebuild the sound: the input controls, and the plug-in's own
    // properties if an instance offers them. Controls are stored by symbol rather than by index,
    // so they still match if ports are reordered.
    Chunk chunk;
    chunk.uri = info_.uri;
    chunk.minorVersion = uint32_t(info_.minorVersion);
    chunk.microVersion = uint32_t(info_.microVersion);
    for (const Port& port : ports_)
        if (port.kind == Port::Kind::controlIn)
            chunk.controls.emplace_back(port.symbol, targets_[port.index].load(std::memory_order_relaxed));
    if (instance_ && state_ && state_->save) {
        Catalog& catalog = Catalog::instance();
        LV2_Feature map{LV2_URID__map, catalog.mapFeature()};
        LV2_Feature unmap{LV2_URID__unmap, catalog.unmapFeature()};
        const LV2_Feature* features[] = {&map, &unmap, nullptr};
        // save calls storeCall once per property, and storeCall appends to this list. It is
        // emptied before, so nothing from another save mixes in, and after the move, which leaves
        // its content unspecified.
        saved_.clear();
        state_->save(lilv_instance_get_handle(instance_), &storeCall, this,
                     LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features);
        chunk.properties = std::move(saved_);
        saved_.clear();
    }
    return chunk;
}

LV2_State_Status Effect::storeCall(LV2_State_Handle handle, uint32_t key, const void* value, size_t size,
                                   uint32_t type, uint32_t flags)
{
    // URIDs are numbers with meaning in this process alone, so key and type are kept as URIs. The
    // value is copied because the plug-in's pointer need not stay valid after the call. An empty
    // value may come with a null pointer.
    auto* effect = static_cast<Effect*>(handle);
    Catalog& catalog = Catalog::instance();
    const char* keyUri = catalog.unmap(key);
    const char* typeUri = catalog.unmap(type);
    // Only plain data can be kept in a project that another machine opens.
    if (!keyUri || !typeUri || (size > 0 && !value))
        return LV2_STATE_ERR_UNKNOWN;
    if ((flags & LV2_STATE_IS_POD) == 0)
        return LV2_STATE_ERR_BAD_FLAGS;
    if (size > kMaxChunkBytes)
        return LV2_STATE_ERR_NO_SPACE;
    ChunkProperty property;
    property.key = keyUri;
    property.type = typeUri;
    property.flags = flags;
    const auto* bytes = static_cast<const uint8_t*>(value);
    property.value.assign(bytes, bytes + size);
    effect->saved_.push_back(std::move(property));
    return LV2_STATE_SUCCESS;
}

const void* Effect::retrieveCall(LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type,
                                 uint32_t* flags)
{
    // Works while applyState has restoring_ set and gives null otherwise. The returned pointer
    // leads into that chunk, which outlives the plug-in's restore call, so nothing is copied or
    // freed.
    auto* effect = static_cast<Effect*>(handle);
    Catalog& catalog = Catalog::instance();
    const char* keyUri = catalog.unmap(key);
    if (!keyUri || !effect->restoring_)
        return nullptr;
    for (const ChunkProperty& property : effect->restoring_->properties)
        if (property.key == keyUri) {
            if (size)
                *size = property.value.size();
            // The reverse of storeCall: the stored URI is mapped to the number this process uses.
            if (type)
                *type = catalog.map(property.type.c_str());
            if (flags)
                *flags = property.flags;
            return property.value.data();
        }
    return nullptr;
}

void Effect::applyState(const Chunk& chunk)
{
    // Stores the values as given, so the caller must have them in range: setChunk clamps them, and
    // setActive passes on values read from targets_. Runs have to be suspended, since LV2 does not
    // allow restore and run at the same time.
    for (const auto& [symbol, value] : chunk.controls)
        for (const Port& port : ports_)
            if (port.kind == Port::Kind::controlIn && port.symbol == symbol) {
                targets_[port.index].store(value, std::memory_order_relaxed);
                // Written here as well as to targets_, so the plug-in finds the restored value at
                // its connected port before the next piece copies it.
                portValues_[port.index] = value;
            }
    if (instance_ && state_ && state_->restore) {
        Catalog& catalog = Catalog::instance();
        LV2_Feature map{LV2_URID__map, catalog.mapFeature()};
        LV2_Feature unmap{LV2_URID__unmap, catalog.unmapFeature()};
        // Restoring may mean loading something slow, so the plug-in can hand that to the worker as
        // it would from a run.
        LV2_Feature schedule{LV2_WORKER__schedule, worker_->schedule()};
        const LV2_Feature* features[] = {&map, &unmap, &schedule, nullptr};
        restoring_ = &chunk;
        state_->restore(lilv_instance_get_handle(instance_), &retrieveCall, this, 0, features);
        restoring_ = nullptr;
    }
}

int32_t Effect::getChunk(void** data)
{
    if (!data)
        return 0;
    // The bytes stay owned by chunk_; the pointer given to the host is good until the next call
    // replaces them.
    chunk_ = writeChunk(currentState());
    *data = chunk_.data();
    return int32_t(chunk_.size());
}

bool Effect::setChunk(const uint8_t* data, size_t size)
{
    // Everything is checked before anything changes, so a refused chunk leaves the current sound
    // as it was. A chunk from 2.6 is refused by an installed 2.4, while one from 2.2 is taken.
    Chunk chunk;
    std::string reason;
    if (!readChunk(data, size, chunk, &reason)) {
        std::fprintf(stderr, "LV2: %s refused a chunk: %s\n", info_.name.c_str(), reason.c_str());
        return false;
    }
    // LV2 keeps a plug-in's settings compatible while its URI stays and its minor and micro
    // versions only grow: a distribution's bug-fix release must not reset the user's sound.
    const bool older = uint32_t(info_.minorVersion) < chunk.minorVersion ||
                       (uint32_t(info_.minorVersion) == chunk.minorVersion &&
                        uint32_t(info_.microVersion) < chunk.microVersion);
    if (chunk.uri != info_.uri || older) {
        std::fprintf(stderr, "LV2: %s %d.%d cannot take the settings of %s %u.%u: they are kept, not applied\n",
                     info_.name.c_str(), info_.minorVersion, info_.microVersion, chunk.uri.c_str(), chunk.minorVersion,
                     chunk.microVersion);
        return false;
    }
    // A control this version no longer has is passed over; one outside a changed range is
    // brought into it. Either is said, so the user knows which setting did not come back.
    Chunk usable = chunk;
    // The copy keeps the plug-in's own properties; the controls alone are rebuilt from those that
    // still exist.
    usable.controls.clear();
    for (const auto& [symbol, value] : chunk.controls) {
        const auto port = std::find_if(ports_.begin(), ports_.end(), [&symbol = symbol](const Port& p) {
            return p.kind == Port::Kind::controlIn && p.symbol == symbol;
        });
        if (port == ports_.end()) {
            std::fprintf(stderr, "LV2: %s has no control \"%s\" any more: its saved value is passed over\n",
                         info_.name.c_str(), symbol.c_str());
            continue;
        }
        // NaN and infinity go to the default, as clamping NaN would not bring it into range. NaN
        // also differs from every number, so the message below is printed for it too. Per-rate
        // ports are held to their range at the current rate.
        const float clamped = std::isfinite(value) ? std::clamp(value, port->minimum, port->maximum) : port->defaultValue;
        if (clamped != value)
            std::fprintf(stderr, "LV2: %s: the saved value %g of \"%s\" is outside %g..%g: %g is used\n",
                         info_.name.c_str(), double(value), symbol.c_str(), double(port->minimum), double(port->maximum),
                         double(clamped));
        usable.controls.emplace_back(symbol, clamped);
    }
    suspendRuns();
    applyState(usable);
    // The saved controls may set another delay (a look-ahead's length).
    learnLatency();
    resumeRuns();
    return true;
}

// ---- the record's calls ------------------------------------------------------------------

intptr_t Effect::dispatchCall(ZovEffectRecord* record, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                              float opt)
{
    Effect* effect = self(record);
    if (!effect)
        return 0;
    // Handled here rather than in dispatch, because deleting the Effect also ends the record
    // inside it. Neither may be used after this returns.
    if (opcode == effClose) {
        delete effect;
        return 1;
    }
    return effect->dispatch(opcode, index, value, ptr, opt);
}

void Effect::processCall(ZovEffectRecord* record, float** inputs, float** outputs, int32_t frames)
{
    // Does not ask for the ports: an instance exists only after a dispatched call has read them,
    // and without one run gives its silent answer.
    if (Effect* effect = self(record))
        effect->run(inputs, outputs, frames, true);
}

void Effect::processReplacingCall(ZovEffectRecord* record, float** inputs, float** outputs, int32_t frames)
{
    if (Effect* effect = self(record))
        effect->run(inputs, outputs, frames, false);
}

void Effect::setParameterCall(ZovEffectRecord* record, int32_t index, float value)
{
    // Stores an atomic target that the next piece picks up, so no run has to be held off. NaN and
    // infinity are dropped, and so are writes to output controls, whose values belong to the
    // plug-in.
    Effect* effect = self(record);
    if (effect)
        effect->ensurePorts();
    if (!effect || index < 0 || size_t(index) >= effect->parameters_.size() || !std::isfinite(value))
        return;
    const Port& port = *effect->parameters_[size_t(index)];
    if (port.kind == Port::Kind::controlIn)
        effect->targets_[port.index].store(toValue(port, value), std::memory_order_relaxed);
}

float Effect::getParameterCall(ZovEffectRecord* record, int32_t index)
{
    // Reads the same source as display, so the number and the text agree. It yields 0 for an index
    // out of range.
    Effect* effect = self(record);
    if (effect)
        effect->ensurePorts();
    if (!effect || index < 0 || size_t(index) >= effect->parameters_.size())
        return 0.0f;
    const Port& port = *effect->parameters_[size_t(index)];
    const float value = port.kind == Port::Kind::controlIn ? effect->targets_[port.index].load(std::memory_order_relaxed)
                                                           : effect->readBack_[port.index].load(std::memory_order_relaxed);
    return toNormalised(port, value);
}

intptr_t Effect::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    // What the scan tells about the plug-in is answered without its ports; anything else
    // reads them, once, from lilv's data.
    switch (opcode) {
    // An opcode listed here must not touch the port tables in the switch below; one that needs
    // them belongs to the default.
    case effIdentify:
    case effGetPlugCategory:
    case effGetEffectName:
    case effGetProductString:
    case effGetVendorString:
    case effGetVendorVersion:
    case effGetZovVersion:
        break;
    default:
        ensurePorts();
    }
    switch (opcode) {
    case effOpen:
        // The instance is made at once, so that a plug-in failing there fails in the
        // scanner child that examines it before its first use.
        suspendRuns();
        if (!instance_)
            instantiate();
        resumeRuns();
        return 0;
    case effSetProgram:
    case effSetProgramName:
        return 0;
    case effGetProgram:
        return 0;
    case effGetProgramName:
        copyText(ptr, "Default", kZovMaxProgNameLen);
        return 0;
    case effGetProgramNameIndexed:
        // There is a single program, index 0, so any other index gets 0 to mark the end of the
        // list.
        if (index != 0)
            return 0;
        copyText(ptr, "Default", kZovMaxProgNameLen);
        return 1;
    case effGetParamLabel:
    case effGetParamName:
        if (index < 0 || size_t(index) >= parameters_.size()) {
            copyText(ptr, "");
            return 0;
        }
        copyText(ptr, opcode == effGetParamName ? parameters_[size_t(index)]->name : parameters_[size_t(index)]->unit,
                 kZovMaxParamStrLen);
        return 0;
    case effGetParamDisplay:
        display(index, static_cast<char*>(ptr));
        return 0;
    case effCanBeAutomated:
        // Output controls are parameters too, but the host can only read them.
        return index >= 0 && size_t(index) < parameters_.size() &&
                       parameters_[size_t(index)]->kind == Port::Kind::controlIn
                   ? 1
                   : 0;
    case effSetSampleRate:
        // The rate is noted and the ranges rescaled; the instance is replaced at the next
        // activation. A rate that is zero, negative or not finite leaves the old one in place.
        if (std::isfinite(opt) && opt > 0.0f)
            applyRate(double(opt));
        return 0;
    case effSetBlockSize:
        // A size out of bounds is ignored and the earlier one kept. A larger block takes effect
        // when the effect is next switched on.
        if (value > 0 && value <= kMaxBlock)
            blockSize_ = int32_t(value);
        return 0;
    case effSetBlockSizeAndSampleRate:
        if (value > 0 && value <= kMaxBlock)
            blockSize_ = int32_t(value);
        if (std::isfinite(opt) && opt > 0.0f)
            applyRate(double(opt));
        return 0;
    case effMainsChanged:
        setActive(value != 0);
        return 0;
    case effIdentify:
        return kEffectIdentify;
    case effGetChunk:
        return getChunk(static_cast<void**>(ptr));
    case effSetChunk:
        // Here value is the number of bytes at ptr. The answer tells the host whether the settings
        // were applied.
        return value > 0 && ptr && setChunk(static_cast<const uint8_t*>(ptr), size_t(value)) ? 1 : 0;
    case effProcessEvents:
        queueEvents(static_cast<const ZovEvents*>(ptr));
        return 1;
    case effGetInputProperties:
    case effGetOutputProperties: {
        // The index counts the audio ports of one direction, not all the plug-in's ports.
        const std::vector<Port*>& pins = opcode == effGetInputProperties ? audioIns_ : audioOuts_;
        auto* pin = static_cast<ZovPinProperties*>(ptr);
        if (!pin || index < 0 || size_t(index) >= pins.size())
            return 0;
        std::memset(pin, 0, sizeof *pin);
        std::snprintf(pin->label, sizeof pin->label, "%s", pins[size_t(index)]->name.c_str());
        // Exactly two pins on a side are presented as a stereo pair.
        pin->flags = kZovPinIsActive | (pins.size() == 2 ? kZovPinIsStereo : 0);
        return 1;
    }
    case effGetPlugCategory:
        return info_.instrument ? kPlugCategSynth : kPlugCategEffect;
    case effGetEffectName:
    case effGetProductString:
        copyText(ptr, info_.name, kZovMaxVendorStrLen);
        return 1;
    case effGetVendorString:
        copyText(ptr, info_.maker, kZovMaxVendorStrLen);
        return 1;
    case effGetVendorVersion:
        return record_.version;
    case effCanDo: {
        const char* text = static_cast<const char*>(ptr);
        // Answers 1 for yes and -1 for no; 0 stands for a question without text. The MIDI answers
        // depend on midiPort_, which is known by now because this opcode reads the ports first.
        if (!text)
            return 0;
        if (std::strcmp(text, "receiveZovEvents") == 0 || std::strcmp(text, "receiveZovMidiEvent") == 0)
            return midiPort_ >= 0 ? 1 : -1;
        if (std::strcmp(text, kZovCanDoAnswersSetChunk) == 0)
            return 1;
        return -1;
    }
    case effGetZovVersion:
        return kZovVersion;
    case effGetTailSize:
        return 0;
    default:
        return 0;
    }
}

} // namespace lumetra::lv2
