/*
 * Ties the classes of the tree viewers to one registration table that names the editors' and the
 * trees' tables as the ones it builds on. Callers either run it through the plain function at the
 * end or hand the table itself to a further table as a dependency.
 */
#include "framework/treeviewers/TreeViewersRegistration.h"

#include "framework/editors/EditorsRegistration.h"
#include "framework/treeviewers/GExplorerView.h"
#include "framework/treeviewers/GFolderViewer.h"
#include "framework/treeviewers/GTreeSelection.h"
#include "framework/treeviewers/GTreeView.h"
#include "framework/treeviewers/GTreeViewer.h"
#include "framework/treeviewers/GWindowsBrowser.h"
#include "framework/trees/TreesRegistration.h"

namespace lumetra {

RegistrationTable& treeViewersRegistrationTable()
{
    // Built on the first call, so a table in another source file can name this one whatever order
    // the program's statics start in.
    static RegistrationTable table("framework_treeviewers", {&editorsRegistrationTable(), &treesRegistrationTable()},
                                   {
                                       &registerTreeSelectionClass,
                                       &registerTreeViewerClasses,
                                       &registerFolderViewerClass,
                                       &registerTreeViewClasses,
                                       &registerExplorerViewClasses,
                                       &registerWindowsBrowserClasses,
                                   });
    return table;
}

void registerTreeViewers() { treeViewersRegistrationTable().run(); }

} // namespace lumetra
