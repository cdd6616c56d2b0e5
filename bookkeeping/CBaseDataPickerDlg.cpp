/*
 * A frameless drop-down list that opens under a field, an edit, a button or a grid cell, and
 * offers rows to pick from. Each Load method clears the list through BeginLoad, fills it from a
 * query or a '~' separated string, marks the row matching the anchor's text, and places the popup
 * with PlaceRect before showing it. A click, or Enter forwarded by the owner, reaches NotifyOwner,
 * which writes the choice into the anchor or emits PickedForGrid depending on m_bGridReply and
 * m_nReplyKind. The add bar's name edit saves a unit, customer or project and reloads or writes
 * the new name, and SetTakesFocus lets the window take the keyboard only while that edit is open.
 */
#include "CBaseDataPickerDlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "BookHost.h"
#include "CAddProductDlg.h"
#include "CImageTextBtn.h"
#include "CProductBLL.h"
#include "CSaleBill.h"
#include "CSelectListCtrl.h"
#include "CSkinDraw.h"
#include "CSkinEdit.h"
#include "CSpreadGrid.h"
#include "CSysBLL.h"
#include "CZazizIva.h"
#include "CppSQLite3Exception.h"
#include "IMainWindowHost.h"
#include "ProductTitle.h"
#include "RecordFuncUse.h"
#include "CSkinMessageBox.h"

namespace {

// Hints of the name edit point near its bottom-left corner.
const FieldHintSpot kNameHint = FieldHintSpot::BottomLeft(20, 10, 2000);

// Passed to the list as its row height; PopupHeight does not depend on it.
constexpr int kRowHeight = 24;
// Each row stores its code under this role. AddRow stores the row's own text there, so the code
// NotifyOwner receives always equals the name.
constexpr int kCodeRole = Qt::UserRole + 1;

// The text a field shows: an edit's text, a button's caption.
QString WindowText(QWidget* w) {
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
    return w ? w->windowTitle() : QString();
}

// True when w is container or any of its ancestors; a null w gives false.
bool IsInside(QWidget* w, QWidget* container) {
    for (; w; w = w->parentWidget())
        if (w == container) return true;
    return false;
}

}  // namespace

