/*
 * Shows the purchases and sales of one product in a period, one row each, with the in and out
 * totals in a second grid, and steps through the product list the caller passes in. ShowProduct
 * parses "index~names~from~to" and calls LoadDetails, which queries the current product's
 * movements using the customer and business texts held in the grid's second header row as filters.
 * It then fills the list through the base view's FillList from a shared copy of the rows and
 * writes the totals. The arrow buttons open pickers whose choice is written back into those header
 * cells before a reload; stepping to another product resets both filters. The customer picker's
 * entries come from m_strCustomers, which only an unfiltered load rebuilds.
 */
#include "CStockDetailDlg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "CBaseDataPickerDlg.h"
#include "CGridUtil.h"
#include "CImageTextBtn.h"
#include "CSheetExport.h"
#include "CSkinBtn.h"
#include "CSkinDraw.h"
#include "CSkinStatic.h"
#include "CSpreadGrid.h"
#include "CSpreadGridModel.h"
#include "CStockStatDlg.h"
#include "IPageHost.h"
#include "RecordFuncUse.h"
#include "StockViewKit.h"

namespace {

using namespace StockViewKit;

// Width shares of the ten columns for the list and the totals grid; the totals grid has -1 at
// column 1 and 0 for the customer and business columns.
const double kListWidths[] = {0.06, 0.10, -1, 0.10, 0.09, 0.09, 0.10, 0.09, 0.09, 0.10};
const double kTotalsWidths[] = {0.06, -1, 0, 0, 0.09, 0.09, 0.10, 0.09, 0.09, 0.10};
constexpr int kColumns = 9;

// These texts stand in the header filter cells when no filter applies; CustomerFilter and
// BusinessFilter turn them into empty strings.
const QString kAllCustomers = QStringLiteral("全部客户");
const QString kAllBusinesses = QStringLiteral("全部");
const QString kPurchase = QStringLiteral("进货");
// LoadDetails skips rows of this business kind.
const QString kOpening = QStringLiteral("期初");

// Quantities and prices with their decimal places, amounts with the money places.
void SetNumberColumns(CSpreadGrid* g) {
    // Passed to InitGridFrame by InitGrids; each figure column gets the host's decimal places, or
    // 2 without a host.
    const int count = PageHost() ? PageHost()->CountDecimal() : 2;
    const int price = PageHost() ? PageHost()->PriceDecimal() : 2;
    const int money = PageHost() ? PageHost()->MoneyDecimal() : 2;
    CSpreadGridCellType t;
    const auto set = [&](int col, int decimals, double limit) {
        g->SetCellType(col, -1,
                       *g->SetTypeCurrencyEx(&t, 0, decimals, -limit, limit, true, u'.', u','));
    };
    for (int c : {CStockDetailDlg::ColInCount, CStockDetailDlg::ColOutCount})
        set(c, count, 9999999.9999);
    for (int c : {CStockDetailDlg::ColInPrice, CStockDetailDlg::ColOutPrice})
        set(c, price, 9999999.9999);
    for (int c : {CStockDetailDlg::ColInMoney, CStockDetailDlg::ColOutMoney}) set(c, money, 1e14);
}

}  // namespace

