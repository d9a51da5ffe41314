// The instrument scripts of "Track Control": text rules, keywords, value texts, messages,
// events and the library's folders.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "devices/core/PMidiEvent.h"
#include "midi/effects/trackcontrol/CTMDeviceLibrary.h"

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

namespace fs = std::filesystem;

// A script written with '\n' for line ends, as the program reads it: carriage returns.
std::string crLines(std::string text)
{
    // The parser ends a line at a carriage return only; a line feed is just white space to it.
    for (char& c : text)
        if (c == '\n')
            c = '\r';
    return text;
}

// Returns the parser's answer, which is true for exactly two markers. A parser keeps what it has
// read, so several calls on one parser act like several files. With asWritten the bytes go in
// unchanged, for the tests of line ends.
bool parse(CTMScriptParser& parser, const std::string& text, bool asWritten = false)
{
    const std::string bytes = asWritten ? text : crLines(text);
    return parser.parseText(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// A value block of one keyword line under test, with the lines every value needs.
std::string valueScript(const std::string& lines)
{
    // The two markers make the parse succeed by themselves, and ENDSCRIPT also closes the block,
    // so the value V is there afterwards.
    return "STARTSCRIPT\nEFFECTVALUE: V\n" + lines + "\nENDSCRIPT\n";
}

// Builds one message into a zeroed buffer of full size, so that bytes the definition does not
// write read as 0. The buffer comes back even if the build was refused; a caller that cares asks
// for the result.
std::vector<uint8_t> message(const CTMValueDef& definition, int32_t value, int32_t channel, int32_t* result = nullptr,
                             int32_t* built = nullptr)
{
    std::vector<uint8_t> buffer(CTMValueDef::kMessageSize);
    const int32_t answer = definition.buildMessage(value, buffer.data(), channel, built);
    if (result)
        *result = answer;
    return buffer;
}

// The first count bytes; count must not be larger than the vector.
std::vector<uint8_t> head(const std::vector<uint8_t>& bytes, size_t count) { return {bytes.begin(), bytes.begin() + ptrdiff_t(count)}; }

TEST(TrackControlScriptTest, TextRulesReadFieldsQuotesNumbersAndContinuations)
{
    // Each script is the inside of one value block; an empty expected name means the line set
    // nothing.
    struct Case {
        const char* what;
        std::string script;
        std::string longName;
        std::string unitName;
    };
    const Case cases[] = {
        {"a quoted comma stays", "LONGNAME: \"Cut, off\"", "Cut, off", ""},
        {"an unquoted text keeps its trailing blank", "LONGNAME: Cutoff ", "Cutoff ", ""},
        {"an unquoted text keeps inner blanks", "LONGNAME: Filter Cut", "Filter Cut", ""},
        {"a quote ends at the line end", "LONGNAME: \"Open", "Open", ""},
        {"any separator", "LONGNAME; Semi\nUNITNAME/ dB", "Semi", "dB"},
        {"separators in a row count as one", "LONGNAME:,; Run", "Run", ""},
        {"a blank alone separates nothing", "LONGNAME Name", "", ""},
        {"blanks between separators make an empty field", "LONGNAME: , Second", "", ""},
        {"cut to 31", "LONGNAME: " + std::string(40, 'a'), std::string(31, 'a'), ""},
        {"unit cut to 11", "UNITNAME: " + std::string(12, 'u'), "", std::string(11, 'u')},
        {"keywords are case-sensitive", "longname: lower", "", ""},
        {"REM inside a block is a comment", "REM LONGNAME: no\nLONGNAME: yes", "yes", ""},
        {"an unknown line is skipped", "WHATEVER: x\nLONGNAME: kept", "kept", ""},
    };
    for (const Case& c : cases) {
        // A new parser each time, because the first definition of V would win over all later ones.
        CTMScriptParser parser;
        parse(parser, valueScript(c.script));
        const CTMValueDef* value = parser.findValue("V");
        ASSERT_NE(value, nullptr) << c.what;
        EXPECT_EQ(value->getLongName(), c.longName) << c.what;
        EXPECT_EQ(value->getUnitName(), c.unitName) << c.what;
    }
    // A line feed is white space: CR LF lines read like CR lines, lines that end only with line
    // feeds are one line.
    CTMScriptParser crlf;
    // The line feed after each carriage return becomes leading white space of the next line, and
    // the keywords are still found.
    EXPECT_TRUE(parse(crlf, "STARTSCRIPT\r\nDEVICENAME: X\r\nENDSCRIPT\r\n", true));
    ASSERT_EQ(crlf.countDevices(), 1);
    EXPECT_EQ(crlf.getDevice(0)->name, "X");
    CTMScriptParser oneLine;
    // As a single line the text has no second marker and no DEVICENAME line, so the parse fails
    // and no device appears.
    EXPECT_FALSE(parse(oneLine, "STARTSCRIPT\nDEVICENAME: X\nENDSCRIPT\n", true));
    EXPECT_EQ(oneLine.countDevices(), 0);
}

TEST(TrackControlScriptTest, NumbersAreDecimalOrLowerCaseHexWithinTheirDigits)
{
    // The limits follow from 32 bits and a field of at most 31 digits: xFFFFFFFF fills all the
    // bits and reads as -1, and one more hex digit is refused. Reading stops at the first
    // character that does not belong, so "12abc" is 12 and "0x10" is 0.
    struct Case {
        std::string field;
        int32_t expected; // the device's unique id; 77 = left as it was
    };
    const Case cases[] = {
        {"x10", 16},
        {"0x10", 0},
        {"x7F", 127},
        {"xFFFFFFFF", -1},
        {"x100000000", 77},
        {"-12", -12},
        {"12abc", 12},
        {"+5", 77},
        {"X10", 77},
        {"x", 77},
        {"-", 77},
        {"2147483647", 2147483647},
        {"2147483648", 77},
        {"-2147483648", -2147483647 - 1},
        {std::string(30, '0') + "9", 9},  // 31 digits
        {std::string(31, '0') + "9", 77}, // 32 digits
    };
    for (const Case& c : cases) {
        CTMScriptParser parser;
        // The id is set to 77 first, so a field that is refused can be told from one that was read
        // as 0.
        parse(parser, "DEVICENAME: D\nUNIQID: 77\nUNIQID: " + c.field + "\n");
        ASSERT_EQ(parser.countDevices(), 1);
        EXPECT_EQ(parser.getDevice(0)->uniqueId, c.expected) << c.field;
    }
}

// The first field of a table is its name, and a comma at the end of a line carries the list on to
// the next. A second table with a known name is ignored.
TEST(TrackControlScriptTest, TablesContinueOnTheNextLineAndTheFirstDefinitionWins)
{
    CTMScriptParser parser;
    parse(parser, "NAMETABLE: Modes, One, Two,\n   Three, Four\nNAMETABLE: Modes, Other\n"
                  "NAMETABLE: Cut, A,\nLONGNAME: not a field\n"
                  "MAPTABLE: Bytes, 1, x20, bad, 4\n");
    const CTMTable* modes = parser.findName("Modes");
    ASSERT_NE(modes, nullptr);
    // Two lines make one list, and "Other" from the later table of that name is not added to it.
    EXPECT_EQ(modes->texts, (std::vector<std::string>{"One", "Two", "Three", "Four"}));
    const CTMTable* cut = parser.findName("Cut");
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->texts, (std::vector<std::string>{"A"})) << "a keyword line ends the continued list";
    const CTMTable* bytes = parser.findName("Bytes");
    ASSERT_NE(bytes, nullptr);
    // x20 is 32. The 4 after the bad field is lost as well: the table stops there and does not
    // skip the field.
    EXPECT_EQ(bytes->numbers, (std::vector<int32_t>{1, 32})) << "a field that is not a number ends the table";

    // Two files share the names: the first file's table serves both.
    CTMScriptParser files;
    // Both texts go into one parser. The second table is dropped, so B finds the first file's
    // table under the shared name.
    parse(files, "NAMETABLE: Shared, First\nEFFECTVALUE: A\nNAMELIST: Shared\nDISABLEDVALUE: -1\n");
    parse(files, "NAMETABLE: Shared, Second\nEFFECTVALUE: B\nNAMELIST: Shared\nDISABLEDVALUE: -1\n");
    ASSERT_NE(files.findValue("A"), nullptr);
    ASSERT_NE(files.findValue("B"), nullptr);
    EXPECT_EQ(files.findValue("A")->getValueText(0), "First");
    EXPECT_EQ(files.findValue("B")->getValueText(0), "First");

    // A text longer than 256 characters is cut there.
    CTMScriptParser longText;
    parse(longText, "NAMETABLE: Long, " + std::string(300, 'n') + "\n");
    ASSERT_NE(longText.findName("Long"), nullptr);
    EXPECT_EQ(longText.findName("Long")->texts.at(0).size(), 256u);
}

// Several keywords come twice, first with a good field and then with one that cannot be used, to
// show that the second leaves the first in force.
TEST(TrackControlScriptTest, ValueKeywordsSetTheirFieldsAndSymbols)
{
    CTMScriptParser parser;
    EXPECT_TRUE(parse(parser, "STARTSCRIPT\n"
                              "EFFECTVALUE: V\nMINVALUE: -5\nMAXVALUE: 20\nMINVALUE: none\nDEFAULTVALUE: 7\n"
                              "DISABLEDVALUE: -1\nRESETVALUE: 3\nZEROVALUE: 2\n"
                              "VALUEFLAGS: IS_MULTI_MESSAGE, NO_RESET_ON_OFF, nonsense, NO_CHASE\n"
                              "VALUECLASS: CWORD\nVALUECLASS: 12\nVALUECONVERSION: wordToMsbLsb\nVALUECONVERSION: 3\n"
                              "CONTROLLTYPE: POPUP_TYPE\nSCALER: 0.25\n"
                              "ENDSCRIPT\n"));
    const CTMValueDef* v = parser.findValue("V");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->getMinimum(), -5) << "a field that is no number leaves the value";
    EXPECT_EQ(v->getMaximum(), 20);
    EXPECT_EQ(v->getDefaultValue(), 7);
    EXPECT_EQ(v->getDisabledValue(), -1);
    EXPECT_EQ(v->getResetValue(), 3);
    EXPECT_EQ(v->getZeroValue(), 2);
    // IS_MULTI_MESSAGE is 1 and NO_RESET_ON_OFF is 4. NO_CHASE stands after the unknown word and
    // is not read.
    EXPECT_EQ(v->getFlags(), 5) << "the words up to the first that is no symbol";
    EXPECT_EQ(v->getValueClass(), 2);
    // wordToMsbLsb gives the 16; the line with 3 after it changes nothing.
    EXPECT_EQ(v->getConversion(), 16) << "a number is not a symbol word";
    EXPECT_EQ(v->getControlKind(), CTMValueDef::kPopup);
    EXPECT_FLOAT_EQ(v->getScaler(), 0.25f);

    CTMScriptParser plain;
    // The helper already supplies two markers and the extra ENDSCRIPT makes three. The parse
    // answers false, but the value it read can still be used.
    EXPECT_FALSE(parse(plain, valueScript("SCALER: 0") + "ENDSCRIPT\n")) << "three markers";
    ASSERT_NE(plain.findValue("V"), nullptr);
    EXPECT_FLOAT_EQ(plain.findValue("V")->getScaler(), 1.0f) << "a scaler of 0 is 1";
}

