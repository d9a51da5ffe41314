// The system-exclusive editor over one message: which cells may be edited and what they
// show, the clamps of the three ways to enter a byte, insert and delete with the current
// cell, its files byte for byte with their limits and the correction of unframed ones,
// sending, and the dialog's result.
#include "devices/core/PMidiEvent.h"
#include "devices/core/PMidiPort.h"
#include "editors/eventframework/tests/EventViewFixture.h"
#include "editors/midieditors/sysex/PSysexEditController.h"
#include "editors/midieditors/sysex/PSysexEditDialog.h"
#include "midi/data/SysexFile.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FAutoRelease.h"
#include "platform/ui/KeyCodes.h"
#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "model/MContext.h"
#include "persistence/files/FFileType.h"
#include "platform/dialogs/FileDialogs.h"
#include "platform/ui/UiTestHost.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UValue.h"
#include "ui/skin/UIWizard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using Bytes = std::vector<uint8_t>;

// Cuts one template out of the program's real skin, so the tests break when the skin and the
// editor drift apart. The 11 is the length of the closing tag, which stays in the result. A skin
// that cannot be read gives empty text, finds neither end and returns an empty string.
std::string skinTemplate(const char* name)
{
    std::ifstream in(LUMETRA_PROGRAM_SKIN);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t start = text.find(std::string("<template name=\"") + name + "\"");
    const size_t end = text.find("</template>", start);
    if (start == std::string::npos || end == std::string::npos)
        return {};
    return text.substr(start, end + 11 - start);
}

// The caller owns the new chunk's one reference and has to release it.
PSysexChunk* chunkOf(const Bytes& bytes)
{
    auto* chunk = new PSysexChunk();
    for (uint8_t byte : bytes)
        chunk->appendByte(byte);
    return chunk;
}

// No chunk gives no bytes, because the loop condition tests the pointer before the length.
Bytes bytesOf(const PSysexChunk* chunk)
{
    Bytes bytes;
    for (int32_t i = 0; chunk && i < chunk->getLength(); ++i)
        bytes.push_back(chunk->getByte(i));
    return bytes;
}