CBaseDataPickerDlg::CBaseDataPickerDlg(QWidget* parent) : QDialog(parent) {
    // Tool, frameless and not accepting focus, so showing the popup leaves the keyboard on the
    // anchor that the user is typing in.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);

    m_list = new CSelectListCtrl(this);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setUniformItemSizes(true);
    m_list->SetRowHeight(kRowHeight);
    m_list->setMouseTracking(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setFont(HostFont(IMainWindowHost::FontSong12));
    // The viewport's mouse events are handled in eventFilter, so the list's own click selection
    // never runs.
    m_list->viewport()->installEventFilter(this);

    m_btnAdd = new CImageTextBtn(QStringLiteral("添加"), this);
    m_btnAdd->setFocusPolicy(Qt::NoFocus);
    m_editName = new CSkinEdit(this);
    m_editName->SetMaxLength(50);
    m_editName->setFont(HostFont(IMainWindowHost::FontSong12b));
    m_editName->installEventFilter(this);
    m_btnSave = new CImageTextBtn(QStringLiteral("保存"), this);
    m_btnSave->setFocusPolicy(Qt::NoFocus);
    // The add bar starts hidden. ResetAddBar and ShowPicker decide later whether the add button
    // appears.
    m_btnAdd->hide();
    m_editName->hide();
    m_btnSave->hide();
    connect(m_btnAdd, &QPushButton::clicked, this, &CBaseDataPickerDlg::OnButtonAdd);
    connect(m_btnSave, &QPushButton::clicked, this, &CBaseDataPickerDlg::OnButtonSave);
    // Lets OnFocusChanged close the popup when the focus leaves the name edit for anything except
    // the anchor.
    connect(qApp, &QApplication::focusChanged, this, &CBaseDataPickerDlg::OnFocusChanged);
    // m_bAddBar is still false here, so the first size is 150 by 157.
    resize(150, PopupHeight(false));
    BookHost::AddPicker(this);
}

CBaseDataPickerDlg::~CBaseDataPickerDlg() {
    // The focus moves while the window goes; this object must not hear of it any more.
    disconnect(qApp, nullptr, this, nullptr);
    // Paired with the AddPicker call in the constructor.
    BookHost::RemovePicker(this);
}

void CBaseDataPickerDlg::ShowPicker(int nType, bool bAddBar) {
    m_nType = nType;
    m_bAddBar = bAddBar;
    // Shows the add button regardless of bAddBar; ResetAddBar later applies the stored m_bAddBar.
    m_btnAdd->setVisible(true);
}

void CBaseDataPickerDlg::ResetAddBar() {
    // Back to the bar's closed state: the add button only if the bar is enabled, with the name
    // edit and save button hidden. The window also stops taking the focus.
    m_btnAdd->setVisible(m_bAddBar);
    m_editName->hide();
    m_btnSave->hide();
    if (m_bTakesFocus) SetTakesFocus(false);
}

// ---- Loading

void CBaseDataPickerDlg::BeginLoad(QWidget* anchor) {
    // Each load reads m_bShowDelete again, so the owner sets it before loading. m_nCount is not
    // reset here; each load sets it when its rows are valid.
    m_list->SetShowDelete(m_bShowDelete ? 1 : 0);
    m_hOwner = anchor;
    m_nCurSel = -1;
    m_list->clear();
}

void CBaseDataPickerDlg::AddRow(const QString& text) {
    auto* item = new QListWidgetItem(text, m_list);
    item->setData(kCodeRole, text);
}

// -1 for a result set that is not valid (a failed query), else the rows added.
int CBaseDataPickerDlg::InsertQueryRows(CppSQLite3Query& query, const QString& field) {
    int n = 0;
    // An invalid result set adds no rows. Callers then leave m_nCount unchanged and keep the
    // current row at -1.
    if (query.isNull()) return -1;
    for (; !query.eof(); query.nextRow(), ++n) AddRow(query.getStringField(field));
    return n;
}

void CBaseDataPickerDlg::MakeCurrent(int row) {
    m_list->clearSelection();
    // Any row outside the list, -1 included, leaves no current row. The viewport is still
    // repainted so the old highlight disappears.
    if (row < 0 || row >= m_list->count()) {
        m_nCurSel = -1;
        m_list->viewport()->update();
        return;
    }
    m_nCurSel = row;
    QListWidgetItem* item = m_list->item(row);
    m_list->setCurrentItem(item);
    item->setSelected(true);
    // Keeps the current row visible when keys move it past the visible part of the list.
    m_list->scrollToItem(item, QAbstractItemView::EnsureVisible);
    m_list->viewport()->update();
}

int CBaseDataPickerDlg::PopupHeight(bool products) const {
    // A product list is 148 high and any other list 157, plus 36 when the add bar is enabled.
    return (products ? 148 : 157) + (m_bAddBar ? 36 : 0);
}

QRect CBaseDataPickerDlg::PlaceRect(int left, int width, int lowerEdge, int upperEdge, int height,
                                    const QRect& screen) {
    int top = lowerEdge;
    // Example on a 1920x1080 screen: lowerEdge 1000 and height 157 give 1157, which is past 1080,
    // so a popup whose upperEdge is 976 opens at 976 - 157 = 819 instead.
    if (top + height > screen.bottom() + 1) top = upperEdge - height;
    // Never cut off: a popup that fits neither way keeps to the screen's top.
    top = qMax(top, screen.top());
    // Likewise, left 1850 with width 150 would end at 2000, so it moves to 1920 - 150 = 1770. The
    // qMax below still wins when the popup is wider than the screen.
    if (left + width > screen.right() + 1) left = screen.right() + 1 - width;
    left = qMax(left, screen.left());
    return QRect(left, top, width, height);
}

void CBaseDataPickerDlg::ShowAt(const QRect& rect) {
    setGeometry(rect);
    // The children are laid out for the new size before the window shows.
    LayoutControls();
    if (!isVisible()) show();
    raise();
}

void CBaseDataPickerDlg::PlaceUnder(QWidget* anchor, int left, int width, int height) {
    const QPoint top = anchor->mapToGlobal(QPoint(0, 0));
    QScreen* screen = anchor->screen() ? anchor->screen() : QApplication::primaryScreen();
    // Without any screen, a 1920x1080 area at the origin is assumed.
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1920, 1080);
    ShowAt(PlaceRect(left, width, top.y() + anchor->height(), top.y(), height, area));
}

