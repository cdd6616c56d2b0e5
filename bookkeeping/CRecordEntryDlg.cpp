/*
 * Builds and runs the page for recording one income or expense: a project button, a date button
 * with a single-date popup, an amount edit, and a detail area holding the customer field, the
 * product grid with its one-row totals grid, and the record list laid out below. The mode is fixed
 * from the mode text before the CProductRowsGrid is built, and that object does the product-row
 * work; its RowsChanged feeds RecalcTotals. Keys from five of the fields pass through eventFilter
 * and HandleKey, where Tab moves in a fixed cycle and Enter outside the grid saves. OnSaveEntry
 * checks the fields, writes the bill inside one transaction, then records usage codes and empties
 * the page for the next entry.
 */
#include "CRecordEntryDlg.h"

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTimer>

#include "BookHost.h"
#include "CBaseDataPickerDlg.h"
#include "CClock.h"
#include "CDateRangeDlg.h"
#include "CGridUtil.h"
#include "CIniFile.h"
#include "CPlatform.h"
#include "CSaleBill.h"
#include "CSkinBtn.h"
#include "CSkinDraw.h"
#include "CNumberEdit.h"
#include "CSkinEdit.h"
#include "CSkinMessageBox.h"
#include "CSkinStatic.h"
#include "CSpreadGrid.h"
#include "CSysBLL.h"
#include "CZazizIva.h"
#include "CppSQLite3Exception.h"
#include "CppSQLite3Transaction.h"
#include "IMainWindowHost.h"
#include "ProductTitle.h"
#include "RecordFuncUse.h"

