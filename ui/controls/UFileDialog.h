#pragma once
// The toolkit's own file dialog, which serves the file dialog service on a display: a
// folder line with an "Up" button, the entry list (folders, then the files the filter
// lets through; arrows, wheel and type-ahead), a name field when saving, the type pop-up,
// OK and Cancel (Return, Esc) and a custom area where a UAddedWindow shows the caller's
// added view. It reports what the user does as the service's event kinds. With a parent
// window that can take one it is a sheet (window-modal: only the parent waits); otherwise
// it is application-modal.
//
// Layout (content coordinates; m the scheme's margin, b its button height and w its
// least button width, W the width, L = kLineHeight):
//   folder line (m, m, W − 2m − w, m + L); "Up" (W − m − w, m, W − m, m + L)
//   name field, saving only: (m, y, W − m, y + L), y = 2m + L
//   entry list (m, y, W − m, y + kListHeight), y after the rows above plus m
//   type pop-up, when there is one: (m, y, W − m, y + L) below the list plus m
//   custom area: top-left (m, y) below the rows above plus m, the added view's size
//   W = max(kMinWidth, added view's width + 2m); OK and Cancel at the bottom right
//   (UModalDialog::addOkCancelButtons), H = y + b + m with y below the rows above.
// That is the least size; made larger, the list grows and what lies below it moves down.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/dialogs/FileDialogs.h"
#include "ui/controls/UScrollValue.h"
#include "platform/dialogs/FolderListing.h"
#include "ui/controls/UDialog.h"

namespace lumetra {

class UControl;
class ULabel;
class UOptionMenu;
class UTextEdit;

// The custom area of a file dialog: a window over the dialog's server window that holds
// the added view as its only child, in the dialog's coordinates.
class UAddedWindow : public UWindow {
    LUMETRA_DECLARE_CLASS(UAddedWindow, UWindow)
public:
    static constexpr uint32_t kStyle = 0x40000;

    UAddedWindow();
    // The view keeps its size, is moved by the area's top-left and follows every edge
    // (size mode 0xf00); the window takes the dialog's server window.
    UAddedWindow(UView* view, const UPoint& areaTopLeft, UWindow* dialog);
    ~UAddedWindow() override;

    // The one that exists, or null.
    static UAddedWindow* getAddedWindow();
    UView* getAddedView() const { return getFirstChild(); }

    // The added view first, then the window's own handling.
    bool handleMessage(FMessage* message) override;
    // Only with a server window; resumes mouse-over tracking, recomputes bounds and frame.
    bool show() override;
    // The fallback scheme, else the default one.
    UScheme* getScheme() const override;
    // The view to the area's top-left; its right and bottom edges follow the area when its
    // size mode has 0x400 and 0x800.
    void adjustArea(const URect& area);
    // The area erased with the theme dialog background, the view drawn into it.
    void drawArea(const URect& area);

private:
    UWindow* dialog_ = nullptr;
};

// The entry list: one row per entry, folders marked with a trailing "/".
class UFileEntryList : public UView {
    LUMETRA_DECLARE_CLASS(UFileEntryList, UView)
public:
    static constexpr int32_t kRowHeight = 16;
    static constexpr int32_t kTypeAheadMs = 1000;

    UFileEntryList();
    UFileEntryList(const URect& frame, bool several);
    UFileEntryList(const UFileEntryList&) = delete;
    UFileEntryList& operator=(const UFileEntryList&) = delete;
    ~UFileEntryList() override;
    // The first row shown, for a scroll bar beside the list: it follows the list, and the
    // list follows it.
    UValue* getScrollValue() const { return scroll_; }
    using UView::update;
    void update(CmObject* sender, int32_t hint) override;
    void onResized(const URect& oldBounds) override;

    // A new list (the selection cleared, scrolled to the top), or the reason a folder
    // could not be read, which the list shows instead.
    void setEntries(std::vector<dialogs::FolderEntry> entries);
    void setError(const std::string& message);
    const std::string& getError() const { return error_; }
    const std::vector<dialogs::FolderEntry>& getEntries() const { return entries_; }
    // Ascending indices; empty for none.
    const std::vector<int32_t>& getSelection() const { return selection_; }
    // Selects one entry (−1 none) and scrolls it into view.
    void select(int32_t index);
    int32_t getTopRow() const { return top_; }
    int32_t visibleRows() const { return getHeight() / kRowHeight; }

    // A selection the user made; the entry opened (double click, Return).
    std::function<void()> onSelect;
    std::function<void(int32_t)> onOpen;
    bool returnOpensFolders = true;

    void draw(const URect& area) override;
    bool onMouseDown(const UPoint& where) override;
    bool onKeyDown(const UKeyCode& key) override;
    bool wantsFocus() const override { return true; }
    // "Wheel" scrolls by its distance in rows.
    bool handleMessage(FMessage* message) override;

private:
    void scrollTo(int32_t top);
    void userSelect(int32_t index);
    // The scroll value's range and position as the rows and the height give them.
    void followRows();

