// SPDX-License-Identifier: MIT
#include "shell/app/restart.h"

#include "platform/atomicfile.h"

#include <QFile>
#include <QProcess>
#include <QStringList>

// Q_INIT_RESOURCE may not be used inside a namespace, so it is wrapped here at file scope.
static void initRestartHelperResource() { Q_INIT_RESOURCE(restarthelper); }

namespace dm::app {

std::string restartHelperImage() {
    initRestartHelperResource();
    QFile file(QStringLiteral(":/deskmemo/restarthelper"));
    // A missing resource gives an empty string, which startRestartHelper takes as failure.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}

bool startRestartHelper(const std::filesystem::path& appHome, const std::filesystem::path& lockFile,
                        const std::filesystem::path& program, const std::vector<std::string>& args) {
    const std::string image = restartHelperImage();
    if (image.empty()) return false;
    const std::filesystem::path helper = appHome / kRestartHelperName;
    // If the helper cannot be written, nothing is started.
    if (!writeFileAtomically(helper, image)) return false;
    std::error_code ec;
    // Owner rwx, group and others r-x; the error_code overload reports failure instead of
    // throwing, and any failure stops here.
    std::filesystem::permissions(helper, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                             std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                             std::filesystem::perms::others_exec,
                                 ec);
    if (ec) return false;
    // The helper's arguments are, in order, the lock file, the program, then the program's own
    // arguments.
    QStringList helperArgs{QString::fromStdString(lockFile.string()), QString::fromStdString(program.string())};
    for (const std::string& a : args) helperArgs << QString::fromStdString(a);
    // True only means the process could be launched, not that the program will come back.
    return QProcess::startDetached(QString::fromStdString(helper.string()), helperArgs);
}

} // namespace dm::app
