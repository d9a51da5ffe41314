#include "persistence/files/FPath.h"
#include "persistence/files/FRelativePath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

std::vector<std::string> componentsOf(const FRelativePath& r)
{
    std::vector<std::string> out;
    for (const CmStr& c : r.components())
        out.emplace_back(c.text());
    return out;
}

std::string text(const FRelativePath& r)
{
    CmStr t;
    r.toString(t);
    return t.text();
}

// makePath hands over a reference that the caller must release. A null result becomes the text
// "(null)", so a failed resolve shows up as a mismatch instead of a crash.
std::string resolved(const FRelativePath& r)
{
    FNPath* p = r.makePath();
    if (!p)
        return "(null)";
    CmStr t;
    p->getFullPath(t);
    p->release();
    return t.text();
}

TEST(RelativePath, SetBuildsComponentsAgainstTheBase)
{
    struct Case {
        const char* base;
        const char* path;
        int16_t kind;
        std::vector<std::string> components;
        const char* text;
    };
    const Case cases[] = {
        {"/a/b/", "/a/b/c.wav", kPathFile, {"c.wav"}, "c.wav"},
        {"/a/b/", "/a/b/x/y/", kPathFolder, {"x", "y"}, "x/y"},
        {"/a/b/", "/a/c/d.wav", kPathFile, {"/*", "c", "d.wav"}, "../c/d.wav"},
        {"/a/b/c/", "/a/d.wav", kPathFile, {"/*", "/*", "d.wav"}, "../../d.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto* base = new FNPath(c.base, kPathFolder);
        FNPath path(c.path, c.kind);
        FRelativePath r;
        EXPECT_TRUE(r.set(base, &path));
        base->release();
        EXPECT_EQ(componentsOf(r), c.components);
        EXPECT_EQ(text(r), c.text);
        EXPECT_EQ(r.isFolder(), c.kind == kPathFolder);
        EXPECT_TRUE(r.isValid());
    }
}

TEST(RelativePath, MakePathResolvesAgainstAnotherBase)
{
    auto* base = new FNPath("/a/b/c/", kPathFolder);
    FNPath path("/a/d.wav", kPathFile);
    FRelativePath r(base, &path);
    base->release();
    auto* moved = new FNPath("/p/q/r/", kPathFolder);
    r.setBase(moved);
    // The test gives up its own reference before resolving, so r must hold one to the base.
    moved->release();
    // Two steps up from "/p/q/r/" lead to "/p/", where "d.wav" is added. The original base no
    // longer matters.
    EXPECT_EQ(resolved(r), "/p/d.wav");
    FNPath* made = r.makePath();
    EXPECT_EQ(made->getKind(), kPathFile);
    made->release();

    FRelativePath copy(r);
    EXPECT_EQ(resolved(copy), "/p/d.wav");
    EXPECT_EQ(copy.compare(&r), 0);

    FRelativePath empty;
    EXPECT_EQ(empty.makePath(), nullptr);
    EXPECT_FALSE(empty.isValid());
}

TEST(RelativePath, NoCommonAncestorOrBadBaseFails)
{
    FRelativePath r;
    FNPath file("/a/file", kPathFile);
    FNPath path("/a/x.wav", kPathFile);
    EXPECT_FALSE(r.set(&file, &path)); // the base is no folder
    EXPECT_FALSE(r.set(nullptr, &path));
    // A relative path against an absolute base shares nothing: the absolute form remains.
    auto* base = new FNPath("/a/b/", kPathFolder);
    FNPath relative("m/take.wav", kPathFile);
    EXPECT_FALSE(r.set(base, &relative));
    EXPECT_FALSE(r.isValid());
    EXPECT_EQ(componentsOf(r).front(), "//*");
    EXPECT_EQ(componentsOf(r).back(), "take.wav");
    r.setBase(base);
    base->release();
    // For an absolute list, resolving uses the last component alone, so the folder "m" is lost.
    EXPECT_EQ(resolved(r), "/a/b/take.wav");
}

TEST(RelativePath, TextFormsAndParsing)
{
    struct Case {
        const char* escaped;
        std::vector<std::string> components;
    };
    // Each text must survive parse and toEscapedString unchanged. Decoding happens once: "%2541"
    // becomes "%41" and not "A".
    const Case cases[] = {
        {"../My%20Song.wav", {"/*", "My Song.wav"}},
        {"a/b-c_d.e/f", {"a", "b-c_d.e", "f"}},
        {"tab%09name", {"tab\tname"}},
        {"yen%a5", {"yen\xA5"}},
        {"pct%2541", {"pct%41"}},
        {"/abs/x.wav", {"//*", "abs", "x.wav"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.escaped);
        FRelativePath r;
        r.parse(c.escaped);
        EXPECT_EQ(componentsOf(r), c.components);
        CmStr back;
        r.toEscapedString(back);
        EXPECT_STREQ(back.text(), c.escaped);
    }
    // Upper-case hex digits decode too; a short escape takes what is there.
    FRelativePath r;
    // This sits outside the table because escaping writes lower-case hex, as "yen%a5" shows, so
    // the text would not come back identical.
    r.parse("%C3%A9");
    EXPECT_EQ(componentsOf(r), std::vector<std::string>{"\xC3\xA9"});
    r.parse("end%4");
    // The single digit counts as the high half of the byte: 4 becomes 0x40.
    EXPECT_EQ(componentsOf(r), std::vector<std::string>{std::string("end") + char(0x40)});
    r.parse("a//b/");
    // Empty components, from a double or a closing separator, are dropped.
    EXPECT_EQ(componentsOf(r), (std::vector<std::string>{"a", "b"}));

    // An absolute list resolves to the base plus its last component.
    r.parse("/elsewhere/deep/x.wav");
    EXPECT_FALSE(r.isRelative());
    auto* base = new FNPath("/x/", kPathFolder);
    r.setBase(base);
    base->release();
    EXPECT_EQ(resolved(r), "/x/x.wav");
}

// Resets the static filter state on both sides of each test. The reset afterwards matters because
// tests register pointers to local entries, which would dangle once the test returns.
class PathFilters : public ::testing::Test {
protected:
    void SetUp() override { FRelativePath::resetFiltersForTesting(); }
    void TearDown() override { FRelativePath::resetFiltersForTesting(); }

    // Sets no base, since filter matching looks at the components alone.
    static FRelativePath parsed(const char* text)
    {
        FRelativePath r;
        r.parse(text);
        return r;
    }
};

TEST_F(PathFilters, HomeEntryFitsPathsInsideTheBase)
{
    EXPECT_EQ(parsed("Audio/a.wav").findFilter(), nullptr);
    auto* home = new FNPath("/projects/song/", kPathFolder);
    FRelativePath::setHomeFolder(home);
    home->release();
    PPathFilterTable* entry = FRelativePath::getHomeEntry();
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->pattern.text(), "~/*");
    EXPECT_EQ(parsed("Audio/a.wav").findFilter(), entry);
    EXPECT_EQ(parsed("a.wav").findFilter(), entry);
    EXPECT_EQ(parsed("../a.wav").findFilter(), nullptr);
    EXPECT_EQ(parsed("/abs/a.wav").findFilter(), nullptr);
    EXPECT_EQ(parsed("").findFilter(), nullptr);
    FRelativePath::setHomeFolder(nullptr);
    EXPECT_EQ(parsed("a.wav").findFilter(), nullptr);
}

TEST_F(PathFilters, PatternsMatchStepByStep)
{
    PPathFilterTable up{true, "../Audio/*", nullptr};
    PPathFilterTable absolute{true, "/Volumes/*", nullptr};
    PPathFilterTable exact{true, "Samples/kick.wav", nullptr};
    // Registered first with a pattern that fits widely, so it would win the lookups below if the
    // active flag were ignored.
    PPathFilterTable inactive{false, "*", nullptr};
    FRelativePath::registerFilter(&inactive);
    FRelativePath::registerFilter(&up);
    FRelativePath::registerFilter(&absolute);
    FRelativePath::registerFilter(&exact);

    struct Case {
        const char* text;
        PPathFilterTable* expected;
    };
    const Case cases[] = {
        {"../Audio/a.wav", &up},
        {"../Audio/../a.wav", nullptr}, // "*" refuses a further step up
        {"../Other/a.wav", nullptr},
        {"/Volumes/Disk/a.wav", &absolute},
        {"Samples/kick.wav", &exact},
        {"Samples/kick.wav/more", nullptr}, // components left over
        {"Samples/snare.wav", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parsed(c.text).findFilter(), c.expected);
    }
    PPathFilterTable all{true, "*", nullptr};
    FRelativePath::registerFilter(&all);
    EXPECT_EQ(parsed("../Other/a.wav").findFilter(), &all);

    // The same pattern again replaces the old entry and goes to the end.
    PPathFilterTable again{true, "../Audio/*", nullptr};
    // Entries are matched by pattern text, not by address, so this one displaces up and lands
    // behind all.
    FRelativePath::registerFilter(&again);
    const auto& list = FRelativePath::filters();
    EXPECT_EQ(list.back(), &again);
    EXPECT_EQ(std::count(list.begin(), list.end(), &up), 0);
}

TEST_F(PathFilters, ResolvingNeverLeavesTheFiltersFolder)
{
    // "../*" with its folder one "." deeper, as the resolver dialog makes it.
    FNPath* up = new FNPath("/home/m\xC3\xBCller/Moved", kPathFolder);
    // The extra "." is there for the path's first ".." to consume. "../B/c.wav" leaves "Moved/."
    // for "Moved" and then adds "B/c.wav"; without it the path would end up beside Moved.
    up->descend(".", kPathFolder);
    FNPath* home = new FNPath("/home/m\xC3\xBCller/Proj", kPathFolder);
    PPathFilterTable parent{true, "../*", up};
    PPathFilterTable inside{true, "~/*", home};
    PPathFilterTable bare{true, "*", nullptr};
    struct Case {
        PPathFilterTable* filter;
        const char* text;
        const char* expected; // null: stays unresolved
    };
    // Steps up are allowed as long as the final path lies within the filter's folder. "A/../c.wav"
    // returns to Proj and passes, while "A/../../etc/passwd" passes through Proj to its parent and
    // is refused.
    const Case cases[] = {
        {&parent, "../B/c.wav", "/home/m\xC3\xBCller/Moved/B/c.wav"},
        // Stored texts are in the application's encoding ("\x8E" is an e acute there).
        {&parent, "../Caf\x8E/t\x8E.wav", "/home/m\xC3\xBCller/Moved/Caf\xC3\xA9/t\xC3\xA9.wav"},
        {&parent, "../a/../../x", nullptr},                              // climbs out of Moved
        {&parent, "../a/../b.wav", "/home/m\xC3\xBCller/Moved/b.wav"}, // back inside: fine
        {&parent, "../../x", nullptr},                                   // "*" refuses a second step up
        {&parent, "A/c.wav", nullptr},                                   // no fit
        {&inside, "A/B/c.wav", "/home/m\xC3\xBCller/Proj/A/B/c.wav"},
        {&inside, "A/../../etc/passwd", nullptr},
        {&inside, "A/../c.wav", "/home/m\xC3\xBCller/Proj/c.wav"},
        {&bare, "A/c.wav", nullptr}, // a filter without a folder resolves nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The filter is passed in directly, so it needs no registration. A non-null result belongs
        // to the caller.
        FNPath* made = parsed(c.text).resolveThrough(*c.filter);
        if (!c.expected) {
            EXPECT_EQ(made, nullptr);
            continue;
        }
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->nativePath(), c.expected);
        made->release();
    }
    // The filters refer to these folders, so they are released after the last resolve.
    up->release();
    home->release();
}

// Folds "." and ".." in the text, then compares whole components: "/a/b/../c" becomes "/a/c" and
// falls outside "/a/b". The folder text is folded too, so "/a/b/." equals "/a/b". A step above "/"
// fails instead of stopping at the top.
TEST(PathFolding, StaysInsideFoldsDotsAsText)
{
    struct Case {
        const char* path;
        const char* folder;
        bool inside;
    };
    const Case cases[] = {
        {"/a/b", "/a/b", true}, // the folder itself
        {"/a/b/c", "/a/b", true},
        {"/a/bc", "/a/b", false}, // a prefix of the text is not a folder
        {"/a/b/../c", "/a/b", false},
        {"/a/./b/./c", "/a/b/.", true},
        {"/a/b/c/../..", "/a/b", false}, // one level above
        {"/a/b/c/..", "/a/b", true},     // at the limit
        {"/..", "/", false},             // above the top
        {"a/b", "/a", false},            // relative never nests in absolute
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " in " + c.folder);
        EXPECT_EQ(FRelativePath::staysInside(CmStr(c.path), CmStr(c.folder)), c.inside);
    }
}

}} // namespace
} // namespace lumetra