TEST(TrackControlScriptTest, TheScalerReadsAPointInEveryLocale)
{
    // Under this locale the C library expects a comma as the decimal sign, and a conversion that
    // follows the locale would stop at the point in 0.5. If the locale is not installed, setlocale
    // returns null and the test runs in the current one.
    const char* german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    CTMScriptParser parser;
    parse(parser, valueScript("SCALER: 0.5\nZEROVALUE: 64\nUNITNAME: dB\nDISABLEDVALUE: -1"));
    // Put back before the first check, so that a failed ASSERT does not leave the other tests in
    // this process with the German locale.
    std::setlocale(LC_NUMERIC, "C");
    ASSERT_NE(parser.findValue("V"), nullptr);
    EXPECT_FLOAT_EQ(parser.findValue("V")->getScaler(), 0.5f) << (german ? "under de_DE" : "no de_DE here");
    // (0 - 64) * 0.5 is -32: the zero value is taken off before the scaler is applied.
    EXPECT_EQ(parser.findValue("V")->getValueText(0), "-32dB");
}

// A name list is indexed from the minimum: Shifted starts at 1, so 1 is "Low". A number without an
// entry in the list is shown as a number, as TooShort shows for 1. Scaled values lose their
// fraction: (127 - 64) * 0.5 is 31.5 and reads "31dB".
TEST(TrackControlScriptTest, ValueTextsShowNamesNumbersOrOff)
{
    CTMScriptParser parser;
    parse(parser, "NAMETABLE: Three, Low, Mid, High\nNAMETABLE: Short, One\n"
                  "EFFECTVALUE: Named\nMINVALUE: 0\nMAXVALUE: 2\nNAMELIST: Three\nDISABLEDVALUE: -9\n"
                  "EFFECTVALUE: Shifted\nMINVALUE: 1\nMAXVALUE: 3\nNAMELIST: Three\nDISABLEDVALUE: -9\n"
                  "EFFECTVALUE: TooShort\nMINVALUE: 0\nMAXVALUE: 2\nNAMELIST: Short\nDISABLEDVALUE: -9\n"
                  "EFFECTVALUE: Plain\nMAXVALUE: 127\nUNITNAME: \"%\"\nDISABLEDVALUE: 5\n"
                  "EFFECTVALUE: Bare\nMAXVALUE: 127\nUNITNAME: %\nDISABLEDVALUE: 5\n"
                  "EFFECTVALUE: Scaled\nMAXVALUE: 127\nSCALER: 0.5\nZEROVALUE: 64\nUNITNAME: dB\nDISABLEDVALUE: -1\n");
    // With a name list -1 reads "OFF" although the disabled value is -9. Without one, -3 in Plain
    // is an ordinary number with its unit, and only the disabled value 5 is "OFF".
    struct Case {
        const char* value;
        int32_t number;
        const char* text;
    };
    const Case cases[] = {
        {"Named", 0, "Low"},       {"Named", 1, "Mid"},       {"Named", 2, "High"},    {"Named", 3, "3"},
        {"Named", -1, "OFF"},      {"Named", -9, "OFF"},      {"Shifted", 1, "Low"},   {"Shifted", 0, "0"},
        {"TooShort", 0, "One"},    {"TooShort", 1, "1"},      {"Plain", 4, "4%"},      {"Plain", 5, "OFF"},
        {"Plain", 6, "6%"},        {"Plain", -3, "-3%"},      {"Scaled", 0, "-32dB"},  {"Scaled", 64, "0dB"},
        {"Scaled", 65, "0dB"},     {"Scaled", 127, "31dB"},
        // A field without a letter, a digit or quotes is no entry: the unit stays empty.
        {"Bare", 4, "4"},
    };
    for (const Case& c : cases) {
        const CTMValueDef* value = parser.findValue(c.value);
        ASSERT_NE(value, nullptr) << c.value;
        EXPECT_EQ(value->getValueText(c.number), c.text) << c.value << " " << c.number;
    }
}

