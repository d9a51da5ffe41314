// The command table of a score view: the menu and key commands the frame performs and
// answers for, and the named notices it follows.
#include "score/editor/ScoreFrame.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "framework/GAction.h"
#include "model/MEventOperations.h"
#include "midi/data/MMidiEvent.h"
#include "midi/setup/PMidiLengthSnap.h"
#include "score/editor/ScoreEditActions.h"
#include "score/editor/ScoreEditTools.h"
#include "score/editor/ScoreEditor.h"
#include "score/editor/ScoreFontCommands.h"
#include "score/editor/ScoreFrameCommands.h"
#include "score/editor/ScoreLocate.h"
#include "score/editor/ScoreStaffSettingsOpener.h"
#include "score/editor/ScoreExportDialog.h"
#include "score/editor/ScorePrintTask.h"
#include "score/editor/ScoreSymbolPalettes.h"
#include "score/editor/ScoreTextSettings.h"
#include "score/editor/ScoreToolCommands.h"
#include "score/editor/ScoreVoiceCommands.h"
#include "score/editor/UScoreView.h"
#include "score/data/ScoreViews.h"
#include "score/layout/AutoLayout.h"
#include "score/layout/LayoutCommands.h"
#include "score/layout/LayoutMarkerTree.h"
#include "score/layout/MLayout.h"
#include "score/ui/BraceGroupsDialog.h"
#include "score/elements/Note.h"
#include "score/model/ScEventRef.h"
#include "score/model/Score.h"
#include "score/model/Voice.h"
#include "model/MModelServices.h"
#include "model/MRoot.h"
#include "transport/TTime.h"
#include "model/MTrackEvent.h"
#include "foundation/text/UTranslator.h"
#include "score/model/ScoreContext.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

// The earliest start (score ticks) of a selected note with an event; false without one.
bool firstSelectedNoteStart(Score& score, int32_t& start)
{
    bool found = false;
    for (Voice* staff = score.firstStaff; staff; staff = staff->nextStaff)
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
            if (e->getKind() == kElNote && e->isSelected() && e->getEventRef() && e->getEventRef()->getEvent()) {
                const int32_t at = e->getEventRef()->getStartTicks();
                start = found ? std::min(start, at) : at;
                found = true;
            }
    return found;
}

// Every visible note becomes selected; false when there is none.
bool selectAllNotes(Score& score)
{
    bool any = false;
    for (Voice* staff = score.firstStaff; staff; staff = staff->nextStaff)
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
            if (e->getKind() == kElNote && !e->isHidden()) {
                score.setSelected(e, staff, true);
                any = true;
            }
    return any;
}

// The mute commands on the selected notes' events (an action that names its own objects
// keeps them), through the frame's edit contexts. "Mute/Unmute Objects" mutes them when one
// is playing and unmutes them otherwise. 0 when nothing would change.
int32_t muteSelection(ScoreFrame& frame, GAction& action, int32_t mode, bool query)
{
    MEditContextHolder& holder = frame.getEditHolder();
    if (action.getAttribute("Object") || action.getAttribute("Objects") || action.getIntAttribute("All") > 0)
        return std::max(0, holder.muteObjects(&action, mode, query));
    Score* score = frame.getScore();
    CmArray selected(0, 8);
    selected.setOwnershipMode(CmContainer::kModeShared);
    std::set<const MEvent*> seen;
    bool anyPlaying = false;
    for (Voice* staff = score ? score->firstStaff : nullptr; staff; staff = staff->nextStaff)
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
            if (MEvent* event = e->isSelected() && e->getEventRef() ? e->getEventRef()->getEvent() : nullptr;
                event && seen.insert(event).second) {
                selected.add(event);
                anyPlaying = anyPlaying || (event->canMute() && !event->isMuted());
            }
    if (selected.getCount() == 0)
        return 0;
    if (mode == MEditContextHolder::kToggleMute)
        mode = anyPlaying ? MEditContextHolder::kMute : MEditContextHolder::kUnmute;
    action.setAttribute("Objects", &selected, false);
    const int32_t answer = holder.muteObjects(&action, mode, query);
    action.removeAttribute("Objects");
    selected.removeAll();
    // The notes take their events' muted state when the score is built: built again, the
    // muted notes show in their colour.
    if (!query && answer > 0)
        frame.rebuildScore();
    return std::max(0, answer);
}

