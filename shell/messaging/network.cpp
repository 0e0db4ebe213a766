// SPDX-License-Identifier: MIT
#include "shell/messaging/network.h"

#include "netcomp/address.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace dm::messaging {

Pinger icmpPinger() {
    return [](const std::string& address, std::function<void(bool)> done) {
        // One pool is shared by every pinger, created on the first ping and owned by the
        // application. With a single thread, echoes run strictly one after another.
        static QThreadPool* pool = [] {
            auto* p = new QThreadPool(QCoreApplication::instance());
            p->setMaxThreadCount(1);
            return p;
        }();
        pool->start([address, done = std::move(done)] {
            // A nonnegative result counts as answered. The queued call on the application object
            // brings `done` back to the UI thread.
            const bool answered = CfxCheckAddress2(address.c_str()) >= 0;
            QMetaObject::invokeMethod(QCoreApplication::instance(), [done, answered] { done(answered); },
                                      Qt::QueuedConnection);
        });
    };
}

} // namespace dm::messaging
