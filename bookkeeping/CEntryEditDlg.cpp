#include "CEntryEditDlg.h"

#include <QDate>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>

#include "BookHost.h"
#include "CBaseDataPickerDlg.h"
#include "CDateEditDlg.h"
#include "CGridUtil.h"
#include "CNumberEdit.h"
#include "CProductBLL.h"
#include "CSaleBill.h"
#include "CSkinBtn.h"
#include "CSkinDraw.h"
#include "CSkinEdit.h"
#include "CSkinMenu.h"
#include "CSpreadGrid.h"
#include "CSysBLL.h"
#include "CppSQLite3Exception.h"
#include "CppSQLite3Transaction.h"
#include "IMainWindowHost.h"
#include "RecordFuncUse.h"
#include "TqbNumber.h"

namespace {

QString Pic(const QString& relative) { return CSkinDraw::ProgramPath(relative); }

const double kFractions[CEntryEditDlg::kColumns + 1] = {0.05, 0.12, -1,   0.03, 0.07, 0.03, 0.1,
                                                        0.1,  0.15, 0.18, 0,    0,    0,    0};

QString Fixed(double value, int decimals) { return QString::number(value, 'f', decimals); }

QString Safe(QString text) {
    CSysBLL::GetSafeString(text);
    return text;
}

}  // namespace

CEntryEditDlg::CEntryEditDlg(int nMode, QWidget* parent) : QWidget(parent), m_nMode(nMode) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_editRowNo = new QLineEdit(this);
    m_editRowNo->setReadOnly(true);
    m_editRowNo->setAlignment(Qt::AlignCenter);
    m_editRowNo->setFocusPolicy(Qt::NoFocus);
    m_pDateBox = new CDateEditDlg(2, this);
    m_editProject = new CSkinEdit(this);
    m_editProject->SetMaxLength(50);
    m_btnProjectDrop = new CSkinBtn(this);
    m_editAmount = new CNumberEdit(this);
    m_editAmount->SetMaxIntDigits(15);
    m_editAmount->SetDecimalPlaces(2);
    m_editAmount->setEnabled(false);
    m_editCustomer = new CSkinEdit(this);
    m_btnCustomerDrop = new CSkinBtn(this);
    const QString drop = QStringLiteral("\\picfile\\SourceFile\\dropArrow_");
    for (CSkinBtn* b : {m_btnProjectDrop, m_btnCustomerDrop}) {
        b->SetBitmaps(Pic(drop + "normal.bmp"), Pic(drop + "on.bmp"), Pic(drop + "press.bmp"),
                      Pic(drop + "disable.bmp"));
        b->setFocusPolicy(Qt::NoFocus);
    }
    const QFont font = HostFont(IMainWindowHost::FontSong12);
    for (QWidget* w : {static_cast<QWidget*>(m_editRowNo), static_cast<QWidget*>(m_editProject),
                       static_cast<QWidget*>(m_editAmount), static_cast<QWidget*>(m_editCustomer)})
        w->setFont(font);
    m_btnSave = new CSkinBtn(QStringLiteral("保存"), this);
    const QString save = QStringLiteral("\\picfile\\Button\\saveBTN_noFont_");
    m_btnSave->SetBitmaps(Pic(save + "normal.bmp"), Pic(save + "on.bmp"), Pic(save + "press.bmp"),
                          Pic(save + "normal.bmp"));
    m_btnSave->setFont(font);
    m_btnSave->SetTextColors(Qt::white, Qt::white);
    m_btnCancel = new CSkinBtn(QStringLiteral("取消"), this);
    const QString grid = QStringLiteral("\\picfile\\SourceFile\\btn_Gird_");
    m_btnCancel->SetBitmaps(Pic(grid + "normal.bmp"), Pic(grid + "on.bmp"), Pic(grid + "press.bmp"),
                            Pic(grid + "normal.bmp"));
    m_btnCancel->setFont(font);
    m_btnCancel->SetTextColors(CSkinDraw::FromColorRef(0x993300),
                               CSkinDraw::FromColorRef(0x993300));
    connect(m_btnSave, &QAbstractButton::clicked, this, &CEntryEditDlg::OnButtonSave);
    connect(m_btnCancel, &QAbstractButton::clicked, this, &CEntryEditDlg::OnButtonCancel);
    connect(m_btnProjectDrop, &QAbstractButton::clicked, this,
            [this] { OpenPicker(true, QString()); });
    connect(m_btnCustomerDrop, &QAbstractButton::clicked, this,
            [this] { OpenPicker(false, QString()); });

    connect(m_pDateBox, &CDateEditDlg::TabOut, this, [this] {
        m_editProject->setFocus();
        m_editProject->selectAll();
    });
    connect(m_editProject, &QLineEdit::textEdited, this,
            [this](const QString& text) { OpenPicker(true, text); });
    connect(m_editCustomer, &QLineEdit::textEdited, this,
            [this](const QString& text) { OpenPicker(false, text); });

    m_pGrid = new CSpreadGrid(this);
    InitGrid();
    for (QWidget* w : {static_cast<QWidget*>(m_editProject), static_cast<QWidget*>(m_editAmount),
                       static_cast<QWidget*>(m_editCustomer), static_cast<QWidget*>(m_btnSave),
                       static_cast<QWidget*>(m_btnCancel), static_cast<QWidget*>(m_pDateBox)})
        w->installEventFilter(this);
    for (QObject* child : m_pDateBox->findChildren<QWidget*>()) child->installEventFilter(this);
}

