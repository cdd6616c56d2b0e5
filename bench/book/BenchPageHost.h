#pragma once

// What the page benchmarks share: the smallest page host a page can live under, and timing
// helpers that report the median and the 95th percentile.

#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <vector>

#include "CAppDatabase.h"
#include "IPageHost.h"

namespace bench {
// The smallest main window a page can live under.
class BenchHost : public IPageHost {
public:
    explicit BenchHost(CAppDatabase& app) : m_app(app) { SetPageHost(this); }
    ~BenchHost() override { SetPageHost(nullptr); }
    CppSQLite3DB& BusinessDatabase() override { return m_app.m_db; }
    CppSQLite3DB& UsageDatabase() override { return m_app.m_dbWeb; }
    std::atomic<int>& BusyFlag() override { return m_busy; }
    int PriceDecimal() const override { return 2; }
    int CountDecimal() const override { return 2; }
    void LoadDecimalSettings() override {}
    QString DetailState(bool income) const override { return m_state[income ? 0 : 1]; }
    void SetDetailState(bool income, const QString& s) override { m_state[income ? 0 : 1] = s; }
    QFont SharedFontOf(SharedFont which) const override { return DefaultFont(which); }
    QWidget* HostWindow() const override { return m_pWindow; }
    // The window the page and its popups count as the main window (none by default).
    void SetHostWindow(QWidget* window) { m_pWindow = window; }
    void ShowShade(bool) override {}
    void AddPopup(QWidget*) override {}
    void RemovePopup(QWidget*) override {}
    void ArrangePopups() override {}
    void GuideTip(int) override {}
    void SelectTab(PageTab) override {}
    void OpenTab(PageTab) override {}
    void CloseTab(PageTab) override {}
    QWidget* CurrentPage() const override { return nullptr; }
    void Restart() override {}
    bool CloseDatabases() override { return true; }
    bool ReopenDatabases() override { return true; }

private:
    CAppDatabase& m_app;
    QWidget* m_pWindow = nullptr;
    std::atomic<int> m_busy{0};
    QString m_state[2] = {QStringLiteral("展开"), QStringLiteral("收起")};
};

struct Times {
    double p50 = 0, p95 = 0;
};

Times Measure(int runs, const std::function<void()>& work, const std::function<void()>& between) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        if (between) between();
        QElapsedTimer t;
        t.start();
        work();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 95 / 100)]};
}

void Print(const char* name, Times page, Times library) {
    std::printf("%-36s page p50 %8.3f p95 %8.3f ms | library p50 %8.3f p95 %8.3f ms | x%.2f\n",
                name, page.p50, page.p95, library.p50, library.p95,
                library.p50 > 0 ? page.p50 / library.p50 : 0.0);
}

}  // namespace bench
