// The product rows of an entry: the grid, its look-ups, pickers, walks, menu, totals and the
// checks before a save.
#include "CRecordEntryDlg.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>

#include "BookHost.h"
#include "CBaseDataPickerDlg.h"
#include "CGridUtil.h"
#include "CProductBLL.h"
#include "CNumberEdit.h"
#include "CSkinMenu.h"
#include "CSpreadGrid.h"
#include "CSysBLL.h"
#include "TqbNumber.h"

namespace {

constexpr quint32 kActiveBack = 0xFFEBE1;
constexpr quint32 kNormalBack = 0xFFFFFF;

enum MenuCommand {
    CmdInsertRow = 1031,
    CmdCopyRow = 1032,
    CmdDeleteRow = 1033,
    CmdClearRows = 1034
};

QString Cleaned(QString text) {
    CSysBLL::GetSafeString(text);
    return text.trimmed();
}

}  // namespace

QString CRecordEntryDlg::Cell(int col, int row) const {
    return CGridUtil::GetGridCellText(m_gridDetail, col, row);
}

void CRecordEntryDlg::SetCell(int col, int row, const QString& text) {
    m_gridDetail->SetCellText(col, row, text);
}

double CRecordEntryDlg::CellNumber(int col, int row) const {
    return TqbNumber::leadingDouble(CGridUtil::GetGridCellText(m_gridDetail, col, row));
}

// ---- Building

void CRecordEntryDlg::InitDetailGrid() {
    const int price = BookHost::PriceDecimal();
    const int count = BookHost::CountDecimal();
    const int money = BookHost::MoneyDecimal();
    CSpreadGridCellType type;

    CGridUtil::StyleGrid(m_gridTotal, true, false);
    m_gridTotal->SetRowUserResize(-1, 2);
    m_gridTotal->SetColUserResize(-1, 2);
    m_gridTotal->SetMaxRows(1);
    m_gridTotal->SetMaxCols(kColumns);
    m_gridTotal->SetRowHeightInPixels(-1, 25);
    m_gridTotal->SetColHeaderRows(0);
    m_gridTotal->SetCellType(-1, -1, *m_gridTotal->SetTypeStaticText(&type, 1 | 8));
    m_gridTotal->SetCellText(0, 1, QStringLiteral("合计"));
    m_gridTotal->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_gridTotal->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    m_gridDetail->SetBool(33, true);
    m_gridDetail->SetBool(32, true);
    m_gridDetail->SetRowUserResize(-1, 2);
    m_gridDetail->SetColUserResize(-1, 2);
    CGridUtil::StyleGrid(m_gridDetail, true, false);
    if (m_gridDetail->GetMaxRows() < kInitialRows) m_gridDetail->SetMaxRows(kInitialRows);
    m_gridDetail->SetMaxCols(kColumns);
    m_gridDetail->SetRowHeightInPixels(-1, 25);
    m_gridDetail->SetRowHeightInPixels(1, 26);
    m_gridDetail->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    const bool income = m_nMode == 1;
    const QString captions[kColumns + 1] = {
        QStringLiteral("行号"),
        QStringLiteral("商品条码"),
        QStringLiteral("* 品名及规格"),
        QStringLiteral("* 品名及规格"),
        QStringLiteral("单位"),
        QStringLiteral("单位选择"),
        income ? QStringLiteral("* 销售数量") : QStringLiteral("*进货数量"),
        income ? QStringLiteral("销售价") : QStringLiteral("进货价"),
        QStringLiteral("金额"),
        QStringLiteral("备注"),
        QStringLiteral("商品ID"),
        QStringLiteral("隐藏单位"),
        QStringLiteral("隐藏编码"),
        QStringLiteral("隐藏名称")};
    m_gridDetail->SetColHeaderRows(1);
    for (int c = 0; c <= kColumns; ++c) m_gridDetail->SetCellText(c, 0, captions[c]);

    for (CSpreadGrid* grid : {m_gridDetail, m_gridTotal}) {
        // A name or a unit and its arrow cell read as one cell.
        grid->SetBorder(ColName, -1, 2, 1, 0xFFFFFF);
        grid->SetBorder(ColUnit, -1, 2, 1, 0xFFFFFF);
        grid->SetBorder(ColNameArrow, -1, 4 | 8, 1, 0xBEBEBE);
        grid->SetBorder(ColUnitArrow, -1, 4 | 8, 1, 0xBEBEBE);
    }
    m_gridDetail->AddCellSpan(ColName, 0, 2, 1);
    m_gridDetail->AddCellSpan(ColUnit, 0, 2, 1);

    m_gridDetail->SetCellType(-1, -1, *m_gridDetail->SetTypeEdit(&type, 0, 100, 0, 1));
    for (CSpreadGrid* grid : {m_gridDetail, m_gridTotal}) {
        grid->SetCellType(
            ColPrice, -1,
            *grid->SetTypeCurrencyEx(&type, 0, price, -9999999.9999, 9999999.9999, true));
        grid->SetCellType(
            ColQuantity, -1,
            *grid->SetTypeCurrencyEx(&type, 0, count, -9999999.9999, 9999999.9999, true));
        grid->SetCellType(ColMoney, -1,
                          *grid->SetTypeCurrencyEx(&type, 0, money, -1e14, 1e14, true));
    }
    m_gridTotal->SetModeValue(1);
    m_gridDetail->SetCellType(ColUnit, -1, *m_gridDetail->SetTypeEdit(&type, 0, 5, 0, 1));
    m_gridDetail->SetCellType(ColNameArrow, -1, *m_gridDetail->SetTypeStaticText(&type, 4 | 8));
    m_gridDetail->SetCellType(ColUnitArrow, -1, *m_gridDetail->SetTypeStaticText(&type, 4 | 8));
    LayoutControls();
}