CEntryEditDlg::~CEntryEditDlg() {
    delete m_pProjectPicker;
    delete m_pCustomerPicker;
}

void CEntryEditDlg::InitGrid() {
    CSpreadGrid* g = m_pGrid;
    CGridUtil::StyleGrid(g, true, false);
    g->SetBool(33, true);
    g->SetBool(32, true);
    g->SetMaxCols(kColumns);
    g->SetMaxRows(m_nRowCount);
    g->SetRowHeightInPixels(-1, 23);
    g->SetRowHeightInPixels(0, 26);
    const bool income = m_nMode == 1;
    const QString captions[kColumns + 1] = {
        QStringLiteral("行号"),
        QStringLiteral("商品条码"),
        QStringLiteral("* 品名及规格"),
        QStringLiteral("* 品名及规格"),
        QStringLiteral("单位"),
        QStringLiteral("单位选择"),
        income ? QStringLiteral("* 销售数量") : QStringLiteral("* 进货数量"),
        income ? QStringLiteral("销售价") : QStringLiteral("进货价"),
        QStringLiteral("金额"),
        QStringLiteral("备注"),
        QStringLiteral("商品ID"),
        QStringLiteral("隐藏单位"),
        QStringLiteral("隐藏编码"),
        QStringLiteral("隐藏名称")};
    for (int c = 0; c <= kColumns; ++c) g->SetCellText(c, 0, captions[c]);
    g->AddCellSpan(ColName, 0, 2, 1);
    g->AddCellSpan(ColUnit, 0, 2, 1);
    CSpreadGridCellType t;
    g->SetCellType(-1, -1, *g->SetTypeEdit(&t, 0x20080, 100, 0, 1));
    g->SetBorder(ColName, -1, 2, 6, 0xFFFFFF);
    g->SetBorder(ColUnit, -1, 2, 6, 0xFFFFFF);
    ApplyNumberFormats();
    connect(g, &CSpreadGrid::EditEnded, this, &CEntryEditDlg::OnGridEditEnd);
    connect(g, &CSpreadGrid::RightClick, this, &CEntryEditDlg::OnGridContextMenu);
}

void CEntryEditDlg::ApplyNumberFormats() {
    CSpreadGridCellType t;
    m_pGrid->SetCellType(ColUnit, -1, *m_pGrid->SetTypeEdit(&t, 0xA20000, 5, 0, 1));
    const int decimals[3] = {BookHost::CountDecimal(), BookHost::PriceDecimal(),
                             BookHost::MoneyDecimal()};
    for (int i = 0; i < 3; ++i)
        m_pGrid->SetCellType(ColQuantity + i, -1,
                             *m_pGrid->SetTypeCurrencyEx(&t, 0, decimals[i], -999999999.9999,
                                                         999999999.9999, true, u'.', u','));
}

void CEntryEditDlg::SetColumnWidths(int w1, int w2, int w3, int w4, int w5, int w6, int w7,
                                    int w8) {
    const int w[8] = {w1, w2, w3, w4, w5, w6, w7, w8};
    std::copy(w, w + 8, m_nWidths);
}

