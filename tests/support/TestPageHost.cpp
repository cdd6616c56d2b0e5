/*
 * Stands in for the main program around one page: it opens the business and usage databases
 * through CAppDatabase, reads the decimal settings from the book, and otherwise records what pages
 * ask for (tabs, shade, popups, restarts, reopens) for tests to read back. It is the registered
 * page host from construction until destruction.
 */
#include "TestPageHost.h"

#include <QDir>
#include <QFile>

#include "TestFolder.h"

TestPageHost::TestPageHost(const QString& folder, bool fresh) {
    QString dir = folder.isEmpty() ? TestProgramFolder() : folder;
    // With the '/' added, file names can be appended directly, as in the Backup/Auto path below.
    if (!dir.endsWith(u'/')) dir += u'/';
    m_pApp = std::make_unique<CAppDatabase>(dir);
    if (fresh) {
        QFile::remove(m_pApp->DataFile());
        QFile::remove(m_pApp->WebFile());
        // The daily copies of the book just removed would keep a new one from being made.
        QDir(dir + QStringLiteral("Backup/Auto")).removeRecursively();
    }
    // CreateTable runs only after a successful open; either failure leaves its message in
    // m_strError and Ready() false.
    m_bReady = m_pApp->OpenDatabase(&m_strError) && m_pApp->CreateTable(&m_strError);
    if (m_bReady) LoadDecimalSettings();
    m_window.resize(850, 600);
    SetPageHost(this);
}

TestPageHost::~TestPageHost() {
    // A host made later may have replaced this one, and its registration is left alone.
    if (PageHost() == this) SetPageHost(nullptr);
    m_pApp->CloseDatabase();
}

CppSQLite3DB& TestPageHost::BusinessDatabase() { return m_pApp->m_db; }

CppSQLite3DB& TestPageHost::UsageDatabase() { return m_pApp->m_dbWeb; }

void TestPageHost::LoadDecimalSettings() {
    ReadDecimalSettings(m_pApp->m_db, m_nPriceDecimal, m_nCountDecimal);
}

void TestPageHost::SetDecimals(int price, int count) {
    m_nPriceDecimal = price;
    m_nCountDecimal = count;
}

QString TestPageHost::DetailState(bool income) const {
    return income ? m_strIncomeDetailState : m_strPayoutDetailState;
}

void TestPageHost::SetDetailState(bool income, const QString& state) {
    (income ? m_strIncomeDetailState : m_strPayoutDetailState) = state;
}

void TestPageHost::ShowShade(bool show) {
    m_bShade = show;
    if (show) ++m_nShadeShows;
}

void TestPageHost::AddPopup(QWidget* popup) {
    // Duplicates are ignored, so one RemovePopup call always takes a popup out.
    if (!m_popups.contains(popup)) m_popups.append(popup);
}

void TestPageHost::RemovePopup(QWidget* popup) { m_popups.removeOne(popup); }

void TestPageHost::SelectTab(PageTab tab) {
    // Open pickers are hidden before the select is recorded; open and close only record.
    HidePickers();
    m_tabCommands.append(QStringLiteral("select %1").arg(int(tab)));
}

void TestPageHost::OpenTab(PageTab tab) {
    m_tabCommands.append(QStringLiteral("open %1").arg(int(tab)));
}

void TestPageHost::CloseTab(PageTab tab) {
    m_tabCommands.append(QStringLiteral("close %1").arg(int(tab)));
}

bool TestPageHost::CloseDatabases() {
    m_pApp->CloseDatabase();
    return true;
}

bool TestPageHost::ReopenDatabases() {
    // The count rises even when reopening fails; CreateTable is not run again.
    ++m_nReopens;
    m_bReady = m_pApp->OpenDatabase(&m_strError);
    return m_bReady;
}
