/*
 * Checks how key assignments travel between a command manager and its two stored forms, an XML
 * file and an older binary file of big-endian records. The fixture points the settings folder to a
 * temporary place, so saving and loading run through real files there. Tests either save from a
 * manager, build an attribute tree or write raw bytes, then load and compare the assignments. Keys
 * for commands the manager does not know wait in a pending list until the command is registered.
 * The managers fold letters to lower case when a key is assigned, so a test may assign with 'S'
 * and expect 's'.
 */
#include "framework/GCommand.h"
#include "framework/GCommandManager.h"
#include "framework/GKeyCommandsFile.h"
#include "framework/tests/CommandTestSupport.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/attributes/FXmlArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "platform/ui/UiTestHost.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UMenu.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Builds a key from a character, with no virtual key. The cast keeps the byte for characters above
// 0x7F, which become negative values.
constexpr UKeyCode key(char c, uint8_t mods = 0) { return UKeyCode(int8_t(c), 0, mods); }
constexpr UKeyCode named(uint8_t vkey, uint8_t mods = 0) { return UKeyCode(0, vkey, mods); }
constexpr uint8_t kCmd = UKeyCode::kCommand;
constexpr uint8_t kShift = UKeyCode::kShift;

// Gives each test an empty settings folder. The process id in its name keeps parallel runs apart,
// and XDG_CONFIG_HOME leads the code under test there instead of to the user's own settings.
class KeyCommandsFileTest : public CommandFixture {
protected:
    void SetUp() override
    {
        CommandFixture::SetUp();
        folder = std::filesystem::temp_directory_path() / ("lumetra-keys-" + std::to_string(::getpid()));
        // Clears what an earlier process with the same id may have left; a stray file would change
        // what the load finds.
        std::filesystem::remove_all(folder);
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(folder);
        unsetenv("XDG_CONFIG_HOME");
        CommandFixture::TearDown();
    }
    std::filesystem::path xmlPath() const { return folder / "Lumetra" / "Key Commands.xml"; }
    void writeBinary(const std::string& bytes)
    {
        // An output stream creates no folders, so the settings folder must exist by the time this
        // call returns the path.
        const std::string path = binaryKeyCommandsPath();
        ASSERT_FALSE(path.empty());
        std::ofstream(path, std::ios::binary) << bytes;
    }

    std::filesystem::path folder;
    ui::UiTestHost host;
};

// Big-endian pieces of the binary form.
std::string be32(int32_t value)
{
    // Shifting the unsigned value gives the same four bytes for negative numbers: -1 becomes FF FF
    // FF FF, and 1 becomes 00 00 00 01.
    const auto v = uint32_t(value);
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}
// The length counts the closing zero: "A" is stored as 00 00 00 02, the letter and a zero. An
// empty text is only a length of 0, with no zero after it.
std::string text(const std::string& s) { return s.empty() ? be32(0) : be32(int32_t(s.size() + 1)) + s + '\0'; }
std::string record(const std::string& category, const std::string& name, UKeyCode k)
{
    // Three single bytes follow the two texts. For "File" and "A" that makes 9 + 6 + 3 = 18 bytes.
    return text(category) + text(name) + char(k.character) + char(k.virtualKey) + char(k.modifiers);
}

TEST(KeyText, RoundTripsThroughTheStoredForm)
{
    // Modifiers may be read in any order and under other names (Alt, Ctrl, Meta), but are written
    // in one fixed order with one set of names. In "Command++" the last plus is the key itself.
    // Letters are parsed to lower case and written in upper case.
    struct Case {
        const char* in;
        UKeyCode key;
        const char* out;
    } cases[] = {
        {"Command+Shift+Z", key('z', kCmd | kShift), "Command+Shift+Z"},
        {"Shift+Command+Z", key('z', kCmd | kShift), "Command+Shift+Z"},
        {"Command++", key('+', kCmd), "Command++"},
        {"Del", named(UKeyCode::kDelete), "Del"},
        {"Shift+Left Arrow", named(UKeyCode::kLeft, kShift), "Shift+Left Arrow"},
        {"Alt+Ctrl+Meta+F1", named(UKeyCode::kF1, kCmd | UKeyCode::kControl | UKeyCode::kOption),
         "Command+Control+Option+F1"},
        {"", UKeyCode(), ""},
    };
    for (const Case& c : cases) {
        UKeyCode parsed;
        parsed.parse(c.in, false);
        EXPECT_EQ(parsed, c.key) << c.in;
        EXPECT_EQ(parsed.getText(false), c.out) << c.in;
    }
}

