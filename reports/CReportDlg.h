#pragma once

#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>

#include "CSaleBill.h"
#include "ITabPage.h"

class CDateRangeDlg;
class CFundDetailDlg;
class CFundStatDlg;
class CSalesRankDlg;
class CImageTextBtn;
class CSkinBtn;
class CSkinStatic;
class CSuggestListDlg;
class QTimer;

// The page of the tab 报表: three tabs (资金统计, 商品进出统计, 销售排行榜), the filter bar
// of the current tab, a header with the totals, and the views under it. The fund statistics
// slide aside for the entries of one day or month. With no entry in the book at all the page
// shows a hint and a button that leads to the income page instead.
class CReportDlg : public QWidget, public ITabPage {
    Q_OBJECT
public:
    // The lists of the filter bar, numbered as their replies are told apart.
    enum ListType {
        ListPeriod = 21,
        ListView = 22,
        ListInOut = 23,
        ListProject = 24,
        ListSeries = 25
    };
    // Popups, by the number HidePopups keeps (0 keeps none).
    enum Popup {
        PopupNone = 0,
        PopupView = 1,
        PopupYear = 2,
        PopupMonth = 3,
        PopupPeriod = 4,
        PopupInOut = 5,
        PopupProject = 6,
        PopupSeries = 7,
        PopupRankRange = 8,
        PopupStockRange = 9
    };
    // The steps of the slide, in sixtieths of the width.
    static constexpr int kSlideSteps[4] = {30, 15, 10, 5};
    static constexpr int kSlideStepMs = 30;

    explicit CReportDlg(QWidget* parent = nullptr);
    ~CReportDlg() override;

    // The main window shows the page again: the current view reloads, so entries recorded
    // meanwhile appear.
    void OnDataChanged();
    // Closes every popup of the page (the main window calls it on a press anywhere).
    void OnHidePopups() { HidePopups(PopupNone); }

    // The main window's calls: each showing and a reopened book reload the current view; a
    // press elsewhere in the window closes the page's popups.
    void OnPageShown(bool firstTime, const QString& featureCode) override;
    void ClosePopups() override { HidePopups(PopupNone); }
    void ReloadPage() override { OnDataChanged(); }
    void HidePopups(int keep);

    // The tabs.
    void OnButtonFundStat();
    void OnButtonStockStat();
    void OnButtonSalesRank();
    // A text chosen in one of the filter lists.
    void OnListSelected(int type, const QString& text);
    // The year or month list picked an item (its text is in the button).
    void OnYearMonthPicked();
    // A period chosen in a date-range popup: 1 ranking, 2 product; "first~last".
    void OnDateRange(int which, const QString& range);
    // Slides between a list and its details: 0 the fund details of a date, 1 back.
    void OnSlideView(int kind, const QString& text);

    CFundStatDlg* FundStatView() const { return m_pFundStatDlg; }
    CFundDetailDlg* FundDetailView() const { return m_pFundDetailDlg; }
    CSkinBtn* TabButton(int tab) const;
    CSkinBtn* FilterButton(int id) const;
    CImageTextBtn* RecordButton() const { return m_pBtnRecord; }
    CSkinStatic* EmptyText() const { return m_pEmptyText; }
    CSuggestListDlg* List(int popup) const;
    CDateRangeDlg* RangePopup(int which) const;
    bool IsSliding() const { return m_nSlideStep >= 0; }
    int PageState() const { return m_nPageState; }
    int CurrentTab() const { return m_nCurTab; }
    bool FundListShown() const { return m_bFundListShown != 0; }
    QRect HeaderRect() const;
    // The header's texts as they are painted: "收入总计 12.50元" ...
    QStringList HeaderTexts() const;

    QString m_strView;
    QString m_strPeriod;
    QString m_strInOut;
    QString m_strYear;
    QString m_strMonth;
    QString m_strProject;
    QString m_strRankFrom, m_strRankTo;
    QString m_strStockFrom, m_strStockTo;
    QString m_strRankSeries = QStringLiteral("销售额");
    // The ranking view once its tab was first selected, else null.
    CSalesRankDlg* SalesRankView() const;

signals:
    // A slide has put both views of the pair at their final place and loaded them.
    void SlideFinished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The product and ranking views join the page when their tabs are first selected.
    virtual void CreateStockViews();
    virtual void CreateSalesRankView();
    // The ranking view loads with the page's filters: view, period and series.
    void QueryRank();
    QPointer<QWidget> m_pStockStatDlg;
    QPointer<QWidget> m_pStockDetailDlg;
    QPointer<QWidget> m_pSalesRankDlg;

private:
    void InitSkins();
    void InitFilterLists();
    void ReadFilterTexts();
    void SetTabImages(int selected);
    void ShowFilterControls(int tab);
    void ShowViews();
    void ShowEmptyState();
    void LayoutControls();
    void QueryFund();
    void PutFundListBack();
    void AnimateSlide(int direction, int pair, std::function<void()> then);
    void SlideStep();
    void OpenStringList(int popup, int type, CSkinBtn* button, const QStringList& items,
                        const QString& current);
    void OpenProjectList();
    void OpenDateRange(int which);
    void RepaintHeader();
    QString GetProjectListDate() const;
    static QString TwoDigitMonth(const QString& buttonText);
    bool IsOwnButton(QObject* object) const;
    bool InsideOwnPopup(QObject* object) const;

    CFundStatDlg* m_pFundStatDlg = nullptr;
    CFundDetailDlg* m_pFundDetailDlg = nullptr;
    CSkinBtn* m_pTabs[3] = {};
    CSkinBtn* m_pBtnLabel = nullptr;
    CSkinBtn* m_pBtnView = nullptr;
    CSkinBtn* m_pBtnPeriod = nullptr;
    CSkinBtn* m_pBtnYear = nullptr;
    CSkinBtn* m_pBtnMonth = nullptr;
    CSkinBtn* m_pBtnInOut = nullptr;
    CSkinBtn* m_pBtnProject = nullptr;
    CSkinBtn* m_pBtnStockPeriod = nullptr;
    CSkinBtn* m_pBtnRankPeriod = nullptr;
    CSkinBtn* m_pBtnRankSeries = nullptr;
    CSkinBtn* m_pEmptyPicture = nullptr;
    CSkinStatic* m_pEmptyText = nullptr;
    CImageTextBtn* m_pBtnRecord = nullptr;
    // Lists by popup number (view, year, month, period, income/expense, project, series).
    CSuggestListDlg* m_pLists[8] = {};
    CDateRangeDlg* m_pRankRangeDlg = nullptr;
    CDateRangeDlg* m_pStockRangeDlg = nullptr;
    QPixmap m_hTitleBitmap;
    QPixmap m_hFilterBarBitmap;
    CSaleBill m_saleBill;

    int m_nCurTab = 0;
    int m_nPageState = 0;
    int m_bFundListShown = 1;
    int m_bStockListShown = 1;
    QRect m_rcFundStat, m_rcFundDetail, m_rcStockStat, m_rcStockDetail;
    int m_nLastCountDecimal = 6;
    int m_nLastPriceDecimal = 6;
    bool m_bShownOnce = false;
    int m_nPaintedLook = -1;  // tab and page state the page was last painted for

    // The slide in progress: its step (-1 none), direction, pair and what follows it.
    QTimer* m_pSlideTimer = nullptr;
    int m_nSlideStep = -1;
    int m_nSlideDirection = 0;
    int m_nSlidePair = 0;
    QRect m_rcSlideList, m_rcSlideDetail;
    std::function<void()> m_afterSlide;
};
