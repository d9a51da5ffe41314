/*
 * Runs the export command from the first check to the finished mixdown. It stops the transport,
 * collects the usable coder engines into a job, shows the save dialog, and lets the file type
 * chosen there select the engine. The list of types ties these steps together: its order is also
 * that of the dialog's filters and pop-up, so one index serves them all. Name clashes, stored
 * settings and unfinished fades are dealt with after the dialog and before the job runs.
 */
#include "project/export/ExportAudioMixdown.h"

#include "foundation/misc/FComponentManager.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/CmStr.h"
#include "foundation/text/UTranslator.h"
#include "model/MProject.h"
#include "model/PPool.h"
#include "persistence/files/FFileType.h"
#include "persistence/files/FPath.h"
#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/BusyCursor.h"
#include "platform/dialogs/FileDialogs.h"
#include "platform/dialogs/Progress.h"
#include "project/export/AudioExportDeck.h"
#include "project/export/CoderEngine.h"
#include "project/export/FadeRenders.h"
#include "project/export/PAudioExport.h"
#include "project/export/WaveEngine.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "transport/TGTransport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumetra {

namespace {

// Set while the command runs; isExportCommandRunning reports it to other code.
bool gGuard = false;

// Clears the flag on every way out of the command, including its many early returns.
struct GuardScope {
    GuardScope() { gGuard = true; }
    ~GuardScope() { gGuard = false; }
};

void note(const char* message)
{
    dialogs::alertBackend().run({dialogs::AlertKind::note, tr(message), {tr("OK")}, ""});
}

// A fade still rendering would be mixed as the clip's own audio: the export waits for the
// renders under way ("Rendering Fades", which the user may abort) and is refused, naming
// them, while a fade is left without its file.
bool fadesReadyForExport()
{
    // The progress window opens only when renders are really under way.
    if (fadeRendersUnderWay()) {
        dialogs::ProgressBackend& progress = dialogs::progressBackend();
        progress.begin({tr("Rendering Fades"), true, false, false});
        progress.setFraction(0.0);
        // Called with the share done so far; answering false ends the wait, which is how the
        // user's abort takes effect.
        waitForFadeRenders([&](double done) {
            progress.setFraction(done);
            return !progress.aborted();
        });
        progress.end();
    }
    // Asked again after the wait, whether it ended or was aborted, so an aborted render still
    // stops the export.
    const std::vector<UnrenderedFade> left = unrenderedFades(MProject::instance().getActiveRoot(), nullptr);
    if (left.empty())
        return true;
    std::string list;
    for (const UnrenderedFade& fade : left) {
        // snprintf cuts a long name to fit; the same holds for the whole message below, so a long
        // list of fades may end early but cannot overrun.
        char line[400];
        const char* name = fade.event->getName();
        std::snprintf(line, sizeof line, tr("the %s of \"%s\" on track %d"), tr(fade.kind), name ? name : "",
                      int(fade.track));
        list += (list.empty() ? "" : ", ") + std::string(line);
    }
    char message[1200];
    std::snprintf(message, sizeof message, tr("The mixdown was not exported: these fades have no rendered file: %s."),
                  list.c_str());
    dialogs::alertBackend().run({dialogs::AlertKind::caution, message, {tr("OK")}, ""});
    return false;
}

// Follows the save dialog for the engines' options view in its custom area: the type
// pop-up lists the engines' types and chooses one, and what the user does reaches the view
// as "FileSelector" messages.
class ExportDialogClient final : public dialogs::DialogClient {
public:
    // The list is held by reference, so it must outlive the client and must not change while the
    // dialog is open.
    ExportDialogClient(const std::vector<const FFileType*>& types, int32_t current) : types_(types), current_(current)
    {
    }
    // The index of the type last chosen in the pop-up, or the preselected one.
    int32_t chosen() const { return current_; }