TEST_F(KeyCommandsFileTest, TwoAssignmentsKeepTheirOrderThroughSaveAndLoad)
{
    GCommandManager& m = manager();
    m.findOrCreateCommand("Edit", "Undo", key('Z', kCmd));
    m.assignKey("Edit", "Undo", named(UKeyCode::kF1, kShift));
    m.findOrCreateCommand("Edit", "Redo", key('Z', kCmd | kShift));
    // Creates the command without a key, so the file lists it but has no key for it.
    m.getCommand("Edit", "Bare");
    ASSERT_TRUE(saveKeyCommands(m));
    std::ifstream in(xmlPath());
    const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(xml.find("KeyCommands"), std::string::npos);
    EXPECT_NE(xml.find("Command+Shift+Z"), std::string::npos);
    EXPECT_EQ(xml.find("Shift+Command"), std::string::npos);

    // Later the user changed things; loading the file restores them.
    m.removeAssignments("Edit", "Undo");
    m.assignKey("Edit", "Undo", key('u', kCmd));
    m.assignKey("Edit", "Bare", key('b', kCmd));
    loadKeyCommands();
    std::vector<GKeyCommand*> undo;
    m.collectAssignments("Edit", "Undo", undo);
    ASSERT_EQ(undo.size(), 2u);
    // The order of the two assignments is part of what is stored, so the entries are compared by
    // position.
    EXPECT_EQ(undo[0]->getKey(), key('z', kCmd));
    EXPECT_EQ(undo[1]->getKey(), named(UKeyCode::kF1, kShift));
    // Listed without "Key": registered commands end with none.
    std::vector<GKeyCommand*> bare;
    // The false answer means that nothing was collected: a command listed without a key loses the
    // one it had.
    EXPECT_FALSE(m.collectAssignments("Edit", "Bare", bare));
    EXPECT_EQ(m.getCurrentKey("Edit", "Redo"), key('z', kCmd | kShift));
}

TEST_F(KeyCommandsFileTest, KeysOnCharactersOutsideAsciiSurviveARestart)
{
    // Characters are application-encoded bytes; the file holds their UTF-8 text.
    struct Case {
        const char* command;
        UKeyCode key;
        const char* stored;
    };
    // The cases sit on the edges of the range: 0x7E as the last printable ASCII character, 0x80 as
    // the first byte above ASCII and 0xFF as the last. The byte 0x8E must appear in the file as
    // the two bytes C3 A9. No two cases share a key, since assigning a key to one command takes it
    // from another.
    const Case cases[] = {
        {"e acute", key(char(0x8E)), "\"\xC3\xA9\""},
        {"u umlaut", key(char(0x9F), kCmd), "\"Command+\xC3\xBC\""},
        {"section", key(char(0xA4), UKeyCode::kOption), "\"Option+\xC2\xA7\""},
        {"last ASCII", key('~', kCmd), "\"Command+~\""},
        {"first byte above ASCII", key(char(0x80), kCmd | kShift), "\"Command+Shift+\xC3\x84\""},
        {"last byte", key(char(0xFF)), "\"\xCB\x87\""},
    };
    GCommandManager& m = manager();
    for (const Case& c : cases)
        m.findOrCreateCommand("Edit", c.command, c.key);
    ASSERT_TRUE(saveKeyCommands(m));
    std::ifstream in(xmlPath());
    const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const Case& c : cases)
        EXPECT_NE(xml.find(c.stored), std::string::npos) << c.command << "\n" << xml;
    EXPECT_EQ(xml.find("\"\""), std::string::npos) << "no key is stored empty\n" << xml;

    // The next start reads them back.
    m.removeAllAssignments();
    loadKeyCommands();
    for (const Case& c : cases)
        EXPECT_EQ(m.getCurrentKey("Edit", c.command), c.key) << c.command;

    // An older file, ASCII only, with a key it could not store: still loads.
    FAttributes tree;
    auto* category = new FAttributes;
    category->setCString("Name", "Edit");
    // The empty text stands for a key that could not be stored. It loads without failing and
    // leaves the command with no key, even though it had one before.
    for (const auto& [name, text] : {std::pair{"e acute", ""}, std::pair{"last ASCII", "Command+T"}}) {
        auto* command = new FAttributes;
        command->setCString("Name", name);
        command->setCString("Key", text);
        // The new object is handed to its parent here and not released by the test; the same holds
        // for the category and the tree.
        category->appendAttributes("Commands", command);
    }
    tree.appendAttributes("Categories", category);
    EXPECT_TRUE(m.loadAttributes(tree));
    EXPECT_EQ(m.getCurrentKey("Edit", "e acute"), UKeyCode());
    EXPECT_EQ(m.getCurrentKey("Edit", "last ASCII"), key('t', kCmd));
}

