/*
 * Product statistics page. It sums, per product, the quantities and amounts bought and sold in a
 * period, optionally filtered by a product text typed in an edit that has a lazily made product
 * picker. LoadStocks queries CProductBLL and, with a filter, orders rows by match. It then hands a
 * shared StockList to FillGrid, which writes the totals at once and the list rows through the
 * stepped fill. Opening a row emits DetailsRequested with the row, every listed name and the
 * period. Export and the details request both finish the fill first, because they read every row
 * of the grid.
 */
#include "CStockStatDlg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>

#include "CBaseDataPickerDlg.h"
#include "CGridUtil.h"
#include "CImageTextBtn.h"
#include "CSheetExport.h"
#include "CSkinBtn.h"
#include "CSkinDraw.h"
#include "CSkinEdit.h"
#include "CSpreadGrid.h"
#include "CSpreadGridModel.h"
#include "CSysBLL.h"
#include "CommonHelpers.h"
#include "IPageHost.h"
#include "RecordFuncUse.h"
#include "StockViewKit.h"

namespace {

using namespace StockViewKit;

// One entry per grid column, row number included, so nine for kColumns + 1.
const double kListWidths[] = {0.06, 0.13, -1, 0.06, 0.10, 0.13, 0.10, 0.13, 0.08};
const double kTotalsWidths[] = {0.06, -1, 0, 0, 0.10, 0.13, 0.10, 0.13, 0.08};
constexpr int kColumns = 8;

QString AllProducts() { return QString::fromUtf8(CStockStatDlg::kAllProducts); }

// These fall back to 2 decimals when there is no page host.
int CountDecimals() { return PageHost() ? PageHost()->CountDecimal() : 2; }
int MoneyDecimals() { return PageHost() ? PageHost()->MoneyDecimal() : 2; }

void SetNumberColumn(CSpreadGrid* g, int col, int decimals, double limit) {
    CSpreadGridCellType t;
    // Numbers in the column are bounded by plus or minus limit, with '.' as the decimal point and
    // ',' as the group separator.
    g->SetCellType(col, -1,
                   *g->SetTypeCurrencyEx(&t, 0, decimals, -limit, limit, true, u'.', u','));
}

}  // namespace

CStockStatDlg::CStockStatDlg(QWidget* parent)
    : CStockGridView(kColumns, 15, parent),
      m_pEdit(new CSkinEdit(this)),
      m_pDrop(new CSkinBtn(this)),
      m_pSearch(new CImageTextBtn(QStringLiteral("查找"), this)),
      m_pExport(new CImageTextBtn(QStringLiteral("导出"), this)) {
    // The grids are made after the edit and buttons so that the tab order follows their order on
    // screen.
    CreateGrids();
    m_pDrop->SetBitmaps(Skin("\\picfile\\SourceFile\\dropArrow_normal.bmp"),
                        Skin("\\picfile\\SourceFile\\dropArrow_on.bmp"),
                        Skin("\\picfile\\SourceFile\\dropArrow_press.bmp"),
                        Skin("\\picfile\\SourceFile\\dropArrow_disable.bmp"));
    m_pEdit->setFont(HostFont(IMainWindowHost::FontSong12));
    m_pEdit->SetValueText(AllProducts());
    InitGrids();

    // Typing filters the picker by the edit's text, while the arrow shows the full product list
    // and selects the edit's text so that typing replaces it.
    connect(m_pEdit, &QLineEdit::textEdited, this, [this] {
        ShowProductPicker(false);
        m_pEdit->setFocus();
    });
    connect(m_pDrop, &QPushButton::clicked, this, [this] {
        ShowProductPicker(true);
        m_pEdit->setFocus();
        m_pEdit->selectAll();
    });
    connect(m_pSearch, &QPushButton::clicked, this, [this] {
        HidePopups();
        LoadStocks();
        RecordFuncUse(QStringLiteral("2014"));
    });
    connect(m_pExport, &QPushButton::clicked, this, [this] { Export(); });

    const auto highlight = [this](int, int row) { HighlightRow(row); };
    connect(m_pGrid, &CSpreadGrid::Click, this, highlight);
    connect(m_pGrid, &CSpreadGrid::ActiveCellChanged, this, highlight);
    connect(m_pGrid, &CSpreadGrid::DblClick, this, [this](int, int row) {
        HighlightRow(row);
        OnOpenDetails();
    });
    // Only the details button column opens details; the active cell is moved onto it first because
    // OnOpenDetails reads the row from the active cell.
    connect(m_pGrid, &CSpreadGrid::ButtonClicked, this, [this](int col, int row) {
        if (col != ColDetails) return;
        HighlightRow(row);
        m_pGrid->SetActiveCell(ColDetails, row);
        OnOpenDetails();
    });
    // The totals row has no selection: any click puts the active cell back at 0, 0.
    const auto totalsHome = [this](int, int) { m_pTotals->SetActiveCell(0, 0); };
    connect(m_pTotals, &CSpreadGrid::Click, this, totalsHome);
    connect(m_pTotals, &CSpreadGrid::DblClick, this, totalsHome);

    for (QWidget* w : std::initializer_list<QWidget*>{m_pEdit, m_pDrop, m_pSearch, m_pExport,
                                                      m_pGrid, m_pTotals})
        w->installEventFilter(this);
    new PressWatcher(this, [this](QWidget* w) {
        // The picker stays open only for presses inside it, on the edit or on the arrow.
        if (!Inside(w, m_pPicker) && w != m_pEdit && w != m_pDrop) HidePopups();
    });
}

