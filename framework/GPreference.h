#pragma once
// One user setting as the preferences dialog shows it and the settings store keeps it.
// GPreference names it (display name, sort key, store section and key); GPreferenceValue
// holds the setting in a value object with a default and, while an editor exists, an edit
// value; GPrefBoolValue keeps a one-byte program flag in step with its value and the store.

#include "framework/GModel.h"

#include <cstdint>

namespace lumetra {

class UValue;

class GPreference : public GModel {
    LUMETRA_DECLARE_CLASS(GPreference, GModel)
public:
    explicit GPreference(const char* name = nullptr) : GModel(name) {}
    GPreference(const GPreference& other);
    GPreference& operator=(const GPreference&) = delete;
    CmObject* clone() const override { return new GPreference(*this); }

    virtual void resetToDefault() {}
    virtual void apply() {}
    // The preferences dialog's control for the setting (not retained by the preference);
    // none here.
    virtual CmObject* createEditor(int32_t left, int32_t top, int32_t right, int32_t bottom);
    virtual void closeEditor() {}
    // An item is one control on its folder's page; anything else is a page of its own.
    virtual bool isItem() const { return false; }
    virtual void setSortKey(const char* text) { sortKey_ = text; }
    virtual const CmStr& getSortKey() const { return sortKey_; }
    virtual void setKey(const char* section, const char* key);
    // The section followed directly by the key; false (text untouched) without a key.
    virtual bool getTitle(CmStr& text) const;
    // A title without a place in the store: the section is emptied.
    virtual void setTitle(const char* key);
    virtual void save() {}
    virtual void load() {}

    const CmStr& getSection() const { return section_; }
    const CmStr& getKey() const { return key_; }
    // A text that says more about the setting than its name; empty unless set.
    void setDescription(const char* text) { description_ = text ? text : ""; }
    const CmStr& getDescription() const { return description_; }
    // A short topic word kept with the preference (the help's subject).
    void setTopic(const char* word) { topic_ = word ? word : ""; }
    const CmStr& getTopic() const { return topic_; }

protected:
    CmStr sortKey_;
    CmStr section_;
    CmStr key_;
    CmStr description_;
    CmStr topic_;
};

class GPreferenceValue : public GPreference {
    LUMETRA_DECLARE_CLASS(GPreferenceValue, GPreference)
public:
    // Direction 0 asks the program to fill the value with its state, 1 to take it over.
    using ChangeCallback = void (*)(UValue* value, int32_t direction);

    static constexpr int32_t kDefaultTag = 10000;
    static constexpr int32_t kEditTag = 20000;
    static constexpr int32_t kLiveKind = 6;
    static constexpr int32_t kFill = 0;
    static constexpr int32_t kTake = 1;
    // The width of a control's name beside it; the start-up hook "GPreferenceValue" makes
    // it the Japanese width when the interface language is "jp".
    static constexpr int32_t kLabelWidth = 80;
    static constexpr int32_t kJapaneseLabelWidth = 120;
    static int32_t getLabelWidth();
    static void setLabelWidth(int32_t width);

    GPreferenceValue() : GPreferenceValue(0, nullptr, nullptr) {}
    // Takes over the caller's reference on the value; null makes the kind's value.
    GPreferenceValue(int32_t kind, const char* name, UValue* value);
    // The callback fills the bound value before the default is cloned from it.
    GPreferenceValue(int32_t kind, const char* name, ChangeCallback callback, int32_t tag, UValue* value);
    // Copies share nothing: each holds clones of the three values.
    GPreferenceValue(const GPreferenceValue& other);
    ~GPreferenceValue() override;
    CmObject* clone() const override { return new GPreferenceValue(*this); }

    void setChangeCallback(ChangeCallback callback, int32_t tag);
    void setUnit(const char* text) { unit_ = text; }
    const CmStr& getUnit() const { return unit_; }

    int32_t getKind() const { return kind_; }
    UValue* getValue() const { return value_; }
    UValue* getDefaultValue() const { return default_; }
    UValue* getEditValue() const { return edit_; }

    // The editor's edit value: made when missing and given the current setting. The
    // dialog's controls edit it; createEditor runs this first.
    virtual void prepareEditValue();

    // The control of the kind for the edit value (none outside kinds 0 to 6): a check box,
    // a text edit, an option menu, a value box, a slider row, a framed slider, or a push
    // button that changes the setting at once. Not retained by the preference.
    CmObject* createEditor(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void resetToDefault() override;
    void apply() override;
    void closeEditor() override;
    bool isItem() const override { return true; }
    void setKey(const char* section, const char* key) override;
    void save() override;
    void load() override;

    void update(CmObject* sender, int32_t hint) override;
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

    // A new value of the same class holding the same range, type and setting (values have
    // no copy of their own); null for null.
    static UValue* cloneValue(const UValue* value);

protected:
    void fill();
    void take(UValue* value);

    UValue* default_ = nullptr;
    UValue* value_ = nullptr;
    UValue* edit_ = nullptr;
    int32_t kind_ = 0;
    ChangeCallback callback_ = nullptr;
    CmStr unit_;

private:
    void makeDefault();
};

class GPrefBoolValue : public GPreferenceValue {
    LUMETRA_DECLARE_CLASS(GPrefBoolValue, GPreferenceValue)
public:
    GPrefBoolValue() : GPrefBoolValue(nullptr, nullptr) {}
    // The flag is not owned; it outlives the preference. Null: a flag of its own.
    GPrefBoolValue(const char* name, uint8_t* flag);
    GPrefBoolValue(const GPrefBoolValue& other);
    CmObject* clone() const override { return new GPrefBoolValue(*this); }

    uint8_t getFlag() const { return *flag_; }

    void prepareEditValue() override;
    void setKey(const char* section, const char* key) override;
    void save() override;
    void load() override;
    void update(CmObject* sender, int32_t hint) override;
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

private:
    uint8_t ownFlag_ = 0;
    uint8_t* flag_;
};

void registerPreferenceClasses();
void registerPreferenceValueHook();

} // namespace lumetra
