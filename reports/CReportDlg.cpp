/*
 * Drives a report page with three tabs: fund statistics, product in/out, and a sales ranking.
 * Filter buttons open popup lists or date-range dialogs, and each pick is stored in the m_str*
 * filter strings, which are then passed to the current view's query. The fund views exist from
 * construction, while the product and ranking views are created on the first click of their tab.
 * The fund query's result state sets m_nPageState, and LayoutControls uses it to choose between
 * the empty hint and the views and to place every control. List/detail pairs slide sideways on a
 * single-shot timer, paintEvent draws the header totals, and an application-wide event filter
 * closes popups on presses and handles Enter and Esc.
 */
#include "CReportDlg.h"

#include <QApplication>
#include <QDate>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>

#include "CClock.h"
#include "CDateRangeDlg.h"
#include "CFundDetailDlg.h"
#include "CFundStatDlg.h"
#include "CIdNameItem.h"
#include "CImageTextBtn.h"
#include "CSalesRankDlg.h"
#include "CSkinBtn.h"
#include "CSkinDraw.h"
#include "CSkinStatic.h"
#include "CStockDetailDlg.h"
#include "CStockStatDlg.h"
#include "CSuggestListDlg.h"
#include "IPageHost.h"
#include "RecordFuncUse.h"

namespace {

// Page colours: the background, the frame lines, caption text, and the header amounts for income,
// payout and a negative balance.
const QColor kPageBack(250, 250, 250);
const QColor kLine(178, 178, 178);
const QColor kCaption(80, 80, 80);
const QColor kIncome(102, 149, 5);
const QColor kPayout(28, 96, 212);
const QColor kNegative(203, 0, 0);

// Casts a stored view to its class and gives null when the pointer is null or holds another class,
// so every caller tests the result before using it.
CStockStatDlg* StockStat(QWidget* w) { return qobject_cast<CStockStatDlg*>(w); }
CStockDetailDlg* StockDetail(QWidget* w) { return qobject_cast<CStockDetailDlg*>(w); }

// Turns a backslash-separated path relative to the program's folder into a full path through
// CSkinDraw::ProgramPath.
QString Skin(const char* relative) { return CSkinDraw::ProgramPath(QString::fromUtf8(relative)); }

// Text with its top edge at y, drawn at its baseline: laying it out in a box cost more than
// the fund query whose totals it shows.
void TextAt(QPainter& p, int x, int y, const QString& text) {
    // Adding the ascent of the current font moves the baseline down so the glyph tops land on y;
    // the font must already be set on the painter.
    p.drawText(QPoint(x, y + p.fontMetrics().ascent()), text);
}

// Widths of the header texts, summed from the advances of their characters, which are kept:
// measuring Chinese text in these fonts goes through the font fallback each time and cost more
// than the query whose totals are shown.
int CachedWidth(const QFont& font, const QString& text) {
    // Static, so it is shared by every call and kept for the program's life; it grows by one entry
    // for each new font and character pair and is never cleared. The width is a sum of
    // single-character advances, so it leaves out any kerning between neighbouring characters.
    static QHash<QString, int> advances;
    // The separator keeps the font key apart from the character that follows it in each hash key.
    const QString key = font.key() + QLatin1Char('|');
    int width = 0;
    for (const QChar c : text) {
        // On a miss the advance is measured once and inserted; insert returns an iterator to the
        // new entry, so the sum at the end of the loop reads through it either way.
        auto it = advances.constFind(key + c);
        if (it == advances.constEnd())
            it = advances.insert(key + c, QFontMetrics(font).horizontalAdvance(c));
        width += *it;
    }
    return width;
}

// Measures the whole string on every call, with no cache; the ranking header and the filter-button
// widths are measured this way.
[[maybe_unused]] int TextWidth(const QFont& font, const QString& text) {
    return QFontMetrics(font).horizontalAdvance(text);
}

// The ranking's header: "销售额" with the amounts and "销售量" with the quantities of its
// "amounts~quantities" totals; nothing when the totals are not two pieces.
QStringList RankHeaderTexts(const QString& totals) {
    // For example, "1200.00~35" gives four texts, while an empty string gives one piece and so an
    // empty list. Any pieces after the second are ignored.
    const QStringList pieces = totals.split(QLatin1Char('~'));
    if (pieces.size() < 2) return {};
    return {QStringLiteral("销售额"), pieces.at(0), QStringLiteral("销售量"), pieces.at(1)};
}

// The ranking's header centred on x, each caption followed by its figure as measured in the
// fonts they are drawn in, so that long totals never run into the next caption.
void PaintRankTotals(QPainter& p, const QString& totals, int centre, int y) {
    const QStringList texts = RankHeaderTexts(totals);
    // Without both totals nothing is drawn, so the header stays blank.
    if (texts.size() < 4) return;
    const QFont caption = HostFont(IMainWindowHost::FontSong14Bold);
    const QFont amount = HostFont(IMainWindowHost::FontTahoma16Bold);
    // kAfterCaption separates a caption from its figure; kGap separates the two groups.
    constexpr int kAfterCaption = 8, kGap = 20;
    const QColor colours[] = {QColor(102, 149, 5), QColor(28, 96, 212)};
    // The total starts at -kGap so that no gap is counted after the last group. For example,
    // captions 42 wide and figures 60 and 30 wide give -20 + (42+8+60+20) + (42+8+30+20) = 210,
    // and the line starts at centre - 105.
    int total = -kGap;
    for (int i = 0; i < 4; i += 2)
        total += TextWidth(caption, texts.at(i)) + kAfterCaption +
                 TextWidth(amount, texts.at(i + 1)) + kGap;
    int x = centre - total / 2;
    for (int i = 0; i < 4; i += 2) {
        p.setFont(caption);
        p.setPen(QColor(80, 80, 80));
        TextAt(p, x, y, texts.at(i));
        x += TextWidth(caption, texts.at(i)) + kAfterCaption;
        p.setFont(amount);
        p.setPen(colours[i / 2]);
        TextAt(p, x, y, texts.at(i + 1));
        x += TextWidth(amount, texts.at(i + 1)) + kGap;
    }
}

// Right and bottom are exclusive, but QRect's two-point constructor includes both corners, hence
// the -1. For example, Place(w, 10, 45, 80, 69) gives a 70×24 rectangle. Null widgets are skipped.
void Place(QWidget* w, int left, int top, int right, int bottom) {
    if (w) w->setGeometry(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
}

// The width a filter button needs to show its caption whole: the caption measured in the font
// it is painted in, plus the room the button keeps beside it (the indent and the arrow).
int WholeCaptionWidth(const CSkinBtn* button) {
    // This is the room outside the button's text rectangle, clamped at zero so that a text
    // rectangle wider than the button adds nothing.
    const int beside = std::max(0, button->width() - button->TextRect().width());
    return TextWidth(button->TextFont(), button->text()) + beside;
}

}  // namespace

// The page is marked opaque because paintEvent fills its whole rectangle. The host's decimal
// settings are remembered here so that OnDataChanged can tell when they change.
CReportDlg::CReportDlg(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (PageHost()) {
        m_nLastCountDecimal = PageHost()->CountDecimal();
        m_nLastPriceDecimal = PageHost()->PriceDecimal();
    }
    const char* tabs[] = {"资金统计", "商品进出统计", "销售排行榜"};
    // Tab i calls the slot for tab i; the tab numbers 0, 1 and 2 are the values m_nCurTab takes.
    for (int i = 0; i < 3; ++i) m_pTabs[i] = new CSkinBtn(QString::fromUtf8(tabs[i]), this);
    connect(m_pTabs[0], &QPushButton::clicked, this, &CReportDlg::OnButtonFundStat);
    connect(m_pTabs[1], &QPushButton::clicked, this, &CReportDlg::OnButtonStockStat);
    connect(m_pTabs[2], &QPushButton::clicked, this, &CReportDlg::OnButtonSalesRank);

    // The captions given here are also the starting filter values, because ReadFilterTexts copies
    // them into the m_str* strings.
    m_pBtnLabel = new CSkinBtn(QStringLiteral("查询条件："), this);
    m_pBtnView = new CSkinBtn(QStringLiteral("图形"), this);
    m_pBtnPeriod = new CSkinBtn(QStringLiteral("按日"), this);
    m_pBtnYear = new CSkinBtn(QStringLiteral("年"), this);
    m_pBtnMonth = new CSkinBtn(QStringLiteral("月"), this);
    m_pBtnInOut = new CSkinBtn(QStringLiteral("收入"), this);
    m_pBtnProject = new CSkinBtn(QStringLiteral("全部收入"), this);
    m_pBtnStockPeriod = new CSkinBtn(this);
    m_pBtnRankPeriod = new CSkinBtn(this);
    m_pBtnRankSeries = new CSkinBtn(QStringLiteral("销售额"), this);
    m_pEmptyPicture = new CSkinBtn(this);
    m_pEmptyText = new CSkinStatic(QStringLiteral("报表还是空的，马上记一笔再来看看～"), this);
    m_pEmptyText->setFont(HostFont(IMainWindowHost::FontSong14));
    m_pBtnRecord = new CImageTextBtn(QStringLiteral("记一笔"), this);
    // The empty-state hint stays hidden until a fund query reports page state 1.
    for (QWidget* w : std::initializer_list<QWidget*>{m_pEmptyPicture, m_pEmptyText, m_pBtnRecord})
        w->hide();

    // Each button of fixed choices opens its list with those choices and preselects the current
    // filter text.
    connect(m_pBtnView, &QPushButton::clicked, this, [this] {
        OpenStringList(PopupView, ListView, m_pBtnView, {QStringLiteral("图形"), "表格"},
                       m_strView);
    });
    connect(m_pBtnPeriod, &QPushButton::clicked, this, [this] {
        OpenStringList(PopupPeriod, ListPeriod, m_pBtnPeriod, {QStringLiteral("按日"), "按月"},
                       m_strPeriod);
    });
    connect(m_pBtnInOut, &QPushButton::clicked, this, [this] {
        OpenStringList(PopupInOut, ListInOut, m_pBtnInOut, {QStringLiteral("收入"), "支出"},
                       m_strInOut);
    });
    connect(m_pBtnRankSeries, &QPushButton::clicked, this, [this] {
        OpenStringList(PopupSeries, ListSeries, m_pBtnRankSeries,
                       {QStringLiteral("销售量"), "销售额"}, m_strRankSeries);
    });
    connect(m_pBtnProject, &QPushButton::clicked, this, &CReportDlg::OpenProjectList);
    // The year and month lists keep the items InitFilterLists gave them; HidePopups leaves this
    // list open and closes every other popup.
    connect(m_pBtnYear, &QPushButton::clicked, this, [this] {
        HidePopups(PopupYear);
        m_pLists[PopupYear]->ShowUnder(m_pBtnYear, 1);
    });
    connect(m_pBtnMonth, &QPushButton::clicked, this, [this] {
        HidePopups(PopupMonth);
        m_pLists[PopupMonth]->ShowUnder(m_pBtnMonth, 1);
    });
    // 1 stands for the ranking range and 2 for the product range; RangePopup and OnDateRange use
    // the same numbers.
    connect(m_pBtnRankPeriod, &QPushButton::clicked, this, [this] { OpenDateRange(1); });
    connect(m_pBtnStockPeriod, &QPushButton::clicked, this, [this] { OpenDateRange(2); });
    connect(m_pBtnRecord, &QPushButton::clicked, this, [] {
        if (PageHost()) PageHost()->GuideTip(3);
    });

    // Only the fund views are created here. The product and ranking views start out null, which is
    // why the code that uses them tests for null first.
    m_pFundStatDlg = new CFundStatDlg(this);
    m_pFundDetailDlg = new CFundDetailDlg(this);
    m_pFundStatDlg->hide();
    m_pFundDetailDlg->hide();
    connect(m_pFundStatDlg, &CFundStatDlg::SlideRequested, this, &CReportDlg::OnSlideView);
    // The repaint it asks for waits for the event loop, so the loads come before the header
    // is painted; a queued call would only ask again after the first painting.
    connect(m_pFundStatDlg, &CFundStatDlg::HeaderChanged, this, &CReportDlg::RepaintHeader);
    // Going back from the fund details is the slide of kind 1, which also reloads the fund table
    // once the list is back in view.
    connect(m_pFundDetailDlg, &CFundDetailDlg::BackRequested, this,
            [this] { OnSlideView(1, QString()); });

    // The timer is single-shot and SlideStep restarts it after each step, so steps never overlap
    // and stop() is enough to cut a slide short.
    m_pSlideTimer = new QTimer(this);
    m_pSlideTimer->setSingleShot(true);
    m_pSlideTimer->setInterval(kSlideStepMs);
    connect(m_pSlideTimer, &QTimer::timeout, this, &CReportDlg::SlideStep);

    // The order matters. The buttons must exist before their skins are set, and InitFilterLists
    // writes the year and month captions before ReadFilterTexts reads them. Filters and tabs then
    // stay hidden until data is known.
    InitSkins();
    InitFilterLists();
    ReadFilterTexts();
    ShowFilterControls(-1);
    for (CSkinBtn* tab : m_pTabs) tab->hide();
    // Installed on the application so that presses and keys anywhere, including in popup windows,
    // reach eventFilter; the destructor removes it.
    qApp->installEventFilter(this);
}

// The filter is removed first so that no event reaches a page that is being torn down. Deleting a
// null range dialog does nothing.
CReportDlg::~CReportDlg() {
    qApp->removeEventFilter(this);
    delete m_pRankRangeDlg;
    delete m_pStockRangeDlg;
}

CSkinBtn* CReportDlg::TabButton(int tab) const {
    // Returns null for any tab outside 0..2.
    return tab >= 0 && tab < 3 ? m_pTabs[tab] : nullptr;
}

CSkinBtn* CReportDlg::FilterButton(int id) const {
    // Maps a control id to its filter button and returns null for any other id; InitSkins walks
    // these ids to style the buttons.
    switch (id) {
        case 1580:
            return m_pBtnLabel;
        case 1582:
            return m_pBtnView;
        case 1583:
            return m_pBtnPeriod;
        case 1584:
            return m_pBtnYear;
        case 1585:
            return m_pBtnMonth;
        case 1586:
            return m_pBtnInOut;
        case 1588:
            return m_pBtnProject;
        case 1852:
            return m_pBtnRankPeriod;
        case 1853:
            return m_pBtnRankSeries;
        case 1854:
            return m_pBtnStockPeriod;
        default:
            return nullptr;
    }
}

CSuggestListDlg* CReportDlg::List(int popup) const {
    // m_pLists is indexed by popup number, and only 1..7 hold lists here.
    return popup >= 1 && popup <= 7 ? m_pLists[popup] : nullptr;
}

CDateRangeDlg* CReportDlg::RangePopup(int which) const {
    return which == 1 ? m_pRankRangeDlg : which == 2 ? m_pStockRangeDlg : nullptr;
}

void CReportDlg::InitSkins() {
    // The title and filter-bar images are drawn by paintEvent only when they loaded, because it
    // tests them for null.
    m_hTitleBitmap = CSkinDraw::LoadImageBitmap(Skin("\\picfile\\childtitle.bmp"));
    SetTabImages(1);
    m_hFilterBarBitmap = CSkinDraw::LoadImageBitmap(Skin("\\picfile\\Button\\Btn_sel_normal.bmp"));
    const QString picture = Skin("\\picfile\\SourceFile\\mainTittle.bmp");
    m_pEmptyPicture->SetBitmaps(picture, picture, picture, picture);
    m_pEmptyPicture->SetCursor(nullptr);
    // Every filter button except the label gets the same normal, hover and pressed images plus the
    // caption colour.
    for (int id : {1582, 1583, 1584, 1585, 1586, 1588, 1852, 1853, 1854}) {
        CSkinBtn* b = FilterButton(id);
        b->SetBitmaps(Skin("\\picfile\\Button\\Btn_sel_normal.bmp"),
                      Skin("\\picfile\\Button\\Btn_sel_on.bmp"),
                      Skin("\\picfile\\Button\\Btn_sel_down.bmp"),
                      Skin("\\picfile\\Button\\Btn_sel_normal.bmp"));
        b->SetTextColors(kCaption, kCaption);
        b->SetReportStyle(700, 1);
    }
    // The label looks like the others but has no cursor and no keyboard focus, so Enter never
    // lands on it.
    m_pBtnLabel->SetTextColors(kCaption, kCaption);
    m_pBtnLabel->SetFontStyle(700, 0);
    m_pBtnLabel->SetCursor(nullptr);
    m_pBtnLabel->setFocusPolicy(Qt::NoFocus);
}

// selected counts from 1, so SetTabImages(2) marks the middle tab. The selected tab shows its
// "down" image in every state, while the others get "normal" and "on" only.
void CReportDlg::SetTabImages(int selected) {
    const char* parts[] = {"left", "center", "right"};
    for (int i = 0; i < 3; ++i) {
        CSkinBtn* tab = m_pTabs[i];
        // For example, the left tab in the selected state loads
        // "\picfile\Button\Btn_report_left_down.bmp".
        const QString base = QStringLiteral("\\picfile\\Button\\Btn_report_%1_").arg(parts[i]);
        const auto path = [&](const char* state) {
            return CSkinDraw::ProgramPath(base + QLatin1String(state) + QStringLiteral(".bmp"));
        };
        if (i == selected - 1) {
            tab->SetTextColors(QColor(250, 250, 250), QColor(250, 250, 250));
            tab->SetFontStyle(700, 0);
            tab->SetBitmaps(path("down"), path("down"), path("down"), path("normal"));
        } else {
            tab->SetTextColors(QColor(50, 50, 50), QColor(50, 50, 50));
            tab->SetFontStyle(0, 0);
            tab->SetBitmaps(path("normal"), path("on"), QString(), QString());
        }
        tab->update();
    }
}

void CReportDlg::InitFilterLists() {
    const QDate today = CClock::Today();
    m_pBtnYear->setText(QStringLiteral("%1年").arg(today.year()));
    // Lists are made for every popup number from PopupView to PopupSeries; HidePopups and
    // eventFilter walk the same range.
    for (int popup = PopupView; popup <= PopupSeries; ++popup) {
        m_pLists[popup] = new CSuggestListDlg(this);
        m_pLists[popup]->hide();
    }
    std::vector<CIdNameItem> years;
    int selected = 0;
    // That is 151 years. The preselected row is the one whose text equals the button caption, and
    // it stays row 0 when the current year is outside the range.
    for (int y = 1900; y <= 2050; ++y) {
        years.emplace_back(y, QStringLiteral("%1年").arg(y));
        if (years.back().m_strName == m_pBtnYear->text()) selected = int(years.size()) - 1;
    }
    m_pLists[PopupYear]->SetItems(years, selected);
    m_pLists[PopupYear]->ShowUnder(m_pBtnYear, 0);
    m_pBtnMonth->setText(QStringLiteral("%1月").arg(today.month()));
    std::vector<CIdNameItem> months;
    // Month ids run 1..12; the current month's row is preselected as month - 1.
    for (int m = 1; m <= 12; ++m) months.emplace_back(m, QStringLiteral("%1月").arg(m));
    m_pLists[PopupMonth]->SetItems(months, today.month() - 1);
    m_pLists[PopupMonth]->ShowUnder(m_pBtnMonth, 0);
    // Both lists report to one slot, which reads the year and month from the button captions
    // rather than from the lists.
    connect(m_pLists[PopupYear], &CSuggestListDlg::ItemPicked, this,
            &CReportDlg::OnYearMonthPicked);
    connect(m_pLists[PopupMonth], &CSuggestListDlg::ItemPicked, this,
            &CReportDlg::OnYearMonthPicked);
    // Pairs each popup with the list type that OnListSelected switches on.
    const struct {
        int popup, type;
    } replies[] = {{PopupView, ListView},
                   {PopupPeriod, ListPeriod},
                   {PopupInOut, ListInOut},
                   {PopupProject, ListProject},
                   {PopupSeries, ListSeries}};
    for (const auto& reply : replies) {
        const int type = reply.type;
        CSuggestListDlg* list = m_pLists[reply.popup];
        // The picked text is the name of the list's current row; a row outside the items gives an
        // empty text. The list is hidden before OnListSelected runs, because that method may start
        // a query.
        connect(list, &CSuggestListDlg::ItemPicked, this, [this, list, type](QWidget*) {
            const int row = list->GetCurrent();
            const auto& items = list->GetItems();
            const QString text =
                row >= 0 && row < int(items.size()) ? items[size_t(row)].m_strName : QString();
            list->hide();
            OnListSelected(type, text);
        });
    }
    // Both ranges start at the first of the current month, with the month padded to two digits
    // (month 3 gives "03"), and end today.
    m_strRankFrom = m_strStockFrom =
        QStringLiteral("%1-%2-01").arg(today.year()).arg(today.month(), 2, 10, QLatin1Char('0'));
    m_strRankTo = m_strStockTo = today.toString(QStringLiteral("yyyy-MM-dd"));
    const QString period = QStringLiteral("%1 至 %2").arg(m_strRankFrom, m_strRankTo);
    m_pBtnRankPeriod->setText(period);
    m_pBtnStockPeriod->setText(period);
}

// Month captions are a number followed by one character: "3月" has two characters and gives "03",
// while "12月" gives "12".
QString CReportDlg::TwoDigitMonth(const QString& text) {
    if (text.size() == 2) return QStringLiteral("0") + text.left(1);
    return text.left(2);
}

void CReportDlg::ReadFilterTexts() {
    m_strView = m_pBtnView->text();
    m_strPeriod = m_pBtnPeriod->text();
    m_strInOut = m_pBtnInOut->text();
    m_strProject = m_pBtnProject->text();
    // The year caption is "yyyy年", so its first four characters are the year.
    m_strYear = m_pBtnYear->text().left(4);
    m_strMonth = TwoDigitMonth(m_pBtnMonth->text());
}

void CReportDlg::ShowFilterControls(int tab) {
    // -1 hides every filter. Tab 0 shows the fund filters including the view button, tab 1 shows
    // only the product period, and tab 2 shows the view, series and ranking period.
    m_pBtnLabel->setVisible(tab >= 0);
    m_pBtnView->setVisible(tab == 0 || tab == 2);
    for (CSkinBtn* b : {m_pBtnPeriod, m_pBtnYear, m_pBtnMonth, m_pBtnInOut, m_pBtnProject})
        b->setVisible(tab == 0);
    m_pBtnStockPeriod->setVisible(tab == 1);
    m_pBtnRankPeriod->setVisible(tab == 2);
    m_pBtnRankSeries->setVisible(tab == 2);
}

// Both members of a pair are shown; the one placed a whole width to the side lies outside the
// page, and a child widget is clipped to its parent.
void CReportDlg::ShowViews() {
    m_pEmptyPicture->hide();
    m_pEmptyText->hide();
    m_pBtnRecord->hide();
    for (CSkinBtn* tab : m_pTabs) tab->show();
    ShowFilterControls(m_nCurTab);
    m_pFundStatDlg->setVisible(m_nCurTab == 0);
    m_pFundDetailDlg->setVisible(m_nCurTab == 0);
    if (m_pStockStatDlg) m_pStockStatDlg->setVisible(m_nCurTab == 1);
    if (m_pStockDetailDlg) m_pStockDetailDlg->setVisible(m_nCurTab == 1);
    if (m_pSalesRankDlg) m_pSalesRankDlg->setVisible(m_nCurTab == 2);
}

// Only the fund views are hidden here; the product and ranking views keep whatever visibility they
// had.
void CReportDlg::ShowEmptyState() {
    for (CSkinBtn* tab : m_pTabs) tab->hide();
    m_pFundStatDlg->hide();
    m_pFundDetailDlg->hide();
    ShowFilterControls(-1);
    m_pEmptyPicture->show();
    m_pEmptyText->show();
    m_pBtnRecord->show();
}

void CReportDlg::LayoutControls() {
    // State 0 hides tabs and filters but leaves the views' visibility as it was; state 1 shows the
    // empty hint; 2 or more shows the current tab's views.
    const int l = 0, t = 0, r = width(), b = height();
    const int W = r - l, H = b - t;
    if (m_nPageState == 0) {
        // Nothing known yet: no tabs, no filters, no views.
        for (CSkinBtn* tab : m_pTabs) tab->hide();
        ShowFilterControls(-1);
    } else if (m_nPageState == 1) {
        ShowEmptyState();
    } else {
        ShowViews();
    }
    // Centres a 281×111 block and raises it 50 pixels. For example, an 800×600 page gives x0 = 259
    // and y0 = 194.
    const int x0 = l + (W - 281) / 2, y0 = t + (H - 111) / 2 - 50;
    Place(m_pEmptyPicture, x0, y0, x0 + 89, y0 + 95);
    // The text reaches at least x0 + 300 and runs on to 10 pixels short of the right edge when the
    // page is wider.
    Place(m_pEmptyText, x0 + 99, y0 + 30, std::max(x0 + 300, r - 10), y0 + 50);
    Place(m_pBtnRecord, x0 + 119, y0 + 62, x0 + 199, y0 + 92);
    // The label and the buttons of fixed captions grow with their fonts: a font wider than the
    // one the bar was drawn for (a fully hinted synthetic bold adds a pixel to each character)
    // would otherwise cut them. The project button keeps its width and elides long names.
    const int labelRight = l + 10 + WholeCaptionWidth(m_pBtnLabel);
    Place(m_pBtnLabel, l + 10, t + 45, labelRight, t + 69);
    int x = labelRight;
    // A grown button keeps a few pixels between its caption and its arrow.
    constexpr int kBeforeArrow = 4;
    // The buttons sit in one row, each overlapping the one before by one pixel (x += w - 1), so
    // neighbours share a border. Every button but the project button widens to fit its caption.
    const auto next = [&](CSkinBtn* button, int w) {
        if (button != m_pBtnProject) w = std::max(w, WholeCaptionWidth(button) + kBeforeArrow);
        Place(button, x, t + 45, x + w, t + 69);
        x += w - 1;
    };
    // Tab 0 lays out six buttons and tab 1 one; any other tab gets the ranking row.
    if (m_nCurTab == 0) {
        for (CSkinBtn* button : {m_pBtnView, m_pBtnPeriod, m_pBtnYear, m_pBtnMonth, m_pBtnInOut})
            next(button, 70);
        next(m_pBtnProject, 120);
    } else if (m_nCurTab == 1) {
        next(m_pBtnStockPeriod, 220);
    } else {
        next(m_pBtnView, 70);
        next(m_pBtnRankSeries, 70);
        next(m_pBtnRankPeriod, 220);
    }
    // The ranking view has no pair and does not slide; it fills the page below the header.
    if (m_pSalesRankDlg) Place(m_pSalesRankDlg, l + 1, t + 105, r - 1, b - 1);
    // A list and its details take the same room inside the page's frame, the details a whole
    // width to the right of the list, so that neither covers the frame's right line.
    const auto pair = [&](int top, int listShown, QRect& list, QRect& detail) {
        const int s = listShown ? 0 : W;
        list = QRect(QPoint(l + 1 - s, top), QPoint(r - 1 - s - 1, b - 2));
        detail = list.translated(W, 0);
    };
    pair(t + 70, m_bStockListShown, m_rcStockStat, m_rcStockDetail);
    pair(t + 105, m_bFundListShown, m_rcFundStat, m_rcFundDetail);
    // While a slide runs, SlideStep owns the geometry, so only the rectangles are updated here;
    // the next layout after the slide puts the views in place.
    if (m_nSlideStep < 0) {
        m_pFundStatDlg->setGeometry(m_rcFundStat);
        m_pFundDetailDlg->setGeometry(m_rcFundDetail);
        if (m_pStockStatDlg) m_pStockStatDlg->setGeometry(m_rcStockStat);
        if (m_pStockDetailDlg) m_pStockDetailDlg->setGeometry(m_rcStockDetail);
    }
    // The three tabs are 90 pixels wide and touch edge to edge.
    Place(m_pTabs[0], l + 10, t + 8, l + 100, t + 33);
    Place(m_pTabs[1], l + 100, t + 8, l + 190, t + 33);
    Place(m_pTabs[2], l + 190, t + 8, l + 280, t + 33);
    // Moved controls repaint what they uncover; the page itself is painted again only when
    // its look changes (the empty hint or the views, another tab), not at every query.
    const int look = m_nCurTab * 2 + (m_nPageState >= 2 ? 1 : 0);
    if (look != m_nPaintedLook) {
        m_nPaintedLook = look;
        update();
    }
}

void CReportDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutControls();
}