// ---- Layout and painting

void CEntryEditDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutControls();
}

void CEntryEditDlg::LayoutControls() {
    const int* W = m_nWidths;
    int x = 0;
    auto place = [&x](QWidget* w, int gap, int width, int height) {
        x += gap;
        w->setGeometry(x, 0, qMax(0, width), height);
        x += qMax(0, width);
    };
    place(m_editRowNo, 0, W[7] + W[0] + 1, 23);
    place(m_pDateBox, 0, W[1] + 1, 23);
    place(m_editProject, 0, W[2] - 18, 23);
    place(m_btnProjectDrop, 0, 18, 23);
    place(m_editAmount, 0, W[3], 23);
    place(m_editCustomer, 0, W[4] - 18, 23);
    place(m_btnCustomerDrop, 0, 18, 23);
    place(m_btnSave, 1, W[5] + 5, 22);
    m_nSeparatorX = x + 1;
    place(m_btnCancel, 2, W[6] + 5, 22);
    m_pGrid->setGeometry(12, 47, qMax(0, width() - 24), qMax(0, height() - 57));
    CGridUtil::SetGridColWidths(m_pGrid, m_pGrid->width(), kColumns + 1, kFractions);
}

void CEntryEditDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, CSkinDraw::FromColorRef(0xDEDEDE));
    p.setPen(CSkinDraw::FromColorRef(0xB2B2B2));
    p.drawLine(m_nSeparatorX + 1, 1, m_nSeparatorX + 1, 23);
    p.drawLine(0, 23, r.right(), 23);
    p.drawRect(QRect(QPoint(11, 46), QPoint(r.right() - 11, r.bottom() - 9)));
    p.setPen(Qt::black);
    p.setFont(HostFont(IMainWindowHost::FontSong12));
    p.drawText(QRect(8, 28, 200, 16), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("商品明细表"));
}

// ---- Loading

void CEntryEditDlg::LoadEntry(const QStringList& fields) {
    if (fields.size() < 6) return;
    HidePopups();
    BookHost::HideHint();
    m_editRowNo->setText(fields[0]);
    m_pDateBox->SetDate(fields[1]);
    m_editProject->SetValueText(fields[2]);
    m_editAmount->SetValue(fields[3]);
    m_editCustomer->SetValueText(fields[4]);
    m_nEntryId = fields[5].toInt();
    LoadDetailRows(m_nEntryId);
    m_btnProjectDrop->setFocus();
}

void CEntryEditDlg::LoadDetailRows(int id) {
    m_pGrid->ClearRange(1, 1, kColumns, m_pGrid->GetMaxRows());
    if (m_pGrid->GetMaxRows() > m_nRowCount) m_pGrid->SetMaxRows(m_nRowCount);
    QString error;
    CppSQLite3Query q =
        CSaleBill().QueryDetialDataInfo(BookHost::Database(), id, m_nMode == 1 ? 1 : 2, error);
    int row = 0;
    while (!q.isNull() && !q.eof()) {
        ++row;
        if (row > m_pGrid->GetMaxRows()) {
            m_pGrid->SetMaxRows(row);
            m_pGrid->SetRowHeightInPixels(row, 23);
        }
        auto field = [&q](const char* name) { return q.getStringField(QLatin1String(name)); };
        SetCell(ColCode, row, field("productCode"));
        SetCell(ColName, row, field("productName"));
        SetCell(ColUnit, row, field("unit"));
        SetCell(ColQuantity, row, field("quantity"));
        SetCell(ColPrice, row, field("price"));
        SetCell(ColMoney, row, field("money"));
        SetCell(ColRemark, row, field("remark"));
        SetCell(ColId, row, field("id"));
        SetCell(ColFixedUnit, row, field("unit"));
        SetCell(ColLookedCode, row, field("productCode"));
        SetCell(ColLookedName, row, field("productName"));
        q.nextRow();
    }
    q.finalize();
    m_editAmount->setEnabled(row == 0);
}

// ---- Grid

QString CEntryEditDlg::Cell(int col, int row) const {
    return CGridUtil::GetGridCellText(m_pGrid, col, row);
}

