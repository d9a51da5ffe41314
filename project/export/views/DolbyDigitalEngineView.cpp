/*
 * Builds the two views of a DolbyDigitalEngine and hands their makers to it together with the
 * function that runs its dialog. A view starts from the engine's present settings: a value object
 * is filled, set to the current item, given the engine as owner under a tag, and then wrapped in a
 * menu or check box. The tag is what tells the engine which setting a control stands for.
 * Positions are worked out from the current control scheme's metrics and the widths shared with
 * the other export views.
 */
#include "project/export/views/DolbyDigitalEngineView.h"

#include "audio/files/codecs/AC3Encoder.h"
#include "foundation/text/UTranslator.h"
#include "project/export/DolbyDigitalEngine.h"
#include "project/export/views/EngineViews.h"
#include "project/export/views/OggEngineView.h"
#include "project/export/views/PAC3OptionDialog.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"

#include <cstdio>
#include <string>
#include <vector>

namespace lumetra {

namespace {

using G = DolbyDigitalEngineViewGeometry;
constexpr uint32_t kMenuStyle = UTextDisplay::kFramed | UTextDisplay::kFixedFrame;
constexpr int32_t kGroupStyle = 2;

// Asked anew at each call, so a view built later uses the scheme in force at that time.
int32_t metric(int32_t n) { return currentControlScheme().getMetric(n); }

// A list value of texts already translated or made, at the item, reporting to the engine.
UStringListValue* listValue(DolbyDigitalEngine& engine, const std::vector<std::string>& texts, int32_t tag,
                            int32_t item)
{
    // The texts go in before the item is set, since the item is an index into them. The caller
    // receives the value with its creation reference and has to release it.
    auto* value = new UStringListValue;
    for (const std::string& text : texts)
        value->appendString(text.c_str());
    value->setValue(item);
    value->setOwner(&engine, tag);
    return value;
}

} // namespace

CmObject* makeDolbyDigitalOptionsView(DolbyDigitalEngine& engine, bool withIncludeAndImport)
{
    const int32_t m = metric(0), row = metric(3), box = metric(9);
    const int32_t w = EngineViewGeometry::columnWidth(m);
    auto* view = new UView(URect(0, 0, EngineViewGeometry::kPanelWidth, EngineViewGeometry::kViewHeight), nullptr);
    view->setSizeMode(0xF00);

    // The rate frame takes the second column when the include frame is asked for, and otherwise
    // the top left corner.
    URect rateAt;
    if (withIncludeAndImport) {
        const int32_t top = 2 * row + 3;
        auto* include = static_cast<UView*>(engine.makeIncludeFrame(0, top));
        // Without an include frame the height is worked out by the same formula that pairFrame in
        // EngineViews.cpp uses, so the rate frame keeps its size.
        const int32_t height = include ? include->getFrame().getHeight() : 3 * m + 2 * (box + 3) + 1;
        if (include)
            view->addChild(include);
        rateAt = URect(w + m, top, 2 * w + m, top + height);
    } else {
        rateAt = URect(0, 0, w, 3 * m + row + 4);
    }
    auto* rates = new UFrame(rateAt, kGroupStyle, tr("Sample Rate"));
    rates->setSizeMode(0x100);
    UStringListValue* rate = makeMenuValue(engine, DolbyDigitalEngine::kRateTexts, 3,
                                           DolbyDigitalEngine::kRateMenuTag, engine.rateMenuItem());
    rates->addChild(new UOptionMenu(URect(m, 0, rates->getWidth() - m, row), kMenuStyle, rate, nullptr, 0));
    // The menu has been built on the value by now, so the reference from its creation can go.
    rate->release();
    view->addChild(rates);

    // Measured from the rate frame's bottom, so the check box clears it in both layouts.
    const int32_t below = rateAt.bottom + m;
    auto* wave = new UValue;
    wave->setValue(engine.isSaveAsWave() ? 1 : 0);
    wave->setOwner(&engine, DolbyDigitalEngine::kSaveAsWaveTag);
    view->addChild(new UCheckBox(URect(m, below, EngineViewGeometry::kPanelWidth - m, below + box), wave,
                                 tr("Save as Dolby Digital Wave File")));
    wave->release();
    return view;
}

CmObject* makeDolbyDigitalEncoderView(DolbyDigitalEngine& engine)
{
    const int32_t m = metric(0), row = metric(3);
    // Three rows with two margins between them: the last starts at 2 * (row + m) and ends at 3 *
    // row + 2 * m, the height given here.
    auto* view = new UView(URect(0, 0, G::kLabelWidth + m + G::kMenuWidth, 3 * row + 2 * m), nullptr);
    view->setName(DolbyDigitalEngine::kEncoderName);

    std::vector<std::string> rates, services, norms;
    // The items keep the order of kBitRates, which bitRateItem has to count in as well. Just the
    // unit is translated.
    for (const int32_t kbps : AC3Encoder::kBitRates)
        rates.push_back(std::to_string(kbps) + " " + tr("kbit/s"));
    for (const char* text : DolbyDigitalEngine::kServiceTypeTexts)
        services.emplace_back(tr(text));
    // Item 0 is -1 dB and item 30 is -31 dB, 31 items in all, so item i stands for -(i + 1) dB.
    for (int32_t db = -1; db >= -31; --db)
        norms.push_back(std::to_string(db) + " dB");
    // The three values are created while this table is initialized and are released in the loop
    // below, after their menus are made. A row added here needs the array size, the loop bound and
    // the view's height changed with it.
    const struct {
        const char* label;
        UStringListValue* value;
    } rows[3] = {
        {"Bit Rate:", listValue(engine, rates, DolbyDigitalEngine::kBitRateTag, engine.bitRateItem())},
        {"Service Type:", listValue(engine, services, DolbyDigitalEngine::kServiceTypeTag, engine.getServiceType())},
        {"Dialog Normalization:",
         listValue(engine, norms, DolbyDigitalEngine::kDialogNormTag, engine.dialogNormItem())},
    };
    for (int32_t i = 0; i < 3; ++i) {
        const int32_t y = i * (row + m);
        view->addChild(new ULabel(URect(0, y, G::kLabelWidth, y + row), tr(rows[i].label), 0x01, 0));
        view->addChild(new UOptionMenu(URect(G::kLabelWidth + m, y, G::kLabelWidth + m + G::kMenuWidth, y + row),
                                       kMenuStyle, rows[i].value, nullptr, 0));
        rows[i].value->release();
    }
    return view;
}

void installDolbyDigitalEngineViews()
{
    DolbyDigitalEngine::installViews(&makeDolbyDigitalOptionsView, &makeDolbyDigitalEncoderView,
                                     &PAC3OptionDialog::run);
    registerAC3OptionDialogClasses();
}

} // namespace lumetra
