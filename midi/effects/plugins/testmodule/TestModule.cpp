// The in-tree MIDI module: transposes notes by its "Transpose" parameter and schedules an
// echo of each note-on through the host, one quarter later at its "Echo Level" velocity
// (none at level 0). Its state is an eight-byte chunk. It sees only the module, factory,
// bundle and plug-in value headers, as any module would.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/components/FPluginFactory.h"
#include "foundation/components/FSingleClassFactory.h"
#include "midi/effects/plugins/MidiModuleInterface.h"
#include "midi/effects/plugins/testmodule/TestModuleProbe.h"
#include "platform/bundle/BundleEntry.h"
#include "ui/skin/UPlugInterfaces.h"

// C linkage keeps the names unmangled and default visibility keeps them exported under
// hidden-visibility builds, so a loader can look them up by name.
#define EXPORT extern "C" __attribute__((visibility("default")))

using namespace lumetra;

namespace {

// Must stay equal to the kClassId in MidiModuleSnapshotFuzz.cpp, which asks this factory for its
// instance by these bytes.
const uint8_t kClassId[16] = {0x4c, 0x75, 0x6d, 0x65, 0x54, 0x65, 0x73, 0x74,
                              0x4d, 0x6f, 0x64, 0x75, 0x6c, 0x65, 0x00, 0x01};
// The chunk's format.
const uint8_t kChunkId[16] = {0x4c, 0x75, 0x6d, 0x65, 0x54, 0x65, 0x73, 0x74,
                              0x43, 0x68, 0x75, 0x6e, 0x6b, 0x00, 0x00, 0x01};
constexpr int32_t kChunkSize = 8;
// Both switches are shared by the whole process and read once, in Module's constructor, so
// changing one affects modules made afterwards and leaves existing ones alone.
bool refuseInitialize = false;
bool offersChunk = true;

// A null first identifier matches nothing; the second must point to 16 readable bytes.
bool same(const uint8_t* a, const uint8_t* b) { return a && std::memcmp(a, b, 16) == 0; }

// One integer parameter with a range.
class Value final : public UPlugValueInterface {
public:
    // The name pointer is kept, not copied, so it has to outlive the value; string literals do.
    // The starting value is taken without clamping.
    Value(const char* name, int32_t min, int32_t max, int32_t value) : name_(name), min_(min), max_(max), value_(value) {}
    int32_t queryInterface(const uint8_t* iid, void** object) override
    {
        // No reference is counted here because the value is a member of Module: the pointer is
        // good for as long as the module lives.
        if (same(iid, CmUnknownInterface::iidBytes) || same(iid, kPlugValueIID)) {
            *object = static_cast<UPlugValueInterface*>(this);
            return kCmResultOk;
        }
        *object = nullptr;
        return kCmResultNoInterface;
    }
    // Owned by the module: counts nothing.
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    void getString(char* text) override { std::snprintf(text, kStringSize, "%d", int(value_)); }
    void setString(const char*) override {}
    int32_t getValue() override { return value_; }
    // Clamps to the range: with -24..24, 30 is stored as 24 and -100 as -24. setChunk relies on
    // this to keep stored numbers in range.
    void setValue(int32_t value) override { value_ = value < min_ ? min_ : value > max_ ? max_ : value; }
    int32_t getMin() override { return min_; }
    int32_t getMax() override { return max_; }
    void setOwner(UPlugValueOwner*, int32_t) override {}
    int32_t initialize(int32_t) override { return 0; }
    // Changing a bound leaves the current value as it is; the new range applies from the next
    // setValue.
    void setMin(int32_t value) override { min_ = value; }
    void setMax(int32_t value) override { max_ = value; }
    void appendString(const char*) override {}
    void appendStrings(const char* const*) override {}
    // The parameter is a plain number without a string list, so the list operations change nothing
    // and the ones that edit an entry answer 1.
    int32_t replaceString(int32_t, const char*) override { return 1; }
    void removeAll() override {}
    int32_t removeString(int32_t) override { return 1; }
    int32_t countStrings() override { return 0; }
    bool hasString(const char*) override { return false; }
    const char* name() const { return name_; }

private:
    const char* name_;
    int32_t min_;
    int32_t max_;
    int32_t value_;
};

// The views the program builds from the module's own description: the window's "editor"
// and the inspector's "inspector", each a value box per parameter; the editor also places
// the program's preset control over its presets.
const char* const kEditor = "<skin><templates><template name='Test Module' size='0,0,280,112'>"
                            "<label title='Transpose' size='8,8,90,16'/>"
                            "<valuebox name='Transpose' size='110,8,60,16'/>"
                            "<label title='Echo Level' size='8,32,90,16'/>"
                            "<valuebox name='Echo Level' size='110,32,60,16'/>"
                            "<view name='host.MidiModulePreset' data='Preset' size='0,60,280,52'/>"
                            "</template></templates></skin>";
const char* const kInspector = "<skin><templates><template name='Test Module Inspector' size='0,0,140,24'>"
                               "<valuebox name='Transpose' size='4,4,60,16'/>"
                               "<valuebox name='Echo Level' size='72,4,60,16'/>"
                               "</template></templates></skin>";

class Module final : public PMidiModuleInterface,
                     public PMidiModuleChunkInterface,
                     public UPlugParameterList,
                     public UPlugValueOwner,
                     public UPlugDescriptionProvider,
                     public TestModuleProbe {
public:
    // Reserves the log's room up front, 65536 characters, because log() writes only what fits the
    // existing capacity.
    Module() : refuse_(refuseInitialize), offersChunk_(offersChunk) { log_.reserve(1 << 16); }

    // Each face is cast to its own base before it becomes a void pointer, since the bases sit at
    // different addresses within the object. The unknown identifier leads to the
    // PMidiModuleInterface face every time, so callers can compare that pointer to tell whether
    // two faces are one object.
    int32_t queryInterface(const uint8_t* iid, void** object) override
    {
        void* face = nullptr;
        if (same(iid, CmUnknownInterface::iidBytes) || same(iid, PMidiModuleInterface::iidBytes))
            face = static_cast<PMidiModuleInterface*>(this);
        else if (same(iid, PMidiModuleChunkInterface::iidBytes) && offersChunk_)
            face = static_cast<PMidiModuleChunkInterface*>(this);
        else if (same(iid, kPlugParameterListIID))
            face = static_cast<UPlugParameterList*>(this);
        else if (same(iid, kPlugValueOwnerIID))
            face = static_cast<UPlugValueOwner*>(this);
        else if (same(iid, kPlugDescriptionProviderIID))
            face = static_cast<UPlugDescriptionProvider*>(this);
        else if (same(iid, TestModuleProbe::iidBytes))
            face = static_cast<TestModuleProbe*>(this);
        *object = face;
        if (!face)
            return kCmResultNoInterface;
        // A successful query hands the caller a reference it must release; an unknown identifier
        // leaves the count untouched and *object null.
        ++count_;
        return kCmResultOk;
    }
    uint32_t addRef() override { return ++count_; }
    uint32_t release() override
    {
        if (--count_ == 0) {
            delete this;
            // Answers a literal 0 because count_ no longer exists once the object is deleted.
            return 0;
        }
        return count_;
    }

    // ---- Processing
    int32_t initialize(CmUnknownInterface* host) override
    {
        // Logged before the refusal check, so a refused call shows up in the log as well.
        log("initialize");
        if (refuse_ || !host)
            return kCmResultFalse;
        void* face = nullptr;
        if (host->queryInterface(PMidiHostInterface::iidBytes, &face) != kCmResultOk || !face)
            return kCmResultFalse;
        // Keeps the reference that queryInterface gave; terminate gives it back.
        host_ = static_cast<PMidiHostInterface*>(face);
        return kCmResultOk;
    }
    // Must come before the last release, as the destructor does not release the host. Clearing
    // host_ makes a repeated call do nothing more and makes processEvent answer an invalid
    // argument from then on.
    int32_t terminate() override
    {
        log("terminate");
        if (host_)
            host_->release();
        host_ = nullptr;
        return kCmResultOk;
    }
    int32_t getInfo(PMidiModuleInfo* info) override
    {
        // The caller sets size before the call; a structure smaller than the 8 bytes written here
        // is refused untouched.
        if (!info || info->size < int32_t(sizeof(PMidiModuleInfo)))
            return kCmResultInvalidArgument;
        info->flags = flags_;
        return kCmResultOk;
    }
    // log() answers kCmResultOk, so the notifications that are only recorded return its result
    // directly.
    int32_t setSlotKind(int32_t kind) override { return log("setSlotKind %d", kind); }
    // The input event is only lent, so it is read but never changed or sent. What goes out are
    // copies, which this module owns until sendEvent takes them over.
    int32_t processEvent(PMidiModuleEvent* event) override
    {
        if (!host_ || !event)
            return kCmResultInvalidArgument;
        const int32_t status = host_->getStatus(event);
        const int32_t time = host_->getTime(event);
        log("processEvent %d %d %d %d live %d", status, host_->getData1(event), host_->getData2(event), time,
            host_->isLive(event));
        // Compares the whole status value, so it expects one without channel bits. Anything else
        // passes through as an unchanged copy.
        const bool note = status == 0x90 || status == 0x80;
        PMidiModuleEvent* out = host_->copyEvent(event);
        if (!out)
            return kCmResultFalse;
        if (note) {
            // Note-ons and note-offs get the same shift and clamp, so an off reaches the pitch its
            // on was given while Transpose stays the same. Pitch 120 with +12 gives 132, sent as
            // 127.
            int32_t pitch = host_->getData1(event) + transpose_.getValue();
            pitch = pitch < 0 ? 0 : pitch > 127 ? 127 : pitch;
            host_->setData1(out, pitch);
            // A note-on with velocity 0 means note-off in MIDI, so it gets no echo.
            if (status == 0x90 && host_->getData2(event) > 0 && echo_.getValue() > 0) {
                // Copied from out, not from the input, so the echo has the transposed pitch. This
                // has to happen before out is sent, because sending gives up the reference to it.
                PMidiModuleEvent* echo = host_->copyEvent(out);
                if (echo) {
                    host_->setData2(echo, echo_.getValue());
                    // Times are ticks at 480 a quarter: an event at 960 gets its echo at 1440. A
                    // live event's echo keeps the time it was copied with.
                    if (!host_->isLive(event))
                        host_->setTime(echo, time + 480);
                    host_->sendEvent(echo);
                }
            }
        }
        host_->sendEvent(out);
        return kCmResultOk;
    }
    // Nothing is produced here, since echoes are already scheduled with the host when their note
    // arrives.
    int32_t processRange(int32_t from, int32_t to, int32_t flag) override
    {
        return log("processRange %d %d %d", from, to, flag);
    }
    int32_t locate(int32_t tick) override { return log("locate %d", tick); }
    int32_t cycleJump(int32_t left, int32_t length) override { return log("cycleJump %d %d", left, length); }
    int32_t stop(int32_t anchor) override { return log("stop %d", anchor); }
    int32_t start(int32_t anchor) override { return log("start %d", anchor); }

    // ---- State chunk: "TMOD", then transpose and echo level as big-endian 16-bit words.
    int32_t getId(uint8_t* identifier) override
    {
        if (!identifier)
            return kCmResultInvalidArgument;
        std::memcpy(identifier, kChunkId, 16);
        return kCmResultOk;
    }
    // Size and tag are checked before anything is stored, so a refused block leaves both
    // parameters as they were.
    int32_t setChunk(const void* data, int32_t size) override
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        if (!bytes || size != kChunkSize || std::memcmp(bytes, "TMOD", 4) != 0)
            return kCmResultFalse;
        // Going through int16_t restores the sign: bytes FF F4 make 0xFFF4, which is -12. A word
        // beyond the range is clamped by setValue, so 7F FF becomes 24.
        transpose_.setValue(int16_t(uint16_t(bytes[4] << 8 | bytes[5])));
        echo_.setValue(int16_t(uint16_t(bytes[6] << 8 | bytes[7])));
        return kCmResultOk;
    }
    int32_t getChunk(void* buffer, int32_t* size) override
    {
        if (!size)
            return kCmResultInvalidArgument;
        if (!buffer) {
            *size = kChunkSize;
            return kCmResultOk;
        }
        // On entry *size is the buffer's room, on success the bytes written. Too little room fails
        // without writing.
        if (*size < kChunkSize)
            return kCmResultFalse;
        auto* bytes = static_cast<uint8_t*>(buffer);
        std::memcpy(bytes, "TMOD", 4);
        // The inverse of setChunk: -12 becomes 0xFFF4, stored as FF then F4 whatever the machine's
        // byte order.
        const auto t = uint16_t(int16_t(transpose_.getValue()));
        const auto e = uint16_t(int16_t(echo_.getValue()));
        bytes[4] = uint8_t(t >> 8);
        bytes[5] = uint8_t(t);
        bytes[6] = uint8_t(e >> 8);
        bytes[7] = uint8_t(e);
        *size = kChunkSize;
        return kCmResultOk;
    }

