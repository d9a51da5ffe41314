// The file selector over the scripted dialogs: what it asks of the dialog (pop-up entries,
// the start folder of a type), its filter, the pop-up choices, the notifications it sends
// and the folder it remembers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "foundation/containers/CmLinkedList.h"
#include "foundation/object/FSettingsAccess.h"
#include "foundation/text/CmString.h"
#include "persistence/files/FFileType.h"
#include "persistence/files/UFileSelector.h"
#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/FileDialogs.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

namespace fs = std::filesystem;

class MemorySettings : public FSettingsAccess {
public:
    bool setString(const char* section, const char* name, const char* text) override
    {
        entries[{section, name}] = text;
        return true;
    }
    const char* getString(const char* section, const char* name) override
    {
        auto it = entries.find({section, name});
        return it == entries.end() ? nullptr : it->second.c_str();
    }
    void addLoadHook(void (*)()) override {}
    void addSaveHook(void (*)()) override {}
    std::map<std::pair<std::string, std::string>, std::string> entries;
};

class FileSelector : public ::testing::Test {
protected:
    FileSelector()
    {
        previous_ = FSettingsAccess::get();
        FSettingsAccess::install(&settings);
        dialogs::setBackend(&scripted);
        dialogs::setAlertBackend(&alerts);
        dir = fs::temp_directory_path() / ("selector-" + std::to_string(::getpid()));
        fs::create_directories(dir / "songs");
        types.setOwnershipMode(CmContainer::kModeNone);
    }
    ~FileSelector() override
    {
        dialogs::setBackend(nullptr);
        dialogs::setAlertBackend(nullptr);
        FSettingsAccess::install(previous_);
        UFileSelector::setHideFileExtension(1);
        fs::remove_all(dir);
    }
    const dialogs::DialogRequest& request() const { return scripted.requests().back(); }
    std::vector<std::string> heard(size_t from = 0) const
    {
        std::vector<std::string> out;
        const auto& all = scripted.notifications();
        for (size_t i = from; i < all.size(); ++i)
            out.push_back(all[i].type + (all[i].attribute.empty() ? "" : " " + all[i].attribute + "=" + all[i].text));
        return out;
    }

    MemorySettings settings;
    dialogs::ScriptedDialogs scripted;
    dialogs::ScriptedAlerts alerts;
    fs::path dir;
    FFileType midi{"MIDI File", "Midi", "mid"};
    FFileType wave{"Wave File", "WAVE", "wav"};
    FFileType text{"Text", nullptr, "txt"};
    CmLinkedList types;

private:
    FSettingsAccess* previous_ = nullptr;
};

TEST_F(FileSelector, TheTypeListAtItsBounds)
{
    types.add(&midi);
    types.add(&wave);
    UFileSelector selector(UFileSelector::kOpenFile, "Open", &types, 0, nullptr);
    EXPECT_EQ(selector.getFilter(-1), nullptr);
    EXPECT_EQ(selector.getFilter(0), &midi);
    EXPECT_EQ(selector.getFilter(1), &wave);
    EXPECT_EQ(selector.getFilter(2), nullptr);
    UFileSelector empty(UFileSelector::kOpenFile, "Open", nullptr);
    EXPECT_EQ(empty.getFilter(0), nullptr);

    // The key of a type's folder: its four characters, up to a zero byte; else its
    // extension.
    const FFileType three("MP3", "mp3", "mp3");
    EXPECT_EQ(UFileSelector::defaultPathKey(&midi), "Midi");
    EXPECT_EQ(UFileSelector::defaultPathKey(&three), "mp3");
    EXPECT_EQ(UFileSelector::defaultPathKey(&text), "txt");
    EXPECT_EQ(UFileSelector::defaultPathKey(nullptr), "");
}

