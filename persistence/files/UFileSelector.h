#pragma once
// UFileSelector: the file and folder dialog object. It shows the host's dialog of its
// mode (platform/dialogs) with a title, a list of file types to choose from and a
// starting folder, and keeps the chosen paths until it goes.

#include "persistence/files/FPath.h"

#include <cstdint>
#include <vector>

namespace lumetra {

class CmContainer;

class UFileSelector {
public:
    enum Mode : int32_t {
        kOpenFile = 0,
        kOpenFiles = 1,
        kSaveFile = 2,
        kChooseFolder = 3,
        kChooseOrCreateFolder = 4,
    };

    // Without a type list the selector makes an empty one; a given list is kept with a
    // reference. The starting path (a native path, or none) is read when the dialog runs.
    UFileSelector(int32_t mode, const char* title, CmContainer* types, int16_t typeIndex, FPath* start);
    UFileSelector(const UFileSelector&) = delete;
    UFileSelector& operator=(const UFileSelector&) = delete;
    // Releases the type list, the extension object and the chosen paths.
    ~UFileSelector();

    void setOption(int32_t option) { option_ = option; }
    // Kept with a reference while the selector lives.
    void setExtension(CmObject* extension, int32_t value = 0);

    // Shows the dialog modally; the number of chosen items, 0 when the user cancelled.
    int32_t run();
    // The index-th chosen item (it belongs to the selector), or null.
    FNPath* getPath(int32_t index) const;
    int32_t getCount() const { return int32_t(chosen_.size()); }
    // The type chosen in a save dialog (the given index unless the user changed it).
    int16_t getChosenTypeIndex() const { return chosenType_; }

    // Process-wide, initially set: the save dialog proposes names without their
    // extension and gives a typed name without one the chosen type's extension, asking
    // before that replaces an existing file.
    static int16_t getHideFileExtension();
    static void setHideFileExtension(int16_t flag);

private:
    int32_t mode_;
    CmStr title_;
    CmContainer* types_;
    int16_t typeIndex_;
    int16_t chosenType_;
    FPath* start_;
    int32_t option_ = 0;
    CmObject* extension_ = nullptr;
    int32_t extensionValue_ = 0;
    std::vector<FNPath*> chosen_;
};

} // namespace lumetra