    bool showItem(const std::string& path, bool folder) override
    {
        if (folder)
            return true;
        const FFileType* type = current();
        if (!type)
            return true;
        const std::string extension = std::filesystem::path(path).extension().string();
        // No extension, or a lone dot, cannot match any type, so the file is hidden.
        if (extension.size() < 2)
            return false;
        // An empty extension is skipped. The comparison leaves out the dot and ignores case, so
        // "Mix.AC3" shows for the type "ac3".
        for (const char* known : {type->getExtension(), type->getAltExtension()})
            if (*known && strcasecmp(extension.c_str() + 1, known) == 0)
                return true;
        return false;
    }

    void handleEvent(dialogs::DialogSession& session, dialogs::DialogEvent& event) override
    {
        using Kind = dialogs::DialogEventKind;
        switch (event.kind) {
        // Puts the pop-up on the preselected type when the dialog opens.
        case Kind::start: session.selectPopupEntry(current_); break;
        case Kind::popupChoice:
            if (event.choice < 0 || size_t(event.choice) >= types_.size())
                break;
            // Must change before the notification, which sends the type found through current().
            current_ = event.choice;
            session.notify("NewFileType", "FileType", const_cast<FFileType*>(current()), current()->getDescription());
            break;
        case Kind::cancel:
            // Remembers that the view has been told, so finish does not send a second cancel.
            cancelSent_ = true;
            session.notify("CancelClicked", nullptr, nullptr, "");
            break;
        default: break;
        }
    }

    void finish(dialogs::DialogSession& session, dialogs::DialogAnswer& answer, bool confirmed) override
    {
        // A name typed without an extension gets the chosen type's: the file must open as
        // what it holds.
        if (confirmed && !answer.paths.empty() && current() && *current()->getExtension() &&
            std::filesystem::path(answer.paths.front()).extension().empty())
            answer.paths.front() += std::string(".") + current()->getExtension();
        // A dialog with a client leaves the question before a file is replaced to it.
        if (confirmed && !answer.paths.empty() && std::filesystem::exists(answer.paths.front()) &&
            !replaceAllowed(answer.paths.front()))
            answer.paths.clear();
        // The steps above have an order: the extension is added first, so a typed "Mix" is checked
        // on disk as "Mix.ac3", and a refused replacement empties the paths. The confirmed answer
        // then takes the cancel branch here, and the caller sees an answer without a path.
        if (confirmed && !answer.paths.empty()) {
            // The view may keep the path: a heap object, of which it takes its own reference.
            auto* chosen = new FNPath(answer.paths.front().c_str(), kPathFile);
            session.notify("OkClicked", "SelectedPath", chosen, answer.paths.front());
            chosen->release();
            // The pop-up belongs to this client, so its choice is written into the answer, from
            // which exportAudioMixdown picks the engine.
            answer.filterIndex = current_;
        } else if (!cancelSent_) {
            session.notify("CancelClicked", nullptr, nullptr, "");
        }
    }

private:
    static bool replaceAllowed(const std::string& path)
    {
        dialogs::AlertRequest request;
        request.kind = dialogs::AlertKind::caution;
        const FNPath file(path.c_str(), kPathFile);
        request.message = std::string(tr("Do you want to replace ")) + file.getName() + "?";
        request.buttons = {tr("Replace"), tr("Cancel")};
        // Buttons count from 1 in the order given, so 1 is "Replace"; any other answer keeps the
        // existing file.
        return dialogs::alertBackend().run(request).button == 1;
    }

    const FFileType* current() const
    {
        // Null for an index outside the list, which also covers an empty list.
        return current_ >= 0 && size_t(current_) < types_.size() ? types_[size_t(current_)] : nullptr;
    }