int CBaseDataPickerDlg::LoadQuery(CppSQLite3Query query, QWidget* anchor, const QString& firstRow,
                                  bool bSetText) {
    // Only ever switched on here, so once set it stays on for later loads. It also widens the
    // popup to a fixed 150.
    if (bSetText) m_bSetText = true;
    BeginLoad(anchor);
    if (!firstRow.isEmpty()) AddRow(firstRow);
    const bool valid = InsertQueryRows(query, QStringLiteral("name")) >= 0;
    const QString current = anchor ? WindowText(anchor) : QString();
    int cur = -1;
    if (valid) {
        m_nCount = m_list->count();
        // With a valid query the first row is current unless a row's text equals the anchor's. The
        // last equal row wins when several are equal.
        cur = 0;
        for (int i = 0; i < m_list->count(); ++i)
            if (m_list->item(i)->text() == current) cur = i;
    }
    MakeCurrent(cur);
    // An empty list, or no anchor, hides the popup and gives the focus back to the anchor.
    if (m_list->count() > 0 && anchor) {
        const QPoint g = anchor->mapToGlobal(QPoint(0, 0));
        // In set-text mode the width is a fixed 150; otherwise it is the anchor's width plus 31.
        PlaceUnder(anchor, g.x(), bSetText ? 150 : anchor->width() + 31, PopupHeight(false));
    } else {
        hide();
        if (anchor) anchor->setFocus();
    }
    return m_list->count();
}

int CBaseDataPickerDlg::LoadGridQuery(CppSQLite3Query query, CSpreadGrid* grid, int col,
                                      const QString& current, bool bShowEmpty,
                                      const QString& typed) {
    // Kept for OnButtonAdd, which puts this text into the add-product dialog's barcode.
    m_strTyped = typed;
    m_nGridCol = col;
    BeginLoad(grid);
    // Product rows are read from the productName column, all others from name.
    const QString field = m_strMode == QLatin1String("product") ? QStringLiteral("productName")
                                                                : QStringLiteral("name");
    const bool valid = InsertQueryRows(query, field) >= 0;
    int cur = -1;
    if (valid) {
        m_nCount = m_list->count();
        cur = 0;
        for (int i = 0; i < m_list->count(); ++i)
            if (m_list->item(i)->text() == current) cur = i;
    }
    MakeCurrent(cur);
    // Hidden first; it reappears below only when there are rows or bShowEmpty asks for an empty
    // list.
    hide();
    if (!grid) return m_list->count();
    int activeCol = 0, activeRow = 0;
    grid->GetActiveCell(&activeCol, &activeRow);
    // With bShowEmpty the reply row keeps its previous value instead of the active row.
    if (!bShowEmpty) m_nGridRow = activeRow;
    m_pGrid = grid;
    if (m_list->count() > 0 || bShowEmpty) {
        QRect cell;
        grid->GetCellRect(col, activeRow, &cell);
        const QPoint origin = grid->mapToGlobal(QPoint(0, 0));
        QScreen* screen = grid->screen() ? grid->screen() : QApplication::primaryScreen();
        // Opens 180 wide under the active row's cell, or above it when there is no room below.
        ShowAt(PlaceRect(origin.x() + cell.left(), 180, origin.y() + cell.bottom() + 1,
                         origin.y() + cell.top(), PopupHeight(false), screen->geometry()));
        // Reselects the cell the popup belongs to after the popup shows.
        grid->SetActiveCell(col, activeRow);
        grid->SetEditSel(-1, 0);
    }
    return m_list->count();
}