// The picker exists only after its first use; a null QPointer makes this a no-op.
CStockStatDlg::~CStockStatDlg() { delete m_pPicker.data(); }

QString CStockStatDlg::SafeFileTitle(const QString& title) {
    QString safe = title;
    for (QChar& c : safe)
        if (c.unicode() < 0x20 || QStringLiteral("\\/:*?\"<>|").contains(c)) c = u'_';
    return safe.trimmed();
}

void CStockStatDlg::InitGrids() {
    InitGridFrame({"行号", "商品条码", "品名及规格", "单位", "进货", "", "销售", "", "操作"},
                  ColInCount, {"数量", "进货总额", "数量", "销售总额"}, [](CSpreadGrid* g) {
                      for (int c : {ColInCount, ColOutCount})
                          SetNumberColumn(g, c, CountDecimals(), 9999999.9999);
                      for (int c : {ColInMoney, ColOutMoney})
                          SetNumberColumn(g, c, MoneyDecimals(), 1e14);
                  });
    CSpreadGrid* g = m_pGrid;
    // The row number, barcode, name, unit and action captions span both header rows, and "进货" and
    // "销售" each span their two figure columns.
    for (int c : {0, 1, 2, 3, 8}) g->AddCellSpan(c, CSpreadGrid::kHeaderRow1, 1, 2);
    g->AddCellSpan(ColInCount, CSpreadGrid::kHeaderRow1, 2, 1);
    g->AddCellSpan(ColOutCount, CSpreadGrid::kHeaderRow1, 2, 1);
    CSpreadGridCellType t;
    g->SetCellType(ColUnit, -1, *g->SetTypeEdit(&t, 0, 5, 0, 1));
    // The totals read 0 until a load writes them.
    for (int c = ColInCount; c <= ColOutMoney; ++c)
        m_pTotals->SetCellText(c, 1, QStringLiteral("0"));
}

void CStockStatDlg::SetPeriod(const QString& from, const QString& to) {
    m_strFromDate = from;
    m_strToDate = to;
    LoadStocks();
}

void CStockStatDlg::Refresh(int flag) {
    if (flag != 0) {
        InitGrids();
        LayoutControls();
    }
    // A refresh loads only once a period has been set.
    if (!m_strFromDate.isEmpty()) LoadStocks();
}

QString CStockStatDlg::FilterText() const {
    QString text = m_pEdit->text();
    CSysBLL::GetSafeString(text);
    // The placeholder text for all products means no filter.
    return text == AllProducts() ? QString() : text;
}

