/*
 * Checks how key commands travel between a GCommandManager and files. The older text format is fed
 * as bytes to readKeyCommandsText, while XML export and import run through GCommandEditorView with
 * scripted dialogs and a temporary folder. The fixture registers three commands, and the tests
 * then compare the manager's keys, the result codes and the alerts recorded by the host. A dialog
 * answer has to be scripted before the call that opens the dialog.
 */
#include "framework/GCommand.h"
#include "framework/GCommandEditorView.h"
#include "framework/GCommandManager.h"
#include "framework/tests/CommandTestSupport.h"
#include "platform/dialogs/FileDialogs.h"
#include "platform/ui/UiTestHost.h"

#include <clocale>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// A character key leaves the virtual key at 0 and a named key leaves the character at 0, so the
// two kinds never compare equal.
constexpr UKeyCode key(char c, uint8_t mods = 0) { return UKeyCode(int8_t(c), 0, mods); }
constexpr UKeyCode named(uint8_t vkey, uint8_t mods = 0) { return UKeyCode(0, vkey, mods); }
constexpr uint8_t kCmd = UKeyCode::kCommand;

// Counts the reloads that the import asks for.
class CountingView : public GCommandEditorView {
public:
    using GCommandEditorView::GCommandEditorView;
    void reloadLists() override
    {
        // Counting comes on top of the real reload, which still runs, so the view behaves as it
        // does without the counter.
        ++reloads;
        GCommandEditorView::reloadLists();
    }
    int32_t reloads = 0;
};

