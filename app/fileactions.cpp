/*
 * Carries out the file actions on a catalogue list's replays: opening, deleting and moving them,
 * exporting the list as a spreadsheet, and the interface halves of an upload. Every message goes
 * through the ActionContext's platform, and most warnings go through warn under the Attention
 * title. A row is removed only when its file operation succeeded, so the list follows the disk.
 * uploadInputs gathers what a transfer needs and actOnUpload reports its outcome; the caller runs
 * the transfer between the two.
 */
#include "app/fileactions.h"

#include <set>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include "app/cataloguelist.h"
#include "base/charset.h"
#include "base/language.h"
#include "base/paths.h"
#include "base/settings.h"
#include "catalogue/fileops.h"
#include "net/upload.h"
#include "platform/platform.h"
#include "ui/uitext.h"
#include "xls/catalogueexport.h"

namespace {

// Holds the wait cursor for its lifetime; it cannot be copied, so the override is set and restored
// exactly once, even if the write throws.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// A warning box under the Attention title; the export failure is the one message here that builds
// its own box, with the error icon.
void warn(const ActionContext& context, const QString& text) {
    context.platform.showMessage(context.window, Platform::Icon::Warning,
                                 uiText(context.texts.text(Text::Attention)), text);
}

} // namespace

void launchReplay(const std::string& path, const ActionContext& context) {
    if (!context.platform.openFile(path))
        warn(context, uiText(context.texts.text(Text::ReplayNotOpened)) + uiPath(path));
}

void deleteSelected(CatalogueList& list) {
    const std::vector<int> selected = list.selectedRows();
    // Visit from the bottom so the indexes above stay put.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        const std::string path = list.row(*it).record.columns[ColFilePath];
        // A failed delete leaves its row in place, and the loop goes on with the next row.
        if (deleteReplayFile(path))
            list.removeRow(*it);
    }
}

bool moveSelected(CatalogueList& source, const std::string& destinationFolder,
                  const ActionContext& context) {
    // Checked before any path is read, so an invalid folder leaves every file and row as it was.
    if (!isValidFolder(destinationFolder)) {
        warn(context, uiText(context.texts.text(Text::DestinationNotChosen)));
        return false;
    }
    // The paths are taken first: a message box runs the event loop, and a
    // pending filter change may rebuild the list's rows meanwhile.
    std::vector<std::string> paths;
    for (int row : source.selectedRows())
        paths.push_back(source.row(row).record.columns[ColFilePath]);
    // Holds the sources by path, so their rows can be found again below whatever their indexes
    // have become.
    std::set<std::string> moved;
    bool renamed = false;
    for (const ReplayMove& move : moveReplayFiles(paths, destinationFolder)) {
        // An empty target marks a failed copy; its source keeps its row, and the loop goes on with
        // the other moves.
        if (move.target.empty()) {
            warn(context, uiText(context.texts.text(Text::CopyFailed)));
            continue;
        }
        moved.insert(move.source);
        renamed = renamed || move.renamed;
    }
    // Once for the whole move, not once a replay.
    if (renamed)
        warn(context, uiText(context.texts.text(Text::KeptUnderNewName)));
    // Walks every row from the bottom, so a removal never shifts a row still to be visited;
    // matching by path finds the right rows even if the list was rebuilt while warnings were up.
    for (int row = source.rowCount() - 1; row >= 0; --row) {
        if (moved.count(source.row(row).record.columns[ColFilePath]) != 0)
            source.removeRow(row);
    }
    // True even when some or all copies failed; only an invalid folder returns false.
    return true;
}