TEST_F(KeyCommandsFileTest, TheFirstLoadSendsUnknownCommandsToPending)
{
    GCommandManager& m = manager();
    // What the program itself writes is what it reads; make the file from a manager.
    {
        // A manager of its own writes the file, so the tested one knows none of these commands
        // when it loads.
        GCommandManager source;
        source.findOrCreateCommand("File", "Save", key('W', kCmd));
        source.getCommand("File", "Close");
        source.getMacro("Tidy");
        source.assignKey("Macro", "Tidy", named(UKeyCode::kF1));
        ASSERT_TRUE(FXmlArchive::saveFile("Key Commands", "KeyCommands", &source));
    }
    loadKeyCommands();
    // The macro was made before the assignments: its key is assigned at once.
    EXPECT_EQ(m.countCategories(), 1);
    EXPECT_EQ(m.getCurrentKey("Macro", "Tidy"), named(UKeyCode::kF1));
    // Close is listed without a key: nothing waits for it.
    EXPECT_EQ(m.getPendingAssignments().size(), 1u);
    const GKeyTableEntry table[] = {
        {"File", "Save", key('S', kCmd)},
        {"File", "Close", key('W', kCmd)},
    };
    // Registration settles the waiting key before the defaults. Save gets Command+W from the file
    // and then its default Command+S, which is free. Close finds its default Command+W taken and
    // ends with no key.
    m.registerKeyTable(table, 2);
    // The user's key first, then Save's free default; Close's default is held by Save.
    std::vector<GKeyCommand*> save;
    m.collectAssignments("File", "Save", save);
    ASSERT_EQ(save.size(), 2u);
    EXPECT_EQ(save[0]->getKey(), key('w', kCmd));
    EXPECT_EQ(save[1]->getKey(), key('s', kCmd));
    EXPECT_EQ(m.getCurrentKey("File", "Close"), UKeyCode());
    ASSERT_NE(m.getMacro("Tidy"), nullptr);
    EXPECT_EQ(m.getCurrentKey("Macro", "Tidy"), named(UKeyCode::kF1));
    // A second load drops what it cannot place.
    GCommandManager other;
    other.getCommand("File", "Gone");
    // Counts on the function keys being consecutive, so kF1 + 1 is F2.
    other.assignKey("File", "Gone", named(UKeyCode::kF1 + 1));
    ASSERT_TRUE(FXmlArchive::saveFile("Key Commands", "KeyCommands", &other));
    loadKeyCommands();
    // The number of pending entries has not grown, and the unknown command was not created either.
    EXPECT_EQ(m.getPendingAssignments().size(), 1u);
    EXPECT_EQ(m.findCommand("File", "Gone"), nullptr);
}

