// SPDX-License-Identifier: MIT
#include "update/velupdate.h"

#include "platform/atomicfile.h"
#include "platform/fileutil.h"
#include "platform/oledate.h"
#include "platform/prompter.h"
#include "platform/registry.h"
#include "update/cfxfile.h"
#include "update/httptransfer.h"
#include "update/updateservice.h"
#include "update/versionnote.h"
#include "update/xmlcomponent.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProgressDialog>
#include <QUrl>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;
using dm::reg::Hive;

namespace {

// The check reply may be at most 1 MiB; a longer body ends the download with OtherFailure.
constexpr long long kMaxReplyBytes = 1 << 20;

// Message 102: asked before the updater program is fetched.
constexpr const char* kFetchUpdaterQuestion =
    "업데이트 프로그램을 인터넷에서 받아 실행합니다.\n"
    "받은 프로그램은 보관해 두고, 그 프로그램의 새 버전이 나올 때까지 다시 사용합니다.\n"
    "설치 위치: %1\n\n계속하시겠습니까?";
// The user asked for the update and the updater could not be had: said, not left to a window
// that simply goes away.
constexpr const char* kUpdaterNotFetched =
    "업데이트 서버에서 업데이트 프로그램을 받지 못해 업데이트하지 못했습니다. 나중에 다시 해 보십시오.";
// Shown when the fetched updater is deleted because the reply gave no SHA-256 or the file's hash
// differs from it.
constexpr const char* kUpdaterNotGenuine =
    "받은 업데이트 프로그램이 업데이트 서버가 알려 준 것과 달라 실행하지 않고 지웠습니다.";

// A new store over the default folder is made on each call; nothing is cached between reads and
// writes.
dm::reg::Store registry() { return dm::reg::Store(dm::reg::Store::defaultFolder()); }

// Uses XDG_DATA_HOME when it is set and not empty, else $HOME/.local/share. With HOME unset, the
// result is /.local/share at the root.
std::string dataHome() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return xdg;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.local/share";
}

// The version note of the executable as version text. It is nullopt when the file or its note
// cannot be read, and serverIsNewer then receives that nullopt.
std::optional<std::string> fileVersion(const std::string& path) {
    if (auto version = dm::update::readVersionNote(fs::path(path))) return dm::update::formatVersion(*version);
    return std::nullopt;
}

} // namespace

namespace dm::update {

// The pattern is read from the local-machine hive under kServiceKey, and only the first "%s" is
// replaced. For example, "…?p=%s" with "a b" gives "…?p=a%20b". A pattern without "%s" is returned
// as it is and the value is dropped.
std::string serviceUrl(const char* name, const std::string& value) {
    std::string pattern;
    if (registry().getString(Hive::LocalMachine, kServiceKey, name, pattern) != dm::reg::Result::Ok) return {};
    const size_t at = pattern.find("%s");
    if (at == std::string::npos) return pattern;
    const QByteArray encoded = QUrl::toPercentEncoding(QString::fromStdString(value));
    return pattern.substr(0, at) + encoded.toStdString() + pattern.substr(at + 2);
}

// The product key is lowered before encoding, so "MyApp" and "myapp" ask the same URL. An empty
// URL, a failed download and a reply that readCheckReply rejects all give nullopt.
std::optional<CheckReply> askServer(CVelUpdateHttp& http, const std::string& product, const std::string& tempFolder) {
    const std::string url = serviceUrl("CheckUrl", dm::asciiLowered(product));
    if (url.empty()) return std::nullopt;
    CXMLParser parser;
    if (!http.GetHttpXml(url.c_str(), tempFolder.c_str(), &parser)) return std::nullopt;
    return readCheckReply(parser);
}

// The file is hashed as it is read. A read error part way gives an empty text, which cannot equal
// a 64-digit hash.
std::string fileSha256(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) return {};
    return hash.result().toHex().toStdString();
}

} // namespace dm::update

// ---- CVelUpdateHttpProg, CVelUpdateHttp -------------------------------------------------------

CVelUpdateHttpProg::~CVelUpdateHttpProg() = default;

CVelUpdateHttp::CVelUpdateHttp() = default;

