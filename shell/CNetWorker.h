#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// The main program's one worker thread. It runs network jobs one after the other, in the
// order they were posted, and nothing else: a job never touches a database or a widget and
// hands its outcome back to the user-interface thread with a queued call. Stop() ends it
// cooperatively: the abort flag ends a running request at once (the HTTP client watches it)
// and the thread is joined, never killed.
class CNetWorker {
public:
    using Job = std::function<void()>;

    CNetWorker();
    ~CNetWorker();
    CNetWorker(const CNetWorker&) = delete;
    CNetWorker& operator=(const CNetWorker&) = delete;

    // Queues a job; ignored once the worker stops.
    void Post(Job job);
    // True while a job runs or waits.
    bool Busy() const;
    // Waits up to ms milliseconds for the queue to run empty; true when it did.
    bool WaitIdle(int ms);
    // Lets the queued jobs finish for up to graceMs, then aborts the running request, drops
    // what still waits and joins the thread. Safe to call more than once.
    void Stop(int graceMs = 0);
    bool Stopped() const { return m_bStopped.load(); }

    // Raised by Stop(); requests made by jobs watch it.
    const std::atomic<bool>* AbortFlag() const { return &m_bAbort; }

private:
    void run();

    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::condition_variable m_idle;
    std::deque<Job> m_jobs;
    bool m_bRunning = false;  // a job is running (under the mutex)
    bool m_bQuit = false;
    std::atomic<bool> m_bAbort{false};
    std::atomic<bool> m_bStopped{false};
    std::thread m_thread;
};