void writeFile(const std::filesystem::path& path, const Bytes& bytes)
{
    // Binary mode keeps a byte such as 0A from being translated as a line end on platforms that do
    // so.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A message of `count` bytes: F0, then byte i holds i (wrapping below 0x80), then F7.
Bytes message(int32_t count)
{
    Bytes bytes(size_t(count), 0);
    // The values run 1 to 7F and start again at 1: byte 127 holds 7F and byte 128 holds 01. No 00
    // and no value above 7F appears between the ends. The count must be at least 2 for both ends
    // to have a place; with 0, front() would have no element to refer to.
    for (int32_t i = 1; i < count - 1; ++i)
        bytes[size_t(i)] = uint8_t((i - 1) % 0x7F + 1);
    bytes.front() = 0xF0;
    bytes.back() = 0xF7;
    return bytes;
}

// The track's output, heard as the system-exclusive messages it sends.
class SysexListener : public PMidiInputHandler {
public:
    SysexListener() : port(new PMidiInput(nullptr, "Heard", this)) {}
    ~SysexListener() override
    {
        port->disconnectAll();
        port->release();
    }
    void handleMidiEvent(int32_t, PMidiEvent* event) override
    {
        // Other kinds of event are passed over. The bytes are copied out, so a test can compare
        // them after the event is gone.
        if (auto* sysex = dynamic_cast<PSysexEvent*>(event)) {
            Bytes bytes;
            for (int32_t i = 0; i < sysex->getDataLength(); ++i)
                bytes.push_back(sysex->getByte(i));
            heard.push_back(bytes);
        }
    }
    PMidiInput* port;
    std::vector<Bytes> heard;
};

// Holds at most one dialog at a time and lets scripted answers stand in for the file selector and
// the alerts. The helpers fetch the controller, the table and its definition anew from the open
// dialog, because each open() replaces them all.
class SysexEditorTest : public EditorWindowTest {
protected:
    void SetUp() override
    {
        const std::string description = skinTemplate(PSysexEditDialog::kTemplateName);
        ASSERT_FALSE(description.empty()) << "the program's skin has the editor";
        const std::string text = "<skin><resources/><templates>" + description + "</templates></skin>";
        // The template must be known before the first open(), since the dialog creates its view in
        // its constructor and is empty without it.
        UIWizard::instance().addDescriptionText(text.c_str());
        // A folder of the case's own, also when two runs of this program go side by side.
        std::string pattern = (std::filesystem::path(::testing::TempDir()) / "sysex-XXXXXX").string();
        // mkdtemp replaces the X characters in the string itself, so the pattern is a writable
        // string and holds the folder's real name afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        dialogs::setBackend(&files);
        dialogs::setAlertBackend(&alerts);
    }
    void TearDown() override
    {
        // The dialog goes first, while the skin and the scripted backends it may use are still in
        // place. The backends are members of the fixture, so they are detached before it is
        // destroyed.
        close();
        dialogs::setAlertBackend(nullptr);
        dialogs::setBackend(nullptr);
        std::filesystem::remove_all(folder);
        UIWizard::resetForTests();
    }
    PSysexEditController* open(const Bytes& bytes, bool hexMode = false, MEditContext* context = nullptr)
    {
        close();
        PSysexChunk* chunk = chunkOf(bytes);
        dialog = new PSysexEditDialog(chunk, context, hexMode);
        // The controller has copied the bytes, so the chunk can go while the dialog is open.
        chunk->release();
        EXPECT_TRUE(dialog->hasContent());
        return dialog->getController();
    }
    void close()
    {
        if (dialog)
            dialog->release();
        // Clearing the pointer makes a second close() do nothing; open() and TearDown both rely on
        // that.
        dialog = nullptr;
    }
    PSysexEditController* edit() const { return dialog->getController(); }
    UMatrixView* table() const { return edit()->getTable(); }
    // The cast holds because the controller builds this table with its own definition class.
    PSysexMatrixDef* definition() const { return static_cast<PSysexMatrixDef*>(table()->getMatrixDef()); }
    // Takes the row first, like current(), while cell(), isEditable() and editCell() take the
    // column first. Swapped arguments compile without a warning.
    void setCurrent(int32_t row, int32_t column)
    {
        table()->setCurrentRow(row);
        table()->setCurrentColumn(column);
    }
    std::pair<int32_t, int32_t> current() const { return {table()->getCurrentRow(), table()->getCurrentColumn()}; }
    UStringValue* binary() const { return static_cast<UStringValue*>(edit()->getValue("binary")); }
    UValue* decimal() const { return edit()->getValue("decimal"); }
    // Setting the value to 1 acts as a click on the button with that name.
    void press(const char* name) { edit()->getValue(name)->changeValue(1); }
    std::string cell(int32_t column, int32_t row) const
    {
        std::string text;
        bool editable = false;
        // The marker keeps a cell that shows nothing apart from one whose text is blank.
        return definition()->cellText(column, row, text, editable) ? text : "<none>";
    }

    PSysexEditDialog* dialog = nullptr;
    std::filesystem::path folder;
    dialogs::ScriptedDialogs files;
    dialogs::ScriptedAlerts alerts;
};

TEST_F(SysexEditorTest, OnlyTheBytesBetweenTheFrameAreEditableAndEachCellShowsItsText)
{
    // Ten bytes: row 0 holds 0..7, row 1 holds 8 and 9 (the last, F7).
    Bytes bytes = message(10);
    // The values sit on both edges of the printable range: 1F and 20 below, 7F and 80 above, with
    // 41 as a plain letter.
    bytes[1] = 0x41;
    bytes[2] = 0x7F;
    bytes[3] = 0x1F;
    bytes[4] = 0x80;
    bytes[5] = 0x20;
    open(bytes);
    EXPECT_EQ(table()->getRowCount(), 2);
    // A cell's byte index is 8 * row + column - 1, so column 2 of row 1 is 8 + 2 - 1 = 9, the
    // closing F7. Column 0 and column 9 hold no byte and are never editable, and row -1 or a row
    // past the end shows nothing.
    const struct {
        int32_t column, row;
        bool editable;
        const char* text;
    } cases[] = {
        {1, 0, false, "F0"},       // index 0, the start of the frame
        {2, 0, true, "41"},        // index 1, the first editable
        {8, 0, true, "07"},
        {1, 1, true, "08"},        // index 8 = count - 2, the last editable
        {2, 1, false, "F7"},       // index 9 = count - 1, the end of the frame
        {3, 1, false, "<none>"},   // index 10: past the end
        {0, 0, false, "000000"},
        {0, 1, false, "000008"},
        {0, 2, false, "<none>"},
        // F0, 7F, 1F, 80 and the control codes 06, 07, 08, F7 are blanks; 20 is one.
        {9, 0, false, " A      "},
        {9, 1, false, "  "},
        {10, 0, false, "<none>"},
        {1, -1, false, "<none>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "column " << c.column << " row " << c.row);
        EXPECT_EQ(edit()->isEditable(c.column, c.row), c.editable);
        // Selection has to follow the same rule as editing; otherwise the current cell could land
        // on F0, F7 or an address.
        EXPECT_EQ(definition()->canSelectCell(c.column, c.row), c.editable);
        EXPECT_EQ(cell(c.column, c.row), c.text);
    }
    open(message(19)); // the last row holds three bytes, three characters
    EXPECT_EQ(table()->getRowCount(), 3);
    // Row 2 starts at byte 16, which is 10 in hex. Its three bytes have indices 16 to 18, so
    // column 3 shows the F7 and column 4 is past the end.
    EXPECT_EQ(cell(0, 2), "000010");
    EXPECT_EQ(cell(9, 2).size(), 3u);
    EXPECT_EQ(cell(3, 2), "F7");
    EXPECT_EQ(cell(4, 2), "<none>");
}

TEST_F(SysexEditorTest, EnteredValuesAreClampedAndTheByteTakesTheirLowEightBits)
{
    enum Field { kDecimal, kBinary, kCell };
    // Each row is one entry with the byte it stores and the digits the binary field shows
    // afterwards. In hex mode -1 becomes 255 and -128 becomes 128, while 200 outside hex mode
    // stops at 127. Binary 100000001 is 257: its low eight bits store 01, but the field keeps all
    // nine digits. Forty ones stop at 2147483647, which is 31 ones, and store FF.
    const struct {
        bool hexMode;
        Field field;
        int32_t number;
        const char* text;
        uint8_t stored;
        const char* shownBinary;
    } cases[] = {
        {false, kDecimal, 126, nullptr, 0x7E, "01111110"},
        {false, kDecimal, 127, nullptr, 0x7F, "01111111"},
        {false, kDecimal, 128, nullptr, 0x7F, "01111111"},
        {false, kDecimal, 200, nullptr, 0x7F, "01111111"},
        {true, kDecimal, 200, nullptr, 0xC8, "11001000"},
        {true, kDecimal, 255, nullptr, 0xFF, "11111111"},
        {true, kDecimal, -1, nullptr, 0xFF, "11111111"},
        {true, kDecimal, -128, nullptr, 0x80, "10000000"},
        {false, kBinary, 0, "2222", 0x00, "00000000"},
        {false, kBinary, 0, "11111111", 0x7F, "01111111"},
        {false, kBinary, 0, "1111111", 0x7F, "01111111"},
        {false, kBinary, 0, "10000000", 0x7F, "01111111"},
        {true, kBinary, 0, "11111111", 0xFF, "11111111"},
        {true, kBinary, 0, "100000001", 0x01, "100000001"}, // a value above 255 keeps its digits
        // Forty ones would overflow: the value holds at the largest.
        {false, kBinary, 0, "1111111111111111111111111111111111111111", 0x7F, "01111111"},
        {true, kBinary, 0, "1111111111111111111111111111111111111111", 0xFF,
         "1111111111111111111111111111111"},
        {false, kCell, 0, "7E", 0x7E, "01111110"},
        {false, kCell, 0, "7F", 0x7F, "01111111"},
        {false, kCell, 0, "80", 0x7F, "01111111"},
        {false, kCell, 0, "C8", 0x7F, "01111111"},
        {true, kCell, 0, "C8", 0xC8, "11001000"},
        {true, kCell, 0, "-1", 0xFF, "11111111"},
        {true, kCell, 0, "0x1f", 0x1F, "00011111"},
        {true, kCell, 0, "zz", 0x00, "00000000"},
        {true, kCell, 0, "FFFFFFFFFFFF", 0xFF, "11111111"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.hexMode ? "hex " : "sysex ") << int(c.field) << " " << c.number << " "
                                        << (c.text ? c.text : ""));
        // A fresh dialog for each case keeps an earlier entry from reaching the next one.
        open({0xF0, 0x10, 0x20, 0xF7}, c.hexMode);
        setCurrent(0, 3); // the byte 0x20
        switch (c.field) {
        case kDecimal: decimal()->changeValue(c.number); break;
        case kBinary: binary()->changeText(c.text); break;
        case kCell:
            URect rect;
            // The cell has to be opened for editing first, because the text object returned by
            // getCellText() starts as null.
            ASSERT_TRUE(definition()->editCell(rect, 3, 0, false));
            definition()->getCellText()->changeText(c.text);
            char written[4];
            // The editor's text is rewritten to the byte that was stored, in two digits: C8 typed
            // outside hex mode reads 7F afterwards.
            std::snprintf(written, sizeof written, "%02X", unsigned(c.stored));
            EXPECT_STREQ(definition()->getCellText()->getText().text(), written);
            break;
        }
        EXPECT_EQ(edit()->getBytes(), (Bytes{0xF0, 0x10, c.stored, 0xF7}));
        EXPECT_STREQ(binary()->getText().text(), c.shownBinary);
    }
    // Without a current cell no byte changes.
    open({0xF0, 0x10, 0xF7});
    // A newly opened table has no current cell, so the index is -1 and neither field has a byte to
    // write to.
    decimal()->changeValue(5);
    binary()->changeText("00000001");
    EXPECT_EQ(edit()->getBytes(), (Bytes{0xF0, 0x10, 0xF7}));
}

TEST_F(SysexEditorTest, SelectingOrEditingACellShowsItsByteInBothFields)
{
    open({0xF0, 0x41, 0x0A, 0xF7});
    // With no current cell the index is -1, and a byte outside the message reads as 0.
    EXPECT_STREQ(binary()->getText().text(), "00000000");
    // canSelectCell does more than answer: for an editable cell it also puts that byte into both
    // fields. Column 3 is index 2, the 0A, shown as 00001010 and 10.
    EXPECT_TRUE(definition()->canSelectCell(3, 0));
    EXPECT_STREQ(binary()->getText().text(), "00001010");
    EXPECT_EQ(decimal()->getValue(), 10);
    URect rect;
    EXPECT_FALSE(definition()->editCell(rect, 1, 0, false)); // the frame's F0
    // Row -1 gives the index -8 + 2 - 1 = -7, which is outside the bytes and must be refused
    // without reading anything.
    EXPECT_FALSE(definition()->editCell(rect, 2, -1, false));
    EXPECT_TRUE(definition()->editCell(rect, 2, 0, false));
    EXPECT_STREQ(definition()->getCellText()->getText().text(), "41");
    EXPECT_EQ(decimal()->getValue(), 0x41);
}

TEST_F(SysexEditorTest, InsertAndDeleteKeepTheCurrentCellOnAnEditableByte)
{
    // The positions are row and column, with -1, -1 for no current cell. Deleting the last
    // editable byte steps back: of ten bytes the one at index 8 goes, F7 takes its place, and the
    // current cell moves to index 7, column 8 of row 0. When only F0 F7 remain there is no
    // editable byte left and no current cell.
    const struct {
        const char* what;
        int32_t count;
        std::pair<int32_t, int32_t> start;
        const char* button;
        int32_t countAfter;
        std::pair<int32_t, int32_t> after;
    } cases[] = {
        {"insert with no cell into F0 F7", 2, {-1, -1}, "insert", 3, {0, 2}},
        {"insert before the current byte", 5, {0, 3}, "insert", 6, {0, 3}},
        {"delete with no cell", 5, {-1, -1}, "delete", 5, {-1, -1}},
        {"delete a middle byte", 6, {0, 3}, "delete", 5, {0, 3}},
        {"delete the last editable byte", 5, {0, 4}, "delete", 4, {0, 3}},
        {"delete the only editable byte", 3, {0, 2}, "delete", 2, {-1, -1}},
        {"delete at the start of row 1", 12, {1, 1}, "delete", 11, {1, 1}},
        {"delete moves to column 8 of the row above", 10, {1, 1}, "delete", 9, {0, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open(message(c.count));
        setCurrent(c.start.first, c.start.second);
        press(c.button);
        EXPECT_EQ(edit()->countBytes(), c.countAfter);
        EXPECT_EQ(current(), c.after);
        // The division rounds up, so 9 bytes need two rows and 8 need one. The table's row count
        // must follow the bytes after each change.
        EXPECT_EQ(table()->getRowCount(), (c.countAfter + 7) / 8);
    }
    // The inserted byte is 00 before the current one, and shown.
    open({0xF0, 0x41, 0xF7});
    // With no current cell the new byte goes to index 1, directly after F0.
    press("insert");
    EXPECT_EQ(edit()->getBytes(), (Bytes{0xF0, 0x00, 0x41, 0xF7}));
    // Column 3 now holds 41, the second insertion goes before it, and the current cell stays where
    // it is, on the new 00.
    setCurrent(0, 3);
    press("insert");
    EXPECT_EQ(edit()->getBytes(), (Bytes{0xF0, 0x00, 0x00, 0x41, 0xF7}));
    EXPECT_EQ(decimal()->getValue(), 0);
}

TEST_F(SysexEditorTest, ExportWritesTheRawMessageAndImportReadsItBackByteForByte)
{
    // Two messages back to back are one: the inner F7 and F0 are bytes to edit.
    const Bytes twice = {0xF0, 0x41, 0x10, 0xF7, 0xF0, 0x42, 0xF7};
    const auto path = folder / "two.syx";
    open(twice);
    // The answer is lined up before the button is pressed, because the press opens the selector
    // and finishes the export before it returns.
    files.choose({path.string()});
    press("export");
    EXPECT_EQ(readFile(path), twice);
    EXPECT_EQ(files.requests().back().title, "Save Midi-Sysex-File");
    ASSERT_EQ(files.requests().back().filters.size(), 1u);
    EXPECT_EQ(files.requests().back().filters.front().extensions, std::vector<std::string>{"syx"});
    open({0xF0, 0xF7});
    files.choose({path.string()});
    press("import");
    EXPECT_EQ(files.requests().back().title, "Open Midi-Sysex-File");
    EXPECT_EQ(edit()->getBytes(), twice);
    // Column 5 is index 4. What is locked depends on the position, first and last, and not on the
    // value, so F0 and F7 inside the message can be changed.
    EXPECT_TRUE(edit()->isEditable(5, 0)); // the inner F0 at index 4
    EXPECT_TRUE(edit()->isEditable(4, 0));
    EXPECT_EQ(table()->getRowCount(), 1);
    EXPECT_TRUE(alerts.records().empty());
    // A cancelled selector reads nothing.
    files.cancel();
    press("import");
    EXPECT_EQ(edit()->getBytes(), twice);
    // All 256 byte values survive the round trip.
    Bytes all;
    // The dialog is not in hex mode here, yet values above 127 must come back unchanged: the clamp
    // applies to entered values, not to bytes read from a chunk or a file. The result is 258
    // bytes, with 00, 0A, F0 and F7 among the inner ones.
    for (int32_t v = 0; v < 256; ++v)
        all.push_back(uint8_t(v));
    all.insert(all.begin(), 0xF0);
    all.push_back(0xF7);
    open(all);
    ASSERT_TRUE(edit()->exportFile((folder / "all.syx").string()));
    open({0xF0, 0xF7});
    ASSERT_TRUE(edit()->importFile((folder / "all.syx").string()));
    EXPECT_EQ(edit()->getBytes(), all);
    // getData() hands over one reference, which the temporary pointer takes and gives up at the
    // end of the statement.
    EXPECT_EQ(bytesOf(FReleasedPtr<PSysexChunk>(dialog->getData()).get()), all);
}

TEST_F(SysexEditorTest, AFileAboveOneMebibyteOrEmptyOrUnreadableIsRefusedWithAReason)
{
    // The limit comes from the file code, so the cases on either side of it move along when it
    // changes. The expected reason spells out 1 MiB and has to be changed with it.
    const int32_t limit = int32_t(kSysexFileLimit);
    const struct {
        const char* what;
        int32_t size; // -1: no file
        bool loads;
        const char* reason;
    } cases[] = {
        {"no file", -1, false, "cannot be read"},
        {"empty", 0, false, "no bytes"},
        {"two bytes", 2, true, nullptr},
        {"one below the limit", limit - 1, true, nullptr},
        {"at the limit", limit, true, nullptr},
        {"one above the limit", limit + 1, false, "larger than 1 MiB"},
        {"far above", 3 * limit, false, "larger than 1 MiB"},
    };
    const Bytes before = {0xF0, 0x01, 0xF7};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = folder / "file.syx";
        // The cases share one path, so the file of the case before must go or the case without a
        // file would find it.
        std::filesystem::remove(path);
        // An empty file is written from an empty list, because message() needs a first and a last
        // byte.
        if (c.size >= 0)
            writeFile(path, c.size > 0 ? message(c.size) : Bytes{});
        open(before);
        alerts.clear();
        EXPECT_EQ(edit()->importFile(path.string()), c.loads);
        if (c.loads) {
            EXPECT_EQ(edit()->countBytes(), c.size);
            EXPECT_EQ(table()->getRowCount(), (c.size + 7) / 8);
            EXPECT_TRUE(alerts.records().empty());
        } else {
            // A refusal must leave the message as it was and raise exactly one alert, which gives
            // the reason and the path.
            EXPECT_EQ(edit()->getBytes(), before);
            ASSERT_EQ(alerts.records().size(), 1u);
            EXPECT_NE(alerts.records()[0].request.message.find(c.reason), std::string::npos)
                << alerts.records()[0].request.message;
            EXPECT_NE(alerts.records()[0].request.message.find(path.string()), std::string::npos);
        }
    }
    // A file that cannot be written says so.
    open(before);
    alerts.clear();
    // The folder does not exist, so the file cannot be created there and the export has to report
    // failure.
    EXPECT_FALSE(edit()->exportFile((folder / "no-such-folder" / "x.syx").string()));
    ASSERT_EQ(alerts.records().size(), 1u);
    EXPECT_NE(alerts.records()[0].request.message.find("cannot be written"), std::string::npos);
}

TEST_F(SysexEditorTest, AnUnframedFileIsCorrectedOnlyWhenTheUserSaysOK)
{
    // Only the missing end is added: F0 41 10 gets an F7 and keeps its single F0, and a lone F7
    // gets an F0 in front. Closing the question without a button counts as Cancel and leaves the
    // old bytes.
    const struct {
        Bytes file;
        int32_t button; // 1 OK, 2 Cancel, 0 closed
        bool loads;
        Bytes after;
    } cases[] = {
        {{0x41, 0x10, 0x42}, 1, true, {0xF0, 0x41, 0x10, 0x42, 0xF7}},
        {{0xF0, 0x41, 0x10}, 1, true, {0xF0, 0x41, 0x10, 0xF7}},
        {{0x41, 0x10, 0xF7}, 1, true, {0xF0, 0x41, 0x10, 0xF7}},
        {{0xF7}, 1, true, {0xF0, 0xF7}},
        {{0xF0}, 1, true, {0xF0, 0xF7}},
        {{0x41, 0x10, 0x42}, 2, false, {0xF0, 0x01, 0xF7}},
        {{0x41, 0x10, 0x42}, 0, false, {0xF0, 0x01, 0xF7}},
    };
    const auto path = folder / "unframed.syx";
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "first " << int(c.file.front()) << " button " << c.button);
        writeFile(path, c.file);
        open({0xF0, 0x01, 0xF7});
        alerts.clear();
        // The answer must be waiting before the import starts, because importFile() asks the
        // question and acts on the reply before it returns.
        alerts.answer(c.button);
        EXPECT_EQ(edit()->importFile(path.string()), c.loads);
        EXPECT_EQ(edit()->getBytes(), c.after);
        // The question is the only alert: declining it must not bring up a second one with a
        // reason.
        ASSERT_EQ(alerts.records().size(), 1u);
        EXPECT_EQ(alerts.records()[0].request.message, "Sysex-File not valid! Correct it?");
        EXPECT_EQ(alerts.records()[0].request.buttons, (std::vector<std::string>{"OK", "Cancel"}));
        EXPECT_EQ(readFile(path), c.file); // the file itself is left as it is
    }
}

