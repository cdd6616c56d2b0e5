/*
 * Lays an editor over one grid row of a list page and writes the changed row back to the business
 * database. SetRowData builds six edits for the mode and fills them from the row text; the owner
 * then calls LayoutFields to line them up with the grid columns. Saving runs ComposeRow and
 * compares the result with m_strRow, and only a differing row is updated inside a transaction.
 * m_strRow then tracks the last saved text, and is cleared after a failed save so a later AskSave
 * only hides. In product mode the unit field drives a picker window, whose opening is steered by
 * m_nUnitListState and the event filter.
 */
#include "CPanleforSp.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

#include "CBaseDataPickerDlg.h"
#include "CNumberEdit.h"
#include "CProductBLL.h"
#include "CSaleBill.h"
#include "CSkinBtn.h"
#include "CSkinEdit.h"
#include "CSkinMessageBox.h"
#include "CSysBLL.h"
#include "CZazizIva.h"
#include "CppSQLite3Exception.h"
#include "CppSQLite3Transaction.h"
#include "IPageHost.h"
#include "ProductTitle.h"
#include "CFieldHint.h"

namespace {

// Reads the number with red in the low byte: 0xFFC757 gives red 0x57, green 0xC7, blue 0xFF.
QColor Bgr(quint32 c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

CSkinEdit* MakeText(QWidget* parent, int maxLength) {
    auto* e = new CSkinEdit(parent);
    e->SetMaxLength(maxLength);
    // The line edit's own limit holds for every way text gets in (keys, input methods, paste).
    e->setMaxLength(maxLength);
    e->setFont(HostFont(IMainWindowHost::FontSong12));
    return e;
}

CNumberEdit* MakeNumber(QWidget* parent, int digits, int places) {
    auto* e = new CNumberEdit(parent);
    // The places come from the host when the editor is built, so a later change of places shows
    // only in editors built afterwards.
    e->SetMaxIntDigits(digits);
    e->SetDecimalPlaces(places);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    e->setFont(HostFont(IMainWindowHost::FontSong12));
    return e;
}

// GetSafeString works on a copy, so the field's own text is left as typed.
QString Cleaned(const QString& text) {
    QString t = text;
    CSysBLL::GetSafeString(t);
    return t;
}

void SetFieldText(QLineEdit* e, const QString& text) {
    // Each edit type is filled through its own setter; a plain QLineEdit gets setText.
    if (auto* n = qobject_cast<CNumberEdit*>(e))
        n->SetValue(text);
    else if (auto* s = qobject_cast<CSkinEdit*>(e))
        s->SetValueText(text);
    else
        e->setText(text);
}

}  // namespace

CPanleforSp::CPanleforSp(QWidget* owner) : QWidget(owner) {
    setObjectName(QStringLiteral("rowEditor"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    // One timer serves every message; a new ShowMessage restarts it, so only the last duration
    // counts.
    m_messageTimer.setSingleShot(true);
    connect(&m_messageTimer, &QTimer::timeout, this, &CPanleforSp::OnMessageEnd);
    // The editor stays hidden until its owner gives it a row and shows it.
    hide();
}

CPanleforSp::~CPanleforSp() { HideFieldHint(); }

void CPanleforSp::SetRowData(const QString& row, const QRect& rect, int mode) {
    m_strRow = row;
    // Any mode other than 2 is treated as a product.
    m_nMode = mode == ModeCustomer ? ModeCustomer : ModeProduct;
    setGeometry(rect);
    IPageHost* host = PageHost();
    // Without a host the number fields default to 2 places.
    const int countPlaces = host ? host->CountDecimal() : 2;
    const int pricePlaces = host ? host->PriceDecimal() : 2;
    if (m_nMode == ModeProduct) {
        m_pEdit1 = MakeText(this, 20);
        m_pEdit2 = MakeText(this, 50);
        m_pEdit3 = MakeText(this, 10);
        m_pEdit3->setAlignment(Qt::AlignCenter);
        m_pEdit4 = MakeNumber(this, 8, countPlaces);
        m_pEdit5 = MakeNumber(this, 7, pricePlaces);
        m_pEdit6 = MakeNumber(this, 7, pricePlaces);
    } else {
        m_pEdit1 = MakeText(this, 50);
        m_pEdit2 = MakeText(this, 20);
        m_pEdit3 = MakeText(this, 30);
        // A mobile number is text: "+86", "-", blanks and leading zeros are kept.
        m_pEdit4 = MakeText(this, 30);
        m_pEdit5 = MakeText(this, 30);
        m_pEdit6 = MakeText(this, 1000);
    }
    // Index i here matches the i-th "~" part in LoadRow and ComposeRow.
    m_edits = {m_pEdit1, m_pEdit2, m_pEdit3, m_pEdit4, m_pEdit5, m_pEdit6};
    const char* names[] = {"field1", "field2", "field3", "field4", "field5", "field6"};
    for (int i = 0; i < m_edits.size(); ++i) {
        m_edits[i]->setObjectName(QLatin1String(names[i]));
        // Focus changes, clicks and keys of every field go through eventFilter.
        m_edits[i]->installEventFilter(this);
        m_edits[i]->setFrame(false);
    }
    m_pSave = new CSkinBtn(QStringLiteral("保存"), this);
    m_pCancel = new CSkinBtn(QStringLiteral("取消"), this);
    m_pSave->setObjectName(QStringLiteral("btnSave"));
    m_pCancel->setObjectName(QStringLiteral("btnCancel"));
    for (CSkinBtn* b : {m_pSave, m_pCancel}) {
        b->SetBitmaps(QStringLiteral("/picfile/SourceFile/btn_Gird_normal.bmp"),
                      QStringLiteral("/picfile/SourceFile/btn_Gird_on.bmp"),
                      QStringLiteral("/picfile/SourceFile/btn_Gird_press.bmp"), QString());
        // The buttons are filtered too, so Enter and Escape pressed on them get the same handling
        // as in the fields.
        b->installEventFilter(this);
    }
    connect(m_pSave, &QPushButton::clicked, this, &CPanleforSp::SaveRow);
    // Cancel only hides: the input stays, and the owner's next click decides.
    connect(m_pCancel, &QPushButton::clicked, this, [this] { hide(); });
    // The row is loaded only after all six edits exist.
    LoadRow();
}

// QList::value gives nullptr for an index outside 0 to 5.
QLineEdit* CPanleforSp::Field(int index) const { return m_edits.value(index); }
QWidget* CPanleforSp::SaveButton() const { return m_pSave; }
QWidget* CPanleforSp::CancelButton() const { return m_pCancel; }

void CPanleforSp::LoadRow() {
    QStringList parts;
    // A row of six parts such as "a~b~c~d~e~f" fills one field each; any other count is logged and
    // leaves the fields empty.
    CSysBLL().splitString(m_strRow, '~', parts);
    if (parts.size() != 6) {
        CZazizIva::WriteLog(QStringLiteral("！\r\n CPanleforSp Wrong"), CZazizIva::enLogLevel1,
                            true);
        return;
    }
    for (int i = 0; i < 6; ++i) SetFieldText(m_edits[i], parts[i]);
}

void CPanleforSp::LayoutFields(const QList<int>& widths) {
    // Fewer than six widths, or a call before SetRowData built the edits, leaves the layout as it
    // is.
    if (m_edits.isEmpty() || widths.size() < 6) return;
    const int top = 1;
    const int h = height() - 2;
    int x = 1;
    // Each edit starts where the last column ended and is one pixel narrower. Example: widths 100,
    // 150, 50, 80, 80, 80 place the edits at 1, 101, 251, 301, 381 and 461 and end x at 541; on a
    // 700 pixel editor mid is 620, so Save spans 542 to 619 and Cancel 621 to 698.
    for (int i = 0; i < 6; ++i) {
        const int w = widths[i];
        m_edits[i]->setGeometry(x, top, qMax(0, w - 1), h);
        m_edits[i]->setVisible(w > 0);
        x += w;
    }
    const int e = x - 1;
    const int mid = e + (width() - e) / 2;
    m_pSave->setGeometry(QRect(QPoint(e + 2, top), QPoint(mid - 1, top + h - 1)));
    m_pCancel->setGeometry(QRect(QPoint(mid + 1, top), QPoint(width() - 2, top + h - 1)));
    m_pEdit1->setFocus();
    m_pEdit1->selectAll();
    // Marking the first field as last selected keeps its first click from selecting the text
    // again.
    m_pLastSel = m_pEdit1;
    update();
}

QString CPanleforSp::ComposeRow() const {
    if (m_edits.size() < 6) return {};
    QStringList f;
    for (QLineEdit* e : m_edits) f << Cleaned(e->text());
    // In customer mode the fifth field is always written empty, whatever it shows.
    if (m_nMode == ModeCustomer) f[4].clear();
    // The product's name and size (second field) or the customer's name (first field) must not be
    // empty; an empty result tells SaveRow to refuse.
    const QString& required = m_nMode == ModeProduct ? f[1] : f[0];
    if (required.isEmpty()) return {};
    return f.join(u'~');
}

void CPanleforSp::ShowMessage(const QString& text, int ms) {
    m_strMessage = text;
    // The message replaces the fields until the timer fires; paintEvent draws it while
    // m_strMessage is set.
    ShowFields(false);
    m_messageTimer.start(ms);
    update();
}

void CPanleforSp::OnMessageEnd() {
    // The editor hides when a message ends, then restores its fields so they are there at its next
    // showing.
    hide();
    m_strMessage.clear();
    ShowFields(true);
    update();
}

void CPanleforSp::ShowFields(bool show) {
    // Edits laid out with zero width stay hidden.
    for (QLineEdit* e : m_edits) e->setVisible(show && e->width() > 0);
    m_pSave->setVisible(show);
    m_pCancel->setVisible(show);
}

void CPanleforSp::SaveRow() {
    const QString text = ComposeRow();
    // After a refused save m_strRow is cleared, so the owner's next click only hides the editor
    // instead of asking or saving again.
    if (text.isEmpty()) {
        ShowMessage(m_nMode == ModeProduct ? QStringLiteral("保存失败:品名及规格为空")
                                           : QStringLiteral("保存失败:客户名称为空"),
                    1200);
        m_strRow.clear();
        return;
    }
    // An unchanged row needs no database write.
    if (text == m_strRow) {
        hide();
        return;
    }
    IPageHost* host = PageHost();
    // Without a host nothing is saved and the editor stays as it is.
    if (!host) return;
    CppSQLite3DB& db = host->BusinessDatabase();
    int result = -1;
    try {
        CppSQLite3Transaction tx(db);
        QString err;
        result = m_nMode == ModeProduct
                     ? CProductBLL().UpdateProductInfo(db, m_nRecordId, text, err)
                     : CSaleBill().UpdateCustomer(db, text, m_nRecordId);
        // The transaction is committed only when the update returns 0; an exception also ends as
        // -1.
        if (result == 0) tx.commit();
    } catch (const CppSQLite3Exception&) {
        result = -1;
    }
    if (result == 0) {
        // m_strRow takes the saved text, so later comparisons see no change.
        m_strRow = text;
        ShowMessage(QStringLiteral("保存成功"), 600);
        emit Saved(text);
        return;
    }
    // Result 2 marks a name that already exists; the editor stays open with the name field
    // selected for another try.
    if (result == 2) {
        QLineEdit* field = m_nMode == ModeProduct ? m_pEdit2 : m_pEdit1;
        QString hint = m_nMode == ModeProduct ? QStringLiteral("品名及规格已经存在")
                                              : QStringLiteral("客户名称已经存在");
        if (m_nMode == ModeProduct) {
            // A deleted product keeps its name for its entries and ledger rows, so the name
            // stays taken; say so rather than point at a product the list does not show.
            CppSQLite3Query active = CProductBLL().QueryProductByName(db, Cleaned(field->text()));
            // No active product by that name means the name belongs to a deleted one.
            if (active.eof()) hint = QStringLiteral("该品名属于已删除的商品，请换一个名称");
            active.finalize();
        }
        ShowFieldHint(field, hint, FieldHintSpot::TopLeft(5, 5, 2000, true));
        field->setFocus();
        field->selectAll();
        update();
        return;
    }
    // A failed save leaves the owner's row as it was; the input stays for another try.
    m_strRow.clear();
}

void CPanleforSp::AskSave(int where) {
    // A click on the grid saves a change without asking, or just hides when nothing changed or no
    // row is held; the unit list is closed either way and state 2 keeps the unit field from
    // reopening it.
    if (where != 0) {
        if (!m_strRow.isEmpty() && ComposeRow() != m_strRow)
            SaveRow();
        else
            hide();
        if (m_pUnitList) {
            m_pUnitList->hide();
            m_nUnitListState = 2;
        }
        return;
    }
    if (m_pUnitList) {
        m_pUnitList->hide();
        m_nUnitListState = 2;
    }
    // Closed is emitted only here, for an unchanged editor closed from the page background; a save
    // or a dropped change does not emit it.
    if (m_strRow.isEmpty() || ComposeRow() == m_strRow) {
        hide();
        emit Closed();
        return;
    }
    const int answer =
        SkinMessageBox(ProductTitle(), QStringLiteral("您确定要保存已修改的记录吗？"), 0x20, 1,
                       QString(), QString(), this);
    // Answer 1 saves; any other answer drops the change and hides.
    if (answer == 1) {
        SaveRow();
    } else {
        m_strRow.clear();
        hide();
    }
}

void CPanleforSp::ShowUnitList() {
    // Only product mode has a unit list, and only with a host.
    if (!PageHost() || m_nMode != ModeProduct) return;
    m_nUnitListState = 0;
    // The picker is built once and reused for each later opening.
    if (!m_pUnitList) {
        m_pUnitList = new CBaseDataPickerDlg(this);
        m_pUnitList->setObjectName(QStringLiteral("unitList"));
        m_pUnitList->m_bGridReply = false;
        // The add bar lets the user type a unit that is not in the list yet.
        m_pUnitList->ShowPicker(3, true);
        m_pUnitList->m_strMode = QStringLiteral("unit");
        m_pUnitList->m_strOwnerName = QStringLiteral("PanleforSP");
        connect(m_pUnitList, &CBaseDataPickerDlg::PickedForAnchor, this,
                &CPanleforSp::OnUnitChosen);
        m_pUnitList->installEventFilter(this);
    }
    m_pUnitList->ResetAddBar();
    // Each opening clears the add bar and reloads the units for the unit field.
    m_pUnitList->LoadUnits(m_pEdit3, QString());
}

void CPanleforSp::OnUnitChosen() {
    // The picker has written the unit into the field.
    m_nUnitListState = 1;
    m_pEdit3->setFocus();
}

void CPanleforSp::OnUnitKillFocus() {
    // Decided once the focus has settled: the picker's own name edit may be taking it.
    QTimer::singleShot(0, this, [this] {
        // Nothing to do if the list was already closed by then.
        if (!m_pUnitList || !m_pUnitList->isVisible()) return;
        // The list stays while it is the active window or the unit field has the focus back.
        if (m_pUnitList->isActiveWindow() || m_pEdit3->hasFocus()) return;
        m_pUnitList->hide();
        m_nUnitListState = 1;
    });
}

void CPanleforSp::hideEvent(QHideEvent* event) {
    // The list is a window of its own: it must not stay behind a hidden editor.
    if (m_pUnitList) m_pUnitList->hide();
    QWidget::hideEvent(event);
}

bool CPanleforSp::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pUnitList) {
        // The list never takes the keyboard from the unit field (some window systems activate
        // any window that is shown); only its name edit does, while the user types a new unit.
        if (event->type() == QEvent::WindowActivate && !m_pUnitList->NameEdit()->isVisible() &&
            isVisible()) {
            window()->activateWindow();
            m_pEdit3->setFocus(Qt::OtherFocusReason);
        }
        // Events of the list are never consumed here.
        return false;
    }
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (event->type() == QEvent::FocusIn && edit == m_pEdit3 && m_nMode == ModeProduct) {
        // The list drops when the user moves into the field, not when the window becomes
        // active again (as it does when the list's own name edit gives the keyboard back).
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // States 0 and 1 allow the list; state 2, set when the owner closed it, does not.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
            (m_nUnitListState == 0 || m_nUnitListState == 1) &&
            !(m_pUnitList && m_pUnitList->isVisible()))
            ShowUnitList();
    } else if (event->type() == QEvent::FocusOut && edit == m_pEdit3) {
        OnUnitKillFocus();
    } else if (event->type() == QEvent::MouseButtonRelease && edit) {
        // The first click into a field selects its text; the next places the caret.
        if (edit != m_pLastSel) {
            edit->selectAll();
            m_pLastSel = edit;
        }
    } else if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool unitListOpen = watched == m_pEdit3 && m_pUnitList && m_pUnitList->isVisible();
        switch (key->key()) {
            // Escape in any filtered field or button is swallowed.
            case Qt::Key_Escape:
                return true;
            case Qt::Key_Tab:
                // Tab from the customer's fourth field skips the fifth, which is never saved, and
                // lands on the remark.
                if (m_nMode == ModeCustomer && watched == m_pEdit4) {
                    m_pEdit6->setFocus();
                    m_pEdit6->selectAll();
                    return true;
                }
                // Tab from the product's last field goes to Save.
                if (m_nMode == ModeProduct && watched == m_pEdit6) {
                    m_pSave->setFocus();
                    return true;
                }
                break;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // In the unit field with the list open, Enter takes the list's current unit.
                if (unitListOpen && !m_pUnitList->CurrentText().isEmpty()) {
                    m_pUnitList->ConfirmSelection();
                    return true;
                }
                // Otherwise Enter saves the row from any field or button.
                SaveRow();
                return true;
            case Qt::Key_Down:
            case Qt::Key_Up:
                if (unitListOpen) {
                    // MoveSelection takes 1 for down and 0 for up.
                    m_pUnitList->MoveSelection(key->key() == Qt::Key_Down ? 1 : 0);
                    return true;
                }
                break;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CPanleforSp::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // While a message shows, it fills the whole editor.
    if (!m_strMessage.isEmpty()) {
        p.fillRect(rect(), Bgr(0xCCFFFF));
        p.setFont(HostFont(IMainWindowHost::FontSong13Bold));
        p.setPen(Qt::black);
        p.drawText(rect(), Qt::AlignCenter, m_strMessage);
        return;
    }
    p.fillRect(rect(), Bgr(0xFFC757));
}
