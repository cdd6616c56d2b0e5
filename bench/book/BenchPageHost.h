#pragma once

// What the page benchmarks share: the smallest page host a page can live under, and the
// timing and reporting of BenchRow.h.

#include <atomic>

#include "BenchRow.h"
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
    bool CheckBookInPlace() override { return !m_app.m_db.isOpen() || m_app.CheckBookInPlace(); }

private:
    CAppDatabase& m_app;
    QWidget* m_pWindow = nullptr;
    std::atomic<int> m_busy{0};
    QString m_state[2] = {QStringLiteral("展开"), QStringLiteral("收起")};
};

}  // namespace bench
