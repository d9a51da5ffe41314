/*
 * Lets the user browse commands by category, assign, remove or reset their keys, and move key sets
 * to and from files. A choice in the category list refills the command list, and a choice there
 * refills the key list; list selections and button presses both arrive in update(), which sorts
 * them by tag. The command manager holds the assignments, so the panel looks commands up in it by
 * the names stored in the list rows, and reloads its lists when the manager signals a change.
 * Imports are read as an XML archive first, with a line-based text form as the fallback for key
 * command files. The row fields must match the lists' contents, which is why refills also reset
 * the rows to their right.
 */
#include "framework/GCommandEditorView.h"

#include "foundation/containers/CmLinkedList.h"
#include "foundation/text/UTranslator.h"
#include "framework/GCommand.h"
#include "framework/GCommandManager.h"
#include "persistence/archives/SettingsFile.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/attributes/FXmlArchive.h"
#include "persistence/files/FFileType.h"
#include "persistence/files/FPath.h"
#include "persistence/files/ProgramFileTypes.h"
#include "persistence/files/UFileSelector.h"
#include "persistence/streams/FMemoryStream.h"
#include "persistence/streams/FStream.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/text/CmString.h"
#include "framework/UKeyListDialogs.h"
#include "platform/dialogs/Alerts.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UStringList.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UAlert.h"
#include "ui/windows/USeparatorView.h"

#include <charconv>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace lumetra {

namespace {
// Compared as a prefix, so more text may follow it on the line.
constexpr std::string_view kMarker = "# Key Commands File";
constexpr std::string_view kVersionTag = "# Version:";
constexpr float kNewestVersion = 1.1f;
// Up to this version a bare operator sign means the number pad key; keyTextOf() adds the prefix.
constexpr float kPadKeyVersion = 1.0f;

void alert(const char* english) { showNoteAlert(UTranslator::instance().translate(english)); }

// A zero byte ends a line too, so runs of zero bytes between or after lines are skipped like blank
// lines.
bool isLineEnd(char c) { return c == '\r' || c == '\n' || c == '\0'; }

// Lines as the stream's line reader gives them: line-end bytes in front of a line are
// skipped, so no line is empty.
class LineReader {
public:
    // Holds a view, not a copy: the bytes must outlive the reader and the lines it hands out.
    explicit LineReader(std::string_view bytes) : bytes_(bytes) {}
    // Gives the next line without its line end, or nothing at the end. The bytes
    // "\r\nab\r\n\r\ncd" give "ab", then "cd", then nothing.
    std::optional<std::string_view> next()
    {
        while (at_ < bytes_.size() && isLineEnd(bytes_[at_]))
            ++at_;
        // Reached when nothing but line ends was left, so a trailing line break does not produce
        // an extra line.
        if (at_ >= bytes_.size())
            return std::nullopt;
        const size_t start = at_;
        while (at_ < bytes_.size() && !isLineEnd(bytes_[at_]))
            ++at_;
        return bytes_.substr(start, at_ - start);
    }

private:
    std::string_view bytes_;
    size_t at_ = 0;
};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

std::string_view skipSpace(std::string_view text)
{
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    return text;
}

// "# Version: <number>", the number read in the C locale whatever the user's is; 0 when
// the line does not read so.
float readVersion(std::string_view line)
{
    // The pattern's blanks match any run of blanks, as a scan format's do.
    if (line.empty() || line.front() != '#')
        return 0.0f;
    line = skipSpace(line.substr(1));
    constexpr std::string_view word = "Version:";
    if (line.substr(0, word.size()) != word)
        return 0.0f;
    line = skipSpace(line.substr(word.size()));
    // from_chars does not accept a leading plus sign, so it is dropped here.
    if (!line.empty() && line.front() == '+')
        line.remove_prefix(1);
    float value = 0.0f;
    // Parsing stops at the first character that cannot belong to the number, so "1.1 x" still
    // reads as 1.1.
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), value);
    (void)end;
    return error == std::errc() ? value : 0.0f;
}

// The fields between runs of double quotes; empty ones do not count.
std::vector<std::string_view> splitFields(std::string_view line)
{
    // The text between two quoted values is a field of its own. The line "File" "Open" "Ctrl+O",
    // with its quotes, splits into File, a blank, Open, a blank and Ctrl+O, so the values sit at
    // 0, 2 and 4.
    std::vector<std::string_view> fields;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && line[at] == '"')
            ++at;
        const size_t start = at;
        while (at < line.size() && line[at] != '"')
            ++at;
        // A closing quote at the end of the line leaves nothing after it, and no field is added
        // for that.
        if (at > start)
            fields.push_back(line.substr(start, at - start));
    }
    return fields;
}