// ---- Rows

void CRecordEntryDlg::HighlightActiveRow() {
    int col = 0, row = 0;
    m_gridDetail->GetActiveCell(&col, &row);
    if (row < 1) return;
    if (m_nHighlightRow >= 1 && m_nHighlightRow <= m_gridDetail->GetMaxRows()) {
        m_gridDetail->SetColorRange(1, m_nHighlightRow, kColumns, m_nHighlightRow, kNormalBack,
                                    0x000000);
        SetCell(ColNameArrow, m_nHighlightRow, QString());
    }
    m_gridDetail->SetColorRange(1, row, kColumns, row, kActiveBack, 0x000000);
    m_gridDetail->SetColor(ColNameArrow, row, kActiveBack, 0x878A80);
    SetCell(ColNameArrow, row, QStringLiteral("▼"));
    m_nHighlightRow = row;
}

void CRecordEntryDlg::WipeRow(int row, bool keepCode) {
    for (int col : {int(ColName), int(ColUnit), int(ColQuantity), int(ColPrice), int(ColMoney),
                    int(ColId), int(ColLookedCode), int(ColFixedUnit), int(ColLookedName)})
        SetCell(col, row, QString());
    if (!keepCode) SetCell(ColCode, row, QString());
}

void CRecordEntryDlg::MoveToCell(int col, int row) {
    m_bWalking = true;
    m_gridDetail->SetActiveCell(col, row);
    m_bWalking = false;
}

void CRecordEntryDlg::SelectCellText(int col, int row) {
    MoveToCell(col, row);
    const auto type = m_gridDetail->GridModel()->TypeAt(col, row);
    if (type.IsEditable()) m_gridDetail->SetEditSel(0, -1);
}

void CRecordEntryDlg::CellHint(int col, int row, const QString& text) {
    m_gridDetail->setFocus();
    SelectCellText(col, row);
    HighlightActiveRow();
    // The hint points at the cell's editor when it is open, else at the grid.
    QWidget* anchor = m_gridDetail;
    for (QLineEdit* editor : m_gridDetail->findChildren<QLineEdit*>())
        if (editor->isVisible()) anchor = editor;
    BookHost::ShowHint(anchor, text);
}

