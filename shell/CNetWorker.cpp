/*
 * Runs posted jobs on one thread started by the constructor. Post queues under the mutex and wakes
 * m_cv, the thread pops one job at a time, and m_idle wakes WaitIdle whenever a job ends. The
 * destructor stops with no grace period.
 */
#include "CNetWorker.h"

#include <chrono>

#include "CZazizIva.h"

CNetWorker::CNetWorker() : m_thread([this] { run(); }) {}

CNetWorker::~CNetWorker() { Stop(0); }

void CNetWorker::Post(Job job) {
    {
        std::lock_guard lock(m_mutex);
        if (m_bQuit) return;
        m_jobs.push_back(std::move(job));
    }
    m_cv.notify_one();
}

bool CNetWorker::Busy() const {
    std::lock_guard lock(m_mutex);
    return m_bRunning || !m_jobs.empty();
}

bool CNetWorker::WaitIdle(int ms) {
    std::unique_lock lock(m_mutex);
    return m_idle.wait_for(lock, std::chrono::milliseconds(ms),
                           [this] { return !m_bRunning && m_jobs.empty(); });
}

void CNetWorker::Stop(int graceMs) {
    // Only the first call stops the worker; later calls return at once.
    if (m_bStopped.exchange(true)) return;
    if (graceMs > 0) WaitIdle(graceMs);
    {
        std::lock_guard lock(m_mutex);
        m_bQuit = true;
        m_jobs.clear();
    }
    m_bAbort.store(true);
    m_cv.notify_one();
    if (m_thread.joinable()) m_thread.join();
}

void CNetWorker::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_cv.wait(lock, [this] { return m_bQuit || !m_jobs.empty(); });
            if (m_bQuit) break;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            // Set under the same lock as the pop, so Busy never sees an empty queue before the job
            // counts as running.
            m_bRunning = true;
        }
        try {
            job();
        } catch (...) {
            CZazizIva::WriteLog(QStringLiteral("UpGradeCheckMT() 发生异常."),
                                CZazizIva::enLogLevel1, true);
        }
        {
            std::lock_guard lock(m_mutex);
            m_bRunning = false;
        }
        m_idle.notify_all();
    }
    std::lock_guard lock(m_mutex);
    m_bRunning = false;
    m_idle.notify_all();
}
