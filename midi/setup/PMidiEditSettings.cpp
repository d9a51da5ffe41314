#include "midi/setup/PMidiEditSettings.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "midi/setup/PMidiLengthSnap.h"
#include "persistence/attributes/FAttributeList.h"
#include "ui/controls/UValue.h"

#include <cstring>

namespace lumetra {

namespace {

UValue* makeOnOff(bool on, bool enabled)
{
    auto* value = new UValue;
    value->setValue(on ? 1 : 0);
    value->setEnabled(enabled);
    return value;
}

} // namespace

PMidiEditSettings::PMidiEditSettings()
    : pitchFilter_(makeOnOff(true, false)), onVelocityFilter_(makeOnOff(true, false)),
      offVelocityFilter_(makeOnOff(false, false)), moveInsert_(makeOnOff(false, false)),
      insertVelocity_(new UIntValue(0, 127)), lengthSnap_(new PLengthSnapValue), editFeedback_(makeOnOff(true, true)),
      colorMode_(new UStringListValue)
{
    insertVelocity_->setValue(100);
    UTranslator& translator = UTranslator::instance();
    for (const char* mode : {"Velocity", "Pitch", "Channel", "Part"})
        colorMode_->appendString(translator.translate(mode));
    colorMode_->setValue(0);
}

UValue* PMidiEditSettings::findValue(const char* name) const
{
    if (!name)
        return nullptr;
    const struct {
        const char* name;
        UValue* value;
    } named[] = {{"pitchFilter", pitchFilter_},       {"onVeloFilter", onVelocityFilter_},
                 {"offVeloFilter", offVelocityFilter_}, {"moveInsert", moveInsert_},
                 {"insertVelocity", insertVelocity_}, {"lengthSnap", lengthSnap_},
                 {"editFeedback", editFeedback_}};
    for (const auto& n : named)
        if (std::strcmp(n.name, name) == 0)
            return n.value;
    return nullptr;
}

PMidiEditSettings::~PMidiEditSettings()
{
    for (UValue* value : {pitchFilter_, onVelocityFilter_, offVelocityFilter_, moveInsert_,
                          static_cast<UValue*>(insertVelocity_), static_cast<UValue*>(lengthSnap_), editFeedback_,
                          static_cast<UValue*>(colorMode_)})
        value->release();
    clearList();
}

void PMidiEditSettings::addToList(CmObject* object)
{
    if (!object)
        return;
    object->retain();
    list_.push_back(object);
}

void PMidiEditSettings::clearList()
{
    for (CmObject* object : list_)
        object->release();
    list_.clear();
}

bool PMidiEditSettings::write(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    bool ok = s->writeInt32(kVersion);
    for (UValue* value : {pitchFilter_, onVelocityFilter_, offVelocityFilter_, moveInsert_,
                          static_cast<UValue*>(lengthSnap_), static_cast<UValue*>(insertVelocity_), editFeedback_,
                          static_cast<UValue*>(colorMode_)})
        ok = ok && s->writeInt32(value->getValue());
    ok = ok && s->writeInt32(int32_t(list_.size()));
    for (CmObject* object : list_)
        ok = ok && archive.writeObject(object, true);
    return ok;
}

bool PMidiEditSettings::read(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    int32_t version = 0;
    if (!s->readInt32(version))
        return false;
    int32_t values[8] = {};
    if (version >= 1)
        for (int32_t& value : values)
            if (!s->readInt32(value))
                return false;
    std::vector<CmObject*> list;
    bool ok = true;
    if (version >= 2) {
        int32_t count = 0;
        ok = s->readInt32(count) && count >= 0 && count <= kMaxListCount;
        for (int32_t i = 0; ok && i < count; ++i) {
            CmObject* object = archive.readObject(nullptr, true);
            ok = object != nullptr;
            if (object)
                list.push_back(object);
        }
    }
    if (!ok) {
        for (CmObject* object : list)
            object->release();
        return false;
    }
    if (version >= 1) {
        UValue* onOff[4] = {pitchFilter_, onVelocityFilter_, offVelocityFilter_, moveInsert_};
        for (int32_t i = 0; i < 4; ++i)
            onOff[i]->setValue(values[i] ? 1 : 0);
        lengthSnap_->setValue(values[4]);
        insertVelocity_->setValue(values[5]);
        editFeedback_->setValue(values[6] ? 1 : 0);
        if (values[7] >= 0 && values[7] < colorMode_->countStrings())
            colorMode_->setValue(values[7]);
    }
    if (version >= 2) {
        clearList();
        list_ = std::move(list);
    }
    return true;
}

PMidiEditSettings* getMidiEditorLayoutData(PMidiSetup&, FAttributeList* layout)
{
    if (!layout)
        return nullptr;
    if (auto* record = dynamic_cast<PMidiEditSettings*>(layout->getObject(PMidiEditSettings::kLayoutId)))
        return record;
    auto* record = new PMidiEditSettings;
    // The list takes over the reference.
    layout->setObject(PMidiEditSettings::kLayoutId, record, 1);
    return record;
}

void applyMidiEditorLayoutData(PMidiSetup& setup, FAttributeList* layout, bool enabled, bool includeMoveInsert)
{
    PMidiEditSettings* record = getMidiEditorLayoutData(setup, layout);
    if (!record)
        return;
    record->getPitchFilter()->setEnabled(enabled);
    record->getOnVelocityFilter()->setEnabled(enabled);
    record->getOffVelocityFilter()->setEnabled(enabled);
    if (includeMoveInsert)
        record->getMoveInsert()->setEnabled(enabled);
}

void registerMidiEditSettingsClasses()
{
    registerClass<PMidiEditSettings>(FShared::classRecord(), &createDefaultInstance<PMidiEditSettings>);
}

} // namespace lumetra
