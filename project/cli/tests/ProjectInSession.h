#pragma once
// A project opened in this process as lumetra-cli opens it: a session of the tool's own
// (settings and data folders), the open document, its play context and the pass after an
// open. The session lasts as long as the object.

#include "model/MContext.h"
#include "model/MControllerHooks.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "persistence/files/FPath.h"
#include "project/cli/CliSession.h"
#include "project/document/PArrangement.h"
#include "project/document/PProjectFiles.h"
#include "project/export/PAudioExport.h"
#include "transport/TTimeDomain.h"

#include <filesystem>
#include <string>

namespace lumetra::test {

class ProjectInSession {
public:
    ProjectInSession(const std::filesystem::path& folder, const std::string& project)
        : session_(options(folder)), project_(project)
    {
        int code = 0;
        if (session_.start(error, code))
            open();
    }
    ~ProjectInSession() { close(); }
    ProjectInSession(const ProjectInSession&) = delete;
    ProjectInSession& operator=(const ProjectInSession&) = delete;

    PArrangement* document() const { return document_; }
    bool save() { return document_ && PProjectFiles::instance().saveProject(document_, nullptr); }
    // The project is closed, and read again from its file in the same session (the start-up
    // hooks run once a process: a second session would find the plug-in host gone).
    bool reopen()
    {
        close();
        return open();
    }

    std::string error;

private:
    bool open()
    {
        FNPath path(project_.c_str(), kPathFile);
        document_ = PProjectFiles::instance().openProject(&path, true);
        if (!document_) {
            error = "the project did not open";
            return false;
        }
        auto* context = new MContext(document_->getRoot());
        MProject::instance().setPlayContext(context, document_->getRoot());
        context->release();
        MControllerIdleHook::instance().serveHeadlessPass();
        return true;
    }
    void close()
    {
        if (document_)
            document_->release();
        document_ = nullptr;
    }

    static cli::CliOptions options(const std::filesystem::path& folder)
    {
        cli::CliOptions made;
        made.configHome = folder / "config";
        made.dataHome = folder / "data";
        return made;
    }

    cli::CliSession session_;
    std::string project_;
    PArrangement* document_ = nullptr;
};

// The mixdown of the open project from its start, as `export-mixdown` makes it.
// With `floats`, 32-bit float samples, where no rounding to 16 bits hides a difference.
inline bool exportMixdown(const std::string& out, double seconds, bool floats = false)
{
    MixdownExportOptions job;
    job.start = TTime(gSecondsDomain, 0.0);
    job.end = TTime(gSecondsDomain, seconds);
    job.path = out;
    if (floats) {
        job.sampleSize = 4;
        job.floatSamples = true;
    }
    return PAudioExport::runHeadless(job).ok();
}

} // namespace lumetra::test
