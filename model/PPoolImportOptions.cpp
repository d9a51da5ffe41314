/*
 * Holds the import mode that the whole program shares and the two dialogs that ask how files are
 * imported or converted. The mode can be changed from the preference entry, from a ticked "Do not
 * Ask again", or by runImportOptions for a single batch, after which the guard puts it back to
 * asking. The dialogs are plain lists of controls addressed by name or position: a constructor
 * fills them from the stored settings, runModal shows them, and valueChanged keeps dependent boxes
 * in step and stores the choices on OK. Cancelling stores nothing.
 */
#include "model/PPoolImportOptions.h"

#include "audio/files/streams/AMetaHandler.h"
#include "audio/files/streams/AudioFile.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/UTranslator.h"
#include "framework/GPreference.h"
#include "framework/preferences/GPreferenceManager.h"
#include "model/PPool.h"
#include "ui/controls/UValue.h"

#include <atomic>
#include <cstdio>
#include <memory>

namespace lumetra {

namespace {

constexpr const char* kPoolSection = "PPool";
constexpr const char* kModeKey = "On Import Audiofile";
constexpr const char* kCopyKey = "Copy on Import Dlg";
constexpr const char* kRateKey = "Convert Rate on Import Dlg";
constexpr const char* kSizeKey = "Convert Size on Import Dlg";
constexpr int32_t kModeTag = 1000;

// Relaxed access is enough, as the mode is a single value and no other data is published along
// with it.
std::atomic<int32_t> gImportMode{PPool::kImportAsk};

// The position of each text is the mode's number, because onImportModeChanged passes the mode to
// the list and back unchanged. A new mode needs its text at the same place and a wider range in
// setImportMode; the null ends the list.
const char* const kModeTexts[] = {"Do Nothing", "Open Options Dialog", "Copy to Project Folder", "Copy and Convert",
                                  "Convert if needed", nullptr};
// Ordered like the replace options from kNewFiles to kNewAndReplaceInPool, with a closing null.
const char* const kReplaceTexts[] = {"New Files", "Replace Files", "New + Replace in Pool", nullptr};

// A value of the "PPool" section; false when the section or the key is missing.
bool storedBox(const char* key)
{
    // The last argument keeps a mere query from creating the section; registerImportPreference
    // passes true instead.
    FDefaults* section = FDefaultPool::getSection(kPoolSection, 0, false);
    int32_t value = 0;
    return section && section->lookupInt(key, value) && value != 0;
}

// The first control with the name wins. The pointer refers into the vector, so it must not be kept
// while controls are still being added.
template <class Control>
Control* findIn(std::vector<Control>& controls, std::string_view name)
{
    for (Control& control : controls)
        if (control.name == name)
            return &control;
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------- import mode

int32_t PPool::getImportMode() { return gImportMode.load(std::memory_order_relaxed); }

void PPool::setImportMode(int32_t mode)
{
    // A number outside the known modes is ignored and the present mode stays, so a bad stored
    // preference cannot leave importInto with an unknown one.
    if (mode >= kImportNothing && mode <= kImportConvertIfNeeded)
        gImportMode.store(mode, std::memory_order_relaxed);
}

const char* const* PPool::getImportModeTexts() { return kModeTexts; }

bool PPool::registerImportPreference()
{
    // Without a preference manager only the entry is skipped; the defaults below are still
    // written.
    if (GPreferenceManager* manager = GPreferenceManager::getInstance()) {
        // Five texts and the closing null, the same length as kModeTexts.
        const char* texts[6];
        for (int32_t i = 0; i < 6; ++i)
            texts[i] = kModeTexts[i] ? tr(kModeTexts[i]) : nullptr;
        auto* preference = new GPreferenceValue(2, tr(kModeKey), &PPool::onImportModeChanged, kModeTag,
                                                new UStringListValue(texts));
        preference->setKey(kPoolSection, kModeKey);
        preference->setDescription(tr("Import"));
        const char* folder[] = {tr("Audio"), nullptr};
        manager->addPreference(preference, folder, nullptr);
    }
    FDefaults* section = FDefaultPool::getSection(kPoolSection, 0, true);
    // Zeros go only into an empty section, so the boxes a user ticked in an earlier session
    // survive the next start.
    if (section && section->isEmpty()) {
        section->setInt(kCopyKey, 0);
        section->setInt(kRateKey, 0);
        section->setInt(kSizeKey, 0);
    }
    return true;
}

void PPool::onImportModeChanged(UValue* value, int32_t direction)
{
    if (!value || value->getTag() != kModeTag)
        return;
    // Direction 0 loads the control from the current mode; other directions write the control's
    // value into it.
    if (direction == 0)
        value->setValue(getImportMode());
    else
        setImportMode(value->getValue());
}

bool PPool::runImportOptions(PPoolImportBatchGuard& guard, int32_t count)
{
    // A single file is not asked about here, since importInto shows a dialog with that file's own
    // rate and size. A mode other than asking needs no dialog at all.
    if (count <= 1 || getImportMode() != kImportAsk)
        return true;
    // The zeros stand in for rates and sizes, which the batch form of the dialog does not read.
    PPoolImportOptionsDialog dialog(false, 0.0, 0, 0, true, 0.0);
    dialog.runModal();
    if (dialog.isCancelled()) {
        if (!dialog.wasAnswered())
            alert(false, "The files were not imported: nobody could answer the import options.", {"OK"});
        return false;
    }
    // "Do not Ask again" has set a mode of its own; otherwise this batch gets one.
    if (getImportMode() == kImportAsk) {
        // The two boxes select one of four modes: both ticked give kImportCopyConvert, only the
        // conversion kImportConvertIfNeeded, only the copy kImportCopy, and neither
        // kImportNothing.
        const bool convert = dialog.isRateChecked();
        const bool copy = dialog.isCopyChecked();
        setImportMode(convert ? (copy ? kImportCopyConvert : kImportConvertIfNeeded)
                              : (copy ? kImportCopy : kImportNothing));
        // Set only when the mode was chosen for this batch. The guard must live until the last
        // file is imported, because its destructor brings the question back.
        guard.set();
    }
    return true;
}

PPoolImportBatchGuard::~PPoolImportBatchGuard()
{
    // A mode chosen through "Do not Ask again" leaves the guard unset and therefore outlasts the
    // batch.
    if (set_)
        PPool::setImportMode(PPool::kImportAsk);
}

// ---------------------------------------------------------------- import options dialog

PPoolImportOptionsDialog::PPoolImportOptionsDialog(bool copyDisabled, double projectRate, int32_t projectBits,
                                                   int32_t fileBits, bool batch, double fileRate)
    : batch_(batch)
{
    title_ = tr(kTitle);
    // The order of the controls matters, since box() addresses them by position: 0 is the copy, 1
    // the rate or the batch's combined box, and 2 the size or, in a batch, "Do not Ask again".
    PPoolDialogControl copy;
    copy.name = batch ? "Copy Files to Working Directory" : "Copy File to Working Directory";
    copy.text = tr(copy.name.c_str());
    copy.tag = kCopyTag;
    copy.enabled = !copyDisabled;
    controls_.push_back(copy);
    if (batch) {
        PPoolDialogControl both;
        both.name = "Convert and Copy to Project If Needed";
        both.text = tr(both.name.c_str());
        controls_.push_back(both);
    } else {
        PPoolDialogControl rate;
        rate.name = "Sample Rate";
        rate.text = tr("Sample Rate");
        rate.tag = kRateTag;
        // A rate that already matches leaves the box disabled and its text plain. Otherwise both
        // rates are shown: 44100 and 48000 add "=> 44.100 kHz to 48.000 kHz".
        rate.enabled = fileRate != projectRate;
        if (rate.enabled) {
            char line[128];
            std::snprintf(line, sizeof line, tr("=> %.3f kHz to %.3f kHz"), double(float(fileRate / 1000.0)),
                          double(float(projectRate / 1000.0)));
            rate.text += " ";
            rate.text += line;
        }
        controls_.push_back(rate);
        PPoolDialogControl size;
        size.name = "Sample Size";
        size.text = tr("Sample Size");
        size.tag = kSizeTag;
        size.enabled = fileBits != projectBits;
        if (size.enabled) {
            char line[128];
            // For a 16-bit file in a 24-bit project this gives "=> 16 Bit to 24 Bit".
            std::snprintf(line, sizeof line, tr("=> %d Bit to %d Bit"), int(fileBits), int(projectBits));
            size.text += " ";
            size.text += line;
        }
        controls_.push_back(size);
    }
    PPoolDialogControl dontAsk;
    dontAsk.name = "Do not Ask again";
    dontAsk.text = tr(dontAsk.name.c_str());
    controls_.push_back(dontAsk);

    if (FDefaultPool::getSection(kPoolSection, 0, false)) {
        // This reference points into controls_, so it is taken only after the last control has
        // been added.
        PPoolDialogControl& copyBox = box(0);
        // A disabled box is not restored, so a copy ticked last time does not show for a file that
        // cannot be copied now.
        if (copyBox.enabled)
            copyBox.value = storedBox(kCopyKey) ? 1 : 0;
        // A conversion checked as last time checks the copy too: it converts into the folder.
        auto restore = [&](PPoolDialogControl& conversion, const char* key) {
            if (!conversion.enabled)
                return;
            conversion.value = storedBox(key) ? 1 : 0;
            if (conversion.value != 0 && copyBox.enabled && !batch_)
                copyBox.value = 1;
        };
        // With copy stored as 0 and rate as 1, a file of another rate opens with both boxes
        // ticked. In a batch the copy box keeps its own stored value.
        restore(box(1), kRateKey);
        if (!batch_)
            restore(box(2), kSizeKey);
    }
}

void PPoolImportOptionsDialog::valueChanged(int32_t tag)
{
    PPoolDialogControl& copy = box(0);
    PPoolDialogControl& rate = box(1);
    // A batch has no size box and position 2 holds "Do not Ask again", so size refers to the
    // combined box there and the tests below stay valid.
    PPoolDialogControl& size = box(batch_ ? 1 : 2);
    switch (tag) {
    case kOK: {
        cancelled_ = false;
        // Only enabled boxes are stored. A box disabled for this particular file says nothing
        // about the user's wish and must not overwrite the last choice.
        if (copy.enabled)
            FDefaultPool::setInt(kPoolSection, kCopyKey, copy.value != 0 ? 1 : 0);
        if (rate.enabled)
            FDefaultPool::setInt(kPoolSection, kRateKey, rate.value != 0 ? 1 : 0);
        if (size.enabled && !batch_)
            FDefaultPool::setInt(kPoolSection, kSizeKey, size.value != 0 ? 1 : 0);
        // This sets the lasting mode before the dialog closes, so runImportOptions finds it
        // changed and does not choose one for the batch. A ticked conversion takes precedence over
        // the copy here.
        if (getDontAskBox().value != 0) {
            const bool convert = rate.value != 0 || size.value != 0;
            PPool::setImportMode(convert ? PPool::kImportConvertIfNeeded
                                         : copy.value != 0 ? PPool::kImportCopy : PPool::kImportNothing);
        }
        closed_ = true;
        break;
    }
    // cancelled_ is left alone, since only OK clears it; a dialog closed in some other way
    // therefore counts as cancelled too.
    case kCancel:
        closed_ = true;
        break;
    case kCopyTag:
        // Conversion writes into the folder, so it goes with the copy.
        if (!batch_ && copy.value == 0) {
            if (rate.enabled)
                rate.value = 0;
            if (size.enabled)
                size.value = 0;
        }
        break;
    case kRateTag:
    case kSizeTag: {
        const PPoolDialogControl& changed = tag == kRateTag ? rate : size;
        // The value is assigned directly, so ticking the copy does not call valueChanged again.
        if (!batch_ && changed.value != 0 && copy.enabled && copy.value == 0)
            copy.value = 1;
        break;
    }
    default: break;
    }
}

void PPoolImportOptionsDialog::setValue(std::string_view name, double value)
{
    PPoolDialogControl* control = find(name);
    if (!control || !control->enabled)
        return;
    // The boxes hold only 0 or 1, whatever number comes in. The call below then adjusts the
    // dependent boxes, so setting the rate by name also ticks an enabled copy box.
    control->value = value != 0 ? 1 : 0;
    if (control->tag != 0)
        valueChanged(control->tag);
}

// ---------------------------------------------------------------- both dialogs

void PPoolOptionsDialog::runModal()
{
    // Reset first, so that a dialog run a second time does not start out closed.
    closed_ = false;
    // Callers read this through wasAnswered to tell a user's cancel from a dialog that nobody
    // could answer, which they report with a message.
    answered_ = dialogs::runModal(*this);
}

void PPoolOptionsDialog::valueChanged(int32_t tag)
{
    if (tag == kOK)
        cancelled_ = false;
    if (tag == kOK || tag == kCancel)
        closed_ = true;
}

// The names come in the order in which the controls were added.
std::vector<std::string> PPoolOptionsDialog::getControlNames() const
{
    std::vector<std::string> names;
    for (const PPoolDialogControl& control : controls_)
        names.push_back(control.name);
    return names;
}

PPoolDialogControl* PPoolOptionsDialog::find(std::string_view name) { return findIn(controls_, name); }
const PPoolDialogControl* PPoolOptionsDialog::find(std::string_view name) const
{
    // The cast only lets both versions share one search; findIn changes nothing, and the result is
    // const again.
    return findIn(const_cast<std::vector<PPoolDialogControl>&>(controls_), name);
}

bool PPoolOptionsDialog::isEnabled(std::string_view name) const
{
    const PPoolDialogControl* control = find(name);
    return control && control->enabled;
}

// An unknown name reads as 0.0, the same as an unticked box, so a misspelt name goes unnoticed
// here.
double PPoolOptionsDialog::getValue(std::string_view name) const
{
    const PPoolDialogControl* control = find(name);
    return control ? control->value : 0.0;
}

void PPoolOptionsDialog::setValue(std::string_view name, double value)
{
    PPoolDialogControl* control = find(name);
    // A refused value leaves the old one in place, and no error is reported.
    if (control && control->enabled && accepts(*control, value))
        control->value = value;
}

// ---------------------------------------------------------------- convert options dialog

PPoolConvertOptionsDialog::PPoolConvertOptionsDialog()
{
    title_ = tr(kTitle);
    FDefaults* section = FDefaultPool::getSection(kSection, 0, false);
    // A missing section and a missing key both give the fallback, so the dialog opens with usable
    // values before anything has been stored.
    auto intOf = [section](const char* key, int32_t fallback) {
        int32_t value = fallback;
        return section && section->lookupInt(key, value) ? value : fallback;
    };
    double rate = -1.0;
    // Set again on failure so that the rate is -1, meaning no choice, whatever the lookup left in
    // the variable.
    if (!section || !section->lookupDouble(kRate, rate))
        rate = -1.0;
    // The selector holds the rate at single precision.
    rate = double(float(rate));
    // Only the low 16 bits count, read as signed: a stored 65535 becomes -1, which means no format
    // chosen.
    const int32_t fileFormat = int32_t(int16_t(intOf(kFileFormat, -1)));
    const int32_t replace = intOf("Replace Option", kNewFiles);

    CmLinkedList types;
    // The list owns its elements and deletes them at the end of the constructor, so fileTypes_
    // takes copies.
    types.setOwnershipMode(CmContainer::kModeOwned);
    AudioFile::collectFileTypes(types, AMetaHandler::kWritable, AMetaHandler::kEncoded);
    std::unique_ptr<CmIterator> it(types.newIterator());
    while (CmObject* element = it->next())
        if (auto* type = dynamic_cast<FFileType*>(element))
            fileTypes_.push_back(*type);

    auto add = [this](const char* name, double value) {
        PPoolDialogControl control;
        control.name = name;
        control.text = tr(name);
        control.value = value;
        controls_.push_back(control);
    };
    // The getters use the result of find without testing it, so all five of these controls must
    // exist under exactly these names.
    add(kRate, rate);
    add(kWidth, intOf(kWidth, -1));
    add(kChannels, intOf(kChannels, -1));
    add(kFileFormat, fileFormat);
    // A stored replace option outside the known range falls back to kNewFiles, the first entry.
    add(kOptions, replace >= kNewFiles && replace <= kNewAndReplaceInPool ? replace : kNewFiles);
}

const char* const* PPoolConvertOptionsDialog::getReplaceOptionTexts() { return kReplaceTexts; }

double PPoolConvertOptionsDialog::getSampleRate() const { return find(kRate)->value; }
int32_t PPoolConvertOptionsDialog::getSampleWidth() const { return int32_t(find(kWidth)->value); }
int32_t PPoolConvertOptionsDialog::getChannels() const { return int32_t(find(kChannels)->value); }
int32_t PPoolConvertOptionsDialog::getFileFormat() const { return int32_t(find(kFileFormat)->value); }
int32_t PPoolConvertOptionsDialog::getReplaceOption() const { return int32_t(find(kOptions)->value); }

void PPoolConvertOptionsDialog::valueChanged(int32_t tag)
{
    if (tag == kOK) {
        FDefaults* section = FDefaultPool::getSection(kSection, 0, true);
        if (section) {
            section->setInt("Frame Format", -1);
            // Values that name no real choice are stored as -1, so 0 channels and -1 channels read
            // back alike. The file format differs: it is an index, and 0 is its first valid entry.
            section->setInt(kChannels, getChannels() > 0 ? getChannels() : -1);
            section->setDouble(kRate, getSampleRate() > 0 ? getSampleRate() : -1.0);
            section->setInt(kWidth, getSampleWidth() > 0 ? getSampleWidth() : -1);
            section->setInt(kFileFormat, getFileFormat() >= 0 ? getFileFormat() : -1);
            section->setInt("Replace Option", getReplaceOption());
        }
    }
    // The base class clears cancelled_ and closes the dialog, so this call is needed for OK and
    // Cancel alike.
    PPoolOptionsDialog::valueChanged(tag);
}

bool PPoolConvertOptionsDialog::accepts(const PPoolDialogControl& control, double value) const
{
    if (control.name == kOptions)
        return value >= double(kNewFiles) && value <= double(kNewAndReplaceInPool);
    // -1 stands for no chosen format; the rest are indexes into fileTypes_. With three types, -1,
    // 0, 1 and 2 pass and 3 is refused.
    if (control.name == kFileFormat)
        return value >= -1 && value < double(fileTypes_.size());
    return true;
}

void registerPoolImportOptionsClasses()
{
    // The preference and the defaults go into each program's own preferences and settings.
    static FInitializer preference(&PPool::registerImportPreference, "PPool", nullptr, FHookScope::kProgram);
    // The shared base comes first, because the other two name its class record as their parent.
    registerClass<PPoolOptionsDialog>(CmObject::classRecord(), &createDefaultInstance<PPoolOptionsDialog>, 0);
    registerClass<PPoolImportOptionsDialog>(PPoolOptionsDialog::classRecord(),
                                            &createDefaultInstance<PPoolImportOptionsDialog>, 0);
    registerClass<PPoolConvertOptionsDialog>(PPoolOptionsDialog::classRecord(),
                                             &createDefaultInstance<PPoolConvertOptionsDialog>, 0);
}

} // namespace lumetra