int CRecordEntryDlg::CountDetailRows() const {
    int n = 0;
    const int rows = m_gridDetail->GetMaxRows();
    for (int r = 1; r <= rows; ++r)
        if (!Cell(ColName, r).trimmed().isEmpty()) ++n;
    return n;
}

int CRecordEntryDlg::LastFilledRow() const {
    for (int r = m_gridDetail->GetMaxRows(); r >= 1; --r)
        if (!Cell(ColName, r).trimmed().isEmpty()) return r;
    return 0;
}

bool CRecordEntryDlg::CollectDetailRows(std::vector<BillDetailRow>& rows) {
    rows.clear();
    const int count = BookHost::CountDecimal();
    const int price = BookHost::PriceDecimal();
    const int money = BookHost::MoneyDecimal();
    const int maxRows = m_gridDetail->GetMaxRows();
    for (int r = 1; r <= maxRows; ++r) {
        const QString name = Cleaned(Cell(ColName, r));
        if (name.isEmpty()) continue;
        const double quantity = CellNumber(ColQuantity, r);
        if (qAbs(quantity) < 0.000001) {
            CellHint(ColQuantity, r, QStringLiteral("请输入非零数值"));
            rows.clear();
            return false;
        }
        BillDetailRow row;
        row.productCode = Cleaned(Cell(ColCode, r));
        row.productName = name;
        row.unit = Cleaned(Cell(ColUnit, r));
        row.quantity = TqbNumber::fixed(quantity, count);
        row.price = TqbNumber::fixed(CellNumber(ColPrice, r), price);
        row.money = TqbNumber::fixed(CellNumber(ColMoney, r), money);
        row.remark = Cleaned(Cell(ColRemark, r));
        rows.push_back(row);
    }
    return true;
}

bool CRecordEntryDlg::CheckDetailRows(const std::vector<BillDetailRow>& rows) {
    const int n = int(rows.size());
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const QString name = rows[i].productName.trimmed();
            if (name != rows[j].productName.trimmed()) continue;
            QString fault;
            if (rows[i].unit.trimmed() != rows[j].unit.trimmed())
                fault = QStringLiteral("同一件商品只支持一个单位");
            else if (rows[i].productCode.trimmed() != rows[j].productCode.trimmed())
                fault = QStringLiteral("同一件商品，商品条码必须一致");
            if (fault.isEmpty()) continue;
            const int maxRows = m_gridDetail->GetMaxRows();
            for (int r = 1; r <= maxRows; ++r) {
                if (Cleaned(Cell(ColName, r)) == name) {
                    CellHint(ColName, r, fault);
                    break;
                }
            }
            return false;
        }
    }
    return true;
}

void CRecordEntryDlg::RecalcTotals() {
    const int count = BookHost::CountDecimal();
    double totalQuantity = 0;
    double totalMoney = 0;
    const int rows = m_gridDetail->GetMaxRows();
    int filled = 0;
    for (int r = 1; r <= rows; ++r) {
        if (Cell(ColName, r).trimmed().isEmpty()) {
            if (!Cell(ColQuantity, r).isEmpty() || !Cell(ColPrice, r).isEmpty() ||
                !Cell(ColMoney, r).isEmpty()) {
                SetCell(ColQuantity, r, QString());
                SetCell(ColPrice, r, QString());
                SetCell(ColMoney, r, QString());
            }
            continue;
        }
        ++filled;
        totalQuantity += TqbNumber::fixed(CellNumber(ColQuantity, r), count).toDouble();
        totalMoney += TqbNumber::fixed(CellNumber(ColMoney, r), 2).toDouble();
    }
    m_gridTotal->SetFloat(ColQuantity, 1, totalQuantity);
    m_gridTotal->SetFloat(ColMoney, 1, totalMoney);
    m_gridTotal->SetCellText(ColPrice, 1, QString());
    if (filled > 0) {
        // With product rows the entry's amount is their sum and cannot be typed.
        m_editAmount->SetValue(TqbNumber::fixed(totalMoney, 2));
        m_editAmount->setEnabled(false);
    } else if (!m_editAmount->isEnabled()) {
        // The rows that made the amount are gone; an amount the user typed is never touched.
        m_editAmount->SetValue(QString());
        m_editAmount->setEnabled(true);
    }
}