void CReportDlg::OnPageShown(bool firstTime, const QString& featureCode) {
    // Both arguments are ignored; showing the page refreshes it as a data change does.
    Q_UNUSED(firstTime);
    Q_UNUSED(featureCode);
    OnDataChanged();
}

void CReportDlg::QueryFund() {
    m_pFundStatDlg->Query(m_strView, m_strPeriod, m_strYear, m_strMonth, m_strInOut, m_strProject);
    // The fund view's result state becomes the page state after every fund query, so the fund data
    // decides between the empty hint and the views.
    m_nPageState = m_pFundStatDlg->m_nResultState;
}

void CReportDlg::PutFundListBack() {
    // A running slide is cut short and its pending action dropped, so the details it was about to
    // load never load.
    if (IsSliding()) {
        m_pSlideTimer->stop();
        m_nSlideStep = -1;
        m_afterSlide = nullptr;
        m_bFundListShown = 0;
    }
    // A new query shows the list it loads, not the details of an older one.
    m_bFundListShown = 1;
    // Because the slide step is now -1, this layout puts both fund views back in place at once.
    LayoutControls();
}

void CReportDlg::OnButtonFundStat() {
    ShowFilterControls(0);
    m_nCurTab = 0;
    SetTabImages(1);
    // The state is cleared before the query, which then sets it from the fund view's result.
    m_nPageState = 0;
    QueryFund();
    RepaintHeader();
    LayoutControls();
    RecordFuncUse(QStringLiteral("2001"));
}

