#pragma once
// The instrument library of "Track Control": text scripts in the user's "Scripts/Trackmixer"
// folder describe external MIDI instruments, their parameters, how a parameter's value reads
// and which bytes carry it. The parser reads them once at start-up into the process-wide
// library; the effect asks it for a device's controls and for the events of a value.
//
// Every buffer here is fixed (a script of 64,000 bytes, texts of 256, names of 32 and 12, a
// MIDI string of 32 bytes, 12 controls a device, 64 devices): every copy is bounded, and a
// value whose bytes would fall outside its message is refused, never written past it.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lumetra {

class PMidiEvent;

// One parameter of an instrument: its range, how a value reads and the bytes that carry it.
class CTMValueDef {
public:
    static constexpr int32_t kMessageSize = 32;
    static constexpr size_t kLongNameLength = 31;
    static constexpr size_t kShortNameLength = 11;
    static constexpr size_t kUnitNameLength = 11;
    static constexpr size_t kValueTextLength = 32;
    // Flag words of "VALUEFLAGS".
    static constexpr int16_t kMultiMessage = 1;
    static constexpr int16_t kNoChase = 2;
    static constexpr int16_t kNoResetOnOff = 4;
    // Control kinds of "CONTROLLTYPE".
    enum Kind : int16_t { kKnob = 1, kFader = 2, kPopup = 3, kButton = 4, kPatchSelect = 5, kInstrument = 6 };
    // What buildMessage answers.
    static constexpr int32_t kRefused = 0;
    static constexpr int32_t kChannelMessage = 1;
    static constexpr int32_t kLongMessage = 2;

    // The fields as a value block sets them; build() turns them into a definition.
    struct Record {
        std::string longName;
        std::string shortName;
        std::string unitName;
        int32_t minimum = 0;
        int32_t maximum = 0;
        float scaler = 0.0f;
        int32_t zeroValue = 0;
        int16_t valuePosition = 0;
        int32_t defaultValue = 0;
        int32_t disabledValue = 0;
        int32_t resetValue = 0;
        int16_t flags = 0;
        int16_t valueClass = 0;
        std::array<uint8_t, kMessageSize> midiString{};
        // How many bytes of the MIDI string the script gave.
        int32_t givenBytes = 0;
        int16_t conversion = 0;
        int16_t controlKind = 0;
        // Owned by the parser's tables, which outlive every definition.
        const std::vector<std::string>* nameTable = nullptr;
        const std::vector<int32_t>* numberTable = nullptr;
        const std::vector<const CTMValueDef*>* children = nullptr;
    };

    explicit CTMValueDef(const Record& record);
    virtual ~CTMValueDef() = default;
    CTMValueDef(const CTMValueDef&) = delete;
    CTMValueDef& operator=(const CTMValueDef&) = delete;

    // At most 32 characters: the number (value - zero) x scaler followed by the unit, the
    // value's name from the name table, or "OFF".
    virtual std::string getValueText(int32_t value) const;
    virtual const std::string& getLongName() const { return record_.longName; }
    virtual const std::string& getShortName() const { return record_.shortName; }
    virtual const std::string& getUnitName() const { return record_.unitName; }
    // The value through the number table (unchanged without one); false for a value the
    // table does not hold.
    virtual bool mapValue(int32_t value, int32_t& mapped) const;
    // The message of `value` into `buffer` (32 bytes) for `channel` (0-15, -1 for none):
    // kChannelMessage, kLongMessage (system exclusive or several channel messages), or
    // kRefused for a value that cannot be placed in the message. `built` receives how many
    // bytes hold messages: the bytes the script gave, or those a patch selection wrote.
    virtual int32_t buildMessage(int32_t value, uint8_t* buffer, int32_t channel, int32_t* built = nullptr) const;
    // The sum of the address and data bytes of a message of this maker's kind, after them.
    virtual void applyChecksum(uint8_t* buffer) const;
    // False when a byte it would write lies outside the message.
    virtual bool convertValue(int32_t value, uint8_t* buffer, int32_t channel) const;

