// The program's menu bar: the framework's File menu reworked, then Edit, Project, Audio,
// MIDI, Pool, Transport, Devices, Window, Help and Upgrades. Almost every item runs a
// command of the command manager; the Transport, Help and Upgrades items carry tags.

#include "project/app/PApplication.h"
#include "project/projectfilter/PProjectFilterHandler.h"

#include "devices/core/PStudio.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/text/UTranslator.h"
#include "framework/GCommandManager.h"
#include "midi/logical/ui/PLogicalPresetMenu.h"
#include "project/app/PAppMenus.h"
#include "score/ui/ScoreFilters.h"
#include "score/data/ScTextAttrib.h"
#include "score/ui/ScoreMenu.h"
#include "ui/windows/UController.h"
#include "ui/windows/UMenu.h"
#include "include/zov2/zov2.h"
#include "zovhost/plugins/AFxEntry.h"
#include "zovhost/plugins/AFxManager.h"

#include <algorithm>
#include <string>
#include <vector>

namespace lumetra {

namespace {

// Set through setAppMenuSources and read while menus are built. The audio CD items are decided in
// createMenuBar, so that source must be set before the bar is made; the device panels are asked
// for again at each rebuildDevicesMenu.
PAppMenuSources gSources;

// Items carry translated titles, so a search by title has to pass its text through here too.
// Searching for the English word would miss the item in another language.
const char* menuText(const char* english) { return UTranslator::instance().translate(english); }

// The insertion number (from 1) that puts an item directly behind the item at position
// `index` (from 0); -1 appends.
int32_t behind(int32_t index) { return index < 0 ? -1 : index + 2; }

// A submenu item holding a new menu, appended or put behind the item at `after`; the
// caller fills the menu.
UMenu* addSubMenu(UMenu* parent, const char* title, int32_t after = -1)
{
    // The menu starts with the creator's reference. setSubMenu gives the holder its own, so the
    // first one can be released here, and the pointer returned below stays usable as long as the
    // holder keeps the menu.
    auto* menu = new UMenu(menuText(title));
    auto* holder = new UMenuItem(menuText(title), 0);
    holder->setSubMenu(menu);
    menu->release();
    if (after < 0)
        parent->addItem(holder);
    else
        parent->insertItem(holder, behind(after));
    return menu;
}

// The position (from 0) of the first item with that title; -1 when none.
int32_t findTitle(UMenu* menu, const char* title)
{
    // The first match wins. A miss gives -1, which behind() and addSubMenu both take as "append",
    // so an item whose neighbour is missing still lands in the menu, at its end.
    for (int32_t i = 0; i < menu->countItems(); ++i)
        if (menu->getItem(i)->getTitle() == title)
            return i;
    return -1;
}

// Tags do not depend on the language, so the framework's own File items are looked up this way.
// Command items made without a tag carry 0, which makes 0 useless as a search value.
int32_t findTag(UMenu* menu, int32_t tag)
{
    for (int32_t i = 0; i < menu->countItems(); ++i)
        if (menu->getItem(i)->getTag() == tag)
            return i;
    return -1;
}

// One item per component of the category (command name the component's, title its
// translation).
void addComponentItems(PApplication& app, UMenu* menu, const char* componentCategory, const char* commandCategory)
{
    // A component without a name is skipped and the loop goes on. The untranslated name identifies
    // the command; the translation serves as the title alone.
    for (int32_t i = 0; i < FComponentManager::countComponents(componentCategory); ++i)
        if (const char* name = FComponentManager::getComponentName(componentCategory, i))
            app.appendCommandItem(menu, commandCategory, name, menuText(name), -1);
}

} // namespace

void setAppMenuSources(const PAppMenuSources& sources) { gSources = sources; }

// Adds the Plug-ins submenu to a finished menu bar. Without a bar, an Audio menu or a plug-in
// manager it does nothing, and an existing submenu is left as it is. When no effect is found no
// submenu is made either, so a later call can still add it.
void PApplication::addPlugInProcessItems()
{
    UMenuBar* bar = getController() ? getController()->getMenuBar() : nullptr;
    AFxManager* manager = AFxManager::get();
    UMenu* audio = nullptr;
    // The bar is tested in the loop condition, so a missing one skips the loop and leaves audio
    // null for the test below.
    for (int32_t m = 0; bar && m < bar->countMenus() && !audio; ++m)
        if (bar->getMenu(m)->getTitle() == menuText("Audio"))
            audio = bar->getMenu(m);
    if (!audio || !manager || findTitle(audio, menuText("Plug-ins")) >= 0)
        return;
    // The effects the manager lists as available, its own folders' and the shells' (LV2)
    // alike, by name; an instrument processes no audio.
    std::vector<std::string> effects;
    for (uint32_t kind : {kFxKindFolder, kFxKindShell}) {
        std::string name;
        // The index counts within one kind and restarts at 0 for the next; the first index the
        // manager refuses ends that kind.
        for (int32_t n = 0; manager->getPlugInOfKind(n, kind, nullptr, &name, nullptr, nullptr, true); ++n) {
            AFxPlugInDetails details;
            // An entry is dropped when its details can be read and show a synth, a shell or no
            // inputs. If the details cannot be read, the plug-in stays in the list.
            if (manager->getPlugInDetails(n, kind, details, true) &&
                (details.category == kPlugCategSynth || details.category == kPlugCategShell || details.inputs < 1))
                continue;
            // Two plug-ins of one name would run the same "Process Plugin" command, as the name is
            // all that tells the commands apart, so a name is listed once.
            if (!name.empty() && std::find(effects.begin(), effects.end(), name) == effects.end())
                effects.push_back(name);
        }
    }
    if (effects.empty())
        return;
    // The order is by character code, so capital letters come before small ones.
    std::sort(effects.begin(), effects.end());
    // Behind Process; without processes the plug-ins open the menu.
    const int32_t process = findTitle(audio, menuText("Process"));
    // Filled before it goes in: the server takes a submenu's items as it is inserted.
    auto* plugIns = new UMenu(menuText("Plug-ins"));
    for (const std::string& name : effects)
        appendCommandItem(plugIns, "Process Plugin", name.c_str(), name.c_str(), -1);
    // The same ownership steps as in addSubMenu, written out because the menu has to be full
    // before it is inserted.
    auto* holder = new UMenuItem(menuText("Plug-ins"), 0);
    holder->setSubMenu(plugIns);
    plugIns->release();
    // With Process at position 0 the number is 0 + 2 = 2, the place directly behind it. Number 1
    // is the first place in the menu.
    audio->insertItem(holder, process >= 0 ? process + 2 : 1);
}

// Needs the Import and Export submenus in the File menu and a filter handler, and does nothing
// when one of them is missing. createMenuBar calls it once both submenus are filled. A further
// call adds just the filters whose titles are not there yet.
void PApplication::addProjectFilterItems()
{
    UMenu* file = getFirstStandardMenu();
    const int32_t importAt = file ? findTitle(file, menuText("Import")) : -1;
    const int32_t exportAt = file ? findTitle(file, menuText("Export")) : -1;
    if (importAt < 0 || exportAt < 0 || !filterHandler_)
        return;
    // One item per filter (command name the filter's, title the name and "..."), imports
    // behind the built-in audio, audio CD and video items, exports before MIDI and mixdown;
    // an item already there stays the one.
    // Insertion numbers count from 1.
    const auto addItems = [this](UMenu* menu, const char* category, const std::vector<std::string>& names,
                                 int32_t insertAt) {
        for (const std::string& name : names) {
            const std::string title = name + "...";
            if (findTitle(menu, title.c_str()) >= 0)
                continue;
            // The number moves on with each item added, so the filters keep the handler's order; a
            // skipped one uses up no place.
            appendCommandItem(menu, category, name.c_str(), title.c_str(), insertAt++);
        }
    };
    // With Audio File, Audio CD and Videofile at positions 0 to 2, the filters go in at 4, 5 and
    // so on. Without the audio CD item Videofile is at 1 and they start at 3.
    if (UMenu* import = file->getItem(importAt)->getSubMenu())
        addItems(import, "Import", filterHandler_->getImportNames(),
                 behind(findTitle(import, menuText("Videofile..."))));
    // Starting at 1 puts the filters at the top, which pushes MIDI File and Audio Mixdown down.
    if (UMenu* exportMenu = file->getItem(exportAt)->getSubMenu())
        addItems(exportMenu, "Export", filterHandler_->getExportNames(), 1);
}
const PAppMenuSources& appMenuSources() { return gSources; }

// Builds the whole bar in the order the menus appear. Several File items are placed relative to
// ones inserted just before, so the order of the calls decides the order on screen. The project,
// audio, MIDI, pool, transport and help menus are filled before they go on the bar; Devices goes
// on first and is then filled by rebuildDevicesMenu.
UMenuBar* PApplication::createMenuBar()
{
    // 1. The "AddTrack" commands.
    GCommandManager& commands = GCommandManager::instance();
    // The commands are asked for by category and name and the results are not kept. The Add Track
    // submenu further down uses the same category and component names.
    for (int32_t i = 0; i < FComponentManager::countComponents("Track Class"); ++i)
        if (const char* name = FComponentManager::getComponentName("Track Class", i))
            commands.getCommand("AddTrack", name);
    // "Multiple" is no track class, so the loop does not cover it; its menu item is likewise added
    // by hand.
    commands.getCommand("AddTrack", "Multiple");

    // 2. The framework's bar.
    UMenuBar* bar = GApplication::createMenuBar();
    UMenu* file = getFirstStandardMenu();
    UMenu* edit = getSecondStandardMenu();
    // Without the two standard menus there is nothing to rework, so the framework's bar, which may
    // be null, goes back as it is.
    if (!bar || !file || !edit)
        return bar;
    // The title is translated here and the command name is not, because the name has to match the
    // command in any language. By default an item is appended and has tag 0.
    const auto cmd = [this](UMenu* menu, const char* category, const char* name, const char* title, int32_t index = -1,
                            int32_t tag = 0) { return appendCommandItem(menu, category, name, menuText(title), index, tag); };
    // Takes the position of the item to follow, not an insertion number as cmd does; behind()
    // makes the conversion.
    const auto sep = [](UMenu* menu, int32_t after = -1) {
        auto* item = new UMenuItem(UMenuItem::kSeparator, 0);
        if (after < 0)
            menu->addItem(item);
        else
            menu->insertItem(item, behind(after));
    };

    // 3. The File menu. An item placed after another goes directly behind it, so later
    // insertions behind the same item come first.
    if (UMenuItem* item = file->findItemByTag(kNew))
        item->setTitle(menuText("New Project"));
    // If the framework has no Open item, findTag gives -1, behind() passes it on, and the item is
    // appended instead.
    cmd(file, "File", "Open URL", "Open URL...", behind(findTag(file, kOpen)));
    cmd(file, "File", "Save Project to New Folder", "Save Project to New Folder...", behind(findTag(file, kSaveAs)));
    // Located by the title of the item inserted one line earlier, so these two calls must keep
    // their order and the two texts must stay the same.
    cmd(file, "File", "Save As Template", "Save as Template...",
        behind(findTitle(file, menuText("Save Project to New Folder..."))));
    // From here on several things go directly behind Revert, each pushing the earlier ones down.
    // After the last separator the order is Revert, separator, Print, Page Setup, separator,
    // Import, Export, File Browser, Cleanup. Moving one of these calls changes the menu.
    cmd(file, "File", "Cleanup", "Cleanup...", behind(findTag(file, kRevert)));
    {
        UMenu* import = addSubMenu(file, "Import", findTag(file, kRevert));
        cmd(import, "File", "Import Audiofile", "Audio File...");
        // A source that was never set counts as no audio CD grabber, and the test for it must come
        // before the call.
        if (gSources.hasAudioCDGrabber && gSources.hasAudioCDGrabber())
            cmd(import, "File", "Import from Audio CD", "Audio CD...");
        cmd(import, "File", "Import Videofile", "Videofile...");
        cmd(import, "File", "Import Lumetra Song", "Lumetra Song...");
        cmd(import, "File", "Import Lumetra Arrangement", "Lumetra Arrangement...");
        cmd(import, "File", "Import Lumetra Part", "Lumetra Part...");
        cmd(import, "File", "Import Lumetra Mixer Map", "Lumetra Mixer Map...");
        cmd(import, "File", "Import MIDI File", "MIDI File...");
        // Export is placed by the title of Import and File Browser by the title of Export, so the
        // three come out in that order, although Cleanup was inserted before them.
        UMenu* exportMenu = addSubMenu(file, "Export", findTitle(file, menuText("Import")));
        cmd(exportMenu, "File", "Export MIDI File", "MIDI File...");
        cmd(exportMenu, "File", "Export Audio Mixdown", "Audio Mixdown...");
        // The score window in front: its pages as pictures or a PDF file.
        cmd(exportMenu, "File", "Export Score", "Score...");
        cmd(file, "File", "File Browser", "File Browser...", behind(findTitle(file, menuText("Export"))));
        // Both submenus must exist and hold their built-in items by now, since the filters are
        // placed relative to Videofile and to the start of Export.
        addProjectFilterItems();
    }
    sep(file, findTag(file, kRevert));
    cmd(file, "File", "PageSetup", "Page Setup...", behind(findTag(file, kRevert)));
    cmd(file, "File", "Print", "Print...", behind(findTag(file, kRevert)));
    sep(file, findTag(file, kRevert));
    // The framework puts the recent projects two places before the end, with a separator
    // before them.
    createRecentMenu(menuText("Recent Projects"));

    // 4. and 5. The framework's Edit menu gives way to the program's, in the same place.
    edit->removeAllItems();
    // Undo and Redo follow the current action processor (updateEditMenus), not the update
    // pass: the editors refuse their queries.
    for (UMenuItem* item : {cmd(edit, "Edit", "Undo", "Undo", -1, kUndo), cmd(edit, "Edit", "Redo", "Redo", -1, kRedo)})
        if (item) {
            // The flag is added to those the item already has. As the update pass then leaves the
            // item alone, the disabled state set next lasts until updateEditMenus changes it.
            item->setFlags(item->getFlags() | UMenuItem::kNoUpdate);
            item->setEnabled(false);
        }
    cmd(edit, "Edit", "History", "History...");
    sep(edit);
    // These five carry the standard edit tags as well as a command, so findTag or findItemByTag
    // can reach them; most of the items below have just the command.
    cmd(edit, "Edit", "Cut", "Cut", -1, kCut);
    cmd(edit, "Edit", "Copy", "Copy", -1, kCopy);
    cmd(edit, "Edit", "Paste", "Paste", -1, kPaste);
    cmd(edit, "Edit", "Paste at Origin", "Paste at Origin");
    cmd(edit, "Edit", "Delete", "Delete", -1, kDelete);
    cmd(edit, "Edit", "Split At Cursor", "Split at Cursor");
    cmd(edit, "Edit", "Split Loop", "Split Loop");
    {
        UMenu* range = addSubMenu(edit, "Range");
        cmd(range, "Edit", "Cut Time", "Cut Time");
        cmd(range, "Edit", "Delete Time", "Delete Time");
        cmd(range, "Edit", "Paste Time", "Paste Time");
        cmd(range, "Edit", "Paste Time at Origin", "Paste Time at Origin");
        cmd(range, "Edit", "Split Range", "Split");
        cmd(range, "Edit", "Crop Range", "Crop");
        cmd(range, "Edit", "Insert Silence", "Insert Silence");
    }
    sep(edit);
    {
        UMenu* select = addSubMenu(edit, "Select");
        cmd(select, "Edit", "Select All", "All", -1, kSelectAll);
        cmd(select, "Edit", "Select None", "None", -1, kSelectNone);
        cmd(select, "Edit", "Select in Loop", "In Loop");
        cmd(select, "Edit", "Select from Start to Cursor", "From Start to Cursor");
        cmd(select, "Edit", "Select from Cursor to End", "From Cursor to End");
        cmd(select, "Edit", "Select All on Tracks", "All on Selected Tracks");
        cmd(select, "Edit", "Select Event", "Select Event");
        cmd(select, "Edit", "Left Selection Side to Cursor", "Left Selection Side to Cursor");
        cmd(select, "Edit", "Right Selection Side to Cursor", "Right Selection Side to Cursor");
    }
    sep(edit);
    cmd(edit, "Edit", "Duplicate", "Duplicate");
    cmd(edit, "Edit", "Repeat", "Repeat...");
    cmd(edit, "Edit", "Fill Loop", "Fill Loop");
    {
        UMenu* moveTo = addSubMenu(edit, "Move To");
        cmd(moveTo, "Edit", "Move to Cursor", "Move to Cursor");
        // This one command belongs to the "Audio" category while its neighbours are "Edit"
        // commands. The category is part of what identifies a command, so it cannot be changed to
        // match them.
        cmd(moveTo, "Audio", "To Origin", "Move to Origin");
        cmd(moveTo, "Edit", "Move to Front", "Move to Front");
        cmd(moveTo, "Edit", "Move to Back", "Move to Back");
    }
    cmd(edit, "Edit", "To Real Copy", "Convert to Real Copy");
    cmd(edit, "Edit", "Lock", "Lock...");
    cmd(edit, "Edit", "Unlock", "Unlock");
    cmd(edit, "Edit", "Mute Objects", "Mute");
    cmd(edit, "Edit", "Unmute Objects", "Unmute");
    sep(edit);
    // Where a Linux program keeps its preferences (the application menu's command).
    cmd(edit, "File", "Preferences", "Preferences...");
    sep(edit);
    {
        UMenu* zoom = addSubMenu(edit, "Zoom");
        // In these lists the command name is also the English title, so one string serves both;
        // changing a title here would change the command that runs.
        for (const char* name : {"Zoom In", "Zoom Out", "Zoom Full", "Zoom to Selection", "Zoom to Event"})
            cmd(zoom, "Zoom", name, name);
        sep(zoom);
        for (const char* name :
             {"Zoom In Vertical", "Zoom Out Vertical", "Zoom In Tracks", "Zoom Out Tracks", "Zoom Tracks Exclusive"})
            cmd(zoom, "Zoom", name, name);
    }

    // Project.
    auto* project = new UMenu(menuText("Project"));
    {
        UMenu* addTrack = addSubMenu(project, "Add Track");
        // One item per track class, under the component names used for the "AddTrack" commands at
        // the top of this method.
        addComponentItems(*this, addTrack, "Track Class", "AddTrack");
        sep(addTrack);
        cmd(addTrack, "AddTrack", "Multiple", "Multiple...");
    }
    cmd(project, "Project", "Remove Track", "Remove Selected Tracks");
    cmd(project, "Project", "Show Used Automation", "Show Used Automation");
    cmd(project, "Project", "Hide All Automation", "Hide All Automation");
    sep(project);
    cmd(project, "Project", "Open Pool", "Pool");
    cmd(project, "Project", "Open Markers", "Markers");
    cmd(project, "Project", "Open Browser", "Browser");
    cmd(project, "Project", "Open MasterTrack", "Tempo Track");
    cmd(project, "Project", "Beat Calculator", "Beat Calculator");
    cmd(project, "Project", "Notepad", "Notepad");
    cmd(project, "Project", "Open Track Sheet", "Track Sheet...");
    sep(project);
    cmd(project, "Project", "Auto Fades Settings", "Auto Fades Settings...");
    cmd(project, "Project", "Setup", "Project Setup...");
    bar->addMenu(project);

    // Audio.
    auto* audio = new UMenu(menuText("Audio"));
    // Without process components no Process submenu is made. addPlugInProcessItems allows for that
    // and then puts Plug-ins first in this menu.
    if (FComponentManager::countComponents("Audio Process") > 0)
        addComponentItems(*this, addSubMenu(audio, "Process"), "Audio Process", "Process");
    // What was processed is changed or undone in the clips' history panels, opened beside Process.
    cmd(audio, "Audio", "Open Process History", "Open Process History");
    // Three or more analysers get a submenu of their own; one or two stand directly in the Audio
    // menu, and with none the call adds nothing.
    if (FComponentManager::countComponents("Audio Analyze") > 2)
        addComponentItems(*this, addSubMenu(audio, "Analyze"), "Audio Analyze", "Analyze");
    else
        addComponentItems(*this, audio, "Audio Analyze", "Analyze");
    cmd(audio, "Audio", "Detect Silence", "Detect Silence...");
    {
        UMenu* hitpoints = addSubMenu(audio, "Hitpoints");
        for (const char* name : {"Calculate", "Create Audio Slices", "Create Groove Quantize", "Divide Audio Events"})
            cmd(hitpoints, "Hitpoints", name, name);
    }
    for (const char* name : {"Events to Part", "Close Gaps", "Dissolve Part", "Sync Point To Cursor"})
        cmd(audio, "Audio", name, name);
    cmd(audio, "Audio", "Bounce", "Bounce Selection");
    sep(audio);
    cmd(audio, "Audio", "Crossfade", "Crossfade");
    cmd(audio, "Audio", "Remove Fades", "Remove Fades");
    cmd(audio, "Audio", "Open Fade Editors", "Open Fade Editor(s)");
    cmd(audio, "Audio", "Find Selected in Pool", "Find Selected in Pool");
    cmd(audio, "Audio", "Adjust Fades to Range", "Adjust Fades to Range");
    sep(audio);
    cmd(audio, "Audio", "Freeze Edits", "Freeze Edits...");
    bar->addMenu(audio);

    // MIDI.
    auto* midi = new UMenu(menuText("MIDI"));
    cmd(midi, "Edit", "Open Key Editor", "Open Key Editor");
    sep(midi);
    {
        UMenu* scores = addSubMenu(midi, "Scores");
        cmd(scores, "Edit", "Open Scores", "Open Scores");
        cmd(scores, "Scores", "staff set", "Staff Settings...");
        cmd(scores, "Scores", "set font", "Font Settings...");
        cmd(scores, "Score Functions", "flip", "Flip Stems");
        // For "2" the command is "2 to voice" and the title "Move to Voice 2". The joined strings
        // are temporaries that live until cmd returns, so their text may be passed on but must not
        // be stored here.
        for (const char* voice : {"1", "2", "3", "4"})
            cmd(scores, "Score Functions", (std::string(voice) + " to voice").c_str(),
                ("Move to Voice " + std::string(voice)).c_str());
        // The score window's own items, shown only while a score window is in front.
        const int32_t windowItems = scores->countItems();
        // The count is taken before this separator, so the separator belongs to the score window's
        // part. Open Scores, the two settings, Flip Stems and four voices make 8, which puts the
        // separator at position 8. An item added above this point stays visible; one added below
        // is hidden with the rest.
        sep(scores);
        cmd(scores, ScoreMenu::kScoresCategory, "Toggle Mode", "Page Mode");
        UMenu* ruler = addSubMenu(scores, "Ruler");
        cmd(ruler, ScoreMenu::kRulerCategory, "rulerOFF", "Off");
        cmd(ruler, ScoreMenu::kRulerCategory, "rulerPT", "Points");
        cmd(ruler, ScoreMenu::kRulerCategory, "rulerIN", "Inches");
        cmd(ruler, ScoreMenu::kRulerCategory, "rulerCM", "Centimeters");
        UMenu* show = addSubMenu(scores, "Show");
        // The key names the command and the label is the title. The label is passed on without
        // menuText, unlike the titles given through cmd.
        for (int32_t i = 0; i < ScoreFilters::count(); ++i)
            appendCommandItem(show, ScoreFilters::kCategory, ScoreFilters::at(i)->key.text(),
                              ScoreFilters::at(i)->label.text(), -1);
        cmd(scores, "Scores", "symbol palette", "Symbol Palette...");
        // The selected texts' font, size and style (the default for new texts without one).
        UMenu* text = addSubMenu(scores, "Text");
        UMenu* face = addSubMenu(text, "Font");
        // Without a font table the Font submenu stays empty. Names that are null or empty are
        // skipped, and the rest are shown untranslated, as a font's name is the same in any
        // language.
        if (const ScFontTable* fonts = getScoreFontTable())
            for (int32_t i = 0; i < fonts->count(); ++i)
                if (const char* name = fonts->nameAt(i); name && *name)
                    appendCommandItem(face, "Text Font", name, name, -1);
        UMenu* size = addSubMenu(text, "Size");
        // The number is both the command name and the title, so nothing here needs translating.
        for (const char* points : {"8", "9", "10", "12", "14", "18", "24"})
            appendCommandItem(size, "Text Size", points, points, -1);
        // By the bit each toggles; "-1" makes the text plain.
        UMenu* style = addSubMenu(text, "Style");
        // The command name is a bit position: "0" stands for value 1, "1" for 2 and "2" for 4.
        // "-1" is no position, which leaves it free for Plain.
        cmd(style, "Text Style", "-1", "Plain");
        cmd(style, "Text Style", "0", "Bold");
        cmd(style, "Text Style", "1", "Italic");
        cmd(style, "Text Style", "2", "Underline");
        cmd(scores, "Scores", "auto layout", "Auto Layout...");
        cmd(scores, "Scores", "braces", "Braces and Brackets...");
        // The menu is handed over once all its items are in, with the count that marks where the
        // window's own part starts. Hiding comes second because it works on the menu just handed
        // over, and so the bar starts without the score items.
        ScoreMenu::setMenu(scores, windowItems);
        ScoreMenu::hideScoreMenu();
    }
    cmd(midi, "Edit", "Open List Editor", "Open List Editor");
    sep(midi);
    cmd(midi, "MIDI", "Quantize", "Over Quantize");
    cmd(midi, "MIDI", "Iterative Quantize", "Iterative Quantize");
    cmd(midi, "MIDI", "Quantize Setup", "Quantize Setup...");
    {
        UMenu* advanced = addSubMenu(midi, "Advanced Quantize");
        for (const char* name : {"Quantize Lengths", "Quantize Ends", "Undo Quantize", "Freeze Quantize"})
            cmd(advanced, "MIDI", name, name);
    }
    sep(midi);
    cmd(midi, "MIDI", "Transpose", "Transpose...");
    cmd(midi, "MIDI", "Merge Midi", "Merge Midi in Loop");
    cmd(midi, "MIDI", "Dissolve Part", "Dissolve Part");
    cmd(midi, "MIDI", "ONote Conversion", "O-Note Conversion");
    {
        UMenu* functions = addSubMenu(midi, "Functions");
        for (const char* title : {"Legato", "Fixed Lengths", "Delete Doubles", "Delete Controllers", "Delete Notes...",
                                  "Restrict Polyphony", "Pedals To Note Length", "Delete Overlaps (mono)",
                                  "Delete Overlaps (poly)", "Velocity...", "Fixed Velocity", "Reverse"}) {
            // Command names have no trailing dots: "Velocity..." gives the name "Velocity" and
            // keeps its full title, while "Legato" is used unchanged for both.
            std::string name = title;
            if (name.size() > 3 && name.compare(name.size() - 3, 3, "...") == 0)
                name.resize(name.size() - 3);
            cmd(functions, "MIDI", name.c_str(), title);
        }
    }
    sep(midi);
    // The stored logical presets, each run on the selection when chosen.
    PLogicalPresetMenu::install(addSubMenu(midi, "Logical Presets"));
    cmd(midi, "MIDI", "Logical Editor", "Logical Editor...");
    cmd(midi, "MIDI", "Input Transformer", "Input Transformer...");
    cmd(midi, "MIDI", "Drummap Setup", "Drummap Setup...");
    sep(midi);
    cmd(midi, "MIDI", "Reset", "Reset");
    bar->addMenu(midi);

    // Pool.
    auto* pool = new UMenu(menuText("Pool"));
    cmd(pool, "Media", "Import Medium", "Import Medium...");
    // The same command as in the File menu's Import submenu, under another title and the same
    // condition, so the two items appear or are left out together.
    if (gSources.hasAudioCDGrabber && gSources.hasAudioCDGrabber())
        cmd(pool, "File", "Import from Audio CD", "Import Audio CD...");
    sep(pool);
    cmd(pool, "Media", "Check Files", "Find Missing Files...");
    cmd(pool, "Media", "Remove Missing Files", "Remove Missing Files");
    cmd(pool, "Media", "Reconstruct", "Reconstruct");
    cmd(pool, "Media", "Converter", "Convert Files...");
    cmd(pool, "Media", "Conform Files", "Conform Files...");
    sep(pool);
    cmd(pool, "Media", "Create Folder", "Create Folder");
    cmd(pool, "Media", "Empty Trash", "Empty Trash");
    cmd(pool, "Media", "Remove Unused Media", "Remove Unused Media");
    cmd(pool, "Media", "Prepare Archive", "Prepare Archive...");
    cmd(pool, "Media", "Set Record Folder", "Set Pool Record Folder");
    sep(pool);
    // Minimize File is an "Audio" command, although the items around it are "Media" commands.
    cmd(pool, "Audio", "Minimize File", "Minimize File");
    cmd(pool, "Media", "Update Origin", "Update Origin");
    cmd(pool, "Media", "New Version", "New Version");
    {
        UMenu* insert = addSubMenu(pool, "Insert into Project");
        cmd(insert, "Media", "Insert into Project at Cursor", "At Cursor");
        cmd(insert, "Media", "Insert into Project at Origin", "At Origin");
    }
    cmd(pool, "Media", "Select In Project", "Select in Project");
    cmd(pool, "Media", "Find", "Find in Pool...");
    bar->addMenu(pool);

    // Transport; its tags are the transport device's values.
    auto* transport = new UMenu(menuText("Transport"));
    // Shortens names as the MIDI Functions list does: "Sync Setup..." runs the command "Sync
    // Setup". Titles without dots pass unchanged, and a title given without a tag gets 0.
    const auto tp = [&](const char* title, int32_t tag = 0) {
        std::string name = title;
        if (name.size() > 3 && name.compare(name.size() - 3, 3, "...") == 0)
            name.resize(name.size() - 3);
        cmd(transport, "Transport", name.c_str(), title, -1, tag);
    };
    // Goes through cmd directly, because the command's name, "Panel", cannot be derived from its
    // title as tp does.
    cmd(transport, "Transport", "Panel", "Transport Panel", -1, kTagTransportPanel);
    sep(transport);
    for (const char* title : {"Locators to Selection", "Locate Selection", "Locate Next Marker",
                              "Locate Previous Marker", "Locate Next Event", "Locate Previous Event"})
        tp(title);
    sep(transport);
    for (const char* title : {"Play from Selection Start", "Play from Selection End", "Play to Selection Start",
                              "Play to Selection End", "Play to Next Marker", "Play Selection Range", "Loop Selection"})
        tp(title);
    sep(transport);
    // The tagged items here and below are tied to the transport device by value, so a tag must
    // stay in step with the device's.
    tp("Use Pre/Post-Roll", kTagPrePostRoll);
    tp("Start Record at Left Locator", kTagRecordAtLeftLocator);
    sep(transport);
    tp("Metronome Setup...");
    tp("Metronome On", kTagMetronomeOn);
    sep(transport);
    tp("Sync Setup...");
    tp("Sync Online", kTagSyncOnline);
    bar->addMenu(transport);

    // Devices, kept for its rebuilds.
    if (devicesMenu_)
        devicesMenu_->release();
    // A bar built earlier left its Devices menu in this member; that reference is given up just
    // above, before the pointer is replaced.
    devicesMenu_ = new UMenu(menuText("Devices"));
    // This extra reference is the member's own, apart from the one the bar works with. It keeps
    // devicesMenu_ valid for later calls of rebuildDevicesMenu.
    devicesMenu_->retain();
    bar->addMenu(devicesMenu_);
    rebuildDevicesMenu();

    // Window.
    bar->buildWindowMenu(false);

    // Help, then "Upgrades" after it; both answer through their tags.
    auto* help = new UMenu(menuText("Help"));
    // The title is put together from the program's name and the translated word, for example "X
    // Help". The Help and Upgrades items name this object as their target and go past the command
    // manager, so a new one needs its own tag and an answer to it.
    help->addItem((std::string(getAppName()) + " " + menuText("Help")).c_str(), kTagHelp, UKeyCode(), this);
    sep(help);
    {
        UMenu* documentation = addSubMenu(help, "Documentation (Acrobat PDF format)");
        // The item is given no shortcut: the default UKeyCode stands in the key's place.
        documentation->addItem(menuText("Getting Started"), kTagGettingStarted, UKeyCode(), this);
        documentation->addItem(menuText("Operation Manual"), kTagOperationManual, UKeyCode(), this);
    }
    sep(help);
    {
        UMenu* web = addSubMenu(help, "Brevant on the Web");
        web->addItem(menuText("Brevant Home Page"), kTagHomePage, UKeyCode(), this);
        web->addItem(menuText("Product News"), kTagProductNews, UKeyCode(), this);
        web->addItem(menuText("Product Updates"), kTagProductUpdates, UKeyCode(), this);
        web->addItem(menuText("Brevant Service"), kTagService, UKeyCode(), this);
        web->addItem(menuText("Knowledge Base"), kTagKnowledgeBase, UKeyCode(), this);
        web->addItem(menuText("Users Forum"), kTagUsersForum, UKeyCode(), this);
    }
    sep(help);
    // This title is not translated.
    help->addItem("International Music Software Trade Association", kTagTradeAssociation, UKeyCode(), this);
    bar->addMenu(help);
    auto* upgrades = new UMenu(menuText("Upgrades"));
    upgrades->addItem(menuText("Special Offers..."), kTagSpecialOffers, UKeyCode(), this);
    bar->addMenu(upgrades);
    return bar;
}

// Can be called whenever the set of panels changes. It empties the menu and fills it again in
// place, so the bar keeps the same menu object, and before createMenuBar has made the menu it does
// nothing.
void PApplication::rebuildDevicesMenu()
{
    if (!devicesMenu_)
        return;
    devicesMenu_->removeAllItems();
    // The studio's panel makers unless a source stands in for them; their command items
    // reach the studio, a command target, as "Devices" actions.
    std::vector<std::string> panels;
    // A source that is set decides alone: even if it returns an empty list, the studio is not
    // asked. With neither a source nor a studio the menu starts with the separator.
    if (gSources.devicePanels) {
        panels = gSources.devicePanels();
    } else if (studio_) {
        for (int32_t i = 0; i < studio_->getPanelMakerCount(); ++i) {
            CmStr name;
            // A maker whose name cannot be had is left out, and the others keep their order.
            if (studio_->getPanelMakerName(i, name))
                panels.emplace_back(name.text());
        }
    }
    // The panel's own name identifies the command and its translation is shown. The list is
    // neither sorted nor checked for repeated names.
    for (const std::string& panel : panels)
        appendCommandItem(devicesMenu_, "Devices", panel.c_str(), menuText(panel.c_str()), -1);
    devicesMenu_->addItem(new UMenuItem(UMenuItem::kSeparator, 0));
    appendCommandItem(devicesMenu_, "Devices", "Show Panels", menuText("Show Panels"), -1);
    appendCommandItem(devicesMenu_, "Devices", "Thread Performance", menuText("Thread Performance"), -1);
    appendCommandItem(devicesMenu_, "Devices", "Load Progression", menuText("Load Progression"), -1);
    devicesMenu_->addItem(new UMenuItem(UMenuItem::kSeparator, 0));
    // The command is plain "Setup", told apart from the project's "Setup" by its category, while
    // the title spells out which setup is meant.
    appendCommandItem(devicesMenu_, "Devices", "Setup", menuText("Device Setup..."), -1);
}

} // namespace lumetra