void CReportDlg::OnButtonStockStat() {
    ShowFilterControls(1);
    m_nCurTab = 1;
    // The product tab always counts as having views, so it never shows the empty hint.
    m_nPageState = 2;
    if (!m_pStockDetailDlg) {
        // Created on the first visit and laid out at once, so the views have their place before
        // the period is set on them.
        CreateStockViews();
        LayoutControls();
    }
    if (CStockStatDlg* stat = StockStat(m_pStockStatDlg))
        stat->SetPeriod(m_strStockFrom, m_strStockTo);
    SetTabImages(2);
    ShowViews();
    RepaintHeader();
    RecordFuncUse(QStringLiteral("2013"));
}

void CReportDlg::OnButtonSalesRank() {
    ShowFilterControls(2);
    m_nCurTab = 2;
    m_nPageState = 2;
    // The view must exist before QueryRank, which does nothing without it.
    if (!m_pSalesRankDlg) CreateSalesRankView();
    SetTabImages(3);
    QueryRank();
    LayoutControls();
    RepaintHeader();
    RecordFuncUse(QStringLiteral("2023"));
}

void CReportDlg::OnDataChanged() {
    // changed is true when the host's count or price decimals differ from those last seen; it
    // makes the product and ranking views refresh even when their tab is not shown.
    bool changed = false;
    if (PageHost()) {
        changed = PageHost()->CountDecimal() != m_nLastCountDecimal ||
                  PageHost()->PriceDecimal() != m_nLastPriceDecimal;
        m_nLastCountDecimal = PageHost()->CountDecimal();
        m_nLastPriceDecimal = PageHost()->PriceDecimal();
    }
    // Product views are not refreshed in the middle of a slide.
    if ((m_nCurTab == 1 || changed) && !IsSliding()) {
        // Entries recorded meanwhile show in the product views too.
        if (CStockStatDlg* stat = StockStat(m_pStockStatDlg)) stat->Refresh(changed ? 1 : 0);
        if (CStockDetailDlg* detail = StockDetail(m_pStockDetailDlg))
            detail->Refresh(changed ? 1 : 0);
    }
    // Tab 0 takes its state from the fund query. Other tabs, or a decimal change, then raise the
    // state to at least 2. For example, on tab 0 a query giving 1 shows the empty hint, unless the
    // decimals changed.
    m_nPageState = 0;
    if (m_nCurTab == 0) {
        QueryFund();
        // Details on view are loaded again too, with the totals of their row.
        if (!m_bFundListShown && !IsSliding() && !m_pFundDetailDlg->CurrentDate().isEmpty()) {
            m_pFundDetailDlg->LoadDetails(m_pFundDetailDlg->CurrentDate());
            m_pFundStatDlg->UseRowTotals(m_pFundDetailDlg->CurrentDate());
        }
    }
    if (m_nCurTab != 0 || changed) m_nPageState = std::max(m_nPageState, 2);
    // The ranking on view takes the entries recorded meanwhile, as the fund statistics do.
    if ((m_nCurTab == 2 || changed) && SalesRankView()) SalesRankView()->Refresh(1);
    LayoutControls();
    RepaintHeader();
}