CStockDetailDlg::CStockDetailDlg(QWidget* parent)
    : CStockGridView(kColumns, 11, parent),
      m_pTitle(new CSkinStatic(QStringLiteral("商品: "), this)),
      m_pPrev(new CImageTextBtn(QStringLiteral("上一商品"), this)),
      m_pNext(new CImageTextBtn(QStringLiteral("下一商品"), this)),
      m_pExport(new CImageTextBtn(QStringLiteral("导出"), this)),
      m_pBack(new CImageTextBtn(QStringLiteral("返回"), this)),
      m_pCustomerArrow(new CSkinBtn(this)),
      m_pBusinessArrow(new CSkinBtn(this)) {
    // The grids are created first because InitGrids and the connections below use m_pGrid and
    // m_pTotals.
    CreateGrids();
    m_pTitle->setFont(HostFont(IMainWindowHost::FontSong12));
    // The two step buttons stand side by side in the plain button look: the split-button
    // images carry a drop-down mark that would run through their captions.
    for (CSkinBtn* arrow : {m_pCustomerArrow, m_pBusinessArrow})
        arrow->SetBitmaps(Skin("\\picfile\\new\\dropArrow_normal.bmp"),
                          Skin("\\picfile\\new\\dropArrow_on.bmp"),
                          Skin("\\picfile\\new\\dropArrow_press.bmp"),
                          Skin("\\picfile\\new\\dropArrow_disable.bmp"));
    InitGrids();

    connect(m_pPrev, &QPushButton::clicked, this, &CStockDetailDlg::StepPrevious);
    connect(m_pNext, &QPushButton::clicked, this, &CStockDetailDlg::StepNext);
    connect(m_pExport, &QPushButton::clicked, this, [this] { Export(); });
    // The pickers are hidden before leaving, so none stays open over the view shown next.
    connect(m_pBack, &QPushButton::clicked, this, [this] {
        HidePopups();
        emit BackRequested();
    });
    connect(m_pCustomerArrow, &QPushButton::clicked, this, &CStockDetailDlg::OpenCustomerList);
    connect(m_pBusinessArrow, &QPushButton::clicked, this, &CStockDetailDlg::OpenBusinessList);
    // Clicks, double clicks and keyboard moves all mark the row; HighlightRow ignores header rows.
    const auto highlight = [this](int, int row) { HighlightRow(row); };
    connect(m_pGrid, &CSpreadGrid::Click, this, highlight);
    connect(m_pGrid, &CSpreadGrid::DblClick, this, highlight);
    connect(m_pGrid, &CSpreadGrid::ActiveCellChanged, this, highlight);
    // A click in the totals grid moves its active cell back to the first cell.
    const auto totalsHome = [this](int, int) { m_pTotals->SetActiveCell(0, 0); };
    connect(m_pTotals, &CSpreadGrid::Click, this, totalsHome);
    connect(m_pTotals, &CSpreadGrid::DblClick, this, totalsHome);
    // The buttons and both grids pass their events through eventFilter, which swallows Esc, clicks
    // buttons on Enter and hides the pickers on a release.
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_pPrev, m_pNext, m_pExport, m_pBack, m_pCustomerArrow,
                                         m_pBusinessArrow, m_pGrid, m_pTotals})
        w->installEventFilter(this);
    // The callback hides a picker when the given widget is outside it and is not that picker's own
    // arrow, so a press on the arrow leaves the picker to its open handler.
    new PressWatcher(this, [this](QWidget* w) {
        if (m_pCustomerPicker && !Inside(w, m_pCustomerPicker) && w != m_pCustomerArrow)
            m_pCustomerPicker->hide();
        if (m_pBusinessPicker && !Inside(w, m_pBusinessPicker) && w != m_pBusinessArrow)
            m_pBusinessPicker->hide();
    });
}

CStockDetailDlg::~CStockDetailDlg() {
    // A picker that was never opened is null here, and deleting null does nothing.
    delete m_pCustomerPicker.data();
    delete m_pBusinessPicker.data();
}

void CStockDetailDlg::InitGrids() {
    // The second header row starts at ColInCount with the six captions under 进货 and 销售.
    InitGridFrame({"行号", "日期", "客户", "业务", "进货", "", "", "销售", "", ""}, ColInCount,
                  {"数量", "进货价", "进货总额", "数量", "销售价", "销售总额"}, SetNumberColumns);
    CSpreadGrid* g = m_pGrid;
    // 行号 and 日期 span both header rows, and 进货 and 销售 each span their three columns; the customer
    // and business cells stay single because their second row holds the filter text.
    for (int c : {0, 1}) g->AddCellSpan(c, CSpreadGrid::kHeaderRow1, 1, 2);
    g->AddCellSpan(ColInCount, CSpreadGrid::kHeaderRow1, 3, 1);
    g->AddCellSpan(ColOutCount, CSpreadGrid::kHeaderRow1, 3, 1);
    // InitGridFrame rewrote the header, so both filter cells start again at "all".
    ResetFilters();
}

void CStockDetailDlg::ResetFilters() {
    m_pGrid->SetCellText(ColCustomer, CSpreadGrid::kHeaderRow2, kAllCustomers);
    m_pGrid->SetCellText(ColBusiness, CSpreadGrid::kHeaderRow2, kAllBusinesses);
}

QString CStockDetailDlg::CustomerFilter() const {
    const QString text = CGridUtil::GetGridCellText(m_pGrid, ColCustomer, CSpreadGrid::kHeaderRow2);
    // An empty result means no customer filter when it reaches the query.
    return text == kAllCustomers ? QString() : text;
}

QString CStockDetailDlg::BusinessFilter() const {
    const QString text = CGridUtil::GetGridCellText(m_pGrid, ColBusiness, CSpreadGrid::kHeaderRow2);
    return text == kAllBusinesses ? QString() : text;
}