int CBaseDataPickerDlg::LoadProducts(QWidget* anchor, const QString& filter, bool bAllRow,
                                     int nGridMode, int col) {
    // Grid modes 1 and other nonzero values reply through PickedForGrid with the grid row as kind,
    // because m_nReplyKind is 3.
    m_bGridReply = nGridMode != 0;
    m_nReplyKind = 3;
    BeginLoad(anchor);
    // This first row comes from the query as well and counts in the returned total.
    if (bAllRow) AddRow(QStringLiteral("全部商品"));
    CProductBLL product;
    QString err;
    CppSQLite3Query query = product.QueryProductName(BookHost::Database(), filter, err);
    if (InsertQueryRows(query, QStringLiteral("productName")) >= 0) {
        m_nCount = m_list->count();
        // When rows are valid the first row becomes current, so Enter picks it at once.
        MakeCurrent(m_list->count() > 0 ? 0 : -1);
    }
    if (m_list->count() == 0 || !anchor) {
        hide();
        return m_list->count();
    }
    const QPoint g = anchor->mapToGlobal(QPoint(0, 0));
    if (nGridMode == 0) {
        PlaceUnder(anchor, g.x(), anchor->width() + 20, PopupHeight(true));
    } else if (nGridMode == 1) {
        auto* grid = qobject_cast<CSpreadGrid*>(anchor);
        int activeCol = 0, activeRow = 0;
        QRect cell;
        if (grid) {
            m_pGrid = grid;
            grid->GetActiveCell(&activeCol, &activeRow);
            m_nGridRow = activeRow;
            // When the anchor is not a grid the cell stays an empty QRect, and the popup is 0 + 25
            // = 25 wide at the anchor's left.
            grid->GetCellRect(col, activeRow, &cell);
        }
        QScreen* screen = anchor->screen() ? anchor->screen() : QApplication::primaryScreen();
        ShowAt(PlaceRect(g.x() + cell.left(), cell.width() + 25, g.y() + anchor->height(), g.y(),
                         PopupHeight(true), screen->geometry()));
        if (grid) {
            grid->SetActiveCell(col, activeRow);
            grid->SetEditSel(-1, 0);
        }
    } else {
        hide();
    }
    return m_list->count();
}

int CBaseDataPickerDlg::LoadStringList(QWidget* anchor, const QString& list, const QString& current,
                                       const QString& firstRow, bool bRightAlign) {
    BeginLoad(anchor);
    if (!firstRow.isEmpty()) AddRow(firstRow);
    QStringList parts;
    // Duplicates are dropped before empty parts are skipped. For "a~b~a~" this gives the rows a
    // and b after any first row.
    CSysBLL().splitString(list, '~', parts);
    parts.removeDuplicates();
    for (const QString& part : parts)
        if (!part.isEmpty()) AddRow(part);
    // Here m_nCount is always updated and no row is current unless one equals current. This
    // differs from the query loads, which default to row 0.
    m_nCount = m_list->count();
    int cur = -1;
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->text() == current) cur = i;
    MakeCurrent(cur);
    if (m_list->count() > 0 && anchor) {
        const QPoint g = anchor->mapToGlobal(QPoint(0, 0));
        if (bRightAlign)
            PlaceUnder(anchor, g.x() + anchor->width() + 1 - 120, 120, PopupHeight(false));
        else
            PlaceUnder(anchor, g.x(), anchor->width(), PopupHeight(false));
    } else {
        hide();
    }
    return m_list->count();
}

int CBaseDataPickerDlg::LoadUnits(QWidget* anchor, const QString& filter) {
    // Reply kind 2 makes NotifyOwner emit PickedForAnchor with "2" as kind. SaveUnit also checks
    // this kind to report a newly added unit straight away.
    m_nReplyKind = 2;
    BeginLoad(anchor);
    CppSQLite3Query query = CProductBLL().queryUnit(BookHost::Database(), filter);
    if (InsertQueryRows(query, QStringLiteral("name")) >= 0) {
        m_nCount = m_list->count();
        MakeCurrent(m_list->count() > 0 ? 0 : -1);
    }
    if (m_list->count() > 0 && anchor) {
        const QPoint g = anchor->mapToGlobal(QPoint(0, 0));
        // Unit lists are 80 wider than their anchor.
        PlaceUnder(anchor, g.x(), anchor->width() + 80, PopupHeight(false));
    } else {
        hide();
    }
    return m_list->count();
}

// ---- Keys and the current row

int CBaseDataPickerDlg::MoveSelection(int nStep) {
    m_list->clearSelection();
    const int n = m_list->count();
    if (n == 0) {
        m_nCurSel = -1;
        return 1;
    }
    // Both directions wrap. With 5 rows, Down from row 4 or from no row gives 0, and Up from row 0
    // or from no row gives 4.
    int row = m_nCurSel;
    if (nStep > 0)
        row = (row < 0 || row >= n - 1) ? 0 : row + 1;
    else
        row = (row <= 0 || row >= n) ? n - 1 : row - 1;
    MakeCurrent(row);
    return 1;
}

void CBaseDataPickerDlg::MoveFocusRow(int nStep) {
    if (m_list->count() == 0) return;
    MoveSelection(nStep);
    // The hover highlight follows the keyboard so only one row looks active.
    m_list->SetHotRow(m_nCurSel);
}