// m_transfer is set only while download() waits in its nested loop, so this ends that transfer if
// the object is destroyed from inside it.
CVelUpdateHttp::~CVelUpdateHttp() {
    if (m_transfer) m_transfer->cancel();
}

// Called from the progress dialog's cancel button while a download waits in its nested event loop.
// The running transfer ends at once, and the flag lets callers see that the user stopped it.
void CVelUpdateHttp::CancelMode(bool cancel) {
    m_cancel = cancel;
    if (cancel && m_transfer) m_transfer->cancel();
}

int CVelUpdateHttp::IsCanceled() const { return m_cancel ? 1 : 0; }

// Zero or a negative value restores the 15-second default.
void CVelUpdateHttp::SetTimeout(int milliseconds) { m_timeoutMs = milliseconds > 0 ? milliseconds : 15000; }

// There is no overall deadline, so a download that keeps sending may take as long as it needs.
long long CVelUpdateHttp::Download(const char* url, const char* localPath, CVelUpdateHttpProg* progress,
                                   long long maxBytes) {
    return download(url, localPath, progress, maxBytes, -1);
}

long long CVelUpdateHttp::download(const char* url, const char* localPath, CVelUpdateHttpProg* progress,
                                   long long maxBytes, int deadlineMs) {
    // Refuses a second download while one runs, which a handler in the nested event loop could
    // otherwise start.
    if (!url || m_transfer) return dm::update::OtherFailure;
    if (!QCoreApplication::instance()) return dm::update::OtherFailure; // no event loop to run on
    m_cancel = false;
    m_fileStarted = false;
    // The transfer lives on this stack frame. m_transfer points at it only while runToEnd waits,
    // and is cleared before the frame ends.
    dm::update::HttpTransfer transfer;
    if (progress)
        QObject::connect(&transfer, &dm::update::HttpTransfer::progress,
                         [progress](qint64 bytes, qint64 total) { progress->SetDownloadProgress(bytes, total); });
    dm::update::HttpTransfer::Options options;
    if (localPath) options.localPath = QString::fromStdString(localPath);
    options.maxBytes = maxBytes;
    options.timeoutMs = m_timeoutMs;
    options.deadlineMs = deadlineMs;
    m_transfer = &transfer;
    const long long result = transfer.runToEnd(QUrl(QString::fromUtf8(url)), options);
    m_transfer = nullptr;
    m_fileStarted = transfer.fileStarted();
    // A cancel that came from the transfer itself, such as the event loop ending, also becomes
    // visible through IsCanceled.
    if (transfer.cancelled()) m_cancel = true;
    return result;
}

int CVelUpdateHttp::GetHttpFile(const char* url, const char* localPath, CVelUpdateHttpProg* progress) {
    if (!localPath || !*localPath) return 0;
    const long long result = Download(url, localPath, progress, -1);
    // Only a positive byte count from a transfer that was not cancelled counts. An empty body (0)
    // fails just like the negative DownloadResult codes.
    if (result > 0 && !m_cancel) return 1;
    // A cancelled, broken or empty download is no file to use.
    std::error_code ec;
    // Only a file this download opened is removed. A file already at the path is left alone when
    // the request failed before any body came.
    if (m_fileStarted) fs::remove(localPath, ec);
    return 0;
}

int CVelUpdateHttp::GetHttpXml(const char* url, const char* tempFolder, CXMLParser* parser) {
    if (!parser || !tempFolder) return 0;
    const std::optional<fs::path> file = dm::createUniqueTempFile(tempFolder, "XML");
    if (!file) return 0;
    // The check reply gets the 1 MiB cap and a deadline of four silence time-outs, which is 60
    // seconds with the default 15000 ms. The temporary file is removed in every case.
    const long long result = download(url, file->c_str(), nullptr, kMaxReplyBytes, 4 * m_timeoutMs);
    std::string bytes;
    const bool read = result > 0 && !m_cancel && dm::readWholeFile(*file, bytes);
    std::error_code ec;
    fs::remove(*file, ec);
    if (!read || bytes.empty()) return 0;
    CXMLTokenList tokens;
    tokens.Tokenizer(bytes.c_str()); // a NUL byte ends the reply
    return parser->Parse(&tokens);
}

