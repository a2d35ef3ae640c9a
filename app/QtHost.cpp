// The engine's host over the Qt event loop.
#include "app/QtHost.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>

namespace morva {

QtHost::QtHost() : m_ui(QThread::currentThread()) {}

void QtHost::runOnUiThreadAndWait(const std::function<void()>& fn)
{
    if (isUiThread()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(
        &m_calls, [&fn] { fn(); }, Qt::BlockingQueuedConnection);
}

void QtHost::postToUiThread(std::function<void()> fn)
{
    QMetaObject::invokeMethod(&m_calls, std::move(fn), Qt::QueuedConnection);
}

void QtHost::processPendingMessages(bool all)
{
    if (all)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    else
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

void QtHost::runQueuedCalls()
{
    QCoreApplication::sendPostedEvents(&m_calls, QEvent::MetaCall);
}

bool QtHost::isUiThread() const
{
    return QThread::currentThread() == m_ui;
}

} // namespace morva