TEST_F(FileSelector, ThePopupEntriesByModeAndTypeCount)
{
    struct Case {
        const char* name;
        int32_t mode;
        std::vector<FFileType*> list;
        int16_t index;
        std::vector<std::string> popup;
        int32_t start; // the entry the selector shows at the start: an open dialog's "All
                       // Readable Documents"
    };
    const std::vector<Case> cases = {
        {"open, one type", UFileSelector::kOpenFile, {&midi}, 0, {}, -1},
        {"open, two types", UFileSelector::kOpenFile, {&midi, &wave}, 1,
         {"All Readable Documents", "MIDI File", "Wave File"}, 0},
        {"several, three types", UFileSelector::kOpenFiles, {&midi, &wave, &text}, 2,
         {"All Readable Documents", "MIDI File", "Wave File", "Text"}, 0},
        {"save, two types", UFileSelector::kSaveFile, {&midi, &wave}, 1, {"MIDI File", "Wave File"}, 1},
        {"folder, two types", UFileSelector::kChooseFolder, {&midi, &wave}, 0, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CmLinkedList list;
        list.setOwnershipMode(CmContainer::kModeNone);
        for (FFileType* type : c.list)
            list.add(type);
        UFileSelector selector(c.mode, "Pick", &list, c.index, nullptr);
        scripted.cancel();
        EXPECT_EQ(selector.run(), 0);
        EXPECT_EQ(request().popup, c.popup);
        EXPECT_EQ(scripted.startEntries().back(), c.start);
        EXPECT_EQ(request().client != nullptr, true);
    }
    // A mode outside 0..4 shows nothing.
    UFileSelector none(7, "None", &types, 0, nullptr);
    const size_t asked = scripted.requests().size();
    EXPECT_EQ(none.run(), 0);
    EXPECT_EQ(scripted.requests().size(), asked);
}

TEST_F(FileSelector, TheFilterFollowsThePopup)
{
    types.add(&midi);
    types.add(&wave);
    UFileSelector selector(UFileSelector::kOpenFile, "Open", &types, 0, nullptr);
    struct Check {
        const char* item;
        bool folder;
        bool shown;
    };
    struct Step {
        int32_t entry; // -1: as the dialog starts
        std::vector<Check> checks;
    };
    const std::vector<Step> steps = {
        {-1, {{"/m/a.mid", false, true}, {"/m/A.MID", false, true}, {"/m/b.wav", false, false},
              {"/m/folder.wav", true, true}, {"/m/plain", false, false}}},
        {0, {{"/m/a.mid", false, true}, {"/m/b.wav", false, true}, {"/m/c.txt", false, false}}},
        {2, {{"/m/a.mid", false, false}, {"/m/b.wav", false, true}}},
    };
    std::vector<std::vector<bool>> seen;
    for (const Step& step : steps)
        if (step.entry >= 0)
            scripted.pickPopupEntry(step.entry);
    scripted.cancel();
    EXPECT_EQ(selector.run(), 0);
    // The state after the last choice: wave; replay the steps through the client the
    // dialog was given, choosing again as the dialog would.
    dialogs::DialogClient* client = request().client;
    ASSERT_NE(client, nullptr);
    struct Session : dialogs::DialogSession {
        int32_t notify(const char*, const char*, CmObject*, const std::string&) override { return -1; }
        void selectPopupEntry(int32_t) override {}
    } session;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.entry);
        dialogs::DialogEvent pick;
        pick.kind = dialogs::DialogEventKind::popupChoice;
        pick.choice = step.entry < 0 ? 1 : step.entry;
        client->handleEvent(session, pick);
        for (const Check& check : step.checks)
            EXPECT_EQ(client->showItem(check.item, check.folder), check.shown) << check.item;
    }
    EXPECT_EQ(heard(), (std::vector<std::string>{"NewFileType FileType=MIDI File", "NewFileType FileType=Wave File",
                                                 "CancelClicked"}));
    // Entry 0 kept the current type; entry 2 chose the wave type.
    EXPECT_EQ(selector.getFilterState(), FFileType::macTypeOf("WAVE"));
    EXPECT_EQ(selector.getChosenTypeIndex(), 1);

    // Without types every file passes.
    UFileSelector plain(UFileSelector::kOpenFile, "Open", nullptr);
    scripted.cancel();
    plain.run();
    EXPECT_TRUE(request().client->showItem("/m/anything.xyz", false));
    EXPECT_TRUE(request().client->showItem("/m/noextension", false));
}