    std::vector<dialogs::FolderEntry> entries_;
    std::vector<int32_t> selection_;
    std::string error_;
    std::string typed_;
    int32_t typedAt_ = 0;
    int32_t top_ = 0;
    bool several_ = false;
    UScrollValue* scroll_ = nullptr;
};

class UFileDialog : public UModalDialog, private dialogs::DialogSession {
    LUMETRA_DECLARE_CLASS(UFileDialog, UModalDialog)
public:
    static constexpr int32_t kMinWidth = 460;
    static constexpr int32_t kLineHeight = 20;
    static constexpr int32_t kListHeight = 240;
    // The labels at the left of the name field and the pop-up ("Name", "Types"); the field
    // and the menu take the rest of their lines.
    static constexpr int32_t kLabelWidth = 60;
    static constexpr int32_t kPopupTag = 2;
    static constexpr int32_t kUpTag = 3;
    static constexpr int32_t kPathTag = 4;
    static constexpr int32_t kNewFolderTag = 5;
    // The parent style bit that keeps a dialog from being a sheet of it.
    static constexpr uint32_t kNoSheetStyle = 0x10000000;

    struct Layout {
        URect folderLine, up, name, list, popup, area;
        int32_t width = 0, height = 0;
    };
    // Where the parts go for a request (the added view's size, zero for none).
    static Layout layoutFor(const dialogs::DialogRequest& request, const UPoint& addedSize);

    UFileDialog() = default;
    explicit UFileDialog(const dialogs::DialogRequest& request);
    ~UFileDialog() override;

    // The dialog up now (the innermost when they nest), or null.
    static UFileDialog* getRunning();

    // Shows the dialog (a sheet of `parent` when given) and answers what was chosen.
    dialogs::DialogAnswer runDialog(UWindow* parent);

    // What the dialog shows.
    const std::string& getFolder() const { return folder_; }
    UFileEntryList* getList() const { return list_; }
    UTextEdit* getNameField() const { return name_; }
    // The folder's path, which the user may type another into.
    UTextEdit* getPathField() const { return path_; }
    // "New Folder", where a folder is chosen; none otherwise.
    UControl* getNewFolderButton() const { return newFolder_; }
    UOptionMenu* getPopup() const { return popup_; }
    UAddedWindow* getAddedWindow() const { return added_; }
    const Layout& getLayout() const { return layout_; }
    bool isSheet() const { return sheet_ != nullptr; }

    // The user's actions, as the parts call them.
    void showFolder(const std::string& folder);
    void confirm();
    void cancel();

    void close() override;
    using UModalDialog::update;
    void update(CmObject* sender, int32_t hint) override;
    void drawContent(const URect& area) override;
    // The parts follow the new size; the custom area moves down with the bottom.
    void onResized(const URect& oldBounds) override;
    bool onMouseDown(const UPoint& where) override;
    bool onMouseUp(const UPoint& where) override;
    bool onKeyDown(const UKeyCode& key) override;

private:
    UFileDialog(const dialogs::DialogRequest& request, const Layout& layout);
    int32_t notify(const char* type, const char* attribute, CmObject* object, const std::string& text) override;
    void selectPopupEntry(int32_t entry) override;
    void report(dialogs::DialogEventKind kind, const std::string& path = {}, bool folder = false,
                int32_t choice = -1);
    bool shows(const dialogs::FolderEntry& entry) const;
    void listFolder();
    void entrySelected();
    void entryOpened(int32_t index);
    // The folder typed into the path field, when it is one; else the field shows the folder again.
    void pathTyped();
    // A folder of a name asked for, made in the folder shown and selected there.
    void makeFolder();
    void finish(dialogs::DialogAnswer answer, bool confirmed);
    void makeAddedWindow();

    dialogs::DialogRequest request_;
    Layout layout_;
    std::string folder_;
    UTextEdit* path_ = nullptr;
    UControl* newFolder_ = nullptr;
    UFileEntryList* list_ = nullptr;
    UTextEdit* name_ = nullptr;
    UOptionMenu* popup_ = nullptr;
    UAddedWindow* added_ = nullptr;
    UWindow* sheet_ = nullptr;
    UFileDialog* outer_ = nullptr;
    int32_t filter_ = 0; // the pop-up entry in use, for a request without client
    bool quiet_ = false;
    bool done_ = false;
    dialogs::DialogAnswer answer_;
};

// The file dialog service's backend that shows a UFileDialog for every request.
class ToolkitFileDialogs : public dialogs::DialogBackend {
public:
    dialogs::DialogAnswer run(const dialogs::DialogRequest& request) override;
};

// Makes the toolkit's dialog the file dialog service's backend (it lives as long as the
// program).
void installToolkitFileDialogs();

void registerFileDialogClasses();

} // namespace lumetra