// ---- Look-ups

int CRecordEntryDlg::LookupProductByCode() {
    int col = 0, row = 0;
    m_gridDetail->GetActiveCell(&col, &row);
    if (row < 1) return 0;
    QString code = Cell(ColCode, row).trimmed();
    const QString looked = Cell(ColLookedCode, row);
    if (code == looked) return 0;
    if (code.isEmpty()) {
        WipeRow(row, true);
        RecalcTotals();
        return 0;
    }
    CSysBLL::GetSafeString(code);
    CProductBLL product;
    CppSQLite3DB& db = BookHost::Database();
    if (product.QueryProductCountByCode(db, code) > 1) {
        m_nBarcodeChoice = 1;
        ShowProductPicker(code, code, false);
        return 0;
    }
    int found = 0;
    CppSQLite3Query q = product.QueryProductByCode(db, code, found);
    if (!q.isNull()) {
        SetCell(ColLookedCode, row, code);
        if (!q.eof() && !q.getStringField(QStringLiteral("productName")).isEmpty()) {
            const QString name = q.getStringField(QStringLiteral("productName"));
            const QString unit = q.getStringField(QStringLiteral("unit"));
            const QString price = q.getStringField(PriceField());
            SetCell(ColName, row, name);
            SetCell(ColUnit, row, unit);
            SetCell(ColQuantity, row, QStringLiteral("1"));
            SetCell(ColId, row, q.getStringField(QStringLiteral("id")));
            SetCell(ColFixedUnit, row, unit);
            SetCell(ColLookedName, row, name);
            SetCell(ColPrice, row, price);
            SetCell(ColMoney, row, price);
            m_strLastLookupKey = QStringLiteral("%1_%2").arg(name).arg(row);
            RecalcTotals();
            return 1;
        }
    }
    if (!Cell(ColId, row).isEmpty()) {
        WipeRow(row, true);
        SetCell(ColLookedCode, row, QString());
        RecalcTotals();
        CellHint(ColCode, row,
                 QStringLiteral("该货品代码没有对应的货品，请修改货品代码\r\n"
                                "或在品名规格字段直接录入以新增该货品！  \r\n"));
    }
    return 0;
}