TEST_F(KeyCommandsFileTest, LoadingMovesAKeyAndShowsMenuKeysAtOnce)
{
    GCommandManager& m = manager();
    GCommand* a = m.findOrCreateCommand("Edit", "A", {});
    m.findOrCreateCommand("Edit", "B", key('K', kCmd));
    UDesktop desktop;
    UWindow window(URect(10, 10, 100, 100), 0u, "doc");
    auto* bar = new UMenuBar;
    auto* edit = new UMenu("Edit");
    // The item is tied to command A but starts without a key, so what it shows later must have
    // come through the command.
    UMenuItem* item = edit->addItem("A", 1, UKeyCode(), a);
    bar->addMenu(edit);
    window.setMenuBar(bar);
    bar->release();
    // The window has to be on the desktop with its menu bar, as the test expects the load to
    // update the keys its menus show.
    desktop.addWindow(&window, UDesktop::kDocumentPlane);

    FAttributes tree;
    auto* category = new FAttributes;
    category->setCString("Name", "Edit");
    auto* command = new FAttributes;
    command->setCString("Name", "A");
    // Command+K belongs to B at this point. A key has one owner, so giving it to A must leave B
    // without one.
    command->setCString("Key", "Command+K");
    category->appendAttributes("Commands", command);
    tree.appendAttributes("Categories", category);
    HintListener listener;
    m.addDependent(&listener);
    EXPECT_TRUE(m.loadAttributes(tree));
    m.removeDependent(&listener);
    EXPECT_EQ(listener.count(GCommandManager::kHintLoaded), 1);
    EXPECT_EQ(m.getCurrentKey("Edit", "A"), key('k', kCmd));
    EXPECT_EQ(m.getCurrentKey("Edit", "B"), UKeyCode());
    // The menu shows the letter in upper case, while the manager keeps it in lower case.
    EXPECT_EQ(item->getKey(), key('K', kCmd));

    // The binary form shows keys right after its load as well.
    writeBinary(be32(1) + record("Edit", "A", named(UKeyCode::kF1)));
    m.removeAllAssignments();
    EXPECT_TRUE(loadBinaryKeyCommands(m, binaryKeyCommandsPath()));
    EXPECT_EQ(item->getKey(), named(UKeyCode::kF1));
    desktop.removeWindow(&window);
    UDesktop::setDesktop(nullptr);
}

TEST_F(KeyCommandsFileTest, AnEntryWithoutNameEndsTheLoad)
{
    GCommandManager& m = manager();
    m.findOrCreateCommand("Edit", "A", key('A', kCmd));
    m.findOrCreateCommand("Edit", "B", key('B', kCmd));
    FAttributes tree;
    auto* category = new FAttributes;
    category->setCString("Name", "Edit");
    auto* first = new FAttributes;
    first->setCString("Name", "A");
    category->appendAttributes("Commands", first);
    // This entry has no name and stops the load. A, listed before it without a key, has already
    // lost its own; B comes after it and keeps Command+B.
    category->appendAttributes("Commands", new FAttributes);
    auto* third = new FAttributes;
    third->setCString("Name", "B");
    category->appendAttributes("Commands", third);
    tree.appendAttributes("Categories", category);
    EXPECT_FALSE(m.loadKeyAssignments(tree));
    EXPECT_EQ(m.getCurrentKey("Edit", "A"), UKeyCode());
    EXPECT_EQ(m.getCurrentKey("Edit", "B"), key('b', kCmd));
}

