/*
 * Makes the controls through which the export engines are set, and runs and closes their option
 * dialog. The engines reach this code through the CoderEngineViews interface, whose single
 * instance engineViews hands out and installEngineViews registers. A control made here is tied to
 * its engine twice: its value has the engine as owner under a tag, and the engine gets the value
 * itself through setControlValue. The options view combines menus built here with frames it
 * requests from the engine, so an engine has a say in what appears there.
 */
#include "project/export/views/EngineViews.h"

#include "foundation/text/CmString.h"
#include "foundation/text/UTranslator.h"
#include "foundation/messaging/FMessage.h"
#include "persistence/files/FFileType.h"
#include "project/export/CommonEngine.h"
#include "project/export/PAudioExport.h"
#include "project/export/views/PAudioExportView.h"
#include "project/export/views/POptionDialog.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UTextButton.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"

#include <cstdio>
#include <iterator>
#include <string>

namespace lumetra {

namespace {

constexpr uint32_t kMenuStyle = UTextDisplay::kFramed | UTextDisplay::kFixedFrame;
// Group boxes with their title over the top edge.
constexpr int32_t kGroupStyle = 2;

// The position in this list is the menu item and also the index into CommonEngine::kRates, so both
// lists must keep the same order.
constexpr const char* kRateItems[] = {"8.000 kHz",  "11.025 kHz", "16.000 kHz", "22.050 kHz", "32.000 kHz",
                                      "44.100 kHz", "48.000 kHz", "64.000 kHz", "88.200 kHz", "96.000 kHz"};
// Compares the lengths only; two lists of equal length in different order would still compile.
static_assert(std::size(kRateItems) == std::size(CommonEngine::kRates));

int32_t metric(int32_t n) { return currentControlScheme().getMetric(n); }

// The format is translated before it is filled in, so a translation must keep exactly one integer
// conversion. Text beyond 63 characters is cut off.
std::string formatted(const char* format, int32_t value)
{
    char text[64];
    std::snprintf(text, sizeof text, tr(format), value);
    return text;
}

// A check box of a frame, its value reporting to the engine under the tag.
UCheckBox* addBox(UFrame& frame, int32_t row, const char* title, bool on, CoderEngine& engine, int32_t tag,
                  CoderEngine::Control control)
{
    // Row 0 starts at the frame's top and row 1 at h + 3, so two boxes need the 2 * (h + 3) that
    // pairFrame allows for.
    const int32_t m = metric(0), h = metric(9);
    auto* value = new UValue;
    value->setValue(on ? 1 : 0);
    value->setOwner(&engine, tag);
    // The engine receives the value while this function still holds its own reference, which is
    // dropped once the check box is built.
    engine.setControlValue(control, value);
    const int32_t top = row * (h + 3);
    auto* box = new UCheckBox(URect(m, top, frame.getWidth() - m, top + h), value, tr(title));
    value->release();
    frame.addChild(box);
    return box;
}

UFrame* pairFrame(int32_t x, int32_t y, const char* title)
{
    const int32_t m = metric(0);
    const int32_t w = EngineViewGeometry::columnWidth(m);
    // Room for two rows of addBox plus the space for the title and margins. The Dolby Digital
    // options view repeats this formula for its fallback height, so the two should change
    // together.
    const int32_t h = 3 * m + 2 * (metric(9) + 3) + 1;
    return new UFrame(URect(x, y, x + w, y + h), kGroupStyle, tr(title));
}

// A titled column of the options panel with its option menu.
void addMenuFrame(UView& panel, int32_t column, const char* title, UStringListValue* value, CoderEngine& engine,
                  int32_t tag, CoderEngine::Control control, int32_t item)
{
    const int32_t m = metric(0), row = metric(3);
    const int32_t w = EngineViewGeometry::columnWidth(m);
    // With a margin of 8, for example, the width is (407 - 24) / 3 = 127 and the columns start at
    // 0, 135 and 270. The last ends at 397, inside the panel's 407.
    const int32_t x = column * (w + m);
    auto* frame = new UFrame(URect(x, 0, x + w, 2 * row + 3), kGroupStyle, tr(title));
    if (column == 2)
        frame->setSizeMode(0x100);
    // The caller has to fill the list first, because the item is an index into it.
    value->setValue(item);
    value->setOwner(&engine, tag);
    engine.setControlValue(control, value);
    frame->addChild(new UOptionMenu(URect(m, 0, frame->getWidth() - m, row), kMenuStyle, value, nullptr, 0));
    // Gives up the reference the caller created, so makeOptionsView does not release its lists
    // itself and must not use them after this call.
    value->release();
    panel.addChild(frame);
}

// Has no fields: what a method needs arrives as arguments, so one instance can serve several
// engines at once.
class Views final : public CoderEngineViews {
public:
    CmObject* makeIncludeFrame(CoderEngine& engine, int32_t x, int32_t y) override
    {
        UFrame* frame = pairFrame(x, y, "Include");
        addBox(*frame, 0, "Automation", engine.wantsAutomation(), engine, CoderEngine::kAutomationTag,
               CoderEngine::kAutomationBox);
        addBox(*frame, 1, "Effects", engine.wantsEffects(), engine, CoderEngine::kEffectsTag,
               CoderEngine::kEffectsBox);
        return frame;
    }