QString CStockDetailDlg::ProductName() const {
    // The index is 1-based: index 3 with names A, B, C gives C; any index outside 1 to the count
    // gives an empty name.
    return m_nProductIndex >= 1 && m_nProductIndex <= m_arrNames.size()
               ? m_arrNames.at(m_nProductIndex - 1)
               : QString();
}

void CStockDetailDlg::ShowProduct(const QString& request) {
    HidePopups();
    ResetFilters();
    m_pPrev->setEnabled(true);
    m_pNext->setEnabled(true);
    m_arrNames.clear();
    // "2~A~B~C~from~to" gives index 2, names A, B, C (product B) and the period from to to.
    const QStringList fields = request.split(u'~');
    // Index, at least one name, and the two days.
    if (fields.size() < 4) return;
    m_nProductIndex = fields.first().toInt();
    m_strToDate = fields.last();
    m_strFromDate = fields.at(fields.size() - 2);
    // Everything between the index and the two days is a product name.
    m_arrNames = fields.mid(1, fields.size() - 3);
    m_nProductCount = int(m_arrNames.size());
    // At the first product Previous is disabled, at the last Next.
    m_pNext->setEnabled(m_nProductIndex < m_nProductCount);
    m_pPrev->setEnabled(m_nProductIndex > 1);
    LoadDetails();
}

void CStockDetailDlg::SetPeriod(const QString& from, const QString& to) {
    m_strFromDate = from;
    m_strToDate = to;
    LoadDetails();
}

void CStockDetailDlg::Refresh(int flag) {
    if (flag != 0) {
        // InitGrids resets both filter cells, so the chosen filters are read before it and written
        // back after it.
        const QString customer = CustomerFilter(), business = BusinessFilter();
        InitGrids();
        LayoutControls();
        if (!customer.isEmpty())
            m_pGrid->SetCellText(ColCustomer, CSpreadGrid::kHeaderRow2, customer);
        if (!business.isEmpty())
            m_pGrid->SetCellText(ColBusiness, CSpreadGrid::kHeaderRow2, business);
    }
    // A zero flag only reloads, keeping grids and filters as they are.
    LoadDetails();
}

void CStockDetailDlg::StepPrevious() { Step(-1); }
void CStockDetailDlg::StepNext() { Step(1); }

void CStockDetailDlg::Step(int delta) {
    const int index = m_nProductIndex + delta;
    // Steps past either end are ignored.
    if (index < 1 || index > m_nProductCount) return;
    HidePopups();
    // A product change clears both filters, so LoadDetails runs unfiltered and rebuilds the
    // customer list for the new product.
    ResetFilters();
    m_nProductIndex = index;
    m_pNext->setEnabled(m_nProductIndex < m_nProductCount);
    m_pPrev->setEnabled(m_nProductIndex > 1);
    LoadDetails();
    RecordFuncUse(delta < 0 ? QStringLiteral("2018") : QStringLiteral("2019"));
}