class KeyCommandTransferTest : public CommandFixture {
protected:
    void SetUp() override
    {
        CommandFixture::SetUp();
        // The process id keeps test processes that run at the same time out of each other's
        // folder. The remove_all that follows clears what an earlier process with the same id may
        // have left.
        folder = std::filesystem::temp_directory_path() / ("lumetra-transfer-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        dialogs::setBackend(&scripted);
        GCommandManager& m = manager();
        // The key is given as 'S' but reads back as key('s', kCmd), which is why the expectations
        // use the small letter.
        m.findOrCreateCommand("File", "Save", key('S', kCmd));
        m.findOrCreateCommand("File", "Close", key('W', kCmd));
        m.findOrCreateCommand("Edit", "Nudge", named(UKeyCode::kF1));
    }
    void TearDown() override
    {
        // The backend points to a member of this fixture, so it must be taken out before the
        // fixture is destroyed.
        dialogs::setBackend(nullptr);
        std::filesystem::remove_all(folder);
        CommandFixture::TearDown();
    }
    std::string write(const std::string& name, const std::string& bytes)
    {
        const std::string path = (folder / name).string();
        // Binary mode writes the line ends exactly as given. The temporary stream closes at the
        // end of this statement, so the file is complete before its path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        // Stream buffer iterators take the raw bytes, white space included. A file that cannot be
        // opened gives an empty string.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    size_t alertCount() const { return const_cast<ui::UiTestHost&>(host).alerts().records().size(); }
    // back() needs at least one record, so callers first assert that the alert count has grown.
    std::string lastAlert() { return host.alerts().records().back().request.message; }

    std::filesystem::path folder;
    ui::UiTestHost host;
    dialogs::ScriptedDialogs scripted;
};

// Puts the marker on line two and the version on line three. The version must bring its own line
// end; the mix of "\r\n" and "\n" makes the reader cope with both.
std::string textFile(const std::string& version, const std::string& body)
{
    return "Exported key commands\r\n# Key Commands File\r\n" + version + body;
}

TEST_F(KeyCommandTransferTest, TheMarkerBelongsOnTheSecondLine)
{
    // The three inputs are a marker one line too early, a text without a second line, and no text
    // at all. The first also holds a valid row for Save, whose F5 must not be applied.
    GCommandManager& m = manager();
    for (const std::string& bytes : {std::string("# Key Commands File\n# Version: 1.1\n\"File\" \"Save\" \"F5\"\n"),
                                    std::string("only one line"), std::string()}) {
        const size_t before = alertCount();
        EXPECT_EQ(readKeyCommandsText(m, bytes), GKeyTextResult::kNotKeyFile);
        ASSERT_EQ(alertCount(), before + 1);
        EXPECT_EQ(lastAlert(), "This is not a key commands file!");
        EXPECT_EQ(m.getCurrentKey("File", "Save"), key('s', kCmd));
    }
}

TEST_F(KeyCommandTransferTest, VersionsAboveZeroUpToOnePointOneAreRead)
{
    // The version is compared as a number: 1.11 is above 1.1 and refused, 0 and -1 are not above
    // zero, and x is no number. The blank after the colon is optional. In the last row a command
    // stands where the version should be.
    struct Case {
        const char* line;
        bool accepted;
    } cases[] = {
        {"# Version: 1.1\n", true},   {"# Version: 1.0\n", true},    {"# Version:0.5\n", true},
        {"# Version: 1.2\n", false},  {"# Version: 1.11\n", false},  {"# Version: 0\n", false},
        {"# Version: -1\n", false},   {"# Version: x\n", false},     {"# Release: 1.0\n", false},
        {"\"File\" \"Save\"\n", false},
    };
    // Reading the version does not depend on the user's locale.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // setlocale returns a pointer to storage that a later call may overwrite, so the name is
    // copied before the locale changes.
    const std::string saved = old ? old : "C";
    // With a decimal comma, a locale-dependent parser would stop at the point and take 1.2 for 1,
    // which would be accepted. Where this locale is not installed the call changes nothing and the
    // rows run under the current one.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    for (const Case& c : cases) {
        GCommandManager& m = manager();
        // An accepted row leaves Save on F5, so Command+S is put back before the next one;
        // otherwise a refused file could not be shown to leave the key alone.
        m.removeAllAssignments();
        m.assignKey("File", "Save", key('s', kCmd));
        const size_t before = alertCount();
        const GKeyTextResult result = readKeyCommandsText(m, textFile(c.line, "\"File\" \"Save\" \"F5\"\n"));
        EXPECT_EQ(result, c.accepted ? GKeyTextResult::kRead : GKeyTextResult::kBadVersion) << c.line;
        if (c.accepted) {
            EXPECT_EQ(alertCount(), before) << c.line;
            // The codes of the function keys follow each other, so kF1 + 4 is F5.
            EXPECT_EQ(m.getCurrentKey("File", "Save"), named(UKeyCode::kF1 + 4)) << c.line;
        } else {
            ASSERT_EQ(alertCount(), before + 1) << c.line;
            EXPECT_EQ(lastAlert(), "Can not import this version of key commands file!");
            EXPECT_EQ(m.getCurrentKey("File", "Save"), key('s', kCmd)) << c.line;
        }
    }
    // No version line at all.
    EXPECT_EQ(readKeyCommandsText(manager(), "first\n# Key Commands File\n"), GKeyTextResult::kBadVersion);
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST_F(KeyCommandTransferTest, PadKeysOnlyInOldFiles)
{
    GCommandManager& m = manager();
    // In files of version 1.0 or 0.9 a lone * or / means the key on the number pad, and from 1.1
    // on the plain character. In the old format the character itself is written doubled, as **.
    struct Case {
        const char* version;
        const char* key;
        UKeyCode expected;
    } cases[] = {
        {"# Version: 1.0\n", "*", named(34)}, // "Pad *"
        {"# Version: 1.1\n", "*", key('*')},
        {"# Version: 0.9\n", "/", named(39)}, // "Pad /"
        {"# Version: 1.0\n", "**", key('*')},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readKeyCommandsText(m, textFile(c.version, std::string("\"Edit\"\t\"Nudge\" \"") + c.key + "\"\n")),
                  GKeyTextResult::kRead);
        // No reset is needed between rows, because a read that finds a known command replaces the
        // whole set of keys.
        EXPECT_EQ(m.getCurrentKey("Edit", "Nudge"), c.expected) << c.version << c.key;
    }
    // These two names tie the bare codes 34 and 39 in the table to the pad keys.
    EXPECT_STREQ(UKeyCode::getKeyName(34), "Pad *");
    EXPECT_STREQ(UKeyCode::getKeyName(39), "Pad /");
}

TEST_F(KeyCommandTransferTest, TheFirstKnownCommandReplacesTheWholeSet)
{
    GCommandManager& m = manager();
    m.appendPendingAssignment(new GKeyCommand("Later", "X", key('x', kCmd)));
    // Only unknown commands: nothing changes.
    EXPECT_EQ(readKeyCommandsText(m, textFile("# Version: 1.1\n", "\"File\" \"Gone\" \"F5\"\n\"Nope\" \"Save\" \"F6\"\n")),
              GKeyTextResult::kRead);
    // Save, Close and Nudge from SetUp still have their keys: a file of unknown commands is read
    // successfully without clearing anything.
    EXPECT_EQ(m.getAssignments().size(), 3u);
    EXPECT_EQ(m.getPendingAssignments().size(), 1u);
    // One known command: every other assignment goes, pending ones too.
    EXPECT_EQ(readKeyCommandsText(m, textFile("# Version: 1.1\n",
                                              "# a comment \"Edit\" \"Nudge\" \"F9\"\n"
                                              "\"File\" \"Gone\" \"F5\"\n"
                                              "\"File\" \"Save\" \"Command+W\"\n"
                                              "\"File\" \"Save\" \"Shift+Left Arrow\"\n"
                                              "\"File\" \"Save\"\"F2\"\n")),
              GKeyTextResult::kRead);
    std::vector<GKeyCommand*> save;
    m.collectAssignments("File", "Save", save);
    ASSERT_EQ(save.size(), 1u);
    // Command+W belonged to Close until now. It is free for Save because the old set is cleared
    // before the first known row is assigned.
    EXPECT_EQ(save[0]->getKey(), key('w', kCmd));
    EXPECT_EQ(m.getCurrentKey("File", "Close"), UKeyCode());
    // The row for Nudge with F9 sits behind a #, so it is skipped and Nudge ends without a key.
    EXPECT_EQ(m.getCurrentKey("Edit", "Nudge"), UKeyCode());
    EXPECT_TRUE(m.getPendingAssignments().empty());
    // "F2" stuck to the command name is field 1, a separator: no key from that line.
    EXPECT_EQ(m.getAssignments().size(), 1u);
}

TEST_F(KeyCommandTransferTest, ExportAndImportThroughTheSelectors)
{
    GCommandManager& m = manager();
    auto* editor = new CountingView(URect(0, 0, 508, 282), m);
    CountingView& view = *editor;
    // Without macros only the key commands type is offered.
    scripted.cancel();
    EXPECT_FALSE(view.exportKeyCommands());
    ASSERT_EQ(scripted.requests().size(), 1u);
    EXPECT_EQ(scripted.requests()[0].title, "Export Key Commands");
    // The macro file type appears only once a macro exists; after "Both" is made there are two
    // filters.
    ASSERT_EQ(scripted.requests()[0].filters.size(), 1u);
    EXPECT_EQ(scripted.requests()[0].filters[0].extensions, std::vector<std::string>{"key"});

    GMacroCommand* macro = m.getMacro("Both");
    macro->addCommand(m.findCommand("File", "Save"));
    const std::string keys = (folder / "mine.key").string();
    const std::string macros = (folder / "mine.mac").string();
    scripted.choose({keys});
    EXPECT_TRUE(view.exportKeyCommands());
    EXPECT_EQ(scripted.requests().back().filters.size(), 2u);
    EXPECT_NE(read(keys).find("<KeyCommands"), std::string::npos);
    // The 1 picks the second filter, macros, so the same selector now writes a macro file, without
    // the categories.
    scripted.choose({macros}, 1);
    EXPECT_TRUE(view.exportKeyCommands());
    EXPECT_NE(read(macros).find("<MacroCommands"), std::string::npos);
    EXPECT_EQ(read(macros).find("Categories"), std::string::npos);

    // Import the key file into a changed manager.
    m.removeAllAssignments();
    // Both the keys and the macro are taken away first, so what the checks below find can only
    // come from the file.
    m.removeCommand("Macro", "Both");
    scripted.choose({keys});
    EXPECT_TRUE(view.importKeyCommands());
    EXPECT_EQ(scripted.requests().back().title, "Import Key Commands");
    EXPECT_EQ(m.getCurrentKey("File", "Save"), key('s', kCmd));
    ASSERT_NE(m.getMacro("Both"), nullptr);
    // The import refills the lists, and so does the manager's announcement of the load.
    EXPECT_EQ(view.reloads, 2);

    // A macro file without its element changes nothing and says nothing.
    const size_t alerts = alertCount();
    const std::string empty = write("nothing.mac", textFile("# Version: 1.1\n", "\"File\" \"Close\" \"F3\"\n"));
    scripted.choose({empty});
    EXPECT_FALSE(view.importKeyCommands());
    EXPECT_EQ(m.getCurrentKey("File", "Close"), key('w', kCmd));
    EXPECT_EQ(alertCount(), alerts);
    EXPECT_EQ(view.reloads, 2);

    // A text file read to its end refills the lists but is no XML load.
    const std::string text = write("old.key", textFile("# Version: 1.1\n", "\"File\" \"Close\" \"F3\"\n"));
    scripted.choose({text});
    // The answer is false although Close did get F3, so false does not mean that the manager is
    // unchanged.
    EXPECT_FALSE(view.importKeyCommands());
    EXPECT_EQ(m.getCurrentKey("File", "Close"), named(UKeyCode::kF1 + 2));
    // Only the view itself reloads here, 2 to 3; the XML import above counted two because the
    // manager announced its load as well.
    EXPECT_EQ(view.reloads, 3);

    // A file that cannot be opened: nothing at all.
    scripted.choose({(folder / "missing.key").string()});
    EXPECT_FALSE(view.importKeyCommands());
    EXPECT_EQ(alertCount(), alerts);
    editor->release();
}

}} // namespace
} // namespace lumetra
