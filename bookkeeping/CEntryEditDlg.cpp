/*
 * Edits one income or expense entry in place: a single row of fields (row number, date, project,
 * amount, customer, 保存, 取消) laid out from widths given by SetColumnWidths, with a product grid
 * below it that CProductRowsGrid drives. LoadEntry fills the fields from one list row and reads
 * the entry's product rows from the database. Each RowsChanged signal recomputes the amount, which
 * stays locked while any row is filled. An event filter on the fields, the date box and the grid
 * sends Tab around a fixed cycle, Esc to cancel and Enter to buttons. Save checks the fields,
 * writes the entry and its rows in one transaction, and emits Saved only after the commit.
 */
#include "CEntryEditDlg.h"

#include <QDate>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

#include "BookHost.h"
#include "CBaseDataPickerDlg.h"
#include "CDateEditDlg.h"
#include "CGridUtil.h"
#include "CNumberEdit.h"
#include "CSaleBill.h"
#include "CSkinBtn.h"
#include "CSkinDraw.h"
#include "CSkinEdit.h"
#include "CSpreadGrid.h"
#include "CSysBLL.h"
#include "CppSQLite3Exception.h"
#include "CppSQLite3Transaction.h"
#include "IMainWindowHost.h"
#include "RecordFuncUse.h"

namespace {

QString Pic(const QString& relative) { return CSkinDraw::ProgramPath(relative); }

// One fraction of the grid's width per grid column, kColumns + 1 entries, handed to
// CGridUtil::SetGridColWidths at each layout.
const double kFractions[CEntryEditDlg::kColumns + 1] = {0.05, 0.12, -1,   0.03, 0.07, 0.03, 0.1,
                                                        0.1,  0.15, 0.18, 0,    0,    0,    0};

}  // namespace

CEntryEditDlg::CEntryEditDlg(int nMode, QWidget* parent) : QWidget(parent), m_nMode(nMode) {
    // With an opaque paint event Qt does not clear the background first, so paintEvent fills the
    // whole rect itself.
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
    // Starts locked; LoadDetailRows opens it only for an entry without product rows.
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

    // Leaving the date box with Tab selects the project text, so typing replaces it rather than
    // appending.
    connect(m_pDateBox, &CDateEditDlg::TabOut, this, [this] {
        m_editProject->setFocus();
        m_editProject->selectAll();
    });
    // Each edit by the user reopens or refreshes the matching picker under the field.
    connect(m_editProject, &QLineEdit::textEdited, this,
            [this](const QString& text) { OpenPicker(true, text); });
    connect(m_editCustomer, &QLineEdit::textEdited, this,
            [this](const QString& text) { OpenPicker(false, text); });

    m_pGrid = new CSpreadGrid(this);
    CProductRowsGrid::Options rows;
    rows.minRows = 10;
    rows.rowHeight = 23;
    rows.firstRowHeight = 26;
    rows.headerHeight = true;
    rows.unitOwner = QStringLiteral("FuncIncomeUNIT");
    rows.expenseQuantityCaption = QStringLiteral("* 进货数量");
    rows.wideNumberRange = true;
    // The pickers of the rows are this panel's children: their choices reach these rows only.
    m_pRows = new CProductRowsGrid(m_pGrid, this, m_nMode, rows);
    // Any change in the product rows re-sums them, so the amount field never shows a stale total.
    connect(m_pRows, &CProductRowsGrid::RowsChanged, this, &CEntryEditDlg::RecalcAmount);
    // The grid is watched for Tab and ShortcutOverride; see eventFilter.
    m_pGrid->installEventFilter(this);
    for (QWidget* w : {static_cast<QWidget*>(m_editProject), static_cast<QWidget*>(m_editAmount),
                       static_cast<QWidget*>(m_editCustomer), static_cast<QWidget*>(m_btnSave),
                       static_cast<QWidget*>(m_btnCancel), static_cast<QWidget*>(m_pDateBox)})
        w->installEventFilter(this);
    // The date box's inner widgets are filtered too, so Esc and Enter pressed inside them reach
    // eventFilter.
    for (QObject* child : m_pDateBox->findChildren<QWidget*>()) child->installEventFilter(this);
}

// QPointer reads null for a picker never made or already destroyed, so either delete then does
// nothing.
CEntryEditDlg::~CEntryEditDlg() {
    delete m_pProjectPicker;
    delete m_pCustomerPicker;
}