void CReportDlg::OnListSelected(int type, const QString& text) {
    // Each type updates its filter only when the pick differs from the stored text. The list of
    // views also lays the page out again even when the pick is unchanged.
    bool changed = false;
    switch (type) {
        case ListPeriod:
            if (text != m_strPeriod) {
                m_pBtnPeriod->setText(text);
                m_strPeriod = text;
                // The month button is disabled while the period is "按月".
                m_pBtnMonth->setEnabled(text != QStringLiteral("按月"));
                changed = true;
            }
            break;
        case ListView:
            if (text != m_strView) {
                m_pBtnView->setText(text);
                m_strView = text;
                // The "表格" view disables the in/out and project buttons.
                const bool table = text == QStringLiteral("表格");
                m_pBtnInOut->setEnabled(!table);
                m_pBtnProject->setEnabled(!table);
                changed = true;
            }
            LayoutControls();
            break;
        case ListInOut:
            if (text != m_strInOut) {
                m_pBtnInOut->setText(text);
                m_strInOut = text;
                // Changing direction resets the project to the matching all-items entry.
                m_strProject = text == QStringLiteral("收入") ? QStringLiteral("全部收入")
                                                              : QStringLiteral("全部支出");
                m_pBtnProject->setText(m_strProject);
                changed = true;
            }
            break;
        case ListProject:
            if (text != m_strProject) {
                m_pBtnProject->setText(text);
                m_strProject = text;
                changed = true;
            }
            break;
        case ListSeries:
            if (text != m_strRankSeries) {
                m_pBtnRankSeries->setText(text);
                m_strRankSeries = text;
                changed = true;
            }
            break;
        default:
            return;
    }
    // A list writes its pick into the button; an unchanged pick leaves the old text there.
    m_pBtnView->setText(m_strView);
    m_pBtnPeriod->setText(m_strPeriod);
    m_pBtnInOut->setText(m_strInOut);
    m_pBtnProject->setText(m_strProject);
    m_pBtnRankSeries->setText(m_strRankSeries);
    // Only the fund and ranking tabs act on a changed pick; the fund tab first brings its list
    // back into view.
    if (changed && m_nCurTab == 0) {
        PutFundListBack();
        QueryFund();
        LayoutControls();
        RepaintHeader();
    }
    if (changed && m_nCurTab == 2) QueryRank();
}

