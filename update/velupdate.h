// SPDX-License-Identifier: MIT
// The product update check. A product (deskmemo, product key "DESKMEMO") asks whether the update
// server offers a newer version of it and, if the user agrees, starts the separate updater
// program, which does the actual update. State lives in the registry store:
// - HKEY_LOCAL_MACHINE\Software\Vantrel\VelUpdate2\Product\<key>: Path (the product's executable,
//   which must exist) and Name, written when the product is installed;
// - HKEY_CURRENT_USER, same key: Interval (days between checks, DWORD, 7 when first made) and
//   LastUpdate (the time of the last check, an 8-byte OLE date);
// - HKEY_LOCAL_MACHINE\Software\Vantrel\VelUpdate2: the deployment's servers, CheckUrl (with %s
//   for the product key in lower case) and UpdaterUrl (with %s for the updater's version), and
//   optionally UpdaterPath. docs/update.md tells an administrator how to set them.
// The installed version is the one the product's executable carries (update/versionnote.h).
// HTTP runs through Qt Network on the caller's event loop: a call that waits (CheckUpdate,
// UpdateProduct) keeps handling the program's events meanwhile and never blocks them.
// Every failure ends in a 0 result without a message, except the question before the updater
// is fetched and the notice when a fetched updater does not match its published SHA-256.
#pragma once

#include "update/updatesvc_export.h"
#include "update/version.h"

#include <QIcon>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class CXMLParser;
namespace dm {
class Prompter;
}
class QProgressDialog;

namespace dm::update {
class HttpTransfer;

inline constexpr const char* kServiceKey = "Software\\Vantrel\\VelUpdate2";
inline constexpr const char* kUpdaterProduct = "VELUPDATE2";
// The key of a product's records in both hives.
inline std::string productKeyPath(std::string_view product) {
    return std::string(kServiceKey) + "\\Product\\" + std::string(product);
}

// The program hands the library the prompter its question and warning go through (whether to
// fetch the updater; an updater that is not genuine). The prompter service is the process-wide
// one of libdmprompter, so this installs `prompter` for the whole program, as setPrompter() does:
// not owned (nullptr: the default, which answers with the first button and shows nothing);
// returns the one installed before, which the caller puts back when it is done.
UPDATESVC_EXPORT Prompter* usePrompter(Prompter* prompter);
} // namespace dm::update

// Receives the progress of a download.
class UPDATESVC_EXPORT CVelUpdateHttpProg {
public:
    virtual ~CVelUpdateHttpProg();
    // Bytes received so far, and the whole size or -1 when the server did not say.
    virtual void SetDownloadProgress(long long bytes, long long total) = 0;
};

// One HTTP download (http or https) with a cancel flag.
class UPDATESVC_EXPORT CVelUpdateHttp {
public:
    CVelUpdateHttp();
    virtual ~CVelUpdateHttp();
    CVelUpdateHttp(const CVelUpdateHttp&) = delete;
    CVelUpdateHttp& operator=(const CVelUpdateHttp&) = delete;

    // Downloads into localPath (created, or emptied). 1 when the whole body arrived and was more
    // than zero bytes; otherwise 0, and a file that was started is removed (a cancelled or
    // broken download leaves nothing behind).
    int GetHttpFile(const char* url, const char* localPath, CVelUpdateHttpProg* progress);
    // Downloads into a temporary file "XML…" in tempFolder, reads it, removes it, tokenizes the
    // bytes (up to a NUL) and parses them into `parser`. Returns Parse's result; 0 when nothing
    // arrived, the reply is larger than 1 MB or it has not all come within four times the
    // time-out (a server that sends a byte now and then ends the check too).
    int GetHttpXml(const char* url, const char* tempFolder, CXMLParser* parser);

