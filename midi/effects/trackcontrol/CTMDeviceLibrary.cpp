/*
 * Turns text scripts that describe MIDI devices into value definitions, and turns control values
 * into the MIDI messages those definitions describe. CTMScriptParser reads scripts through its
 * nested Reader and owns the tables by name; CTMDeviceLibrary then shares the parsed devices and
 * builds events from their definitions. Devices and definitions point into the parser's tables
 * with raw pointers, so those tables must outlive every use of them, and a table must be defined
 * before a script refers to it. The library loads its scripts at the first call of instance() once
 * installAtFirstUse() has marked them as pending.
 */
#include "midi/effects/trackcontrol/CTMDeviceLibrary.h"

#include "devices/core/PMidiEvent.h"
#include "persistence/files/FPath.h"
#include "platform/fsmeta/FsMeta.h"
#include "ui/windows/UController.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <mutex>
#include <system_error>

namespace lumetra {

namespace fs = std::filesystem;

// --- CTMValueDef ----------------------------------------------------------------------------

CTMValueDef::CTMValueDef(const Record& record) : record_(record)
{
    // With a scale of 0 every number would print as 0; 1 prints the value less zeroValue.
    if (record_.scaler == 0.0f)
        record_.scaler = 1.0f;
    // length_ is how much of the template buildMessage copies. A string that does not begin with
    // 0xF0 takes a fixed 16 bytes, room for several channel messages. One that does runs up to and
    // including the first 0xFF, so F0 41 FF gives 3, or to kMessageSize when there is none.
    if (record_.midiString[0] != 0xF0) {
        length_ = 16;
    } else {
        length_ = kMessageSize;
        for (int32_t i = 0; i < kMessageSize; ++i)
            if (record_.midiString[size_t(i)] == 0xFF) {
                length_ = i + 1;
                break;
            }
    }
}

std::string CTMValueDef::getValueText(int32_t value) const
{
    const auto* names = record_.nameTable;
    std::string text;
    // disabledValue is tested before the table and the range, so it reads "OFF" with or without
    // names. With minimum 0, maximum 2 and the names A, B, C, value 1 gives "B" and value 3 gives
    // a number.
    bool asNumber = (!names || value > record_.maximum) && value != record_.disabledValue;
    // names is not null in this branch: without a table asNumber is true for everything but
    // disabledValue, which the last test keeps out.
    if (!asNumber && value >= 0 && value != record_.disabledValue) {
        // A name table shorter than the range, or a value below the minimum, reads as a number.
        const int64_t index = int64_t(value) - record_.minimum;
        if (index >= 0 && index < int64_t(names->size()))
            text = (*names)[size_t(index)];
        else
            asNumber = true;
    } else if (!asNumber) {
        text = "OFF";
    }
    if (asNumber) {
        // The subtraction is done in 64 bits so that extreme values cannot overflow. For example
        // value 100 with zeroValue 64 and scaler 0.5 gives 18.
        const float scaled = float(int64_t(value) - record_.zeroValue) * record_.scaler;
        const float truncated = std::trunc(scaled);
        int64_t whole = 0;
        // Converting a float outside the integer's range is undefined, so the number is clamped
        // first; 2147483520 is the largest float below 2^31. Infinity and NaN show as 0.
        if (std::isfinite(truncated))
            whole = int64_t(std::clamp(truncated, -2147483648.0f, 2147483520.0f));
        text = std::to_string(whole) + record_.unitName;
    }
    if (text.size() > kValueTextLength)
        text.resize(kValueTextLength);
    return text;
}

bool CTMValueDef::mapValue(int32_t value, int32_t& mapped) const
{
    // Without a number table the value passes through unchanged. With one, the value is an index
    // into it, and an index outside the table returns false, which buildMessage turns into
    // kRefused.
    mapped = value;
    if (!record_.numberTable)
        return true;
    if (value < 0 || size_t(value) >= record_.numberTable->size())
        return false;
    mapped = (*record_.numberTable)[size_t(value)];
    return true;
}

void CTMValueDef::applyChecksum(uint8_t* buffer) const
{
    // Only messages whose second byte is 0x41 carry this checksum. In F0 41 10 42 12 40 00 7F 00
    // 00 F7 the sum runs over 40 00 7F 00, which is 191, and the byte before F7 becomes -191 &
    // 0x7F = 0x41, so that sum and checksum together are a multiple of 128.
    if (buffer[1] != 0x41)
        return;
    // Address and data bytes run up to two before the end byte; the byte after the last one
    // summed takes the checksum.
    int32_t sum = 0;
    int32_t index = 5;
    while (index < kMessageSize) {
        sum += buffer[size_t(index)];
        // The bound stops the walk at the end of the buffer when no byte of 0x80 or more follows.
        if (index + 2 >= kMessageSize || buffer[size_t(index + 2)] >= 0x80)
            break;
        ++index;
    }
    if (index + 1 < kMessageSize)
        buffer[size_t(index + 1)] = uint8_t(-sum & 0x7F);
}

bool CTMValueDef::convertValue(int32_t value, uint8_t* buffer, int32_t channel) const
{
    // The low seven bits give the place of the first byte written. Conversions 18 and 19 also read
    // a second place from bits 8 to 14. A false result means that the bytes would not fit or the
    // value has no table entry, and buildMessage then refuses the message.
    const int32_t position = record_.valuePosition;
    const int32_t base = position & 127;
    // Takes the highest offset from base that a conversion will write, and has to be asked before
    // any write through p.
    const auto fits = [&](int32_t last) { return base + last < kMessageSize; };
    uint8_t* p = buffer + base;
    // Spreads 16 bits over four bytes, highest four bits first, so each byte stays below 16 as
    // MIDI data has to stay below 128.
    const auto nibbles = [&](int32_t x) {
        if (!fits(3))
            return false;
        p[0] = uint8_t((x >> 12) & 15);
        p[1] = uint8_t((x >> 8) & 15);
        p[2] = uint8_t((x >> 4) & 15);
        p[3] = uint8_t(x & 15);
        return true;
    };
    // Splits a value of 0 to 255 into its high and low four bits: 100 is 0x64 and gives 06 04.
    const auto splitByte = [&](int32_t v) {
        if (!fits(1))
            return false;
        p[0] = uint8_t(int16_t(v) >> 4);
        p[1] = uint8_t(v & 15);
        return true;
    };
    switch (record_.conversion) {
    // Value 64 becomes 0x2000 with the top bit set, 0xA000, and is sent as 0A 00 00 00.
    case 2: return nibbles(int32_t((uint32_t(value) << 7) | 0x8000));
    // Value 16 becomes 0x1000 + 0x4000 = 0x5000 and is sent as 05 00 00 00.
    case 3: return nibbles(int32_t((uint32_t(value) << 8) + 0x4000));
    case 4: return splitByte(value);
    // Doubles first, so 100 becomes 200 = 0xC8 and gives 0C 08.
    case 5: return splitByte(int32_t(uint32_t(value) * 2u));
    // Centred on 64, with the low byte first and a sign byte after it: 64 gives 00 00, 127 gives
    // 7E 00, and 63, which is -2 once doubled, gives 7E 7F.
    case 6: {
        if (!fits(1))
            return false;
        const int64_t doubled = 2 * (int64_t(value) - 64);
        p[0] = uint8_t(doubled & 0x7E);
        p[1] = (doubled & 0x80) ? 0x7F : 0;
        return true;
    }
    // Doubles the value and sends it as two 7-bit bytes, high one first: 100 becomes 200 and gives
    // 01 48, that is 128 + 72.
    case 7:
        if (!fits(1))
            return false;
        p[0] = uint8_t((uint32_t(value) * 2u) >> 7);
        p[1] = uint8_t((uint32_t(value) * 2u) & 0x7E);
        return true;
    // The high byte comes from bits 8 to 14 and not from bit 7 up, so the value is two 7-bit bytes
    // packed in a word: 0x0140 gives 01 40. Bit 7 is dropped.
    case 16:
        if (!fits(1))
            return false;
        p[0] = uint8_t((value >> 8) & 0x7F);
        p[1] = uint8_t(value & 0x7F);
        return true;
    // Writes the top three bytes of the word to every second place and leaves the bytes between
    // them as the template has them. The lowest byte of the word is not sent.
    case 17: {
        if (!fits(5))
            return false;
        int32_t word = value;
        if (!mapValue(value, word))
            return false;
        p[1] = uint8_t((word >> 24) & 0x7F);
        p[3] = uint8_t((word >> 16) & 0x7F);
        p[5] = uint8_t((word >> 8) & 0x7F);
        return true;
    }
    case 18: {
        const int32_t offset = (position & 0x7F) - ((position >> 8) & 0x7F);
        // The second byte is written only when its offset lies inside the template, so the room
        // check covers that further place only in this case.
        const bool second = offset > 0 && offset < length_;
        if (!fits(second ? offset : 0))
            return false;
        p[0] = uint8_t((value >> 8) & 0x7F);
        if (second)
            p[offset] = uint8_t(value & 0x7F);
        return true;
    }
    // One place receives the channel and another the value. With position 0x0200, channel 3 and
    // the template B0 07 00, byte 0 becomes B3 and byte 2 the value.
    case 19: {
        const int32_t target = (position >> 8) & 0x7F;
        if (!fits(0) || target >= kMessageSize)
            return false;
        p[0] = uint8_t((p[0] & 0xF0) | (channel & 15));
        buffer[size_t(target)] = uint8_t(value & 0xFF);
        return true;
    }
    // Any other conversion number writes a single byte with all eight bits, unlike conversion 0 in
    // buildMessage, which masks to seven.
    default:
        if (!fits(0))
            return false;
        p[0] = uint8_t(value & 0xFF);
        return true;
    }
}

int32_t CTMValueDef::buildMessage(int32_t value, uint8_t* buffer, int32_t channel, int32_t* built) const
{
    // buffer must hold kMessageSize bytes, since all of it is cleared before the template is
    // copied in. The result tells the caller whether the message was refused, is one channel
    // message, or is a longer one. On refusal *built stays 0 and the buffer may hold a partly
    // filled template.
    std::memset(buffer, 0, kMessageSize);
    std::memcpy(buffer, record_.midiString.data(), size_t(length_));
    // Counts only the bytes the script gave; the zeros after them are padding.
    int32_t filled = std::min(length_, record_.givenBytes);
    if (built)
        *built = 0;
    if (!mapValue(value, value))
        return kRefused;
    const bool hasChannel = channel >= 0 && channel <= 15;
    // The value is a packed patch word as patchList makes it, and the template is replaced
    // altogether. A byte of 0xFF is left out, so 0x05FF0302 gives B0 00 03 C0 05.
    if (record_.controlKind == kPatchSelect) {
        const auto b0 = uint8_t(uint32_t(value) >> 24);
        const auto b1 = uint8_t(uint32_t(value) >> 16);
        const auto b2 = uint8_t(uint32_t(value) >> 8);
        std::memset(buffer, 0, kMessageSize);
        int32_t at = 0;
        const auto put = [&](std::initializer_list<uint8_t> bytes) {
            for (uint8_t byte : bytes)
                buffer[size_t(at++)] = byte;
        };
        if (b1 != 0xFF)
            put({0xB0, 0x20, b1});
        if (b2 != 0xFF)
            put({0xB0, 0x00, b2});
        // The program change comes last because a bank select takes effect only with the program
        // change that follows it.
        if (b0 != 0xFF)
            put({0xC0, b0});
        filled = at;
    } else {
        const int32_t position = record_.valuePosition;
        // A conversion takes over the placing of the value completely; without one, valueClass
        // decides between two bytes and one.
        if (record_.conversion != 0) {
            if (!convertValue(value, buffer, channel))
                return kRefused;
        } else if (record_.valueClass == 7 || record_.valueClass == 8) {
            if (position < 0 || position + 1 >= kMessageSize)
                return kRefused;
            // Two 7-bit bytes, high one first: 0x0140 writes 01 and 40.
            const int32_t word = value & 0x7F7F;
            buffer[size_t(position)] = uint8_t(word >> 8);
            buffer[size_t(position + 1)] = uint8_t(word & 0xFF);
        } else if (position < 0 || position >= kMessageSize) {
            return kRefused;
        } else if (position > 0) {
            // Place 0 holds the status byte, so a position of 0 means that the value is not
            // inserted and the message goes out as the script gave it.
            buffer[size_t(position)] = uint8_t(value & 0x7F);
        }
        // Has to come after the value is in place, because the checksum covers it.
        if (buffer[0] == 0xF0)
            applyChecksum(buffer);
        if (buffer[0] != 0xF0 && !(record_.flags & kMultiMessage)) {
            // The channel is combined by OR, which relies on the template's status byte having its
            // low four bits clear: B0 on channel 3 becomes B3. A channel outside 0 to 15 leaves
            // the status byte alone.
            if (hasChannel)
                buffer[0] = uint8_t(buffer[0] | channel);
            if (built)
                *built = std::min(filled, 3);
            return kChannelMessage;
        }
    }
    // Each status byte in the first 16 bytes needs the channel: B0 20 01 C0 05 on channel 3
    // becomes B3 20 01 C3 05. System exclusive messages are left out, because their status and end
    // bytes carry no channel.
    if (hasChannel && buffer[0] != 0xF0)
        for (int32_t i = 0; i < 16 && buffer[size_t(i)] != 0xF7; ++i)
            if (buffer[size_t(i)] >= 0x80)
                buffer[size_t(i)] = uint8_t(buffer[size_t(i)] | channel);
    if (built)
        *built = filled;
    return kLongMessage;
}

// --- Text of a script -------------------------------------------------------------------------

namespace {

// Only a carriage return ends a line. A line feed counts as a blank, so in text with both it is
// skipped at the start of the next line.
constexpr uint8_t kLineEnd = 13;

bool isSeparator(uint8_t c) { return c == ',' || c == ':' || c == ';' || c == '/'; }
bool isBlank(uint8_t c) { return c != kLineEnd && (c == ' ' || c < 32); }
// The "C" locale's letters and digits, without a library call for every character of every
// script read at start.
bool isLetterOrDigit(uint8_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isWordCharacter(uint8_t c) { return isLetterOrDigit(c) || c == '_'; }

// Unquoted fields keep the blanks before the next separator, which would make a comparison with a
// symbol or a hexadecimal byte fail.
std::string trimmedEnd(const std::string& text)
{
    size_t end = text.size();
    while (end > 0 && isBlank(uint8_t(text[end - 1])))
        --end;
    return text.substr(0, end);
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A decimal number (optional '-', at most 31 digits, ending at the first other character)
// or 'x' and hexadecimal digits; a number outside 32 bits is not one.
bool readNumber(const std::string& text, int32_t& out)
{
    // Text after the digits is ignored, so "-5 dB" reads as -5 and "x7F" as 127. On failure out is
    // untouched, and callers rely on that to keep an earlier value.
    size_t at = 0;
    if (at < text.size() && text[at] == 'x') {
        ++at;
        uint64_t value = 0;
        size_t digits = 0;
        for (; at < text.size() && hexDigit(text[at]) >= 0; ++at, ++digits) {
            value = value * 16 + uint64_t(hexDigit(text[at]));
            // Tested after each digit, so the 64-bit value cannot overflow however long the text
            // is.
            if (value > 0xFFFFFFFFull)
                return false;
        }
        if (digits == 0)
            return false;
        // All 32 bits may be used, so xFFFFFFFF reads as -1.
        out = int32_t(uint32_t(value));
        return true;
    }
    const bool negative = at < text.size() && text[at] == '-';
    if (negative)
        ++at;
    int64_t value = 0;
    size_t digits = 0;
    for (; at < text.size() && std::isdigit(uint8_t(text[at])); ++at, ++digits) {
        if (digits == size_t(CTMScriptParser::kMaximumDigits))
            return false;
        value = value * 10 + (text[at] - '0');
        // One more than the largest positive number is let through here for the sake of
        // -2147483648; without a minus sign the test after the loop refuses it.
        if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1)
            return false;
    }
    if (digits == 0)
        return false;
    value = negative ? -value : value;
    if (value > std::numeric_limits<int32_t>::max())
        return false;
    out = int32_t(value);
    return true;
}

// The float of a scanning "%f" read, in any locale.
bool readFloat(const std::string& text, float& out)
{
    const char* begin = text.c_str();
    const char* end = begin + text.size();
    // std::from_chars does not accept a leading plus sign.
    if (begin < end && *begin == '+')
        ++begin;
    float value = 0.0f;
    const auto [rest, error] = std::from_chars(begin, end, value, std::chars_format::general);
    // std::from_chars also reads "inf" and "nan", which are refused here. Text after the number is
    // allowed.
    if (error != std::errc() || rest == begin || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

struct Symbol {
    const char* word;
    int16_t number;
};

// One table serves several keywords, which is why numbers repeat: 1 is KNOB_TYPE for CONTROLLTYPE,
// IS_MULTI_MESSAGE for VALUEFLAGS and CBYTE for VALUECLASS. The words for VALUECONVERSION carry
// the case numbers of convertValue, so the two have to change together.
constexpr Symbol kSymbols[] = {
    {"on", 1},
    {"off", 2},
    {"KNOB_TYPE", 1},
    {"FADER_TYPE", 2},
    {"POPUP_TYPE", 3},
    {"BUTTON_TYPE", 4},
    {"XY_FADER_TYPE", 5},
    {"INSTRUMENT_TYPE", 6},
    {"IS_MULTI_MESSAGE", 1},
    {"NO_CHASE", 2},
    {"NO_RESET_ON_OFF", 4},
    {"IS_MASTER", 8},
    {"byteTo4BitUnipolar", 2},
    {"byteTo4BitBipolar", 3},
    {"byteTo4Bit", 4},
    {"255to4Bit", 5},
    {"KorgBipolar", 6},
    {"byteTo255MSBsecond", 7},
    {"wordToMsbLsb", 16},
    {"LongToPatch", 17},
    {"kWordAsXY", 18},
    {"byteAndChannel", 19},
    {"CBYTE", 1},
    {"CUBYTE", 26},
    {"CWORD", 2},
    {"CUWORD", 25},
    {"CLONG", 3},
    {"CSTRING", 4},
    {"CPITCH", 5},
    {"CVELOCITY", 7},
    {"CINSTR", 9},
    {"CCHANNEL", 10},
};

bool readSymbol(const std::string& text, int16_t& out)
{
    const std::string word = trimmedEnd(text);
    for (const Symbol& symbol : kSymbols)
        if (word == symbol.word) {
            out = symbol.number;
            return true;
        }
    return false;
}

// The enumerators are indices into kFileKeywords, so both lists must keep the same order.
enum FileKeyword {
    kRem,
    kStartScript,
    kDeviceName,
    kDeviceShortName,
    kUniqueId,
    kGroupId,
    kMapName,
    kNameTable,
    kMapTable,
    kMapArray,
    kMapArrayMap,
    kEffectValue,
    kModeChannelMap,
    kCategoryNames,
    kPatchList,
    kEndScript
};

constexpr const char* kFileKeywords[] = {"REM",     "STARTSCRIPT", "DEVICENAME", "DEVICESHORTNAME", "UNIQID",
                                         "GROUPID", "MAPNAME",     "NAMETABLE",  "MAPTABLE",        "MAPARRAY",
                                         "MAPARRAYMAP", "EFFECTVALUE", "MODECHANNELMAP", "CATEGORYNAMES",
                                         "PATCHLIST", "ENDSCRIPT"};

// The index of a word here is its case number in valueKeyword, so inserting a word shifts every
// case after it. REM is looked up in the file keywords first and never reaches that switch.
constexpr const char* kValueKeywords[] = {"LONGNAME",     "SHORTNAME",     "UNITNAME",     "MINVALUE",
                                          "MAXVALUE",     "VALUEPOSITION", "SCALER",       "ZEROVALUE",
                                          "DEFAULTVALUE", "DISABLEDVALUE", "VALUEFLAGS",   "VALUECLASS",
                                          "RESETVALUE",   "MIDISTRING",    "VALUECONVERSION", "CONTROLLTYPE",
                                          "NAMELIST",     "MAPLIST",       "CHILDLIST",    "REM"};

template <size_t N>
int indexOf(const char* const (&table)[N], const std::string& word)
{
    for (size_t i = 0; i < N; ++i)
        if (word == table[i])
            return int(i);
    return -1;
}

std::string cut(const std::string& text, size_t length) { return text.size() > length ? text.substr(0, length) : text; }

} // namespace

// One file's text: its lines, and the fields of a keyword line with its continuations.
class CTMScriptParser::Reader {
public:
    struct Field {
        std::string text;
        bool counts = false; // holds a letter, a digit or a quoted text
    };

    Reader(CTMScriptParser& parser, const uint8_t* bytes, size_t length) : parser_(parser)
    {
        // The text is copied, at most kBufferSize bytes of it, so the caller's bytes need not
        // outlive the constructor. Null or empty input leaves a script without lines.
        if (bytes && length > 0) {
            end_ = std::min(length, kBufferSize);
            text_.assign(bytes, bytes + end_);
        }
    }

    bool run()
    {
        // Past the text the buffer holds line ends only, empty lines that change nothing: the
        // walk ends with the text rather than stepping through them one by one.
        const size_t limit = std::min(kTextLimit, end_);
        size_t line = 0;
        while (line < limit) {
            size_t at = line;
            skipBlanks(at);
            const std::string keyword = wordAt(at);
            if (keyword.empty()) {
                line = nextLine(line);
                continue;
            }
            // Only a line's first word is looked up, and its case must match. Words in neither
            // list are skipped, and so are value keywords outside an EFFECTVALUE block.
            const int file = indexOf(kFileKeywords, keyword);
            const int value = indexOf(kValueKeywords, keyword);
            size_t next = nextLine(line);
            if (file == kRem) {
                // A comment, also inside a value block.
            } else if (inBlock_ && file < 0 && value >= 0) {
                // readFields moves next past the continuation lines, which keeps them from being
                // read again as lines of their own.
                std::vector<Field> fields = readFields(at + keyword.size(), next);
                valueKeyword(value, fields);
            } else if (file >= 0) {
                // A block has no end keyword of its own: any file keyword except REM closes it.
                // Closing it before the keyword is handled lets a MAPARRAY refer to the definition
                // just above it.
                if (inBlock_)
                    endBlock();
                std::vector<Field> fields = readFields(at + keyword.size(), next);
                fileKeyword(file, fields);
            }
            line = next;
        }
        // The last block may have no file keyword after it; without this its definition would be
        // lost.
        if (inBlock_)
            endBlock();
        // True when the STARTSCRIPT and ENDSCRIPT lines add up to two. A false result undoes
        // nothing: what was read stays in the parser.
        return markers_ == 2;
    }

private:
    size_t nextLine(size_t line) const
    {
        while (line < kBufferSize && byteAt(line) != kLineEnd)
            ++line;
        return line + 1;
    }
    void skipBlanks(size_t& at) const
    {
        while (at < kBufferSize && isBlank(byteAt(at)))
            ++at;
    }
    std::string wordAt(size_t at) const
    {
        std::string word;
        while (at < kBufferSize && isWordCharacter(byteAt(at)))
            word += char(byteAt(at++));
        return word;
    }
    bool startsWithKeyword(size_t line) const
    {
        skipBlanks(line);
        const std::string word = wordAt(line);
        return indexOf(kFileKeywords, word) >= 0 || indexOf(kValueKeywords, word) >= 0;
    }

    // The fields after a keyword ending at `at`; `next` moves past the continuation lines.
    std::vector<Field> readFields(size_t at, size_t& next)
    {
        std::vector<Field> fields;
        skipBlanks(at);
        // Fields begin only at a separator, so a keyword followed directly by a word has none.
        if (at >= kBufferSize || !isSeparator(byteAt(at)))
            return fields;
        // Adjacent separators count as one, but a blank between two makes an empty field:
        // ":one,,two, ,three" gives one, two, an empty field and three.
        for (;;) {
            // A run of separators; blanks between two of them leave an empty field.
            ++at;
            for (;;) {
                const size_t before = at;
                skipBlanks(at);
                if (at < kBufferSize && isSeparator(byteAt(at))) {
                    if (at != before)
                        fields.push_back({});
                    ++at;
                    continue;
                }
                break;
            }
            if (at >= kBufferSize)
                break;
            if (byteAt(at) == kLineEnd) {
                // A separator at the end of a line continues the list on the next one.
                const size_t following = at + 1;
                // A line that begins with a keyword is never a continuation, so a stray separator
                // at the end of a line does not swallow the next statement.
                if (following >= kTextLimit || startsWithKeyword(following))
                    break;
                at = following;
                next = nextLine(following);
                // An empty continuation line ends the list. One that begins with a separator goes
                // back to the top of the loop, which steps over that separator.
                skipBlanks(at);
                if (at >= kBufferSize || byteAt(at) == kLineEnd)
                    break;
                if (isSeparator(byteAt(at)))
                    continue;
            }
            fields.push_back(readField(at));
            if (at >= kBufferSize || byteAt(at) == kLineEnd)
                break;
            // At a separator.
        }
        return fields;
    }

    Field readField(size_t& at)
    {
        Field field;
        // Quotes let a field hold separators, and "" still counts as an entry. Text between the
        // closing quote and the next separator is dropped, and an unclosed quote ends with its
        // line.
        if (byteAt(at) == '"') {
            field.counts = true;
            ++at;
            while (at < kBufferSize && byteAt(at) != '"' && byteAt(at) != kLineEnd)
                append(field, byteAt(at++));
            if (at < kBufferSize && byteAt(at) == '"')
                ++at;
            while (at < kBufferSize && byteAt(at) != kLineEnd && !isSeparator(byteAt(at)))
                ++at;
            return field;
        }
        while (at < kBufferSize && byteAt(at) != kLineEnd && !isSeparator(byteAt(at))) {
            if (isLetterOrDigit(byteAt(at)))
                field.counts = true;
            append(field, byteAt(at++));
        }
        return field;
    }
    static void append(Field& field, uint8_t c)
    {
        // Characters past the limit are dropped while the caller keeps scanning, so the rest of a
        // long field is not taken for the next one.
        if (field.text.size() < kMaximumText)
            field.text += char(c);
    }

    // The list's entries: its fields in order, as many as hold something.
    static std::vector<Field> entries(const std::vector<Field>& fields)
    {
        // The count decides how many leading fields are kept, not which ones: one, an empty field
        // and two count as 2, and the result is one and the empty field.
        const auto count = size_t(std::count_if(fields.begin(), fields.end(), [](const Field& f) { return f.counts; }));
        return std::vector<Field>(fields.begin(), fields.begin() + ptrdiff_t(count));
    }
    static std::string first(const std::vector<Field>& fields) { return fields.empty() ? std::string() : fields[0].text; }

    CTMTable* define(const std::string& name, std::unique_ptr<CTMTable> table)
    {
        // The first definition of a name wins; a table under an empty or known name is destroyed
        // here. All kinds of table share one set of names.
        if (name.empty() || parser_.names_.count(name))
            return nullptr;
        CTMTable* kept = table.get();
        parser_.names_.emplace(name, std::move(table));
        return kept;
    }

    void fileKeyword(int keyword, const std::vector<Field>& all)
    {
        const std::vector<Field> fields = entries(all);
        // Keywords that describe a device apply to the one from the latest DEVICENAME and do
        // nothing before the first.
        CTMDevice* device = parser_.current_;
        int32_t number = 0;
        switch (keyword) {
        case kStartScript:
        case kEndScript: ++markers_; break;
        case kDeviceName: {
            auto made = std::make_shared<CTMDevice>();
            made->name = cut(first(fields), CTMDevice::kNameLength);
            auto free = std::find(parser_.devices_.begin(), parser_.devices_.end(), nullptr);
            // A 65th device takes the place of the 64th.
            auto& slot = free != parser_.devices_.end() ? *free : parser_.devices_.back();
            slot = made;
            parser_.current_ = made.get();
            break;
        }
        // Both keywords set the same field, so the later line wins.
        case kDeviceShortName:
        case kMapName:
            if (device)
                device->shortName = cut(first(fields), CTMDevice::kShortNameLength);
            break;
        case kUniqueId:
            if (device && !fields.empty() && readNumber(fields[0].text, number))
                device->uniqueId = number;
            break;
        case kGroupId:
            if (device && !fields.empty() && readNumber(fields[0].text, number))
                device->groupId = number;
            break;
        case kNameTable: {
            if (fields.empty())
                break;
            auto table = std::make_unique<CTMTable>();
            table->kind = CTMTable::kTexts;
            // Field 0 is the table's name, so the entry at index 0 comes from field 1.
            for (size_t i = 1; i < fields.size(); ++i)
                table->texts.push_back(fields[i].text);
            define(fields[0].text, std::move(table));
            break;
        }
        case kMapTable: {
            if (fields.empty())
                break;
            auto table = std::make_unique<CTMTable>();
            table->kind = CTMTable::kList;
            // Lists of numbers and lists of values have the same kind; this flag is what lets
            // MAPLIST tell them apart.
            table->holdsNumbers = true;
            // A field that is not a number ends the table: a look-up past it is refused.
            for (size_t i = 1; i < fields.size() && readNumber(fields[i].text, number); ++i)
                table->numbers.push_back(number);
            define(fields[0].text, std::move(table));
            break;
        }
        case kMapArray: {
            if (fields.empty())
                break;
            auto table = std::make_unique<CTMTable>();
            table->kind = CTMTable::kList;
            // Names are resolved at once, so a value has to be defined earlier. An unknown name
            // leaves a null entry, which keeps the later controls in their places.
            for (size_t i = 1; i < fields.size(); ++i)
                table->values.push_back(parser_.findValue(fields[i].text));
            if (device) {
                // A device has twelve controls: names past them are not taken.
                const size_t count = std::min(table->values.size(), size_t(CTMDevice::kMaximumControls));
                // A second MAPARRAY replaces the whole set, so no control of a longer earlier list
                // is left behind.
                device->controls.fill(nullptr);
                std::copy_n(table->values.begin(), count, device->controls.begin());
                device->controlCount = int16_t(count);
            }
            define(fields[0].text, std::move(table));
            break;
        }
        case kEffectValue:
            inBlock_ = true;
            // Starts from a fresh record so that nothing carries over from the block before.
            record_ = CTMValueDef::Record();
            valueName_ = first(fields);
            break;
        case kModeChannelMap:
            if (device)
                for (size_t i = 0; i < fields.size() && i < device->modeChannelMap.size(); ++i)
                    if (readNumber(fields[i].text, number))
                        device->modeChannelMap[i] = uint8_t(number & 0xFF);
            break;
        case kCategoryNames:
            if (device && !fields.empty()) {
                device->categoryNames.clear();
                for (size_t i = 1; i < fields.size(); ++i)
                    device->categoryNames.push_back(fields[i].text);
            }
            break;
        case kPatchList: patchList(fields); break;
        // MAPARRAYMAP ends here: it stores nothing, though it has already closed an open block.
        default: break;
        }
    }

    void patchList(const std::vector<Field>& fields)
    {
        if (fields.size() < 2)
            return;
        // Fields 0 and 1 name the two tables, then each patch takes six: its name, three message
        // bytes and two parts of its position. Fourteen fields give 14 / 6 = 2 patches. With
        // twelve the division also gives 2, and the test in the loop drops the incomplete second
        // one.
        const size_t patches = fields.size() / 6;
        auto words = std::make_unique<CTMTable>();
        words->kind = CTMTable::kList;
        words->holdsNumbers = true;
        auto names = std::make_unique<CTMTable>();
        names->kind = CTMTable::kTexts;
        for (size_t patch = 0; patch < patches; ++patch) {
            const size_t at = 2 + patch * 6;
            if (at + 5 >= fields.size())
                break;
            // A byte that is not a number is not sent (0xFF); a bad position counts as 0.
            const auto byteOf = [&](size_t index, int32_t fallback) {
                int32_t number = 0;
                return readNumber(fields[index].text, number) ? number & 0xFF : fallback;
            };
            const int32_t b0 = byteOf(at + 1, 0xFF);
            const int32_t b1 = byteOf(at + 2, 0xFF);
            const int32_t b2 = byteOf(at + 3, 0xFF);
            // The two parts combine as first * 8 + second, so 3 and 5 give 29. This lowest byte
            // stays in the word, and buildMessage does not send it.
            const int32_t low = (byteOf(at + 4, 0) * 8 + byteOf(at + 5, 0)) & 0xFF;
            // The same layout that buildMessage takes apart: 5, a field that is no number, 3, 0
            // and 2 give 0x05FF0302. Words and names grow together, so one index serves both
            // tables.
            words->numbers.push_back(int32_t(uint32_t(b0) << 24 | uint32_t(b1) << 16 | uint32_t(b2) << 8 | uint32_t(low)));
            names->texts.push_back(fields[at].text);
        }
        define(fields[0].text, std::move(words));
        define(fields[1].text, std::move(names));
    }

    void valueKeyword(int keyword, const std::vector<Field>& all)
    {
        const std::vector<Field> fields = entries(all);
        CTMValueDef::Record& r = record_;
        // A missing or unreadable field leaves the record's earlier value in place; symbol below
        // follows the same rule.
        const auto number = [&](int32_t& field) {
            int32_t read = 0;
            if (!fields.empty() && readNumber(fields[0].text, read))
                field = read;
        };
        const auto symbol = [&](int16_t& field) {
            int16_t read = 0;
            if (!fields.empty() && readSymbol(fields[0].text, read))
                field = read;
        };
        int32_t read = 0;
        switch (keyword) {
        case 0: r.longName = cut(first(fields), CTMValueDef::kLongNameLength); break;
        case 1: r.shortName = cut(first(fields), CTMValueDef::kShortNameLength); break;
        case 2: r.unitName = cut(first(fields), CTMValueDef::kUnitNameLength); break;
        case 3: number(r.minimum); break;
        case 4: number(r.maximum); break;
        case 5:
            // Read in 32 bits because number takes that type, then narrowed. A hexadecimal
            // position such as x0200 can hold the two places that conversion 19 uses.
            read = r.valuePosition;
            number(read);
            r.valuePosition = int16_t(read);
            break;
        case 6:
            if (!fields.empty())
                readFloat(trimmedEnd(fields[0].text), r.scaler);
            break;
        case 7: number(r.zeroValue); break;
        case 8: number(r.defaultValue); break;
        case 9: number(r.disabledValue); break;
        case 10:
            // Flags are added up to the first unknown word: IS_MULTI_MESSAGE and IS_MASTER give 1
            // + 8 = 9.
            for (const Field& field : fields) {
                int16_t flag = 0;
                if (!readSymbol(field.text, flag))
                    break;
                r.flags = int16_t(r.flags + flag);
            }
            break;
        case 11: symbol(r.valueClass); break;
        case 12: number(r.resetValue); break;
        case 13: midiString(fields); break;
        case 14: symbol(r.conversion); break;
        case 15: symbol(r.controlKind); break;
        case 16:
            // The kind is checked because the name may belong to another sort of table. The record
            // points into the parser's table instead of copying it, so the table must live as long
            // as the definition.
            if (const CTMTable* table = parser_.findName(first(fields)); table && table->kind == CTMTable::kTexts)
                r.nameTable = &table->texts;
            break;
        case 17:
            // Accepts a MAPTABLE as well as the word table of a PATCHLIST, since both are lists
            // that hold numbers.
            if (const CTMTable* table = parser_.findName(first(fields));
                table && table->kind == CTMTable::kList && table->holdsNumbers)
                r.numberTable = &table->numbers;
            break;
        case 18: {
            auto table = std::make_unique<CTMTable>();
            table->kind = CTMTable::kList;
            for (const Field& field : fields)
                table->values.push_back(parser_.findValue(field.text));
            // The list has no name, so unnamed_ keeps it alive. Moving the owning pointer leaves
            // the table where it is, and the address taken here stays valid.
            r.children = &table->values;
            parser_.unnamed_.push_back(std::move(table));
            break;
        }
        default: break;
        }
    }

    void midiString(const std::vector<Field>& fields)
    {
        CTMValueDef::Record& r = record_;
        r.midiString.fill(0);
        int32_t stored = 0;
        for (const Field& field : fields) {
            const std::string text = trimmedEnd(field.text);
            // "xx" marks the value's place without storing a byte, so the next byte takes that
            // place: B0, 07, xx, 00 sets the position to 2 and givenBytes to 3. Of this and
            // VALUEPOSITION, the later line wins.
            if (text == "xx") {
                r.valuePosition = int16_t(stored);
                continue;
            }
            // The first field that is not one or two hexadecimal digits ends the message; the
            // bytes before it are kept.
            if (text.empty() || text.size() > 2 || hexDigit(text[0]) < 0 ||
                (text.size() == 2 && hexDigit(text[1]) < 0))
                break;
            if (stored == CTMValueDef::kMessageSize)
                break;
            int32_t byte = 0;
            for (char c : text)
                byte = byte * 16 + hexDigit(c);
            r.midiString[size_t(stored++)] = uint8_t(byte);
        }
        r.givenBytes = stored;
    }

    void endBlock()
    {
        inBlock_ = false;
        auto definition = std::make_unique<CTMValueDef>(record_);
        if (valueName_.empty() || parser_.names_.count(valueName_))
            return; // a nameless or a second definition of a name is dropped
        // Comes after the test for a dropped definition because instrumentValue is a raw pointer:
        // by now the definition is sure to be stored in names_. A later instrument definition for
        // the same device replaces it.
        if (definition->getControlKind() == CTMValueDef::kInstrument && parser_.current_)
            parser_.current_->instrumentValue = definition.get();
        auto table = std::make_unique<CTMTable>();
        table->kind = CTMTable::kValue;
        table->value = std::move(definition);
        define(valueName_, std::move(table));
    }

    // The buffer of kBufferSize bytes the script is read into: its text, then line ends, empty
    // lines that change nothing (only the text is held).
    uint8_t byteAt(size_t at) const { return at < end_ ? text_[at] : kLineEnd; }

    CTMScriptParser& parser_;
    std::vector<uint8_t> text_;
    size_t end_ = 0; // the text's bytes, all of text_
    int32_t markers_ = 0;
    bool inBlock_ = false;
    std::string valueName_;
    // The definition being filled while inBlock_ is true; endBlock hands a copy to the
    // CTMValueDef.
    CTMValueDef::Record record_;
};

// --- CTMScriptParser --------------------------------------------------------------------------

CTMScriptParser& CTMScriptParser::instance()
{
    static CTMScriptParser parser;
    return parser;
}

CTMScriptParser::CTMScriptParser() = default;
CTMScriptParser::~CTMScriptParser() = default;

bool CTMScriptParser::parseText(const uint8_t* bytes, size_t length)
{
    // Adds to whatever earlier scripts left. Names and the current device carry over, so a script
    // can use tables from one parsed before it.
    Reader reader(*this, bytes, length);
    return reader.run();
}

bool CTMScriptParser::parseFile(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    // Not cleared: only the bytes read are looked at.
    const std::unique_ptr<uint8_t[]> bytes(new uint8_t[kBufferSize]);
    // A longer file is cut at kBufferSize.
    const size_t length = std::fread(bytes.get(), 1, kBufferSize, file);
    std::fclose(file);
    return parseText(bytes.get(), length);
}

int32_t CTMScriptParser::countDevices() const
{
    int32_t count = 0;
    // Stops at the first empty slot. DEVICENAME fills the slots in order, so there are no gaps
    // before it.
    while (count < kMaximumDevices && devices_[size_t(count)])
        ++count;
    return count;
}

const std::shared_ptr<CTMDevice>& CTMScriptParser::getDevice(int32_t slot) const
{
    // The method returns a reference, so an invalid slot needs an empty pointer that outlives the
    // call.
    static const std::shared_ptr<CTMDevice> none;
    return slot >= 0 && slot < kMaximumDevices ? devices_[size_t(slot)] : none;
}

const CTMTable* CTMScriptParser::findName(const std::string& name) const
{
    auto found = names_.find(name);
    return found == names_.end() ? nullptr : found->second.get();
}

const CTMValueDef* CTMScriptParser::findValue(const std::string& name) const
{
    const CTMTable* table = findName(name);
    return table && table->kind == CTMTable::kValue ? table->value.get() : nullptr;
}

void CTMScriptParser::clear()
{
    // Destroys the tables that devices point into, so a CTMDevice still shared elsewhere must not
    // have its controls used afterwards. current_ is reset because it points at one of the devices
    // released here.
    for (auto& device : devices_)
        device.reset();
    current_ = nullptr;
    names_.clear();
    unnamed_.clear();
}

// --- CTMDeviceLibrary -------------------------------------------------------------------------

namespace {

// The program's scripts are read when the library is first asked, not at its start: a
// command that uses no Track Control reads none. 0: nothing to read, 1: read at first use,
// 2: being read (by the thread marked below; others wait for it).
std::atomic<int> gInstallState{0};
std::mutex gInstallLock;
thread_local bool tInstalling = false;

void installIfPending()
{
    // Loading calls CTMDeviceLibrary::instance() again on the same thread. Without this return
    // that call would try to lock the mutex its own thread already holds.
    if (tInstalling)
        return;
    const std::lock_guard guard(gInstallLock);
    // Tested again under the lock: another thread may have finished loading while this one waited.
    if (gInstallState.load(std::memory_order_acquire) != 1)
        return;
    gInstallState.store(2, std::memory_order_relaxed);
    tInstalling = true;
    CTMDeviceLibrary::installScripts();
    tInstalling = false;
    // Stored last and with release order, so a thread that reads 0 in instance() also sees the
    // loaded devices.
    gInstallState.store(0, std::memory_order_release);
}

} // namespace

CTMDeviceLibrary& CTMDeviceLibrary::instance()
{
    static CTMDeviceLibrary library;
    if (gInstallState.load(std::memory_order_acquire) != 0)
        installIfPending();
    return library;
}

// Reads nothing itself; the next call of instance() does the loading.
void CTMDeviceLibrary::installAtFirstUse() { gInstallState.store(1, std::memory_order_release); }

namespace {

std::string folderText(const FNPath& path)
{
    std::string text = path.nativePath();
    // A lone "/" is kept, since without it the root folder would turn into an empty text.
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

} // namespace

bool CTMDeviceLibrary::installScripts()
{
    std::string support;
    std::string contents;
    if (UController* controller = UController::getController()) {
        support = folderText(controller->getUserSupportFolder());
        contents = folderText(controller->getBundleContentsFolder());
    }
    // Used when there is no controller or it gives no folder. Support and contents fall back
    // separately, so one can come from the controller and the other from here.
    if (support.empty()) {
        const std::string data = fsmeta::dataHome();
        if (!data.empty())
            support = data + "/Lumetra";
    }
    if (contents.empty()) {
        if (const char* text = std::getenv("LUMETRA_CONTENTS"); text && *text)
            contents = text;
        else if (const std::string program = fsmeta::executableFolder(); !program.empty()) {
            // The share folder beside the program's folder; in the build tree the command-line
            // tool sits one folder deeper than the program.
            fs::path above = fs::path(program).lexically_normal();
            // A path with a trailing slash has no file name, and its first parent_path() would
            // remove only the slash. Taking that step here makes "/opt/app/bin/" and
            // "/opt/app/bin" both look in /opt/app/share and then /opt/share.
            if (!above.has_filename())
                above = above.parent_path();
            for (int level = 0; level < 2 && contents.empty(); ++level) {
                above = above.parent_path();
                const fs::path candidate = above / "share" / "lumetra" / "Contents";
                std::error_code error;
                if (fs::is_directory(candidate, error))
                    contents = candidate.string();
            }
        }
    }
    return installScripts(support, contents);
}

bool CTMDeviceLibrary::installScripts(const std::string& supportFolder, const std::string& contentsFolder)
{
    if (supportFolder.empty())
        return false;
    const fs::path user = fs::path(supportFolder) / "Scripts" / "Trackmixer";
    std::error_code error;
    // The bundled scripts are copied only when the user's folder does not exist yet. Once it does,
    // scripts the user changed or deleted are not brought back.
    if (!fs::is_directory(user, error)) {
        fs::create_directories(user, error);
        if (!contentsFolder.empty()) {
            const fs::path bundled = fs::path(contentsFolder) / "Scripts" / "Trackmixer";
            if (fs::is_directory(bundled, error))
                fs::copy(bundled, user, fs::copy_options::recursive | fs::copy_options::skip_existing, error);
        }
    }
    // Errors of the copy are not examined; what counts is that the folder exists now. A true
    // result means that it was read, not that it held a valid script.
    if (!fs::is_directory(user, error))
        return false;
    instance().loadFolder(user.string(), CTMScriptParser::instance());
    return true;
}

void CTMDeviceLibrary::forgetScripts()
{
    // Set before instance() is called, which would otherwise load pending scripts only to drop
    // them.
    gInstallState.store(0, std::memory_order_release);
    instance().clear();
    // The library goes first, because its devices point into the tables freed here.
    CTMScriptParser::instance().clear();
}

void CTMDeviceLibrary::loadFolder(const std::string& folder, CTMScriptParser& parser)
{
    std::vector<fs::path> files;
    std::error_code error;
    // The calls that take an error code do not throw: a folder that cannot be opened gives an
    // empty list. Subfolders are not entered.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // Hidden entries (the desktop's own files among them) are not scripts.
        if (name.empty() || name[0] == '.' || it->is_directory(error))
            continue;
        files.push_back(it->path());
    }
    // By name, so that which file's table wins does not depend on the file system.
    std::sort(files.begin(), files.end());
    // The result is ignored, so a file without both markers still contributes what it defines.
    for (const fs::path& file : files)
        parser.parseFile(file.string());
    // Called once, after all files: it starts at slot 0 each time, so a call for each file would
    // add the earlier devices again.
    takeDevices(parser);
}

void CTMDeviceLibrary::takeDevices(CTMScriptParser& parser)
{
    const int32_t count = parser.countDevices();
    // Appends shared pointers, not copies, and stops quietly when the library is full.
    for (int32_t slot = 0; slot < count && int32_t(devices_.size()) < kMaximumDevices; ++slot)
        devices_.push_back(parser.getDevice(slot));
}

const CTMDevice* CTMDeviceLibrary::getDevice(int32_t index) const
{
    return index >= 0 && index < getCount() ? devices_[size_t(index)].get() : nullptr;
}

int32_t CTMDeviceLibrary::findByUniqueId(int32_t id) const
{
    // Of several devices with the same id the first wins. The entries are not null, because
    // countDevices stops before an empty slot.
    for (int32_t i = 0; i < getCount(); ++i)
        if (devices_[size_t(i)]->uniqueId == id)
            return i;
    return -1;
}

int32_t CTMDeviceLibrary::getUniqueId(int32_t index) const
{
    const CTMDevice* device = getDevice(index);
    return device ? device->uniqueId : 0;
}

int32_t CTMDeviceLibrary::getDefaultDevice() const { return findByUniqueId(kDefaultUniqueId); }

const CTMValueDef* CTMDeviceLibrary::getControl(int32_t device, int32_t control) const
{
    const CTMDevice* found = getDevice(device);
    if (!found || control < 0 || control >= found->controlCount || control >= CTMDevice::kMaximumControls)
        return nullptr;
    // Can be null within the count too, when the script named a value that was not defined.
    return found->controls[size_t(control)];
}

PMidiEvent* CTMDeviceLibrary::makeEvent(int32_t value, const CTMValueDef& definition, uint8_t* buffer, int32_t channel,
                                        int32_t* built)
{
    if (built)
        *built = 0;
    // Negative values give no message; *built is already 0 and buffer is untouched.
    if (value < 0)
        return nullptr;
    // These messages are built in the caller's buffer. A plain channel message uses a local one
    // instead, so for it buffer stays untouched and *built stays 0.
    if (definition.getMidiString()[0] == 0xF0 || (definition.getFlags() & CTMValueDef::kMultiMessage)) {
        if (definition.buildMessage(value, buffer, channel, built) == CTMValueDef::kRefused) {
            // Clears the first byte so that the partly filled template is not taken for a message.
            buffer[0] = 0;
            return nullptr;
        }
        // Several channel messages do not fit one event: the result is null, but buffer and *built
        // describe them. *built is 0 after a refusal, which tells the two cases apart.
        if (buffer[0] != 0xF0)
            return nullptr;
        return new PSysexEvent(buffer, sysexLength(buffer));
    }
    uint8_t own[CTMValueDef::kMessageSize] = {};
    if (definition.buildMessage(value, own, channel, nullptr) == CTMValueDef::kRefused)
        return nullptr;
    // The event is created with new and not kept here, so it belongs to the caller.
    return new PMidiEvent(own[0], own[1], own[2]);
}

int32_t CTMDeviceLibrary::sysexLength(const uint8_t* buffer)
{
    // The end byte is part of the length: F0 41 F7 gives 3. Without one the whole buffer counts.
    for (int32_t i = 1; i < CTMValueDef::kMessageSize; ++i)
        if (buffer[size_t(i)] == 0xF7)
            return i + 1;
    return CTMValueDef::kMessageSize;
}

void splitMessageString(const uint8_t* bytes, int32_t length, std::vector<PMidiEvent*>& events)
{
    // New events are appended after those already in the list, and whoever holds the list owns
    // them.
    forEachChannelMessage(bytes, length, [&](uint8_t status, uint8_t data1, uint8_t data2) {
        events.push_back(new PMidiEvent(status, data1, data2));
    });
}

} // namespace lumetra
