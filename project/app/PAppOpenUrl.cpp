// File > Open URL...: the user types a URL; its resource is fetched into the program's
// Downloads folder (in the user's data folder) under the URL's file name, a number added
// when that name is taken, and the file is then opened as File > Open opens it. A URL that
// cannot be fetched says why in an alert and leaves nothing behind.

#include "foundation/text/CmStr.h"
#include "foundation/text/UTranslatedString.h"
#include "network/NFetch.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "persistence/files/FUrl.h"
#include "project/app/PApplication.h"
#include "ui/controls/UCommonDialog.h"
#include "ui/windows/UAlert.h"

#include <cctype>
#include <filesystem>
#include <string>

namespace lumetra {

namespace {

UTranslatedString kOpenUrlTitle{"Open URL"};
UTranslatedString kUrlLabel{"URL"};
UTranslatedString kNamesNoFile{"names no file to open"};
// In the user's data folder, beside the skins.
constexpr const char* kDownloads = "Downloads";

// The last part of the URL's file part, decoded; empty when it names a folder or a name a
// file of the Downloads folder cannot take.
std::string fileNameOf(const FUrl& url)
{
    CmStr file(url.getFile());
    FUrl::unescape(file);
    std::string name = file.text() ? file.text() : "";
    if (const size_t slash = name.rfind('/'); slash != std::string::npos)
        name.erase(0, slash + 1);
    // A hidden name, or one the unescaping cut short at a NUL, would land where the user
    // does not look or somewhere else than asked.
    if (name.empty() || name[0] == '.')
        return "";
    return name;
}

// The name itself when the folder has no item of that name, else "stem 2.ext", "stem 3.ext"...
std::filesystem::path freeNameIn(const std::filesystem::path& folder, const std::string& name)
{
    namespace fs = std::filesystem;
    const fs::path given(name);
    const std::string stem = given.stem().string();
    const std::string extension = given.extension().string();
    fs::path candidate = folder / name;
    std::error_code error;
    for (int n = 2; fs::symlink_status(candidate, error).type() != fs::file_type::not_found && n < 10000; ++n)
        candidate = folder / (stem + " " + std::to_string(n) + extension);
    return candidate;
}

std::string asSentence(std::string text)
{
    if (!text.empty())
        text[0] = char(std::toupper(static_cast<unsigned char>(text[0])));
    if (!text.empty() && text.back() != '.' && text.back() != '!')
        text += '.';
    return text;
}

} // namespace

int32_t PApplication::openUrl()
{
    CmStr typed;
    if (!UCommonDialog::askText(kOpenUrlTitle.getText(), kUrlLabel.getText(), "", typed, false))
        return 1;
    const std::string text = typed.text() ? typed.text() : "";
    FUrl url(text.c_str());
    std::string name = fileNameOf(url);
    // A URL that is none is refused by the fetch before it writes anything.
    const bool isUrl = !url.getProtocol().isEmpty() && !*url.getFault();
    if (isUrl && name.empty()) {
        showNoteAlert(asSentence("\"" + text + "\" " + kNamesNoFile.getText()).c_str());
        return 1;
    }
    FNPath downloads(kDownloads, FNPath::kSupportFolder, kPathFolder, nullptr, true);
    FNFileSystem& files = FNFileSystem::getNativeFileSystem();
    if (!files.folderExists(&downloads) && !files.createFolder(&downloads)) {
        showNoteAlert(asSentence("the folder \"" + downloads.nativePath() + "\" could not be made").c_str());
        return 1;
    }
    const std::filesystem::path target = freeNameIn(downloads.nativePath(), name.empty() ? "download" : name);
    // Only a new name is taken: a file of that name made meanwhile stays as it is.
    const NFetchResult fetched = fetchUrlInto(text, target.string(), FSafeSaveMode::createOnly);
    if (!fetched.ok()) {
        showNoteAlert(asSentence(fetched.message).c_str());
        return 1;
    }
    FNPath path(target.string().c_str(), kPathFile);
    openFile(path);
    return 1;
}

} // namespace lumetra