TEST_F(SysexEditorTest, SendPlaysTheBytesOnTheTracksOutputAtOnceAndNothingWithoutATrack)
{
    // The track event needs the project's root, so the project is opened first.
    openProject();
    auto* trackEvent = new MMidiTrackEvent(root, PortReference(), "Keys");
    rootNode->addEvent(trackEvent);
    auto* trackContext = new MEditContext(context, trackEvent);
    SysexListener listener;
    // The listener is connected before anything is sent, because it records only what reaches its
    // port.
    listener.port->connect(trackEvent->getMidiTrack()->getOutputPort());

    open({0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, false, nullptr);
    // Without a context there is no track to send to, and send() reports that by returning false.
    EXPECT_FALSE(edit()->send());
    open({0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, false, trackContext);
    press("send");
    EXPECT_EQ(listener.heard, (std::vector<Bytes>{{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}}));

    // The controller keeps the context without counting a reference, so the dialog must be closed
    // before the context is released.
    close();
    listener.port->disconnectAll();
    // The track's queue is emptied while the project that holds the track is still open.
    trackEvent->getMidiTrack()->flushQueue();
    trackContext->release();
    closeProject();
}

TEST_F(SysexEditorTest, OKConfirmsTheBytesAndCancelOrEscapeLeavesThem)
{
    // The buttons are clicked at fixed points in the dialog, which match the 440 by 318 layout
    // checked below. Moving them in the skin means changing these points too.
    const struct {
        const char* what;
        std::function<void(ui::UiTestHost&, PSysexEditDialog*)> act;
        bool confirmed;
    } cases[] = {
        {"OK", [](ui::UiTestHost& h, PSysexEditDialog* d) { h.hold(300).click(at(d, 394, 298)); }, true},
        {"Cancel", [](ui::UiTestHost& h, PSysexEditDialog* d) { h.hold(300).click(at(d, 314, 298)); }, false},
        {"Escape", [](ui::UiTestHost& h, PSysexEditDialog*) { h.hold(300).key(ui::kKeyEscape); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open({0xF0, 0x41, 0xF7});
        EXPECT_STREQ(dialog->getName().text(), "MIDI-Sysex-Editor");
        EXPECT_EQ(dialog->getWidth(), 440);
        EXPECT_EQ(dialog->getHeight(), 318);
        // The input is prepared before runModal(), which does not return until the dialog has
        // closed; called later, it would never arrive.
        c.act(host, dialog);
        dialog->runModal();
        // The confirmed bit starts clear and only the OK message sets it, so Escape gives the same
        // result as Cancel.
        EXPECT_EQ(dialog->isConfirmed(), c.confirmed);
    }
    // Hex mode changes the title but not the settings key, so both kinds of dialog share one set
    // of stored settings.
    open({0xF0, 0xF7}, true);
    EXPECT_STREQ(dialog->getName().text(), "MIDI-Hex-Editor");
    EXPECT_STREQ(dialog->getSettingsKey().text(), "sysexeditor");
}

} // namespace LUMETRA_UNIT
} // namespace
} // namespace lumetra::testing