    // Sets (or clears) the cancel flag; a running download stops at once.
    void CancelMode(bool cancel = true);
    int IsCanceled() const;
    // How long a server may stay silent before the download fails (default 15000 ms).
    void SetTimeout(int milliseconds);

protected:
    // The bytes received (also when cancelled: see IsCanceled), or a dm::update::DownloadResult.
    long long Download(const char* url, const char* localPath, CVelUpdateHttpProg* progress, long long maxBytes);

private:
    long long download(const char* url, const char* localPath, CVelUpdateHttpProg* progress, long long maxBytes,
                       int deadlineMs);

    dm::update::HttpTransfer* m_transfer = nullptr; // while a download runs
    int m_timeoutMs = 15000;
    bool m_cancel = false;
    bool m_fileStarted = false; // the last download created or emptied its file
};

// The registry record of one product.
class UPDATESVC_EXPORT CVelUpdateReg {
public:
    CVelUpdateReg();
    ~CVelUpdateReg();

    // Reads Path and Name of the product from the machine-wide hive. 0 when the key, Path or
    // Name is missing or the executable does not exist.
    int OpenProduct(const char* product);
    const char* GetPath() const; // "" until opened
    const char* GetName() const;
    // The icon desktops show for the executable (the theme icon named like it).
    QIcon GetIcon() const;
    // Where the updater program is kept: UpdaterPath of the deployment settings, else
    // $XDG_DATA_HOME/Vantrel/VelUpdate2/velupdate2.
    const char* GetUpdaterPath() const;

private:
    std::string m_path;
    std::string m_name;
    std::string m_updaterPath;
};

// The update logic for one product.
class UPDATESVC_EXPORT CVelUpdate2Lib : public CVelUpdateHttpProg {
public:
    CVelUpdate2Lib();
    ~CVelUpdate2Lib() override;
    CVelUpdate2Lib(const CVelUpdate2Lib&) = delete;
    CVelUpdate2Lib& operator=(const CVelUpdate2Lib&) = delete;

    // Opens the product's record, remembers the temporary folder and makes sure Interval exists.
    // 0 when the record cannot be opened; else 1, or CheckInterval() when `check` is set.
    int InitUpdate(const char* product, int check);
    // 1 when a check is due (dm::update::checkDue on the per-user values), else 0.
    int CheckInterval();
    // Interval, or -1 when it cannot be read.
    int GetNextCheckInterval();
    // Writes Interval; a negative value only makes it 7 when it is missing. 1 when written.
    int SetNextCheckInterval(int days);
    // Records the time of the check in LastUpdate, then asks the server; 1 when it offers a
    // version newer than the installed executable's.
    int CheckUpdate();
    // Starts the updater for the product, fetching it first when there is none; nonzero when
    // the updater was started.
    int UpdateProduct();

    void SetDownloadProgress(long long bytes, long long total) override;
    // How long a server may stay silent (default 15000 ms).
    void SetTimeout(int milliseconds);

private:
    std::optional<dm::update::CheckReply> askLatest(const char* product);
    bool fetchUpdater(const dm::update::CheckReply& reply, const std::string& updaterPath);
    bool startUpdater(const std::string& updaterPath);

    std::string m_product;
    CVelUpdateReg m_reg;
    std::string m_tempFolder;
    CVelUpdateHttp m_http;
    QProgressDialog* m_progress = nullptr; // while the updater is fetched
    bool m_opened = false;
};

// The facade a product uses: create it for one use (on the stack) and let it go afterwards.
class UPDATESVC_EXPORT CVelUpdate2Host {
public:
    CVelUpdate2Host();
    ~CVelUpdate2Host();
    CVelUpdate2Host(const CVelUpdate2Host&) = delete;
    CVelUpdate2Host& operator=(const CVelUpdate2Host&) = delete;

    int InitUpdate(const char* product, int check);
    int CheckInterval();
    int GetNextCheckInterval();
    int SetNextCheckInterval(int days);
    int CheckUpdate();
    int UpdateProduct();

private:
    std::unique_ptr<CVelUpdate2Lib> m_lib;
};