namespace {

// The bitmap name is appended to picfile\Button, and CSkinDraw::ProgramPath resolves that relative
// path.
QString Picture(const char* name) {
    return CSkinDraw::ProgramPath(QStringLiteral("\\picfile\\Button\\") + QLatin1String(name));
}

CSkinStatic* MakeLabel(const QString& text, QWidget* parent) {
    auto* label = new CSkinStatic(parent);
    label->setText(text);
    label->setFont(HostFont(IMainWindowHost::FontSong12));
    label->SetTextColor(CSkinDraw::FromColorRef(0x505050));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

// A field-like button whose caption is the value (the project, the date).
CSkinBtn* MakeFieldButton(const char* image, QWidget* parent) {
    // Four bitmap states come from one base name, so "date" gives date_normal, date_on, date_press
    // and date_normal again. The 7 px left offset makes the caption sit like field text.
    // StrongFocus lets the button take Tab focus, so its keys reach the page's event filter.
    auto* button = new CSkinBtn(parent);
    const QString base = QLatin1String(image);
    button->SetBitmaps(
        Picture((base + "_normal.bmp").toLatin1()), Picture((base + "_on.bmp").toLatin1()),
        Picture((base + "_press.bmp").toLatin1()), Picture((base + "_normal.bmp").toLatin1()));
    button->SetTextAlignLeft(1);
    button->SetTextOffset(7, 0);
    button->SetTextColors(QColor(0x50, 0x50, 0x50), QColor(0x50, 0x50, 0x50));
    button->setFont(HostFont(IMainWindowHost::FontSong12));
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

}  // namespace

CRecordEntryDlg::CRecordEntryDlg(const QString& modeText, QWidget* parent)
    : QWidget(parent), m_strMode(modeText) {
    // paintEvent fills the whole rectangle itself, so Qt need not clear the background first.
    setAutoFillBackground(false);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_strDate = CClock::Today().toString(QStringLiteral("yyyy-MM-dd"));

    m_lblProject = MakeLabel(QStringLiteral("项目"), this);
    m_btnProject = MakeFieldButton("project", this);
    m_lblDate = MakeLabel(QStringLiteral("日期"), this);
    m_btnDate = MakeFieldButton("date", this);
    m_btnDate->setText(m_strDate);
    m_lblAmount = MakeLabel(QStringLiteral("金额"), this);
    m_editAmount = new CNumberEdit(this);
    m_editAmount->SetDecimalPlaces(2);
    m_editAmount->SetMaxIntDigits(10);
    m_editAmount->SetTextColor(CSkinDraw::FromColorRef(0xD4601C));
    m_editAmount->setFont(HostFont(IMainWindowHost::FontSong14));
    m_lblCustomer = MakeLabel(QStringLiteral("客户"), this);
    m_editCustomer = new CSkinEdit(this);
    m_editCustomer->SetMaxLength(50);
    m_editCustomer->setFont(HostFont(IMainWindowHost::FontSong12));
    m_btnCustomerDrop = new CSkinBtn(this);
    m_btnCustomerDrop->SetBitmaps(Picture("customer_btn_normal.bmp"),
                                  Picture("customer_btn_on.bmp"), Picture("customer_btn_press.bmp"),
                                  Picture("customer_btn_normal.bmp"));
    // NoFocus keeps the focus in the customer edit when the drop button is clicked, so its
    // FocusOut does not hide the list that the click opens.
    m_btnCustomerDrop->setFocusPolicy(Qt::NoFocus);
    m_gridDetail = new CSpreadGrid(this);
    m_gridTotal = new CSpreadGrid(this);
    m_gridTotal->setFocusPolicy(Qt::NoFocus);
    m_btnVar = new CSkinBtn(this);
    const QString var = Picture("var_btn.bmp");
    m_btnVar->SetBitmaps(var, var, var, var);
    m_btnVar->setFocusPolicy(Qt::NoFocus);

    connect(m_btnProject, &QPushButton::clicked, this, &CRecordEntryDlg::OnProjectDrop);
    connect(m_btnDate, &QPushButton::clicked, this, &CRecordEntryDlg::OnDateButton);
    connect(m_btnCustomerDrop, &QPushButton::clicked, this, &CRecordEntryDlg::OnCustomerDrop);
    connect(m_editCustomer, &QLineEdit::textEdited, this, &CRecordEntryDlg::OnCustomerChange);
    // These five widgets have their key presses, Tab shortcut overrides and focus losses handled
    // in eventFilter below.
    for (QWidget* w : {static_cast<QWidget*>(m_btnProject), static_cast<QWidget*>(m_btnDate),
                       static_cast<QWidget*>(m_editAmount), static_cast<QWidget*>(m_editCustomer),
                       static_cast<QWidget*>(m_gridDetail)})
        w->installEventFilter(this);

    // The totals row is never edited: its active cell stays parked in the row header.
    connect(m_gridTotal, &CSpreadGrid::ActiveCellChanged, this,
            [this](int, int) { m_gridTotal->SetActiveCell(0, 1); });
    // A click also parks the active cell in the header, as a click may not change the active cell.
    connect(m_gridTotal, &CSpreadGrid::Click, this,
            [this](int, int) { m_gridTotal->SetActiveCell(0, 1); });

    // This must run before the rows object is built, because that object receives m_nMode. It must
    // also run before LoadDetailState, whose query looks up m_strDetailName.
    ApplyMode();
    m_pRows = new CProductRowsGrid(m_gridDetail, this, m_nMode, CProductRowsGrid::Options());
    connect(m_pRows, &CProductRowsGrid::RowsChanged, this, &CRecordEntryDlg::RecalcTotals);
    InitDetailGrid();
    // The stored state may set m_bDetailShown, and the next line applies it to the detail
    // controls.
    LoadDetailState();
    ShowDetailControls(m_bDetailShown);
    resize(900, 600);
}

// Each picker is read through its QPointer, so one already destroyed reads as null, and deleting
// null does nothing.
CRecordEntryDlg::~CRecordEntryDlg() {
    delete m_pProjectPicker;
    delete m_pCustomerPicker;
    delete m_pDatePopup;
}

void CRecordEntryDlg::ApplyMode() {
    // Only the exact text "收入" gives income (1); any other text gives expense (2).
    const bool income = m_strMode == QStringLiteral("收入");
    m_nMode = income ? 1 : 2;
    m_btnProject->setText(income ? QStringLiteral("卖货收款") : QStringLiteral("进货付款"));
    m_editCustomer->SetValueText(income ? QStringLiteral("零售客户")
                                        : QStringLiteral("零散供应商"));
    m_strDetailName = income ? QStringLiteral("收入商品明细") : QStringLiteral("支出商品明细");
}

void CRecordEntryDlg::LoadDetailState() {
    // The status is stored under the detail name, so income and expense keep separate open or
    // closed states.
    CppSQLite3Query q = CSysBLL().QueryFuncStatusByName(BookHost::Database(), m_strDetailName);
    if (q.isNull() || q.eof()) return;
    const QString status = q.getStringField(QStringLiteral("status"));
    if (status.isEmpty()) return;
    // Any non-empty status other than "收起" opens the area. No row or an empty status leaves the
    // area closed.
    m_bDetailShown = status != QStringLiteral("收起");
    BookHost::SetDetailState(m_nMode == 1, status);
}

// A null list is accepted, and the layout then runs without it.
void CRecordEntryDlg::SetRecordList(QWidget* list) {
    m_pRecordList = list;
    if (list) {
        list->setParent(this);
        list->show();
    }
    LayoutControls();
}

void CRecordEntryDlg::ShowDetailControls(bool show) {
    // The project, date and amount fields stay visible whichever way the area is toggled.
    for (QWidget* w :
         {static_cast<QWidget*>(m_lblCustomer), static_cast<QWidget*>(m_editCustomer),
          static_cast<QWidget*>(m_btnCustomerDrop), static_cast<QWidget*>(m_gridDetail),
          static_cast<QWidget*>(m_gridTotal), static_cast<QWidget*>(m_btnVar)})
        w->setVisible(show);
}

// ---- Layout and painting

void CRecordEntryDlg::LayoutControls() {
    const QRect r = rect();
    const int L = r.left(), R = r.right() + 1, B = r.bottom() + 1;
    // A rectangle built from two QPoints includes both corners, hence the -1 values; the project
    // button spans x 76 to 225, which is 150 px.
    m_lblProject->setGeometry(QRect(QPoint(L + 40, 24), QPoint(L + 66 - 1, 54 - 1)));
    m_btnProject->setGeometry(QRect(QPoint(L + 76, 24), QPoint(L + 226 - 1, 54 - 1)));
    m_lblDate->setGeometry(QRect(QPoint(L + 310, 24), QPoint(L + 336 - 1, 54 - 1)));
    m_btnDate->setGeometry(QRect(QPoint(L + 346, 24), QPoint(L + 496 - 1, 54 - 1)));
    m_lblAmount->setGeometry(QRect(QPoint(L + 590, 24), QPoint(L + 616 - 1, 54 - 1)));
    m_editAmount->setGeometry(QRect(QPoint(L + 626, 24), QPoint(L + 781 - 1, 54 - 1)));
    m_lblCustomer->setGeometry(QRect(QPoint(L + 40, 74), QPoint(L + 66 - 1, 104 - 1)));
    m_editCustomer->setGeometry(QRect(QPoint(L + 76, 74), QPoint(L + 196 - 1, 104 - 1)));
    m_btnCustomerDrop->setGeometry(QRect(QPoint(L + 196, 74), QPoint(L + 227 - 1, 104 - 1)));
    // This counts the 25 px rows that fit above the totals row and the space under it. At a height
    // of 600: (600 - 118 - 149) / 25 = 13 rows, so gridBottom = 119 + 325 + 26 = 470. The detail
    // grid is then 351 px high (the header plus 13 rows), and the totals row sits at 470.
    const int rowsThatFit = qMax(1, (B - 118 - 149) / 25);
    const int gridBottom = 119 + 25 * rowsThatFit + 26;
    m_gridDetail->setGeometry(L + 10, 119, R - 20 - L, gridBottom - 119);
    m_gridTotal->setGeometry(L + 10, gridBottom, R - 20 - L, 25);
    m_btnVar->setGeometry(R - 28, gridBottom, 18, 25);
    // The index is the column number, with the header as 0. Both grids get the same table so each
    // total sits under its column. Columns 10 to 13 get 0.
    static const double fractions[kColumns + 1] = {0.05, 0.12, -1,   0.03, 0.07, 0.03, 0.1,
                                                   0.1,  0.15, 0.18, 0,    0,    0,    0};
    CGridUtil::SetGridColWidths(m_gridDetail, m_gridDetail->width(), kColumns + 1, fractions);
    CGridUtil::SetGridColWidths(m_gridTotal, m_gridTotal->width(), kColumns + 1, fractions);
    // At a height of 600 the travel is 437, so with the area shown the list starts at y 497 and is
    // 103 px high. With the area closed it starts at 60.
    m_nSlideTravel = B - 163;
    if (m_pRecordList)
        m_pRecordList->setGeometry(L, 60 + (m_bDetailShown ? m_nSlideTravel : 0), R - L,
                                   B - 60 - (m_bDetailShown ? m_nSlideTravel : 0));
}

void CRecordEntryDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutControls();
}

void CRecordEntryDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, CSkinDraw::FromColorRef(0xFAFAFA));
    p.setPen(CSkinDraw::FromColorRef(0xB2B2B2));
    // The frame lines around the detail area are drawn only while it is open.
    if (m_bDetailShown) {
        p.drawLine(r.left() + 10, 118, r.right() - 10, 118);
        p.drawLine(r.left() + 9, 118, r.left() + 9, m_gridTotal->geometry().bottom());
    }
    // The side borders run down to the list's top, or to the bottom when there is no list.
    const int listTop = m_pRecordList ? m_pRecordList->y() : r.bottom();
    p.drawLine(r.left(), 0, r.left(), listTop);
    p.drawLine(r.right(), 0, r.right(), listTop);
}

