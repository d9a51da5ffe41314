#pragma once
// A display of its current entry that pops up a menu of its entries when clicked. Entries are
// texts with small markers: "-" a separator, "-T" a title, "-G" a disabled item, "-M" the item
// that opens the next submenu, and a tab before a keyboard shortcut.

#include <string>
#include <vector>

#include "effects/framework/gui/CParamDisplay.h"

enum : int32_t {
    kMultipleCheckStyle = 1,   // each entry shows its own check mark
    kPopupStyle = 0x200,       // the menu's top at the control's top
    kCheckStyle = 0x400,       // the current entry shows a check mark
};

class COptionMenu : public CParamDisplay {
public:
    static constexpr int32_t kMaxEntries = 1024;
    static constexpr size_t kMaxEntryLength = 255;

    COptionMenu(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background = nullptr,
                CBitmap* bgWhenClick = nullptr, const int32_t style = 0);
    ~COptionMenu() override;

    bool addEntry(const char* text, int32_t index = -1);
    bool addEntry(COptionMenu* submenu, const char* name);
    bool removeEntry(int32_t index);
    bool removeAllEntry();
    bool getEntry(int32_t index, char* text);
    bool setEntry(int32_t index, const char* text);
    int32_t getIndex(const char* text);
    int32_t getCurrent(char* text = nullptr, bool countSeparator = true);
    bool setCurrent(int32_t index, bool countSeparator = true);
    void setValue(float val) override;
    bool checkEntry(int32_t index, bool checked);
    bool checkEntryAlone(int32_t index);
    bool isCheckEntry(int32_t index);
    int32_t getNbEntries() const { return int32_t(entries.size()); }
    void setNbItemsPerColumn(int32_t val) { nbItemsPerColumn = val; }
    int32_t getNbItemsPerColumn() const { return nbItemsPerColumn; }
    int32_t getScheme() const { return scheme; }
    int32_t getLastResult() const { return lastResult; }
    COptionMenu* getLastItemMenu(int32_t& index) const
    {
        index = lastResult;
        return lastMenu;
    }
    COptionMenu* getSubMenu(int32_t index) const;

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where) override;
    void takeFocus(CDrawContext* context = nullptr) override;
    void looseFocus(CDrawContext* context = nullptr) override;

    // Where the pop-up goes: the menu of count items, each itemHeight high, would start at v. It
    // moves up to end one item above screenBottom when it would come within half an item of it
    // and the whole menu fits; when it does not fit it is anchored at entry min(count, current + 2)
    // instead. Answers the anchor item (0 for the first).
    static int32_t placePopup(int32_t count, int32_t current, int32_t itemHeight, int32_t screenBottom, int32_t& v);
    // The height the host gives one pop-up item, for placing the pop-up.
    static constexpr int32_t kPopupItemHeight = 18;

private:
    struct MenuTree;
    const ZovMenu* appendItems(MenuTree& tree);
    COptionMenu* findMenu(int32_t id);
    bool isSeparator(int32_t index) const { return entries[size_t(index)] == "-"; }
    bool isTitle(int32_t index) const { return entries[size_t(index)].rfind("-T", 0) == 0; }

    std::vector<std::string> entries;
    std::vector<uint8_t> check;
    std::vector<COptionMenu*> submenus;
    int16_t menuID = 0;
    int32_t currentIndex = -1;
    CBitmap* bgWhenClick = nullptr;
    int32_t lastButton = 0;
    int32_t lastResult = -1;
    COptionMenu* lastMenu = nullptr;
    int32_t nbItemsPerColumn = -1;
    int32_t scheme = 0;
};
