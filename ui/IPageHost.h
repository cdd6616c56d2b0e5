#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "IMainWindowHost.h"
#include "IUsageHost.h"

class CppSQLite3DB;

// What a page needs of the main window: the two open databases, the decimal places, the shared
// fonts and the shade (IMainWindowHost), the busy flag of the usage database (IUsageHost), the
// picker registry, first-use guidance, the tab commands, the restart and the closing and
// reopening of the databases around a backup or a restore. The main window implements it and
// registers itself once with SetPageHost(); a page can run alone under a small test host.
class IPageHost : public IMainWindowHost, public IUsageHost {
public:
    // The tabs of the main window.
    enum PageTab { TabIncome, TabPayout, TabReport, TabSettings };

    ~IPageHost() override = default;

    // data.info; every query and transaction of the pages runs on it. Open again after every
    // ReopenDatabases() that returned true.
    virtual CppSQLite3DB& BusinessDatabase() = 0;
    // web.info (the feature-use counters); also IUsageHost's.
    CppSQLite3DB& UsageDatabase() override = 0;

    // Decimal places of prices, quantities and money (money is always 2).
    virtual int PriceDecimal() const = 0;
    virtual int CountDecimal() const = 0;
    virtual int MoneyDecimal() const { return 2; }
    // Rereads the price and quantity places from the settings of the business database.
    virtual void LoadDecimalSettings() = 0;

    // The expanded or collapsed state ("展开" / "收起") of the product-detail grid of the income
    // page (income true) or the expense page, kept by those pages and stored at exit.
    virtual QString DetailState(bool income) const = 0;
    virtual void SetDetailState(bool income, const QString& state) = 0;

    // The open base-data pickers: each adds itself when made and removes itself when it goes.
    // HidePickers hides every one still alive (on a change of tab, or when a grid loses focus)
    // and forgets those that are gone.
    virtual void AddPicker(QWidget* picker);
    virtual void RemovePicker(QWidget* picker);
    virtual void HidePickers();
    int PickerCount() const;

    // First-use guidance, by step: 0 and 1 after the first saved income or expense entry (the
    // next bubble, shown later from the event loop), 3 selects the income tab, 4 shows the hint
    // about clearing data, 5 marks and runs a restart.
    virtual void GuideTip(int step) = 0;

    // The tab commands: selecting a tab makes its page on first use; opening adds the tab when
    // it is closed (only the settings tab can be) and selects it; closing removes a closable tab.
    virtual void SelectTab(PageTab tab) = 0;
    virtual void OpenTab(PageTab tab) = 0;
    virtual void CloseTab(PageTab tab) = 0;
    // The page of the current tab, or null.
    virtual QWidget* CurrentPage() const = 0;

    // Hides the main window, closes both databases and starts the program again; the caller
    // writes the restart mark first.
    virtual void Restart() = 0;

    // Closes both databases (a backup copies or a restore replaces the files) and opens them
    // again on the same paths. false when a database could not be closed or opened; the reason
    // is logged and the pages must not use the databases until a reopen succeeds.
    virtual bool CloseDatabases() = 0;
    virtual bool ReopenDatabases() = 0;
    // Whether data.info is still the file the book's connection has open, asked before the
    // file itself is written (a restore). When it is not (a file put in its place while the
    // program runs), the book is taken for replaced from now on: the owner is told and the run
    // ends, and the caller writes nothing to data.info or beside it.
    virtual bool CheckBookInPlace() = 0;

protected:
    // The price and quantity places stored in the settings "PriceDecimalDot" and
    // "CountDecimalDot": 2 when a value is empty, 0 when it is no number.
    static void ReadDecimalSettings(CppSQLite3DB& db, int& price, int& count);

private:
    QList<QPointer<QWidget>> m_arrPickers;
};

// Registers the page host for the run (null when it goes); not owned. It is also the host of
// the skinned dialogs (MainWindowHost()) and of the feature-use recording (GetUsageHost()).
void SetPageHost(IPageHost* host);
IPageHost* PageHost();
