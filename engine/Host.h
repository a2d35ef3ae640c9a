// The engine's only window onto the application that hosts it.
#pragma once

#include <functional>

namespace morva {

// What the engine needs of the program around it. The application implements it over its toolkit's event loop;
// tests and tools implement it with a plain loop. Every engine event runs on the host's UI thread.
class Host
{
public:
    virtual ~Host() = default;

    // Runs fn on the UI thread and returns once it has run. Called from the UI thread, it runs fn at once.
    // fn must not throw.
    virtual void runOnUiThreadAndWait(const std::function<void()>& fn) = 0;
    // Queues fn to run on the UI thread and returns at once; what is queued runs in the order given, also in order
    // with runOnUiThreadAndWait. A host without a queue runs fn before returning, as runOnUiThreadAndWait does.
    // fn must not throw.
    virtual void postToUiThread(std::function<void()> fn) { runOnUiThreadAndWait(fn); }
    // Lets pending UI messages run (all of them, or only one when all is false). UI thread only.
    virtual void processPendingMessages(bool all = true) = 0;
    // Runs only what was queued through runOnUiThreadAndWait and postToUiThread, nothing else of the program (no
    // input, no timers): a wait for a reader thread that may be handing a line over lets that hand-off finish
    // without running other work inside the caller. UI thread only. A host whose queue is the program's whole
    // event loop lets all pending messages run.
    virtual void runQueuedCalls() { processPendingMessages(true); }
    virtual bool isUiThread() const = 0;
};

} // namespace morva