// The "Auto Layout" dialog, then the run it asks for. Option lays out one page only; the
// keys count as the dialog closes.
void openAutoLayoutDialog(ScoreFrame& frame)
{
    const auto heldKeys = [] {
        UController* controller = UController::getController();
        const uint32_t held = controller ? controller->getModifiers() : 0;
        return AutoLayoutKeys{(held & UKeyCode::kOption) != 0, (held & UKeyCode::kCommand) != 0};
    };
    if (Score* score = frame.getScore(); score && autoLayoutFromDialog(*score, heldKeys))
        frame.afterRebuild();
}

// The "Braces and Brackets" dialog over the layout's groups and the names' place; OK stores
// them with the layout as one undoable step and the pages show them.
void openBraceGroupsDialog(ScoreFrame& frame)
{
    Score* score = frame.getScore();
    MLayout* layout = score ? score->layout.layout : nullptr;
    if (!layout || !score->context)
        return;
    std::vector<std::string> tracks;
    for (int16_t t = 0; t < score->context->trackCount(); ++t) {
        MTrackEvent* track = score->context->trackAt(t);
        tracks.emplace_back(track && track->getName() ? track->getName() : "");
    }
    int32_t brackets[MLayout::kSetWords], braces[MLayout::kSetWords];
    std::copy(std::begin(layout->bracketMask), std::end(layout->bracketMask), brackets);
    std::copy(std::begin(layout->braceMask), std::end(layout->braceMask), braces);
    bool namesBeside = (layout->pageFlags() & MLayout::kNamesBeside) != 0;
    const bool namesBefore = namesBeside;
    if (!BraceGroupsDialog::run(tracks, brackets, braces, namesBeside))
        return;
    if (std::equal(std::begin(brackets), std::end(brackets), layout->bracketMask) &&
        std::equal(std::begin(braces), std::end(braces), layout->braceMask) && namesBeside == namesBefore)
        return;
    // The frame hears the change and its undo through the layout.
    frame.watchLayout(layout);
    frame.performCommand(new LayoutBraceGroups(layout, brackets, braces, namesBeside), tr(LayoutBraceGroups::kName));
    frame.finishScoreEdit();
}

} // namespace

int16_t ScoreFrameCommands::textSizeFromName(const char* name)
{
    float size = 0.0f;
    if (!name || std::sscanf(name, "%f", &size) != 1 || !(size == size))
        size = 0.0f;
    const double truncated = std::clamp(double(size), double(kMinTextSize), double(kMaxTextSize));
    return int16_t(truncated);
}

int16_t ScoreFrameCommands::textStyleFromName(const char* name)
{
    long style = 0;
    if (!name || std::sscanf(name, "%ld", &style) != 1)
        style = 0;
    return int16_t(style);
}