    int32_t getMinimum() const { return record_.minimum; }
    int32_t getMaximum() const { return record_.maximum; }
    float getScaler() const { return record_.scaler; }
    int32_t getZeroValue() const { return record_.zeroValue; }
    int16_t getValuePosition() const { return record_.valuePosition; }
    int32_t getDefaultValue() const { return record_.defaultValue; }
    int32_t getDisabledValue() const { return record_.disabledValue; }
    int32_t getResetValue() const { return record_.resetValue; }
    int16_t getFlags() const { return record_.flags; }
    int16_t getValueClass() const { return record_.valueClass; }
    int16_t getConversion() const { return record_.conversion; }
    int16_t getControlKind() const { return record_.controlKind; }
    int32_t getLength() const { return length_; }
    const std::array<uint8_t, kMessageSize>& getMidiString() const { return record_.midiString; }
    const std::vector<std::string>* getNameTable() const { return record_.nameTable; }
    const std::vector<int32_t>* getNumberTable() const { return record_.numberTable; }
    const std::vector<const CTMValueDef*>* getChildren() const { return record_.children; }

private:
    Record record_;
    int32_t length_ = 0;
};

// One instrument of the library.
struct CTMDevice {
    static constexpr size_t kShortNameLength = 12;
    static constexpr size_t kNameLength = 32;
    static constexpr int32_t kMaximumControls = 12;
    std::string shortName;
    std::string name;
    int16_t controlCount = 0;
    int32_t groupId = 0;
    int32_t uniqueId = 0;
    std::array<const CTMValueDef*, kMaximumControls> controls{};
    std::array<uint8_t, 16> modeChannelMap{};
    std::vector<std::string> categoryNames;
    const CTMValueDef* instrumentValue = nullptr;
};

// What a name of a script stands for.
struct CTMTable {
    enum Kind : int16_t { kTexts = 0, kList = 1, kValue = 2 };
    Kind kind = kTexts;
    std::vector<std::string> texts;            // kTexts
    std::vector<int32_t> numbers;              // kList of numbers
    std::vector<const CTMValueDef*> values;    // kList of value definitions (null: undefined)
    std::unique_ptr<CTMValueDef> value;        // kValue
    bool holdsNumbers = false;                 // a kList of numbers rather than of values
};

// Reads script files. Its names, tables and devices are shared by every file it reads: a
// file may use the tables of one read before it, and the first definition of a name wins.
class CTMScriptParser {
public:
    static constexpr size_t kBufferSize = 64000;
    static constexpr size_t kTextLimit = 63900;
    static constexpr size_t kMaximumText = 256;
    static constexpr int32_t kMaximumDevices = 64;
    static constexpr int32_t kMaximumDigits = 31;

    // The program's one parser.
    static CTMScriptParser& instance();

    CTMScriptParser();
    ~CTMScriptParser();
    CTMScriptParser(const CTMScriptParser&) = delete;
    CTMScriptParser& operator=(const CTMScriptParser&) = delete;

    // True when the file held exactly two script markers; a file that cannot be read is
    // skipped (false). Its devices, tables and values count either way.
    bool parseFile(const std::string& path);
    // The same over bytes in memory (at most kBufferSize are read).
    bool parseText(const uint8_t* bytes, size_t length);

    int32_t countDevices() const;
    const std::shared_ptr<CTMDevice>& getDevice(int32_t slot) const;
    // The definition or table of a name; none for a name not defined.
    const CTMTable* findName(const std::string& name) const;
    const CTMValueDef* findValue(const std::string& name) const;
    // Forgets every device, table and value (tests, and the fuzzer between inputs).
    void clear();

private:
    class Reader;
    std::map<std::string, std::unique_ptr<CTMTable>> names_;
    std::array<std::shared_ptr<CTMDevice>, kMaximumDevices> devices_{};
    CTMDevice* current_ = nullptr;
    // Tables without a name of their own ("CHILDLIST").
    std::vector<std::unique_ptr<CTMTable>> unnamed_;

