#pragma once
// The table of every ZOV plug-in the plug-in manager lists: whether it is
// switched on, how often it is loaded, its name, inputs and outputs, category,
// vendor, version, delay, parameter and program counts, the date of its cached
// information and its folder. PInfoPlug is one row, PZOVPluginListDef draws the
// cells and takes the clicks, PZOVPluginView builds the rows and holds the
// table with its "Update" button.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/containers/CmLinkedList.h"
#include "foundation/text/CmStr.h"
#include "ui/controls/UMatrixDef.h"
#include "ui/controls/UMatrixView.h"
#include "ui/windows/UView.h"
#include "zovhost/plugins/AFxEntry.h"

namespace lumetra {

class CmContainer;
class CmIterator;
class UColumnList;

class PInfoPlug : public FShared {
    LUMETRA_DECLARE_CLASS(PInfoPlug, FShared)
public:
    // Category numbers the table treats apart.
    static constexpr int32_t kSpacializer = 5;

    PInfoPlug() = default;
    PInfoPlug(const char* name, const AFxPlugInDetails& info, int32_t moduleId, int32_t useCount);
    PInfoPlug(const PInfoPlug& other) = default;
    CmObject* clone() const override { return new PInfoPlug(*this); }

    // Higher categories first, then by name under the present case switch; 0
    // without another.
    int32_t compare(const CmObject* other) const override;

    // The translated text of a category number ("?" for any unknown one).
    static const char* categoryText(int32_t category);

    const CmStr& getName() const { return name_; }
    const CmStr& getCategoryText() const { return categoryText_; }
    const AFxPlugInDetails& getInfo() const { return info_; }
    int32_t getModuleId() const { return moduleId_; }
    int32_t getUseCount() const { return useCount_; }
    // Inputs and outputs both 0: the manager has no information on the plug-in.
    bool hasInformation() const { return info_.inputs != 0 || info_.outputs != 0; }

private:
    CmStr name_;
    CmStr categoryText_;
    AFxPlugInDetails info_;
    int32_t moduleId_ = 0;
    int32_t useCount_ = 0;
};

class PZOVPluginView;

class PZOVPluginListDef : public UMatrixDef {
    LUMETRA_DECLARE_CLASS(PZOVPluginListDef, UMatrixDef)
public:
    enum Column : int32_t {
        kOn = 0,
        kUses,
        kName,
        kInputsOutputs,
        kCategory,
        kVendor,
        kVersion,
        kDelay,
        kParameters,
        kPrograms,
        kModified,
        kFolder,
        kColumnCount
    };
    // Named colours of the palette: the fill of a row without information, the
    // check mark.
    static constexpr int32_t kNoInformationColour = 28;
    static constexpr int32_t kCheckColour = 0;
    // The mouse button state of a secondary (control) click.
    static constexpr int32_t kSecondaryButtons = 4;

    // The rows are the view's (not owned); the view may be null.
    PZOVPluginListDef(CmLinkedList* rows, PZOVPluginView* owner);
    ~PZOVPluginListDef() override;

    // The fill colour of a row (-1: no fill).
    static int32_t fillColour(const PInfoPlug& row);
    // A cell's text (empty for the check box and for information cells of a row
    // without information) and its alignment (0 centred, 1 left, 2 right).
    static CmStr cellText(const PInfoPlug& row, int32_t column);
    static int32_t cellAlignment(int32_t column);

    bool drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row) override;
    // The click on a cell: the uses pop up (column 1, or any column with a
    // secondary click), column 0 switches the plug-in on or off (never one of
    // category 5). Always true.
    bool editCell(const URect& cell, int32_t column, int32_t row, bool fromKeyboard) override;
    // The walk over the rows during a full redraw.
    void beginDrawing() override;
    void nextRow() override;
    void endDrawing() override;

    // A menu of the texts, without title and with nothing marked, at a point of
    // the table's content view; the choice is ignored.
    void popUpUses(CmContainer& texts, const UPoint& where);
    // The last texts popped up (for the tests; the menu itself is gone).
    const std::vector<std::string>& getLastUses() const { return lastUses_; }

    PInfoPlug* rowAt(int32_t row) const;

private:
    CmLinkedList* rows_;
    CmIterator* iterator_ = nullptr;
    int32_t iteratorRow_ = -1;
    PZOVPluginView* owner_;
    std::vector<std::string> lastUses_;
};

// The table view of the plug-in list; a class of its own so that layouts name
// it.
class UMatrixZOVView : public UMatrixView {
    LUMETRA_DECLARE_CLASS(UMatrixZOVView, UMatrixView)
public:
    UMatrixZOVView() = default;
    UMatrixZOVView(const URect& frame, int32_t style, UMatrixDef* definition, UColumnList* columns, int32_t header)
        : UMatrixView(frame, style, definition, columns, header)
    {
    }
};

class PZOVPluginView : public UView {
    LUMETRA_DECLARE_CLASS(PZOVPluginView, UView)
public:
    static constexpr const char* kSection = "ListZOVDialog";
    static constexpr const char* kColumnsKey = "Columns";
    static constexpr int32_t kSectionVersion = 0;
    static constexpr uint16_t kListOptions = 7;
    static constexpr int32_t kUpdateTag = 2;
    static constexpr int32_t kTableStyle = 3099;
    static constexpr int32_t kHeaderHeight = 16;
    // A module name that starts so is a shell whose contents are listed instead
    // of it.
    static constexpr const char* kShellPrefix = "WaveShell";

    PZOVPluginView() = default;
    PZOVPluginView(const URect& frame, const char* name);
    ~PZOVPluginView() override;
    PZOVPluginView(const PZOVPluginView&) = delete;
    CmObject* clone() const override { return nullptr; }

    // The start-up hook "PZOVPluginView": the stored column layout when the
    // section is empty.
    static bool initColumns();

    // Fills the rows from the plug-in manager; the row list.
    CmLinkedList* rebuildList();
    // How many loaded effects and instruments carry the name; appends a
    // description of each (a CmString) to the list when one is given.
    static int32_t collectUses(const CmStr& name, CmContainer* descriptions);

    // The "Update" button: every plug-in's information refreshed, the rows
    // rebuilt.
    void update(CmObject* sender, int32_t hint) override;

    CmLinkedList* getRows() const { return rows_; }
    UMatrixView* getTable() const { return table_; }
    UValue* getUpdateValue() const { return updateValue_; }

private:
    CmLinkedList* rows_ = nullptr;
    UMatrixView* table_ = nullptr;  // a child
    UValue* updateValue_ = nullptr; // the button's
};

void registerPluginInfoListClasses();

} // namespace lumetra