// ---- Showing, detail area, first-use bubble

void CRecordEntryDlg::OnPageShown(bool, const QString&) { OnPageShown(); }

void CRecordEntryDlg::OnPageShown() {
    // An ini flag of "1" under this mode's key rebuilds the grid once. The flag is written back as
    // "0", so later shows skip the rebuild.
    const QString key = m_nMode == 1 ? QStringLiteral("Funincome") : QStringLiteral("Payout");
    const QString ini = CPlatform::ProgramFolder() + QStringLiteral("TQBMain.ini");
    int how = 0;
    if (CIniFile::GetPrivateProfileString(QStringLiteral("OTHERSET"), key, QString(), ini) ==
        QLatin1String("1")) {
        InitDetailGrid();
        how = 2;
        CIniFile::WritePrivateProfileString(QStringLiteral("OTHERSET"), key, QStringLiteral("0"),
                                            ini);
    }
    emit PageShown(how);
    // The tip is shown 100 ms later through a QPointer, so a page destroyed in the meantime is not
    // touched. Once m_strFirstUse is "1", no tip is scheduled again.
    if (m_strFirstUse == QLatin1String("0")) {
        QPointer<CRecordEntryDlg> self(this);
        QTimer::singleShot(100, this, [self] {
            if (self) self->ShowProductTip();
        });
    }
}

