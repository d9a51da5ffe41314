#pragma once
// The one broker of project filter components: it hears of every component class the
// component manager registers, keeps the names and file types of the import and export
// filters of the category "Project Filter", and runs them: an import fills a new project
// document in a working folder the user chooses, an export hands a component an open
// project. Host and component meet only through the interfaces of PFilterInterfaces.h;
// whatever a component throws is caught at the boundary and counts as failure, and the
// cursors it leaves open are released when its run ends.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/components/FComponentListener.h"
#include "persistence/files/FFileType.h"
#include "project/projectfilter/PFilterInterfaces.h"

namespace lumetra {

class FNPath;
class FPluginFactoryInterface;
class PArrangement;
class FHostContext;

class PProjectFilterHandler final : public FComponentListener {
public:
    PProjectFilterHandler();
    ~PProjectFilterHandler();
    PProjectFilterHandler(const PProjectFilterHandler&) = delete;
    PProjectFilterHandler& operator=(const PProjectFilterHandler&) = delete;

    // The process-wide instance the application object keeps; none outside a program.
    static PProjectFilterHandler* getInstance();
    static void setInstance(PProjectFilterHandler* handler);
    // Each program's start-up hook "PProjectFilterHandler": the instance listens to the component
    // manager, and takes the project filters registered already. True.
    static bool registerHandler();

    void classRestored(FModule* module, const FClassInfo* info, int32_t index, FDefaults* section) override;
    void classScanned(FModule* module, const FClassInfo* info, int32_t index, FDefaults* section) override;
    // A class of the category: an instance is asked for its filter information and listed
    // under import, export or both; anything else is passed over.
    void classFound(FModule* module, const FClassInfo* info, int32_t index, FDefaults* section);
    // The same over a factory (the module's, or an in-process one).
    void discover(FPluginFactoryInterface* factory, const FClassInfo& info);

    const std::vector<std::string>& getImportNames() const { return importNames_; }
    const std::vector<FFileType>& getImportTypes() const { return importTypes_; }
    const std::vector<std::string>& getExportNames() const { return exportNames_; }
    // Whether the user left the filter switched on (Preferences > Plug-ins > Project
    // Filters); a name no component has counts as on.
    static bool isSwitchedOn(const std::string& filterName);
    // The import filter that opens the file (the first switched on whose type matches); -1
    // for none.
    int32_t findImportFor(const FNPath& path) const;

    // Runs the filter's import into a new project; without a path the user chooses the
    // file. False on any failure or cancel, with no message.
    bool importFile(const char* filterName, const FNPath* path);
    // The component's import of the file into a document made for it, without a dialog or
    // a window: what the command line runs. False when the component is missing, refuses or
    // fails; the document is then as the failed run left it.
    bool importInto(const char* filterName, const FNPath& source, PArrangement* document);
    // The component's export of the document into the file, without a dialog or alert; a
    // filter that takes no host file gets none. A failure removes the file when the run made
    // it.
    bool exportTo(const char* filterName, PArrangement* document, const FNPath& target);
    // Runs the filter's export of the document. False on failure; a failure after the
    // user chose a target file shows "Could not export" and removes that file when the
    // run made it.
    bool exportProject(const char* filterName, PArrangement* document);

    // The host context's face handed to initialize.
    CmUnknownInterface* getHostContext() const;

private:
    void add(const std::string& name, const PProjectFilterInfo& info);

    std::vector<std::string> importNames_;
    std::vector<FFileType> importTypes_;
    std::vector<std::string> exportNames_;
    FHostContext* host_; // the host context every filter is given
};


// The file type a filter's information record describes.
FFileType filterFileType(const PProjectFilterInfo& info);

} // namespace lumetra
