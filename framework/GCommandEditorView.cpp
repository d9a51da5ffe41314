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
#include "ui/windows/UAlert.h"

#include <charconv>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace lumetra {

namespace {
constexpr std::string_view kMarker = "# Key Commands File";
constexpr std::string_view kVersionTag = "# Version:";
constexpr float kNewestVersion = 1.1f;
constexpr float kPadKeyVersion = 1.0f;

void alert(const char* english) { showNoteAlert(UTranslator::instance().translate(english)); }

bool isLineEnd(char c) { return c == '\r' || c == '\n' || c == '\0'; }

// Lines as the stream's line reader gives them: line-end bytes in front of a line are
// skipped, so no line is empty.
class LineReader {
public:
    explicit LineReader(std::string_view bytes) : bytes_(bytes) {}
    std::optional<std::string_view> next()
    {
        while (at_ < bytes_.size() && isLineEnd(bytes_[at_]))
            ++at_;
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
    if (!line.empty() && line.front() == '+')
        line.remove_prefix(1);
    float value = 0.0f;
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), value);
    (void)end;
    return error == std::errc() ? value : 0.0f;
}

// The fields between runs of double quotes; empty ones do not count.
std::vector<std::string_view> splitFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && line[at] == '"')
            ++at;
        const size_t start = at;
        while (at < line.size() && line[at] != '"')
            ++at;
        if (at > start)
            fields.push_back(line.substr(start, at - start));
    }
    return fields;
}

std::string keyTextOf(std::string_view field, float version)
{
    if (field.empty() || isLineEnd(field.front()))
        return {};
    std::string text(field);
    if (version <= kPadKeyVersion && (text == "/" || text == "*" || text == "-" || text == "+" || text == "."))
        text = "Pad " + text;
    // Shifted arrows are taken by the editors themselves.
    if (text.find("Arrow") != std::string::npos && text.find("Shift") != std::string::npos)
        return {};
    return text;
}

std::optional<std::string> readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes;
    char block[8192];
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        bytes.append(block, size_t(in.gcount()));
        if (int64_t(bytes.size()) > kMaxKeyCommandsFileSize)
            return std::nullopt;
    }
    return bytes;
}

// The extension of a path's file type, else of its name.
std::string extensionOf(FNPath& path)
{
    const char* typeExtension = path.getFileType().getExtension();
    if (typeExtension && *typeExtension)
        return typeExtension;
    CmStr extension;
    return path.getExtension(extension) ? std::string(extension.text()) : std::string();
}
} // namespace

GKeyTextResult readKeyCommandsText(GCommandManager& manager, std::string_view bytes)
{
    LineReader lines(bytes);
    lines.next();
    const std::optional<std::string_view> marker = lines.next();
    if (!marker || marker->substr(0, kMarker.size()) != kMarker) {
        alert("This is not a key commands file!");
        return GKeyTextResult::kNotKeyFile;
    }
    float version = 0.0f;
    if (const std::optional<std::string_view> line = lines.next())
        if (line->substr(0, kVersionTag.size()) == kVersionTag)
            version = readVersion(*line);
    if (!(version > 0.0f && version <= kNewestVersion)) {
        alert("Can not import this version of key commands file!");
        return GKeyTextResult::kBadVersion;
    }
    bool wiped = false;
    while (const std::optional<std::string_view> line = lines.next()) {
        if (line->front() == '#')
            continue;
        const std::vector<std::string_view> fields = splitFields(*line);
        std::string category;
        std::string name;
        std::string keyText;
        if (fields.size() > 0)
            category = fields[0];
        if (fields.size() > 2)
            name = fields[2];
        if (fields.size() > 4)
            keyText = keyTextOf(fields[4], version);
        GCommand* command = manager.findCommand(category.c_str(), name.c_str());
        if (!command)
            continue;
        // A text import replaces the whole set of assignments.
        if (!wiped) {
            manager.removeAllAssignments();
            wiped = true;
        }
        UKeyCode key;
        if (!keyText.empty())
            key.parse(keyText.c_str(), false);
        manager.removeAssignmentByKey(key);
        manager.assignKey(category.c_str(), name.c_str(), key);
        manager.setMenuKey(command, key);
    }
    return GKeyTextResult::kRead;
}

bool exportKeyCommandsFile(GCommandManager& manager, const std::string& path, bool macrosOnly)
{
    if (path.empty())
        return false;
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
    const GKeyTextResult result = readKeyCommandsText(manager, *bytes);
    if (changed)
        *changed = result == GKeyTextResult::kRead;
    return false;
}

bool GCommandEditorView::exportKeyCommands()
{
    const FFileType& keyType = programFileType(FProgramType::kKeyCommands);
    const FFileType& macroType = programFileType(FProgramType::kMacroCommands);
    CmLinkedList types;
    types.setOwnershipMode(CmContainer::kModeNone);
    types.add(const_cast<FFileType*>(&keyType));
    if (manager_.findCategory(GCommandManager::kMacroCategory))
        types.add(const_cast<FFileType*>(&macroType));
    UFileSelector selector(UFileSelector::kSaveFile, UTranslator::instance().translate("Export Key Commands"), &types,
                           0, nullptr);
    if (selector.run() < 1)
        return false;
    FNPath* path = selector.getPath(0);
    const bool asKeys = extensionOf(*path) == keyType.getExtension();
    return exportKeyCommandsFile(manager_, path->nativePath(), !asKeys);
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
        importKeyCommandsFile(manager_, path->nativePath(), extensionOf(*path) == macroType.getExtension(), &changed);
    if (changed)
        reloadLists();
    return loaded;
}

} // namespace lumetra