int CBaseDataPickerDlg::ConfirmSelection() {
    // One row at most is selected: the list allows a single selection.
    if (m_nCurSel < 0 || m_nCurSel >= m_list->count()) return 0;
    QListWidgetItem* item = m_list->item(m_nCurSel);
    // A row with empty text is not reported, and the popup stays open.
    if (!item->text().isEmpty()) NotifyOwner(item->data(kCodeRole).toString(), item->text(), true);
    return 0;
}

// Confirms the current row, which the query loads set to row 0 by default.
void CBaseDataPickerDlg::ConfirmFirstSelection() { ConfirmSelection(); }

QStringList CBaseDataPickerDlg::RowTexts() const {
    QStringList rows;
    for (int i = 0; i < m_list->count(); ++i) rows << m_list->item(i)->text();
    return rows;
}

QString CBaseDataPickerDlg::CurrentText() const {
    return m_nCurSel >= 0 && m_nCurSel < m_list->count() ? m_list->item(m_nCurSel)->text()
                                                         : QString();
}

QRect CBaseDataPickerDlg::DeleteMarkRect(int row) const {
    const QRect r = m_list->visualItemRect(m_list->item(row));
    // A 22 pixel wide strip at the row's right end, raised 2 pixels. OnRowClicked tests clicks
    // against it.
    return QRect(QPoint(r.right() - 22, r.top() - 2), QPoint(r.right() - 1, r.bottom() - 2));
}

// ---- Reports

void CBaseDataPickerDlg::WriteAnchorText(const QString& text, bool quiet) {
    // The anchor may already be gone, because m_hOwner is a guarded pointer.
    QWidget* anchor = m_hOwner;
    if (!anchor) return;
    // Owners react to what the user types; a text written here must not start a new search.
    QSignalBlocker blocker(quiet ? anchor : nullptr);
    // A CSkinEdit anchor is written through SetValueText; other line edits and buttons through
    // setText.
    if (auto* skin = qobject_cast<CSkinEdit*>(anchor))
        skin->SetValueText(text);
    else if (auto* edit = qobject_cast<QLineEdit*>(anchor))
        edit->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(anchor))
        button->setText(text);
}

void CBaseDataPickerDlg::NotifyOwner(const QString& code, const QString& name, bool close) {
    // An empty code or name only closes the popup, with no signal sent.
    if (code.isEmpty() || name.isEmpty()) {
        hide();
        return;
    }
    QPointer<QWidget> anchor = m_hOwner;
    // Slots connected to the signals may close or delete this popup or its anchor. Both pointers
    // are guarded, and nothing touches members once self is gone.
    QPointer<CBaseDataPickerDlg> self(this);
    if (m_bGridReply) {
        if (m_nReplyKind == 3)
            emit PickedForGrid(QString::number(m_nGridRow), name);
        else
            emit PickedForGrid(m_strMode, name);
    } else if (anchor) {
        // Not quiet, so the anchor's own change signals fire as if the user had typed the name.
        WriteAnchorText(name, false);
        anchor->setFocus();
        if (auto* edit = qobject_cast<QLineEdit*>(anchor.data())) edit->selectAll();
        if (m_nReplyKind == 1)
            emit PickedForAnchor(m_strMode, name);
        else
            emit PickedForAnchor(QString::number(m_nReplyKind), name);
    }
    if (!self) return;
    // With close false, as for a single click while delete marks are shown, the popup stays open
    // on the chosen row.
    if (close && isVisible()) {
        hide();
        m_hOwner = nullptr;
    }
}

// ---- Mouse

void CBaseDataPickerDlg::OnRowClicked(int row, const QPoint& pos) {
    if (row < 0) {
        // A click below the last row keeps the current row and repaints it.
        MakeCurrent(m_nCurSel);
        return;
    }
    QListWidgetItem* item = m_list->item(row);
    if (!m_bShowDelete) {
        MakeCurrent(row);
        // Without delete marks one click picks the row and closes the popup.
        NotifyOwner(item->data(kCodeRole).toString(), item->text(), true);
        return;
    }
    if (DeleteMarkRect(row).contains(pos)) {
        const QString name = item->text();
        if (DeleteProject(name)) {
            delete m_list->takeItem(row);
            m_nCount = m_list->count();
            // The current row is clamped to the shorter list. With 3 rows and row 2 current,
            // deleting any row leaves row 1 current; deleting the last row leaves -1.
            int cur = m_nCurSel >= m_list->count() ? m_list->count() - 1 : m_nCurSel;
            MakeCurrent(cur);
            // The owner's field must not go on showing a project that is gone.
            if (m_hOwner && WindowText(m_hOwner) == name)
                WriteAnchorText(
                    m_nType == 2 ? QStringLiteral("进货付款") : QStringLiteral("卖货收款"), true);
            // Sent only after the database delete succeeded.
            emit ProjectDeleted(name);
            if (m_list->count() == 0) hide();
        }
        return;
    }
    MakeCurrent(row);
    NotifyOwner(item->data(kCodeRole).toString(), item->text(), false);
}