void CRecordEntryDlg::ShowProductTip() {
    CSysBLL sys;
    // A stored "1" means the tip was acknowledged earlier, so it is only marked here.
    if (sys.GetSysSetting(BookHost::Database(), QStringLiteral("testIncProduct")) ==
        QLatin1String("1")) {
        m_strFirstUse = QStringLiteral("1");
        return;
    }
    // A hidden page returns without marking, so the next showing tries again.
    if (!isVisible()) return;
    const QPoint g = m_btnProject->mapToGlobal(QPoint(m_btnProject->width(), 0));
    // The 220 x 80 bubble is placed relative to the project button's top-right corner, shifted 169
    // px left and 75 px down. Only a reply of 2 stores the acknowledgement.
    const int left = g.x() - 169, top = g.y() + 75;
    if (ShowMsgLeadBox(left, top, left + 220, top + 80,
                       QStringLiteral("如需录入商品明细，请点此处."), QStringLiteral("我知道了"),
                       QString(), 1) == 2) {
        sys.UpdateSysSetting(BookHost::Database(), QStringLiteral("testIncProduct"),
                             QStringLiteral("1"));
        m_strFirstUse = QStringLiteral("1");
    }
}

void CRecordEntryDlg::OnExpandDetail(int how) {
    // A how of 1 only closes the area; on a closed area it does nothing.
    if (how == 1 && !m_bDetailShown) return;
    const bool income = m_nMode == 1;
    if (m_bDetailShown) {
        BookHost::SetDetailState(income, QStringLiteral("收起"));
        RecordFuncUse(income ? QStringLiteral("1005") : QStringLiteral("1016"));
        m_bDetailShown = false;
        // When closing, the list slides up before the controls hide. When opening, the controls
        // show before it slides down, so the area is never empty while the list moves.
        SlideRecordList();
        ShowDetailControls(false);
        m_editAmount->setFocus();
    } else {
        BookHost::SetDetailState(income, QStringLiteral("展开"));
        RecordFuncUse(income ? QStringLiteral("1004") : QStringLiteral("1015"));
        ShowDetailControls(true);
        m_bDetailShown = true;
        SlideRecordList();
        m_gridDetail->setFocus();
        m_gridDetail->SetActiveCell(ColCode, 1);
    }
    // The slide only approximates the end position; the layout puts the list exactly where the new
    // state wants it.
    LayoutControls();
    repaint();
    m_pRows->HidePickers();
    emit DetailToggled(m_bDetailShown);
}