    const std::vector<const FFileType*>& types_;
    int32_t current_;
    bool cancelSent_ = false;
};

// Fills the job with every coder engine that prepares itself and has a file type; answers
// the index of the type to preselect (the one of the job's stored path, else 0).
int32_t collectEngines(PAudioExport& job, std::vector<const FFileType*>& types, int32_t speakers, uint32_t mask,
                       const std::vector<int32_t>& order, double startSeconds)
{
    // Matching goes by the description of the stored path's type. The extension is used only when
    // that description is empty.
    const std::string remembered = job.getPath().getFileType().getDescription();
    // A path whose type is known by no registry is known by its extension.
    CmStr extension;
    job.getPath().getExtension(extension);
    int32_t preselect = 0;
    // Counts only the engines that are kept, so it is always the place of the newest entry in
    // types, unlike i, which also counts those left out.
    int32_t index = -1;
    const int32_t n = FComponentManager::countComponents(CoderEngine::kCategory);
    for (int32_t i = 0; i < n; ++i) {
        const char* name = FComponentManager::getComponentName(CoderEngine::kCategory, i);
        auto* engine = dynamic_cast<CoderEngine*>(FComponentManager::createComponent(&job, CoderEngine::kCategory, name));
        if (!engine)
            continue;
        // Its constructor loaded the engine's stored settings.
        engine->setMaxChannels(speakers);
        // The speaker count has to be set before this call, because an engine may derive its
        // channel count from it, as DolbyDigitalEngine does. An engine that answers false is
        // released and gets no entry.
        if (!engine->initDefaults()) {
            engine->release();
            continue;
        }
        engine->setOriginTime(startSeconds);
        // The cast also accepts classes derived from WaveEngine; comparing the class name limits
        // the channel layout to WaveEngine itself.
        if (auto* wave = dynamic_cast<WaveEngine*>(engine); wave && std::strcmp(engine->getClassName(), "WaveEngine") == 0)
            wave->setChannelLayout(mask, order.data(), int32_t(order.size()));
        const FFileType* type = engine->getFileType();
        if (!type) {
            engine->release();
            continue;
        }
        types.push_back(type);
        ++index;
        EngineInfo* info = job.addEngine(engine);
        const bool sameType =
            remembered.empty()
                ? !extension.isEmpty() && (compareIgnoreCase(extension.text(), type->getExtension()) == 0 ||
                                           compareIgnoreCase(extension.text(), type->getAltExtension()) == 0)
                : remembered == type->getDescription();
        // There is no break, so if several engines match the stored path, the last one is
        // preselected.
        if (sameType) {
            preselect = index;
            job.setSelectedEngine(info);
        }
    }
    return preselect;
}

} // namespace

bool isExportCommandRunning() { return gGuard; }

bool hasAudioToExport()
{
    AudioExportDeck& deck = audioExportDeck();
    // Both are needed: a mixer with at least one channel, and a deck to render it.
    return deck.getMixerChannelCount() > 0 && deck.hasDeck();
}

PoolClash resolvePoolClash(FNPath& path)
{
    if (!MProject::instance().isPathInPools(&path))
        return PoolClash::none;
    // Changes the caller's path in place, so after "Continue" the export goes to the new name
    // without further steps.
    path.makeUniqueName();
    char message[1200];
    std::snprintf(message, sizeof message, tr("This file is already used in a pool!\nThe new name \"%s\" will be used."),
                  path.getName());
    const dialogs::AlertAnswer choice =
        dialogs::alertBackend().run({dialogs::AlertKind::caution, message, {tr("Continue"), tr("Cancel")}, ""});
    // Button 1 is "Continue". Any other answer counts as cancelled, and the caller must then not
    // use the path.
    return choice.button == 1 ? PoolClash::renamed : PoolClash::cancelled;
}

