// SPDX-License-Identifier: MIT
#include "shell/app/filterinstall.h"

#include "platform/atomicfile.h"
#include "platform/fileutil.h"

#include <QFile>

#include <string>

static void initCarriedFiltersResource() {
    Q_INIT_RESOURCE(carriedfilters);
}

namespace dm::app {

bool installCarriedFilters(const std::filesystem::path& filterFolder) {
    initCarriedFiltersResource();
    QFile carried(QStringLiteral(":/deskmemo/filters/") + QString::fromUtf8(kBrightFilterFile));
    if (!carried.open(QIODevice::ReadOnly)) return false;
    const QByteArray image = carried.readAll();
    // The user's alone, like the app home: whatever lies here is loaded into the program.
    createPrivateDirectories(filterFolder);
    const std::filesystem::path target = filterFolder / kBrightFilterFile;
    std::string present;
    if (readWholeFile(target, present) && present.size() == size_t(image.size()) &&
        present.compare(0, present.size(), image.constData(), size_t(image.size())) == 0)
        return true;
    // Written whole and renamed into place: a running filter host never sees half a library.
    return writeFileAtomically(target, std::string_view(image.constData(), size_t(image.size())));
}

} // namespace dm::app