void CRecordEntryDlg::SlideRecordList() {
    if (!m_pRecordList) return;
    // This is called after m_bDetailShown has its new value, which sets the direction. With a
    // travel of 437 the step is 21: twenty steps cover 420, and the 21st is clamped at 437. A
    // travel under 20 gives a step of 0 and no animation.
    const int travel = qMax(0, height() - 163);
    const int step = travel / 20;
    QRect r = m_pRecordList->geometry();
    for (int i = 0; i < 21 && step > 0; ++i) {
        // Opening moves the list down over the travel, closing moves it back up.
        r.moveTop(m_bDetailShown ? qMin(60 + travel, r.top() + step) : qMax(60, r.top() - step));
        m_pRecordList->setGeometry(r);
        // Each step repaints at once, because the loop does not return to the event loop between
        // steps.
        repaint();
    }
}

// ---- Project, customer, date

void CRecordEntryDlg::OnProjectDrop() {
    // The picker is built once. Its mode and owner are set again after ShowPicker on every drop.
    if (!m_pProjectPicker) {
        m_pProjectPicker = new CBaseDataPickerDlg(this);
        m_pProjectPicker->m_nReplyKind = 1;
        m_pProjectPicker->m_bShowDelete = true;
    }
    m_pProjectPicker->ShowPicker(m_nMode, true);
    m_pProjectPicker->m_strMode = QStringLiteral("project");
    m_pProjectPicker->m_strOwnerName = QStringLiteral("FuncIncome");
    m_pProjectPicker->ResetAddBar();
    m_pProjectPicker->LoadQuery(
        CSaleBill().QueryProjectList(BookHost::Database(), QString(), m_nMode, 0), m_btnProject,
        QString(), true);
}

void CRecordEntryDlg::ShowCustomers(const QString& key) {
    if (!m_pCustomerPicker) {
        m_pCustomerPicker = new CBaseDataPickerDlg(this);
        m_pCustomerPicker->m_nReplyKind = 1;
        m_pCustomerPicker->m_strMode = QStringLiteral("customer");
        m_pCustomerPicker->m_strOwnerName = QStringLiteral("FuncIncome");
        m_pCustomerPicker->ShowPicker(m_nMode, true);
    }
    m_pCustomerPicker->ResetAddBar();
    QString search = key;
    // The typed key goes through CSysBLL::GetSafeString before it reaches the customer query.
    CSysBLL::GetSafeString(search);
    m_pCustomerPicker->LoadQuery(
        CSaleBill().QueryCustomerList(BookHost::Database(), search, m_nMode), m_editCustomer,
        QString(), false);
    // The focus returns to the edit so typing can go on while the list filters.
    m_editCustomer->setFocus();
}

// Typing filters the list by the text, and the drop button below lists all customers with an empty
// key.
void CRecordEntryDlg::OnCustomerChange() { ShowCustomers(m_editCustomer->text()); }

void CRecordEntryDlg::OnCustomerDrop() { ShowCustomers(QString()); }

void CRecordEntryDlg::OnDateButton() {
    // The popup is built and connected once, in single-date mode.
    if (!m_pDatePopup) {
        m_pDatePopup = new CDateRangeDlg;
        m_pDatePopup->m_nMode = CDateRangeDlg::ModeSingle;
        m_pDatePopup->Create(this);
        connect(m_pDatePopup, &CDateRangeDlg::DateChosen, this,
                [this](int field, const QString& date) {
                    // Only field 2 of DateChosen is taken as the entry's date.
                    if (field == 2) OnDatePicked(date);
                });
        connect(m_pDatePopup, &CDateRangeDlg::TodayChosen, this, [this](const QString& today) {
            OnDatePicked(today);
            m_pDatePopup->hide();
        });
    }
    // The popup opens with the current date as both ends of its range.
    m_pDatePopup->InitRange(m_strDate, m_strDate);
    m_pDatePopup->ShowAt(m_btnDate, 3, 1);
}

void CRecordEntryDlg::OnDatePicked(const QString& date) {
    // An empty date leaves the current one unchanged.
    if (date.isEmpty()) return;
    m_strDate = date;
    m_btnDate->setText(date);
}

