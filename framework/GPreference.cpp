/*
 * Holds a setting in up to three values: the setting itself, a default cloned when the preference
 * is built, and an edit value while an editor is in use. The dialog's path is prepareEditValue(),
 * then apply() or resetToDefault(), then closeEditor(); a preference of the live kind passes edits
 * on at once through update(). With a change callback the program owns the real setting, so fill()
 * fetches it before the value is read and take() hands a new one back. GPrefBoolValue does the
 * same with a byte flag. setKey() must come before load() and save(), which do nothing without a
 * key.
 */
#include "framework/GPreference.h"

#include "foundation/object/FClass.h"
#include "foundation/settings/FDefaultPool.h"
#include "persistence/attributes/FAttributes.h"
#include "ui/controls/UValue.h"

namespace lumetra {

namespace {

// The entry type follows the value's class: exactly a string value is a text, anything
// that is a float value a double, the rest an integer.
enum class EntryType { kString, kDouble, kInteger };

EntryType entryTypeOf(const UValue* value)
{
    // The match is exact, so a UStringListValue is not stored as text but by its integer value.
    if (value->isTypeOf("UStringValue"))
        return EntryType::kString;
    if (value->isA("UFloatValue"))
        return EntryType::kDouble;
    return EntryType::kInteger;
}

FDefaults* sectionOf(const CmStr& section) { return FDefaultPool::getSection(section.text(), 0, true); }

// Sets the value from the entry without telling its owner.
void readEntry(FDefaults* section, const char* key, UValue* value)
{
    switch (entryTypeOf(value)) {
    case EntryType::kString: {
        const char* text = section->getString(key);
        static_cast<UStringValue*>(value)->setText(text ? text : "");
        break;
    }
    case EntryType::kDouble:
        static_cast<UFloatValue*>(value)->setFloatValue(float(section->getDouble(key)));
        break;
    case EntryType::kInteger:
        value->setValue(section->getInt(key));
        break;
    }
}

} // namespace

// ---- GPreference

GPreference::GPreference(const GPreference& other)
    : GModel(other), sortKey_(other.sortKey_), section_(other.section_), key_(other.key_),
      description_(other.description_), topic_(other.topic_)
{
}

CmObject* GPreference::createEditor(int32_t, int32_t, int32_t, int32_t) { return nullptr; }

void GPreference::setKey(const char* section, const char* key)
{
    section_ = section;
    key_ = key;
}

bool GPreference::getTitle(CmStr& text) const
{
    if (key_.isEmpty())
        return false;
    // Section and key are joined without a separator: "Audio" and "Volume" give "AudioVolume".
    // Without a key the caller's text is left alone.
    CmStr title(section_);
    title += key_.text();
    text = std::move(title);
    return true;
}

void GPreference::setTitle(const char* key)
{
    section_ = "";
    key_ = key;
}

// ---- GPreferenceValue

UValue* GPreferenceValue::cloneValue(const UValue* value)
{
    if (!value)
        return nullptr;
    const FClass* info = value->getClassInfo();
    // Made through the class record, so that the copy has the value's real class. The result is
    // null when that class cannot be created or makes something that is no UValue; callers check
    // for it.
    CmObject* made = info ? info->createInstance() : nullptr;
    auto* copy = made && made->isA("UValue") ? static_cast<UValue*>(made) : nullptr;
    if (!copy) {
        delete made;
        return nullptr;
    }
    // The stored form carries range and setting but not a list's texts: without them a
    // copy offers its choices as blank items.
    if (const auto* list = dynamic_cast<const UStringListValue*>(value))
        if (auto* to = dynamic_cast<UStringListValue*>(copy); to && to->countStrings() == 0)
            for (int32_t i = 0; i < list->countStrings(); ++i)
                to->appendString(list->getStringAt(i));
    FAttributes record;
    const_cast<UValue*>(value)->saveAttributes(record);
    copy->setType(value->getType());
    copy->loadAttributes(record);
    return copy;
}

GPreferenceValue::GPreferenceValue(int32_t kind, const char* name, UValue* value)
    : GPreferenceValue(kind, name, nullptr, 0, value)
{
}

GPreferenceValue::GPreferenceValue(int32_t kind, const char* name, ChangeCallback callback, int32_t tag,
                                   UValue* value)
    : GPreference(name), value_(value), kind_(kind)
{
    // The kind picks the value when the creator gives none: plain for 0 and the live kind, text
    // starting as the name for 1, otherwise an integer from 0 to 1000. A given value is taken over
    // and released by the destructor.
    if (!value_) {
        if (kind == 0 || kind == kLiveKind) {
            value_ = new UValue();
        } else if (kind == 1) {
            value_ = new UStringValue(name);
        } else {
            value_ = new UIntValue(0, 1000);
        }
    }
    // The callback comes before the default is cloned: it fills the value with the program's
    // setting, which then becomes the default.
    if (callback)
        setChangeCallback(callback, tag);
    makeDefault();
}

GPreferenceValue::GPreferenceValue(const GPreferenceValue& other)
    : GPreference(other), value_(cloneValue(other.value_)), kind_(other.kind_), callback_(other.callback_),
      unit_(other.unit_)
{
    // The copy's value reports to the copy only if the original's reported to the original; the
    // tag goes along because callbacks can tell settings apart by it.
    if (value_ && other.value_->getOwner() == &other)
        value_->setOwner(this, other.value_->getTag());
    makeDefault();
    if (other.edit_) {
        edit_ = cloneValue(other.edit_);
        if (edit_)
            edit_->setOwner(this, kEditTag);
    }
}

GPreferenceValue::~GPreferenceValue()
{
    // Owners are not counted: detach before releasing so that a value kept alive by
    // someone else never reports to a preference that is gone.
    for (UValue* value : {edit_, default_, value_}) {
        if (!value)
            continue;
        if (value->getOwner() == this)
            value->setOwner(nullptr, 0);
        value->release();
    }
}

void GPreferenceValue::makeDefault()
{
    default_ = cloneValue(value_);
    if (default_)
        default_->setOwner(this, kDefaultTag);
}

void GPreferenceValue::setChangeCallback(ChangeCallback callback, int32_t tag)
{
    callback_ = callback;
    if (callback_ && value_) {
        value_->setOwner(this, tag);
        callback_(value_, kFill);
    }
}

void GPreferenceValue::fill()
{
    if (callback_ && value_)
        callback_(value_, kFill);
}

void GPreferenceValue::take(UValue* value)
{
    if (callback_ && value)
        callback_(value, kTake);
}

void GPreferenceValue::update(CmObject* sender, int32_t hint)
{
    if (hint != UValue::kHintChanged || !sender || !value_)
        return;
    if (sender == default_) {
        // setOwner replaces owner and tag together, so the tag is saved. Detached, the value
        // cannot report this copying back here as a change of its own.
        const int32_t tag = value_->getTag();
        value_->setOwner(nullptr, 0);
        value_->copyValue(default_);
        value_->setOwner(this, tag);
    } else if (sender == value_) {
        take(value_);
    } else if (sender == edit_ && kind_ == kLiveKind) {
        // When this preference owns value_, the copying comes back as a change of value_, and the
        // branch above hands it to the program.
        value_->copyValue(edit_);
    }
}

void GPreferenceValue::prepareEditValue()
{
    if (!value_)
        return;
    if (!edit_) {
        edit_ = cloneValue(value_);
        if (!edit_)
            return;
        edit_->setOwner(this, kEditTag);
    }
    // The program may have changed its setting since the last time, so it is fetched before the
    // edit value copies it.
    fill();
    if (kind_ == kLiveKind) {
        // Detached, so that taking the setting does not come back as a change.
        edit_->setOwner(nullptr, 0);
        edit_->copyValue(value_);
        edit_->setOwner(this, kEditTag);
    } else {
        // No detaching is needed here: update() ignores the edit value of other kinds.
        edit_->copyValue(value_);
    }
}

void GPreferenceValue::resetToDefault()
{
    // Only the edit value goes back; the setting follows when apply() is called.
    if (edit_ && kind_ != kLiveKind)
        edit_->copyValue(default_);
}

void GPreferenceValue::apply()
{
    if (edit_ && kind_ != kLiveKind && value_)
        value_->copyValue(edit_);
}

void GPreferenceValue::closeEditor()
{
    if (!edit_)
        return;
    UValue* edit = edit_;
    // Cleared first, so that anything reported while the value is let go no longer matches edit_.
    edit_ = nullptr;
    if (edit->getOwner() == this)
        edit->setOwner(nullptr, 0);
    edit->release();
}

void GPreferenceValue::setKey(const char* section, const char* key)
{
    GPreference::setKey(section, key);
    FDefaults* store = sectionOf(section_);
    if (!store || !value_ || key_.isEmpty())
        return;
    fill();
    switch (entryTypeOf(value_)) {
    case EntryType::kString:
        store->initString(key_.text(), static_cast<UStringValue*>(value_)->getText().text());
        break;
    case EntryType::kDouble:
        store->initDouble(key_.text(), static_cast<UFloatValue*>(value_)->getFloatValue());
        break;
    case EntryType::kInteger:
        store->initInt(key_.text(), value_->getValue());
        break;
    }
}

void GPreferenceValue::load()
{
    if (section_.isEmpty() || key_.isEmpty() || !value_)
        return;
    FDefaults* store = sectionOf(section_);
    if (!store)
        return;
    if (!callback_) {
        readEntry(store, key_.text(), value_);
        return;
    }
    // With a callback the stored setting goes to the program through a temporary, and value_
    // catches up at the next fill(). A text needs no clone because readEntry overwrites all of it;
    // other values are cloned to keep their range.
    UValue* temporary = entryTypeOf(value_) == EntryType::kString ? new UStringValue() : cloneValue(value_);
    if (!temporary)
        return;
    readEntry(store, key_.text(), temporary);
    // The callback sees only the value, so the temporary must carry the tag of the real one.
    temporary->setTag(value_->getTag());
    take(temporary);
    temporary->release();
}

void GPreferenceValue::save()
{
    if (section_.isEmpty() || key_.isEmpty() || !value_)
        return;
    fill();
    FDefaults* store = sectionOf(section_);
    if (!store)
        return;
    switch (entryTypeOf(value_)) {
    case EntryType::kString:
        store->setString(key_.text(), static_cast<UStringValue*>(value_)->getText().text());
        break;
    case EntryType::kDouble:
        store->setDouble(key_.text(), static_cast<UFloatValue*>(value_)->getFloatValue());
        break;
    case EntryType::kInteger:
        store->setInt(key_.text(), value_->getValue());
        break;
    }
}

bool GPreferenceValue::saveAttributes(FAttributes& attributes)
{
    // While editing, the pending edit is what gets saved and loaded, and the setting itself stays
    // untouched unless the kind is live.
    if (edit_)
        return edit_->saveAttributes(attributes), true;
    if (!value_)
        return true;
    fill();
    value_->saveAttributes(attributes);
    return true;
}

bool GPreferenceValue::loadAttributes(FAttributes& attributes)
{
    if (edit_)
        return edit_->loadAttributes(attributes), true;
    if (!value_)
        return true;
    value_->loadAttributes(attributes);
    take(value_);
    return true;
}

// ---- GPrefBoolValue

GPrefBoolValue::GPrefBoolValue(const char* name, uint8_t* flag)
    : GPreferenceValue(0, name, nullptr), flag_(flag ? flag : &ownFlag_)
{
    // The base constructor made both values before the flag was known, so its state is put in now.
    // The default is therefore the flag as it stood at construction.
    default_->setValue(*flag_);
    value_->setValue(*flag_);
    value_->setOwner(this, 0);
}

// A copy of a preference that uses its own flag must point to its own one too; otherwise it would
// write into the original. A flag of the program stays shared.
GPrefBoolValue::GPrefBoolValue(const GPrefBoolValue& other)
    : GPreferenceValue(other), ownFlag_(other.ownFlag_), flag_(other.flag_ == &other.ownFlag_ ? &ownFlag_ : other.flag_)
{
    value_->setOwner(this, other.value_->getTag());
}

// apply() ends here: the base copies the edit value into value_, whose change sets the flag, with
// any nonzero value becoming 1.
void GPrefBoolValue::update(CmObject* sender, int32_t hint)
{
    if (hint != UValue::kHintChanged || sender != value_)
        return;
    if (callback_)
        take(value_);
    else
        *flag_ = value_->getValue() != 0 ? 1 : 0;
}

void GPrefBoolValue::prepareEditValue()
{
    // The program can change the flag directly, so value_ is brought up to date before the base
    // copies it for editing.
    value_->setValue(*flag_);
    GPreferenceValue::prepareEditValue();
}

void GPrefBoolValue::setKey(const char* section, const char* key)
{
    // Goes past GPreferenceValue::setKey, which would register value_; the flag is the setting
    // here, and value_ may lag behind it.
    GPreference::setKey(section, key);
    if (FDefaults* store = sectionOf(section_); store && !key_.isEmpty())
        store->initInt(key_.text(), *flag_);
}

void GPrefBoolValue::save()
{
    if (section_.isEmpty() || key_.isEmpty())
        return;
    if (FDefaults* store = sectionOf(section_))
        store->setInt(key_.text(), *flag_);
}

void GPrefBoolValue::load()
{
    if (section_.isEmpty() || key_.isEmpty())
        return;
    FDefaults* store = sectionOf(section_);
    if (!store)
        return;
    *flag_ = store->getInt(key_.text()) != 0 ? 1 : 0;
    // Keeps value_ equal to the flag just read; a stored 5 has become 1 in both.
    value_->setValue(*flag_);
}

bool GPrefBoolValue::saveAttributes(FAttributes& attributes)
{
    const bool on = edit_ ? edit_->getValue() != 0 : *flag_ != 0;
    attributes.setInt("State", on ? 1 : 0);
    return true;
}

bool GPrefBoolValue::loadAttributes(FAttributes& attributes)
{
    bool state = false;
    // A missing "State" keeps the present state and still counts as success.
    if (!attributes.getBool("State", state))
        return true;
    if (edit_) {
        edit_->setValue(state ? 1 : 0);
    } else {
        *flag_ = state ? 1 : 0;
        value_->setValue(*flag_);
    }
    return true;
}

void registerPreferenceClasses()
{
    registerClass<GPreference>(GModel::classRecord(), &createDefaultInstance<GPreference>);
    registerClass<GPreferenceValue>(GPreference::classRecord(), &createDefaultInstance<GPreferenceValue>);
    registerClass<GPrefBoolValue>(GPreferenceValue::classRecord(), &createDefaultInstance<GPrefBoolValue>);
}

} // namespace lumetra