int32_t ScoreFrameCommands::answerAction(ScoreFrame& frame, GAction& action, bool query)
{
    Score* score = frame.getScore();
    UScoreView* view = frame.getView();
    ScStatusValues* status = view ? view->getStatusValues() : nullptr;
    const CmStr& category = action.getCategory();
    const char* name = action.getName().text() ? action.getName().text() : "";
    // What no row takes goes to the score's tool commands.
    const auto byDefault = [&] { return ScoreToolCommands::answerDefault(frame, action, query); };
    if (category.compare("Tool") == 0) {
        const ScoreFrame::ToolRow* row = ScoreFrame::toolRowByKeyCommand(name);
        if (!row)
            return 0;
        if (!query)
            frame.setTool(row->code);
        return 1;
    }
    if (category.compare("File") == 0) {
        const int32_t answer = std::strcmp(name, "Export Score") == 0 ? answerScoreExportCommand(frame, query)
                                                                       : answerScorePrintCommand(frame, name, query);
        return answer != 0 ? answer : byDefault();
    }
    if (category.compare("Scores") == 0) {
        if (std::strcmp(name, "staff set") == 0) {
            // The current staff's track (the first staff's without one); disabled while no
            // dialog is registered.
            Voice* staff = score ? (score->currentStaff ? score->currentStaff : score->firstStaff) : nullptr;
            Voice* main = staff ? firstHeaderOfTrack(staff) : nullptr;
            if (!staffSettingsOpener() || !(main ? main : staff))
                return 0;
            if (!query)
                ScoreEditActions::editCurrentStaff(frame);
            return 1;
        }
        if (std::strcmp(name, "set font") == 0) {
            if (!query)
                openTextSettingsPanel(frame);
            return 1;
        }
        if (std::strcmp(name, "symbol palette") == 0) {
            if (!query)
                openSymbolPalettePanel(frame);
            return 1;
        }
        if (std::strcmp(name, "braces") == 0) {
            // Braces and brackets show on pages: the item is there only in page mode.
            if (!score || !score->pageMode() || !score->layout.layout)
                return 0;
            if (!query)
                openBraceGroupsDialog(frame);
            return 1;
        }
        if (std::strcmp(name, "auto layout") == 0) {
            // Auto layout places pages: the item is there only in page mode.
            if (!score || !score->pageMode())
                return 0;
            if (!query)
                openAutoLayoutDialog(frame);
            return 1;
        }
        return byDefault();
    }
    if (category.compare("Score Functions") == 0) {
        if (std::strstr(name, "to voice")) {
            // "1 to voice" is the first voice.
            const int16_t voice = int16_t(name[0] - '1');
            if (!ScoreVoiceCommands::canMoveToVoice(frame, voice))
                return 0;
            if (!query)
                ScoreVoiceCommands::moveToVoice(frame, voice);
            return 1;
        }
        if (std::strcmp(name, "flip") == 0) {
            if (!ScoreVoiceCommands::anySelected(frame))
                return 0;
            if (!query)
                ScoreVoiceCommands::flipStems(frame);
            return 1;
        }
        return byDefault();
    }
    if (category.compare("MIDI") == 0) {
        // The MIDI commands insert and change lengths by the window's snap: its snap object,
        // which they read, not the value that shows it.
        PLengthSnapValue* snap = status ? status->getInsertLengthValue() : nullptr;
        if (snap && snap->getLengthSnap())
            action.setAttribute("Length Snap", snap->getLengthSnap(), true);
        // The MIDI functions (Transpose..., the quantizes) run on the score's parts and their
        // selected notes, through the parts' event operations, as the other editors hand them.
        if (MEventOperations* operations = frame.getEditHolder().getEventOperations(nullptr)) {
            FMessage message{uint32_t(query ? kActionQuery : kActionPerform)};
            message.setObject("Action", &action, 0);
            if (const int32_t handled = operations->performAction(&frame.editHolderObject(), &action, &message))
                return handled;
        }
        return byDefault();
    }
    if (category.compare("Edit") == 0) {
        if (std::strcmp(name, "Delete") == 0) {
            if (!score || !ScoreVoiceCommands::anySelected(frame))
                return 0;
            return query || ScoreEditTools::deleteSelection(frame) ? 1 : 0;
        }
        if (std::strcmp(name, "Select All") == 0) {
            if (!score)
                return 0;
            if (query)
                return 1;
            const bool any = selectAllNotes(*score);
            if (view)
                ScoreEditTools::selectionShown(*view);
            return any ? 1 : 0;
        }
        // The clipboard's three are the view's.
        if (view && std::strcmp(name, "Cut") == 0)
            return view->cutSelection(&action, query);
        if (view && std::strcmp(name, "Copy") == 0)
            return view->copySelection(&action, query);
        if (view && std::strcmp(name, "Paste") == 0)
            return view->pasteAtTransport(&action, query);
        for (const auto& [command, mode] : {std::pair{"Mute Objects", MEditContextHolder::kMute},
                                            std::pair{"Unmute Objects", MEditContextHolder::kUnmute},
                                            std::pair{"Mute/Unmute Objects", MEditContextHolder::kToggleMute}})
            if (std::strcmp(name, command) == 0)
                return muteSelection(frame, action, mode, query);
        if (std::strcmp(name, "Open/Close Editor") == 0) {
            UWindow* window = view ? view->getWindow() : nullptr;
            if (!query && window)
                if (FMessenger* messenger = FMessenger::getMessenger())
                    messenger->post(window, new FMessage("closeWindow"));
            return window ? 1 : 0;
        }
        if (std::strcmp(name, "Move to Cursor") == 0) {
            int32_t start = 0;
            if (!score || !firstSelectedNoteStart(*score, start))
                return 0;
            if (query)
                return 1;
            // The position the transport's device shows (what a user reads), in the project's
            // musical time.
            if (!frame.currentRoot())
                return 0;
            frame.moveSelection(frame.getTransportTicks() - start, 0, ScoreEditTools::kMoveEvent);
            return 1;
        }
        if (std::strcmp(name, "Autoscroll") == 0) {
            UValue* autoscroll = status ? status->getAutoscrollValue() : nullptr;
            if (!autoscroll)
                return 0;
            if (!query)
                autoscroll->changeValue(autoscroll->getValue() != 0 ? 0 : 1);
            return 1;
        }
        return byDefault();
    }
    if (category.compare("Transport") == 0 && std::strcmp(name, "Locate Selection") == 0) {
        // The clicked notes' start; without a chosen note the item is the project window's
        // (its chosen parts), as in the other editors.
        int32_t start = 0;
        if (!score || !firstSelectedNoteStart(*score, start))
            return byDefault();
        MRoot* root = frame.currentRoot();
        MTransportDeviceHook* device = MModelServices::instance().transportDevice;
        if (!root || !device)
            return 0;
        if (!query)
            device->locate(TTime(root->getTempoMap(), root->getSignatureMap(), double(start)));
        return 1;
    }
    if (category.compare("Text Font") == 0) {
        const ScFontTable* fonts = getScoreFontTable();
        const int32_t font = fonts ? fonts->indexOf(name) : -1;
        if (font < 0)
            return byDefault();
        if (!query)
            ScoreFontCommands::setFontFace(frame, int16_t(font));
        return 1;
    }
    if (category.compare("Text Size") == 0) {
        if (!query)
            ScoreFontCommands::setFontSize(frame, textSizeFromName(name));
        return 1;
    }
    if (category.compare("Text Style") == 0) {
        if (!query)
            ScoreFontCommands::toggleFontStyle(frame, textStyleFromName(name));
        return 1;
    }
    return byDefault();
}

