#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "FaultVfs.h"

// Holds a write of another thread (one whose file matches, once armed) until it is let go, so
// that a test can act while that thread is inside its write. Installs the fault layer for the
// connections opened while it lives; a connection opened before keeps the system's.
class HeldWrite {
public:
    explicit HeldWrite(std::function<bool(const char* file)> match)
        : m_loop(std::this_thread::get_id()) {
        FaultVfs::Install();
        FaultVfs::WatchWrites([this, match = std::move(match)](const char* file) {
            if (std::this_thread::get_id() == m_loop || !match(file)) return;
            std::unique_lock<std::mutex> l(m_lock);
            if (!m_bArmed) return;
            m_bArmed = false;
            m_bHeld = true;
            m_changed.wait(l, [this] { return m_bLetGo; });
        });
    }
    ~HeldWrite() {
        LetGo();
        FaultVfs::WatchWrites({});
        FaultVfs::Uninstall();
    }
    HeldWrite(const HeldWrite&) = delete;
    HeldWrite& operator=(const HeldWrite&) = delete;

    // The next matching write is held.
    void Arm() {
        std::lock_guard<std::mutex> l(m_lock);
        m_bArmed = true;
        m_bHeld = m_bLetGo = false;
    }
    bool IsHeld() {
        std::lock_guard<std::mutex> l(m_lock);
        return m_bHeld && !m_bLetGo;
    }
    void LetGo() {
        std::lock_guard<std::mutex> l(m_lock);
        m_bLetGo = true;
        m_changed.notify_all();
    }
    // Runs call, letting the write go a moment after it began (call may wait for the write);
    // whether the write was still held when call returned.
    bool HeldThroughout(const std::function<void()>& call) {
        std::thread soon([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            LetGo();
        });
        call();
        const bool held = IsHeld();
        soon.join();
        return held;
    }

private:
    const std::thread::id m_loop;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_bArmed = false;
    bool m_bHeld = false;
    bool m_bLetGo = false;
};
