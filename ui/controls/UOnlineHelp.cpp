/*
 * Maps help keys to pages of a help book and opens them, and finds PDF documents by name and
 * language. load creates the single instance behind gHelp, hooks it into UWindow and parses the
 * map file; shutDown undoes the first two. parse fills map_ with pages prefixed by a section
 * number such as "[0]", and showHelp strips that prefix again before building a path. Names that
 * go into a path are checked first.
 */
#include "ui/controls/UOnlineHelp.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "persistence/files/FPath.h"
#include "platform/ui/LinkOpener.h"
#include "ui/windows/UAlert.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

UOnlineHelp* gHelp = nullptr;
// Null means that documentFolders works out the standard folders itself; a list set here replaces
// them entirely.
std::vector<std::string>* gDocumentFolders = nullptr;

constexpr uint32_t kShiftOptionCommand = 1 | 2 | 4;

std::string trimmed(const std::string& text)
{
    // Only spaces are trimmed; a tab at either end stays part of the text.
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// A relative name inside a folder: no absolute path, no "..", no URL scheme, no control
// character, no backslash.
bool isInsideName(const std::string& name)
{
    // The ".." test looks at the whole string, so a name like "a..b" is refused too.
    if (name.empty() || name[0] == '/' || name.find("..") != std::string::npos || name.find(':') != std::string::npos)
        return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '\\')
            return false;
    return true;
}

bool lettersOnly(const char* text)
{
    if (!text || !*text)
        return false;
    for (const char* p = text; *p; ++p)
        if (!std::isalpha(static_cast<unsigned char>(*p)))
            return false;
    return true;
}

std::string appName()
{
    const char* name = UController::getAppName();
    return name && *name ? name : "Lumetra";
}

std::vector<std::string> documentFolders()
{
    if (gDocumentFolders)
        return *gDocumentFolders;
    std::vector<std::string> folders;
    // Only absolute values count: a relative XDG_DATA_HOME falls through to HOME. At most one of
    // the two adds a folder, and it comes before the install's folder, so it is preferred.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
        folders.push_back(std::string(data) + "/doc");
    else if (const char* home = std::getenv("HOME"); home && *home == '/')
        folders.push_back(std::string(home) + "/.local/share/doc");
    if (UController* controller = UController::getController()) {
        // The install's share/doc: Contents lies in share/<program>/Contents.
        std::filesystem::path contents(controller->getBundleContentsFolder().nativePath());
        // A trailing slash leaves the path without a file name, and parent_path then removes just
        // the slash. So "/usr/share/app/Contents/" and the same path without the slash both lead
        // to "/usr/share/doc".
        if (!contents.has_filename())
            contents = contents.parent_path();
        folders.push_back((contents.parent_path().parent_path() / "doc").string());
    }
    return folders;
}

bool isFolder(const std::string& path)
{
    // With an error code the test does not throw; a path that cannot be examined counts as no
    // folder.
    std::error_code error;
    return !path.empty() && std::filesystem::is_directory(path, error);
}

bool isFile(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

void showOnlineHelpTopic(const char* topic)
{
    if (gHelp && topic)
        gHelp->showHelp(topic);
}

} // namespace

UOnlineHelp::~UOnlineHelp() = default;

UOnlineHelp* UOnlineHelp::get() { return gHelp; }

bool UOnlineHelp::load()
{
    // A later load reuses the instance. Without a controller the instance and the hook exist all
    // the same, but no map is read and the result is false.
    if (!gHelp) {
        gHelp = new UOnlineHelp();
        // From now on F1 and the help buttons reach the online help.
        UWindow::setOnlineHelp(&showOnlineHelpTopic);
    }
    UController* controller = UController::getController();
    if (!controller)
        return false;
    std::filesystem::path path(controller->getBundleContentsFolder().nativePath());
    path /= "Help";
    path /= "help map.txt";
    return gHelp->loadFile(path.string());
}

bool UOnlineHelp::shutDown()
{
    // A second call finds gHelp null and skips the release, so an explicit shutDown may be
    // followed by the registered terminator.
    if (gHelp)
        gHelp->release();
    gHelp = nullptr;
    UWindow::setOnlineHelp(nullptr);
    return true;
}

bool UOnlineHelp::loadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    // showHelp looks for the book folder beside the map file, so the map's own folder is kept.
    helpFolder_ = std::filesystem::path(path).parent_path().string();
    map_.clear();
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return parse(text.data(), text.size());
}

void UOnlineHelp::addEntry(const std::string& key, const std::string& page)
{
    // An entry without a key or page is dropped silently, as is an overlong one; the page length
    // includes its section prefix.
    if (key.empty() || page.empty() || key.size() > kMaxText || page.size() > kMaxText)
        return;
    // The first entry of a key stays.
    map_.emplace(key, page);
}