int CRecordEntryDlg::LookupProductByName(const QString& nameArg) {
    int col = 0, row = 0;
    m_gridDetail->GetActiveCell(&col, &row);
    if (row < 1) return 0;
    const QString id = Cell(ColId, row);
    const QString lookedName = Cell(ColLookedName, row);
    QString name = nameArg.isEmpty() ? Cell(ColName, row).trimmed() : nameArg.trimmed();
    auto emptyRow = [&](bool lookedCodeToo) {
        for (int c : {int(ColUnit), int(ColPrice), int(ColId), int(ColCode), int(ColRemark),
                      int(ColFixedUnit), int(ColLookedName)})
            SetCell(c, row, QString());
        if (lookedCodeToo) SetCell(ColLookedCode, row, QString());
        SetCell(ColQuantity, row, QStringLiteral("0.00"));
        SetCell(ColMoney, row, QStringLiteral("0.00"));
    };
    if (name.isEmpty()) {
        emptyRow(false);
        RecalcTotals();
        return 0;
    }
    if (name == lookedName) return 0;
    if (!id.isEmpty()) {
        emptyRow(true);
        RecalcTotals();
    }
    QString key = name;
    CSysBLL::GetSafeString(key);
    CppSQLite3Query q = CProductBLL().QueryProductByName(BookHost::Database(), key);
    if (q.isNull() || q.eof()) {
        // An unknown name stays typed: the save adds it as a new product.
        SetCell(ColName, row, name);
        return 0;
    }
    const QString found = q.getStringField(QStringLiteral("productName"));
    const QString code = q.getStringField(QStringLiteral("productCode"));
    const QString unit = q.getStringField(QStringLiteral("unit"));
    const QString price = q.getStringField(PriceField());
    const QString quantity = m_strDefaultQuantity;
    m_strDefaultQuantity = QStringLiteral("1.00");
    SetCell(ColName, row, found);
    SetCell(ColCode, row, code);
    SetCell(ColLookedCode, row, code);
    SetCell(ColUnit, row, unit);
    SetCell(ColFixedUnit, row, unit);
    SetCell(ColQuantity, row, quantity);
    SetCell(ColId, row, q.getStringField(QStringLiteral("id")));
    SetCell(ColLookedName, row, found);
    SetCell(ColPrice, row, price);
    SetCell(ColMoney, row,
            QString::asprintf(
                "%0.6f", TqbNumber::leadingDouble(price) * TqbNumber::leadingDouble(quantity)));
    m_strLastLookupKey = QStringLiteral("%1_%2").arg(found).arg(row);
    if (row == m_gridDetail->GetMaxRows()) m_gridDetail->SetMaxRows(row + 1);
    RecalcTotals();
    return 1;
}

// ---- Pickers

void CRecordEntryDlg::ShowProductPicker(const QString& text, const QString& barcode, bool all) {
    const QString current = text;
    QString search = all ? QString() : text;
    CSysBLL::GetSafeString(search);
    if (!m_pProductPicker) {
        m_pProductPicker = new CBaseDataPickerDlg(this);
        m_pProductPicker->m_nReplyKind = 1;
        connect(m_pProductPicker, &CBaseDataPickerDlg::PickedForGrid, this,
                &CRecordEntryDlg::OnPickerChoice);
    }
    m_pProductPicker->ShowPicker(m_nMode, true);
    m_pProductPicker->m_strMode = QStringLiteral("product");
    m_pProductPicker->m_strOwnerName = QStringLiteral("FuncIncome");
    m_pProductPicker->m_bGridReply = true;
    m_pProductPicker->ResetAddBar();
    CProductBLL product;
    QString err;
    CppSQLite3Query q = m_nBarcodeChoice
                            ? product.QueryProductNameByCode(BookHost::Database(), search)
                            : product.QueryProductName(BookHost::Database(), search, err);
    m_bWalking = true;
    m_pProductPicker->LoadGridQuery(q, m_gridDetail, ColName, current, m_nPickerFromArrow != 0,
                                    barcode);
    m_bWalking = false;
}

void CRecordEntryDlg::ShowUnitPicker(const QString& unit) {
    if (!m_pUnitPicker) {
        m_pUnitPicker = new CBaseDataPickerDlg(this);
        m_pUnitPicker->m_nReplyKind = 1;
        connect(m_pUnitPicker, &CBaseDataPickerDlg::PickedForGrid, this,
                &CRecordEntryDlg::OnPickerChoice);
    }
    m_pUnitPicker->ShowPicker(m_nMode, true);
    m_pUnitPicker->m_strMode = QStringLiteral("unit");
    m_pUnitPicker->m_strOwnerName = QStringLiteral("FuncIncome");
    m_pUnitPicker->m_bGridReply = true;
    m_pUnitPicker->ResetAddBar();
    m_bWalking = true;
    m_pUnitPicker->LoadGridQuery(CProductBLL().queryUnit(BookHost::Database(), QString()),
                                 m_gridDetail, ColUnit, unit, false, QString());
    m_bWalking = false;
}