void CReportDlg::OnYearMonthPicked() {
    // Both texts come from the button captions, where the list writes its pick.
    const QString year = m_pBtnYear->text().left(4);
    const QString month = TwoDigitMonth(m_pBtnMonth->text());
    m_pLists[PopupYear]->hide();
    m_pLists[PopupMonth]->hide();
    // A pick that leaves both year and month unchanged only closes the lists.
    if (month == m_strMonth && year == m_strYear) return;
    m_strYear = year;
    m_strMonth = month;
    if (m_nCurTab == 0) {
        PutFundListBack();
        QueryFund();
        LayoutControls();
        RepaintHeader();
    }
}

// Builds a date inside the chosen month, or inside the year when the period is "按月" (year Y gives
// "Y-05-05"); it is passed to the project query.
QString CReportDlg::GetProjectListDate() const {
    if (m_strPeriod == QStringLiteral("按月")) return QStringLiteral("%1-05-05").arg(m_strYear);
    return QStringLiteral("%1-%2-05").arg(m_strYear, m_strMonth);
}

// Row ids are the item indexes. The preselected row is the last item equal to current, or row 0
// when none is equal. HidePopups also deletes both range dialogs.
void CReportDlg::OpenStringList(int popup, int type, CSkinBtn* button, const QStringList& items,
                                const QString& current) {
    Q_UNUSED(type);
    HidePopups(popup);
    std::vector<CIdNameItem> rows;
    int selected = 0;
    for (int i = 0; i < items.size(); ++i) {
        rows.emplace_back(i, items.at(i));
        if (items.at(i) == current) selected = i;
    }
    m_pLists[popup]->SetItems(rows, selected);
    m_pLists[popup]->ShowUnder(button, 1);
}