// ---- CVelUpdateReg --------------------------------------------------------------------------

CVelUpdateReg::CVelUpdateReg() = default;
CVelUpdateReg::~CVelUpdateReg() = default;

// All three strings are cleared first, so a failed open leaves them empty. Path and Name must both
// be stored and non-empty, and Path must exist on disk.
int CVelUpdateReg::OpenProduct(const char* product) {
    m_path.clear();
    m_name.clear();
    m_updaterPath.clear();
    if (!product || !*product) return 0;
    const dm::reg::Store store = registry();
    const std::string key = dm::update::productKeyPath(product);
    std::string path, name;
    if (store.getString(Hive::LocalMachine, key, "Path", path) != dm::reg::Result::Ok || path.empty() ||
        store.getString(Hive::LocalMachine, key, "Name", name) != dm::reg::Result::Ok || name.empty() ||
        !CfxFileExist(path.c_str()))
        return 0;
    m_path = path;
    m_name = name;
    // A missing or empty UpdaterPath setting falls back to a fixed place under the user's data
    // folder.
    if (store.getString(Hive::LocalMachine, dm::update::kServiceKey, "UpdaterPath", m_updaterPath) !=
            dm::reg::Result::Ok ||
        m_updaterPath.empty())
        m_updaterPath = dataHome() + "/Vantrel/VelUpdate2/velupdate2";
    return 1;
}

// The pointers stay valid until the next OpenProduct changes the strings.
const char* CVelUpdateReg::GetPath() const { return m_path.c_str(); }
const char* CVelUpdateReg::GetName() const { return m_name.c_str(); }
const char* CVelUpdateReg::GetUpdaterPath() const { return m_updaterPath.c_str(); }

QIcon CVelUpdateReg::GetIcon() const {
    if (m_path.empty()) return {};
    // The theme icon named after the file's base name, the part before its first dot. The icon is
    // null when the theme has none.
    return QIcon::fromTheme(QFileInfo(QString::fromStdString(m_path)).baseName());
}

// ---- CVelUpdate2Lib -------------------------------------------------------------------------

CVelUpdate2Lib::CVelUpdate2Lib() = default;
CVelUpdate2Lib::~CVelUpdate2Lib() { delete m_progress; }

void CVelUpdate2Lib::SetTimeout(int milliseconds) { m_http.SetTimeout(milliseconds); }

int CVelUpdate2Lib::InitUpdate(const char* product, int check) {
    // A failed open leaves m_product as it was, but m_opened set to false makes CheckUpdate and
    // UpdateProduct refuse.
    m_opened = m_reg.OpenProduct(product) != 0;
    if (!m_opened) return 0;
    m_product = product;
    std::error_code ec;
    m_tempFolder = fs::temp_directory_path(ec).string();
    // Falls back to /tmp when the system temporary folder cannot be found.
    if (ec) m_tempFolder = "/tmp";
    // Writes the 7-day default only when no Interval is stored yet.
    SetNextCheckInterval(-1);
    return check ? CheckInterval() : 1;
}

int CVelUpdate2Lib::CheckInterval() {
    // With no product opened, the check counts as due.
    if (m_product.empty()) return 1;
    const dm::reg::Store store = registry();
    const std::string key = dm::update::productKeyPath(m_product);
    std::optional<long long> interval;
    uint32_t days = 0;
    // The stored DWORD is read as signed, so 0xFFFFFFFF gives -1; checkDue decides what that
    // means.
    if (store.getDword(Hive::CurrentUser, key, "Interval", days) == dm::reg::Result::Ok) interval = int32_t(days);
    std::optional<double> lastCheck;
    std::string bytes;
    // A LastUpdate of any size other than 8 bytes counts as no earlier check.
    if (store.getBinary(Hive::CurrentUser, key, "LastUpdate", bytes) == dm::reg::Result::Ok && bytes.size() == 8) {
        double value;
        std::memcpy(&value, bytes.data(), 8); // little-endian, as written
        lastCheck = value;
    }
    return dm::update::checkDue(dm::ole::now(), lastCheck, interval) ? 1 : 0;
}