void CEntryEditDlg::SetCell(int col, int row, const QString& text) {
    m_pGrid->SetCellText(col, row, text);
}

double CEntryEditDlg::CellNumber(int col, int row) const {
    double value = 0;
    if (!m_pGrid->GetFloat(col, row, &value)) value = TqbNumber::leadingDouble(Cell(col, row));
    return value;
}

bool CEntryEditDlg::RowHasName(int row) const { return !Cell(ColName, row).trimmed().isEmpty(); }

void CEntryEditDlg::RecalcAmount() {
    double sum = 0;
    for (int r = 1; r <= m_pGrid->GetMaxRows(); ++r)
        if (RowHasName(r)) sum += CellNumber(ColMoney, r);
    m_editAmount->SetValue(Fixed(sum, 2));
}

void CEntryEditDlg::UpdateAmountEnabled() {
    bool any = false;
    for (int r = 1; r <= m_pGrid->GetMaxRows() && !any; ++r) any = RowHasName(r);
    m_editAmount->setEnabled(!any);
}

void CEntryEditDlg::OnGridEditEnd(int col, int row) {
    if (row < 1) return;
    if (row == m_pGrid->GetMaxRows() && RowHasName(row)) {
        m_nRowCount = qMax(m_nRowCount, row + 1);
        m_pGrid->SetMaxRows(row + 1);
        m_pGrid->SetRowHeightInPixels(row + 1, 23);
    }
    if (col == ColQuantity || col == ColPrice || col == ColMoney) {
        if (!RowHasName(row)) return;
        double quantity = CellNumber(ColQuantity, row);
        if (quantity == 0) {
            SetCell(ColQuantity, row, QStringLiteral("1.00"));
            quantity = 1;
        }
        if (col == ColMoney)
            SetCell(ColPrice, row, Fixed(CellNumber(ColMoney, row) / quantity, 9));
        else
            SetCell(ColMoney, row, Fixed(quantity * CellNumber(ColPrice, row), 2));
    } else if (col == ColCode) {
        LookupProductByCode(row);
    } else if (col == ColName) {
        const QString name = Safe(Cell(ColName, row));
        if (name.isEmpty()) {
            ClearRow(row);
        } else if (name != Cell(ColLookedName, row)) {
            CppSQLite3Query q = CProductBLL().QueryProductByName(BookHost::Database(), name);
            if (!q.isNull() && !q.eof()) FillFromProduct(row, q);
            q.finalize();
        }
    } else {
        return;
    }
    RecalcAmount();
    UpdateAmountEnabled();
}

void CEntryEditDlg::FillFromProduct(int row, CppSQLite3Query& q) {
    const QString price =
        q.getStringField(m_nMode == 1 ? QStringLiteral("outPrice") : QStringLiteral("inPrice"));
    if (Cell(ColQuantity, row).isEmpty()) SetCell(ColQuantity, row, QStringLiteral("1.00"));
    const QString name = q.getStringField(QStringLiteral("productName"));
    const QString code = q.getStringField(QStringLiteral("productCode"));
    const QString unit = q.getStringField(QStringLiteral("unit"));
    SetCell(ColName, row, name);
    SetCell(ColLookedName, row, name);
    SetCell(ColCode, row, code);
    SetCell(ColLookedCode, row, code);
    SetCell(ColUnit, row, unit);
    SetCell(ColFixedUnit, row, unit);
    SetCell(ColId, row, q.getStringField(QStringLiteral("id")));
    SetCell(ColPrice, row, price.isEmpty() ? QStringLiteral("0.00") : price);
    SetCell(ColMoney, row,
            Fixed(CellNumber(ColQuantity, row) * TqbNumber::leadingDouble(price), 2));
}

void CEntryEditDlg::LookupProductByCode(int row) {
    const QString code = Safe(Cell(ColCode, row));
    if (code.isEmpty() || code == Cell(ColLookedCode, row)) return;
    CProductBLL products;
    int matches = 0;
    CppSQLite3Query q = products.QueryProductByCode(BookHost::Database(), code, matches);
    if (matches == 1 && !q.isNull() && !q.eof()) {
        FillFromProduct(row, q);
    } else if (matches == 0 && !Cell(ColId, row).isEmpty()) {
        // The row held another product: only the barcode typed stays.
        for (int c = ColName; c <= kColumns; ++c)
            if (c != ColRemark) SetCell(c, row, QString());
    }
    q.finalize();
}