void CStockStatDlg::LoadStocks() {
    const QString filter = FilterText();
    const QString upper = filter.toUpper();
    // Repaints are held off while the list is cleared and the first rows are written.
    m_pGrid->setUpdatesEnabled(false);
    ClearList();
    // The list is shared because the fill's writer keeps it until the last row is written.
    auto list = std::make_shared<StockList>();
    list->sums = m_product.StockSumsByName(PageHost()->BusinessDatabase(), filter, m_strFromDate,
                                           m_strToDate, 0);
    const CSumRows& sums = list->sums;
    const char* columns[] = {"ProductName", "searchCode", "productCode", "unitName",
                             "Inmoney",     "Innum",      "Outnum",      "Outmoney"};
    // A column missing from the result is stored as -1; StockList::Text then gives an empty text
    // for it.
    for (int i = 0; i < 8; ++i) list->columns[i] = sums.Column(QString::fromLatin1(columns[i]));
    const int rows = sums.RowCount();
    list->order.resize(size_t(rows));
    // order maps each grid row to a result row; it starts as the identity, so the query's own
    // order stands.
    std::iota(list->order.begin(), list->order.end(), 0);
    // With a filter, names that hold it as typed come first, an earlier match first and a
    // shorter name first; without one the rows keep the query's order. Each record: name,
    // search code, barcode, unit, amount bought, quantity bought, quantity sold, amount sold,
    // where the filter stands in the name and in the search code, the length of the name, and
    // last the row it stands for.
    if (rows > 1 && !filter.isEmpty()) {
        QStringList records;
        records.reserve(rows);
        for (int r = 0; r < rows; ++r) {
            QStringList fields;
            for (int i = 0; i < 8; ++i) fields << list->Text(r, i);
            const QString& name = fields[0];
            // The search code is matched against the upper-cased filter, while the name is matched
            // against the filter as typed.
            fields << QString::number(name.indexOf(filter))
                   << QString::number(fields[1].indexOf(upper)) << QString::number(name.size())
                   << QString::number(r);
            records << fields.join(u'~');
        }
        SortArrayByFields(records, 8, 9, 10);
        for (int i = 0; i < rows; ++i)
            list->order[size_t(i)] = records.at(i).section(u'~', -1).toInt();
    }
    FillGrid(std::move(list));
    m_pGrid->setUpdatesEnabled(true);
}

QString CStockStatDlg::StockList::Text(int row, int field) const {
    const int col = columns[size_t(field)];
    return col >= 0 ? sums.Text(row, col) : QString();
}

void CStockStatDlg::FillGrid(std::shared_ptr<const StockList> list) {
    // Quantity bought, amount bought, quantity sold, amount sold: the database's own numbers,
    // which its texts spell out (reading those back would cost more than the sums).
    double sums[4] = {0, 0, 0, 0};
    // These are field indices into columns: quantity bought, amount bought, quantity sold, amount
    // sold, in the order of the grid columns from ColInCount.
    const int figures[4] = {5, 4, 6, 7};
    for (int r = 0; r < list->sums.RowCount(); ++r)
        for (int i = 0; i < 4; ++i) {
            const int col = list->columns[size_t(figures[i])];
            if (col >= 0) sums[i] += list->sums.Number(r, col);
        }
    CSpreadGridCellType button;
    const CSpreadGridCellType::ButtonColors colors{0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                                                   0x993300};
    // A single button type is built here and copied into the writer, which puts it into every
    // row's details cell.
    m_pGrid->SetTypeButton(&button, 0, QStringLiteral("查看详情"), {}, {}, 0, 0, &colors);
    const int rows = int(list->order.size());
    // The grid grows once to the rows it must hold and never shrinks.
    GrowRows(rows);
    FillList(rows, [list, button](CSpreadGridModel* model, int row) {
        // Grid rows count from 1, and order is indexed from 0.
        const int r = list->order[size_t(row - 1)];
        // The search code, field 1, is used only for ordering and is not shown.
        model->SetText(ColCode, row, list->Text(r, 2));
        model->SetText(ColName, row, list->Text(r, 0));
        model->SetText(ColUnit, row, list->Text(r, 3));
        model->SetText(ColInCount, row, list->Text(r, 5));
        model->SetText(ColInMoney, row, list->Text(r, 4));
        model->SetText(ColOutCount, row, list->Text(r, 6));
        model->SetText(ColOutMoney, row, list->Text(r, 7));
        model->Types().Set(ColDetails, row, button);
    });
    for (int i = 0; i < 4; ++i)
        m_pTotals->SetCellText(ColInCount + i, 1, QString::asprintf("%0.6f", sums[i]));
}

void CStockStatDlg::OnOpenDetails() {
    HidePopups();
    int col = 0, row = 0;
    m_pGrid->GetActiveCell(&col, &row);
    // The active cell must be a list row that holds data.
    if (col < 0 || row < 1 || row > m_nRowCount) return;
    // All rows are written first, because the names are read from the grid cells.
    FinishFill();
    QStringList names;
    for (int r = 1; r <= m_nRowCount; ++r) {
        const QString name = CGridUtil::GetGridCellText(m_pGrid, ColName, r);
        if (!name.isEmpty()) names << name;
    }
    // For row 2 of a list holding A, B and C, the request is "2~A~B~C~from~to", with the stored
    // period dates at the end.
    emit DetailsRequested(
        QStringLiteral("%1~%2~%3~%4").arg(row).arg(names.join(u'~'), m_strFromDate, m_strToDate));
}

