#pragma once
// Menus of the server's menu bar and pop-up menus: a title and items, each with its text,
// command key, mark, enabled state and an optional sub-menu. Item numbers count from 1;
// a choice is reported as (menu id << 16) | item, 0 for none.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace lumetra::ui {

// The modifiers an item's key equivalent is shown and typed with: none is Command alone.
enum : uint8_t {
    kMenuNoModifiers = 0,
    kMenuShiftModifier = 0x1,
    kMenuOptionModifier = 0x2,
    kMenuControlModifier = 0x4,
    kMenuNoCommandModifier = 0x8,
};

// The glyphs of named keys an item's key equivalent can show (0 none).
enum : uint8_t {
    kMenuTabRightGlyph = 0x02,
    kMenuEnterGlyph = 0x04,
    kMenuSpaceGlyph = 0x09,
    kMenuDeleteRightGlyph = 0x0A,
    kMenuReturnGlyph = 0x0B,
    kMenuEscapeGlyph = 0x1B,
    kMenuClearGlyph = 0x1C,
    kMenuPageUpGlyph = 0x62,
    kMenuLeftArrowGlyph = 0x64,
    kMenuRightArrowGlyph = 0x65,
    kMenuHelpGlyph = 0x67,
    kMenuUpArrowGlyph = 0x68,
    kMenuDownArrowGlyph = 0x6A,
    kMenuPageDownGlyph = 0x6B,
    kMenuF1Glyph = 0x6F, // F1 to F12 follow one by one up to 0x7A
};

struct MenuItem {
    std::string text;        // application encoding; "-" is a separator
    uint8_t commandKey = 0;  // the key's character (or its glyph code), 0 for none
    uint8_t glyph = 0;       // a named key's glyph, 0 for none
    uint8_t modifiers = kMenuNoModifiers;
    std::string keyText{};   // the key equivalent as the menu shows it; empty: commandKeyText
    uint8_t mark = 0;        // 0 none, else the mark character (the check mark is 0x12)
    bool enabled = true;
    int16_t subMenu = 0;     // the id of a sub-menu, 0 for none
    bool isSeparator() const { return text == "-"; }
};

inline constexpr uint8_t kCheckMark = 0x12;

class Menu {
public:
    Menu(int16_t id, std::string title) : id_(id), title_(std::move(title)) {}

    int16_t id() const { return id_; }
    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    bool enabled() const { return enabled_; }
    void setEnabled(bool on) { enabled_ = on; }

    int countItems() const { return int(items_.size()); }
    // Appends an item and answers its number.
    int append(MenuItem item);
    // Inserts after item `after` (0 inserts first).
    void insert(MenuItem item, int after);
    void remove(int item);
    void clear() { items_.clear(); }
    // Null for a number outside 1..countItems.
    MenuItem* item(int number);
    const MenuItem* item(int number) const;
    // The number of the first item with the text; 0 when none.
    int find(const std::string& text) const;

private:
    int16_t id_;
    std::string title_;
    bool enabled_ = true;
    std::vector<MenuItem> items_;
};

// How a menu shows an item's command key: "Ctrl+S" (Command is the Ctrl key here).
std::string commandKeyText(uint8_t key);

constexpr int32_t menuChoice(int16_t menuId, int item) { return int32_t(uint32_t(uint16_t(menuId)) << 16 | uint16_t(item)); }
constexpr int16_t menuIdOf(int32_t choice) { return int16_t(uint32_t(choice) >> 16); }
constexpr int menuItemOf(int32_t choice) { return int(uint32_t(choice) & 0xFFFF); }

} // namespace lumetra::ui
