// SPDX-License-Identifier: MIT
// pocketmemo: the handheld memo program, on the device root ($DESKMEMO_DEVICE_ROOT).
#include "platform/device/programs.h"
#include "platform/qt/qtprompter.h"
#include "platform/qt/unixsignals.h"
#include "pocket/notices.h"
#include "pocket/pocketframe.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdlib>
#include <ctime>

int main(int argc, char** argv) {
    // Every pen position the window system reports becomes a point of the stroke: merged
    // motion events would cut the corners of a fast stroke.
    QApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("pocketmemo"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The handheld's memo program, on the handheld folder named by DESKMEMO_DEVICE_ROOT."));
    parser.addHelpOption();
    parser.process(app); // --help prints and ends; an unknown option is reported and ends
    std::srand(unsigned(std::time(nullptr))); // random pen colours

    dm::qt::QtPrompter prompter(QStringLiteral("deskmemo"));
    dm::setPrompter(&prompter);
    // The Today item starts the program it finds in the handheld's installation folder.
    dm::device::installPocketmemo(QCoreApplication::applicationFilePath().toStdString());

    dm::pocket::PocketFrame frame(dm::pocket::loadSettings());
    auto* instance = new dm::pocket::PocketInstance(&frame);
    if (instance->claim() == dm::pocket::PocketInstance::Claim::AnotherRuns) return 0;
    // A termination signal ends the program as "종료" does: the memo shown is saved.
    dm::qt::TerminationSignals termination;
    QObject::connect(&termination, &dm::qt::TerminationSignals::terminationRequested, &frame, &QWidget::close);
    frame.start();
    frame.show();
    const int code = QApplication::exec();
    dm::setPrompter(nullptr);
    return code;
}
