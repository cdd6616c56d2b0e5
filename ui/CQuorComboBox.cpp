/*
 * The box draws itself and runs its own drop-down window: showPopup and hidePopup place, fill,
 * show and hide a CQuorComboListBox, and while it is shown an application-wide event filter closes
 * it on any press outside both it and the box. A chosen row comes back through RowChosen to
 * OnRowChosen, which sets the index and emits the activation signals. The same filter watches the
 * line edit for Delete and Backspace, which suspend the completion done in OnEditTextEdited. Mouse
 * handlers keep the inside and button-down flags that paintEvent turns into the arrow picture and
 * frame colours, and paintEvent records the arrow rectangle those handlers test.
 */
#include "CQuorComboBox.h"

#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include "CInsideListBox.h"
#include "CQuorComboListBox.h"
#include "CSkinDraw.h"
#include "CSkinImageCache.h"

namespace {

// The most the drop-down grows before its list scrolls: ten rows.
constexpr int kDropDownMaxHeight = 10 * CInsideListBox::kItemHeight + 4;

}  // namespace

CQuorComboBox::CQuorComboBox(QWidget* parent)
    : QComboBox(parent), m_font(CSkinDraw::SkinFont(14)), m_pDropDown(nullptr) {
    // When the normal picture is missing, the arrow width stays at its default of 18.
    CSkinImageCache* cache = CSkinImageCache::GetInstance();
    m_hArrow[0] = cache->GetBitmap(QStringLiteral("\\picfile\\SourceFile\\dropArrow_normal.bmp"));
    m_hArrow[1] = cache->GetBitmap(QStringLiteral("\\picfile\\SourceFile\\dropArrow_press.bmp"));
    m_hArrow[2] = cache->GetBitmap(QStringLiteral("\\picfile\\SourceFile\\dropArrow_On.bmp"));
    if (!m_hArrow[0].isNull()) m_nArrowWidth = m_hArrow[0].width();
    setFont(m_font);
    setMouseTracking(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, QColor(0xE6, 0xFF, 0xFF));
    pal.setColor(QPalette::Text, Qt::black);
    setPalette(pal);
    // Created once and hidden; each showPopup refills and reshows the same window.
    m_pDropDown = new CQuorComboListBox(this);
    m_pDropDown->hide();
    connect(m_pDropDown->GetList(), &CInsideListBox::RowChosen, this, &CQuorComboBox::OnRowChosen);
    // AttachEdit also runs on each edit-text change and on resize, so a line edit that appears
    // after construction is picked up; for the edit already watched it returns at once.
    connect(this, &QComboBox::editTextChanged, this, [this] { AttachEdit(); });
    AttachEdit();
}

// The application filter is installed only while the drop-down is open; removing it here covers a
// box destroyed with the drop-down still showing.
CQuorComboBox::~CQuorComboBox() { qApp->removeEventFilter(this); }

void CQuorComboBox::AttachEdit() {
    QLineEdit* edit = lineEdit();
    // No edit means a non-editable box; comparing with the watched pointer keeps the filter and
    // the textEdited connection from being added twice.
    if (!edit || edit == m_pEditWatched) return;
    m_pEditWatched = edit;
    // Completion is the box's own, never Qt's inline completer.
    setCompleter(nullptr);
    edit->installEventFilter(this);
    edit->setFont(m_font);
    connect(edit, &QLineEdit::textEdited, this, &CQuorComboBox::OnEditTextEdited);
}

void CQuorComboBox::SetNoSkin(int flag) {
    m_bSkinned = !flag;
    update();
}

void CQuorComboBox::SetAutoComplete(int flag) {
    m_bComplete = flag != 0;
    AttachEdit();
}

bool CQuorComboBox::IsMouseOver() const {
    // True when the cursor is over the box now, or when enter and move events have marked it
    // inside and no leave has cleared the flag yet.
    return rect().contains(mapFromGlobal(QCursor::pos())) || m_bMouseInside;
}

void CQuorComboBox::SetListItemHeight() { view()->setMinimumHeight(0); }

bool CQuorComboBox::IsDropDownVisible() const { return m_pDropDown && m_pDropDown->isVisible(); }

int CQuorComboBox::GetArrowState() const {
    // Pressed wins over hover: an open drop-down or a held button shows the pressed picture even
    // while the mouse is inside.
    if (IsDropDownVisible() || m_bButtonDown) return ArrowPressed;
    if (m_bMouseInside) return ArrowHover;
    return ArrowNormal;
}