TEST_F(KeyCommandsFileTest, MacrosLoadFirstAndReplaceTheirNamesakes)
{
    GCommandManager& m = manager();
    GCommand* save = m.getCommand("File", "Save");
    GCommand* close = m.getCommand("File", "Close");
    GMacroCommand* old = m.getMacro("Both");
    old->addCommand(close);
    m.assignKey("Macro", "Both", named(UKeyCode::kF1));
    // Builds a fresh tree on each call, which the caller releases. "Missing" names no known
    // command, so the macro ends up with Save and Close, in that order.
    auto build = [] {
        auto* tree = new FAttributes;
        auto* macro = new FAttributes;
        macro->setCString("Name", "Both");
        for (const char* name : {"Save", "Missing", "Close"}) {
            auto* member = new FAttributes;
            member->setCString("Category", "File");
            member->setCString("Name", name);
            macro->appendAttributes("Commands", member);
        }
        tree->appendAttributes("Macros", macro);
        tree->appendAttributes("Macros", new FAttributes); // no name: skipped
        auto* category = new FAttributes;
        category->setCString("Name", "Macro");
        auto* entry = new FAttributes;
        entry->setCString("Name", "Both");
        entry->setCString("Key", "F2");
        category->appendAttributes("Commands", entry);
        tree->appendAttributes("Categories", category);
        return tree;
    };
    FAttributes* tree = build();
    m.loadAttributes(*tree);
    tree->release();
    GMacroCommand* both = m.getMacro("Both");
    ASSERT_NE(both, nullptr);
    // The stored macro replaces the old one instead of adding to it. The old pointer is only
    // compared as an address, because the macro behind it may be gone.
    EXPECT_NE(both, old);
    ASSERT_EQ(both->countCommands(), 2);
    EXPECT_EQ(both->getCommandAt(0), save);
    EXPECT_EQ(both->getCommandAt(1), close);
    EXPECT_EQ(m.getCurrentKey("Macro", "Both"), named(UKeyCode::kF1 + 1));
    EXPECT_EQ(m.findCategory("Macro")->countCommands(), 1);

    // Saved and read back, the macro keeps its members.
    FAttributes saved;
    ASSERT_TRUE(m.saveAttributes(saved));
    GCommandManager copy;
    // The members must exist before the macro is loaded; otherwise they would be left out just as
    // "Missing" was.
    copy.getCommand("File", "Save");
    copy.getCommand("File", "Close");
    copy.loadAttributes(saved);
    ASSERT_NE(copy.getMacro("Both"), nullptr);
    EXPECT_EQ(copy.getMacro("Both")->countCommands(), 2);

    // With macros disabled nothing of "Macros" is read.
    GCommandManager off;
    off.setMacrosEnabled(false);
    tree = build();
    off.loadAttributes(*tree);
    tree->release();
    EXPECT_EQ(off.findCategory("Macro"), nullptr);
    // The key for Both is still read from the categories. No such command exists here, so it waits
    // in the pending list.
    EXPECT_EQ(off.getPendingAssignments().size(), 1u);
}

TEST_F(KeyCommandsFileTest, BinaryRecordsApplyByTheirRules)
{
    GCommandManager& m = manager();
    m.findOrCreateCommand("File", "Save", key('S', kCmd));
    m.findOrCreateCommand("File", "Close", key('W', kCmd));
    m.findOrCreateCommand("File", "Open", key('O', kCmd));
    // One record for each rule: Close gains Command+S beside its own key and Save loses it, Open
    // is stripped of its key, Later is unknown and waits, and Nobody is unknown without a key and
    // leaves no trace. Unlike the XML form, a binary record adds to the keys a command already
    // has.
    writeBinary(be32(4) + record("File", "Close", key('s', kCmd)) + record("File", "Open", UKeyCode()) +
                record("File", "Later", key('L', kCmd)) + record("File", "Nobody", UKeyCode()));
    EXPECT_TRUE(loadBinaryKeyCommands(m, binaryKeyCommandsPath()));
    std::vector<GKeyCommand*> close;
    m.collectAssignments("File", "Close", close);
    ASSERT_EQ(close.size(), 2u);
    EXPECT_EQ(close[1]->getKey(), key('s', kCmd));
    EXPECT_EQ(m.getCurrentKey("File", "Save"), UKeyCode());
    EXPECT_EQ(m.getCurrentKey("File", "Open"), UKeyCode());
    // The stored upper-case letter stays as it is: no key press finds it.
    ASSERT_EQ(m.getPendingAssignments().size(), 1u);
    EXPECT_EQ(m.getPendingAssignments()[0]->getKey(), key('L', kCmd));
    EXPECT_TRUE(host.alerts().records().empty());
}