void CRecordEntryDlg::OnHidePopups() {
    for (CBaseDataPickerDlg* p : {m_pProjectPicker.data(), m_pCustomerPicker.data()})
        if (p) p->hide();
    m_pRows->HidePickers();
    if (m_pDatePopup) m_pDatePopup->hide();
}

void CRecordEntryDlg::mousePressEvent(QMouseEvent* event) {
    // A press on the page itself closes every popup before normal handling.
    OnHidePopups();
    QWidget::mousePressEvent(event);
}

// ---- Keyboard

void CRecordEntryDlg::keyPressEvent(QKeyEvent* event) {
    // Esc never closes the page; Enter saves from any field outside the grid.
    if (event->key() == Qt::Key_Escape) return;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter on the page itself saves, without the first-use closing.
        OnSaveEntry(0);
        return;
    }
    QWidget::keyPressEvent(event);
}

bool CRecordEntryDlg::HandleKey(QObject* watched, QKeyEvent* event) {
    const int key = event->key();
    // Tab and Backtab move the same way. Project goes to amount (or to date while amount is
    // disabled), amount to date, customer to the grid's first code cell, and grid to project. On
    // the other watched widgets the key is swallowed with no move.
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        if (watched == m_btnProject) {
            if (m_editAmount->isEnabled())
                m_editAmount->setFocus();
            else
                m_btnDate->setFocus();
        } else if (watched == m_editAmount) {
            m_btnDate->setFocus();
        } else if (watched == m_editCustomer) {
            OnHidePopups();
            m_gridDetail->setFocus();
            m_gridDetail->SetActiveCell(ColCode, 1);
        } else if (watched == m_gridDetail) {
            m_btnProject->setFocus();
        }
        return true;
    }
    // Esc is swallowed so it never reaches the page or a dialog.
    if (key == Qt::Key_Escape) return true;
    if (watched == m_editCustomer && m_pCustomerPicker && m_pCustomerPicker->isVisible()) {
        // While the customer list is open its keys belong to it: Enter takes its row.
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            // MoveSelection takes 1 for down and 0 for up.
            m_pCustomerPicker->MoveSelection(key == Qt::Key_Down ? 1 : 0);
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_pCustomerPicker->ConfirmFirstSelection();
            return true;
        }
    }
    if (watched == m_btnProject && m_pProjectPicker && m_pProjectPicker->isVisible()) {
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            m_pProjectPicker->MoveSelection(key == Qt::Key_Down ? 1 : 0);
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_pProjectPicker->ConfirmFirstSelection();
            return true;
        }
    }
    // The grid keeps Enter for its own walk through a row.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && watched != m_gridDetail) {
        OnSaveEntry(0);
        return true;
    }
    return false;
}