void CEntryEditDlg::ClearRow(int row) { m_pGrid->ClearRange(1, row, kColumns, row); }

void CEntryEditDlg::CopyRow(int from, int to) {
    for (int c = 1; c <= kColumns; ++c) SetCell(c, to, m_pGrid->GetCellData(c, from));
}

void CEntryEditDlg::RowOperation(int row, int kind) {
    const int n = m_pGrid->GetMaxRows();
    if (row < 1 || row > n) return;
    auto grow = [this](int rows) {
        m_pGrid->SetMaxRows(rows);
        m_pGrid->SetRowHeightInPixels(rows, 23);
    };
    switch (kind) {
        case 1:  // insert a blank row at the menu row
            if (RowHasName(n) || RowHasName(n - 1)) grow(n + 1);
            for (int r = m_pGrid->GetMaxRows(); r > row; --r) CopyRow(r - 1, r);
            ClearRow(row);
            m_nRowCount = qMax(m_nRowCount, m_pGrid->GetMaxRows());
            break;
        case 2: {  // copy the row under the last filled one
            if (!RowHasName(row)) return;
            int last = 0;
            for (int r = 1; r <= n; ++r)
                if (RowHasName(r)) last = r;
            if (last >= n) grow(n + 1);
            CopyRow(row, last + 1);
            break;
        }
        case 3: {  // delete the row, the rows below move up
            int last = 0;
            for (int r = 1; r <= n; ++r)
                if (RowHasName(r)) last = r;
            for (int r = row; r < n; ++r) CopyRow(r + 1, r);
            ClearRow(n);
            Q_UNUSED(last);
            break;
        }
        case 4:
            m_pGrid->ClearRange(1, 1, kColumns, n);
            break;
        default:
            return;
    }
    RecalcAmount();
    UpdateAmountEnabled();
}

void CEntryEditDlg::OnGridContextMenu(int, int row, const QPoint& globalPos) {
    if (row < 1) row = 1;
    QMenu menu(this);
    menu.addAction(QStringLiteral(" 插入空白行   "))->setData(1);
    menu.addSeparator();
    menu.addAction(QStringLiteral(" 复制当前行   "))->setData(2);
    menu.addSeparator();
    menu.addAction(QStringLiteral(" 删除当前行   "))->setData(3);
    menu.addSeparator();
    menu.addAction(QStringLiteral(" 清空所有行   "))->setData(4);
    QAction* chosen = CSkinMenu::GetInstance()->TrackPopupMenu(&menu, globalPos, this);
    if (chosen) RowOperation(row, chosen->data().toInt());
}

// ---- Pickers

void CEntryEditDlg::OpenPicker(bool project, const QString& key) {
    QPointer<CBaseDataPickerDlg>& picker = project ? m_pProjectPicker : m_pCustomerPicker;
    CSkinEdit* anchor = project ? m_editProject : m_editCustomer;
    if (!picker) {
        // The picker writes into this panel's field only; the list's filters are not its.
        picker = new CBaseDataPickerDlg(this);
        picker->m_nReplyKind = 5;
        picker->m_strMode = project ? QStringLiteral("project") : QStringLiteral("customer");
        picker->ShowPicker(m_nMode, true);
    }
    picker->m_strOwnerName = QStringLiteral("FuncIncomeEdit");
    picker->ResetAddBar();
    CSaleBill bill;
    CppSQLite3Query q = project ? bill.QueryProjectList(BookHost::Database(), QString(), m_nMode, 1)
                                : bill.QueryCustomerList(BookHost::Database(), QString(), m_nMode);
    picker->LoadQuery(q, anchor, QString(), false);
    anchor->setFocus();
}

void CEntryEditDlg::HidePopups() {
    if (m_pProjectPicker) m_pProjectPicker->hide();
    if (m_pCustomerPicker) m_pCustomerPicker->hide();
}

// ---- Keys and mouse

void CEntryEditDlg::mousePressEvent(QMouseEvent* event) {
    emit Pressed();
    QWidget::mousePressEvent(event);
}