// The sum starts at the sixth byte, 0x40, and its result is written in the place just before F7.
// The five bytes in front, from F0 to 0x12, do not take part.
TEST(TrackControlScriptTest, TheMakersChecksumFollowsTheAddressAndDataBytes)
{
    CTMScriptParser parser;
    parse(parser, "EFFECTVALUE: Full\nMIDISTRING: F0, 41, 10, 42, 12, 40, 00, 7F, xx, 00, 00, F7\n"
                  "EFFECTVALUE: Short\nMIDISTRING: F0, 41, 10, 42, 12, 40, 00, 7F, xx, 00, F7\n");
    const CTMValueDef* full = parser.findValue("Full");
    ASSERT_NE(full, nullptr);
    // Counted from 0, the xx is field 8. The field after xx belongs to it and makes no byte of its
    // own, so twelve fields give eleven bytes.
    EXPECT_EQ(full->getValuePosition(), 8);
    EXPECT_EQ(full->getLength(), 32) << "no 0xFF in the string";
    int32_t result = 0;
    // 0x40 + 0x00 + 0x7F + 0x20 is 223, 95 above 128, so the checksum is 33 (0x21).
    const uint8_t sum = uint8_t(-(0x40 + 0x00 + 0x7F + 0x20) & 0x7F);
    EXPECT_EQ(head(message(*full, 0x20, 3, &result), 12),
              (std::vector<uint8_t>{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x20, sum, 0xF7, 0x00}));
    EXPECT_EQ(result, CTMValueDef::kLongMessage);
    // One byte short: the checksum lands on the value.
    const CTMValueDef* shorter = parser.findValue("Short");
    ASSERT_NE(shorter, nullptr);
    // The value 0x20 is left out of this sum: 0x40 + 0x7F is 191, 63 above 128, which gives 65
    // (0x41). Only one place lies between 7F and F7, and the checksum takes it.
    const uint8_t over = uint8_t(-(0x40 + 0x00 + 0x7F) & 0x7F);
    EXPECT_EQ(head(message(*shorter, 0x20, 3), 10),
              (std::vector<uint8_t>{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, over, 0xF7}));
}