    friend class Reader;
};

// The program's instruments, by index.
class CTMDeviceLibrary {
public:
    static constexpr int32_t kMaximumDevices = 64;
    static constexpr int32_t kDefaultUniqueId = 0x41012245;

    static CTMDeviceLibrary& instance();

    // Once at start-up: the user's "Scripts/Trackmixer" (copied from the bundle's when it
    // is missing) is read, and its devices join the library.
    static bool installScripts();
    // The same, done when the library is first asked (a program's start): a run that never
    // asks reads no script.
    static void installAtFirstUse();
    // The same with the folders given: the user's application-support folder and the
    // bundle's "Contents" (empty: none). Answers whether the user's folder could be read.
    static bool installScripts(const std::string& supportFolder, const std::string& contentsFolder);
    // Forgets the instruments and the values the scripts defined (a program's end), and a
    // reading still put off.
    static void forgetScripts();
    // Reads every file of `folder` (one level) with `parser` and takes its devices.
    void loadFolder(const std::string& folder, CTMScriptParser& parser);
    // Appends the parser's devices while the library holds fewer than 64.
    void takeDevices(CTMScriptParser& parser);

    int32_t getCount() const { return int32_t(devices_.size()); }
    const CTMDevice* getDevice(int32_t index) const;
    int32_t findByUniqueId(int32_t id) const;
    // 0 for an empty slot.
    int32_t getUniqueId(int32_t index) const;
    // The first device of unique id 0x41012245, or -1.
    int32_t getDefaultDevice() const;
    // Control i of device d; none outside the library or the device's controls.
    const CTMValueDef* getControl(int32_t device, int32_t control) const;
    // The event of `value` (none for a negative value or a refused one); the bytes are built
    // into `buffer` (32 bytes, first byte zeroed by the caller). A message of several
    // channel messages makes no event: splitMessageString splits the buffer.
    static PMidiEvent* makeEvent(int32_t value, const CTMValueDef& definition, uint8_t* buffer, int32_t channel,
                                 int32_t* built = nullptr);
    // The bytes of a built system exclusive message (32 bytes from 0xF0): up to and with
    // its end byte; a message without one ends at 32 bytes.
    static int32_t sysexLength(const uint8_t* buffer);
    // Forgets the devices (tests).
    void clear() { devices_.clear(); }

private:
    // Their values belong to the parser that read them, until the program ends (forgetScripts).
    std::vector<std::shared_ptr<CTMDevice>> devices_;
};

// `emit(status, data1, data2)` for each channel message of `bytes`, running status from
// 0xB0: a byte of 0xF7 or above ends them, a status byte starts a message of one data byte
// (0xC0-0xDF) or two, and data bytes that follow make further messages of that status.
template <class Emit>
void forEachChannelMessage(const uint8_t* bytes, int32_t length, Emit&& emit)
{
    uint8_t status = 0xB0;
    int32_t dataBytes = 2;
    int32_t at = 0;
    while (at < length) {
        const uint8_t byte = bytes[at];
        if (byte >= 0xF7)
            break;
        if (byte >= 0x80) {
            status = byte;
            dataBytes = (byte & 0xF0) == 0xC0 || (byte & 0xF0) == 0xD0 ? 1 : 2;
            ++at;
            continue;
        }
        if (at + dataBytes > length || (dataBytes == 2 && bytes[at + 1] >= 0x80)) {
            // An unfinished message: the status byte that cut it short starts the next.
            ++at;
            continue;
        }
        emit(status, byte, dataBytes == 2 ? bytes[at + 1] : uint8_t(0));
        at += dataBytes;
    }
}

// One PMidiEvent per channel message of `bytes`, appended to `events`, which takes the
// references.
void splitMessageString(const uint8_t* bytes, int32_t length, std::vector<PMidiEvent*>& events);

} // namespace lumetra
