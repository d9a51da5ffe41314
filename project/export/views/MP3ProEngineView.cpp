/*
 * Builds the options view of an MP3ProEngine: two labelled menus on top, a row of frames for
 * include, channels and rate, and the button with the mp3PRO switch at the bottom. The values
 * report to the engine under their tags. The engine is also handed the format and rate lists
 * themselves, so it can alter those menus while the view is in use. Frames shared with the Ogg
 * Vorbis view come from its helpers, and the include frame and button come from the engine.
 */
#include "project/export/views/MP3ProEngineView.h"

#include "foundation/text/UTranslator.h"
#include "project/export/MP3ProEngine.h"
#include "project/export/OggEngine.h"
#include "project/export/views/EngineViews.h"
#include "project/export/views/OggEngineView.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UTextButton.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"

namespace lumetra {

namespace {

using G = MP3ProEngineViewGeometry;
constexpr uint32_t kMenuStyle = UTextDisplay::kFramed | UTextDisplay::kFixedFrame;

int32_t metric(int32_t n) { return currentControlScheme().getMetric(n); }

// A label and its menu on one row.
void addRow(UView* view, int32_t y, int32_t height, const char* label, UStringListValue* value)
{
    const int32_t m = metric(0);
    view->addChild(new ULabel(URect(0, y, G::kLabelWidth, y + height), tr(label), 0x01, 0));
    view->addChild(new UOptionMenu(URect(G::kLabelWidth + m, y, G::kLabelWidth + m + G::kMenuWidth, y + height),
                                   kMenuStyle, value, nullptr, 0));
}

} // namespace

CmObject* makeMP3ProEngineView(MP3ProEngine& engine)
{
    const int32_t m = metric(0), row = metric(3), box = metric(9);
    const int32_t w = EngineViewGeometry::columnWidth(m);
    auto* view = new UView(URect(0, 0, EngineViewGeometry::kPanelWidth, EngineViewGeometry::kViewHeight), nullptr);
    view->setSizeMode(0xF00);

    // The formats are filled in by the engine once the view stands.
    auto* formats = new UStringListValue;
    formats->setOwner(&engine, MP3ProEngine::kFormatTag);
    // The engine gets the list while it is still empty, and before the reference held here is
    // released.
    engine.setFormatMenu(formats);
    addRow(view, 0, row, "Attributes:", formats);
    formats->release();
    UStringListValue* quality =
        makeMenuValue(engine, MP3ProEngine::kQualityTexts, 3, MP3ProEngine::kQualityTag, engine.qualityItem());
    addRow(view, row + m, row, "Quality:", quality);
    quality->release();

    // The second menu row ends at 2 * row + m, which leaves two margins above the frames.
    const int32_t top = 2 * row + 3 * m;
    view->addChild(static_cast<UView*>(engine.makeIncludeFrame(0, top)));
    view->addChild(
        makeChannelsFrame(engine, top, MP3ProEngine::kMonoTag, MP3ProEngine::kStereoTag, engine.getNumChannels()));
    // The seven rates of the Ogg Vorbis engine.
    UStringListValue* rate =
        makeMenuValue(engine, OggEngine::kRateTexts, 7, MP3ProEngine::kRateMenuTag, engine.rateMenuItem());
    engine.setRateMenu(rate);
    view->addChild(makeRateFrame(top, rate));
    rate->release();

    // The mp3PRO switch beside the tag dialog's button.
    const int32_t bottom = top + channelsFrameHeight() + m;
    view->addChild(static_cast<UView*>(engine.makeOptionsButton(0, bottom)));
    auto* pro = new UValue;
    pro->setValue(engine.isPro() ? 1 : 0);
    pro->setOwner(&engine, MP3ProEngine::kProTag);
    // Two margins to the right of the button: with a margin of 8 the check box starts at 75 + 16 =
    // 91.
    const int32_t proX = EngineViewGeometry::kOptionsButtonWidth + 2 * m;
    view->addChild(new UCheckBox(URect(proX, bottom, proX + w, bottom + box), pro, tr("mp3PRO")));
    pro->release();
    return view;
}

void installMP3ProEngineView() { installMP3ProEngineViewMaker(&makeMP3ProEngineView); }

} // namespace lumetra
