// The engine's host over the Qt event loop.
#pragma once

#include "engine/Host.h"

#include <QObject>
#include <QThread>

namespace morva {

// Runs hand-offs as queued calls to an object of its own on the UI thread, blocking ones for runOnUiThreadAndWait;
// runQueuedCalls delivers those calls alone. Created on the UI thread.
class QtHost : public Host
{
public:
    QtHost();
    void runOnUiThreadAndWait(const std::function<void()>& fn) override;
    void postToUiThread(std::function<void()> fn) override;
    void processPendingMessages(bool all = true) override;
    void runQueuedCalls() override;
    bool isUiThread() const override;

private:
    QThread* m_ui;
    QObject m_calls; // the receiver of every hand-off
};

} // namespace morva
