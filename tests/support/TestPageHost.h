#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <atomic>
#include <memory>

#include "CAppDatabase.h"
#include "IPageHost.h"

// A page host for testing a page alone: fresh data.info and web.info with the program's own
// schema and seed rows in the test's program folder, a plain top-level window standing in for
// the main window, and a record of every command a page gave. It registers itself for its
// lifetime (SetPageHost).
class TestPageHost : public IPageHost {
public:
    // Opens the databases in folder (the test's program folder when empty); fresh removes any
    // data.info, web.info and daily copies left there first. Check Ready() before using the
    // databases.
    explicit TestPageHost(const QString& folder = QString(), bool fresh = true);
    ~TestPageHost() override;
    TestPageHost(const TestPageHost&) = delete;
    TestPageHost& operator=(const TestPageHost&) = delete;

    bool Ready() const { return m_bReady; }
    QString Error() const { return m_strError; }
    CAppDatabase& App() { return *m_pApp; }
    // The stand-in main window (850 x 600, not shown until a test shows it).
    QWidget* Window() { return &m_window; }

    CppSQLite3DB& BusinessDatabase() override;
    CppSQLite3DB& UsageDatabase() override;
    std::atomic<int>& BusyFlag() override { return m_busy; }

    int PriceDecimal() const override { return m_nPriceDecimal; }
    int CountDecimal() const override { return m_nCountDecimal; }
    void LoadDecimalSettings() override;
    void SetDecimals(int price, int count);

    QString DetailState(bool income) const override;
    void SetDetailState(bool income, const QString& state) override;

    QFont SharedFontOf(SharedFont which) const override { return DefaultFont(which); }
    QWidget* HostWindow() const override { return const_cast<QWidget*>(&m_window); }
    void ShowShade(bool show) override;
    void AddPopup(QWidget* popup) override;
    void RemovePopup(QWidget* popup) override;
    void ArrangePopups() override { ++m_nArrangeCalls; }

    void GuideTip(int step) override { m_guideSteps.append(step); }
    void SelectTab(PageTab tab) override;
    void OpenTab(PageTab tab) override;
    void CloseTab(PageTab tab) override;
    QWidget* CurrentPage() const override { return m_pCurrentPage; }
    void SetCurrentPage(QWidget* page) { m_pCurrentPage = page; }
    void Restart() override { ++m_nRestarts; }
    bool CloseDatabases() override;
    bool ReopenDatabases() override;
    bool CheckBookInPlace() override {
        return !m_pApp->m_db.isOpen() || m_pApp->CheckBookInPlace();
    }

    // What the pages asked for, in order.
    bool ShadeShown() const { return m_bShade; }
    int ShadeShows() const { return m_nShadeShows; }
    QList<int> GuideSteps() const { return m_guideSteps; }
    // "select 0", "open 3", "close 3"... (the tab numbers of PageTab).
    QStringList TabCommands() const { return m_tabCommands; }
    int Restarts() const { return m_nRestarts; }
    int Reopens() const { return m_nReopens; }
    QList<QWidget*> Popups() const { return m_popups; }
    int ArrangeCalls() const { return m_nArrangeCalls; }

private:
    std::unique_ptr<CAppDatabase> m_pApp;
    QWidget m_window;
    std::atomic<int> m_busy{0};
    bool m_bReady = false;
    QString m_strError;
    int m_nPriceDecimal = 2;
    int m_nCountDecimal = 2;
    QString m_strIncomeDetailState;
    QString m_strPayoutDetailState;
    bool m_bShade = false;
    int m_nShadeShows = 0;
    QList<int> m_guideSteps;
    QStringList m_tabCommands;
    QWidget* m_pCurrentPage = nullptr;
    int m_nRestarts = 0;
    int m_nReopens = 0;
    QList<QWidget*> m_popups;
    int m_nArrangeCalls = 0;
};