    // ---- Parameters
    int32_t reservedList3() override { return 0; }
    int32_t reservedList4() override { return 0; }
    // Has to agree with the index check in getParameterName, which accepts 0 and 1.
    int32_t countParameters() override { return 2; }
    int32_t getParameterName(int32_t index, char* name) override
    {
        if (!name || index < 0 || index > 1)
            return kCmResultFalse;
        std::snprintf(name, kNameSize, "%s", index == 0 ? transpose_.name() : echo_.name());
        return kCmResultOk;
    }
    // Names match exactly, including case and spaces; the value boxes in kEditor and kInspector
    // use the same spellings. The value returned is a member of the module and carries no
    // reference.
    int32_t findValue(const char* name, UPlugValueInterface** value) override
    {
        if (!value)
            return kCmResultInvalidArgument;
        *value = nullptr;
        if (name && std::strcmp(name, transpose_.name()) == 0)
            *value = &transpose_;
        else if (name && std::strcmp(name, echo_.name()) == 0)
            *value = &echo_;
        return *value ? kCmResultOk : kCmResultFalse;
    }
    int32_t valueChanged(UPlugValueInterface*, int32_t) override { return 0; }

    // ---- Described views
    int32_t getController(const char*, UPlugValueOwner** controller) override
    {
        if (!controller)
            return kCmResultInvalidArgument;
        // The controller is handed out with a reference of its own, which the caller must release.
        addRef();
        *controller = this;
        return kCmResultOk;
    }
    // Meant for two calls: without a data buffer it reports the length, then with one it copies
    // the text. The length leaves out the terminating zero, and none is written, so the caller
    // must go by *size.
    int32_t getDescription(const char* key, char* viewName, char* data, int32_t* size) override
    {
        const bool editor = key && std::strcmp(key, "editor") == 0;
        const bool inspector = key && std::strcmp(key, "inspector") == 0;
        if ((!editor && !inspector) || !size)
            return kCmResultFalse;
        const char* text = editor ? kEditor : kInspector;
        const auto length = int32_t(std::strlen(text));
        // These names repeat the template names inside the two descriptions and must change
        // together with them.
        if (viewName)
            std::snprintf(viewName, kViewNameSize, "%s", editor ? "Test Module" : "Test Module Inspector");
        if (!data) {
            *size = length;
            return kCmResultOk;
        }
        if (*size < length)
            return kCmResultFalse;
        std::memcpy(data, text, size_t(length));
        *size = length;
        return kCmResultOk;
    }