void CEntryEditDlg::ApplyNumberFormats() { m_pRows->ApplyNumberFormats(); }

// Only stores the widths; they take effect at the next LayoutControls, which runs on resize.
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

// Controls run left to right from x = 0. With the default widths {40,120,150,120,150,60,60,0}: row
// number 0–41, date 41–162, project 162–294, its drop 294–312, amount 312–432, customer 432–564,
// its drop 564–582, 保存 583–648, separator 649, 取消 650–715.
void CEntryEditDlg::LayoutControls() {
    const int* W = m_nWidths;
    int x = 0;
    // Widths below zero are clamped, so a column narrower than the 18-pixel drop button gives an
    // empty edit instead of pulling later controls to the left.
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
    // A 12-pixel inset at each side, 47 at the top and 10 at the bottom, inside the frame that
    // paintEvent draws one pixel further out.
    m_pGrid->setGeometry(12, 47, qMax(0, width() - 24), qMax(0, height() - 57));
    // Rows down to the frame: never fewer than ten, and no blank band under the last one.
    m_pRows->SetMinRows(qMax(10, (m_pGrid->height() - 26 - 2 + 22) / 23));
    CGridUtil::SetGridColWidths(m_pGrid, m_pGrid->width(), kColumns + 1, kFractions);
}

// The separator uses the x from the last LayoutControls, so it sits beside 保存 only once a layout
// has run.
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
    // A list row with fewer than six fields is ignored and the panel keeps what it showed.
    if (fields.size() < 6) return;
    HidePopups();
    BookHost::HideHint();
    m_editRowNo->setText(fields[0]);
    m_pDateBox->SetDate(fields[1]);
    m_editProject->SetValueText(fields[2]);
    m_editAmount->SetValue(fields[3]);
    m_editCustomer->SetValueText(fields[4]);
    // Non-numeric text gives id 0.
    m_nEntryId = fields[5].toInt();
    m_pRows->SetMode(m_nMode);
    LoadDetailRows(m_nEntryId);
    m_btnProjectDrop->setFocus();
}

void CEntryEditDlg::LoadDetailRows(int id) {
    // The old rows are cleared and the grid shrunk to one row before refilling, so nothing from
    // the previous entry survives.
    m_pRows->ResetState();
    m_pGrid->ClearRange(1, 1, kColumns, m_pGrid->GetMaxRows());
    m_pGrid->SetMaxRows(1);
    m_pRows->SetRowCount(m_pRows->MinRows());
    QString error;
    CppSQLite3Query q =
        CSaleBill().QueryDetialDataInfo(BookHost::Database(), id, m_nMode == 1 ? 1 : 2, error);
    int row = 0;
    // A failed query gives a null result; the loop is skipped, row stays 0 and the amount field
    // opens.
    while (!q.isNull() && !q.eof()) {
        ++row;
        m_pRows->SetRowCount(row);
        auto field = [&q](const char* name) { return q.getStringField(QLatin1String(name)); };
        m_pRows->SetCell(ColCode, row, field("productCode"));
        m_pRows->SetCell(ColName, row, field("productName"));
        m_pRows->SetCell(ColUnit, row, field("unit"));
        m_pRows->SetCell(ColQuantity, row, field("quantity"));
        m_pRows->SetCell(ColPrice, row, field("price"));
        m_pRows->SetCell(ColMoney, row, field("money"));
        m_pRows->SetCell(ColRemark, row, field("remark"));
        m_pRows->SetCell(ColId, row, field("id"));
        m_pRows->SetCell(ColFixedUnit, row, field("unit"));
        m_pRows->SetCell(ColLookedCode, row, field("productCode"));
        m_pRows->SetCell(ColLookedName, row, field("productName"));
        q.nextRow();
    }
    q.finalize();
    m_pRows->MoveToCell(0, 0);
    // Rows present: the amount is their sum and stays locked.
    m_editAmount->setEnabled(row == 0);
}

// The amount of an entry with product rows is their sum and cannot be typed; once the last
// row is gone the amount opens again, empty, so that a sum of nothing is never stored unseen.
void CEntryEditDlg::RecalcAmount() {
    double money = 0;
    // SumRows returns the count of filled rows and writes their total: rows of 12.5 and 7.25 give
    // "19.75".
    const int filled = m_pRows->SumRows(nullptr, &money);
    if (filled > 0) {
        m_editAmount->SetValue(QString::number(money, 'f', 2));
        m_editAmount->setEnabled(false);
    } else if (!m_editAmount->isEnabled()) {
        m_editAmount->SetValue(QString());
        m_editAmount->setEnabled(true);
    }
}