// A message has 32 places, 0 to 31. A value whose bytes would fall outside them is refused, and so
// is one that its map table has no entry for.
TEST(TrackControlScriptTest, MessagesTakeTheValueAndTheChannelWithinTheirBytes)
{
    CTMScriptParser parser;
    parse(parser, "MAPTABLE: Map, 0, 127\n"
                  "EFFECTVALUE: Cc\nMIDISTRING: B0, 07, xx, 00\n"
                  "EFFECTVALUE: Mapped\nMIDISTRING: B0, 41, xx, 00\nMAPLIST: Map\n"
                  "EFFECTVALUE: Word\nVALUECLASS: CVELOCITY\nMIDISTRING: E0, xx, 00, 00\n"
                  "EFFECTVALUE: Multi\nVALUEFLAGS: IS_MULTI_MESSAGE\nMIDISTRING: B0, 5B, xx, 00, 5D, 00, C0, 05\n"
                  "EFFECTVALUE: Fixed\nMIDISTRING: 90, 3C, 40\n"
                  "EFFECTVALUE: Last\nVALUEPOSITION: 31\nMIDISTRING: B0, 07\nVALUEPOSITION: 31\n"
                  "EFFECTVALUE: Past\nMIDISTRING: B0, 07\nVALUEPOSITION: 32\n"
                  "EFFECTVALUE: Negative\nMIDISTRING: B0, 07\nVALUEPOSITION: -1\n"
                  "EFFECTVALUE: WordLast\nVALUECLASS: CVELOCITY\nMIDISTRING: B0\nVALUEPOSITION: 30\n"
                  "EFFECTVALUE: WordPast\nVALUECLASS: CVELOCITY\nMIDISTRING: B0\nVALUEPOSITION: 31\n");
    // Channel -1 leaves the status as the script has it. A data byte keeps seven bits, so 0xC5
    // goes out as 0x45. Fixed has no xx, so its 99 appears nowhere. In Multi both B0 and the later
    // C0 take channel 9.
    struct Case {
        const char* value;
        int32_t number;
        int32_t channel;
        int32_t result;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"Cc", 0x45, 3, CTMValueDef::kChannelMessage, {0xB3, 0x07, 0x45}},
        {"Cc", 0xC5, -1, CTMValueDef::kChannelMessage, {0xB0, 0x07, 0x45}},
        {"Mapped", 1, 0, CTMValueDef::kChannelMessage, {0xB0, 0x41, 0x7F}},
        {"Mapped", 2, 0, CTMValueDef::kRefused, {0, 0, 0}},
        {"Mapped", -1, 0, CTMValueDef::kRefused, {0, 0, 0}},
        {"Word", 0x1234, 2, CTMValueDef::kChannelMessage, {0xE2, 0x12, 0x34}},
        {"Multi", 0x30, 9, CTMValueDef::kLongMessage, {0xB9, 0x5B, 0x30, 0x5D, 0x00, 0xC9, 0x05}},
        {"Fixed", 99, 1, CTMValueDef::kChannelMessage, {0x91, 0x3C, 0x40}},
        {"Negative", 1, 0, CTMValueDef::kRefused, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const CTMValueDef* value = parser.findValue(c.value);
        ASSERT_NE(value, nullptr) << c.value;
        int32_t result = -1;
        const std::vector<uint8_t> bytes = message(*value, c.number, c.channel, &result);
        EXPECT_EQ(result, c.result) << c.value << " " << c.number;
        // After a refusal the bytes mean nothing and are not compared.
        if (result != CTMValueDef::kRefused) {
            EXPECT_EQ(head(bytes, c.bytes.size()), c.bytes) << c.value << " " << c.number;
        }
    }
    // The value's byte at the last place of the message, and one past it.
    int32_t result = 0;
    // Position 31 is the last place in the buffer, and one byte fits there.
    EXPECT_EQ(message(*parser.findValue("Last"), 0x55, -1, &result)[31], 0x55);
    EXPECT_EQ(result, CTMValueDef::kChannelMessage);
    message(*parser.findValue("Past"), 0x55, -1, &result);
    EXPECT_EQ(result, CTMValueDef::kRefused);
    // CVELOCITY writes two bytes, high byte first, so 30 is the last position that works and 31
    // already runs over the end.
    const std::vector<uint8_t> word = message(*parser.findValue("WordLast"), 0x0102, -1, &result);
    EXPECT_EQ(result, CTMValueDef::kChannelMessage);
    EXPECT_EQ(word[30], 0x01);
    EXPECT_EQ(word[31], 0x02);
    message(*parser.findValue("WordPast"), 0x0102, -1, &result);
    EXPECT_EQ(result, CTMValueDef::kRefused);
}

// The position can pack two numbers, the first in the low bits and a second from bit 8 up.
// kWordAsXY takes the second as a distance: 4 and 2 write to places 4 and 6. byteAndChannel takes
// it as a place: 4 gets the channel and 6 the value.
TEST(TrackControlScriptTest, ConversionsWriteTheirBytesOrRefuseThoseOutsideTheMessage)
{
    // The Korg rows are twice the distance from 64 in two groups of seven bits, low group first:
    // 70 gives 12, so 0C 00, and 60 gives -8, so 78 7F. byteTo255MSBsecond doubles 0x50 to 160 and
    // puts the high group first: 01 20.
    struct Case {
        const char* conversion;
        int32_t position;
        int32_t value;
        std::vector<uint8_t> at; // from the value's position
    };
    const Case cases[] = {
        {"byteTo4BitUnipolar", 4, 0x21, {0x9, 0x0, 0x8, 0x0}},
        {"byteTo4BitBipolar", 4, 0x21, {0x6, 0x1, 0x0, 0x0}},
        {"byteTo4Bit", 4, 0x5A, {0x05, 0x0A}},
        {"255to4Bit", 4, 0x5A, {0x0B, 0x04}},
        {"KorgBipolar", 4, 60, {0x78, 0x7F}},
        {"KorgBipolar", 4, 70, {0x0C, 0x00}},
        {"byteTo255MSBsecond", 4, 0x50, {0x01, 0x20}},
        {"wordToMsbLsb", 4, 0x1234, {0x12, 0x34}},
        {"kWordAsXY", 4 | (2 << 8), 0x0305, {0x03, 0x00, 0x05}},
        {"byteAndChannel", 4 | (6 << 8), 0x9A, {0x05, 0x00, 0x9A}},
        {"CBYTE", 4, 0x1FF, {0xFF}},
        // The last bytes that fit, and one past them.
        {"wordToMsbLsb", 30, 0x0102, {0x01, 0x02}},
        {"wordToMsbLsb", 31, 0x0102, {}},
        {"byteTo4BitUnipolar", 28, 0, {0x8, 0x0, 0x0, 0x0}},
        {"byteTo4BitUnipolar", 29, 0, {}},
        {"byteAndChannel", 4 | (31 << 8), 1, {0x05}},
        {"byteAndChannel", 4 | (32 << 8), 1, {}},
    };
    for (const Case& c : cases) {
        CTMScriptParser parser;
        // Everything goes into one value block, and VALUEPOSITION stands after MIDISTRING. The
        // string is long enough for the positions at 4, while those near 31 lie past its end but
        // still inside the message.
        parse(parser, valueScript("MIDISTRING: F0, 01, 02, 03, 00, 00, 00, 00, F7\nVALUEPOSITION: " +
                                  std::to_string(c.position) + "\nVALUECONVERSION: " + c.conversion));
        const CTMValueDef* value = parser.findValue("V");
        ASSERT_NE(value, nullptr);
        // Channel 5 for the conversion that takes it; the message starts F0: no channel else.
        int32_t result = 0;
        const std::vector<uint8_t> bytes = message(*value, c.value, 5, &result);
        // An empty row stands for a refusal; there are no bytes to look at.
        if (c.at.empty()) {
            EXPECT_EQ(result, CTMValueDef::kRefused) << c.conversion << " at " << c.position;
            continue;
        }
        EXPECT_EQ(result, CTMValueDef::kLongMessage) << c.conversion;
        // Takes the first position out of a packed one: 4 | (6 << 8) gives 4.
        const size_t base = size_t(c.position & 127);
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + ptrdiff_t(base), bytes.begin() + ptrdiff_t(base + c.at.size())), c.at)
            << c.conversion << " at " << c.position;
    }
}

