#pragma once

#include <QRect>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>

#include "ITabPage.h"

// The page of the "设置" tab: a painted list of six tasks on the left, a title band ("设置-%s"
// or for two seconds a status text a page reports) and, right of the list, the page of the
// current task, made the first time it is chosen and afterwards only hidden and shown.
class CSetCenterDlg : public QWidget, public ITabPage {
    Q_OBJECT
public:
    enum Task { TaskAccount, TaskBackup, TaskClearData, TaskOtherSet, TaskCustomers, TaskProducts };
    static constexpr int kTaskCount = 6;
    static constexpr int kBandHeight = 40;
    static constexpr int kListWidth = 170;

    // Makes the page of a task as a child of the centre. The product and customer pages are
    // built in; the others plug in here, and a task without a maker shows nothing.
    using PageMaker = std::function<QWidget*(QWidget* parent)>;
    static void SetPageMaker(int task, PageMaker maker);

    explicit CSetCenterDlg(QWidget* parent = nullptr);
    ~CSetCenterDlg() override;

    // ITabPage: each showing of the tab refreshes the pages (and shows the first-use tip while
    // it is not acknowledged); a click elsewhere closes the pages' popups.
    void OnPageShown(bool firstTime, const QString& featureCode) override;
    void ClosePopups() override;
    void ReloadPage() override;

    // Shows the page of the current task (made on first use), refreshed.
    void ShowPage();
    // Refreshes every page made so far, then the first-use tip while it is not acknowledged.
    void RefreshPages();
    void ShowFirstUseTip();
    // A status text in the title band for two ticks of a second.
    void ShowStatus(const QString& text);
    // The same as a click on task i of the list.
    void SelectTask(int task);

    int CurrentTask() const { return m_nCurrent; }
    QWidget* Page(int task) const;
    QWidget* ShownPage() const { return m_pShown; }
    QString TaskName(int task) const;
    QRect TaskRect(int task) const;
    QRect PageRect() const;
    QString StatusText() const { return m_nStatus > 0 ? m_strStatus : QString(); }
    QString TitleText() const;
    bool TipPending() const { return m_bTipPending; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    int TaskAt(const QPoint& pt) const;
    void OnStatusTick();
    // One refresh per showing, however many ways the showing was told.
    void ScheduleRefresh();
    bool m_bRefreshPending = false;

    QStringList m_arrNames;
    std::array<QWidget*, kTaskCount> m_pages{};
    QWidget* m_pShown = nullptr;
    int m_nCurrent = 0;
    int m_nPressed = -1;
    int m_nHover = -1;
    int m_nStatus = 0;
    QString m_strStatus;
    bool m_bTipPending = true;
    bool m_bFirstShow = true;
    QTimer m_statusTimer;
};
