/*
 * Runs a modal panel that lists missing files and lets the user point each to its new place.
 * addMissingFile() fills the row list and missing_ in step; the buttons' values arrive in
 * update(), which calls resolve() with a mode. resolve() asks for a file or folder and passes a
 * mapper to applyMapper(), which tries the remaining rows. Files the relocation function accepts
 * leave the list, and the panel closes itself when resolve() has emptied it. installAppPoolHooks()
 * makes runPanel() the pool's way in.
 */
#include "project/app/PMissingFilesPanel.h"

#include "foundation/object/FClass.h"
#include "foundation/text/CmStr.h"
#include "foundation/text/UTranslatedString.h"
#include "foundation/text/UTranslator.h"
#include "framework/trees/FNPathMapper.h"
#include "model/PPool.h"
#include "persistence/files/FFileSystem.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/FileDialogs.h"
#include "platform/dialogs/Progress.h"
#include "project/app/PRowList.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"

#include <algorithm>
#include <cctype>

namespace lumetra {

namespace {

constexpr int16_t kFollowAllEdges = 0xF00;
constexpr int32_t kLabelHeight = 18;

UTranslatedString kTitle{"Resolve Missing Files"};
UTranslatedString kSearchTitle{"Search for File"};
UTranslatedString kLocateTitle{"Locate File: "};
UTranslatedString kFolderTitle{"Select folder with file: "};
UTranslatedString kCannotOpen{"Error: Can not open file!"};
UTranslatedString kUnsupported{"Error: Invalid or unsupported file!"};

// A panel without a pool, as the default constructor makes it, has each relocation refused here.
bool poolRelocate(PPool* pool, FNPath* oldPath, FNPath* newPath)
{
    return pool && pool->rebindFile(oldPath, newPath);
}

// Never null: setRelocate() puts poolRelocate back when given null, so relocate() calls it
// untested. It is shared by all panels.
PMissingFilesPanel::Relocate gRelocate = &poolRelocate;

void note(const char* message)
{
    dialogs::AlertRequest request;
    request.kind = dialogs::AlertKind::note;
    request.message = message;
    request.buttons = {tr("OK")};
    dialogs::alertBackend().run(request);
}

std::string lower(std::string text)
{
    // The character goes through unsigned char because std::tolower is undefined for negative
    // values, which bytes above 127 can be as plain char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Opened for reading and closed again at once.
bool opens(FNPath* path)
{
    FNFileSystem& files = FNFileSystem::getNativeFileSystem();
    FStream* stream = files.openFile(path, kOpenForReading);
    if (!stream)
        return false;
    files.closeFile(stream);
    return true;
}

// An empty string means that no folder has been remembered yet.
std::string startFolder()
{
    FNPath remembered(kPathFolder);
    return remembered.loadDefault(PMissingFilesPanel::kDefaultPathKey) ? remembered.nativePath() : std::string();
}

void remember(const std::string& native)
{
    FNPath(native.c_str(), kPathFolder).storeAsDefault(PMissingFilesPanel::kDefaultPathKey);
}

// "/media/kick.wav" gives "/media"; a name without a slash gives an empty string.
std::string folderOf(const std::string& native)
{
    const size_t slash = native.find_last_of('/');
    return slash == std::string::npos ? std::string() : native.substr(0, slash);
}

// Null entries are skipped. The panel clones the paths it is given, so the caller's own stay
// untouched, and it is released only after the modal run has ended.
void runPanel(PPool* pool, const std::vector<FNPath*>& missing)
{
    auto* panel = new PMissingFilesPanel(PMissingFilesPanel::kFrame, pool);
    for (FNPath* path : missing)
        if (path)
            panel->addMissingFile(*path);
    panel->runModal();
    panel->release();
}

} // namespace

const URect PMissingFilesPanel::kFrame(625, 225, 1125, 525);

void PMissingFilesPanel::setRelocate(Relocate relocate) { gRelocate = relocate ? relocate : &poolRelocate; }

PMissingFilesPanel::PMissingFilesPanel(const URect& frame, PPool* pool)
    : UModalDialog(frame, kStyle, kTitle.getText()), pool_(pool)
{
    setRunner(this);
    UScheme* scheme = getScheme();
    // Stands in when the window has no scheme; only metrics are read from it, within this
    // constructor, so a local object is enough.
    UScheme standard;
    if (!scheme)
        scheme = &standard;
    const int32_t margin = scheme->getMetric(SchemeMetric::kMargin);
    const int32_t buttonHeight = scheme->getMetric(SchemeMetric::kButtonHeight);
    const int32_t buttonWidth = scheme->getMetric(SchemeMetric::kButtonWidth);
    const int32_t w = getWidth(), h = getHeight();
    addChild(new ULabel(URect(margin, margin, w - margin, margin + kLabelHeight), tr("Missing Files:"), 0x01, 0));
    // The buttons right to left along the bottom: Close (the default), Search, Folder, Locate.
    URect button(w - margin - buttonWidth, h - margin - buttonHeight, w - margin, h - margin);
    UControl* close = makePushButton(button, "Close", kClose);
    for (const auto& [title, tag] : {std::pair{"Search", kSearch}, {"Folder", kFolder}, {"Locate", kLocate}}) {
        // Each step moves the same rectangle left by one button and one margin. With a width of
        // 500, a margin of 10 and buttons of 80, Close would span 410 to 490, Search 320 to 400
        // and Folder 230 to 310.
        button.offset(-(buttonWidth + margin), 0);
        addChild(makePushButton(button, title, tag));
    }
    addChild(close);
    setDefaultButton(close);
    // The buttons were shifted only sideways, so button.top still marks the top of their row and
    // the list ends one margin above it.
    list_ = new PRowList(URect(margin, margin + kLabelHeight + margin / 2, w - margin, button.top - margin));
    list_->setSizeMode(kFollowAllEdges);
    addChild(list_);
    setFocusView(list_);
    int32_t minimumWidth = 5 * scheme->getMetric(2) + 6 * scheme->getMetric(0);
    if (getStyle() & kStyleGrowBox)
        minimumWidth += scheme->getMetric(6);
    setSizeLimits(URect(minimumWidth, 200, 5000, 8000));
}

PMissingFilesPanel::~PMissingFilesPanel()
{
    for (FNPath* path : missing_)
        path->release();
    missing_.clear();
}

void PMissingFilesPanel::addMissingFile(const FNPath& path)
{
    CmStr full;
    // The cast is there because getFullPath() is called on a const path; if the full path comes
    // out empty, the row shows the bare name.
    const_cast<FNPath&>(path).getFullPath(full);
    list_->addRow(full.isEmpty() ? (path.getName() ? path.getName() : "") : full.text());
    // Row and clone are appended together: row i of the list must stay missing_[i], as resolve()
    // and removeRow() use one index for both.
    missing_.push_back(static_cast<FNPath*>(path.clone()));
}

void PMissingFilesPanel::update(CmObject* sender, int32_t)
{
    // Updates from senders that are not values are ignored, as are values with other tags.
    auto* value = dynamic_cast<UValue*>(sender);
    if (!value)
        return;
    switch (value->getTag()) {
    case kClose:
        requestClose();
        break;
    case kLocate:
        resolve(kModeLocate);
        break;
    case kFolder:
        resolve(kModeFolder);
        break;
    case kSearch:
        resolve(kModeSearch);
        break;
    default:
        break;
    }
}

void PMissingFilesPanel::close()
{
    closed_ = true;
    UModalDialog::close();
}

bool PMissingFilesPanel::relocate(FNPath* item, FNPath* candidate) { return gRelocate(pool_, item, candidate); }

// Takes the row from both lists to keep their indices equal. The path's reference is dropped here,
// so a caller must not use its pointer to that path afterwards.
void PMissingFilesPanel::removeRow(int32_t row)
{
    list_->removeRow(row);
    missing_[size_t(row)]->release();
    missing_.erase(missing_.begin() + row);
}

void PMissingFilesPanel::resolve(int32_t mode)
{
    if (missing_.empty())
        return;
    // A negative index becomes 0, so the first file is taken; the check above ensures that it
    // exists.
    const int32_t row = std::max(list_->getFirstSelected(), 0);
    FNPath* item = missing_[size_t(row)];
    const std::string name = item->getName() ? item->getName() : "";
    dialogs::DialogRequest request;
    request.startFolder = startFolder();
    if (mode == kModeFolder) {
        request.mode = dialogs::DialogMode::chooseFolder;
        request.title = std::string(kFolderTitle.getText()) + name;
        const dialogs::DialogAnswer answer = dialogs::backend().run(request);
        if (answer.paths.empty())
            return;
        remember(answer.paths.front());
        FNPath folder(answer.paths.front().c_str(), kPathFolder);
        FNPathMapper mapper(&folder);
        // The chosen folder is tried for all the missing files, not just the selected one, whose
        // name serves only for the dialog's title.
        applyMapper(mapper);
        if (missing_.empty())
            close();
        return;
    }
    // The finder dialog stands in as a file dialog that proposes the name.
    request.mode = dialogs::DialogMode::openFile;
    request.title = mode == kModeSearch ? kSearchTitle.getText() : std::string(kLocateTitle.getText()) + name;
    if (mode == kModeSearch)
        request.startName = name;
    const dialogs::DialogAnswer answer = dialogs::backend().run(request);
    if (answer.paths.empty())
        return;
    // Only Locate and Folder change the remembered folder; a Search leaves it as it was.
    if (mode == kModeLocate)
        remember(folderOf(answer.paths.front()));
    auto* candidate = new FNPath(answer.paths.front().c_str(), kPathFile);
    // Up to the success path each exit releases the candidate and leaves the row in place, so the
    // user can try again.
    if (!opens(candidate)) {
        note(kCannotOpen.getText());
        candidate->release();
        return;
    }
    // A file without a type of its own takes the missing file's.
    if (!FFileType(candidate->getFileType()).isValid())
        candidate->setFileType(item->getFileType());
    if (!relocate(item, candidate)) {
        note(kUnsupported.getText());
        candidate->release();
        return;
    }
    // A copy is needed because removeRow() releases item, while the mapper below still needs the
    // old path to describe the move.
    const FNPath old(*item);
    removeRow(row);
    FNPathMapper mapper(&old, candidate);
    candidate->release();
    applyMapper(mapper);
    if (missing_.empty())
        close();
}

void PMissingFilesPanel::applyMapper(const FNPathMapper& mapper)
{
    // Counted before rows are removed: it fixes both the start of the loop and the progress total.
    // 31 files bring up the progress display, 30 do not.
    const int32_t rows = int32_t(missing_.size());
    const bool progress = rows > kProgressThreshold;
    if (progress) {
        dialogs::ProgressRequest request;
        request.title = kTitle.getText();
        dialogs::progressBackend().begin(request);
        dialogs::progressBackend().setText("");
    }
    // The folder is read at most once, and only when the mapper finds no candidate for some file.
    // The flag is set before reading, so a failed listing is not tried again.
    bool listed = false;
    std::vector<std::string> names; // lower-cased, read once
    // names and entries share their indices: the first is compared, the second keeps the spelling
    // on disk.
    std::vector<std::string> entries;
    // Only the first search folder is used; a mapper without one skips the search by name.
    const FNPath* folder = mapper.getSearchFolderCount() > 0 ? mapper.getSearchFolder(0) : nullptr;
    bool relocated = false;
    int32_t done = 0;
    // Runs from the last row up, since removing a row shifts only those after it, which are
    // already done. After row 4 goes, rows 0 to 3 keep their places.
    for (int32_t row = rows - 1; row >= 0; --row) {
        FNPath* item = missing_[size_t(row)];
        FNPath* candidate = mapper.resolve(item, false);
        if (!candidate && folder) {
            if (!listed) {
                listed = true;
                FNFileSystem& files = FNFileSystem::getNativeFileSystem();
                FNPath where(*folder);
                if (FFileIterator* it = files.createIterator(&where)) {
                    while (FPath* entry = it->next())
                        if (entry->getName()) {
                            entries.emplace_back(entry->getName());
                            names.push_back(lower(entry->getName()));
                        }
                    it->release();
                }
            }
            const std::string wanted = lower(item->getName() ? item->getName() : "");
            // The first match wins. A missing "KICK.WAV" matches an entry "Kick.wav", and the path
            // is built with the entry's spelling, which a case-sensitive file system needs.
            for (size_t i = 0; i < names.size(); ++i)
                if (names[i] == wanted) {
                    candidate = new FNPath(entries[i].c_str(), *folder, kPathFile);
                    break;
                }
        }
        if (progress)
            dialogs::progressBackend().setFraction(double(++done) / rows);
        // The order matters: relocation is asked only for a file that opens, and the row goes only
        // once that is accepted. Otherwise the file stays listed.
        if (candidate && opens(candidate) && relocate(item, candidate)) {
            removeRow(row);
            relocated = true;
        }
        if (candidate)
            candidate->release();
    }
    if (progress)
        dialogs::progressBackend().end();
    if (relocated)
        invalidateAll();
}

void installAppPoolHooks(bool on)
{
    // The current hooks are read, changed in one field and written back, so the pool's other hooks
    // survive.
    PPoolHooks hooks = PPool::getHooks();
    hooks.locateMissingFiles = on ? &runPanel : nullptr;
    PPool::setHooks(hooks);
}

void registerMissingFilesPanelClass()
{
    registerClass<PMissingFilesPanel>(UModalDialog::classRecord(), &createDefaultInstance<PMissingFilesPanel>);
}

} // namespace lumetra