    // ---- Probe
    int32_t takeLog(char* buffer, int32_t size) override
    {
        if (!buffer || size < 1)
            return 0;
        // Keeps one byte for the terminating zero: a size of 10 yields at most 9 characters. The
        // log is then emptied, including whatever did not fit.
        const int32_t length = int32_t(log_.size()) < size - 1 ? int32_t(log_.size()) : size - 1;
        std::memcpy(buffer, log_.data(), size_t(length));
        buffer[length] = 0;
        log_.clear();
        return length;
    }
    void setInfoFlags(int32_t flags) override { flags_ = flags; }
    // Sets the shared switch, not this module's refuse_, so it is the next module made that
    // refuses.
    void setRefuseInitialize(int32_t refuse) override { refuseInitialize = refuse != 0; }
    // Lent without a reference; null before a successful initialize and after terminate.
    CmUnknownInterface* getHost() override { return host_; }
    void setOffersChunk(int32_t offers) override { offersChunk = offers != 0; }
    int32_t getTranspose() override { return transpose_.getValue(); }
    int32_t getEchoLevel() override { return echo_.getValue(); }

private:
    // Private, so the object can only be destroyed through release().
    ~Module() = default;

    // The log is written on the thread that calls the module and read by the tests after
    // they stopped calling; its room is made with the module, so the MIDI thread never grows it.
    __attribute__((format(printf, 2, 3))) int32_t log(const char* format, ...)
    {
        // Longer lines are cut to 95 characters and still terminated.
        char line[96];
        va_list args;
        va_start(args, format);
        std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        // Counts the line feed too. A line that would not fit the reserved room is dropped whole,
        // so appending never allocates.
        if (log_.size() + std::strlen(line) + 1 < log_.capacity()) {
            log_ += line;
            log_ += '\n';
        }
        return kCmResultOk;
    }

    // Starts at 1, the reference of whoever constructs the module.
    uint32_t count_ = 1;
    bool refuse_;
    bool offersChunk_;
    int32_t flags_ = PMidiModuleInfo::kWindowEditor;
    PMidiHostInterface* host_ = nullptr;
    Value transpose_{"Transpose", -24, 24, 0};
    // Starts at 0, so no echo is made until the level is raised.
    Value echo_{"Echo Level", 0, 127, 0};
    std::string log_;
};

// The category has to be the "Midi Module Class" that MidiModuleInterface.h names for modules.
FSingleClassFactory<Module> factory(kClassId, "Midi Module Class", "Test Module", "modules@lumetra.example.org");

} // namespace

EXPORT void bundleEntry(LumetraBundleRef*) {}
EXPORT void bundleExit() {}
// Points to the static factory above, so the caller must not delete it and may use it only while
// the bundle stays loaded.
EXPORT FPluginFactoryInterface* GetPluginFactory() { return &factory; }
