#include "CSteppedFill.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

namespace {
// The most rows one statement reads.
constexpr int kPageRows = 500;
// How long a closed book is left alone before the next try.
constexpr int kClosedRetryMs = 50;
}  // namespace

CSteppedFill::CSteppedFill(QObject* parent) : QObject(parent) {}

void CSteppedFill::SetStep(int rows, int ms) {
    m_nStepRows = qMax(1, rows);
    m_nStepMs = qMax(0, ms);
}

void CSteppedFill::Start(Reader reader, int firstRows, QWidget* quiet) {
    // A step still queued for an earlier list finds its generation gone and does nothing.
    ++m_nGeneration;
    m_reader = std::move(reader);
    m_pQuiet = quiet;
    m_bRunning = true;
    const bool read = Run(qMax(1, firstRows), 0);
    if (m_bRunning)
        Schedule(read ? 0 : kClosedRetryMs);
    else
        emit Finished();
}

void CSteppedFill::Stop() {
    // The reader stays until the next Start: a read may be what stops the fill.
    ++m_nGeneration;
    m_bRunning = false;
}

void CSteppedFill::Finish() {
    while (m_bRunning)
        if (!Run(m_nStepRows, m_nStepMs)) break;
    if (!m_bRunning) {
        ++m_nGeneration;
        emit Finished();
    }
}

void CSteppedFill::FinishTicked() {
    if (m_bTickArriving && m_bRunning) Finish();
}

bool CSteppedFill::Run(int count, int ms) {
    QElapsedTimer clock;
    clock.start();
    if (m_pQuiet) m_pQuiet->setUpdatesEnabled(false);
    const int page = qMin(count, kPageRows);
    int done = 0;
    bool read = true;
    // Past the rows asked for, go on while the step's time lasts.
    while (m_bRunning && (done < count || clock.elapsed() < ms)) {
        const Read r = m_reader(page);
        if (r.rows < 0) {
            read = false;
            break;
        }
        done += r.rows;
        if (!r.more) m_bRunning = false;
    }
    if (m_pQuiet) m_pQuiet->setUpdatesEnabled(true);
    return read;
}

void CSteppedFill::Schedule(int ms) {
    QTimer::singleShot(ms, this, [this, generation = m_nGeneration] { Next(generation); });
}

void CSteppedFill::Next(int generation) {
    if (generation != m_nGeneration || !m_bRunning) return;
    const bool read = Run(m_nStepRows, m_nStepMs);
    if (m_bRunning)
        Schedule(read ? 0 : kClosedRetryMs);
    else
        emit Finished();
}