// Each patch is a name and five numbers. The first three become a program change, controller 0x20
// and controller 0, and 0xFF in one of them leaves that message out. A map with such words is sent
// as patches and not as plain values.
TEST(TrackControlScriptTest, PatchesBecomeBankAndProgramMessages)
{
    CTMScriptParser parser;
    parse(parser, "PATCHLIST: Words, Names, Piano, 1, 2, 3, 0, 0, Organ, 5, xFF, 9, 1, 2, Strings, 7, xFF, xFF, 0, 0,"
                  "\n  Broken, x, 3, 4, 0, 0\n"
                  "EFFECTVALUE: Patch\nCONTROLLTYPE: XY_FADER_TYPE\nVALUEFLAGS: IS_MULTI_MESSAGE\nMAPLIST: Words\n"
                  "NAMELIST: Names\nMAXVALUE: 3\n");
    const CTMTable* words = parser.findName("Words");
    ASSERT_NE(words, nullptr);
    // The first three numbers fill the upper three bytes of a word, and the last two share the low
    // byte: 1 and 2 in Organ give 0x0A. The "x" in Broken is no number, so 0xFF stands in its
    // place.
    EXPECT_EQ(words->numbers, (std::vector<int32_t>{0x01020300, 0x05FF090A, 0x07FFFF00, int32_t(0xFF030400)}));
    // The same line fills a second table with the names, in the same order, so one value finds
    // both its word and its text.
    EXPECT_EQ(parser.findName("Names")->texts, (std::vector<std::string>{"Piano", "Organ", "Strings", "Broken"}));
    const CTMValueDef* patch = parser.findValue("Patch");
    ASSERT_NE(patch, nullptr);
    EXPECT_EQ(patch->getValueText(1), "Organ");
    struct Case {
        int32_t value;
        std::vector<uint8_t> bytes;
    };
    // The bank controllers come before the program change, since a synthesizer applies the bank
    // when the program arrives. Organ has no 0x20 message and Strings no bank at all; Broken
    // selects a bank without a program.
    const Case cases[] = {
        {0, {0xB4, 0x20, 0x02, 0xB4, 0x00, 0x03, 0xC4, 0x01}},
        {1, {0xB4, 0x00, 0x09, 0xC4, 0x05}},
        {2, {0xC4, 0x07}},
        {3, {0xB4, 0x20, 0x03, 0xB4, 0x00, 0x04}},
    };
    for (const Case& c : cases) {
        int32_t built = 0;
        const std::vector<uint8_t> bytes = message(*patch, c.value, 4, nullptr, &built);
        // The length has to be reported because the buffer is 32 bytes long and a 0 is a valid
        // data byte; the bytes alone do not show where the message ends.
        EXPECT_EQ(built, int32_t(c.bytes.size())) << c.value;
        EXPECT_EQ(head(bytes, c.bytes.size()), c.bytes) << c.value;
        std::vector<PMidiEvent*> events;
        splitMessageString(bytes.data(), built, events);
        // Controllers take three bytes and a final program change two, so adding 1 before dividing
        // counts both: 8 bytes give 3 events, 5 give 2, 2 give 1 and 6 give 2.
        EXPECT_EQ(events.size(), (c.bytes.size() + 1) / 3) << "one event a message, none of the zeros after them";
        // The caller owns the events that the split put into the list.
        for (PMidiEvent* event : events)
            event->release();
    }
}

// Bytes without a status are taken as controllers on the first channel. F7 or FF ends the work
// even if bytes follow. A message that lacks a data byte is dropped, whether a new status or the
// end cuts it short.
TEST(TrackControlScriptTest, SplittingFollowsRunningStatusAndStopsAtTheEnd)
{
    struct Case {
        std::vector<uint8_t> bytes;
        std::vector<std::array<int32_t, 3>> events;
    };
    const Case cases[] = {
        {{0x07, 0x40, 0x0A, 0x20}, {{0xB0, 0x07, 0x40}, {0xB0, 0x0A, 0x20}}},
        {{0xC3, 0x05, 0x06, 0x91, 0x3C, 0x40}, {{0xC3, 0x05, 0}, {0xC3, 0x06, 0}, {0x91, 0x3C, 0x40}}},
        {{0xB1, 0x07, 0x40, 0xF7, 0x0A, 0x20}, {{0xB1, 0x07, 0x40}}},
        {{0xB1, 0x07, 0x40, 0xFF, 0x0A, 0x20}, {{0xB1, 0x07, 0x40}}},
        {{0xB1, 0x07, 0xC2, 0x04}, {{0xC2, 0x04, 0}}},
        {{0xB1, 0x07}, {}},
        {{}, {}},
    };
    // The length is passed along with the bytes, and the empty row makes no events.
    for (const Case& c : cases) {
        std::vector<PMidiEvent*> events;
        splitMessageString(c.bytes.data(), int32_t(c.bytes.size()), events);
        std::vector<std::array<int32_t, 3>> seen;
        for (PMidiEvent* event : events) {
            seen.push_back({event->getRawStatus(), event->getData1(), event->getData2()});
            event->release();
        }
        EXPECT_EQ(seen, c.events) << c.bytes.size() << " bytes";
    }
}

