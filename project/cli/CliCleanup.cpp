// lumetra-cli cleanup FOLDER [--trash]: the files of the folder's projects that
// no project or pool there uses, each with its size, and their total; with
// --trash they go to the user's trash once the alert (answered by --answer)
// agrees.

#include "foundation/text/UTranslator.h"
#include "project/cleanup/PCleanupScan.h"
#include "project/cli/CliAlerts.h"
#include "project/cli/CliProject.h"
#include "project/cli/CliSession.h"

#include <sys/stat.h>

#include <filesystem>
#include <numeric>

namespace lumetra::cli {

namespace {

// The path is escaped by jsonString; the size is the plain number of bytes, not the rounded text
// of the listing.
std::string resultFields(const PCleanupResult& result)
{
    return std::string("{\"path\":") + jsonString(result.path) + ",\"size\":" + std::to_string(result.size) + "}";
}

} // namespace

// Checks the folder, scans, lists, and with --trash deletes. It reads operand 0 unchecked, so the
// caller must have made sure there is one.
int commandCleanup(const CliOptions& options, CliSession& session)
{
    (void)session;
    const std::string folder = options.operands[0];
    struct stat status;
    // stat follows symbolic links, so a link to a folder is accepted.
    if (folder.empty() || ::stat(folder.c_str(), &status) != 0)
        return failWith(kExitBadInput, "the folder \"" + folder + "\" does not exist");
    if (!S_ISDIR(status.st_mode))
        return failWith(kExitBadInput, "\"" + folder + "\" is not a folder");
    std::string absolute;
    if (const int refused = absoluteOperand(folder, "FOLDER", absolute); refused != kExitDone)
        return refused;
    PCleanupScan scan(absolute);
    if (!scan.run())
        return failWith(kExitBadInput, "the folder \"" + folder + "\" could not be scanned");
    // A copy, because deleteFiles() changes the scan's results while the JSON output below still
    // needs the full list.
    const std::vector<PCleanupResult> found = scan.getResults();
    for (const PCleanupResult& result : found)
        printText(options, result.path + "\t" + (result.size > 0 ? cleanupSizeText(result.size) : std::string()));
    // Only the translated label is in the application's encoding and needs converting. The total
    // is printed, and read below, before anything is deleted.
    printText(options,
        outputText(UTranslator::instance().translate("Diskspace used: ")) + cleanupSizeText(scan.getTotalSize()));
    const int64_t total = scan.getTotalSize();
    std::string files;
    for (const PCleanupResult& result : found)
        files.append(files.empty() ? "" : ",").append(resultFields(result));
    if (!options.trash) {
        printJson(options, std::string("{\"files\":[") + files + "],\"total\":" + std::to_string(total) + "}");
        return kExitDone;
    }
    // deleteFiles() takes row indices: three files give 0, 1, 2.
    std::vector<int32_t> all(found.size());
    std::iota(all.begin(), all.end(), 0);
    const PCleanupScan::DeleteOutcome outcome = scan.deleteFiles(all);
    if (outcome.removed > 0)
        CliSession::noteWritten();
    // What the scan still holds after the delete, such as files that could not be moved.
    std::string kept;
    for (const PCleanupResult& result : scan.getResults())
        kept.append(kept.empty() ? "" : ",").append(resultFields(result));
    printText(options,
        std::string("Moved ") + std::to_string(outcome.removed) + " of " + std::to_string(outcome.selected)
            + " files to the trash");
    // Printed before the exit code is chosen, so a refused or partly failed run still reports its
    // result. With three files and one failure, "removed" is 2 and the run ends with kExitRefused.
    printJson(options,
        std::string("{\"files\":[") + files + "],\"total\":" + std::to_string(total)
            + ",\"removed\":" + std::to_string(outcome.removed) + ",\"kept\":[" + kept + "]}");
    // With no files found nothing was selected, so the missing confirmation does not count as a
    // refusal.
    if (outcome.selected > 0 && !outcome.confirmed)
        return failWith(kExitRefused, "nothing was moved: the clean-up was not confirmed");
    if (outcome.failed > 0)
        return failWith(kExitRefused, std::to_string(outcome.failed) + " files could not be removed");
    return kExitDone;
}

} // namespace lumetra::cli
