#pragma once
// "Merge Clipboard" mixes the audio on the clipboard into the selected range:
// each frame is relation x the range's frame + (1 - relation) x the clipboard
// audio's frame at the same offset. A range longer than the clipboard audio is
// cut to its length.

#include "audio/processing/PAudioProcess.h"
#include "audio/processing/PAudioSetup.h"

#include <atomic>

namespace lumetra {

class AudioCluster;

class PAudioMerger : public PAudioProcess {
    LUMETRA_DECLARE_CLASS(PAudioMerger, PAudioProcess)
public:
    // Relation 0.5, then "Default Relation" of the "Merge Clipboard" section.
    PAudioMerger();
    PAudioMerger(const PAudioMerger& other);
    ~PAudioMerger() override;
    CmObject* clone() const override { return new PAudioMerger(*this); }

    AudioCluster* getClipboardAudio() const { return audio_; }
    // Retains it (null lets go).
    void setClipboardAudio(AudioCluster* audio);
    // The first "AudioCluster" of the application clipboard, when none is held
    // yet; false when there is still none.
    bool takeClipboardAudio();
    double getRelation() const { return relation_.load(std::memory_order_relaxed); }
    void setRelation(double relation) { relation_.store(relation, std::memory_order_relaxed); }

    // "No audio in the clipboard!" and false without clipboard audio.
    bool runDialog(int32_t flags) override;
    PAudioSetup* createSetup() override;
    void rememberSettings() override;
    // None without clipboard audio; cuts the range to the clipboard audio's
    // length.
    PAudioWorker* createWorker() override;

    // The process's form, the clipboard audio as an archived object (null
    // allowed), then the relation as f64.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;

    static bool startUp();

private:
    AudioCluster* audio_ = nullptr; // retained
    std::atomic<double> relation_{0.5};
};

// "Sources mix (%)": the relation as 0 to 100, taken into the work by
// valueTest.
class PMergeSetup : public PAudioSetup {
public:
    explicit PMergeSetup(PAudioMerger* process);
    std::vector<std::string> getControlNames() const override { return {"Sources mix (%)"}; }
    bool hasControl(std::string_view name) const override { return name == "Sources mix (%)"; }
    double getValue(std::string_view) const override { return 100.0 * relation_; }
    void setValue(std::string_view name, double value) override;
    bool getRange(std::string_view name, double& minimum, double& maximum) const override;
    int32_t valueTest() override;

private:
    PAudioMerger* process_;
    double relation_;
};

} // namespace lumetra
