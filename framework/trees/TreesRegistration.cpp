/*
 * Gathers the registration functions of the tree classes in one table, together with the
 * framework's table, and runs it through registerTrees.
 */
#include "framework/trees/TreesRegistration.h"

#include "framework/FrameworkRegistration.h"
#include "framework/trees/FNPathMapper.h"
#include "framework/trees/GFileBrowser.h"
#include "framework/trees/GHTMLBrowser.h"
#include "framework/trees/GTree.h"
#include "framework/trees/GTreeCommand.h"
#include "framework/trees/GTreeInformer.h"
#include "framework/trees/GTreeListScrollView.h"

namespace lumetra {

// The table is a local static, built on the first call. It can therefore be asked for during
// start-up whatever the order in which source files are initialized, and later calls return the
// same table.
RegistrationTable& treesRegistrationTable()
{
    static RegistrationTable table("framework_trees", {&frameworkRegistrationTable()},
                                   {
                                       &registerTreeClasses,
                                       &registerInformerClass,
                                       &registerTreeListScrollViewClasses,
                                       &registerTreeCommandClasses,
                                       &registerPathMapperClass,
                                       &registerFileBrowserClasses,
                                       &registerHTMLBrowserClass,
                                   });
    return table;
}

void registerTrees() { treesRegistrationTable().run(); }

} // namespace lumetra