// Turns the key field into text for UKeyCode::parse(); an empty result means that the line carries
// no key.
std::string keyTextOf(std::string_view field, float version)
{
    if (field.empty() || isLineEnd(field.front()))
        return {};
    std::string text(field);
    // With version 1.0 a "/" becomes "Pad /", while with 1.1 it stays "/". The whole text must
    // match, so "Ctrl+/" is left as it is in both.
    if (version <= kPadKeyVersion && (text == "/" || text == "*" || text == "-" || text == "+" || text == "."))
        text = "Pad " + text;
    // Shifted arrows are taken by the editors themselves.
    if (text.find("Arrow") != std::string::npos && text.find("Shift") != std::string::npos)
        return {};
    return text;
}

// Returns nothing when the file cannot be opened or is larger than kMaxKeyCommandsFileSize; an
// empty file gives an empty string.
std::optional<std::string> readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes;
    char block[8192];
    // The last block is usually short, which makes read() fail although bytes arrived; the
    // gcount() test still takes them in. The next round reads nothing and ends the loop.
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        bytes.append(block, size_t(in.gcount()));
        // Tested after each block, so an oversized file is given up at most one block past the
        // limit instead of being loaded whole.
        if (int64_t(bytes.size()) > kMaxKeyCommandsFileSize)
            return std::nullopt;
    }
    return bytes;
}

// The extension of a path's file type, else of its name.
std::string extensionOf(FNPath& path)
{
    // A file type without an extension, null or empty, falls through to the extension in the
    // path's name.
    const char* typeExtension = path.getFileType().getExtension();
    if (typeExtension && *typeExtension)
        return typeExtension;
    CmStr extension;
    return path.getExtension(extension) ? std::string(extension.text()) : std::string();
}
} // namespace

// Reads the text form: a first line that is ignored, the marker, the version, then one assignment
// per line. A wrong marker or version is reported to the user before the manager is touched.
GKeyTextResult readKeyCommandsText(GCommandManager& manager, std::string_view bytes)
{
    LineReader lines(bytes);
    // The first line is dropped unread. Blank lines do not count, so the marker must be on the
    // second line that has content.
    lines.next();
    const std::optional<std::string_view> marker = lines.next();
    if (!marker || marker->substr(0, kMarker.size()) != kMarker) {
        alert("This is not a key commands file!");
        return GKeyTextResult::kNotKeyFile;
    }
    // Stays 0 when the line is missing or is not a version line, and 0 is refused below just like
    // an unreadable number.
    float version = 0.0f;
    if (const std::optional<std::string_view> line = lines.next())
        if (line->substr(0, kVersionTag.size()) == kVersionTag)
            version = readVersion(*line);
    // Written as a negated range so that NaN, which from_chars can produce, is refused as well.
    // The bound is inclusive: 1.1 passes and 1.2 does not.
    if (!(version > 0.0f && version <= kNewestVersion)) {
        alert("Can not import this version of key commands file!");
        return GKeyTextResult::kBadVersion;
    }
    // The wipe waits for the first line that names a known command. A file in which no line
    // matches therefore leaves the assignments as they were, though the result is still kRead.
    bool wiped = false;
    while (const std::optional<std::string_view> line = lines.next()) {
        // front() needs a non-empty line, which LineReader guarantees.
        if (line->front() == '#')
            continue;
        const std::vector<std::string_view> fields = splitFields(*line);
        std::string category;
        std::string name;
        std::string keyText;
        // The values are at the even positions, with the separators between them at 1 and 3. A
        // short line leaves the later strings empty.
        if (fields.size() > 0)
            category = fields[0];
        if (fields.size() > 2)
            name = fields[2];
        if (fields.size() > 4)
            keyText = keyTextOf(fields[4], version);
        // Commands this program does not know are skipped, and the rest of the file is still read.
        GCommand* command = manager.findCommand(category.c_str(), name.c_str());
        if (!command)
            continue;
        // A text import replaces the whole set of assignments.
        if (!wiped) {
            manager.removeAllAssignments();
            wiped = true;
        }
        // A line without key text keeps the default-constructed key, and that key still goes
        // through the calls below. The text is parsed with false here, unlike the translated texts
        // taken from the panel's lists.
        UKeyCode key;
        if (!keyText.empty())
            key.parse(keyText.c_str(), false);
        // The key is freed from its earlier holder before it is assigned, so a key that occurs
        // twice in the file goes to the later line.
        manager.removeAssignmentByKey(key);
        manager.assignKey(category.c_str(), name.c_str(), key);
        manager.setMenuKey(command, key);
    }
    return GKeyTextResult::kRead;
}