bool CBaseDataPickerDlg::DeleteProject(const QString& name) {
    const QString caption = ProductTitle() + QStringLiteral("提示");
    // A type's reserved project is refused with a message and no database call.
    if ((m_nType == 1 && name == QStringLiteral("卖货收款")) ||
        (m_nType == 2 && name == QStringLiteral("进货付款"))) {
        SkinMessageBox(caption, QStringLiteral("系统预留项，请不要删除"), 0x60, 0);
        return false;
    }
    // Only the answer 1 goes on to the delete; any other answer cancels it.
    if (SkinMessageBox(caption, QStringLiteral("是否确定删除项目:%1").arg(name), 0x20, 4) != 1)
        return false;
    // Outside project mode the confirmation is asked but nothing is deleted.
    if (m_strMode != QLatin1String("project")) return false;
    try {
        // True only when DelProject returns 0. A database exception is logged and reported, and
        // gives false.
        return CSaleBill().DelProject(BookHost::Database(), name, m_nType) == 0;
    } catch (const CppSQLite3Exception& e) {
        CZazizIva::WriteLog(QStringLiteral("DelProject %1").arg(e.errorMessage()),
                            CZazizIva::enLogLevel1, true);
        SkinMessageBox(caption, QStringLiteral("删除失败，请重试！"), 0x30, 0);
        return false;
    }
}