int CStockStatDlg::Export() {
    HidePopups();
    // The export reads m_nRowCount rows from the grid, so the fill is finished first.
    FinishFill();
    // Column kinds: row number, barcode and name and unit as text, the figures as numbers.
    const int result =
        ExportGridToExcel(SafeFileTitle(QStringLiteral("商品进出统计")), m_pGrid,
                          QStringLiteral("行号,商品条码,品名及规格,单位,进货,,销售,"),
                          QStringLiteral("数量,进货总额,数量,销售总额"), m_nRowCount,
                          QStringLiteral("1,0,-1,-1,6,6,6,6"), 1, 2, 1, m_pTotals, this);
    // A negative result is not recorded as a use.
    if (result >= 0) RecordFuncUse(QStringLiteral("2016"));
    return result;
}

void CStockStatDlg::ShowProductPicker(bool all) {
    QString filter = m_pEdit->text();
    CSysBLL::GetSafeString(filter);
    // The full list, or the placeholder text, shows the picker unfiltered.
    if (all || filter == AllProducts()) filter.clear();
    if (!m_pPicker) {
        m_pPicker = new CBaseDataPickerDlg(this);
        // Connected only once, when the picker is made; picking a product reloads the statistics.
        connect(m_pPicker, &CBaseDataPickerDlg::PickedForAnchor, this,
                [this](const QString&, const QString&) {
                    LoadStocks();
                    RecordFuncUse(QStringLiteral("2014"));
                });
    }
    m_pPicker->LoadProducts(m_pEdit, filter, all, 0, 2);
}

void CStockStatDlg::HidePopups() {
    if (m_pPicker && m_pPicker->isVisible()) m_pPicker->hide();
}

bool CStockStatDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn && watched == m_pEdit) {
        // Deferred to run after the edit has handled the event that gave it focus, so that the
        // selection is not undone by it.
        QTimer::singleShot(0, m_pEdit, [e = m_pEdit] { e->selectAll(); });
    } else if (event->type() == QEvent::FocusOut && watched == m_pEdit) {
        // The picker never takes the focus: once the edit has lost it for good, the list goes.
        QTimer::singleShot(0, this, [this] {
            // When the check runs, the focus has settled; if it came back to the edit, the picker
            // stays open.
            if (m_pEdit->hasFocus()) return;
            HidePopups();
            // An emptied edit shows the placeholder again, which FilterText reads as no filter.
            if (m_pEdit->text().isEmpty()) m_pEdit->SetValueText(AllProducts());
        });
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool picking = m_pPicker && m_pPicker->isVisible();
        // Escape is swallowed in every watched widget.
        if (key == Qt::Key_Escape) return true;
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == m_pEdit) {
                // With the picker open on a product, Return confirms it, and the picker's
                // PickedForAnchor reply reloads the list; otherwise Return searches with the typed
                // text.
                if (picking && !m_pPicker->CurrentText().isEmpty()) {
                    m_pPicker->ConfirmSelection();
                } else {
                    HidePopups();
                    LoadStocks();
                    RecordFuncUse(QStringLiteral("2014"));
                }
            } else if (watched == m_pDrop || watched == m_pSearch || watched == m_pExport) {
                static_cast<QPushButton*>(watched)->click();
            }
            return true;
        }
        if (watched == m_pEdit && key == Qt::Key_Down) {
            if (picking)
                m_pPicker->MoveSelection(1);
            else
                ShowProductPicker(false);
            // Down opens the picker filtered by the edit's text, or moves its selection if it is
            // already open.
            return true;
        }
        if (watched == m_pEdit && key == Qt::Key_Up && picking) {
            m_pPicker->MoveSelection(0);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CStockStatDlg::LayoutControls() {
    const int l = 0, t = 0, r = width();
    // The QRect corners are inclusive, so the edit is 142 pixels wide (10 to 151) and 25 high.
    m_pEdit->setGeometry(QRect(QPoint(l + 10, t + 10), QPoint(l + 151, t + 34)));
    m_pDrop->setGeometry(QRect(QPoint(l + 152, t + 10), QPoint(l + 169, t + 34)));
    m_pSearch->setGeometry(QRect(QPoint(l + 180, t + 10), QPoint(l + 239, t + 34)));
    m_pExport->setGeometry(QRect(QPoint(r - 70, t + 10), QPoint(r - 11, t + 34)));
    // The grids start 12 pixels below the row of controls.
    LayoutGrids(t + 46, kListWidths, kTotalsWidths);
    update();
}
