#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/settings.h"
#include "base/textid.h"
#include "xls/catalogueexport.h"

class CatalogueList;
class Platform;
class QString;
class QWidget;
struct LanguageTable;
struct UploadResult;

// The actions on the replays of one list. Every dialog, message and shell
// open goes through the platform seam; messages are titled text 78.
struct ActionContext {
    Platform& platform;
    const LanguageTable& texts;
    QWidget* window;          // parent of dialogs and messages
    std::string settingsPath; // Settings.ini, for the upload account and host
    // The folder of the last export of this run, where the next one starts;
    // empty before the first (then the home folder). May be null.
    std::string* exportFolder = nullptr;
};

// Hands the replay to the desktop's handler without waiting for it; tells
// when the desktop could not hand it to any program.
void launchReplay(const std::string& path, const ActionContext& context);

// Deletes the files of the selected rows and removes their rows. A file that
// is still there after the attempt keeps its row, so the list never shows a
// replay as gone that is still on disk.
void deleteSelected(CatalogueList& list);

// Copies the files of the selected rows into `destinationFolder` (replacing a
// file of the same name), deletes each source after a good copy and removes
// its row; text 79 for each copy that fails, and for a second replay of a name
// this move has already written. False, with text 80, when the folder is not
// valid and nothing moved. The caller rescans the destination.
bool moveSelected(CatalogueList& source, const std::string& destinationFolder,
                  const ActionContext& context);

// The one export of the program's windows: asks for a file name (titled
// `title`, opening in the last export's folder or the home folder), writes the
// spreadsheet there with `write`, then offers to open it, or tells that it
// could not be written.
void exportThenOffer(const ActionContext& context, Text title,
                     const std::function<ExportResult(const std::string& path)>& write);

// The list as it shows, under title text 77.
void exportList(const CatalogueList& list, const ActionContext& context);

// An upload in two steps, the transfer between them off the interface thread.
// First what it needs: the stored account and the service's host; nothing,
// after a message, when no account is stored.
struct UploadInputs {
    std::string path;
    std::string host;
    Account account;
};
std::optional<UploadInputs> uploadInputs(const std::string& path, const ActionContext& context);
// Then acting on the outcome: a failure's message, or on success the offer to
// open the uploaded battle's page.
void actOnUpload(const std::string& path, const UploadResult& result, const ActionContext& context);

// Name of the hosting service's site, the caption of the list menu's item.
inline constexpr char kHostingSiteName[] = "ReelVault";