void CReportDlg::OpenProjectList() {
    const bool income = m_strInOut == QStringLiteral("收入");
    // The list starts with the all-items entry for the current direction, followed by the project
    // names from the database, skipping empty names and repeats. When the query returns null, only
    // that entry is offered.
    QStringList items{income ? QStringLiteral("全部收入") : QStringLiteral("全部支出")};
    QString error;
    CppSQLite3Query q = m_saleBill.QueryProjectForCom(
        PageHost()->BusinessDatabase(), GetProjectListDate(), error,
        m_strPeriod == QStringLiteral("按日") ? 1 : 0, income ? 1 : 0);
    if (!q.isNull()) {
        for (; !q.eof(); q.nextRow()) {
            const QString name = q.fieldValue(0);
            if (!name.isEmpty() && !items.contains(name)) items << name;
        }
        q.finalize();
    }
    OpenStringList(PopupProject, ListProject, m_pBtnProject, items, m_strProject);
}

void CReportDlg::OpenDateRange(int which) {
    // HidePopups deletes the other range dialog but keeps this one.
    const int popup = which == 1 ? PopupRankRange : PopupStockRange;
    HidePopups(popup);
    // A reference to the member pointer, so a new dialog is stored where RangePopup and HidePopups
    // find it.
    CDateRangeDlg*& dlg = which == 1 ? m_pRankRangeDlg : m_pStockRangeDlg;
    // A dialog is created after each time HidePopups deletes it, and it takes the stored range
    // only when created.
    if (!dlg) {
        dlg = new CDateRangeDlg;
        dlg->Create(this);
        connect(dlg, &CDateRangeDlg::RangeTextChosen, this, &CReportDlg::OnDateRange);
        dlg->InitRange(which == 1 ? m_strRankFrom : m_strStockFrom,
                       which == 1 ? m_strRankTo : m_strStockTo);
    }
    dlg->ShowAt(which == 1 ? m_pBtnRankPeriod : m_pBtnStockPeriod, which, 0);
}

void CReportDlg::OnDateRange(int which, const QString& range) {
    // The range comes as "from~to"; anything with fewer than two pieces is ignored.
    const QStringList parts = range.split(QLatin1Char('~'));
    if (parts.size() < 2) return;
    QString from = parts.at(0), to = parts.at(1);
    // Both texts are "yyyy-MM-dd", so a later first date compares greater.
    if (from > to) std::swap(from, to);
    if (which == 1) {
        m_strRankFrom = from;
        m_strRankTo = to;
        m_pBtnRankPeriod->setText(QStringLiteral("%1 至 %2").arg(from, to));
        // The ranking requeries at once, while the product range is handed to the product views.
        QueryRank();
    } else if (which == 2) {
        m_strStockFrom = from;
        m_strStockTo = to;
        m_pBtnStockPeriod->setText(QStringLiteral("%1 至 %2").arg(from, to));
        if (CStockStatDlg* stat = StockStat(m_pStockStatDlg)) stat->SetPeriod(from, to);
        if (CStockDetailDlg* detail = StockDetail(m_pStockDetailDlg)) detail->SetPeriod(from, to);
    }
}