void exportThenOffer(const ActionContext& context, Text title,
                     const std::function<ExportResult(const std::string& path)>& write) {
    // A null exportFolder and an empty stored folder both start in the home folder, given a
    // trailing separator so that it is read as a folder.
    std::string startFolder = context.exportFolder ? *context.exportFolder : std::string();
    if (startFolder.empty())
        startFolder = withTrailingSeparator(pathFromUi(QDir::homePath()));
    const std::optional<std::string> chosen =
        context.platform.chooseSaveFile(context.window, uiText(context.texts.text(title)),
                                        QStringLiteral("Excel file (*.xls)"), startFolder);
    // A cancelled dialog or an empty name ends the export here without a message.
    if (!chosen || chosen->empty())
        return;
    ExportResult result;
    {
        BusyCursor busy;
        result = write(*chosen);
    }
    // From here on the messages and the remembered folder use result.path, the path that write
    // reports, not the chosen name.
    if (!result.written) {
        context.platform.showMessage(
            context.window, Platform::Icon::Error, uiText(context.texts.text(Text::Attention)),
            uiText(context.texts.text(Text::ExportFailed)) + uiPath(result.path));
        return;
    }
    // Keeps the folder part with its separator, and only after a good write: for
    // /home/u/out/list.xls, 20 characters less the 8 of list.xls leaves /home/u/out/.
    if (context.exportFolder)
        *context.exportFolder =
            result.path.substr(0, result.path.size() - fileNamePart(result.path).size());
    const QString question = uiText(context.texts.text(Text::OpenSpreadsheet)) +
                             uiPath(result.path) +
                             uiText(context.texts.text(Text::OpenSpreadsheet));
    if (context.platform.askYesNo(context.window, Platform::Icon::None,
                                  QStringLiteral("Excel Writer"), question))
        context.platform.openFile(result.path);
}

void exportList(const CatalogueList& list, const ActionContext& context) {
    // The list is captured by reference; write runs inside exportThenOffer, before this call
    // returns.
    exportThenOffer(context, Text::ExportTitle, [&list](const std::string& path) {
        return exportCatalogueXls(path, list.exportSource());
    });
}

std::optional<UploadInputs> uploadInputs(const std::string& path, const ActionContext& context) {
    // The host and the account are read from the settings file anew for each upload.
    UploadInputs inputs{path, readOnlineHosts(context.settingsPath).uploadHost,
                        readAccount(context.settingsPath)};
    // An empty login or an empty password counts as no account, and no transfer starts.
    if (inputs.account.login.empty() || inputs.account.password.empty()) {
        warn(context, uiText(context.texts.text(Text::AccountMissing)));
        return std::nullopt;
    }
    return inputs;
}

void actOnUpload(const std::string& path, const UploadResult& result,
                 const ActionContext& context) {
    // Each failure shows its message and returns; an unreadable and an oversized replay share one
    // message, and only None goes on to the reply.
    switch (result.failure) {
    case UploadFailure::None:
        break;
    case UploadFailure::Cancelled:
        return;
    case UploadFailure::CannotReadReplay:
    case UploadFailure::ReplayTooLarge:
        warn(context, uiText(context.texts.text(Text::ReplayUnreadable)) + uiPath(path));
        return;
    case UploadFailure::CannotConnect:
        warn(context, uiText(context.texts.text(Text::ServiceUnreachable)) + uiPath(path));
        return;
    case UploadFailure::NoReply:
        warn(context, uiText(context.texts.text(Text::UploadReplyUnreadable)) + uiPath(path));
        return;
    }
    const UploadReply reply = readUploadReply(result.reply);
    // The reply's status text picks one of three outcomes; only ok offers to open the page named
    // by detailCard.
    if (reply.status == "ok") {
        const QString question = uiText(context.texts.text(Text::HostingService)) + uiPath(path) +
                                 uiText(context.texts.text(Text::Uploaded));
        if (context.platform.askYesNo(context.window, Platform::Icon::Information,
                                      uiText(context.texts.text(Text::HostingService)), question))
            context.platform.openUrl(reply.detailCard);
    } else if (reply.status == "error") {
        warn(context, uiPath(path) + uiText(context.texts.text(Text::UploadFailed)));
    } else {
        // No status the program knows (a server's error page, a cut reply):
        // the user cannot tell whether the replay arrived.
        warn(context, uiText(context.texts.text(Text::UploadReplyUnreadable)) + uiPath(path));
    }
}