int CVelUpdate2Lib::GetNextCheckInterval() {
    if (m_product.empty()) return -1;
    uint32_t days = 0;
    if (registry().getDword(Hive::CurrentUser, dm::update::productKeyPath(m_product), "Interval", days) !=
        dm::reg::Result::Ok)
        return -1;
    return int32_t(days);
}

int CVelUpdate2Lib::SetNextCheckInterval(int days) {
    if (m_product.empty()) return 0;
    const std::string key = dm::update::productKeyPath(m_product);
    const bool written = registry().update(Hive::CurrentUser, [&](dm::reg::HiveData& hive) {
        hive.ensureKey(key);
        // A negative days asks for the default. An existing DWORD is kept; anything else,
        // including a value of another type, is replaced by 7.
        if (days < 0) {
            // Only a missing (or unreadable) value is made.
            const dm::reg::Value* stored = hive.findValue(key, "Interval");
            if (stored && stored->type == dm::reg::Type::Dword) return;
            days = 7;
        }
        hive.setValue(key, {"Interval", dm::reg::Type::Dword, {}, uint32_t(days)});
    });
    return written ? 1 : 0;
}

std::optional<dm::update::CheckReply> CVelUpdate2Lib::askLatest(const char* product) {
    return dm::update::askServer(m_http, product, m_tempFolder);
}

int CVelUpdate2Lib::CheckUpdate() {
    if (!m_opened) return 0;
    // The stamp is written before the server is asked, so a failed check still starts a new
    // interval. It is stored as the double's 8 raw bytes, the form CheckInterval reads back.
    const double now = dm::ole::now();
    std::string stamp(8, '\0');
    std::memcpy(stamp.data(), &now, 8);
    registry().setBinary(Hive::CurrentUser, dm::update::productKeyPath(m_product), "LastUpdate", stamp);

    const std::optional<dm::update::CheckReply> reply = askLatest(m_product.c_str());
    if (!reply) return 0;
    // The installed version comes from the note in the executable at the product's Path. When that
    // note cannot be read, serverIsNewer decides with nullopt.
    return dm::update::serverIsNewer(reply->version, fileVersion(m_reg.GetPath())) ? 1 : 0;
}

void CVelUpdate2Lib::SetDownloadProgress(long long bytes, long long total) {
    if (!m_progress) return;
    // For example, 512 of 2048 bytes gives 25. The min keeps a body longer than its announced size
    // at 100.
    if (total > 0)
        m_progress->setValue(int(std::min<long long>(100, bytes * 100 / total)));
    else
        m_progress->setValue((m_progress->value() + 1) % 100); // no size given: the bar moves along
}

// Detached, so the updater keeps running after this program ends. It returns false when the
// updater cannot be started.
bool CVelUpdate2Lib::startUpdater(const std::string& updaterPath) {
    // The product key is the updater's only argument.
    return QProcess::startDetached(QString::fromStdString(updaterPath), {QString::fromStdString(m_product)});
}