TEST_F(FileSelector, WhatTheAddedViewHears)
{
    types.add(&midi);
    types.add(&wave);
    // A counted object stands for the view: the selector keeps a reference while it lives.
    auto* view = new CmString("added view");
    const std::string song = (dir / "songs" / "Größe.mid").string();
    std::ofstream(song) << "x";

    // An open dialog: folders and files selected, then confirmed; nothing for a folder entry.
    {
        UFileSelector selector(UFileSelector::kOpenFile, "Open", &types, 0, nullptr);
        selector.setAddedView(view);
        scripted.showFolder((dir / "songs").string());
        scripted.selectEntry((dir / "songs" / "inner").string(), true);
        scripted.selectEntry(song);
        scripted.choose({song});
        const size_t from = scripted.notifications().size();
        EXPECT_EQ(selector.run(), 1);
        EXPECT_EQ(heard(from), (std::vector<std::string>{"NewSelectedFolder SelectedPath=" + (dir / "songs").string(),
                                                         "NewSelectedPath SelectedPath=" + song}));
        // Its folder is remembered under the type's four characters.
        EXPECT_EQ(settings.entries[std::make_pair("Default Paths", "Midi")], (dir / "songs").string());
    }
    // The next dialog of the type, without a start, begins there; another type does not.
    {
        UFileSelector again(UFileSelector::kOpenFile, "Open", &types, 0, nullptr);
        scripted.cancel();
        again.run();
        EXPECT_EQ(request().startFolder, (dir / "songs").string());
        UFileSelector other(UFileSelector::kOpenFile, "Open", &types, 1, nullptr);
        scripted.cancel();
        other.run();
        EXPECT_EQ(request().startFolder, "");
    }
    // A save dialog: cancelled once, confirmed with the completed name, refused at the
    // replace question.
    struct Case {
        const char* name;
        bool cancel;
        std::string typed;
        int32_t answer; // the replace question's, 0 when none is asked
        std::vector<std::string> heard;
    };
    const std::string fresh = (dir / "songs" / "neu").string();
    const std::vector<Case> cases = {
        {"cancelled", true, "", 0, {"CancelClicked"}},
        {"a new name", false, fresh, 0, {"OkClicked SelectedPath=" + fresh + ".mid"}},
        {"an existing one, kept", false, (dir / "songs" / "Größe").string(), 2, {"CancelClicked"}},
        {"an existing one, replaced", false, song, 1, {"OkClicked SelectedPath=" + song}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UFileSelector selector(UFileSelector::kSaveFile, "Save", &types, 0, nullptr);
        selector.setAddedView(view);
        if (c.cancel)
            scripted.cancel();
        else
            scripted.choose({c.typed});
        if (c.answer)
            alerts.answer(c.answer);
        const size_t from = scripted.notifications().size();
        const size_t asked = alerts.records().size();
        EXPECT_EQ(selector.run(), c.heard.front().rfind("OkClicked", 0) == 0 ? 1 : 0);
        EXPECT_EQ(heard(from), c.heard);
        EXPECT_EQ(alerts.records().size(), asked + (c.answer ? 1 : 0));
    }
    // Without an added view the dialog is told so (-1) and nothing else changes.
    UFileSelector bare(UFileSelector::kChooseFolder, "Folder", nullptr);
    scripted.choose({(dir / "songs").string()});
    EXPECT_EQ(bare.run(), 1);
    EXPECT_EQ(bare.getPath(0)->nativePath(), (dir / "songs").string());
    view->release();
}

// A backend that answers without telling the selector (a headless answerer such as the
// command line's) still chooses: the folder, and the filter of a save.
TEST_F(FileSelector, ABackendThatKnowsNoClientStillAnswers)
{
    struct Plain : dialogs::DialogBackend {
        dialogs::DialogAnswer answer;
        dialogs::DialogAnswer run(const dialogs::DialogRequest&) override { return answer; }
    } plain;
    dialogs::setBackend(&plain);
    plain.answer.paths = {(dir / "songs").string()};
    UFileSelector folder(UFileSelector::kChooseFolder, "Folder", nullptr);
    ASSERT_EQ(folder.run(), 1);
    EXPECT_EQ(folder.getPath(0)->nativePath(), (dir / "songs").string());

    types.add(&midi);
    types.add(&wave);
    plain.answer.paths = {(dir / "take.wav").string()};
    plain.answer.filterIndex = 1;
    UFileSelector save(UFileSelector::kSaveFile, "Save", &types, 0, nullptr);
    ASSERT_EQ(save.run(), 1);
    EXPECT_EQ(save.getFilter(save.getChosenTypeIndex()), &wave);
    plain.answer.paths.clear();
    EXPECT_EQ(save.run(), 0);
}

}} // namespace
} // namespace lumetra