// makeEvent has three outcomes: a channel message, a system exclusive event, or null with the
// bytes left in the buffer for the caller to split. An event that comes back belongs to the
// caller.
TEST(TrackControlScriptTest, EventsAreChannelMessagesSystemExclusiveOrSplitLater)
{
    CTMScriptParser parser;
    parse(parser, "EFFECTVALUE: Cc\nMIDISTRING: B0, 07, xx, 00\n"
                  "EFFECTVALUE: Sysex\nMIDISTRING: F0, 43, 10, xx, 00, F7\n"
                  "EFFECTVALUE: Open\nMIDISTRING: F0, 43, 10, xx, 00\n"
                  "EFFECTVALUE: Multi\nVALUEFLAGS: IS_MULTI_MESSAGE\nMIDISTRING: B0, 07, xx, 00, 0A, 40\n");
    uint8_t buffer[CTMValueDef::kMessageSize] = {};
    PMidiEvent* none = CTMDeviceLibrary::makeEvent(-1, *parser.findValue("Cc"), buffer, 0);
    EXPECT_EQ(none, nullptr) << "a value below 0 is never sent";

    PMidiEvent* cc = CTMDeviceLibrary::makeEvent(0x22, *parser.findValue("Cc"), buffer, 2);
    ASSERT_NE(cc, nullptr);
    EXPECT_FALSE(cc->isA("PSysexEvent"));
    EXPECT_EQ(cc->getRawStatus(), 0xB2);
    EXPECT_EQ(cc->getData2(), 0x22);
    cc->release();

    buffer[0] = 0;
    // Channel 2 is passed here as well but must not touch F0, whose low bits are part of the
    // status. If the event had another type, the cast would give null and the next line would stop
    // the test.
    auto* sysex = dynamic_cast<PSysexEvent*>(CTMDeviceLibrary::makeEvent(0x11, *parser.findValue("Sysex"), buffer, 2));
    ASSERT_NE(sysex, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(sysex->getData(), sysex->getData() + sysex->getDataLength()),
              (std::vector<uint8_t>{0xF0, 0x43, 0x10, 0x11, 0xF7})) << "up to and with the end byte, no channel";
    sysex->release();

    // Without its end byte a message ends at 32 bytes.
    buffer[0] = 0;
    auto* open = dynamic_cast<PSysexEvent*>(CTMDeviceLibrary::makeEvent(0x11, *parser.findValue("Open"), buffer, 2));
    ASSERT_NE(open, nullptr);
    // With no F7 to end at, the zeros of the buffer are sent along up to its full size.
    EXPECT_EQ(open->getDataLength(), 32);
    open->release();

    // Cleared so that the B1 found below can only come from this call.
    buffer[0] = 0;
    int32_t built = 0;
    // Null does not mean that there is nothing to send here: the message is in the buffer and its
    // length in built.
    EXPECT_EQ(CTMDeviceLibrary::makeEvent(0x33, *parser.findValue("Multi"), buffer, 1, &built), nullptr);
    EXPECT_EQ(buffer[0], 0xB1) << "the caller splits the bytes";
    // B1 07 33 0A 40: six fields in the script, but the one after xx makes no byte.
    EXPECT_EQ(built, 5);
}

// A keyword for a device applies to the DEVICENAME before it; one that comes earlier has nothing
// to apply to. A device holds at most twelve controls, and names beyond those are left out.
TEST(TrackControlScriptTest, DevicesTakeTheirKeywordsAndTwelveControls)
{
    std::string values;
    for (int i = 0; i < 13; ++i)
        values += "EFFECTVALUE: C" + std::to_string(i) + "\nMAXVALUE: 127\n";
    // Writes a MAPARRAY line with the names C0 up to count - 1. The first field, "Map", is the
    // name of the map and no control.
    const auto controlsOf = [&](int count) {
        std::string list = "MAPARRAY: Map";
        for (int i = 0; i < count; ++i)
            list += ", C" + std::to_string(i);
        return list;
    };
    CTMScriptParser parser;
    EXPECT_TRUE(parse(parser, "STARTSCRIPT\nUNIQID: 5\nDEVICENAME: A very long device name that goes on and on\n"
                              "DEVICESHORTNAME: ShortNameOfThirteen\nUNIQID: x41012245\nGROUPID: 9\n"
                              "MODECHANNELMAP: 1, x102, 3\nCATEGORYNAMES: ignored, Keys, Pads\n" +
                              values + "EFFECTVALUE: Instrument\nCONTROLLTYPE: INSTRUMENT_TYPE\n" + controlsOf(11) +
                              ", Undefined\nENDSCRIPT\n"));
    ASSERT_EQ(parser.countDevices(), 1);
    const CTMDevice& device = *parser.getDevice(0);
    EXPECT_EQ(device.name, std::string("A very long device name that goes on and on").substr(0, 32));
    // Short names are cut to 11 characters, long names to 32.
    EXPECT_EQ(device.shortName, "ShortNameOfT");
    EXPECT_EQ(device.uniqueId, 0x41012245) << "no device before the first DEVICENAME";
    EXPECT_EQ(device.groupId, 9);
    // Only the low eight bits of x102 fit into an entry of the map.
    EXPECT_EQ(device.modeChannelMap[1], 0x02);
    // The first field is passed over, as the name of a table would be.
    EXPECT_EQ(device.categoryNames, (std::vector<std::string>{"Keys", "Pads"}));
    EXPECT_EQ(device.instrumentValue, parser.findValue("Instrument"));
    // Eleven names that exist and one that does not: the missing one still takes a place, so the
    // count is twelve.
    EXPECT_EQ(device.controlCount, 12);
    EXPECT_EQ(device.controls[0], parser.findValue("C0"));
    EXPECT_EQ(device.controls[11], nullptr) << "a name not defined leaves an empty control";

    // Twelve names at the limit; eleven below; thirteen above keep twelve.
    for (int count : {11, 12, 13}) {
        CTMScriptParser sized;
        parse(sized, "DEVICENAME: D\n" + values + controlsOf(count) + "\n");
        ASSERT_EQ(sized.countDevices(), 1);
        EXPECT_EQ(sized.getDevice(0)->controlCount, std::min(count, 12)) << count;
        // With eleven names the last place stays empty; with thirteen it holds C11, so the extra
        // name at the end is the one that is lost.
        EXPECT_EQ(sized.getDevice(0)->controls[11], count >= 12 ? sized.findValue("C11") : nullptr) << count;
    }

    // A second value of a name and a nameless one are dropped; neither becomes the instrument.
    CTMScriptParser twice;
    parse(twice, "DEVICENAME: D\nEFFECTVALUE: V\nLONGNAME: first\nEFFECTVALUE: V\nLONGNAME: second\n"
                 "CONTROLLTYPE: INSTRUMENT_TYPE\nEFFECTVALUE:\nCONTROLLTYPE: INSTRUMENT_TYPE\n");
    EXPECT_EQ(twice.findValue("V")->getLongName(), "first");
    // Both INSTRUMENT_TYPE lines stand in blocks that were dropped, so they must not reach the
    // device.
    EXPECT_EQ(twice.getDevice(0)->instrumentValue, nullptr);
}