int32_t ScoreFrameCommands::answerNotice(ScoreFrame& frame, FMessage& message)
{
    if (message.is(ScoreLocate::kMessage))
        return ScoreLocate::answer(frame, message);
    if (message.is("staff undo")) {
        // The next commit lays the score out anew.
        frame.viewFlags |= ScoreFrameState::kSuspendedFull;
        return 1;
    }
    if (message.is(ScTextSettingsController::kFontSetMessage)) {
        // The text settings' description, for the selected texts.
        auto* font = dynamic_cast<ScFontDesc*>(message.getObject(ScTextSettingsController::kFontSetObject));
        if (font)
            ScoreFontCommands::applyFontDescription(frame, *font);
        return font ? 1 : 0;
    }
    if (message.is(ScoreViews::kSavedRestored)) {
        // A restored tree of layout positions is the one a page shows from now on.
        Score* score = frame.getScore();
        auto* tree = dynamic_cast<LayoutMarkerTree*>(message.getObject(LayoutCommand::kTreeAttribute));
        if (tree && score && (frame.viewFlags & ScoreFrameState::kPageMode) && score->layout.tree != tree) {
            tree->retain();
            if (score->layout.tree)
                score->layout.tree->release();
            score->layout.tree = tree;
        }
        frame.viewFlags |= ScoreFrameState::kSuspended;
        return 1;
    }
    if (message.is(LayoutCommand::kFormRestored)) {
        // The layout's form was replaced: the score follows the new one.
        if (Score* score = frame.getScore(); score && score->layout.layout)
            score->layout.attach();
        frame.viewFlags |= ScoreFrameState::kSuspended;
        return 1;
    }
    return 0;
}

bool ScoreFrame::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    int32_t answer = 0;
    if (message->isID(kActionPerform) || message->isID(kActionQuery)) {
        CmObject* object = message->getObject("Action");
        auto* action = object && object->isA("GAction") ? static_cast<GAction*>(object) : nullptr;
        answer = action ? ScoreFrameCommands::answerAction(*this, *action, message->isID(kActionQuery)) : 0;
    } else {
        answer = ScoreFrameCommands::answerNotice(*this, *message);
    }
    if (answer == 0)
        return false;
    setMessageAnswer(message, answer);
    return true;
}

} // namespace lumetra