bool CBaseDataPickerDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* me = static_cast<QMouseEvent*>(event);
            // Other buttons are swallowed without any effect on the list.
            if (me->button() != Qt::LeftButton) return true;
            const QPoint pos = me->position().toPoint();
            QListWidgetItem* item = m_list->itemAt(pos);
            OnRowClicked(item ? m_list->row(item) : -1, pos);
            return true;
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            const auto* me = static_cast<QMouseEvent*>(event);
            QListWidgetItem* item = m_list->itemAt(me->position().toPoint());
            // A double click only matters when delete marks are shown; otherwise the first click
            // has already picked the row and closed the popup.
            if (item && m_bShowDelete) {
                MakeCurrent(m_list->row(item));
                NotifyOwner(item->data(kCodeRole).toString(), item->text(), true);
            }
            return true;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            // Releases are swallowed as well, so the list never reacts to half of a click.
            return true;
        }
    } else if (watched == m_editName && event->type() == QEvent::KeyPress) {
        const auto* ke = static_cast<QKeyEvent*>(event);
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
            // Enter in the name edit saves just as the save button does, depending on the mode.
            if (m_strMode == QLatin1String("project"))
                SaveProject();
            else if (m_strMode == QLatin1String("customer"))
                SaveCustomer();
            else if (m_strMode == QLatin1String("unit"))
                SaveUnit();
            return true;
        }
        if (ke->key() == Qt::Key_Escape) {
            // Escape closes the name edit, not the popup.
            ResetAddBar();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CBaseDataPickerDlg::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Down:
            MoveFocusRow(1);
            return;
        case Qt::Key_Up:
            // Any step that is not positive moves up in MoveSelection, so 0 here means Up.
            MoveFocusRow(0);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            ConfirmSelection();
            return;
        case Qt::Key_Escape:
            hide();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

// ---- Add bar

void CBaseDataPickerDlg::OnButtonAdd() {
    if (m_strMode == QLatin1String("product") && m_bGridReply) {
        // The quick dialog is used only for products offered to a grid. It is modal and shown over
        // the shade; its ProductAdded reply is forwarded as PickedForGrid.
        CAddProductDlg dlg(m_nType, parentWidget());
        connect(&dlg, &CAddProductDlg::ProductAdded, this, &CBaseDataPickerDlg::PickedForGrid);
        // Typing in its unit field always lists the units.
        dlg.ResetInput(m_strTyped, 1);
        // Hidden before exec so the popup does not stay over the modal dialog.
        hide();
        BookHost::ShowShade(true);
        dlg.exec();
        BookHost::ShowShade(false);
        return;
    }
    OpenNameEdit();
}

void CBaseDataPickerDlg::OpenNameEdit() {
    m_btnAdd->hide();
    m_editName->show();
    m_btnSave->show();
    LayoutControls();
    // The window must accept focus before the name edit can take it.
    SetTakesFocus(true);
    m_editName->setFocus();
}

void CBaseDataPickerDlg::SetTakesFocus(bool takes) {
    // Repeated calls with the same value do nothing, so the window is not flashed.
    if (takes == m_bTakesFocus) return;
    m_bTakesFocus = takes;
    const bool visible = isVisible();
    const QRect geometry = this->geometry();
    // Changing the window flags hides the window for a moment; that is no closing.
    m_bChangingFlags = true;
    setWindowFlag(Qt::WindowDoesNotAcceptFocus, !takes);
    setAttribute(Qt::WA_ShowWithoutActivating, !takes);
    setFocusPolicy(takes ? Qt::StrongFocus : Qt::NoFocus);
    if (visible) {
        // The geometry saved before the flag change is put back, and the window is shown again
        // where it was.
        setGeometry(geometry);
        show();
        if (takes) {
            raise();
            activateWindow();
        }
    }
    // Only after the window is shown again does hideEvent treat a hide as a real close.
    m_bChangingFlags = false;
}

void CBaseDataPickerDlg::OnFocusChanged(QWidget* old, QWidget* now) {
    // The name edit had the focus and it went somewhere other than the anchor: the popup goes.
    if (!isVisible() || !old || !IsInside(old, this) || IsInside(now, this)) return;
    // Focus moving from the popup back to its own anchor keeps it open.
    if (now && now == m_hOwner) return;
    BookHost::HideHint();
    hide();
}

void CBaseDataPickerDlg::OnButtonSave() {
    // Checked before saving, because the save handlers reload the list and can change m_nCount.
    const bool relayout = m_nCount == 5;
    if (m_strMode == QLatin1String("project"))
        SaveProject();
    else if (m_strMode == QLatin1String("customer"))
        SaveCustomer();
    else if (m_strMode == QLatin1String("unit"))
        SaveUnit();
    if (relayout) LayoutControls();
}

namespace {
// The name typed in the add bar, cleaned like every stored text.
QString CleanName(const QString& typed) {
    // Trimmed on both sides of GetSafeString, so spaces left or exposed by the cleaning count as
    // empty.
    QString text = typed.trimmed();
    CSysBLL::GetSafeString(text);
    return text.trimmed();
}
}  // namespace

void CBaseDataPickerDlg::SaveUnit() {
    const QString text = CleanName(m_editName->text());
    if (text.isEmpty()) {
        BookHost::ShowHint(m_editName, QStringLiteral("单位不能为空！"), kNameHint);
        m_editName->setFocus();
        return;
    }
    int result = -1;
    try {
        // A database exception is logged and shown as a hint, and the name edit keeps what was
        // typed.
        result = CProductBLL().addUnit(BookHost::Database(), text);
    } catch (const CppSQLite3Exception& e) {
        CZazizIva::WriteLog(QStringLiteral("addUnit %1").arg(e.errorMessage()),
                            CZazizIva::enLogLevel1, true);
        BookHost::ShowHint(m_editName, QStringLiteral("保存失败，请重试！"), kNameHint);
        m_editName->setFocus();
        return;
    }
    // Only results 0 and 2 count as saved; any other result returns without a hint.
    if (result != 0 && result != 2) return;
    if (m_nReplyKind == 2) {
        // A unit list opened through LoadUnits hands the new unit straight to its owner and
        // closes.
        NotifyOwner(QStringLiteral("1"), text, true);
        return;
    }
    m_editName->SetValueText(QString());
    m_editName->setFocus();
    if (m_bGridReply && m_pGrid) {
        int col = 0, row = 0;
        m_pGrid->GetActiveCell(&col, &row);
        // For a grid owner the new unit goes into the picker's column of the grid's active row,
        // not the row captured at load time.
        m_pGrid->SetCellText(m_nGridCol, row, text);
    } else {
        m_bOwnerTextSet = false;
        // Written quietly so the owner does not start a new search for the text. The
        // m_bOwnerTextSet flag is false only while it is written.
        WriteAnchorText(text, true);
        m_bOwnerTextSet = true;
    }
}

void CBaseDataPickerDlg::SaveCustomer() {
    const QString text = CleanName(m_editName->text());
    if (text.isEmpty()) {
        BookHost::ShowHint(m_editName, QStringLiteral("客户不能为空！"), kNameHint);
        m_editName->setFocus();
        return;
    }
    const int result = CSaleBill().addCustomer(BookHost::Database(), text, 0, {}, {}, {}, {}, {},
                                               {}, {}, {}, {}, {}, {}, {});
    if (result != 0 && result != 2) {
        BookHost::ShowHint(m_editName, QStringLiteral("保存失败，请重试！"), kNameHint);
        m_editName->setFocus();
        return;
    }
    // The function use is recorded only for result 0, never for result 2, and with a different
    // code per type.
    if (result == 0) RecordFuncUse(m_nType == 1 ? QStringLiteral("1028") : QStringLiteral("1034"));
    QWidget* anchor = m_hOwner;
    // Reloads all customers with no filter, so the new customer appears in the list. The current
    // row is matched against the anchor's old text because the new name is written only
    // afterwards.
    LoadQuery(CSaleBill().QueryCustomerList(BookHost::Database(), QString(), m_nType), anchor,
              QString(), false);
    m_editName->SetValueText(QString());
    WriteAnchorText(text, true);
    m_editName->setFocus();
}

void CBaseDataPickerDlg::SaveProject() {
    const QString text = CleanName(m_editName->text());
    if (text.isEmpty()) {
        BookHost::ShowHint(m_editName, QStringLiteral("项目不能为空！"), kNameHint);
        m_editName->setFocus();
        return;
    }
    const int result = CSaleBill().addProject(BookHost::Database(), text, m_nType);
    if (result != 0 && result != 2) {
        BookHost::ShowHint(m_editName, QStringLiteral("保存失败，请重试！"), kNameHint);
        m_editName->setFocus();
        return;
    }
    if (result == 0) RecordFuncUse(m_nType == 1 ? QStringLiteral("1026") : QStringLiteral("1032"));
    // Written before the reload, so LoadQuery finds the new project by the anchor's text and makes
    // it the current row.
    WriteAnchorText(text, true);
    QWidget* anchor = m_hOwner;
    LoadQuery(CSaleBill().QueryProjectList(BookHost::Database(), QString(), m_nType, 0), anchor,
              QString(), m_bSetText);
    m_editName->SetValueText(QString());
    m_editName->setFocus();
}

// ---- Look

void CBaseDataPickerDlg::LayoutControls() {
    const QRect r = rect();
    // The list leaves room for the add bar when it is enabled, and a 2 pixel margin otherwise.
    const int bar = m_bAddBar ? 38 : 2;
    m_list->setGeometry(1, 1, r.width() - 3, r.height() - bar - 1);
    m_btnAdd->setGeometry(r.left() + 2, r.bottom() - 32, 50, 24);
    // For a 150 wide popup, the edit runs from 2 to 102, and the save button from 104 with width
    // 41.
    const int editRight = r.left() + 2 + r.width() - 50;
    m_editName->setGeometry(r.left() + 2, r.bottom() - 32, editRight - (r.left() + 2), 24);
    m_btnSave->setGeometry(editRight + 2, r.bottom() - 32, r.right() - 4 - (editRight + 2), 24);
}

void CBaseDataPickerDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0xFA, 0xFA, 0xFA));
    p.setPen(QColor(0xB2, 0xB2, 0xB2));
    // Shrunk by one so the 1 pixel border stays inside the window.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CBaseDataPickerDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    LayoutControls();
}

void CBaseDataPickerDlg::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    // A stale hover highlight must not show when the popup opens again.
    m_list->SetHotRow(-1);
    // Only a real close while the name edit held the focus resets the bar and returns the focus.
    // The brief hide inside SetTakesFocus does neither.
    if (m_bTakesFocus && !m_bChangingFlags) {
        // The focus goes back to the field the list was opened for.
        QPointer<QWidget> anchor = m_hOwner;
        // ResetAddBar does not need the anchor; the guarded copy above keeps the anchor available
        // after the bar is reset.
        ResetAddBar();
        if (anchor && anchor->isVisible()) {
            anchor->activateWindow();
            anchor->setFocus();
        }
    }
}
