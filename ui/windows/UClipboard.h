#pragma once
// The program's clipboard: the data package that copy puts objects into and paste takes
// them from. Each added object the converter can write as a text file also leaves its
// text on the system clipboard for other programs; emptying the package empties the
// system clipboard. The system clipboard is never read: paste takes the objects held.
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

    // Adds the object (the package retains it); when it exports as text, its text also
    // replaces the system clipboard's. Empty texts and failed exports leave that alone.
    bool addItem(CmObject* object) override;
    // Clears the system clipboard, then empties the package.
    void removeAllItems() override;
};

} // namespace lumetra