// Files of earlier versions file the tool commands under "None": their keys reach the tool
// commands in both forms; a "None" command of its own keeps its category.
TEST_F(KeyCommandsFileTest, ToolKeysStoredUnderNoneReachTheToolCommands)
{
    GCommandManager& m = manager();
    const char* tool = GCommandManager::kToolCategory;
    m.findOrCreateCommand(tool, "Select Tool", key('1'));
    m.findOrCreateCommand(tool, "Draw Tool", key('8'));
    m.findOrCreateCommand("None", "Own", UKeyCode());
    // Select Tool exists only in the tool category, so its record is led there. Own does exist
    // under "None" and must not be moved.
    writeBinary(be32(2) + record("None", "Select Tool", key('q')) + record("None", "Own", key('w')));
    EXPECT_TRUE(loadBinaryKeyCommands(m, binaryKeyCommandsPath()));
    EXPECT_EQ(m.getCurrentKey(tool, "Select Tool"), key('q'));
    EXPECT_EQ(m.getCurrentKey("None", "Own"), key('w'));
    EXPECT_TRUE(m.getPendingAssignments().empty());

    FAttributes tree;
    auto* category = new FAttributes;
    category->setCString("Name", "None");
    auto* command = new FAttributes;
    command->setCString("Name", "Draw Tool");
    // The same rule for the XML form. The text is an upper-case D, which is parsed to the key 'd'.
    command->setCString("Key", "D");
    category->appendAttributes("Commands", command);
    tree.appendAttributes("Categories", category);
    EXPECT_TRUE(m.loadAttributes(tree));
    EXPECT_EQ(m.getCurrentKey(tool, "Draw Tool"), key('d'));
    EXPECT_EQ(m.findCommand("None", "Draw Tool"), nullptr);
}

TEST_F(KeyCommandsFileTest, BinaryWriteGroupsAssignedThenUnassigned)
{
    GCommandManager& m = manager();
    m.findOrCreateCommand("File", "Save", key('S', kCmd));
    m.getCommand("File", "Bare");
    // An assignment whose command does not exist. It is not written, so the count at the start of
    // the stream is 2 and not 3.
    m.appendAssignment(new GKeyCommand("Gone", "X", key('x', kCmd)));
    FMemoryStream stream;
    FBinaryArchive out(&stream, true);
    ASSERT_TRUE(m.write(out));
    const std::string expected = be32(2) + record("File", "Save", key('s', kCmd)) + record("File", "Bare", UKeyCode());
    ASSERT_EQ(stream.getSize(), int64_t(expected.size()));
    // The size is passed along because the bytes contain zeros, which would end a plain C string
    // early.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.getBuffer()), expected.size()), expected);
    // Through the settings folder, safely, and back.
    ASSERT_TRUE(saveBinaryKeyCommands(m, binaryKeyCommandsPath()));
    m.removeAllAssignments();
    EXPECT_TRUE(loadBinaryKeyCommands(m, binaryKeyCommandsPath()));
    EXPECT_EQ(m.getCurrentKey("File", "Save"), key('s', kCmd));
}

TEST_F(KeyCommandsFileTest, ABinaryFileWithNoRecordsIsKept)
{
    GCommandManager& m = manager();
    m.findOrCreateCommand("File", "Save", key('S', kCmd));
    // Zero and a negative count both mean no records. The load then leaves the existing keys and
    // the file as they are and raises no alert.
    for (int32_t count : {0, -5}) {
        writeBinary(be32(count));
        loadKeyCommands();
        EXPECT_TRUE(std::filesystem::exists(binaryKeyCommandsPath()));
        EXPECT_EQ(m.getCurrentKey("File", "Save"), key('s', kCmd));
    }
    EXPECT_TRUE(host.alerts().records().empty());
}