    CmObject* makeImportFrame(CoderEngine& engine, int32_t x, int32_t y) override
    {
        UFrame* frame = pairFrame(x, y, "Import to");
        addBox(*frame, 0, "Pool", engine.importsToPool(), engine, CoderEngine::kPoolTag, CoderEngine::kPoolBox);
        addBox(*frame, 1, "Audio Track", engine.importsToTrack(), engine, CoderEngine::kTrackTag,
               CoderEngine::kTrackBox);
        return frame;
    }

    CmObject* makeOptionsButton(CoderEngine& engine, int32_t x, int32_t y) override
    {
        auto* value = new UValue;
        value->setOwner(&engine, CoderEngine::kOptionsTag);
        engine.setControlValue(CoderEngine::kOptionsButton, value);
        auto* button = new UTextButton(URect(x, y, x + EngineViewGeometry::kOptionsButtonWidth, y + metric(1)), 0,
                                       value, tr("Options"));
        value->release();
        return button;
    }

    CmObject* makeOptionsView(CommonEngine& engine, bool withIncludeAndImport) override
    {
        const int32_t m = metric(0), row = metric(3);
        const int32_t w = EngineViewGeometry::columnWidth(m);
        auto* view = new UView(URect(0, 0, EngineViewGeometry::kPanelWidth, EngineViewGeometry::kViewHeight), nullptr);
        view->setSizeMode(0xF00);
        // The panel starts below this strip and reaches the bottom of the view. The frames inside
        // are placed relative to the panel, which is why their own top is 0.
        const int32_t top = (row + 3) * 2;
        auto* panel = new UView(URect(0, top, EngineViewGeometry::kPanelWidth, EngineViewGeometry::kViewHeight), nullptr);
        panel->setSizeMode(0xF00);

        auto* channels = new UStringListValue;
        for (const char* item : {"Mono", "Stereo Split", "Stereo Interleaved"})
            channels->appendString(tr(item));
        // The order of the items is what channelsItem refers to. With a maximum of 6 channels,
        // items 3 and 4 read "6 Chan. Split" and "6 Chan. Interleaved"; with 2 or fewer the list
        // ends at item 2.
        if (engine.getMaxChannels() > 2) {
            channels->appendString(formatted("%d Chan. Split", engine.getMaxChannels()).c_str());
            channels->appendString(formatted("%d Chan. Interleaved", engine.getMaxChannels()).c_str());
        }
        addMenuFrame(*panel, 0, "Channels", channels, engine, CommonEngine::kChannelsTag, CoderEngine::kChannelsMenu,
                     engine.channelsItem());

        // A menu shows what will be written: a size or rate without an item of the table
        // gets one of its own after the table's.
        auto* resolution = new UStringListValue;
        for (const char* item : {"8 Bit", "16 Bit", "24 Bit"})
            resolution->appendString(tr(item));
        const int32_t resolutionItem = engine.resolutionItem();
        // The float entry is added only while the engine is already set to it, so it is not
        // offered to a user coming from another size.
        if (resolutionItem == 3)
            resolution->appendString(tr("32 Bit Float"));
        addMenuFrame(*panel, 1, "Resolution", resolution, engine, CommonEngine::kResolutionTag,
                     CoderEngine::kResolutionMenu, resolutionItem);

        auto* rate = new UStringListValue;
        for (const char* item : kRateItems)
            rate->appendString(tr(item));
        const int32_t rateItem = engine.rateItem();
        // The table has items 0 to 9, so the added text becomes item 10. A rate of 12000, for
        // example, is listed there as "12.000 kHz".
        if (rateItem >= int32_t(std::size(CommonEngine::kRates)))
            rate->appendString(rateText(engine.getSampleRate()).c_str());
        addMenuFrame(*panel, 2, "Sample Rate", rate, engine, CommonEngine::kRateTag, CoderEngine::kRateMenu, rateItem);

        if (withIncludeAndImport) {
            // One margin below the menu frames, whose height addMenuFrame sets to 2 * row + 3.
            const int32_t below = 2 * row + 3 + m;
            // The cast is unchecked, so whatever the engine returns for its frames has to be a
            // UView.
            panel->addChild(static_cast<UView*>(engine.makeIncludeFrame(0, below)));
            panel->addChild(static_cast<UView*>(engine.makeImportFrame(w + m, below)));
        }
        view->addChild(panel);
        return view;
    }

    bool runOptionDialog(CoderEngine& engine, CmObject* view) override
    {
        return POptionDialog::runOn<POptionDialog>(engine, view);
    }

    void closeOptionDialog(CmObject* dialog) override
    {
        // A null pointer or an object of another class fails the cast and is ignored.
        if (auto* options = dynamic_cast<POptionDialog*>(dialog))
            options->close();
    }

    CmObject* makeExportOptionsView(PAudioExport& job) override
    {
        auto* view = new PAudioExportView(PAudioExportView::defaultFrame(), &job);
        view->updateEngineView();
        return view;
    }

private:
    // In the items' own form, whatever the user's locale.
    static std::string rateText(int32_t hz)
    {
        // The remainder is padded to three digits: 11025 gives 11 and 025, so "11.025 kHz", where
        // an unpadded number would read "11.25 kHz".
        char text[32];
        std::snprintf(text, sizeof text, "%d.%03d kHz", hz / 1000, hz % 1000);
        return text;
    }
};

} // namespace

CoderEngineViews& engineViews()
{
    // Created at the first call and never deleted, so the engines can keep the reference even
    // while static objects are being destroyed at exit.
    static auto* views = new Views;
    return *views;
}

void installEngineViews() { installCoderEngineViews(&engineViews()); }

} // namespace lumetra