// keep names the one popup left open, and PopupNone closes all of them. Lists are only hidden and
// reused. Range dialogs are deleted with deleteLater, which waits for the event loop so that a
// dialog handling its own event is not destroyed under it.
void CReportDlg::HidePopups(int keep) {
    for (int popup = PopupView; popup <= PopupSeries; ++popup)
        if (m_pLists[popup] && popup != keep) m_pLists[popup]->hide();
    if (keep != PopupRankRange && m_pRankRangeDlg) {
        m_pRankRangeDlg->deleteLater();
        m_pRankRangeDlg = nullptr;
    }
    if (keep != PopupStockRange && m_pStockRangeDlg) {
        m_pStockRangeDlg->deleteLater();
        m_pStockRangeDlg = nullptr;
    }
}

// Kind 0 slides from the fund list to the details of date text, 1 slides back, 2 slides from the
// product list to the details of the request, and 3 slides back. Each action runs after its slide
// ends.
void CReportDlg::OnSlideView(int kind, const QString& text) {
    if (kind == 0) {
        const QString date = text;
        AnimateSlide(1, 0, [this, date] { m_pFundDetailDlg->LoadDetails(date); });
    } else if (kind == 1) {
        AnimateSlide(0, 0, [this] { m_pFundStatDlg->ReloadTable(); });
    } else if (kind == 2) {
        const QString request = text;
        AnimateSlide(1, 1, [this, request] {
            if (CStockDetailDlg* detail = StockDetail(m_pStockDetailDlg)) {
                detail->ShowProduct(request);
                detail->show();
            }
        });
        // This use is recorded even when AnimateSlide drops the request because a slide is already
        // running.
        RecordFuncUse(QStringLiteral("2017"));
    } else if (kind == 3) {
        AnimateSlide(0, 1, [this] {
            if (CStockStatDlg* stat = StockStat(m_pStockStatDlg)) {
                stat->Refresh(0);
                stat->show();
            }
        });
    }
}

void CReportDlg::CreateStockViews() {
    auto* stat = new CStockStatDlg(this);
    auto* detail = new CStockDetailDlg(this);
    stat->hide();
    detail->hide();
    m_pStockStatDlg = stat;
    m_pStockDetailDlg = detail;
    // The product views' requests go through the same slide path as the fund views, as kinds 2 and
    // 3.
    connect(stat, &CStockStatDlg::DetailsRequested, this,
            [this](const QString& request) { OnSlideView(2, request); });
    connect(detail, &CStockDetailDlg::BackRequested, this, [this] { OnSlideView(3, QString()); });
}

void CReportDlg::AnimateSlide(int direction, int pair, std::function<void()> then) {
    // A request made during a slide is dropped, and its action with it.
    if (IsSliding()) return;
    // Lays the page out first so the starting rectangles match the current size and which member
    // of the pair is shown.
    LayoutControls();
    m_nSlideDirection = direction;
    m_nSlidePair = pair;
    m_rcSlideList = pair == 0 ? m_rcFundStat : m_rcStockStat;
    m_rcSlideDetail = pair == 0 ? m_rcFundDetail : m_rcStockDetail;
    m_afterSlide = std::move(then);
    m_nSlideStep = 0;
    // The first step runs at once; the timer drives the rest.
    SlideStep();
}

void CReportDlg::SlideStep() {
    if (m_nSlideStep < 0) return;
    // Four steps, each moving both views by kSlideSteps[step] units of width / 60; a nonzero
    // direction moves them left. For example, on a 600-pixel page each unit is 10 pixels.
    if (m_nSlideStep < 4) {
        const int unit = width() / 60;
        const int dx = kSlideSteps[m_nSlideStep] * unit * (m_nSlideDirection ? -1 : 1);
        m_rcSlideList.translate(dx, 0);
        m_rcSlideDetail.translate(dx, 0);
        QWidget* list = m_nSlidePair == 0 ? m_pFundStatDlg : m_pStockStatDlg.data();
        QWidget* detail = m_nSlidePair == 0 ? m_pFundDetailDlg : m_pStockDetailDlg.data();
        if (list) list->setGeometry(m_rcSlideList);
        if (detail) detail->setGeometry(m_rcSlideDetail);
        ++m_nSlideStep;
        m_pSlideTimer->start();
        return;
    }
    // After the last step the pair's shown flag flips, and LayoutControls snaps both views to
    // their final rectangles, which also covers any pixels lost in width / 60.
    m_nSlideStep = -1;
    if (m_nSlidePair == 0)
        m_bFundListShown = !m_bFundListShown;
    else
        m_bStockListShown = !m_bStockListShown;
    LayoutControls();
    // The action is moved out and cleared before it runs, so a slide it starts can store its own.
    std::function<void()> then = std::move(m_afterSlide);
    m_afterSlide = nullptr;
    if (then) then();
    RepaintHeader();
    emit SlideFinished();
}

// The header's text band, inset 50 pixels on each side.
QRect CReportDlg::HeaderRect() const { return QRect(QPoint(50, 79), QPoint(width() - 51, 99)); }

// Widened to x 0..width-1 and y 74..104, which covers the band paintEvent tests before drawing the
// header.
void CReportDlg::RepaintHeader() { update(HeaderRect().adjusted(-50, -5, 50, 5)); }

// Returns the same caption and amount pairs paintEvent draws, for example " 1234.50元" for an
// income of 1234.5. The list is empty below state 2 and on the product tab.
QStringList CReportDlg::HeaderTexts() const {
    QStringList texts;
    if (m_nPageState < 2) return texts;
    if (m_nCurTab == 0) {
        const CFundStatDlg* v = m_pFundStatDlg;
        const QString income = QString::asprintf(" %.2f元", v->m_dIncomeTotal);
        const QString payout = QString::asprintf(" %.2f元", v->m_dPayoutTotal);
        if (v->m_bChartMode && v->m_bIncomeSeries) {
            texts << QStringLiteral("收入总计") << income;
        } else if (v->m_bChartMode) {
            texts << QStringLiteral("支出总计") << payout;
        } else {
            texts << QStringLiteral("收入总计") << income << QStringLiteral("支出总计") << payout
                  << QStringLiteral("收支差额")
                  << QString::asprintf(" %.2f元", v->m_dIncomeTotal - v->m_dPayoutTotal);
        }
    }
    if (m_nCurTab == 2 && SalesRankView()) texts = RankHeaderTexts(SalesRankView()->m_strTotals);
    return texts;
}