// The table of devices does not grow past 64. Each later device overwrites place 63, so with 66
// devices the last one is D65, and D63 and D64 are gone.
TEST(TrackControlScriptTest, SixtyFourDevicesAtMostAndALaterOneTakesTheLastPlace)
{
    for (int count : {63, 64, 65, 66}) {
        std::string script;
        for (int i = 0; i < count; ++i)
            script += "DEVICENAME: D" + std::to_string(i) + "\nUNIQID: " + std::to_string(i) + "\n";
        CTMScriptParser parser;
        parse(parser, script);
        ASSERT_EQ(parser.countDevices(), std::min(count, 64)) << count;
        EXPECT_EQ(parser.getDevice(std::min(count, 64) - 1)->name, "D" + std::to_string(count - 1)) << count;
        // The place before the last is never overwritten.
        EXPECT_EQ(parser.getDevice(62)->name, "D62") << count;
    }
}

// The parse succeeds when exactly two markers were counted, of either kind and in any order. A
// marker behind REM does not count.
TEST(TrackControlScriptTest, MarkersValueBlocksAndFilesThatCannotBeRead)
{
    struct Case {
        const char* script;
        bool twoMarkers;
    };
    const Case cases[] = {
        {"STARTSCRIPT\nENDSCRIPT\n", true},
        {"STARTSCRIPT\n", false},
        {"ENDSCRIPT\nENDSCRIPT\n", true},
        {"STARTSCRIPT\nENDSCRIPT\nSTARTSCRIPT\n", false},
        {"REM STARTSCRIPT\nSTARTSCRIPT\nENDSCRIPT\n", true},
    };
    for (const Case& c : cases) {
        CTMScriptParser parser;
        EXPECT_EQ(parse(parser, c.script), c.twoMarkers) << c.script;
    }
    // A block at the end of a file without ENDSCRIPT still makes its value.
    CTMScriptParser open;
    // The text ends inside a block and without a line end. The last line is still read and the
    // block is closed, although the answer is false for want of a second marker.
    EXPECT_FALSE(parse(open, "STARTSCRIPT\nEFFECTVALUE: Last\nMAXVALUE: 9"));
    ASSERT_NE(open.findValue("Last"), nullptr);
    EXPECT_EQ(open.findValue("Last")->getMaximum(), 9);
    EXPECT_FALSE(open.parseFile("/nonexistent/folder/script.txt"));

    // Only lines that start before offset 63,900 count.
    for (size_t start : {size_t(63899), size_t(63900)}) {
        // The blanks and the carriage return fill the offsets 0 to start - 1, so DEVICENAME begins
        // exactly at start: 63,899 is still read, 63,900 is not.
        std::string text(start - 1, ' ');
        text += "\rDEVICENAME: Late\r";
        CTMScriptParser late;
        parse(late, text, true);
        EXPECT_EQ(late.countDevices(), start < 63900 ? 1 : 0) << start;
    }
}

// The user's folders in a fresh temporary folder, the library emptied afterwards.
class TrackControlFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test's name keep runs that happen at the same time out of each
        // other's folders.
        root = fs::temp_directory_path() / ("lumetra-ctm-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was broken off may have left a folder of the same name, and leftover scripts
        // would be read as the user's.
        fs::remove_all(root);
        fs::create_directories(root / "support");
        // Only the bundle's folder is made. The user's must not exist yet, since the scripts are
        // copied only when it is missing.
        fs::create_directories(root / "Contents" / "Scripts" / "Trackmixer" / "inner");
    }
    // The installed scripts fill the process-wide library and parser, which would carry over into
    // the next test.
    void TearDown() override
    {
        CTMDeviceLibrary::instance().clear();
        CTMScriptParser::instance().clear();
        fs::remove_all(root);
    }
    // Written as the parser expects it, with carriage returns; binary mode keeps the stream from
    // changing them.
    static void write(const fs::path& file, const std::string& text)
    {
        std::ofstream out(file, std::ios::binary);
        out << crLines(text);
    }
    fs::path user() const { return root / "support" / "Scripts" / "Trackmixer"; }
    fs::path bundled() const { return root / "Contents" / "Scripts" / "Trackmixer"; }
    fs::path root;
};

// b.txt is written first and a.txt second, so the order of reading cannot come from the order in
// which the files were made.
TEST_F(TrackControlFolders, TheBundlesScriptsAreCopiedOnceAndReadInNameOrder)
{
    write(bundled() / "b.txt", "DEVICENAME: Second\nUNIQID: 2\nNAMETABLE: T, fromB\n");
    write(bundled() / "a.txt", "DEVICENAME: First\nUNIQID: x41012245\nNAMETABLE: T, fromA\n");
    write(bundled() / ".hidden", "DEVICENAME: Hidden\n");
    write(bundled() / "inner" / "c.txt", "DEVICENAME: Inner\n");
    // One call does both steps: it copies the bundle's folder to the user's and then reads the
    // user's copy into the library.
    ASSERT_TRUE(CTMDeviceLibrary::installScripts((root / "support").string(), (root / "Contents").string()));
    EXPECT_TRUE(fs::exists(user() / "inner" / "c.txt")) << "all levels are copied";
    CTMDeviceLibrary& library = CTMDeviceLibrary::instance();
    ASSERT_EQ(library.getCount(), 2) << "one level is read, hidden entries are not";
    EXPECT_EQ(library.getDevice(0)->name, "First");
    EXPECT_EQ(library.getDevice(1)->name, "Second");
    // Both files define T. The first one read wins, which makes the order of the files visible
    // here too.
    EXPECT_EQ(CTMScriptParser::instance().findName("T")->texts.at(0), "fromA");
    EXPECT_EQ(library.getDefaultDevice(), 0);
    EXPECT_EQ(library.findByUniqueId(2), 1);
    EXPECT_EQ(library.findByUniqueId(3), -1);
    EXPECT_EQ(library.getUniqueId(1), 2);
    // An index outside the library gives id 0, while an id that is not found gives index -1.
    EXPECT_EQ(library.getUniqueId(2), 0);
    EXPECT_EQ(library.getUniqueId(-1), 0);

    // A user's folder that exists is left as it is: nothing is copied into it.
    library.clear();
    // The parser keeps its definitions when the library is emptied; without this the second
    // reading would add to the first.
    CTMScriptParser::instance().clear();
    // A file the user has deleted must not come back from the bundle, so one script is taken out
    // before the second call.
    fs::remove(user() / "b.txt");
    write(bundled() / "d.txt", "DEVICENAME: New\n");
    ASSERT_TRUE(CTMDeviceLibrary::installScripts((root / "support").string(), (root / "Contents").string()));
    EXPECT_FALSE(fs::exists(user() / "d.txt"));
    ASSERT_EQ(library.getCount(), 1);
    EXPECT_EQ(library.getDefaultDevice(), 0);
}