void CStockDetailDlg::LoadDetails() {
    // Without a valid current product nothing is cleared or loaded.
    if (m_nProductIndex <= 0 || m_nProductIndex > m_arrNames.size()) return;
    const QString product = m_arrNames.at(m_nProductIndex - 1);
    const QString customer = CustomerFilter();
    const QString business = BusinessFilter();
    const bool unfiltered = customer.isEmpty() && business.isEmpty();
    // The customer list is rebuilt only by unfiltered loads, so while a filter applies the picker
    // still offers every customer of the product.
    if (unfiltered) m_strCustomers.clear();
    // Repaints stay off through the clear and the fill until the totals are written.
    m_pGrid->setUpdatesEnabled(false);
    ClearList();
    double in[2] = {0, 0}, out[2] = {0, 0};  // quantity and amount of each side
    // The rows are read first (columns by number, each once), so that the list grows once
    // and the fill writes them from a copy of its own.
    struct Movement {
        QString date, company, kind, count, price, amount;
        bool purchase;
    };
    // The fill callback holds the shared pointer, so the rows outlive this call if the fill runs
    // in steps.
    auto movements = std::make_shared<std::vector<Movement>>();
    std::vector<Movement>& rows = *movements;
    CppSQLite3Query q = m_product.queryStockforDetail(
        PageHost()->BusinessDatabase(), product, m_strFromDate, m_strToDate, customer, business);
    if (!q.isNull()) {
        const auto column = [&q](const char* name) {
            return q.fieldIndex(QString::fromLatin1(name));
        };
        // Column indexes are looked up by name once, before the loop.
        const int date = column("BillDate"), company = column("CompanyName"),
                  kind = column("BillType"), inCount = column("InCount"),
                  inPrice = column("Inprice"), inAmount = column("InAmount"),
                  outCount = column("OutCount"), outPrice = column("SalePrice"),
                  outAmount = column("SaleAmount");
        for (; !q.eof(); q.nextRow()) {
            Movement m;
            m.kind = q.fieldValue(kind);
            // The opening stock is neither a purchase nor a sale of the period.
            if (m.kind == kOpening) continue;
            // Any kind other than 进货 counts as a sale and takes the out columns.
            m.purchase = m.kind == kPurchase;
            m.date = q.fieldValue(date);
            m.company = q.fieldValue(company);
            m.count = q.fieldValue(m.purchase ? inCount : outCount);
            m.price = q.fieldValue(m.purchase ? inPrice : outPrice);
            m.amount = q.fieldValue(m.purchase ? inAmount : outAmount);
            // Each row with a company appends its name and a '~'; rows without a company add
            // nothing.
            if (unfiltered && !m.company.isEmpty()) m_strCustomers += m.company + u'~';
            double* side = m.purchase ? in : out;
            // The totals are summed from the texts; a text that does not read as a number adds 0.
            side[0] += m.count.toDouble();
            side[1] += m.amount.toDouble();
            rows.push_back(std::move(m));
        }
        q.finalize();
    }
    // The list is grown to the row count before the fill writes into it.
    GrowRows(int(rows.size()));
    FillList(int(rows.size()), [movements](CSpreadGridModel* model, int row) {
        // List rows are 1-based, so row 1 takes the first movement; its three figures go to the in
        // or out columns by side.
        const Movement& m = (*movements)[size_t(row - 1)];
        model->SetText(ColDate, row, m.date);
        model->SetText(ColCustomer, row, m.company);
        model->SetText(ColBusiness, row, m.kind);
        const int first = m.purchase ? ColInCount : ColOutCount;
        model->SetText(first, row, m.count);
        model->SetText(first + 1, row, m.price);
        model->SetText(first + 2, row, m.amount);
    });
    // Row 1 of the totals grid gets the four sums with six places; the price columns stay empty.
    m_pTotals->SetCellText(ColInCount, 1, QString::asprintf("%0.6f", in[0]));
    m_pTotals->SetCellText(ColInMoney, 1, QString::asprintf("%0.6f", in[1]));
    m_pTotals->SetCellText(ColOutCount, 1, QString::asprintf("%0.6f", out[0]));
    m_pTotals->SetCellText(ColOutMoney, 1, QString::asprintf("%0.6f", out[1]));
    m_pGrid->setUpdatesEnabled(true);
    m_pTitle->setText(QStringLiteral("商品: ") + product);
    // The repaint covers a little more than the title's rect, one pixel above and four below.
    update(m_rcTitle.adjusted(0, -1, 0, 4));
}

void CStockDetailDlg::HighlightRow(int row) {
    // Header rows and negative rows are not marked.
    if (row <= 0) return;
    CStockGridView::HighlightRow(row);
    // The arrows sit over the grid's header.
    update(QRect(m_rcCustomerBtn.topLeft() - QPoint(1, 1),
                 m_rcBusinessBtn.bottomRight() + QPoint(1, 1)));
}

CBaseDataPickerDlg* CStockDetailDlg::MakeList(int kind) {
    // Pickers are made on first use with this view as parent; the kind travels with each choice so
    // OnListSelected can tell the two lists apart.
    auto* list = new CBaseDataPickerDlg(this);
    list->m_nReplyKind = kind;
    connect(list, &CBaseDataPickerDlg::PickedForAnchor, this,
            [this, kind](const QString&, const QString& name) { OnListSelected(kind, name); });
    return list;
}

void CStockDetailDlg::OpenCustomerList() {
    // Opening one picker hides the other, so at most one is open.
    if (m_pBusinessPicker) m_pBusinessPicker->hide();
    if (!m_pCustomerPicker) m_pCustomerPicker = MakeList(ListCustomer);
    QString customers = m_strCustomers;
    while (customers.endsWith(u'~')) customers.chop(1);
    m_pCustomerPicker->LoadStringList(
        m_pCustomerArrow, customers,
        CGridUtil::GetGridCellText(m_pGrid, ColCustomer, CSpreadGrid::kHeaderRow2), kAllCustomers,
        true);
}

void CStockDetailDlg::OpenBusinessList() {
    if (m_pCustomerPicker) m_pCustomerPicker->hide();
    if (!m_pBusinessPicker) m_pBusinessPicker = MakeList(ListBusiness);
    // The business choices are fixed: 进货 and 出货.
    m_strBusinesses = QStringLiteral("进货~出货");
    m_pBusinessPicker->LoadStringList(
        m_pBusinessArrow, m_strBusinesses,
        CGridUtil::GetGridCellText(m_pGrid, ColBusiness, CSpreadGrid::kHeaderRow2), kAllBusinesses,
        true);
}

