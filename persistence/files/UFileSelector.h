#pragma once
// UFileSelector: the file and folder dialog object. It shows the dialog of its mode
// (platform/dialogs) with a title, the caller's file types as a type pop-up that filters
// the listed files, and a starting folder (by default the folder last used for the type),
// follows what the user does in the dialog, tells the caller's added view about it with
// "FileSelector" messages, and keeps the chosen paths until it goes.
//
// It knows no window: the parent window (the dialog becomes its sheet) and the added view
// (shown in the dialog's custom area) reach the dialog backend as opaque objects.

#include "foundation/object/CmObject.h"
#include "persistence/files/FPath.h"
#include "platform/dialogs/FileDialogs.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumetra {

class CmContainer;
class FFileType;

class UFileSelector : public CmObject, private dialogs::DialogClient {
    LUMETRA_DECLARE_CLASS(UFileSelector, CmObject)
public:
    enum Mode : int32_t {
        kOpenFile = 0,
        kOpenFiles = 1,
        kSaveFile = 2,
        kChooseFolder = 3,
        kChooseOrCreateFolder = 4,
    };
    // The filter state that lets every type of the list through.
    static constexpr uint32_t kAllReadable = 1;

    // The class factory's selector: open one file, no title, no types.
    UFileSelector();
    // An empty type list of its own, default type index 0.
    UFileSelector(int32_t mode, const char* title, FPath* start);
    // Without a type list the selector makes an empty one; a given list is kept with a
    // reference. The starting path (a native path, or none) is read when the dialog runs.
    UFileSelector(int32_t mode, const char* title, CmContainer* types, int16_t typeIndex, FPath* start);
    UFileSelector(const UFileSelector&) = delete;
    UFileSelector& operator=(const UFileSelector&) = delete;
    // Releases the type list, the added view, the extension object and the chosen paths.
    ~UFileSelector() override;

    void setOption(int32_t option) { option_ = option; }
    // Kept with a reference while the selector lives.
    void setExtension(CmObject* extension, int32_t value = 0);
    // The dialog becomes a sheet of this window (not retained), when the window can have
    // one; otherwise it is application-modal.
    void setParentWindow(CmObject* window) { parent_ = window; }
    // The view shown in the dialog's custom area (retained); it hears "FileSelector".
    void setAddedView(CmObject* view);

    // The type at an index of the type list; null outside it.
    const FFileType* getFilter(int32_t index) const;
    // Shows the dialog for the mode; the number of chosen items, 0 when the user cancelled
    // (or the mode names no dialog).
    int32_t run();
    // The index-th chosen item (it belongs to the selector), or null.
    FNPath* getPath(int32_t index) const;
    int32_t getCount() const { return int32_t(chosen_.size()); }
    // The list index of the type in use (the given index unless the user changed it).
    int16_t getChosenTypeIndex() const { return chosenType_; }
    const FFileType* getCurrentType() const { return current_; }
    // The current type's Mac type, or kAllReadable.
    uint32_t getFilterState() const { return filterState_; }

    // The key under which a type's folder is remembered in "Default Paths": its Mac type
    // as four characters (up to a zero byte), else its extension; empty when it has none.
    static std::string defaultPathKey(const FFileType* type);

    // Process-wide, initially set: the save dialog proposes names without their
    // extension and gives a typed name without one the chosen type's extension.
    static int16_t getHideFileExtension();
    static void setHideFileExtension(int16_t flag);
    // What runs after every dialog (the toolkit highlights its panels again and
    // dispatches the pending activate events); none by default.
    static void setAfterDialogHook(void (*hook)());

private:
    bool showItem(const std::string& path, bool folder) override;
    void handleEvent(dialogs::DialogSession& session, dialogs::DialogEvent& event) override;
    void finish(dialogs::DialogSession& session, dialogs::DialogAnswer& answer, bool confirmed) override;

    int32_t typeCount() const;
    void selectType(int32_t index);
    bool hasAllReadableEntry() const;
    int32_t notify(dialogs::DialogSession& session, const char* type, const char* attribute, CmObject* object);
    // Sends a path of its own, made on the heap, as "SelectedPath".
    void notifyPath(dialogs::DialogSession& session, const char* type, const std::string& native, int16_t kind);
    bool keepSavedPath(FNPath& path);
    void clearChosen();

    int32_t mode_;
    CmStr title_;
    CmContainer* types_;
    int16_t typeIndex_;
    int16_t chosenType_;
    FPath* start_;
    const FFileType* current_ = nullptr;
    uint32_t filterState_ = 0;
    CmObject* parent_ = nullptr;
    CmObject* added_ = nullptr;
    bool cancelSent_ = false;
    // Set by finish: a backend that answers without telling its client leaves it clear.
    bool finished_ = false;
    int32_t option_ = 0;
    CmObject* extension_ = nullptr;
    int32_t extensionValue_ = 0;
    std::vector<FNPath*> chosen_;
};

void registerFileSelectorClasses();

} // namespace lumetra