bool CEntryEditDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            OnButtonCancel();
            return true;
        }
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier) {
            QWidget* next = nullptr;
            if (watched == m_editProject)
                next = m_editAmount->isEnabled() ? static_cast<QWidget*>(m_editAmount)
                                                 : static_cast<QWidget*>(m_editCustomer);
            else if (watched == m_editAmount)
                next = m_editCustomer;
            else if (watched == m_editCustomer)
                next = m_btnSave;
            else if (watched == m_btnSave)
                next = m_btnCancel;
            if (watched == m_btnCancel) {
                m_pGrid->setFocus();
                m_pGrid->SetActiveCell(ColCode, 1);
                return true;
            }
            if (next) {
                HidePopups();
                next->setFocus();
                if (auto* edit = qobject_cast<QLineEdit*>(next)) edit->selectAll();
                return true;
            }
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter on a button presses it; in a field it does nothing (the panel stays).
            if (auto* button = qobject_cast<QAbstractButton*>(watched)) button->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Save and cancel

void CEntryEditDlg::Hint(QWidget* field, const QString& text) {
    field->setFocus();
    BookHost::ShowHint(field, text);
}

int CEntryEditDlg::CountDetailRows() const {
    int n = 0;
    for (int r = 1; r <= m_pGrid->GetMaxRows(); ++r)
        if (RowHasName(r)) ++n;
    return n;
}

bool CEntryEditDlg::CollectDetailRows(std::vector<BillDetailRow>& rows) {
    rows.clear();
    for (int r = 1; r <= m_pGrid->GetMaxRows(); ++r) {
        const QString name = Safe(Cell(ColName, r)).trimmed();
        if (name.isEmpty()) continue;
        const double quantity = CellNumber(ColQuantity, r);
        if (qAbs(quantity) < 0.000001) {
            m_pGrid->setFocus();
            m_pGrid->SetActiveCell(ColQuantity, r);
            BookHost::ShowHint(m_pGrid, QStringLiteral("请输入非零数值"));
            rows.clear();
            return false;
        }
        BillDetailRow row;
        row.productCode = Safe(Cell(ColCode, r));
        row.productName = name;
        row.unit = Safe(Cell(ColUnit, r));
        row.quantity = Fixed(quantity, BookHost::CountDecimal());
        row.price = Fixed(CellNumber(ColPrice, r), BookHost::PriceDecimal());
        row.money = Fixed(CellNumber(ColMoney, r), BookHost::MoneyDecimal());
        row.remark = Safe(Cell(ColRemark, r));
        rows.push_back(row);
    }
    return true;
}

void CEntryEditDlg::OnButtonSave() {
    HidePopups();
    const QString project = m_editProject->text();
    const QString amount = m_editAmount->text();
    const QString customer = m_editCustomer->text().trimmed();
    const QString date = m_pDateBox->GetDate();
    if (amount.trimmed().isEmpty()) return Hint(m_editAmount, QStringLiteral("金额不能为空！"));
    if (project.isEmpty()) return Hint(m_editProject, QStringLiteral("项目不能为空！"));
    if (customer.isEmpty()) return Hint(m_editCustomer, QStringLiteral("客户不能为空！"));
    if (!QDate::fromString(date, QStringLiteral("yyyy-MM-dd")).isValid())
        return Hint(m_pDateBox, QStringLiteral("请输入正确的日期！"));
    std::vector<BillDetailRow> rows;
    if (!CollectDetailRows(rows)) return;
    CSaleBill bill;
    CppSQLite3DB& db = BookHost::Database();
    bool committed = false;
    try {
        CppSQLite3Transaction tx(db);
        if (m_nMode == 1)
            bill.updateIncome(db, project, amount, date, m_nEntryId, customer, rows);
        else
            bill.updatePayout(db, project, amount, date, m_nEntryId, customer, rows);
        tx.commit();
        committed = true;
    } catch (const CppSQLite3Exception&) {
    }
    if (!committed) return;  // rolled back; the panel keeps what the user typed
    RecordFuncUse(m_nMode == 1 ? QStringLiteral("1009") : QStringLiteral("1020"));
    emit Saved();
}

void CEntryEditDlg::OnButtonCancel() {
    HidePopups();
    BookHost::HideHint();
    emit Cancelled();
}