void CStockDetailDlg::OnListSelected(int kind, const QString& text) {
    // The list writes its choice into its anchor; the arrows show no text.
    m_pCustomerArrow->setText(QString());
    m_pBusinessArrow->setText(QString());
    if (kind == ListCustomer) {
        m_pGrid->SetCellText(ColCustomer, CSpreadGrid::kHeaderRow2, text);
        RecordFuncUse(QStringLiteral("2020"));
    } else if (kind == ListBusiness) {
        m_pGrid->SetCellText(ColBusiness, CSpreadGrid::kHeaderRow2, text);
        RecordFuncUse(QStringLiteral("2021"));
    } else {
        // A reply of any other kind changes nothing and does not reload.
        return;
    }
    HidePopups();
    LoadDetails();
}

void CStockDetailDlg::HidePopups() {
    if (m_pCustomerPicker) m_pCustomerPicker->hide();
    if (m_pBusinessPicker) m_pBusinessPicker->hide();
}

int CStockDetailDlg::Export() {
    HidePopups();
    // A long list may still be filling in steps; it is completed first so the export holds every
    // row.
    FinishFill();
    // The file title is the first ten characters of the product name plus 资料, passed through
    // SafeFileTitle.
    const QString title =
        CStockStatDlg::SafeFileTitle(ProductName().left(10) + QStringLiteral("资料"));
    const int result =
        ExportGridToExcel(title, m_pGrid, QStringLiteral("行号,日期,客户,业务,进货,,,销售,,"),
                          QStringLiteral("数量,进货价,进货总额,数量,销售价,销售总额"), m_nRowCount,
                          QStringLiteral("1,0,-1,-1,6,6,6,6,6,6"), 2, 2, 1, m_pTotals, this);
    // The use is recorded only when the export returns a non-negative result.
    if (result >= 0) RecordFuncUse(QStringLiteral("2022"));
    return result;
}

bool CStockDetailDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        // A release on any watched widget other than a picker's own arrow hides that picker.
        if (m_pCustomerPicker && watched != m_pCustomerArrow) m_pCustomerPicker->hide();
        if (m_pBusinessPicker && watched != m_pBusinessArrow) m_pBusinessPicker->hide();
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Esc is swallowed on every watched widget.
        if (key == Qt::Key_Escape) return true;
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter clicks an enabled button; on a grid or a disabled button it is swallowed as
            // well.
            if (auto* button = qobject_cast<QPushButton*>(watched); button && button->isEnabled())
                button->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CStockDetailDlg::LayoutControls() {
    const int l = 0, t = 0, r = width();
    // For a width of 800: Back takes 730 to 790, Export 660 to 720, Next 580 to 650 and Previous
    // 510 to 580, the last two with no gap between them.
    m_rcTitle = QRect(l + 15, t + 10, 350, 25);
    m_pTitle->setGeometry(m_rcTitle);
    int right = r - 10;
    const auto fromRight = [&](QWidget* w, int wide, int gap) {
        w->setGeometry(right - wide, t + 10, wide, 25);
        right -= wide + gap;
    };
    fromRight(m_pBack, 60, 10);
    fromRight(m_pExport, 60, 10);
    fromRight(m_pNext, 70, 0);
    fromRight(m_pPrev, 70, 0);

    // Both grids start 46 pixels below the top, under the title and buttons.
    const int top = t + 46;
    LayoutGrids(top, kListWidths, kTotalsWidths);

    // The filter arrows sit at the right end of the "客户" and "业务" captions.
    const auto placeArrow = [&](CSkinBtn* arrow, int col, QRect& stored) {
        QRect cell;
        // Without a cell rect the arrow keeps its last place.
        if (!m_pGrid->GetCellRect(col, CSpreadGrid::kHeaderRow1, &cell)) return;
        // A cell whose right edge is at 300 and top at 0 puts its 16 by 16 arrow at x 11 + 300 -
        // 18 = 293 and y 46 + 4 = 50.
        stored = QRect(QPoint(l + 11 + cell.right() - 18, top + cell.top() + 4), QSize(16, 16));
        arrow->setGeometry(stored);
        arrow->raise();
    };
    placeArrow(m_pCustomerArrow, ColCustomer, m_rcCustomerBtn);
    placeArrow(m_pBusinessArrow, ColBusiness, m_rcBusinessBtn);
    update();
}