void CRecordEntryDlg::OnPickerChoice(const QString& kind, const QString& text) {
    m_strDefaultQuantity = QStringLiteral("1.00");
    if (kind == QLatin1String("product")) {
        QString name = text;
        const QStringList parts = text.split(QLatin1Char('~'));
        if (parts.size() == 2) {
            name = parts[0];
            m_strDefaultQuantity = parts[1].isEmpty() ? QStringLiteral("1") : parts[1];
        }
        if (!name.isEmpty()) LookupProductByName(name);
        return;
    }
    int col = 0, row = 0;
    m_gridDetail->GetActiveCell(&col, &row);
    if (row >= 1) SetCell(ColUnit, row, text);
}

// ---- Grid events

void CRecordEntryDlg::OnGridClick(int col, int row) {
    if (m_pProductPicker && col != ColName) m_pProductPicker->hide();
    if (row != m_nPrevRow) {
        // Leaving a row without a name leaves nothing of it behind.
        if (m_nPrevRow >= 1 && m_nPrevRow <= m_gridDetail->GetMaxRows() &&
            Cell(ColName, m_nPrevRow).trimmed().isEmpty())
            WipeRow(m_nPrevRow, false);
        if (m_pProductPicker) m_pProductPicker->hide();
    }
    m_nPrevRow = row;
    if (m_pUnitPicker) m_pUnitPicker->hide();
    if (row >= 1) {
        if (col == ColNameArrow) {
            m_nPickerFromArrow = 1;
            m_nBarcodeChoice = 0;
            ShowProductPicker(Cell(ColName, row), Cell(ColLookedCode, row), true);
        } else if (col == ColUnit || col == ColUnitArrow) {
            if (!Cell(ColFixedUnit, row).isEmpty())
                MoveToCell(0, row);
            else
                ShowUnitPicker(Cell(ColUnit, row));
        } else if (col == ColName || col == ColQuantity || col == ColPrice || col == ColMoney) {
            SelectCellText(col, row);
        }
    }
    HighlightActiveRow();
}

void CRecordEntryDlg::OnGridEditEnd(int col, int row) {
    Q_UNUSED(row);
    if (m_bWalking) return;
    if (col == ColCode)
        LookupProductByCode();
    else if (col == ColName)
        LookupProductByName(QString());
}

void CRecordEntryDlg::OnGridValueChange(int col, int row) {
    if (col == ColQuantity || col == ColPrice) {
        m_gridDetail->SetCellText(
            ColMoney, row,
            TqbNumber::fixed(CellNumber(ColQuantity, row) * CellNumber(ColPrice, row),
                             BookHost::MoneyDecimal()));
    } else if (col == ColMoney) {
        const double quantity = CellNumber(ColQuantity, row);
        // Without a quantity there is no price to work out; the price stays as it is.
        if (qAbs(quantity) >= 0.000001)
            m_gridDetail->SetCellText(
                ColPrice, row,
                TqbNumber::fixed(CellNumber(ColMoney, row) / quantity, BookHost::PriceDecimal()));
    }
    RecalcTotals();
}

void CRecordEntryDlg::OnGridKeyInput(int col, int row, int key) {
    if (col != ColName) return;
    switch (key) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Escape:
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
            return;
        default:
            break;
    }
    int activeCol = 0, activeRow = 0;
    m_gridDetail->GetActiveCell(&activeCol, &activeRow);
    if (activeCol != ColName || activeRow != row) return;
    const QString text = m_gridDetail->GetCellData(ColName, row);
    const QString lookupKey = QStringLiteral("%1_%2").arg(text).arg(row);
    if (lookupKey == m_strLastLookupKey) return;
    m_strLastLookupKey = lookupKey;
    m_nPickerFromArrow = 0;
    if (m_nBarcodeChoice == 0)
        ShowProductPicker(text, Cell(ColCode, row), false);
    else
        m_nBarcodeChoice = 0;
}