bool CVelUpdate2Lib::fetchUpdater(const dm::update::CheckReply& reply, const std::string& updaterPath) {
    // The updater URL carries the version the server named, percent-encoded.
    const std::string url = dm::update::serviceUrl("UpdaterUrl", reply.version);
    if (url.empty()) return false;
    std::error_code ec;
    fs::create_directories(fs::path(updaterPath).parent_path(), ec);
    // The download goes beside the final path under another name. An old updater is replaced only
    // after the new file passes its hash check.
    const std::string download = updaterPath + ".~xe";

    // The dialog and the wait cursor are used only when the application is a QApplication;
    // otherwise the download runs without them.
    const bool windows = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    if (windows) {
        m_progress = new QProgressDialog(QString::fromUtf8("업데이트 프로그램을 받고 있습니다..."),
                                         QString::fromUtf8("취소"), 0, 100);
        m_progress->setWindowTitle(QString::fromStdString(m_reg.GetName()));
        m_progress->setWindowIcon(m_reg.GetIcon());
        m_progress->setMinimumDuration(0);
        // Auto reset and auto close are off, so reaching 100 neither resets nor hides the dialog
        // while the transfer finishes.
        m_progress->setAutoReset(false);
        m_progress->setAutoClose(false);
        m_progress->setValue(0);
        // The cancel button goes through CancelMode, which ends the transfer inside GetHttpFile's
        // nested event loop.
        QObject::connect(m_progress, &QProgressDialog::canceled, [this] { m_http.CancelMode(true); });
        m_progress->show();
    }
    if (windows) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const int fetched = m_http.GetHttpFile(url.c_str(), download.c_str(), this);
    if (windows) QGuiApplication::restoreOverrideCursor();
    delete m_progress;
    m_progress = nullptr;
    if (!fetched) { // GetHttpFile removed what it had started
        // No message is shown after a user cancel; any other failure is reported.
        if (!m_http.IsCanceled()) dm::showMessage(kUpdaterNotFetched, dm::PromptIcon::Warning);
        return false;
    }

    // Only a program whose SHA-256 the server published, and which matches it, is run.
    if (reply.sha256.empty() || dm::update::fileSha256(download) != reply.sha256) {
        fs::remove(download, ec);
        dm::showMessage(kUpdaterNotGenuine, dm::PromptIcon::Warning);
        return false;
    }
    // Sets rwxr-xr-x, so the renamed file can be run.
    fs::permissions(download, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec, ec);
    // If the rename fails, the downloaded copy is removed and the old updater, if there is one,
    // stays.
    fs::rename(download, updaterPath, ec); // replaces an old updater in one step
    if (ec) {
        fs::remove(download, ec);
        return false;
    }
    return true;
}

int CVelUpdate2Lib::UpdateProduct() {
    if (!m_opened) return 0;
    // This question to the server is about the updater itself, not about the product.
    const std::optional<dm::update::CheckReply> reply = askLatest(dm::update::kUpdaterProduct);
    if (!reply) {
        dm::showMessage(kUpdaterNotFetched, dm::PromptIcon::Warning);
        return 0;
    }
    const std::string updaterPath = m_reg.GetUpdaterPath();
    // An existing updater is started at once, with no version check.
    const bool present = CfxFileExist(updaterPath.c_str()) != 0;
    // An updater that is up to date, or any updater at all when the server offers a newer one
    // (it brings itself up to date), is started as it is.
    if (present) return startUpdater(updaterPath) ? 1 : 0;
    // This line is reached only when no updater is at its path, so fileVersion yields nullopt
    // here.
    if (!dm::update::serverIsNewer(reply->version, fileVersion(updaterPath))) return 0;

    const QString question = QString::fromUtf8(kFetchUpdaterQuestion)
                                 .arg(QString::fromStdString(fs::path(updaterPath).parent_path().string()));
    // The question names the folder the updater goes into; answering No ends here with 0.
    if (!dm::askYesNo(question.toStdString())) return 0;
    if (!fetchUpdater(*reply, updaterPath)) return 0;
    // Returns 1 only when the updater started; updating the product itself is the updater's work.
    return startUpdater(updaterPath) ? 1 : 0;
}

dm::Prompter* dm::update::usePrompter(dm::Prompter* prompter) { return dm::setPrompter(prompter); }

// ---- CVelUpdate2Host ------------------------------------------------------------------------

CVelUpdate2Host::CVelUpdate2Host() : m_lib(std::make_unique<CVelUpdate2Lib>()) {}
CVelUpdate2Host::~CVelUpdate2Host() = default;

// Each host method forwards to the single library object the host created.
int CVelUpdate2Host::InitUpdate(const char* product, int check) { return m_lib->InitUpdate(product, check); }
int CVelUpdate2Host::CheckInterval() { return m_lib->CheckInterval(); }
int CVelUpdate2Host::GetNextCheckInterval() { return m_lib->GetNextCheckInterval(); }
int CVelUpdate2Host::SetNextCheckInterval(int days) { return m_lib->SetNextCheckInterval(days); }
int CVelUpdate2Host::CheckUpdate() { return m_lib->CheckUpdate(); }
int CVelUpdate2Host::UpdateProduct() { return m_lib->UpdateProduct(); }
