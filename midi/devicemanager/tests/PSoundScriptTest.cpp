/*
 * Feeds script texts to the parser and compares what it builds with a compact text form of the
 * tree. The dump functions turn a parsed script into that form, and the table tests run one case
 * per row on a fresh script object. Later tests cover what the text form does not: the depth
 * limit, the header fields, the folder scan and the counted loading from a file. The file tests
 * write their scripts into a temporary folder first.
 */
#include "midi/devicemanager/PSoundScript.h"

#include "persistence/files/tests/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace lumetra {
namespace {

// Ends with the define line, so whatever a test appends is read as the body. The script name given
// here is the name the expected trees show for an implicit root.
const char* const kHeader = "[lumetra parse file]\n[parser version 1]\n[script name]Synth Script\n"
                            "[define patchnames]\n";

// The tree as text: R(name,mode){...} roots, G(name){...} groups, P(name,program,msb,lsb,
// mask/flags)[keys] patches, then "|" and the patches outside every group.
std::string dumpGroup(const PSoundScriptGroup& group);

std::string dumpPatch(const PSoundScriptPatch& patch)
{
    std::string out = "P(" + std::string(patch.name.text()) + "," + std::to_string(patch.program) + "," +
                      std::to_string(patch.bankMsb) + "," + std::to_string(patch.bankLsb);
    // The flags are printed only when a mask bit is set, which keeps the other cases short. "3/3"
    // means two flags given and both on; "15/0" means four flags given and all of them off.
    if (patch.bankFlagMask)
        out += "," + std::to_string(patch.bankFlagMask) + "/" + std::to_string(patch.bankFlags);
    out += ")";
    // Keys follow each other without a separator, so keys 36 and 38 come out as
    // "k36=Kickk38=Snare".
    for (const auto& key : patch.keys)
        out += "k" + std::to_string(key.key) + "=" + key.name.text();
    return out;
}

// Calls dumpGroup for nested groups, which calls back here, so the text nests as deep as the tree.
// Children keep their stored order, which is what the sorted cases check.
std::string dumpChildren(const PSoundScriptGroup& group)
{
    std::string out = "{";
    for (const auto& child : group.getChildren()) {
        // A child that is not a group is taken for a patch by an unchecked cast, so a third kind
        // of child would need its own branch here.
        if (auto* sub = dynamic_cast<PSoundScriptGroup*>(child.get()))
            out += dumpGroup(*sub);
        else
            out += dumpPatch(*static_cast<PSoundScriptPatch*>(child.get()));
    }
    return out + "}";
}

std::string dumpGroup(const PSoundScriptGroup& group) { return "G(" + std::string(group.name.text()) + ")" + dumpChildren(group); }

// The bar is written even when nothing stands on one side of it, so an empty script gives "|" and
// a patch outside every group cannot be mistaken for one in a root.
std::string dump(const PSoundScript& script)
{
    std::string out;
    for (const auto& root : script.rootGroups)
        out += "R(" + std::string(root->name.text()) + "," + std::to_string(root->modeIndex) + ")" + dumpChildren(*root);
    out += "|";
    for (const auto& patch : script.patches)
        out += dumpPatch(*patch);
    return out;
}

struct BodyCase {
    const char* title;
    std::string body; // between the header and "[end]"
    bool ok;
    // Null leaves the tree uncompared and checks only that reading succeeds. The level 64 row uses
    // this; DeepestLevelHoldsThePatch looks at such a tree in detail.
    const char* tree; // when ok
};

TEST(PSoundScriptTest, BodyLinesBuildTheTree)
{
    // The value 1234567890 still fits in 32 bits, so its row fails by the number of characters and
    // not by overflow.
    const std::string tenDigits = "1234567890";
    // A single bank number is split by sevens: 130 is 1 * 128 + 2, 16383 is 127 * 128 + 127, and
    // 16384 has only a bit above the fourteen, leaving 0 and 0. Mode numbers are written from one
    // and stored from zero, so "[mode1]" shows as 0 and a mode without a number as -1. In the row
    // that starts with M and C, D goes before M although the smaller C comes later, A goes before
    // D, and Z finds nothing greater and goes last.
    const BodyCase cases[] = {
        {"implicit root named after the script", "[g1]Pianos\n[p2,5,1,2]Grand\n", true,
         "R(Synth Script,-1){G(Pianos){P(Grand,5,1,2)}}|"},
        {"level 3 after a level 1 group creates a group in between", "[g1]Pianos\n[p3,1,-1]Deep\n", true,
         "R(Synth Script,-1){G(Pianos){G(Pianos){P(Deep,1,-1,-1)}}}|"},
        {"a patch of level 0 stands outside every group", "[p0,7,-1]Loose\n", true, "|P(Loose,7,-1,-1)"},
        {"14-bit bank 130 gives 1 and 2; -1 gives none", "[p1,3,130]A\n[p1,4,-1]B\n", true,
         "R(Synth Script,-1){P(A,3,1,2)P(B,4,-1,-1)}|"},
        {"14-bit bank keeps seven bits each", "[p1,0,16383]Top\n[p1,0,16384]Wrap\n", true,
         "R(Synth Script,-1){P(Top,0,127,127)P(Wrap,0,0,0)}|"},
        {"first number absolute, later keep their sign", "[p-1,-5,-1,-1]Neg\n", true,
         "R(Synth Script,-1){P(Neg,-5,-1,-1)}|"},
        {"blanks before numbers, trimmed names", "[p 1, 2,  3, 4]   Name  \n", true,
         "R(Synth Script,-1){P(Name,2,3,4)}|"},
        {"sorted inserts by name; the next group clears it",
         "[g1]One\n[sorted]\n[p2,1,-1]B\n[p2,2,-1]A\n[g1]Two\n[p2,3,-1]D\n[p2,4,-1]C\n", true,
         "R(Synth Script,-1){G(One){P(A,2,-1,-1)P(B,1,-1,-1)}G(Two){P(D,3,-1,-1)P(C,4,-1,-1)}}|"},
        {"sorted patches of equal names keep their order",
         "[sorted]\n[p1,1,-1]C\n[p1,2,-1]A\n[p1,3,-1]B\n[p1,4,-1]A\n", true,
         "R(Synth Script,-1){P(A,2,-1,-1)P(A,4,-1,-1)P(B,3,-1,-1)P(C,1,-1,-1)}|"},
        {"a sorted patch goes before the first greater one of those before the run",
         "[p1,1,-1]M\n[p1,2,-1]C\n[sorted]\n[p1,3,-1]D\n[p1,4,-1]A\n[p1,5,-1]Z\n", true,
         "R(Synth Script,-1){P(A,4,-1,-1)P(D,3,-1,-1)P(M,1,-1,-1)P(C,2,-1,-1)P(Z,5,-1,-1)}|"},
        {"a sorted run ends where its level changes and a mode begins",
         "[mode1]One\n[sorted]\n[p1,1,-1]B\n[p0,2,-1]Y\n[p0,3,-1]X\n[p1,4,-1]A\n[mode2]Two\n[p1,5,-1]D\n[p1,6,-1]C\n",
         true, "R(One,0){P(A,4,-1,-1)P(B,1,-1,-1)}R(Two,1){P(D,5,-1,-1)P(C,6,-1,-1)}|P(X,3,-1,-1)P(Y,2,-1,-1)"},
        {"modes with and without index", "[mode1]Drums\n[p1,0,-1]Kit\n[k36]Kick\n[k38]Snare\n[mode]Other\n[p1,1,-1]X\n",
         true, "R(Drums,0){P(Kit,0,-1,-1)k36=Kickk38=Snare}R(Other,-1){P(X,1,-1,-1)}|"},
        {"bank flags stay in force across groups",
         "[bank: do swap value bytes]\n[bank: do send msb first]\n[g1]A\n[p2,0,-1]P\n"
         "[bank: don't send msb first]\n[bank: do send only one byte]\n[bank: do send as program change]\n"
         "[bank: don't swap value bytes]\n[bank: don't send only one byte]\n[bank: don't send as program change]\n"
         "[g1]B\n[p2,0,-1]Q\n",
         true, "R(Synth Script,-1){G(A){P(P,0,-1,-1,3/3)}G(B){P(Q,0,-1,-1,15/0)}}|"},
        {"a key line without a patch does nothing", "[k36]Kick\n[p1,0,-1]A\n", true, "R(Synth Script,-1){P(A,0,-1,-1)}|"},
        {"[g alone is a group of level 0: no group", "[g\n[p1,0,-1]A\n", true, "R(Synth Script,-1){P(A,0,-1,-1)}|"},
        {"comments and header lines are ignored in the body",
         "[comment] anything\n[device name]Late\n[parser version 7]\n[p1,0,-1]A\n", true,
         "R(Synth Script,-1){P(A,0,-1,-1)}|"},
        {"a level above the current one from a lower one goes back to the last root",
         "[g1]A\n[g2]B\n[p3,1,-1]In B\n[g1]C\n[p2,2,-1]In C\n", true,
         "R(Synth Script,-1){G(A){G(B){P(In B,1,-1,-1)}}G(C){P(In C,2,-1,-1)}}|"},
        {"a mode after an implicit root fails", "[g1]Pianos\n[mode1]Drums\n", false, ""},
        {"a mode after a level 0 patch fails", "[p0,1,-1]Loose\n[mode1]Drums\n", false, ""},
        {"a line matching no pattern fails", "[p1,0,-1]A\nstray text\n", false, ""},
        {"nine number characters match", "[p1,123456789,-1]Nine\n[p1,-12345678,-1]NineNeg\n", true,
         "R(Synth Script,-1){P(Nine,123456789,-1,-1)P(NineNeg,-12345678,-1,-1)}|"},
        {"ten number characters match no pattern", "[p1," + tenDigits + ",-1]Ten\n", false, ""},
        {"ten characters with the sign fail too", "[p1,-123456789,-1]Ten\n", false, ""},
        {"a line with characters left over matches nothing", "[end]x\n", false, ""},
        {"a prefix of a pattern matches; numbers not given are 0", "[p1,5\n", true,
         "R(Synth Script,-1){P(,5,0,0)}|"},
        {"level 64 is the deepest", "[g1]A\n[p64,1,-1]Deep\n", true, nullptr},
        {"level 65 is dropped", "[g1]A\n[p65,1,-1]Too deep\n", true, "R(Synth Script,-1){G(A){}}|"},
    };
    for (const BodyCase& c : cases) {
        SCOPED_TRACE(c.title);
        // A new script for each row keeps bank flags, a sorted run or the current level of one row
        // from reaching the next.
        PSoundScript script;
        const std::string text = std::string(kHeader) + c.body + "[end]\n";
        ASSERT_EQ(script.readText(text, true), c.ok);
        if (!c.ok) {
            // A failed read must leave nothing half built. In the row with a mode after
            // "[g1]Pianos" the group line comes before the line that fails, yet no root may
            // remain.
            EXPECT_TRUE(script.rootGroups.empty());
            EXPECT_TRUE(script.patches.empty());
        } else if (c.tree) {
            EXPECT_EQ(dump(script), c.tree);
        }
    }
}

TEST(PSoundScriptTest, DeepestLevelHoldsThePatch)
{
    PSoundScript script;
    // A group line of level 63 makes a group of level 64; one of level 64 would make one
    // below the deepest level and makes none.
    ASSERT_TRUE(script.readText(std::string(kHeader) + "[g1]A\n[p64,1,-1]Deep\n[g64]Below\n[g63]Last\n[end]\n", true));
    const PSoundScriptGroup* group = script.getRootGroup(0);
    // The root counts as level 1 and "A" as level 2, so reaching 64 takes 63 steps down.
    int32_t level = 1;
    // Following the last group at each level leads to "Last", which was added after the patch's
    // group; a null last group ends the walk.
    while (group->getLastGroup()) {
        group = group->getLastGroup();
        ++level;
    }
    EXPECT_EQ(level, 64);
    EXPECT_EQ(group->name.compare("Last"), 0);
    // Starts at "A" on level 2; the loop runs for 3 to 63, which is 61 steps, and so stops at
    // level 63.
    const PSoundScriptGroup* holder = script.getRootGroup(0)->getGroup(0);
    for (int32_t at = 3; at < 64; ++at)
        holder = holder->getLastGroup();
    // The level-63 group holds the patch's group and "Last", both of level 64.
    ASSERT_EQ(holder->getGroupCount(), 2);
    const PSoundScriptGroup* deepest = holder->getGroup(0);
    // A group made for "[g64]Below" would show up here as a child of the deepest group.
    EXPECT_EQ(deepest->getGroupCount(), 0);
    ASSERT_EQ(deepest->getChildren().size(), 1u);
    EXPECT_EQ(static_cast<PSoundScriptPatch*>(deepest->getChildren()[0].get())->name.compare("Deep"), 0);
}

TEST(PSoundScriptTest, HeaderAndSections)
{
    struct Case {
        const char* title;
        std::string text;
        // The results expected from reading with the second argument false and true. They differ
        // only in the row without "[end]", since a header-only read does not need that line.
        bool header, full;
    };
    const std::string header = "[lumetra parse file]\n[parser version 1]\n";
    // "[comment]" is nine characters long, so kMaxLineLength - 9 filler characters give a line of
    // exactly the limit, and one more goes past it. The row with "\r" covers all three line
    // endings, including a last line with no ending.
    const Case cases[] = {
        {"complete", header + "[define patchnames]\n[p1,0,-1]A\n[end]\n", true, true},
        {"version 2", "[parser version 2]\n[define patchnames]\n[end]\n", false, false},
        {"no define line", header + "[device name]X\n", false, false},
        {"no end line", header + "[define patchnames]\n[p1,0,-1]A\n", true, false},
        {"body lines in the header are ignored", "[p1,0,-1]A\n[end]\n[define patchnames]\n[end]\n", true, true},
        {"CR, LF and blank lines", "[parser version 1]\r\n\r\n   \t\n[define patchnames]\r[end]", true, true},
        {"a stray header line fails", "nonsense\n[define patchnames]\n[end]\n", false, false},
        {"the line at the length limit", "[comment]" + std::string(PSoundScript::kMaxLineLength - 9, 'x') +
                                             "\n[define patchnames]\n[end]\n",
         true, true},
        {"one byte over the length limit", "[comment]" + std::string(PSoundScript::kMaxLineLength - 8, 'x') +
                                               "\n[define patchnames]\n[end]\n",
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Two objects, so that the full read cannot lean on anything the header-only read left
        // behind.
        PSoundScript headerOnly, full;
        EXPECT_EQ(headerOnly.readText(c.text, false), c.header);
        EXPECT_EQ(full.readText(c.text, true), c.full);
    }
}

TEST(PSoundScriptTest, HeaderFields)
{
    PSoundScript script;
    // Reading the header only lets the text stop at the define line without an "[end]".
    ASSERT_TRUE(script.readText("[creators first name] Ann \n[creators last name]Lee\n[device manufacturer]acme Co\n"
                                "[device name]Box 5\n[script name]Box\n[script version]1.2\n[define patchnames]\n",
                                false));
    // The blanks around "Ann" are trimmed. Of these fields only the manufacturer changes case,
    // from "acme Co" to "ACME CO".
    EXPECT_STREQ(script.creatorFirstName.text(), "Ann");
    EXPECT_STREQ(script.creatorLastName.text(), "Lee");
    EXPECT_STREQ(script.deviceManufacturer.text(), "ACME CO");
    EXPECT_STREQ(script.deviceName.text(), "Box 5");
    EXPECT_STREQ(script.scriptName.text(), "Box");
    EXPECT_STREQ(script.scriptVersion.text(), "1.2");
}

TEST(PSoundScriptTest, ScanListsGoodHeadersAndMarksTheTopFolder)
{
    testing::TempFolder folder;
    // The "%s" is a plain marker that the lambda below replaces in its own copy, not a format
    // string. It has to be present, because std::string::replace throws when given the position of
    // a failed find.
    const std::string good = "[device name]%s\n" + std::string(kHeader) + "[end]\n";
    auto script = [&](const char* name) {
        std::string text = good;
        return text.replace(text.find("%s"), 2, name);
    };
    testing::writeFile(folder / "top.txt", script("Top"));
    testing::writeFile(folder / "sub/deep.txt", script("Deep"));
    testing::writeFile(folder / "other.TXT", script("Wrong extension"));
    testing::writeFile(folder / "v2.txt", "[parser version 2]\n[define patchnames]\n");
    testing::writeFile(folder / "nodefine.txt", "[device name]None\n");

    PSoundScriptManager manager;
    // The scan succeeds although three of the five files are left out: one for its upper-case
    // extension, one for its parser version and one for its lacking define line.
    ASSERT_TRUE(manager.scan(FNPath(folder.path().c_str(), kPathFolder)));
    // A map sorts the results by device name, so the test does not depend on the order in which
    // the folder is walked.
    std::map<std::string, int32_t> found;
    for (const auto& s : manager.getScripts())
        found[s->deviceName.text()] = s->getFlags();
    EXPECT_EQ(found, (std::map<std::string, int32_t>{{"Top", PSoundScript::kInTopFolder}, {"Deep", 0}}));
}

TEST(PSoundScriptTest, LoadCountsUsesAndRereadsAChangedFile)
{
    testing::TempFolder folder;
    const std::string file = folder / "s.txt";
    testing::writeFile(file, std::string(kHeader) + "[p1,0,-1]A\n[end]\n");
    PSoundScript script(FNPath(file.c_str(), kPathFile));
    ASSERT_TRUE(script.load());
    // The second load only raises the count, so two unloads are needed before the tree goes: it is
    // still there after the first and gone after the second.
    ASSERT_TRUE(script.load());
    EXPECT_EQ(script.getLoadCount(), 2);
    EXPECT_EQ(dump(script), "R(Synth Script,-1){P(A,0,-1,-1)}|");
    script.unload();
    EXPECT_EQ(script.getRootGroupCount(), 1);
    script.unload();
    EXPECT_EQ(script.getRootGroupCount(), 0);

    // Without "[end]" the file no longer reads in full. The failure shows that a load from count
    // zero reads the file again, and that a failed load neither counts nor leaves a tree.
    testing::writeFile(file, std::string(kHeader) + "[p1,0,-1]A\n");
    EXPECT_FALSE(script.load());
    EXPECT_EQ(script.getLoadCount(), 0);
    EXPECT_EQ(script.getRootGroupCount(), 0);
}

} // namespace
} // namespace lumetra