void CRecordEntryDlg::OnGridKeyDown(int key, Qt::KeyboardModifiers, bool* handled) {
    int col = 0, row = 0;
    m_gridDetail->GetActiveCell(&col, &row);
    const int maxRows = m_gridDetail->GetMaxRows();
    const bool pickerOpen = m_pProductPicker && m_pProductPicker->isVisible();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        *handled = true;
        if (pickerOpen) {
            m_pProductPicker->MoveSelection(key == Qt::Key_Down ? 1 : 0);
            return;
        }
        if (row < 1) row = 1;
        int target = key == Qt::Key_Up ? row - 1 : row + 1;
        if (target < 1) target = maxRows;
        if (target > maxRows) target = 1;
        MoveToCell(qMax(col, 1), target);
        OnGridClick(qMax(col, 1), target);
        return;
    }
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
    *handled = true;
    if (m_pProductPicker) {
        BookHost::HideHint();
        if (pickerOpen && m_pProductPicker->m_nCurSel != -1)
            m_pProductPicker->ConfirmFirstSelection();
    }
    if (m_pUnitPicker && m_pUnitPicker->isVisible() && m_pUnitPicker->m_nCurSel != -1)
        m_pUnitPicker->ConfirmFirstSelection();
    m_gridDetail->GetActiveCell(&col, &row);
    if (row < 1) row = 1;
    int nextCol = col, nextRow = row;
    if (col == ColCode) {
        if (LookupProductByCode() == 1) {
            if (row == m_gridDetail->GetMaxRows()) m_gridDetail->SetMaxRows(row + 1);
            nextCol = ColCode;
            nextRow = row + 1;
        } else {
            nextCol = ColName;
        }
        // A barcode shared by several products left its list open under the name cell.
        if (m_pProductPicker && m_pProductPicker->isVisible()) return;
    } else if (col == ColName) {
        LookupProductByName(QString());
        // A looked-up product fixes the unit: the walk goes on to the quantity.
        nextCol = Cell(ColFixedUnit, row).isEmpty() ? int(ColUnit) : int(ColQuantity);
    } else if (col == ColUnit) {
        nextCol = ColQuantity;
    } else if (col == ColQuantity) {
        nextCol = ColPrice;
    } else if (col == ColPrice) {
        nextCol = ColMoney;
    } else {
        RecalcTotals();
        if (row == m_gridDetail->GetMaxRows()) m_gridDetail->SetMaxRows(row + 1);
        nextCol = ColCode;
        nextRow = row + 1;
    }
    if (m_pUnitPicker) m_pUnitPicker->hide();
    if (nextRow != row) {
        m_nPrevRow = nextRow;
        if (m_pProductPicker) m_pProductPicker->hide();
    }
    SelectCellText(nextCol, nextRow);
    HighlightActiveRow();
    if (nextCol == ColCode || nextCol == ColUnit) {
        // Opening the editor by the program must not count as typing in the new cell.
        m_strLastLookupKey = QStringLiteral("%1_%2").arg(Cell(ColName, nextRow)).arg(nextRow);
    }
}

void CRecordEntryDlg::OnGridFocusLost() {
    for (CBaseDataPickerDlg* p : {m_pProductPicker.data(), m_pUnitPicker.data()})
        if (p && p->isVisible() && !p->isActiveWindow() &&
            !(QApplication::focusWidget() && p->isAncestorOf(QApplication::focusWidget())) &&
            !(QApplication::focusWidget() &&
              m_gridDetail->isAncestorOf(QApplication::focusWidget())))
            p->hide();
}

// ---- Row menu