bool UOnlineHelp::parse(const char* data, size_t size)
{
    std::string prefix;
    size_t at = 0;
    while (at < size) {
        size_t end = at;
        // Either character ends a line, so CR LF produces an extra empty line, which the loop
        // below skips.
        while (end < size && data[end] != '\r' && data[end] != '\n')
            ++end;
        std::string line(data + at, end - at);
        at = end + 1;
        // A section line's rest is read as the start of a new line.
        for (;;) {
            const size_t first = line.find_first_not_of(' ');
            if (first == std::string::npos)
                break;
            line.erase(0, first);
            if (line.compare(0, 2, "//") == 0)
                break;
            // As the first section, "<Tools> brush: brush.htm" stores "Tools" as section 0 and
            // sets the prefix to "[0]". The loop then reads the rest, and key "brush" gets the
            // page "[0]brush.htm".
            if (line[0] == '<') {
                const size_t close = line.find('>');
                if (close == std::string::npos)
                    break;
                char number[16];
                std::snprintf(number, sizeof number, "[%d]", int(sections_.size()));
                prefix = number;
                sections_.push_back(line.substr(1, close - 1));
                line.erase(0, close + 1);
                continue;
            }
            const size_t colon = line.find(':');
            if (colon == std::string::npos)
                break;
            const std::string page = trimmed(line.substr(colon + 1));
            // A second colon on an entry line ends parsing with false; entries added before it
            // remain in the map.
            if (page.find(':') != std::string::npos)
                return false;
            // An empty page is passed without the prefix, because "[0]" alone would not be empty
            // and addEntry would store it.
            addEntry(trimmed(line.substr(0, colon)), page.empty() ? page : prefix + page);
            break;
        }
    }
    return true;
}

const std::string* UOnlineHelp::findPage(const std::string& key) const
{
    auto found = map_.find(key);
    // The pointer leads into map_ and is invalid once loadFile clears the map.
    return found == map_.end() ? nullptr : &found->second;
}

bool UOnlineHelp::showHelp(const char* key)
{
    if (!key)
        return false;
    UController* controller = UController::getController();
    // All three modifier bits must be down, other modifiers are ignored. The key is then shown in
    // an alert and no page is opened.
    if (controller && (controller->getModifiers() & kShiftOptionCommand) == kShiftOptionCommand) {
        showNoteAlert(key);
        return true;
    }
    if (sections_.empty())
        return false;
    const std::string book = appName() + " Help";
    const std::filesystem::path bookFolder = std::filesystem::path(helpFolder_) / book;
    if (const std::string* stored = findPage(key)) {
        std::string page = *stored;
        // "[n]" names the section; "[" without "]" is no section.
        if (!page.empty() && page[0] == '[')
            if (const size_t close = page.find(']'); close != std::string::npos)
                page.erase(0, close + 1);
        // Checked after the prefix is gone, since this is the text that goes into the path:
        // "[0]brush.htm" becomes "pgs/brush.htm".
        if (!isInsideName(page))
            return false;
        const std::string path = "pgs/" + page;
        ui::openHelpPage(book, path, (bookFolder / path).string());
        return true;
    }
    // Reached only when the map has no entry for the key, so a map entry named "toc" takes
    // precedence over the contents page.
    if (std::string(key) == "toc") {
        ui::openHelpPage(book, "", (bookFolder / "index.html").string());
        return true;
    }
    return std::string(key) == "index";
}

bool UOnlineHelp::showPDF(const char* name) { return showPDF(name, UTranslator::instance().getLanguage()); }

bool UOnlineHelp::showPDF(const char* name, const char* language)
{
    if (!name || !isInsideName(name) || std::string(name).find('/') != std::string::npos)
        return false;
    std::string folder;
    // The first folder that exists is used. Later ones are not tried, even when the document is
    // missing from it.
    for (const std::string& candidate : documentFolders())
        if (isFolder(candidate)) {
            folder = candidate;
            break;
        }
    if (folder.empty())
        return false;
    const std::filesystem::path base = std::filesystem::path(folder) / appName();
    // A null or empty language and "us" all mean the plain file name. For "guide" and "de" the
    // code tries guide_de.pdf and then guide.pdf.
    const bool suffixed = language && *language && std::string(language) != "us";
    // The language becomes part of the file name, so one with a slash, dot or digit is refused
    // without trying the plain file.
    if (suffixed && !lettersOnly(language))
        return false;
    std::string path = (base / (std::string(name) + (suffixed ? std::string("_") + language : "") + ".pdf")).string();
    if (!isFile(path)) {
        if (!suffixed)
            return false;
        path = (base / (std::string(name) + ".pdf")).string();
        if (!isFile(path))
            return false;
    }
    return ui::openDocument(path);
}

void UOnlineHelp::setDocumentFolders(const std::vector<std::string>& folders)
{
    delete gDocumentFolders;
    // The list is copied, so the caller's vector need not live on. An empty list brings the
    // standard folders back.
    gDocumentFolders = folders.empty() ? nullptr : new std::vector<std::string>(folders);
}

void registerOnlineHelpClass()
{
    registerClass<UOnlineHelp>(FShared::classRecord(), &createDefaultInstance<UOnlineHelp>);
    // Being a static local, the terminator is built on the first call only, so registering again
    // does not add another.
    static FTerminator terminator(&UOnlineHelp::shutDown, "UOnlineHelp");
}

} // namespace lumetra
