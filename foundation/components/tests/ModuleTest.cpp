/*
 * Takes FModule through its life on fixture bundles (load, factory, use count, unload, refusals),
 * then checks the names and equality of FModuleBase on paths that need not exist. moduleAt makes a
 * module whose load root is the test's Components folder, and callInt asks the loaded fixture how
 * often its entry ran. A module from moduleAt is unloaded first and then given back with
 * release().
 */
#include <gtest/gtest.h>

#include "foundation/components/FModule.h"
#include "foundation/components/tests/ComponentTestSupport.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using testing::ComponentTree;

// Answers -1 when the function is not found, which includes a module that is not loaded. The cast
// fixes the signature unchecked, so `name` must belong to a function without parameters that
// returns int.
int callInt(const FModuleBase& module, const char* name)
{
    auto f = reinterpret_cast<int (*)()>(module.getFunction(name));
    return f ? f() : -1;
}

// The root has to be set before load(), which refuses a bundle when the root is empty or does not
// contain it. The caller ends its hold on the module with release().
FModule* moduleAt(const ComponentTree& tree, const std::filesystem::path& folder)
{
    FNPath path(folder.c_str(), kPathPackage);
    auto* module = new FModule(&path);
    module->setLoadRoot(tree.components().string());
    return module;
}

TEST(Module, LoadingCallsTheEntryAndTakesTheFactoryUnloadingGivesThemBack)
{
    ComponentTree tree("module-load");
    FModule* module = moduleAt(tree, tree.addBundle("", "TwoClasses", "TwoClasses"));
    EXPECT_EQ(module->getFunction("fixtureEntries"), nullptr); // exported, but not loaded

    ASSERT_TRUE(module->load()) << module->getLoadFailure();
    EXPECT_TRUE(module->isLoaded());
    EXPECT_EQ(module->getFlags() & FModuleBase::kExecutableLoaded, FModuleBase::kExecutableLoaded);
    EXPECT_EQ(callInt(*module, "fixtureEntries"), 1);
    // peekPluginFactory answers only a factory already taken, while getPluginFactory loads the
    // module if it has to. The checks after unload() depend on that difference.
    FPluginFactoryInterface* factory = module->peekPluginFactory();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory->countClasses(), 2);
    // Loading again only initialises again: no second entry call, one factory.
    ASSERT_TRUE(module->load());
    EXPECT_EQ(callInt(*module, "fixtureEntries"), 1);
    EXPECT_EQ(module->getPluginFactory(), factory);

    module->unload();
    EXPECT_FALSE(module->isLoaded());
    EXPECT_EQ(module->getFlags(), 0u);
    EXPECT_EQ(module->peekPluginFactory(), nullptr);
    EXPECT_EQ(module->getFunction("fixtureEntries"), nullptr);
    // Asking for the factory loads it again.
    EXPECT_NE(module->getPluginFactory(), nullptr);
    EXPECT_TRUE(module->isLoaded());
    module->unload();
    module->release();
}

TEST(Module, UsesKeepItLoadedAndTheLastOneUnloads)
{
    ComponentTree tree("module-uses");
    FModule* module = moduleAt(tree, tree.addBundle("", "TwoClasses", "TwoClasses"));
    ASSERT_TRUE(module->load());
    // load() does not count as a use: the module is loaded here, yet the first addUse answers 1.
    EXPECT_EQ(module->addUse(), 1);
    EXPECT_EQ(module->addUse(), 2);
    EXPECT_EQ(module->releaseUse(), 1);
    EXPECT_TRUE(module->isLoaded());
    EXPECT_EQ(module->releaseUse(), 0);
    EXPECT_FALSE(module->isLoaded());
    // At 0 already, giving a use back still unloads and answers 0.
    ASSERT_TRUE(module->load());
    EXPECT_EQ(module->releaseUse(), 0);
    EXPECT_FALSE(module->isLoaded());
    EXPECT_EQ(module->getUseCount(), 0);
    module->release();
}

TEST(Module, ModulesThatCannotBeUsedStayUnloadedAndSayWhy)
{
    ComponentTree tree("module-refused");
    ComponentTree elsewhere("module-elsewhere");
    struct Case {
        std::filesystem::path folder;
        std::string root;
        const char* failure;
    };
    // Away and NoRoot hold the same good executable as the loading tests. Only the place of the
    // one and the empty root of the other rule them out, so these cases reach the path checks.
    const Case cases[] = {
        {tree.addBundle("", "NoEntry", "NoEntry"), tree.components().string(), "has no \"bundleEntry\""},
        {tree.addBundle("", "NullFactory", "NullFactory"), tree.components().string(), "answers no factory"},
        {elsewhere.addBundle("", "Away", "TwoClasses"), tree.components().string(), "lies outside its folder"},
        {tree.addBundle("", "NoRoot", "TwoClasses"), "", "is not an absolute path"},
        {tree.components() / "Missing.bundle", tree.components().string(), "is no bundle folder"},
    };
    for (const Case& c : cases) {
        FNPath path(c.folder.c_str(), kPathPackage);
        FModule module(&path);
        module.setLoadRoot(c.root);
        EXPECT_FALSE(module.load()) << c.folder;
        EXPECT_FALSE(module.isLoaded());
        // Asking for the factory tries to load again, so the failure text compared next must also
        // hold after a second attempt.
        EXPECT_EQ(module.getPluginFactory(), nullptr);
        EXPECT_EQ(module.getLoadFailure(), c.failure) << c.folder;
    }
    // Names a place below the load root, but as a plain FPath and not an FNPath, so the kind of
    // path alone causes the refusal.
    FPath plain("TwoClasses.bundle", tree.components().c_str(), kPathPackage);
    FModule notNative(&plain);
    notNative.setLoadRoot(tree.components().string());
    EXPECT_FALSE(notNative.load());
    EXPECT_EQ(notNative.getLoadFailure(), "has no native path");
    FModule pathless;
    EXPECT_FALSE(pathless.load());
}

TEST(Module, NameAndEqualityFollowThePath)
{
    FNPath bundle("/opt/Lumetra/Components/Delay.bundle", kPathPackage);
    FNPath zov("/opt/Lumetra/Components/Delay.zov", kPathPackage);
    FModuleBase a(&bundle), b(&bundle), c(&zov), none;
    CmStr name;
    a.getName(name);
    EXPECT_STREQ(name.text(), "Delay.bundle"); // "bundle" is longer than an extension
    c.getName(name);
    EXPECT_STREQ(name.text(), "Delay");
    none.getName(name);
    EXPECT_STREQ(name.text(), "");
    // Equality goes by path: two modules made from one path are equal, and a module without a path
    // equals itself but not one that has a path. The path object itself does not equal the module
    // made from it.
    EXPECT_TRUE(a.isEqual(&b));
    EXPECT_FALSE(a.isEqual(&c));
    EXPECT_FALSE(none.isEqual(&a));
    EXPECT_TRUE(none.isEqual(&none));
    EXPECT_FALSE(a.isEqual(&bundle));
}

}} // namespace
} // namespace lumetra