QColor CQuorComboBox::FrameColor() const {
    if (!isEnabled()) return QColor(0xB2, 0xB2, 0xB2);
    return m_bMouseInside ? QColor(0xA4, 0xDE, 0xFF) : QColor(0xC0, 0xC0, 0xC0);
}

void CQuorComboBox::showPopup() {
    if (!m_bSkinned) {
        QComboBox::showPopup();
        return;
    }
    if (IsDropDownVisible()) return;
    // For a box 120×24 the window starts two pixels in from the left and two below the bottom
    // edge, 116 wide and ten rows tall; FillFrom then shortens it to its rows.
    const QPoint below = mapToGlobal(QPoint(2, height() + 2));
    m_pDropDown->setGeometry(QRect(below, QSize(width() - 4, kDropDownMaxHeight)));
    m_pDropDown->FillFrom(kDropDownMaxHeight);
    m_pDropDown->show();
    // A click anywhere else closes the drop-down.
    qApp->installEventFilter(this);
    update();
}

void CQuorComboBox::hidePopup() {
    if (!m_bSkinned) {
        QComboBox::hidePopup();
        return;
    }
    if (!IsDropDownVisible()) return;
    // Removed before hiding, so presses after closing no longer reach eventFilter.
    qApp->removeEventFilter(this);
    m_pDropDown->hide();
    update();
}

void CQuorComboBox::OnRowChosen(int row) {
    // Closing comes first, so the drop-down is gone before the activation handlers run; a row
    // outside [0, count()) only closes it.
    hidePopup();
    if (row >= 0 && row < count()) {
        setCurrentIndex(row);
        emit activated(row);
        emit textActivated(itemText(row));
    }
    setFocus(Qt::PopupFocusReason);
}

void CQuorComboBox::OnEditTextEdited(const QString& text) {
    QLineEdit* edit = lineEdit();
    // Nothing is completed with completion off, while Delete or Backspace is held, without a line
    // edit, or for an emptied text.
    if (!m_bComplete || m_bSuspended || !edit || text.isEmpty()) return;
    // Example: with "ab" typed at the end and the entry "abcde" found, the edit gets "abcde" and
    // setSelection(5, -3) selects "cde" with the caret left at 2, so the next key replaces the
    // completed part.
    const int found = findText(text, Qt::MatchStartsWith);
    if (found < 0) return;
    const QString full = itemText(found);
    const bool caretAtEnd = edit->cursorPosition() >= text.size();
    const int caret = edit->cursorPosition();
    {
        // Blocked so that setting the index and text does not show up as the edit's own text
        // changes.
        const QSignalBlocker block(edit);
        setCurrentIndex(found);
        edit->setText(full);
    }
    if (caretAtEnd)
        edit->setSelection(int(full.size()), int(text.size()) - int(full.size()));
    else
        edit->setCursorPosition(caret);
}

bool CQuorComboBox::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // A press sets the flag; a release clears it unless it is an auto-repeat release, so a held
    // key keeps completion off between repeats. Other keys leave it as it is.
    if (watched == m_pEditWatched && (type == QEvent::KeyPress || type == QEvent::KeyRelease)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Delete || key == Qt::Key_Backspace)
            m_bSuspended =
                type == QEvent::KeyPress || static_cast<QKeyEvent*>(event)->isAutoRepeat();
    }
    // Installed on the application, the filter sees presses on every object; presses on the box
    // itself are left to mousePressEvent.
    if (type == QEvent::MouseButtonPress && IsDropDownVisible()) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint global = mouse->globalPosition().toPoint();
        const bool inDropDown = m_pDropDown->frameGeometry().contains(global);
        const bool inBox = rect().contains(mapFromGlobal(global));
        if (!inDropDown && !inBox) hidePopup();
    }
    // Events are never consumed here.
    return QComboBox::eventFilter(watched, event);
}

void CQuorComboBox::enterEvent(QEnterEvent* event) {
    m_bMouseInside = true;
    m_bMouseOnArrow = m_rcArrow.contains(event->position().toPoint());
    update();
    QComboBox::enterEvent(event);
}

void CQuorComboBox::leaveEvent(QEvent* event) {
    m_bMouseInside = false;
    m_bMouseOnArrow = false;
    update();
    QComboBox::leaveEvent(event);
}