// ---- Pickers

void CEntryEditDlg::OpenPicker(bool project, const QString& key) {
    // A reference to the member, so the assignment below stores the new picker in the panel.
    QPointer<CBaseDataPickerDlg>& picker = project ? m_pProjectPicker : m_pCustomerPicker;
    CSkinEdit* anchor = project ? m_editProject : m_editCustomer;
    // Each picker is made once and reused; ShowPicker runs only at its creation.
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
    // The focus goes back to the field, so typing continues there while the list is shown.
    anchor->setFocus();
}

// Also hides the product and unit pickers that belong to the rows.
void CEntryEditDlg::HidePopups() {
    if (m_pProjectPicker) m_pProjectPicker->hide();
    if (m_pCustomerPicker) m_pCustomerPicker->hide();
    m_pRows->HidePickers();
}

// ---- Keys and mouse

void CEntryEditDlg::mousePressEvent(QMouseEvent* event) {
    emit Pressed();
    QWidget::mousePressEvent(event);
}

bool CEntryEditDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride && watched == m_pGrid) {
        // Tab leaves the grid for the date box; the grid must not take it as its own.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            event->accept();
            return true;
        }
    }
    // Esc in any watched widget cancels the whole edit.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            OnButtonCancel();
            return true;
        }
        if (watched == m_pGrid) {
            // Enter, Up and Down walk the rows (CProductRowsGrid); Tab goes to the date box.
            if (key->key() != Qt::Key_Tab) return QWidget::eventFilter(watched, event);
            HidePopups();
            m_pDateBox->setFocus();
            return true;
        }
        // The cycle is project → amount (only while enabled) → customer → 保存 → 取消 → grid's first
        // cell → date box → project. The date box itself is not listed here; it moves on through
        // its TabOut signal.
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
        // Swallowed in every watched widget, so Enter never closes or submits the panel from a
        // field.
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
    BookHost::ShowHint(field, text, FieldHintSpot::BottomLeft(20, 10, 2000));
}

int CEntryEditDlg::CountDetailRows() const { return m_pRows->CountDetailRows(); }

bool CEntryEditDlg::CollectDetailRows(std::vector<BillDetailRow>& rows) {
    // The checks run only if collecting succeeded.
    return m_pRows->CollectDetailRows(rows) && m_pRows->CheckDetailRows(rows);
}

void CEntryEditDlg::RowOperation(int row, int kind) { m_pRows->RowOperation(row, kind); }

void CEntryEditDlg::OnButtonSave() {
    HidePopups();
    const QString project = m_editProject->text();
    const QString amount = m_editAmount->text();
    const QString customer = m_editCustomer->text().trimmed();
    const QString date = m_pDateBox->GetDate();
    // Checked in this order, and the first failure puts the focus and a hint on its field. The
    // customer is trimmed but the project is not, so a project of spaces passes while a customer
    // of spaces does not.
    if (amount.trimmed().isEmpty()) return Hint(m_editAmount, QStringLiteral("金额不能为空！"));
    if (project.isEmpty()) return Hint(m_editProject, QStringLiteral("项目不能为空！"));
    if (customer.isEmpty()) return Hint(m_editCustomer, QStringLiteral("客户不能为空！"));
    // The date must be exactly yyyy-MM-dd and a real day; a month of 13 fails.
    if (!QDate::fromString(date, QStringLiteral("yyyy-MM-dd")).isValid())
        return Hint(m_pDateBox, QStringLiteral("请输入正确的日期！"));
    std::vector<BillDetailRow> rows;
    // CollectDetailRows shows its own hint on failure.
    if (!CollectDetailRows(rows)) return;
    CSaleBill bill;
    CppSQLite3DB& db = BookHost::Database();
    bool committed = false;
    try {
        // An exception before commit leaves the transaction uncommitted and is swallowed here
        // without a message.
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
    // Recorded only after a commit, with a code chosen by mode.
    RecordFuncUse(m_nMode == 1 ? QStringLiteral("1009") : QStringLiteral("1020"));
    emit Saved();
}

// The fields are not cleared here; the next LoadEntry overwrites them.
void CEntryEditDlg::OnButtonCancel() {
    HidePopups();
    BookHost::HideHint();
    emit Cancelled();
}