bool CRecordEntryDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        if (HandleKey(watched, static_cast<QKeyEvent*>(event))) return true;
    } else if (event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Accepting the override makes Tab arrive as a KeyPress that HandleKey handles, instead of
        // going through Qt's own focus chain.
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            event->accept();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        if (watched == m_editCustomer) {
            // The list stays open when it became the active window (a click into it) or when the
            // focus is still in the edit.
            if (m_pCustomerPicker && m_pCustomerPicker->isVisible() &&
                !m_pCustomerPicker->isActiveWindow() &&
                QApplication::focusWidget() != m_editCustomer)
                m_pCustomerPicker->hide();
            BookHost::HideHint();
        } else if (watched == m_btnProject) {
            if (m_pProjectPicker && m_pProjectPicker->isVisible() &&
                !m_pProjectPicker->isActiveWindow())
                m_pProjectPicker->hide();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Saving

void CRecordEntryDlg::Hint(QWidget* field, const QString& text) {
    // The focus first: leaving a field takes its hint away.
    field->setFocus();
    BookHost::ShowHint(field, text, FieldHintSpot::BottomLeft(20, 10, 2000));
}

// m_nLastBillSeconds changes only after a commit, so a failed save's number can come again. If the
// last save was at second 500 and the clock still reads 500, the code is SRD_501 in income mode.
QString CRecordEntryDlg::NextBillCode() {
    // Two saves within one second must not share a bill number: the seconds only go up.
    qint64 seconds = QDateTime::currentSecsSinceEpoch();
    if (seconds <= m_nLastBillSeconds) seconds = m_nLastBillSeconds + 1;
    return QStringLiteral("%1_%2")
        .arg(m_nMode == 1 ? QStringLiteral("SRD") : QStringLiteral("ZCD"))
        .arg(seconds);
}

int CRecordEntryDlg::OnSaveEntry(int firstUse) {
    OnHidePopups();
    QString project = m_btnProject->text().trimmed();
    const QString amount = m_editAmount->text();
    QString customer = m_editCustomer->text().trimmed();
    const QString date = m_strDate;
    // The checks run in the order amount, customer, project, and each failure returns -1 with a
    // hint on that field.
    if (amount.isEmpty()) {
        Hint(m_editAmount, QStringLiteral("金额不能为空！"));
        return -1;
    }
    if (customer.isEmpty()) {
        // The customer edit is shown only while the detail area is open, so the area is opened
        // before its hint.
        if (!m_bDetailShown) OnExpandDetail(0);
        Hint(m_editCustomer, QStringLiteral("客户不能为空！"));
        return -1;
    }
    if (project.isEmpty()) {
        Hint(m_btnProject, QStringLiteral("项目不能为空！"));
        return -1;
    }
    std::vector<BillDetailRow> rows;
    const int n = CountDetailRows();
    // The rows are collected and checked only when the grid has any, so an entry may have no
    // product rows.
    if (n > 0) {
        if (!CollectDetailRows(rows)) return -1;
        if (!CheckDetailRows(rows)) return -1;
    }
    const bool income = m_nMode == 1;
    const QString billCode = NextBillCode();
    CppSQLite3DB& db = BookHost::Database();
    QStringList codes;
    try {
        // The commit is reached only when the add call returns without throwing.
        CppSQLite3Transaction tx(db);
        // The add call sets these flags; each one it leaves at 0 adds a usage code below.
        int productAdded = -1, projectAdded = -1, customerAdded = -1;
        CSaleBill bill;
        if (income)
            bill.addIncome(db, project, amount, date, productAdded, projectAdded, customerAdded,
                           customer, rows, billCode);
        else
            bill.addPayout(db, project, amount, date, productAdded, projectAdded, customerAdded,
                           customer, rows, billCode);
        tx.commit();
        // The seconds are read back from the committed code, which keeps the next bill number
        // ahead of this one.
        m_nLastBillSeconds = billCode.section(QLatin1Char('_'), 1).toLongLong();
        codes.clear();
        if (productAdded == 0) codes << (income ? QStringLiteral("1029") : QStringLiteral("1035"));
        if (customerAdded == 0) codes << (income ? QStringLiteral("1027") : QStringLiteral("1033"));
        if (projectAdded == 0) codes << (income ? QStringLiteral("1025") : QStringLiteral("1031"));
        // Exactly one code tells whether the entry carried product rows.
        if (!rows.empty())
            codes << (income ? QStringLiteral("1006") : QStringLiteral("1017"));
        else
            codes << (income ? QStringLiteral("1003") : QStringLiteral("1014"));
    } catch (const CppSQLite3Exception& e) {
        CZazizIva::WriteLog(QStringLiteral("save entry %1: %2").arg(billCode, e.errorMessage()),
                            CZazizIva::enLogLevel1, true);
        // Everything typed stays on the page for another attempt.
        SkinMessageBox(ProductTitle(), QStringLiteral("保存失败，请重试！"), 0x30, 0, QString(),
                       QString(), this);
        // A failed write returns 0 rather than -1, since the failure is not one of the checks.
        return 0;
    }
    // The usage counters go to the other database once the entry is safe, in one write.
    BookHost::RecordUses(codes);
    // The amount is emptied and re-enabled after every successful save, and the focus goes to it
    // for the next entry.
    m_editAmount->SetValue(QString());
    m_editAmount->setEnabled(true);
    m_editAmount->setFocus();
    if (!rows.empty()) {
        // The grid is emptied only when rows were saved, including the zero-width columns 10 to
        // 13. The totals row is emptied too, and the rows object forgets its walk state.
        m_gridDetail->ClearRange(1, 1, kColumns, m_gridDetail->GetMaxRows());
        m_gridTotal->ClearRange(1, 1, kColumns, 1);
        m_pRows->ResetState();
        HighlightActiveRow();
    }
    if (firstUse == 1) {
        // With how 1 the area closes only if it is open. processEvents lets the closing finish
        // before the list hears of the save.
        OnExpandDetail(1);
        QApplication::processEvents();
    }
    update();
    emit EntrySaved(m_strMode);
    return 0;
}