// Writes either the full set or just the macros. The two use different element names, and
// importKeyCommandsFile() looks for the same names, so they must be changed together.
bool exportKeyCommandsFile(GCommandManager& manager, const std::string& path, bool macrosOnly)
{
    if (path.empty())
        return false;
    // The result of writeElement() is passed back through the lambda, so a failed write reaches
    // saveSettingsFile().
    return saveSettingsFile(path, [&](FStream& stream) {
        FXmlArchive archive(&stream, true);
        FAttributes tree;
        if (macrosOnly) {
            manager.saveMacros(tree);
            return archive.writeElement("MacroCommands", tree);
        }
        manager.saveAttributes(tree);
        return archive.writeElement("KeyCommands", tree);
    });
}

// Returns true only when an XML archive was loaded. A text import returns false even when it was
// read, so a caller that must refresh its display has to look at changed instead.
bool importKeyCommandsFile(GCommandManager& manager, const std::string& path, bool macroFile, bool* changed)
{
    if (changed)
        *changed = false;
    std::optional<std::string> bytes = readWholeFile(path);
    if (!bytes)
        return false;
    FMemoryStream stream(bytes->data(), int64_t(bytes->size()));
    FAttributes tree;
    bool loaded = false;
    {
        FXmlArchive archive(&stream, false);
        // Macro files have no text form: if the element is missing or does not load, the import
        // ends here with false.
        if (macroFile) {
            if (archive.parseElement("MacroCommands", tree))
                loaded = manager.loadAttributes(tree);
            if (changed)
                *changed = loaded;
            return loaded;
        }
        if (archive.parseElement("KeyCommands", tree))
            loaded = manager.loadAttributes(tree);
    }
    if (loaded) {
        if (changed)
            *changed = true;
        return true;
    }
    // Not an archive that could be loaded, so the same bytes are tried as text; this step shows
    // its own alerts when they are not that either.
    const GKeyTextResult result = readKeyCommandsText(manager, *bytes);
    if (changed)
        *changed = result == GKeyTextResult::kRead;
    return false;
}

// --- The panel ------------------------------------------------------------------------------

