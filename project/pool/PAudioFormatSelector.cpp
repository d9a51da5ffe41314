/*
 * Builds a form of pop-up menus and translates between audio format values and menu item numbers.
 * The constructor adds one menu per row and preselects the format it was given; after that the
 * menus' own values are the state, and the getters decode them on demand. The decoding rests on
 * item numbers: item 0 keeps the property, so a real choice sits one place after its index among
 * the texts or file types.
 */
#include "project/pool/PAudioFormatSelector.h"

#include "foundation/containers/CmLinkedList.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "ui/controls/UFormLayouter.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UMenu.h"

#include <initializer_list>

namespace lumetra {

namespace {

constexpr const char* kRateTexts[] = {"8.000 kHz",  "11.025 kHz", "16.000 kHz", "22.050 kHz", "32.000 kHz",
                                      "44.100 kHz", "48.000 kHz", "64.000 kHz", "88.200 kHz", "96.000 kHz"};

// A menu of "Keep" and the entries in the form's next row; the control holds the menu.
UOptionMenu* addMenu(UView* view, UFormLayouter& form, const char* label, std::initializer_list<const char*> entries,
                     const std::vector<FFileType>* types = nullptr)
{
    auto* menu = new UMenu("No Title");
    menu->appendItem(tr("Keep"), 0);
    for (const char* entry : entries)
        menu->appendItem(tr(entry), 0);
    if (types)
        for (const FFileType& type : *types)
            menu->appendItem(type.getDescription(), 0);
    URect row;
    form.allocate(PAudioFormatSelector::kRowWidth, row);
    form.newRow();
    auto* control = new UOptionMenu(row, PAudioFormatSelector::kMenuStyle, menu, tr(label),
                                    PAudioFormatSelector::kLabelWidth, false);
    menu->release();
    control->setSizeMode(PAudioFormatSelector::kMenuSizeMode);
    view->addChild(control);
    return control;
}

} // namespace

PAudioFormatSelector::PAudioFormatSelector(int32_t x, int32_t y, int32_t, int32_t channels, int32_t sampleWidth,
                                           int32_t, const CmLinkedList* fileTypes, int16_t fileTypeIndex,
                                           double sampleRate)
    : UView(URect(x, y, x + kWidth, y + kHeight), nullptr)
{
    UFormLayouter form(this);
    rateMenu_ = addMenu(this, form, "Sample Rate",
                        {kRateTexts[0], kRateTexts[1], kRateTexts[2], kRateTexts[3], kRateTexts[4], kRateTexts[5],
                         kRateTexts[6], kRateTexts[7], kRateTexts[8], kRateTexts[9]});
    selectSampleRate(sampleRate);
    widthMenu_ = addMenu(this, form, "Sample Width", {"16 Bit", "24 Bit"});
    // A width other than 16 or 24 selects "Keep".
    choose(widthMenu_, sampleWidth == 24 ? 2 : sampleWidth == 16 ? 1 : 0);
    channelsMenu_ = addMenu(this, form, "Channels", {"Mono", "Stereo Interleaved"});
    // The counts 1 and 2 equal their item numbers; another count, such as 6, leaves the menu at
    // its initial value.
    if (channels == 1 || channels == 2)
        choose(channelsMenu_, channels);
    if (fileTypes && fileTypes->getCount() > 0) {
        // Entries that are not an FFileType are skipped, so item numbers and fileTypeIndex count
        // in fileTypes_, not in the caller's list.
        for (int32_t i = 0; i < fileTypes->getCount(); ++i)
            if (auto* type = dynamic_cast<const FFileType*>(fileTypes->at(i)))
                fileTypes_.push_back(*type);
        formatMenu_ = addMenu(this, form, "File Format", {}, &fileTypes_);
        if (fileTypeIndex >= 0 && fileTypeIndex < int32_t(fileTypes_.size()))
            choose(formatMenu_, fileTypeIndex + 1);
    }
}

int32_t PAudioFormatSelector::chosenItem(const UOptionMenu* menu)
{
    return menu && menu->getValue() ? menu->getValue()->getValue() : -1;
}

void PAudioFormatSelector::choose(UOptionMenu* menu, int32_t item)
{
    if (menu && menu->getValue())
        menu->getValue()->setValue(item);
}

void PAudioFormatSelector::selectSampleRate(double rate)
{
    int32_t item = kDefaultRateItem;
    // Only whole parts are compared, so 44100.7 still finds 44100, and -1 finds item 0.
    const auto whole = int64_t(rate);
    for (int32_t i = 0; i < int32_t(std::size(kRates)); ++i)
        if (int64_t(kRates[i]) == whole)
            item = i;
    choose(rateMenu_, item);
}

int32_t PAudioFormatSelector::getChannels() const
{
    const int32_t item = chosenItem(channelsMenu_);
    // A menu without a value reports -1 and lands in the last case, stereo.
    return item == 0 ? -1 : item == 1 ? 1 : 2;
}

int32_t PAudioFormatSelector::getSampleWidth() const
{
    const int32_t item = chosenItem(widthMenu_);
    return item == 0 ? -1 : item == 2 ? 24 : 16;
}

double PAudioFormatSelector::getSampleRate() const
{
    const int32_t item = chosenItem(rateMenu_);
    // An item outside the table reads as the default, 44100.
    return item >= 0 && item < int32_t(std::size(kRates)) ? kRates[item] : kRates[kDefaultRateItem];
}

int16_t PAudioFormatSelector::getFileTypeIndex() const { return formatMenu_ ? int16_t(chosenItem(formatMenu_) - 1) : -1; }

// The pointer refers into fileTypes_, which is filled only in the constructor, so it lasts as long
// as this view.
const FFileType* PAudioFormatSelector::getFileType() const
{
    const int16_t index = getFileTypeIndex();
    return index >= 0 && index < int16_t(fileTypes_.size()) ? &fileTypes_[size_t(index)] : nullptr;
}

bool PAudioFormatSelector::isAnyChosen() const
{
    // The frame format is left out: isFrameFormatChosen() is true regardless of the menus and
    // would make this answer constant.
    return isChannelsChosen() || isSampleWidthChosen() || isSampleRateChosen() || getFileType() != nullptr;
}

void registerAudioFormatSelectorClasses()
{
    registerClass<PAudioFormatSelector>(UView::classRecord(), &createDefaultInstance<PAudioFormatSelector>);
}

} // namespace lumetra