TEST_F(KeyCommandsFileTest, ADamagedBinaryRecordIsReportedAndTheFileKept)
{
    GCommandManager& m = manager();
    m.getCommand("File", "A");
    m.getCommand("File", "B");
    const std::string good = record("File", "A", key('a', kCmd));
    // In the truncated case the second record is cut after 12 bytes: 9 for "File" and then only 3
    // of the 4 length bytes of the name. The case with a count of 3 has two whole records, so both
    // apply before the third turns out to be absent. The long text is refused for its length
    // although its 10001 bytes are there.
    struct Case {
        const char* what;
        std::string bytes;
        bool readsSecond;
    } cases[] = {
        {"truncated", be32(2) + good + record("File", "B", key('b', kCmd)).substr(0, 12), false},
        {"short count of records", be32(3) + good + record("File", "B", key('b', kCmd)), true},
        {"length above the limit", be32(2) + good + be32(10001) + std::string(10001, 'x'), false},
        {"negative length", be32(2) + good + be32(-1), false},
    };
    for (const Case& c : cases) {
        m.removeAllAssignments();
        writeBinary(c.bytes);
        // The host collects alerts over the whole test, so each case is measured against the
        // number before its load: exactly one more.
        const size_t alerts = host.alerts().records().size();
        EXPECT_FALSE(loadBinaryKeyCommands(m, binaryKeyCommandsPath())) << c.what;
        ASSERT_EQ(host.alerts().records().size(), alerts + 1) << c.what;
        EXPECT_EQ(host.alerts().records().back().request.message, "Could not read keycommands") << c.what;
        // Records read before the damage stay applied; a failed load does not undo them.
        EXPECT_EQ(m.getCurrentKey("File", "A"), key('a', kCmd)) << c.what;
        EXPECT_EQ(m.getCurrentKey("File", "B") == key('b', kCmd), c.readsSecond) << c.what;
        EXPECT_TRUE(std::filesystem::exists(binaryKeyCommandsPath())) << c.what;
    }
}

TEST_F(KeyCommandsFileTest, TextLengthsUpToTheLimitAreRead)
{
    GCommandManager& m = manager();
    for (int32_t length : {9999, 10000}) {
        // The stored length includes the closing zero, so a length of 10000 is a name of 9999
        // characters. That is the largest one read; the damage test above shows 10001 refused.
        const std::string name(size_t(length - 1), 'n');
        m.removeAllAssignments();
        writeBinary(be32(1) + record("File", name, key('n', kCmd)));
        EXPECT_TRUE(loadBinaryKeyCommands(m, binaryKeyCommandsPath())) << length;
        // The command is unknown, so its key waits in the pending list. One entry in each pass
        // also means that nothing of the pass before remains.
        ASSERT_EQ(m.getPendingAssignments().size(), 1u) << length;
        EXPECT_EQ(m.getPendingAssignments()[0]->getCommand().length(), length - 1);
    }
    EXPECT_TRUE(host.alerts().records().empty());
}

TEST_F(KeyCommandsFileTest, TheXmlFileWinsOverTheBinaryOne)
{
    GCommandManager& m = manager();
    m.findOrCreateCommand("File", "Save", key('S', kCmd));
    // Each file gives Save a different key, F1 here and F3 in the XML file, so the current key
    // tells which one was read.
    writeBinary(be32(1) + record("File", "Save", named(UKeyCode::kF1)));
    GCommandManager source;
    source.findOrCreateCommand("File", "Save", named(UKeyCode::kF1 + 2));
    ASSERT_TRUE(saveKeyCommands(source));
    loadKeyCommands();
    EXPECT_EQ(m.getCurrentKey("File", "Save"), named(UKeyCode::kF1 + 2));
    // With the XML file gone, the same call falls back to the binary file, which was still there
    // beside it.
    std::filesystem::remove(xmlPath());
    loadKeyCommands();
    EXPECT_EQ(m.getCurrentKey("File", "Save"), named(UKeyCode::kF1));
}

}} // namespace
} // namespace lumetra
