#pragma once
// The program's clipboard: the data package that copy puts objects into and paste takes
// them from. It needs no window: the model and the clips use it headless. The window
// layer installs the system clipboard's part: each added object the converter can write
// as a text file also leaves its text there for other programs, and emptying the package
// empties it. The system clipboard is never read: paste takes the objects held.
//
// Copy and paste of text, as a text edit does them:
//
//     UClipboard& clipboard = UClipboard::getClipboard();
//     clipboard.removeAllItems();               // a copy replaces what was there
//     auto* text = new CmString(selected);      // application encoding
//     clipboard.addItem(text);                  // the clipboard retains it
//     text->release();
//
//     if (auto* text = dynamic_cast<CmString*>(clipboard.getItemAs(0, "CmString")))
//         insert(text->text());                 // the clipboard keeps the object

#include "foundation/misc/UDataPackage.h"

namespace lumetra {

class UClipboard : public UDataPackage {
    LUMETRA_DECLARE_CLASS(UClipboard, UDataPackage)
public:
    UClipboard() = default;
    CmObject* clone() const override { return new UClipboard(*this); }

    // The process-wide clipboard, made on first use and kept until exit.
    static UClipboard& getClipboard();

    // Adds the object (the package retains it) after telling the system clipboard.
    bool addItem(CmObject* object) override;
    // Clears the system clipboard, then empties the package.
    void removeAllItems() override;
    // A copy's one step: empties the clipboard, then holds the object alone. It takes over
    // the caller's reference. A failed copy (null) leaves what was there; true when held.
    bool replaceWith(CmObject* object);
    // Empties the whole clipboard when any item is of the class; true when it did.
    bool removeAllIfHolding(const char* className);

    // The system clipboard's part, installed by the window layer (none: the package alone).
    struct ScrapHooks {
        void (*added)(CmObject* object) = nullptr;
        void (*cleared)() = nullptr;
    };
    static void setScrapHooks(const ScrapHooks& hooks);
};

} // namespace lumetra
