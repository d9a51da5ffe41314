#include "project/document/dialogs/PArrangeSetupDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "audio/files/formats/AIFFFileHandler.h"
#include "audio/files/formats/WaveFileHandler.h"
#include "devices/core/PStudio.h"
#include "editors/eventframework/TTimeControl.h"
#include "foundation/object/FClass.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/UTranslator.h"
#include "model/MModelServices.h"
#include "persistence/files/FFileType.h"
#include "project/document/PArrangeSetup.h"
#include "project/document/PArrangement.h"
#include "transport/TGTransport.h"
#include "transport/TTime.h"
#include "transport/values/TTimeDomainValue.h"
#include "transport/values/TTimeValue.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UMenu.h"
#include "zovhost/deck/PAudioDevice.h"

namespace lumetra {

namespace {
// A plain frame around each group.
constexpr int32_t kGroupStyle = 1;
// The label on the left, the field of kFieldWidth right of it.
constexpr uint32_t kRowStyle = UTextDisplay::kFixedFrame | UTextDisplay::kBoxAtRight;
constexpr int32_t kBox = PArrangeSetupDialog::kFieldWidth;
const char* const kFrameRates[] = {"24 fps", "25 fps", "29.97 fps", "30 fps", "29.97 dfps", "30 dfps", nullptr};
const char* const kFormats[] = {"16 Bit", "24 Bit", nullptr};
const char* const kPanLaws[] = {"-6dB", "-3dB", "0dB", nullptr};

double secondsOf(const TTime& time) { return TTime(gSecondsDomain, time).getValue(); }

// Rows of one labelled control each, stacked inside a frame that shrinks to them.
class GroupBuilder {
public:
    GroupBuilder(UView* dialog, int32_t top, int32_t margin, int32_t rowHeight)
        : margin_(margin), rowHeight_(rowHeight),
          frame_(new UFrame(URect(margin, top, margin + 1, top + 1), kGroupStyle, nullptr))
    {
        dialog->addChild(frame_);
    }
    URect nextRow()
    {
        const int32_t top = margin_ + rows_ * (rowHeight_ + margin_);
        ++rows_;
        return URect(margin_, top, margin_ + PArrangeSetupDialog::kLabelWidth + PArrangeSetupDialog::kFieldWidth,
                     top + rowHeight_);
    }
    template <class Control> Control* add(Control* control)
    {
        frame_->addChild(control);
        return control;
    }
    UFrame* finish()
    {
        frame_->sizeToChildren(margin_, margin_);
        return frame_;
    }

private:
    int32_t margin_;
    int32_t rowHeight_;
    int32_t rows_ = 0;
    UFrame* frame_;
};

// The labelled rows of a group.
std::vector<UTextDisplay*> rowsOf(UView* group)
{
    std::vector<UView*> children;
    group->getChildren(children);
    std::vector<UTextDisplay*> rows;
    for (UView* child : children)
        if (auto* row = dynamic_cast<UTextDisplay*>(child))
            rows.push_back(row);
    return rows;
}

TTimeValue* makeTime(const TTime& time, bool allowNegative)
{
    auto* value = new TTimeValue(gSecondsDomain, allowNegative);
    value->setNoOffset(true);
    value->setTime(time);
    return value;
}

UOptionMenu* makeStringMenu(const URect& at, const char* const* texts, int32_t position, const char* label)
{
    auto* list = new UStringListValue(texts);
    list->setValue(position);
    auto* menu = new UOptionMenu(at, kRowStyle, list, label, kBox);
    list->release();
    return menu;
}
} // namespace

PAudioDevice* PArrangeSetupDialog::findAudioDevice()
{
    PStudio* studio = PStudio::getStudio();
    return studio ? dynamic_cast<PAudioDevice*>(studio->findDeviceOfClass("PAudioDevice")) : nullptr;
}

int32_t PArrangeSetupDialog::panLawPosition(int32_t panLaw) { return panLaw == 1 ? 0 : panLaw == 2 ? 1 : 2; }

int32_t PArrangeSetupDialog::panLawOfPosition(int32_t position) { return position == 0 ? 1 : position == 1 ? 2 : 4; }

int32_t PArrangeSetupDialog::sampleSizePosition(int32_t sampleSize)
{
    return sampleSize == 16 ? 0 : sampleSize == 24 ? 1 : sampleSize == 32 ? 2 : 0;
}

void PArrangeSetupDialog::formatRate(float rate, char* text, int32_t size)
{
    // Integer formatting: no locale puts its own separator in.
    const int32_t whole = int32_t(rate);
    std::snprintf(text, size_t(size), "%d.%03d Hz", whole / 1000, std::abs(whole % 1000));
}

PArrangeSetupDialog::PArrangeSetupDialog(PArrangement* document)
    : UModalDialog(URect(0, 0, kWidth, kHeight), kStyle, tr("Project Setup")), document_(document)
{
    PArrangeSetup fallback;
    const PArrangeSetup& setup = document && document->getSetup() ? *document->getSetup() : fallback;
    UScheme standard;
    UScheme* scheme = getScheme() ? getScheme() : &standard;
    const int32_t m = scheme->getMetric(SchemeMetric::kMargin);
    const int32_t h = scheme->getMetric(SchemeMetric::kDataFieldHeight);
    const int32_t buttonHeight = scheme->getMetric(SchemeMetric::kButtonHeight);
    const int32_t spacing = scheme->getMetric(SchemeMetric::kButtonWidth);

    // Group one: where the project starts and how long it is.
    GroupBuilder one(this, m, m, h);
    startValue_ = makeTime(setup.start, true);
    one.add(new TTimeControl(one.nextRow(), kRowStyle, startValue_, tr("Start Position"), kBox));
    lengthValue_ = makeTime(setup.length, true);
    lengthValue_->setMinTime(TTime(gSecondsDomain, kMinimumLength));
    lengthValue_->setTime(setup.length);
    one.add(new TTimeControl(one.nextRow(), kRowStyle, lengthValue_, tr("Length"), kBox));
    UFrame* first = one.finish();

    // Group two: how times are shown.
    GroupBuilder two(this, first->getFrame().bottom + m, m, h);
    frameRateMenu_ = two.add(makeStringMenu(two.nextRow(), kFrameRates, setup.frameType - 2, tr("Frame Rate")));
    frameRateMenu_->getValue()->setOwner(this, kFrameRateTag);
    auto* domain = new TTimeDomainValue(gTransport().getDisplayDomain());
    domain->setDomainId(setup.timeFormat);
    displayFormatMenu_ =
        two.add(new UOptionMenu(two.nextRow(), kRowStyle, domain, tr("Display Format"), kBox));
    domain->setOwner(this, kDisplayFormatTag);
    domain->release();
    offsetValue_ = makeTime(setup.displayOffset, false);
    two.add(new TTimeControl(two.nextRow(), kRowStyle, offsetValue_, tr("Display Offset"), kBox));
    offsetValue_->release(); // its control's from here on
    UFrame* second = two.finish();

    // Group three: what the audio device records at.
    GroupBuilder three(this, second->getFrame().bottom + m, m, h);
    PAudioDevice* device = findAudioDevice();
    auto* rates = new UMenu(tr("Rates"), UMenuValue::kValueMenu);
    int32_t ratePosition = 0;
    const int32_t rateCount = device ? device->countSampleRates() : 0;
    for (int32_t i = 0; i < rateCount; ++i) {
        const float rate = device->getSampleRateAt(i);
        char text[32];
        formatRate(rate, text, int32_t(sizeof text));
        rates->appendItem(text, i);
        if (rate == setup.sampleRate)
            ratePosition = i;
    }
    auto* rateValue = new UMenuValue(rates, false);
    rates->release();
    rateValue->setValue(ratePosition);
    rateMenu_ = three.add(new UOptionMenu(three.nextRow(), kRowStyle, rateValue, tr("Sample Rate"), kBox));
    rateValue->setOwner(this, kSampleRateTag);
    rateValue->release();
    formatMenu_ = three.add(
        makeStringMenu(three.nextRow(), kFormats, sampleSizePosition(setup.sampleSize), tr("Record Format")));
    formatMenu_->getValue()->setOwner(this, kRecordFormatTag);
    if (device) {
        const FFileType* types[2] = {AIFFFileHandler::getFileType(0), WaveFileHandler::getFileType(0)};
        fileTypeList_ = new UStringListValue();
        for (const FFileType* type : types)
            fileTypeList_->appendString(type ? type->getDescription() : "");
        fileTypeList_->setValue(device->getRecordFileType());
        three.add(new UOptionMenu(three.nextRow(), kRowStyle, fileTypeList_, tr("Record File Type"),
                                  kBox));
        fileTypeList_->release();
    }
    panLawMenu_ =
        three.add(makeStringMenu(three.nextRow(), kPanLaws, panLawPosition(setup.panLaw), tr("Stereo Pan Law")));
    panLawMenu_->getValue()->setOwner(this, kPanLawTag);
    UFrame* third = three.finish();

    // The label column as wide as the widest label needs in the scheme's label font, the
    // fields keeping their width.
    int32_t shortfall = 0;
    for (UFrame* group : {first, second, third})
        for (UTextDisplay* row : rowsOf(group))
            shortfall = std::max(shortfall, row->getLabelShortfall());
    if (shortfall > 0)
        for (UFrame* group : {first, second, third}) {
            for (UTextDisplay* row : rowsOf(group)) {
                URect f = row->getFrame();
                f.right += shortfall;
                row->setFrame(f, false);
                row->setInset(kBox);
            }
            group->sizeToChildren(m, m);
        }

    // The groups equally wide, the dialog around them with the buttons' row below.
    int32_t width = 3 * spacing;
    for (UFrame* group : {first, second, third})
        width = std::max(width, group->getFrame().getWidth());
    for (UFrame* group : {first, second, third}) {
        URect f = group->getFrame();
        f.right = f.left + width;
        group->setFrame(f, false);
    }
    sizeToChildren(m, buttonHeight + 2 * m);
    addHelpButton("project setup");
    addOkCancelButtons();
    setTimeDomain(frameRateMenu_->getValue()->getValue() + 2);
}

PArrangeSetupDialog::~PArrangeSetupDialog()
{
    for (UOptionMenu* menu : {frameRateMenu_, displayFormatMenu_, rateMenu_, formatMenu_, panLawMenu_})
        if (menu && menu->getValue())
            menu->getValue()->setOwner(nullptr, 0);
    if (startValue_)
        startValue_->release();
    if (lengthValue_)
        lengthValue_->release();
}

void PArrangeSetupDialog::setTimeDomain(int32_t domainId)
{
    TTimeDomain domain(domainId);
    if (domainId == kDomainSamples)
        domain = TTimeDomain(kDomainSamples, gTransport().getSampleRate());
    else if (domainId == kDomainMusical)
        domain = gTransport().getMusicalDomain();
    for (TTimeValue* value : {startValue_, lengthValue_, offsetValue_})
        if (value)
            value->setDomain(domain);
}

void PArrangeSetupDialog::update(CmObject* sender, int32_t hint)
{
    auto* value = dynamic_cast<UValue*>(sender);
    if (!value)
        return;
    switch (value->getTag()) {
    case kFrameRateTag:
        setTimeDomain(value->getValue() + 2);
        break;
    case kRecordFormatTag:
        formatPicked_ = true;
        break;
    case kCancelTag:
        cancelled_ = true;
        close();
        break;
    case kOkTag:
        apply();
        close();
        break;
    default:
        (void)hint;
        break;
    }
}

void PArrangeSetupDialog::apply()
{
    PArrangeSetup* setup = document_ ? document_->getSetup() : nullptr;
    if (!setup)
        return;
    if (secondsOf(lengthValue_->getTime()) < kMinimumLength) {
        lengthValue_->setMinTime(TTime(gSecondsDomain, 0.0));
        lengthValue_->setTime(TTime(gSecondsDomain, kMinimumLength));
    }
    setup->start = TTime(gSecondsDomain, startValue_->getTime());
    setup->length = TTime(gSecondsDomain, lengthValue_->getTime());
    setup->displayOffset = TTime(gSecondsDomain, offsetValue_->getTime());
    // A length at its minimum reads back a hair off 15 s after the timecode round trip.
    if (std::fabs(setup->length.getValue() - kMinimumLength) < 1e-9)
        setup->length = TTime(gSecondsDomain, kMinimumLength);
    if (PAudioDevice* device = findAudioDevice()) {
        const int32_t position = rateMenu_->getValue()->getValue();
        if (position >= 0 && position < device->countSampleRates())
            setup->sampleRate = device->getSampleRateAt(position);
    }
    // A 32-bit size has no entry of its own: unless the user picks one, it stays.
    const int32_t format = formatMenu_->getValue()->getValue();
    switch (!formatPicked_ && setup->sampleSize == 32 ? -1 : format) {
    case 0:
        setup->sampleSize = 16;
        break;
    case 1:
        setup->sampleSize = 24;
        break;
    case 2:
        setup->sampleSize = 32;
        break;
    default:
        break;
    }
    setup->panLaw = panLawOfPosition(panLawMenu_->getValue()->getValue());
    setup->frameType = frameRateMenu_->getValue()->getValue() + 2;
    setup->timeFormat = static_cast<TTimeDomainValue*>(displayFormatMenu_->getValue())->getDomain().getId();
    if (fileTypeList_)
        setup->recordFile = fileTypeList_->getValue();

    if (FDefaults* section = FDefaultPool::getSection(PArrangeSetup::kSettingsSection, 0, true)) {
        section->setDouble("Sample Rate", double(setup->sampleRate));
        section->setInt("Frame Type", setup->frameType);
        section->setDouble("Start Time", secondsOf(setup->start));
        section->setDouble("Length", secondsOf(setup->length));
        section->setDouble("Display Offset", secondsOf(setup->displayOffset));
        section->setInt("Sample Size", setup->sampleSize);
        section->setInt("Panlaw", setup->panLaw);
        section->setInt("Record Filetype", setup->recordFile);
    }
    document_->applySetup(true);
    document_->setModified();
}

bool runProjectSetupDialog(PArrangement* document, bool captureFromTransport)
{
    if (!document)
        return false;
    if (MTransportDeviceHook* transport = MModelServices::instance().transportDevice)
        if (transport->isRunning() && transport->isRecordOn())
            return false;
    if (captureFromTransport)
        document->captureTransportState();
    auto* dialog = new PArrangeSetupDialog(document);
    dialog->runModal();
    const bool applied = !dialog->isCancelled();
    dialog->release();
    return applied;
}

void registerArrangeSetupDialogClasses()
{
    registerClass<PArrangeSetupDialog>(UModalDialog::classRecord(), &createDefaultInstance<PArrangeSetupDialog>);
}

} // namespace lumetra
