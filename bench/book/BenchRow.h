#pragma once

// The figures the benchmarks report. Each goal a benchmark checks is one line on its output,
//
//   BENCHROW|measure|ours|reference|ratio|goal|met
//
// which scripts/bench.sh gathers from every benchmark into one table: ours and reference are
// texts with their unit ("p50 1.20 / p95 1.90 ms", or "-" without a reference), ratio ours to
// reference ("1.25x" or "-"), goal the goal in words, met "yes" or "no". No field holds '|'.

#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace bench {

// The fewest runs a figure is the median and 95th percentile of.
constexpr int kRuns = 9;

struct Times {
    double p50 = 0, p95 = 0;
};

// The median and the 95th percentile (nearest rank: of 9 runs the 9th, of 20 the 19th).
inline Times Percentiles(std::vector<double> ms) {
    if (ms.empty()) return {};
    std::sort(ms.begin(), ms.end());
    const size_t rank = std::clamp<size_t>((ms.size() * 95 + 99) / 100, 1, ms.size());
    return {ms[ms.size() / 2], ms[rank - 1]};
}

// Runs work runs times (between, untimed, before each) and gives the median and the 95th
// percentile of its wall time.
inline Times Measure(int runs, const std::function<void()>& work,
                     const std::function<void()>& between) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        if (between) between();
        QElapsedTimer t;
        t.start();
        work();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return Percentiles(ms);
}

// Ours and the reference timed taking turns, run by run, the one that goes first changing each
// time, so that a burst of load elsewhere or a cache warmed by the other falls on both alike.
// beforeOurs and beforeReference run untimed before each of their runs.
struct TimesPair {
    Times ours, reference;
};
inline TimesPair MeasurePair(int runs, const std::function<void()>& ours,
                             const std::function<void()>& reference,
                             const std::function<void()>& beforeOurs = {},
                             const std::function<void()>& beforeReference = {}) {
    std::vector<double> a, b;
    auto time = [](const std::function<void()>& before, const std::function<void()>& work,
                   std::vector<double>& into) {
        if (before) before();
        QElapsedTimer t;
        t.start();
        work();
        into.push_back(double(t.nsecsElapsed()) / 1e6);
    };
    for (int i = 0; i < runs; ++i) {
        if (i % 2 == 0) {
            time(beforeOurs, ours, a);
            time(beforeReference, reference, b);
        } else {
            time(beforeReference, reference, b);
            time(beforeOurs, ours, a);
        }
    }
    return {Percentiles(a), Percentiles(b)};
}

inline QString Ms(const Times& t) {
    return QString::asprintf("p50 %.2f / p95 %.2f ms", t.p50, t.p95);
}

inline QString Ratio(double ours, double reference) {
    return reference > 0 ? QString::asprintf("%.2fx", ours / reference) : QStringLiteral("-");
}

inline void Row(const QString& measure, const QString& ours, const QString& reference,
                const QString& ratio, const QString& goal, bool met) {
    auto field = [](QString s) { return s.replace(u'|', u'/').toUtf8(); };
    std::printf("BENCHROW|%s|%s|%s|%s|%s|%s\n", field(measure).constData(), field(ours).constData(),
                field(reference).constData(), field(ratio).constData(), field(goal).constData(),
                met ? "yes" : "no");
    std::fflush(stdout);
}

// A goal on the 95th percentile of ours; the reference is shown beside it. sameRows says
// whether ours showed what the reference read (checked untimed); a goal met with other rows
// is not met.
inline bool RowWithin(const QString& measure, const Times& ours, const Times* reference,
                      double limitMs, bool sameRows = true) {
    const bool met = sameRows && ours.p95 <= limitMs;
    Row(measure, Ms(ours), reference ? Ms(*reference) : QStringLiteral("-"),
        reference ? Ratio(ours.p50, reference->p50) : QStringLiteral("-"),
        QString::asprintf("p95 <= %g ms", limitMs) +
            (sameRows ? QString() : QStringLiteral(" (ROWS DIFFER)")),
        met);
    return met;
}

// A goal on the ratio of the medians of ours to the reference, which must give the same rows.
inline bool RowRatio(const QString& measure, const Times& ours, const Times& reference,
                     double limit, bool sameRows, const QString& referenceName) {
    const bool met = sameRows && reference.p50 > 0 && ours.p50 <= limit * reference.p50;
    Row(measure, Ms(ours), Ms(reference), Ratio(ours.p50, reference.p50),
        QString::asprintf("<= %gx %s", limit, qPrintable(referenceName)) +
            (sameRows ? QString() : QStringLiteral(" (ROWS DIFFER)")),
        met);
    return met;
}

// The old free-text line, for figures that are no goal.
inline void Print(const char* name, Times page, Times library) {
    std::printf("%-36s page p50 %8.3f p95 %8.3f ms | library p50 %8.3f p95 %8.3f ms | x%.2f\n",
                name, page.p50, page.p95, library.p50, library.p95,
                library.p50 > 0 ? page.p50 / library.p50 : 0.0);
}

}  // namespace bench
