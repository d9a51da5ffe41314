/*
 * Two lookup tables, both fixed at compile time, carry a key press from the host to a character
 * and back. keyCodeForScancode turns the host's usage number into a key code through kScanTable,
 * and keyTranslate turns that code into a character through kChars. keyCodeForCharacter searches
 * kChars in the opposite direction, so both directions agree on one layout. Nothing here changes
 * at run time, so the functions keep no state between calls.
 */
#include "platform/ui/KeyCodes.h"

#include "platform/ui/Events.h"

#include <array>

namespace lumetra::ui {

namespace {

// One row of the scancode table. Several usages may share a key code: 49 and 50 both give 0x2A,
// and 73 and 117 both give 0x72, so a key code does not lead back to a single usage.
struct ScanPair {
    uint16_t usage;
    uint8_t keyCode;
};

// USB keyboard usages (page 7) to classic key codes.
constexpr ScanPair kScanTable[] = {
    {4, 0x00},   {5, 0x0B},   {6, 0x08},   {7, 0x02},   {8, 0x0E},   {9, 0x03},   {10, 0x05},  {11, 0x04},
    {12, 0x22},  {13, 0x26},  {14, 0x28},  {15, 0x25},  {16, 0x2E},  {17, 0x2D},  {18, 0x1F},  {19, 0x23},
    {20, 0x0C},  {21, 0x0F},  {22, 0x01},  {23, 0x11},  {24, 0x20},  {25, 0x09},  {26, 0x0D},  {27, 0x07},
    {28, 0x10},  {29, 0x06},  // a..z
    {30, 0x12},  {31, 0x13},  {32, 0x14},  {33, 0x15},  {34, 0x17},  {35, 0x16},  {36, 0x1A},  {37, 0x1C},
    {38, 0x19},  {39, 0x1D},  // 1..9, 0
    {40, kKeyReturn}, {41, kKeyEscape}, {42, kKeyDelete}, {43, kKeyTab}, {44, kKeySpace},
    {45, 0x1B},  {46, 0x18},  {47, 0x21},  {48, 0x1E},  {49, 0x2A},  {50, 0x2A},  {51, 0x29},  {52, 0x27},
    {53, 0x32},  {54, 0x2B},  {55, 0x2F},  {56, 0x2C},  {57, kKeyCapsLock},
    {58, 0x7A},  {59, 0x78},  {60, 0x63},  {61, 0x76},  {62, 0x60},  {63, 0x61},  {64, 0x62},  {65, 0x64},
    {66, 0x65},  {67, 0x6D},  {68, 0x67},  {69, 0x6F},  // F1..F12
    {70, 0x69},  {71, 0x6B},  {72, 0x71},  // Print Screen, Scroll Lock, Pause
    {73, 0x72},  {74, 0x73},  {75, 0x74},  {76, 0x75},  {77, 0x77},  {78, 0x79},  // Insert .. Page Down
    {79, kKeyRight}, {80, kKeyLeft}, {81, kKeyDown}, {82, kKeyUp},
    {83, 0x47},  {84, 0x4B},  {85, 0x43},  {86, 0x4E},  {87, 0x45},  {88, kKeyEnter},
    {89, 0x53},  {90, 0x54},  {91, 0x55},  {92, 0x56},  {93, 0x57},  {94, 0x58},  {95, 0x59},  {96, 0x5B},
    {97, 0x5C},  {98, 0x52},  {99, 0x41},  // keypad 1..9, 0, .
    {100, 0x0A}, {103, 0x51},  // the ISO key beside the left shift, keypad =
    {104, 0x69}, {105, 0x6B}, {106, 0x71}, {107, 0x6A}, {108, 0x40}, {109, 0x4F}, {110, 0x50}, {111, 0x5A},
    {117, 0x72}, // Help
    {224, kKeyCommand}, {225, kKeyShift}, {226, kKeyOption}, {227, kKeyControl},
    {228, kKeyRightCommand}, {229, kKeyRightShift}, {230, kKeyRightOption}, {231, kKeyRightControl},
};

// What one key types without and with shift. Zero in both fields means that the key types nothing.
struct Chars {
    uint8_t plain;
    uint8_t shifted;
};

// Builds the table indexed by key code. Codes that are not set here keep the zeros of the initial
// t{}, which keyTranslate hands out as "no character".
constexpr std::array<Chars, 128> makeCharTable()
{
    std::array<Chars, 128> t{};
    auto set = [&](uint8_t code, char plain, char shifted) { t[code] = Chars{uint8_t(plain), uint8_t(shifted)}; };
    // The position in the string is the key code, so the order of the letters matters: 'h' at
    // index 4 is key 0x04. Subtracting 32 gives the ASCII capital, 'a' (97) becoming 'A' (65).
    const char* letters = "asdfhgzxcv";
    for (int i = 0; i < 10; ++i)
        set(uint8_t(i), letters[i], char(letters[i] - 32));
    set(0x0A, '<', '>');
    // The same scheme starting at 0x0B: 'b' is 0x0B and the last letter, 't', is 0x0B + 6 = 0x11.
    const char* row2 = "bqweryt";
    for (int i = 0; i < 7; ++i)
        set(uint8_t(0x0B + i), row2[i], char(row2[i] - 32));
    set(0x12, '1', '!'); set(0x13, '2', '@'); set(0x14, '3', '#'); set(0x15, '4', '$');
    set(0x16, '6', '^'); set(0x17, '5', '%'); set(0x18, '=', '+'); set(0x19, '9', '(');
    set(0x1A, '7', '&'); set(0x1B, '-', '_'); set(0x1C, '8', '*'); set(0x1D, '0', ')');
    set(0x1E, ']', '}'); set(0x1F, 'o', 'O'); set(0x20, 'u', 'U'); set(0x21, '[', '{');
    set(0x22, 'i', 'I'); set(0x23, 'p', 'P'); set(0x25, 'l', 'L'); set(0x26, 'j', 'J');
    set(0x27, '\'', '"'); set(0x28, 'k', 'K'); set(0x29, ';', ':'); set(0x2A, '\\', '|');
    set(0x2B, ',', '<'); set(0x2C, '/', '?'); set(0x2D, 'n', 'N'); set(0x2E, 'm', 'M');
    set(0x2F, '.', '>'); set(0x32, '`', '~');
    set(kKeyReturn, 0x0D, 0x0D); set(kKeyTab, 0x09, 0x09); set(kKeySpace, ' ', ' ');
    set(kKeyDelete, 0x08, 0x08); set(kKeyEscape, 0x1B, 0x1B); set(kKeyEnter, 0x03, 0x03);
    set(kKeyLeft, 0x1C, 0x1C); set(kKeyRight, 0x1D, 0x1D); set(kKeyUp, 0x1E, 0x1E); set(kKeyDown, 0x1F, 0x1F);
    set(0x73, 0x01, 0x01); set(0x77, 0x04, 0x04); set(0x74, 0x0B, 0x0B); set(0x79, 0x0C, 0x0C);
    set(0x75, 0x7F, 0x7F); set(0x72, 0x05, 0x05); set(0x47, 0x1B, 0x1B);
    // keypad
    set(0x41, '.', '.'); set(0x43, '*', '*'); set(0x45, '+', '+'); set(0x4B, '/', '/');
    set(0x4E, '-', '-'); set(0x51, '=', '='); set(0x52, '0', '0');
    for (int i = 0; i < 7; ++i)
        set(uint8_t(0x53 + i), char('1' + i), char('1' + i)); // keypad 1..7; 0x5A is F20
    set(0x5B, '8', '8'); set(0x5C, '9', '9');
    // function keys type the function-key character
    for (uint8_t f : {0x7A, 0x78, 0x63, 0x76, 0x60, 0x61, 0x62, 0x64, 0x65, 0x6D, 0x67, 0x6F, 0x69, 0x6B, 0x71,
                      0x6A, 0x40, 0x4F, 0x50, 0x5A})
        set(f, 0x10, 0x10);
    return t;
}

constexpr std::array<Chars, 128> kChars = makeCharTable();

} // namespace

// A linear search that compares the full 32-bit usage, so a large number cannot wrap onto a table
// entry. Usages without a row, such as 0 or 101, end in kNoKeyCode.
uint8_t keyCodeForScancode(uint32_t usage)
{
    for (const ScanPair& p : kScanTable)
        if (p.usage == usage)
            return p.keyCode;
    return kNoKeyCode;
}

uint8_t keyTranslate(uint8_t keyCode, bool shift)
{
    // kNoKeyCode (0xFF) also ends here, so an unknown key can be passed on without a check of its
    // own.
    if (keyCode >= 128)
        return 0;
    return shift ? kChars[keyCode].shifted : kChars[keyCode].plain;
}

// Searches the character table key by key. On failure keyCode and shift are left as they were, so
// callers must look at the result first.
bool keyCodeForCharacter(uint8_t character, uint8_t& keyCode, bool& shift)
{
    // Zero marks empty table entries; without this test it would match the first key that types
    // nothing.
    if (character == 0)
        return false;
    // Main-keyboard keys first, so that "5" is the 5 key and not keypad 5.
    for (int pass = 0; pass < 2; ++pass)
        for (uint8_t code = 0; code < 128; ++code) {
            // The second pass covers codes 0x41 to 0x5C. It is what finds 0x03, which only
            // kKeyEnter (0x4C) types; '*' is already found in the first pass as shifted 0x1C.
            const bool keypad = code >= 0x41 && code <= 0x5C;
            if (keypad != (pass == 1))
                continue;
            // The plain character is tested before the shifted one, so a key with the same
            // character in both, such as space, reports no shift. Lower codes win: '<' gives 0x0A
            // unshifted, not shifted 0x2B.
            if (kChars[code].plain == character) {
                keyCode = code;
                shift = false;
                return true;
            }
            if (kChars[code].shifted == character) {
                keyCode = code;
                shift = true;
                return true;
            }
        }
    return false;
}

} // namespace lumetra::ui
