/*
 * Sets the stage in a fixed order: time zone, built-in plug-ins, manager, cached settings, column
 * layout and, last, the editor. The fixture lends the scene a test's set-up without a running
 * test. On the way out the editor is closed and the time zone put back first; the plug-in fixture
 * is a member and so is torn down after that.
 */
#pragma once
// The plug-in information window over fixture plug-ins whose cached information
// the scene fixes (vendor, date, categories, one without information), so that
// what it shows is the same on every machine: the scene of the window's Seen
// test and of its SDL2 twin.
#include <cstdlib>
#include <ctime>
#include <string>

#include "foundation/settings/FDefaults.h"
#include "zovhost/plugins/tests/PlugInTestSupport.h"
#include "zovhost/windows/info/PPluginManagerEditor.h"
#include "zovhost/windows/info/PZOVPluginView.h"

namespace lumetra::testing {

// Runs set-up and tear-down from its constructor and destructor, since no test runner drives it.
// TestBody() is there only because the base leaves it abstract.
struct InfoManagerFixture : PlugInTest {
    InfoManagerFixture() { SetUp(); }
    ~InfoManagerFixture() override { TearDown(); }
    void TestBody() override {}
    using PlugInTest::build;
    using PlugInTest::builtIn;
    using PlugInTest::manager;
};

class InfoWindowScene {
public:
    struct Plug {
        const char* name;
        int32_t kind;
        int32_t category;
        bool information;
        bool used;
    };
    static constexpr Plug kPlugs[] = {
        {"Plain One", fixture::kPlain, 1, true, true},   {"Synth Two", fixture::kSynth, 2, true, true},
        {"Spatial", fixture::kPlain, 5, true, true},     {"Silent", fixture::kPlain, 1, false, true},
        {"Unused Mono", fixture::kMono, 3, true, false}, {"Maker", fixture::kPlain, 11, true, true},
    };

    InfoWindowScene()
    {
        const char* zone = std::getenv("TZ");
        savedZone_ = zone ? zone : "";
        // Tells a TZ that was set from one that was not, so the destructor knows whether to
        // restore the variable or remove it.
        hadZone_ = zone != nullptr;
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        for (const Plug& p : kPlugs)
            plugins.builtIn(p.name, p.kind);
        // The built-in plug-ins have to be added before this call, as the next loop looks them up
        // in the manager it returns.
        AFxManager& manager = plugins.build("");
        for (const Plug& p : kPlugs) {
            AFxEntry* entry = manager.getPlugInEntry(manager.findPlugIn(p.name, 0));
            FDefaults* cached = AFxManager::getPlugInSettings(entry->name, entry->folder);
            cached->setInt("Category", p.category);
            cached->setString("Vendor", "Fixtures");
            cached->setInt("Time", 1767225600); // 2026-01-01 00:00 UTC
            if (!p.information) {
                // Having neither inputs nor outputs is what makes a row count as one without
                // information.
                cached->setInt("Num Inputs", 0);
                cached->setInt("Num Outputs", 0);
            }
            manager.setAvailable(entry->id, p.used);
        }
        // The table is built from the stored columns, so they must be in place before the editor
        // is made.
        PZOVPluginView::initColumns();
        editor = new PPluginManagerEditor();
        editor->show();
    }
    ~InfoWindowScene()
    {
        editor->close();
        if (hadZone_)
            ::setenv("TZ", savedZone_.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    InfoWindowScene(const InfoWindowScene&) = delete;
    InfoWindowScene& operator=(const InfoWindowScene&) = delete;

    UWindow* window() const { return editor; }

    InfoManagerFixture plugins;
    PPluginManagerEditor* editor = nullptr;

private:
    std::string savedZone_;
    bool hadZone_ = false;
};

} // namespace lumetra::testing