void CRecordEntryDlg::OnGridContextMenu(int col, int row, const QPoint& globalPos) {
    int activeCol = 0, activeRow = 0;
    m_gridDetail->GetActiveCell(&activeCol, &activeRow);
    Q_UNUSED(col);
    if (row < 1) row = 1;
    MoveToCell(qMax(activeCol, 1), row);
    m_nPrevRow = row;
    HighlightActiveRow();
    QMenu menu(this);
    menu.addAction(QStringLiteral("插入空白行"))->setData(int(CmdInsertRow));
    menu.addSeparator();
    menu.addAction(QStringLiteral("复制当前行"))->setData(int(CmdCopyRow));
    menu.addSeparator();
    menu.addAction(QStringLiteral("删除当前行"))->setData(int(CmdDeleteRow));
    menu.addSeparator();
    menu.addAction(QStringLiteral("清空所有行"))->setData(int(CmdClearRows));
    QAction* chosen = CSkinMenu::GetInstance()->TrackPopupMenu(&menu, globalPos, this);
    if (!chosen) return;
    switch (chosen->data().toInt()) {
        case CmdInsertRow:
            OnInsertRow();
            break;
        case CmdCopyRow:
            OnCopyRow();
            break;
        case CmdDeleteRow:
            OnDeleteRow();
            break;
        case CmdClearRows:
            OnClearRows();
            break;
        default:
            break;
    }
}

void CRecordEntryDlg::OnInsertRow() {
    int col = 0, row = 0;
    m_gridDetail->GetActiveCell(&col, &row);
    if (row < 1) return;
    const int last = LastFilledRow();
    if (last < row) return;
    if (last == m_gridDetail->GetMaxRows()) m_gridDetail->SetMaxRows(last + 1);
    for (int r = last; r >= row; --r)
        for (int c = 1; c <= kColumns; ++c)
            if (c != ColNameArrow) SetCell(c, r + 1, m_gridDetail->GetCellData(c, r));
    WipeRow(row, false);
    SetCell(ColRemark, row, QString());
    HighlightActiveRow();
    RecalcTotals();
}

void CRecordEntryDlg::OnCopyRow() {
    int col = 0, row = 0;
    m_gridDetail->GetActiveCell(&col, &row);
    if (row < 1 || Cell(ColName, row).trimmed().isEmpty()) return;
    const int maxRows = m_gridDetail->GetMaxRows();
    if (!Cell(ColName, maxRows - 1).trimmed().isEmpty() ||
        !Cell(ColName, maxRows).trimmed().isEmpty())
        m_gridDetail->SetMaxRows(maxRows + 1);
    const int target = LastFilledRow() + 1;
    for (int c = ColCode; c <= ColRemark; ++c)
        if (c != ColNameArrow) SetCell(c, target, m_gridDetail->GetCellData(c, row));
    HighlightActiveRow();
    RecalcTotals();
}

void CRecordEntryDlg::OnDeleteRow() {
    int col = 0, row = 0;
    m_gridDetail->GetActiveCell(&col, &row);
    if (row < 1) return;
    int last = LastFilledRow();
    if (last == 0) last = row;
    const int maxRows = m_gridDetail->GetMaxRows();
    if (row < last) {
        for (int r = row; r < maxRows; ++r)
            for (int c = 1; c <= kColumns; ++c)
                if (c != ColNameArrow) SetCell(c, r, m_gridDetail->GetCellData(c, r + 1));
        for (int c = 1; c <= kColumns; ++c)
            if (c != ColNameArrow) SetCell(c, maxRows, QString());
        m_gridDetail->SetMaxRows(last <= kInitialRows ? kInitialRows : maxRows - 1);
    } else {
        WipeRow(row, false);
        SetCell(ColRemark, row, QString());
        if (maxRows > kInitialRows && row != maxRows) m_gridDetail->SetMaxRows(maxRows - 1);
    }
    HighlightActiveRow();
    RecalcTotals();
}

void CRecordEntryDlg::OnClearRows() {
    m_gridDetail->ClearRange(1, 1, kColumns, m_gridDetail->GetMaxRows());
    m_gridTotal->ClearRange(1, 1, kColumns, 1);
    MoveToCell(0, 0);
    m_nPrevRow = 0;
    m_editAmount->SetValue(QString());
    m_editAmount->setEnabled(true);
}