void CQuorComboBox::mouseMoveEvent(QMouseEvent* event) {
    const bool onArrow = m_rcArrow.contains(event->position().toPoint());
    // Repaints only when the inside or on-arrow state changes, not on every move.
    if (!m_bMouseInside || onArrow != m_bMouseOnArrow) {
        m_bMouseInside = true;
        m_bMouseOnArrow = onArrow;
        update();
    }
    QComboBox::mouseMoveEvent(event);
}

void CQuorComboBox::mousePressEvent(QMouseEvent* event) {
    if (!m_bSkinned || event->button() != Qt::LeftButton) {
        QComboBox::mousePressEvent(event);
        return;
    }
    // Held until release, so the arrow shows pressed for the whole click.
    m_bButtonDown = true;
    const bool onArrow = m_rcArrow.contains(event->position().toPoint());
    // A non-editable box toggles from anywhere on it; an editable one only from the arrow, while a
    // press on the text closes the drop-down and goes on to Qt.
    if (!isEditable() || onArrow) {
        // The press toggles the drop-down and goes no further.
        if (IsDropDownVisible())
            hidePopup();
        else
            showPopup();
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    hidePopup();
    QComboBox::mousePressEvent(event);
}

void CQuorComboBox::mouseReleaseEvent(QMouseEvent* event) {
    // In the skinned look the release is not passed on, matching the press that Qt never saw.
    m_bButtonDown = false;
    update();
    if (!m_bSkinned) QComboBox::mouseReleaseEvent(event);
}

void CQuorComboBox::focusOutEvent(QFocusEvent* event) {
    // Losing the focus closes the drop-down, unless the window system only activated the
    // drop-down itself (it hands the focus straight back).
    const bool toDropDown = event->reason() == Qt::ActiveWindowFocusReason &&
                            QApplication::activeWindow() == m_pDropDown;
    if (event->reason() != Qt::PopupFocusReason && !toDropDown) hidePopup();
    QComboBox::focusOutEvent(event);
}

void CQuorComboBox::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) update();
    QComboBox::changeEvent(event);
}

void CQuorComboBox::resizeEvent(QResizeEvent* event) {
    QComboBox::resizeEvent(event);
    // With an arrow 18 wide, a 120×24 box puts its edit at (4, 3), 94×18, inside the frame and
    // left of the arrow, replacing the place Qt gave it.
    AttachEdit();
    if (QLineEdit* edit = lineEdit())
        edit->setGeometry(QRect(4, 3, width() - m_nArrowWidth - 8, height() - 6));
}

void CQuorComboBox::paintEvent(QPaintEvent* event) {
    if (!m_bSkinned) {
        QComboBox::paintEvent(event);
        return;
    }
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, isEnabled() ? palette().color(QPalette::Base) : QColor(0xF0, 0xF0, 0xF0));
    // The drop button at the right end, inside the two-pixel frame.
    m_rcArrow =
        QRect(r.right() - m_nArrowWidth - 1, r.top() + 1, m_nArrowWidth + 1, r.height() - 2);
    const int state = GetArrowState();
    // The state values start at 1, so they are mapped to the array order normal, pressed, hover
    // rather than used as an index.
    const QPixmap& arrow = m_hArrow[state == ArrowPressed ? 1 : state == ArrowHover ? 2 : 0];
    if (!arrow.isNull())
        CSkinDraw::DrawAlphaBitmap(&p, arrow, m_rcArrow.adjusted(1, 1, -1, -1),
                                   CSkinDraw::KeyColor(), 255);
    // An editable box shows its text through the line edit; only a non-editable one draws
    // currentText itself, clipped left of the arrow.
    if (!isEditable()) {
        p.setFont(m_font);
        p.setPen(isEnabled() ? QColor(Qt::black) : QColor(0x99, 0x99, 0x99));
        p.drawText(QRect(5, 0, m_rcArrow.left() - 7, height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, currentText());
    }
    p.setPen(FrameColor());
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    // An inner frame one pixel inside the outer one, lighter while the mouse is inside.
    p.setPen(m_bMouseInside ? QColor(0xEE, 0xEE, 0xEE) : QColor(0xF0, 0xF0, 0xF0));
    p.drawRect(r.adjusted(1, 1, -2, -2));
}