void exportAudioMixdown()
{
    // The dialogs below can let the user start the command again while it runs; the second call
    // does nothing.
    if (gGuard)
        return;
    GuardScope guard;
    TGTransport& transport = TGTransport::instance();
    // Playback stops first, even if it then turns out that there is nothing to export.
    transport.stop();
    AudioExportDeck& deck = audioExportDeck();
    if (!hasAudioToExport()) {
        note("There is no audio track to export!");
        return;
    }

    std::vector<const FFileType*> types;
    // The job is reference counted, so the deleter releases it instead of deleting it. It is
    // declared before the options view and is therefore destroyed after it.
    std::unique_ptr<PAudioExport, void (*)(PAudioExport*)> job(new PAudioExport(),
                                                               [](PAudioExport* j) { j->release(); });
    int32_t preselect = 0;
    FNPath initial;
    {
        // The busy cursor covers the making of the engines only and is gone before the dialog
        // opens.
        dialogs::BusyCursorScope busy;
        uint32_t mask = 0;
        std::vector<int32_t> order;
        int32_t speakers = deck.getSpeakerArrangement(mask, order);
        // Without a usable arrangement the export falls back to stereo, with no channel order.
        if (speakers <= 0) {
            speakers = 2;
            order.clear();
        }
        // The export begins at the left locator, counted from the project's start time: a locator
        // at 10 s in a project that starts at 3600 s gives 3610 s.
        const double start = transport.getLeftLocator().convertInto(gSecondsDomain) +
                             transport.getStartTime().convertInto(gSecondsDomain);
        preselect = collectEngines(*job, types, speakers, mask, order, start);
        initial = job->getPath();
        // Proposes a free name so that accepting the dialog as it opens does not overwrite the
        // last export. An empty name stays empty.
        if (*initial.getName() != 0)
            initial.makeUniqueName();
    }

    dialogs::DialogRequest request;
    request.mode = dialogs::DialogMode::saveFile;
    request.title = tr("Export Audio Mixdown in");
    // Same order as types, so a filter's index is also the index of its type.
    for (const FFileType* type : types)
        request.filters.push_back({type->getDescription(), {type->getExtension()}});
    request.filterIndex = preselect;
    const std::string proposed = initial.nativePath();
    if (*initial.getName() != 0) {
        const std::filesystem::path split(proposed);
        request.startFolder = split.parent_path().string();
        request.startName = split.filename().string();
    }
    // With the user interface, the chosen type's engine shows its options in the dialog.
    std::unique_ptr<CmObject, void (*)(CmObject*)> options(nullptr, [](CmObject* view) { view->release(); });
    ExportDialogClient client(types, preselect);
    // The size test covers the case that no engine was usable: preselect is then 0 and the list
    // empty.
    if (CoderEngineViews* views = coderEngineViews(); views && size_t(preselect) < types.size()) {
        // The engine is selected before the view is made, because the view is built from the job
        // and shows its selected engine.
        job->selectEngineByFileType(*types[size_t(preselect)]);
        options.reset(views->makeExportOptionsView(*job));
    }
    // Only with a view are the client and the pop-up passed on. Without one the dialog handles the
    // choice of type itself, through the filters.
    if (options) {
        request.addedView = options.get();
        request.client = &client;
        for (const dialogs::TypeFilter& filter : request.filters)
            request.popup.push_back(filter.description);
        request.popupEntry = preselect;
    }
    const dialogs::DialogAnswer answer = dialogs::backend().run(request);
    // An empty answer is a cancel, or a refused replacement; nothing has been stored yet.
    if (answer.paths.empty())
        return;
    // The type the dialog ends on chooses the engine.
    const int32_t type = answer.filterIndex >= 0 ? answer.filterIndex : preselect;
    if (size_t(type) < types.size())
        job->selectEngineByFileType(*types[size_t(type)]);
    EngineInfo* selected = job->getSelectedEngine();
    // The engine can be cancelled through its own messages, so a path in the answer is not enough
    // to go on.
    if (selected && selected->engine && selected->engine->isCancelled())
        return;

    FNPath chosen(answer.paths.front().c_str(), kPathFile);
    // Comes before the path and settings are stored, so a cancel here leaves both as they were.
    if (resolvePoolClash(chosen) == PoolClash::cancelled)
        return;
    job->setPath(chosen);

    // Stored after the last question about the name but before the render, so the choices are
    // remembered even if the export fails.
    if (selected && selected->engine)
        selected->engine->saveSettings();
    FDefaultPool::setObject("PAudioExport", "Export Path", new FNPath(job->getPath()), 0);
    // Asked last before the run, since it may wait for renders; it shows its own message when it
    // refuses.
    if (!fadesReadyForExport())
        return;
    if (!job->run()) {
        // A file that could not be read is named: the user can mend or replace it.
        const MixdownExportResult& last = job->getLastResult();
        // Only a read failure has a message worth showing as it stands; other failures get the
        // general note.
        if (last.status == MixdownExportStatus::kReadFailed)
            dialogs::alertBackend().run({dialogs::AlertKind::caution, last.message, {tr("OK")}, ""});
        else
            note("An error occurred during the export!");
    }
}

} // namespace lumetra
