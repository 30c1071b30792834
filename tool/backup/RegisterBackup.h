#pragma once
// Everything a register is programmed with, in one folder: each programmable
// page's own table file and a manifest that names them with their row counts and checksums. The
// manifest is written last, so a folder whose backup was cut short never
// claims pages it does not hold.
#include "tool/backup/BadTexts.h"
#include "tool/pages/BaseFrame.h"
#include "tool/shell/ModelList.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tillora {

inline constexpr const char* kManifestName = "manifest.ini";

// The model's pages that are read and written whole, in the order a restore
// writes them (the catalog's restore ranks).
// `probe` is the host the pages are made with to learn their commands.
std::vector<const PageInfo*> ProgrammablePages(const TEcrModel& model, TPageHost& probe);

// The file a page is kept in inside a backup folder.
std::string BackupFileName(const PageInfo& page);

struct BackupManifest {
    struct Page {
        std::string ShortName;
        std::string File;
        int Rows = 0;
        std::string Checksum; // SHA-256 of the file, hexadecimal
        // The rows whose texts cannot be sent back to the register, one
        // line each (BadText::Line), as the backup found them.
        std::vector<std::string> BadTexts;
    };
    std::string Model;
    int EcrLogNo = 0;
    std::string Server;
    std::string Created; // ISO 8601, local time
    std::vector<Page> Pages;
};

// The manifest file's text (INI) for `manifest`.
QByteArray ManifestText(const BackupManifest& manifest);

// Raises tillora::Error for a folder without a manifest, with one that does
// not read, or with one that names a page file that is not a regular file
// directly inside the folder (a path, a link, a folder).
BackupManifest ReadManifest(const std::string& folder);

// What a restore did.
struct RestoreOutcome {
    bool Done = false;              // false: the question was refused, nothing was written
    std::vector<std::string> Pages; // the short names of the pages written, in order
    std::vector<BadText> LeftOut;   // the rows not written: a text of theirs cannot be sent
};

// One line of a comparison: a row the file would add ('+') or change ('~'),
// or one only the register holds ('-'). Texts are UTF-8.
struct RowDifference {
    char Kind;
    std::string Key;
    std::string Register; // the register's row, fields joined by ";"
    std::string File;     // the file's row
};

class TRegisterBackup {
public:
    // `say` gets one UTF-8 line per step (a page read, written, compared).
    TRegisterBackup(TPageHost& host, const TEcrModel& model, int decPoint,
                    std::function<void(const std::string&)> say);

    // Reads every programmable page into `folder`. An existing backup there
    // is replaced only with `replace`; otherwise raises before anything is read.
    // A row holding a text that cannot be sent back (BadText) is kept as the
    // register holds it, told through `say` as a warning and named in the
    // manifest.
    BackupManifest Backup(const std::string& folder, bool replace);

    // Checks the manifest's files (their checksums and row counts) and loads
    // every page named (when `pages` is empty, every page restored always) before
    // anything is sent, asks once, then writes them in restore order. A row
    // holding a text that cannot be sent is left out, told through `say`
    // before the question and returned; a page all of whose rows are left out
    // is not written.
    RestoreOutcome Restore(const std::string& folder, const std::vector<std::string>& pages);

    // Reads the page from the register and compares it with the file, by
    // the rows' keys (their first field).
    std::vector<RowDifference> Diff(const PageInfo& page, const std::string& file);
    // The same for a page file of a backup: the rows holding a text that
    // cannot be sent are left out of the comparison, on both sides, and
    // added to `leftOut`.
    std::vector<RowDifference> DiffBackupFile(const PageInfo& page, const std::string& file,
                                              std::vector<BadText>& leftOut);
    // The same for the rows `page` holds (a page of the kind `info` names);
    // the register's rows with a key in `skipped` are not compared.
    std::vector<RowDifference> Compare(const PageInfo& info, const TfrmBaseFrame& page,
                                       const std::set<std::string>& skipped = {});

private:
    std::unique_ptr<TfrmBaseFrame> NewPage(const PageInfo& page, TPageHost& host) const;
    void ReadPage(TfrmBaseFrame& page) const;

    TPageHost& host_;
    const TEcrModel& model_;
    int decPoint_;
    std::function<void(const std::string&)> say_;
};

} // namespace tillora