// Without anything to copy the installation still succeeds and makes the user's folder, empty.
// Looking up a default device or a control in the empty library gives -1 or null.
TEST_F(TrackControlFolders, WithoutBundledScriptsTheLibraryIsEmpty)
{
    fs::remove_all(root / "Contents");
    EXPECT_TRUE(CTMDeviceLibrary::installScripts((root / "support").string(), (root / "Contents").string()));
    EXPECT_TRUE(fs::is_directory(user()));
    EXPECT_EQ(CTMDeviceLibrary::instance().getCount(), 0);
    EXPECT_EQ(CTMDeviceLibrary::instance().getDefaultDevice(), -1);
    EXPECT_EQ(CTMDeviceLibrary::instance().getControl(0, 0), nullptr);
    EXPECT_FALSE(CTMDeviceLibrary::installScripts("", (root / "Contents").string()));
}

// Both indices are checked at both ends, and an index outside gives null, so callers can pass on a
// selector's -1 for "Off".
TEST_F(TrackControlFolders, ControlsAreFoundOnlyInsideTheLibraryAndTheDevice)
{
    write(bundled() / "a.txt", "DEVICENAME: D\nEFFECTVALUE: A\nEFFECTVALUE: B\nMAPARRAY: M, A, B\n");
    ASSERT_TRUE(CTMDeviceLibrary::installScripts((root / "support").string(), (root / "Contents").string()));
    CTMDeviceLibrary& library = CTMDeviceLibrary::instance();
    EXPECT_NE(library.getControl(0, 1), nullptr);
    EXPECT_EQ(library.getControl(0, 2), nullptr) << "past the device's controls";
    EXPECT_EQ(library.getControl(0, -1), nullptr);
    EXPECT_EQ(library.getControl(1, 0), nullptr) << "past the library";
    EXPECT_EQ(library.getControl(-1, 0), nullptr);
}

TEST_F(TrackControlFolders, AProgramsScriptsAreReadWhenFirstAskedForAndNotOnceForgotten)
{
    write(bundled() / "a.txt", "DEVICENAME: First\nUNIQID: x41012245\n");
    // Copies the text, since the pointer from getenv may no longer hold after the setenv below. An
    // unset variable stays distinct from an empty one.
    const auto keep = [](const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    const std::optional<std::string> data = keep("XDG_DATA_HOME"), contents = keep("LUMETRA_CONTENTS");
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    ::setenv("LUMETRA_CONTENTS", (root / "Contents").c_str(), 1);
    const fs::path folder = root / "data" / "Lumetra" / "Scripts" / "Trackmixer";

    // The program's start: nothing is read or copied until the library is asked.
    CTMDeviceLibrary::forgetScripts();
    // Only marks the reading as due; the folder checked in the next line must still be missing.
    CTMDeviceLibrary::installAtFirstUse();
    EXPECT_FALSE(fs::exists(folder));
    // The first call of instance is what copies and reads the scripts, and the next two lines see
    // the result.
    EXPECT_EQ(CTMDeviceLibrary::instance().getCount(), 1);
    EXPECT_TRUE(fs::exists(folder / "a.txt"));
    EXPECT_EQ(CTMDeviceLibrary::instance().getDefaultDevice(), 0);
    EXPECT_EQ(CTMDeviceLibrary::instance().getCount(), 1) << "read once";
    // A reading the program put off and then forgot (its end) reads nothing.
    CTMDeviceLibrary::forgetScripts();
    // With the user's folder gone, a reading that took place after all would have to create it
    // again, and the last check would notice.
    fs::remove_all(root / "data");
    CTMDeviceLibrary::installAtFirstUse();
    // Takes back the reading that is due, so the call of instance below gives an empty library and
    // touches no files.
    CTMDeviceLibrary::forgetScripts();
    EXPECT_EQ(CTMDeviceLibrary::instance().getCount(), 0);
    EXPECT_FALSE(fs::exists(folder));

    // Puts both variables back, or removes one that was not set before. The checks above do not
    // stop the test when they fail, so this part is reached either way.
    for (const auto& [name, value] : {std::pair{"XDG_DATA_HOME", data}, std::pair{"LUMETRA_CONTENTS", contents}}) {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
}

TEST(TrackControlScriptTest, TheShippedScriptsReadWholeWithTheDefaultDevice)
{
    // One parser reads both files, as in the program, so a name used twice would show up here. It
    // is declared before the library, which points into it, and is therefore destroyed after it.
    CTMScriptParser parser;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(TRACK_CONTROL_SCRIPTS)) {
        // True here means that each file has its own two markers; they are counted anew for every
        // file although the definitions add up.
        EXPECT_TRUE(parser.parseFile(entry.path().string())) << entry.path();
        ++files;
    }
    EXPECT_EQ(files, 2);
    CTMDeviceLibrary library;
    library.takeDevices(parser);
    ASSERT_EQ(library.getCount(), 2);
    const int32_t synth = library.getDefaultDevice();
    // The index is used for a lookup below, and -1 would mean that no shipped device has the
    // default id.
    ASSERT_GE(synth, 0);
    // A null control would be a name in MAPARRAY without a definition, which the parser accepts
    // without complaint. Here a misspelt name in a shipped script is found.
    for (int32_t device = 0; device < library.getCount(); ++device)
        for (int32_t i = 0; i < library.getDevice(device)->controlCount; ++i)
            EXPECT_NE(library.getControl(device, i), nullptr) << library.getDevice(device)->name << " " << i;
    const CTMValueDef* pan = library.getControl(synth, 1);
    EXPECT_EQ(pan->getValueText(0), "-64");
}

}} // namespace LUMETRA_UNIT
} // namespace lumetra::test