namespace {

constexpr int16_t kFollowAllEdges = 0xF00;
constexpr int16_t kFollowTopLeftRight = 0x700;
constexpr int16_t kAttachLeftBottom = 0x900;
constexpr int16_t kAttachRightBottom = 0xC00;
constexpr int32_t kListStyle = 0x701A;
// The category list is this much narrower than a third of the panel, and the key column gains the
// space.
constexpr int32_t kListGap = 30;

// Set while a category selection is being handled: the commands list's selection changes
// meanwhile are the panel's own.
bool gSelectingCategory = false;

// Without a scheme the value comes from a temporary default one, so layout() gets usable sizes
// either way.
int32_t metric(UScheme* scheme, int32_t n)
{
    if (scheme)
        return scheme->getMetric(n);
    UScheme standard;
    return standard.getMetric(n);
}

// Runs a two-button alert and returns the button number counted from 1: 1 for first, 2 for second.
int32_t ask(dialogs::AlertKind kind, const std::string& message, const char* first, const char* second)
{
    dialogs::AlertRequest request;
    request.kind = kind;
    request.message = message;
    request.buttons = {tr(first), tr(second)};
    return dialogs::alertBackend().run(request).button;
}

// Replaces each %s by the next argument. "%s->%s" with File and Open gives "File->Open". A null
// argument becomes empty text, a %s without an argument is kept as written, and argument text is
// not scanned for patterns.
std::string format(const char* pattern, std::initializer_list<const char*> args)
{
    std::string out;
    auto arg = args.begin();
    for (const char* p = pattern; *p; ++p) {
        if (p[0] == '%' && p[1] == 's' && arg != args.end()) {
            out += *arg ? *arg : "";
            ++arg;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// Takes the button from the scheme if that yields a UControl; otherwise the view, if there is one,
// is released and a plain control is made. Owner and tag make the press arrive in the owner's
// update().
UControl* makeButton(UScheme* scheme, const URect& at, const char* title, CmObject* owner, int32_t tag)
{
    UView* view = scheme ? scheme->createControl(0, at, 0, nullptr, tr(title)) : nullptr;
    auto* control = dynamic_cast<UControl*>(view);
    if (!control) {
        if (view)
            view->release();
        control = new UControl(at, tr(title), nullptr);
    }
    control->setOwner(owner, tag);
    return control;
}

} // namespace

// Measures a title by building a throwaway button and letting it size itself to its children. The
// result is never below width; the height just shapes the probe.
int32_t fittedWidth(UScheme* scheme, const char* title, int32_t width, int32_t height)
{
    UControl* probe = makeButton(scheme, URect(0, 0, width, height), title, nullptr, 0);
    probe->sizeToChildren(0, 0);
    const int32_t fitted = std::max(width, probe->getWidth());
    probe->release();
    return fitted;
}

// The order matters: layout() creates the key entry and lists that the following calls use.
// Selecting the first row last sends the panel through the category case of update(), which fills
// the keys.
GCommandEditorView::GCommandEditorView(const URect& frame, GCommandManager& manager)
    : UView(frame, "GCommandEditorView"), manager_(&manager)
{
    layout();
    manager_->addDependent(this);
    keyEntry_->addDependent(this);
    fillCategories();
    fillCommands();
    if (categories_->getCount() > 0)
        selectCategoryRow(0);
}

GCommandEditorView::~GCommandEditorView()
{
    // Either pointer may be null in an instance made without a manager. The registrations must go,
    // or the senders would keep notifying a destroyed panel.
    if (keyEntry_)
        keyEntry_->removeDependent(this);
    if (manager_)
        manager_->removeDependent(this);
}

// Builds three columns. With w = 500 and a margin of 10, c is (500 - 20) / 3 = 160: categories
// take 0 to 130, commands 140 to 300 and the key column starts at 310 with a width of 190.
void GCommandEditorView::layout()
{
    UScheme* scheme = getScheme();
    if (!scheme)
        scheme = UScheme::getCurrentScheme();
    const int32_t m0 = metric(scheme, SchemeMetric::kMargin);
    const int32_t m1 = metric(scheme, SchemeMetric::kButtonHeight);
    const int32_t m2 = metric(scheme, SchemeMetric::kButtonWidth);
    const int32_t m3 = metric(scheme, SchemeMetric::kDataFieldHeight);
    const int32_t w = getWidth(), h = getHeight();
    const int32_t c = (w - 2 * m0) / 3;

    categories_ = new UStringListWithTranslation(URect(0, 0, c - kListGap, h), kListStyle, tr("Categories"));
    categories_->setSizeMode(kFollowAllEdges);
    // The tag is what tells the three lists apart in update().
    categories_->setSelectionOwner(this, kTagCategories);
    addChild(categories_);
    const int32_t commandsLeft = c - kListGap + m0;
    commands_ = new UStringListWithTranslation(URect(commandsLeft, 0, commandsLeft + c, h), kListStyle, tr("Commands"));
    commands_->setSizeMode(kFollowAllEdges);
    commands_->setSelectionOwner(this, kTagCommands);
    addChild(commands_);
    auto* separator = new USeparatorView(categories_, commands_, 0);
    addChild(separator);
    // With c = 160 the category list can shrink to 80 and the command list to 65.
    separator->setFirstMinimum(c / 2);
    separator->setSecondMinimum((c - kListGap) / 2);

    // The buttons' width: the widest title when one needs more than the standard width.
    const char* titles[6] = {"Assign", "Remove", "Reset", "Import", "Export", "Show List"};
    // One common width keeps the two button columns aligned, whatever the length of the translated
    // titles.
    int32_t bw = m2;
    for (const char* title : titles)
        bw = std::max(bw, fittedWidth(scheme, title, m2, m1));
    const int32_t areaLeft = 2 * m0 + 2 * c - kListGap;
    int32_t areaWidth = w - areaLeft;
    // Two button columns and a margin must fit. With a margin of 10 and buttons grown from 80 to
    // 100, 2 * 100 + 10 = 210 is needed, so a column of 190 is widened.
    if (bw > m2)
        areaWidth = std::max(areaWidth, 2 * bw + m0);
    keyboard_ = new UView(URect(areaLeft, 0, areaLeft + areaWidth, h), "Keyboard");
    // Without the left attachment the column keeps its width and stays at the right edge, so extra
    // width goes to the two lists.
    keyboard_->setSizeMode(kFollowAllEdges & ~UView::kAttachLeft);
    addChild(keyboard_);
    const int32_t aw = areaWidth;
    // A plain list, not a translating one: its rows are already translated key texts, and they are
    // parsed back into keys later. Positions from here on are relative to keyboard_.
    keys_ = new UStringList(URect(0, 0, aw, kKeysBottom), kListStyle, tr("Keys"));
    keys_->setSizeMode(kFollowTopLeftRight);
    keys_->setSelectionOwner(this, kTagKeys);
    keyboard_->addChild(keys_);
    auto* prompt = new ULabel(URect(0, kLabelTop, aw, kEntryTop), tr("Type new Key Command"), 1, 0);
    prompt->setSizeMode(kFollowTopLeftRight);
    keyboard_->addChild(prompt);
    keyEntry_ = new UKeyCodeEdit(URect(0, kEntryTop, aw, kEntryTop + m3), UTextDisplay::kFramed, "", nullptr, 0);
    keyEntry_->setSizeMode(kFollowTopLeftRight);
    keyboard_->addChild(keyEntry_);
    // Shows which command already holds the key typed above it; update() fills it in.
    info_ = new ULabel(URect(0, kEntryTop + m3, aw, kEntryTop + 2 * m3), "", 1, 0);
    info_->setSizeMode(kFollowTopLeftRight);
    keyboard_->addChild(info_);

    // Right column from the bottom: Reset, Remove, Assign; left column: Export, Import,
    // Show List.
    const int32_t rightLeft = bw > m2 ? bw + m0 : aw - bw;
    const int32_t tags[6] = {kTagReset, kTagRemove, kTagAssign, kTagExport, kTagImport, kTagShowList};
    const char* names[6] = {"Reset", "Remove", "Assign", "Export", "Import", "Show List"};
    // The first three entries form the right column and the last three the left, each stacked
    // upwards. With h = 330, button height 20 and margin 10, step 2 ends at 330 - 2 * 30 = 270.
    for (int32_t i = 0; i < 6; ++i) {
        const int32_t x = i < 3 ? rightLeft : 0;
        const int32_t step = i % 3;
        const int32_t bottom = h - step * (m1 + m0);
        UControl* button = makeButton(scheme, URect(x, bottom - m1, x + bw, bottom), names[i], this, tags[i]);
        button->setSizeMode(i < 3 ? kAttachRightBottom : kAttachLeftBottom);
        keyboard_->addChild(button);
        // Indexed by tag, so the six tags must be consecutive, from kTagAssign to kTagShowList;
        // getButton() relies on the same range.
        buttons_[tags[i] - kTagAssign] = button;
    }
}

UControl* GCommandEditorView::getButton(int32_t tag) const
{
    return tag >= kTagAssign && tag <= kTagShowList ? buttons_[tag - kTagAssign] : nullptr;
}

// The key list shows this translated form, so its rows must be parsed with true to get the key
// back.
std::string GCommandEditorView::translatedText(const UKeyCode& key) const { return key.getText(true); }

UKeyCode GCommandEditorView::getEntryKey() const
{
    CmStr text;
    keyEntry_->getText(text);
    UKeyCode key;
    key.parse(text.text(), true);
    return key;
}

std::vector<std::string> GCommandEditorView::keyTexts() const
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < keys_->getCount(); ++i)
        out.emplace_back(keys_->getItem(i).text());
    return out;
}

void GCommandEditorView::clearEntry()
{
    keyEntry_->setText("");
    info_->setName("");
}

void GCommandEditorView::fillCategories()
{
    categories_->removeAll();
    for (int32_t i = 0; i < manager_->countCategories(); ++i) {
        GCommandCategory* category = manager_->getCategoryAt(i);
        // The raw name is stored with the row. getItemAt() with false reads it back for lookups in
        // the manager, while true gives the shown text.
        categories_->addItem(category->getName().text(), true, category->getName().text());
    }
}

void GCommandEditorView::fillCommands()
{
    // Without a category row the list keeps its contents; with a row whose category is not found
    // it ends up empty.
    if (categoryRow_ < 0)
        return;
    commands_->removeAll();
    const char* name = categories_->getItemAt(categoryRow_, false);
    GCommandCategory* category = name ? manager_->findCategory(name) : nullptr;
    if (!category)
        return;
    for (GCommand* command : category->getCommands())
        commands_->addItem(command->getDisplayName().text(), false, command->getName().text());
}

// Null when either row does not exist or the manager has no such command.
GCommand* GCommandEditorView::getSelectedCommand(int32_t row) const
{
    const char* category = categories_->getItemAt(categoryRow_, false);
    const char* command = commands_->getItemAt(row, false);
    return category && command ? manager_->findCommand(category, command) : nullptr;
}

void GCommandEditorView::fillKeys()
{
    keys_->removeAll();
    // The old row number means nothing in the refilled list, so Remove is inactive until a key is
    // selected again.
    keyRow_ = -1;
    if (categoryRow_ < 0 || commandRow_ < 0) {
        current_ = nullptr;
        return;
    }
    // current_ follows the selected command, and the assign, remove and reset steps use it to
    // update the menu key.
    current_ = getSelectedCommand(commandRow_);
    clearEntry();
    const char* category = categories_->getItemAt(categoryRow_, false);
    const char* command = commands_->getItemAt(commandRow_, false);
    if (!category || !command)
        return;
    std::vector<GKeyCommand*> list;
    manager_->collectAssignments(category, command, list);
    for (GKeyCommand* assignment : list)
        keys_->addItem(translatedText(assignment->getKey()).c_str());
}

void GCommandEditorView::selectCategoryRow(int32_t row)
{
    categories_->deselectAll();
    categories_->selectRow(row);
}

// The rows are set before the lists are filled because fillCommands() reads categoryRow_. current_
// is dropped since the command may no longer be among the manager's.
void GCommandEditorView::reloadLists()
{
    categoryRow_ = 0;
    current_ = nullptr;
    keyRow_ = -1;
    commandRow_ = -1;
    fillCategories();
    fillCommands();
}

// Sorts notifications by sender: the manager, the key entry, a category, then controls by their
// tag. What remains goes to the base class.
void GCommandEditorView::update(CmObject* sender, int32_t hint)
{
    if (sender == manager_) {
        reloadLists();
        return;
    }
    if (sender == keyEntry_) {
        UKeyCode key;
        keyEntry_->getKeyCode(key);
        const std::string text = translatedText(key);
        std::vector<GKeyCommand*> holders;
        // A free key clears the label. Otherwise the first holder is shown, for example "File -
        // Open".
        if (text.empty() || !manager_->findAssignmentByKey(key, holders)) {
            info_->setName("");
            return;
        }
        const std::string shown = std::string(tr(holders[0]->getCategory().text())) + " - " +
                                  tr(holders[0]->getCommand().text());
        info_->setName(shown.c_str());
        return;
    }
    // A change in a category matters to the lists only while that category is the one shown.
    if (auto* category = dynamic_cast<GCommandCategory*>(sender)) {
        const char* selected = categories_->getItemAt(categoryRow_, false);
        if (selected && std::strcmp(category->getName().text(), selected) == 0)
            fillCommands();
        return;
    }
    auto* value = dynamic_cast<UValue*>(sender);
    if (!value) {
        UView::update(sender, hint);
        return;
    }
    switch (value->getTag()) {
    case kTagCommands:
        if (gSelectingCategory)
            return;
        commandRow_ = value->getValue();
        fillKeys();
        return;
    case kTagCategories:
        // Refilling the command list can change its selection and call update() again; the flag
        // makes the commands case ignore that. The command row is therefore set to 0 by hand
        // before fillKeys() runs.
        gSelectingCategory = true;
        // A deselection reports a negative row; the last category is kept then.
        if (value->getValue() >= 0)
            categoryRow_ = value->getValue();
        fillCommands();
        commandRow_ = 0;
        fillKeys();
        gSelectingCategory = false;
        return;
    case kTagKeys:
        keyRow_ = value->getValue();
        // A deselection is stored, which disables Remove, but the text in the entry stays.
        if (keyRow_ >= 0)
            keyEntry_->setText(keys_->getItem(keyRow_).text());
        return;
    case kTagAssign:
        if (commandRow_ >= 0)
            assignKey();
        return;
    case kTagRemove:
        // The row tests come first, so the question is asked only when there is a key to name in
        // it.
        if (keyRow_ >= 0 && commandRow_ >= 0 &&
            ask(dialogs::AlertKind::caution,
                format(tr("Do you want to remove this key command\n\"%s\" ?"), {keys_->getItem(keyRow_).text()}),
                "Remove", "Cancel") == 1)
            removeKey();
        return;
    case kTagReset:
        // current_ is tested before the message is built because the message reads its names.
        if (commandRow_ >= 0 && current_ &&
            ask(dialogs::AlertKind::caution,
                format(tr("Do you want to reset this key command\n\"%s->%s\" ?"),
                       {tr(current_->getCategory().text()), tr(current_->getName().text())}),
                "Reset", "Cancel") == 1)
            resetCommandKeys();
        return;
    case kTagImport:
        importKeyCommands();
        return;
    case kTagExport:
        exportKeyCommands();
        return;
    case kTagShowList:
        showKeyList();
        return;
    default:
        UView::update(sender, hint);
    }
}

// Returns true when the caller may go on and assign the key. If another command holds it, the user
// is asked first, and on consent the key is taken from that holder here.
bool GCommandEditorView::confirmReassign(const UKeyCode& key)
{
    std::vector<GKeyCommand*> holders;
    if (!manager_->findAssignmentByKey(key, holders))
        return true;
    GKeyCommand* holder = holders[0];
    // Removing the assignment below may drop the manager's reference while the names are still
    // needed, so one is held here. Each later return has to release it.
    holder->retain();
    GCommand* command = manager_->findCommand(holder->getCategory().text(), holder->getCommand().text());
    // A holder whose command the manager no longer finds is passed over without a question.
    if (!command) {
        holder->release();
        return true;
    }
    const std::string text = translatedText(key);
    const std::string message = format(tr("\"%s\" is already used as key command by \"%s->%s\".\nDo you want to "
                                          "reassign this existing key command?"),
                                       {text.c_str(), tr(holder->getCategory().text()), tr(holder->getCommand().text())});
    if (ask(dialogs::AlertKind::note, message, "Assign", "Cancel") == 2) {
        holder->release();
        return false;
    }
    // The removal comes first so that getCurrentKey() returns what the former holder has left, and
    // its menu entry shows that key.
    manager_->removeAssignmentByKey(key);
    manager_->setMenuKey(command, manager_->getCurrentKey(holder->getCategory().text(), holder->getCommand().text()));
    holder->release();
    return true;
}

void GCommandEditorView::assignKey()
{
    const UKeyCode key = getEntryKey();
    const std::string text = translatedText(key);
    if (text.empty())
        return;
    // A key this command already has needs no question. Its row is removed and added again at the
    // end: with Ctrl+A and Ctrl+B listed, assigning Ctrl+A leaves Ctrl+B, Ctrl+A.
    bool listed = false;
    for (int32_t i = 0; i < keys_->getCount(); ++i)
        if (text == keys_->getItem(i).text()) {
            if (manager_->removeAssignmentByKey(key))
                keys_->removeItem(i);
            listed = true;
            break;
        }
    if (!listed && !confirmReassign(key))
        return;
    keys_->addItem(text.c_str());
    const char* category = categories_->getItemAt(categoryRow_, false);
    const char* command = commands_->getItemAt(commandRow_, false);
    if (categoryRow_ >= 0 && commandRow_ >= 0 && category && command)
        manager_->assignKey(category, command, key);
    // The menu shows the key assigned last, which is also the last row; removeKey() depends on
    // this.
    if (current_)
        manager_->setMenuKey(current_, key);
}

void GCommandEditorView::removeKey()
{
    if (keyRow_ < 0 || keyRow_ >= keys_->getCount())
        return;
    UKeyCode key;
    key.parse(keys_->getItem(keyRow_).text(), true);
    if (manager_->removeAssignmentByKey(key)) {
        // Worked out before the row goes, since the removal changes the count. Of three rows, row
        // 2 is the last.
        const bool wasLast = keyRow_ == keys_->getCount() - 1;
        keys_->removeItem(keyRow_);
        // Removing the last row takes away the menu's key, so the new last row replaces it, or a
        // default-constructed key when the list is empty. Removing an earlier row leaves the menu
        // as it is.
        if (wasLast && current_) {
            UKeyCode shown;
            if (keys_->getCount() > 0)
                shown.parse(keys_->getItem(keys_->getCount() - 1).text(), true);
            manager_->setMenuKey(current_, shown);
        }
    }
    clearEntry();
    keyRow_ = 0;
}

// Takes away the keys listed for the command and assigns the ones the command itself carries,
// asking about each that another command holds.
void GCommandEditorView::resetCommandKeys()
{
    // The rows stay in place during the loop, so the index remains valid; the list is emptied
    // afterwards in one step.
    for (int32_t i = 0; i < keys_->getCount(); ++i) {
        UKeyCode key;
        key.parse(keys_->getItem(i).text(), true);
        manager_->removeAssignmentByKey(key);
    }
    keys_->removeAll();
    keyEntry_->setText("");
    keyRow_ = -1;
    if (!current_)
        return;
    const char* category = categories_->getItemAt(categoryRow_, false);
    const char* command = commands_->getItemAt(commandRow_, false);
    UKeyCode remembered;
    for (int32_t i = 0; i < current_->countKeys(); ++i) {
        const UKeyCode key = current_->getKey(i);
        // Cancel skips this one key, and the remaining keys are still restored.
        if (!confirmReassign(key))
            continue;
        const std::string text = translatedText(key);
        if (text.empty())
            continue;
        keys_->addItem(text.c_str());
        if (category && command)
            manager_->assignKey(category, command, key);
        remembered = key;
    }
    // The last key restored goes to the menu, or a default-constructed key if none was.
    manager_->setMenuKey(current_, remembered);
}

// With false the question is skipped, for callers that need no confirmation.
void GCommandEditorView::resetAllKeys(bool ask_)
{
    if (ask_ && ask(dialogs::AlertKind::caution, tr("Do you want to reset all key commands?"), "Reset All",
                    "Cancel") == 2)
        return;
    // Clearing everything first means that no old assignment can stand in the way, so
    // confirmReassign() is not needed here.
    manager_->removeAllAssignments();
    for (int32_t c = 0; c < manager_->countCategories(); ++c) {
        GCommandCategory* category = manager_->getCategoryAt(c);
        for (GCommand* command : category->getCommands()) {
            UKeyCode shown;
            for (int32_t k = 0; k < command->countKeys(); ++k) {
                const UKeyCode key = command->getKey(k);
                manager_->assignKey(category->getName().text(), command->getName().text(), key);
                // Key codes of 0 are assigned but not shown: a command with one real key followed
                // by a 0 keeps the real key in its menu.
                if (key.toInt() != 0)
                    shown = key;
            }
            manager_->setMenuKey(command, shown);
        }
    }
    keys_->removeAll();
    clearEntry();
    fillKeys();
}

// Selects the command named by a "SelectCommand" message. The message counts as handled even if
// its texts are missing or match no row.
bool GCommandEditorView::handleMessage(FMessage* message)
{
    if (!message || !message->is("SelectCommand"))
        return false;
    auto* category = dynamic_cast<CmString*>(message->getObject("Category"));
    auto* title = dynamic_cast<CmString*>(message->getObject("Title"));
    if (!category || !title)
        return true;
    // Names are compared with the shown, translated texts. The category must be selected first
    // because that refills the command list searched next; without a match the current category's
    // commands are searched.
    for (int32_t i = 0; i < categories_->getCount(); ++i)
        if (std::strcmp(category->text(), categories_->getItemAt(i, true)) == 0) {
            selectCategoryRow(i);
            categories_->scrollToCell(0, i);
            break;
        }
    for (int32_t i = 0; i < commands_->getCount(); ++i)
        if (std::strcmp(title->text(), commands_->getItemAt(i, true)) == 0) {
            commands_->deselectAll();
            commands_->selectRow(i);
            commands_->scrollToCell(0, i);
            break;
        }
    return true;
}

void GCommandEditorView::collectKeyRecords(GCommandManager& manager, CmLinkedList& records)
{
    // In shared mode the list holds its own reference, so the release() after add() leaves the
    // record to the list.
    records.setOwnershipMode(CmContainer::kModeShared);
    for (int32_t c = 0; c < manager.countCategories(); ++c) {
        GCommandCategory* category = manager.getCategoryAt(c);
        for (GCommand* command : category->getCommands()) {
            std::vector<GKeyCommand*> list;
            manager.collectAssignments(category->getName().text(), command->getName().text(), list);
            for (GKeyCommand* assignment : list) {
                // Assignments whose key has no text would give blank rows and are left out.
                if (assignment->getKey().getText(false).empty())
                    continue;
                // A separate record made for display: it carries the translated category and the
                // display name instead of the names used for lookup.
                auto* record = new GKeyCommand(tr(category->getName().text()), command->getDisplayName().text(),
                                               assignment->getKey());
                records.add(record);
                record->release();
            }
        }
    }
}

void GCommandEditorView::showKeyList()
{
    CmLinkedList records;
    collectKeyRecords(*manager_, records);
    auto* dialog = new UListKeyDialog(URect(0, 0, 390, 330), 1, tr("List of key commands"), &records);
    dialog->runModal();
    dialog->release();
    // Emptied after the dialog is released, since the dialog was given a pointer to this list.
    records.removeAll();
}

bool GCommandEditorView::exportKeyCommands()
{
    const FFileType& keyType = programFileType(FProgramType::kKeyCommands);
    const FFileType& macroType = programFileType(FProgramType::kMacroCommands);
    CmLinkedList types;
    // The file types belong to the program, so the list must not release them.
    types.setOwnershipMode(CmContainer::kModeNone);
    types.add(const_cast<FFileType*>(&keyType));
    // Macros are offered for export only when the manager has a macro category.
    if (manager_->findCategory(GCommandManager::kMacroCategory))
        types.add(const_cast<FFileType*>(&macroType));
    UFileSelector selector(UFileSelector::kSaveFile, UTranslator::instance().translate("Export Key Commands"), &types,
                           0, nullptr);
    // Less than 1 means that no file was chosen.
    if (selector.run() < 1)
        return false;
    FNPath* path = selector.getPath(0);
    // The extension decides what is written: with the key commands extension the full set, with
    // another one just the macros.
    const bool asKeys = extensionOf(*path) == keyType.getExtension();
    return exportKeyCommandsFile(*manager_, path->nativePath(), !asKeys);
}

bool GCommandEditorView::importKeyCommands()
{
    const FFileType& keyType = programFileType(FProgramType::kKeyCommands);
    const FFileType& macroType = programFileType(FProgramType::kMacroCommands);
    CmLinkedList types;
    types.setOwnershipMode(CmContainer::kModeNone);
    types.add(const_cast<FFileType*>(&keyType));
    types.add(const_cast<FFileType*>(&macroType));
    UFileSelector selector(UFileSelector::kOpenFile, UTranslator::instance().translate("Import Key Commands"), &types,
                           0, nullptr);
    if (selector.run() < 1)
        return false;
    FNPath* path = selector.getPath(0);
    bool changed = false;
    const bool loaded =
        importKeyCommandsFile(*manager_, path->nativePath(), extensionOf(*path) == macroType.getExtension(), &changed);
    // Tests changed rather than loaded, because a text import changes the assignments but returns
    // false.
    if (changed)
        reloadLists();
    return loaded;
}

void registerCommandEditorViewClass()
{
    registerClass<GCommandEditorView>(UView::classRecord(), &createDefaultInstance<GCommandEditorView>);
}

} // namespace lumetra