void CReportDlg::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const int l = 0, t = 0, r = width(), b = height();
    const int W = r - l;
    p.fillRect(rect(), kPageBack);
    p.setPen(QPen(kLine, 1));
    if (m_nPageState == 0 || m_nPageState == 1) {
        p.fillRect(QRect(QPoint(l + 1, t), QPoint(r - 2, b - 101)), Qt::white);
        p.drawLine(l + 1, b - 99, r - 1, b - 99);
    } else {
        const QColor key(255, 0, 255);
        if (!m_hTitleBitmap.isNull())
            CSkinDraw::DrawThreePartBitmap(&p, m_hTitleBitmap, QRect(l, t, W, 70), key, 255, 4);
        if (!m_hFilterBarBitmap.isNull())
            CSkinDraw::DrawThreePartBitmap(&p, m_hFilterBarBitmap, QRect(l, t + 45, W, 24), key,
                                           255, 4);
        const QFont caption = HostFont(IMainWindowHost::FontSong14Bold);
        const QFont amount = HostFont(IMainWindowHost::FontTahoma16Bold);
        const int y = t + 80;
        const auto draw = [&](const QFont& font, const QColor& colour, int x, const QString& s) {
            p.setFont(font);
            p.setPen(colour);
            TextAt(p, x, y, s);
        };
        // A repaint of a button or of a view leaves the header alone.
        const bool header = event->rect().intersects(QRect(l, y - 6, W, 32));
        if (m_nCurTab == 0 && header) {
            const CFundStatDlg* v = m_pFundStatDlg;
            const double diff = v->m_dIncomeTotal - v->m_dPayoutTotal;
            const QString income = QString::asprintf(" %.2f元", v->m_dIncomeTotal);
            const QString payout = QString::asprintf(" %.2f元", v->m_dPayoutTotal);
            const QString D = QString::asprintf(" %.2f元", diff);
            struct Part {
                QString caption, amount;
                QColor colour;
            };
            std::vector<Part> parts;
            if (v->m_bChartMode && v->m_bIncomeSeries) {
                parts.push_back({QStringLiteral("收入总计"), income, kIncome});
            } else if (v->m_bChartMode) {
                parts.push_back({QStringLiteral("支出总计"), payout, kPayout});
            } else {
                parts.push_back({QStringLiteral("收入总计"), income, kIncome});
                parts.push_back({QStringLiteral("支出总计"), payout, kPayout});
                parts.push_back({QStringLiteral("收支差额"), D,
                                 D.contains(QLatin1Char('-')) ? kNegative : kIncome});
            }
            // Each caption with its amount, measured in the fonts they are drawn in, the
            // groups 30 pixels apart and the whole line centred.
            constexpr int kGap = 30;
            // As in PaintRankTotals, the count starts at -kGap so the last group adds no gap.
            int total = -kGap;
            for (const Part& part : parts)
                total +=
                    CachedWidth(caption, part.caption) + CachedWidth(amount, part.amount) + kGap;
            int x = l + (W - total) / 2;
            for (const Part& part : parts) {
                draw(caption, kCaption, x, part.caption);
                x += CachedWidth(caption, part.caption);
                draw(amount, part.colour, x, part.amount);
                x += CachedWidth(amount, part.amount) + kGap;
            }
        }
        if (m_nCurTab == 2 && SalesRankView())
            PaintRankTotals(p, SalesRankView()->m_strTotals, l + W / 2, y);
    }
    // The frame is drawn last, over everything: the left, bottom and right lines, with the top
    // left open.
    p.setPen(QPen(kLine, 1));
    p.drawPolyline(
        QPolygon({QPoint(l, t - 1), QPoint(l, b - 1), QPoint(r - 1, b - 1), QPoint(r - 1, t - 1)}));
}

bool CReportDlg::IsOwnButton(QObject* object) const {
    // True only for direct children of this page that are QPushButtons, such as the tabs, the
    // filter buttons and the record button.
    auto* w = qobject_cast<QWidget*>(object);
    return w && w->parentWidget() == this && qobject_cast<QPushButton*>(w);
}

// True when the widget is one of the suggestion lists or range dialogs, or inside one of them.
bool CReportDlg::InsideOwnPopup(QObject* object) const {
    auto* w = qobject_cast<QWidget*>(object);
    if (!w) return false;
    for (CSuggestListDlg* list : m_pLists)
        if (list && (w == list || list->isAncestorOf(w))) return true;
    for (CDateRangeDlg* dlg : {m_pRankRangeDlg, m_pStockRangeDlg})
        if (dlg && (w == dlg || dlg->isAncestorOf(w))) return true;
    // The lists of a date popup are windows of their own inside it.
    for (QWidget* up = w; up; up = up->parentWidget())
        if (up == m_pRankRangeDlg || up == m_pStockRangeDlg) return true;
    return false;
}

bool CReportDlg::eventFilter(QObject* watched, QEvent* event) {
    // Only presses and keys are handled, and only for this page or its descendants while it is
    // visible; everything else passes through.
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || !isVisible() || !(w == this || isAncestorOf(w)))
        return QWidget::eventFilter(watched, event);
    if (type == QEvent::MouseButtonPress) {
        // A press on the page closes its popups; a press inside one of them is its own.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && !InsideOwnPopup(w))
            HidePopups(PopupNone);
        return QWidget::eventFilter(watched, event);
    }
    // The product views take their own keys.
    for (QWidget* view : {m_pStockStatDlg.data(), m_pStockDetailDlg.data()})
        if (view && (view == w || view->isAncestorOf(w)))
            return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    // An open list under the focused button takes its own keys (Up, Down, Enter, Esc).
    for (CSuggestListDlg* list : m_pLists)
        if (list && list->isVisible() && list->GetTarget() == w)
            return QWidget::eventFilter(watched, event);
    // Esc outside the popups is swallowed.
    if (key == Qt::Key_Escape && !InsideOwnPopup(w)) return true;
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !InsideOwnPopup(w)) {
        // Enter on a focused tab or filter button acts as a click on it.
        if (IsOwnButton(w) && w->isVisible() && w->isEnabled())
            static_cast<QPushButton*>(w)->click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CReportDlg::CreateSalesRankView() {
    auto* view = new CSalesRankDlg(this);
    view->hide();
    // Queued, as the view's load comes before the header is painted.
    connect(view, &CSalesRankDlg::HeaderChanged, this, &CReportDlg::RepaintHeader,
            Qt::QueuedConnection);
    m_pSalesRankDlg = view;
}

CSalesRankDlg* CReportDlg::SalesRankView() const {
    // Gives null before the ranking tab is first opened.
    return qobject_cast<CSalesRankDlg*>(m_pSalesRankDlg.data());
}

void CReportDlg::QueryRank() {
    // The view mode is the same m_strView the fund tab uses, passed with the ranking range and
    // series.
    if (CSalesRankDlg* view = SalesRankView())
        view->Query(m_strView, m_strRankFrom, m_strRankTo, m_strRankSeries);
}
