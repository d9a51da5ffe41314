/*
 * Builds the Ogg Vorbis options view as a tree of controls, laid out from the scheme's metrics in
 * one quality row and three columns below it. The values of the menus and radio buttons name the
 * engine as owner and carry its tags, which is how it tells one change from another. The engine
 * makes the Include frame and the Options button itself. The helpers take a plain CmObject as
 * owner, so they serve engines of other types too.
 */
#include "project/export/views/OggEngineView.h"

#include "foundation/text/UTranslator.h"
#include "project/export/OggEngine.h"
#include "project/export/views/EngineViews.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/URadioGroup.h"
#include "ui/controls/UTextButton.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"

namespace lumetra {

namespace {

using G = OggEngineViewGeometry;
constexpr uint32_t kMenuStyle = UTextDisplay::kFramed | UTextDisplay::kFixedFrame;
constexpr int32_t kGroupStyle = 2;

int32_t metric(int32_t n) { return currentControlScheme().getMetric(n); }

} // namespace

// The caller gets the one reference and releases it once a control has the value. The count must
// not exceed the length of the texts.
UStringListValue* makeMenuValue(CmObject& owner, const char* const* texts, int32_t count, int32_t tag, int32_t item)
{
    auto* value = new UStringListValue;
    for (int32_t i = 0; i < count; ++i)
        value->appendString(tr(texts[i]));
    value->setValue(item);
    // The owner is attached last, so the list is filled and the item set while the value has
    // nobody to report to.
    value->setOwner(&owner, tag);
    return value;
}

// Three margins, two radio rows of a box plus 3, and 1 more: a margin of 8 and a box of 18 give 24
// + 42 + 1 = 67.
int32_t channelsFrameHeight()
{
    const int32_t m = metric(0), box = metric(9);
    return 3 * m + 2 * (box + 3) + 1;
}

UFrame* makeChannelsFrame(CmObject& owner, int32_t top, int32_t monoTag, int32_t stereoTag, int32_t channelCount)
{
    const int32_t m = metric(0), box = metric(9);
    const int32_t w = EngineViewGeometry::columnWidth(m);
    auto* channels = new UFrame(URect(w + m, top, 2 * w + m, top + channelsFrameHeight()), kGroupStyle, tr("Channels"));
    const int32_t inner = channels->getWidth();
    auto* group = new URadioGroup(URect(0, 0, inner, 2 * (box + 3)));
    // A channel count other than 1 or 2 leaves both buttons off.
    const struct {
        const char* title;
        int32_t tag;
        bool on;
    } radios[] = {{"Mono", monoTag, channelCount == 1}, {"Stereo", stereoTag, channelCount == 2}};
    for (int32_t i = 0; i < 2; ++i) {
        auto* value = new UValue;
        value->setValue(radios[i].on ? 1 : 0);
        value->setOwner(&owner, radios[i].tag);
        const int32_t y = i * (box + 3);
        group->addChild(new URadioButton(URect(m, y, inner - m, y + box), value, tr(radios[i].title)));
        value->release();
    }
    channels->addChild(group);
    return channels;
}

// The third column starts after two columns and two margins: at a width of 127 and a margin of 8,
// x is 270.
UFrame* makeRateFrame(int32_t top, UStringListValue* rate)
{
    const int32_t m = metric(0), row = metric(3);
    const int32_t w = EngineViewGeometry::columnWidth(m);
    const int32_t x = 2 * (w + m);
    auto* rates = new UFrame(URect(x, top, x + w, top + 2 * row + 3), kGroupStyle, tr("Sample Rate"));
    rates->addChild(new UOptionMenu(URect(m, 0, rates->getWidth() - m, row), kMenuStyle, rate, nullptr, 0));
    return rates;
}

CmObject* makeOggEngineView(OggEngine& engine)
{
    const int32_t m = metric(0), row = metric(3);
    auto* view = new UView(URect(0, 0, EngineViewGeometry::kPanelWidth, EngineViewGeometry::kViewHeight), nullptr);
    view->setSizeMode(0xF00);

    // Quality: the label and its menu on the first row.
    view->addChild(new ULabel(URect(0, 0, G::kLabelWidth, row), tr("Quality:"), 0x01, 0));
    UStringListValue* quality =
        makeMenuValue(engine, OggEngine::kQualityTexts, 3, OggEngine::kQualityTag, engine.qualityItem());
    view->addChild(new UOptionMenu(URect(G::kLabelWidth + m, 0, G::kLabelWidth + m + G::kQualityMenuWidth, row),
                                   kMenuStyle, quality, nullptr, 0));
    quality->release();

    // With a row of 20 and a margin of 8 the frames start at 36, and the Options button, below the
    // channels frame of 67, at 111.
    const int32_t top = row + 2 * m;
    view->addChild(static_cast<UView*>(engine.makeIncludeFrame(0, top)));
    view->addChild(makeChannelsFrame(engine, top, OggEngine::kMonoTag, OggEngine::kStereoTag, engine.getNumChannels()));
    UStringListValue* rate =
        makeMenuValue(engine, OggEngine::kRateTexts, 7, OggEngine::kRateMenuTag, engine.rateMenuItem());
    view->addChild(makeRateFrame(top, rate));
    rate->release();
    view->addChild(static_cast<UView*>(engine.makeOptionsButton(0, top + channelsFrameHeight() + m)));
    return view;
}

void installOggEngineView() { installOggEngineViewMaker(&makeOggEngineView); }

} // namespace lumetra
