/*
 * Numeric line edit that checks every change against limits on the sign, the decimal point,
 * decimal places and integer digits before it reaches the text. Typing, input-method commits,
 * shortcuts and the skinned context menu all go through TypeText or OnEditCommand. These replay
 * the characters one by one through IsCharAccepted on a working copy and apply nothing unless
 * every one passes. Drops, drags and middle-button pastes are blocked. TakeSnapshot must run
 * before OnEditCommand, because the commands act on the selection and clipboard text it saved.
 */
#include "CNumberEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <limits>

#include "CSkinDraw.h"
#include "CSkinEdit.h"
#include "CSkinMenu.h"

namespace {

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

}  // namespace

CNumberEdit::CNumberEdit(QWidget* parent) : QLineEdit(parent), m_font(CSkinDraw::SkinFont(12)) {
    setFrame(false);
    // Dropped text would skip the typing rules.
    setAcceptDrops(false);
    setDragEnabled(false);
    ApplyLook();
}

CNumberEdit::~CNumberEdit() = default;

// A negative count clamps to 0, which forbids the decimal point in CheckPoint.
void CNumberEdit::SetDecimalPlaces(int places) { m_nDecimalPlaces = qMax(0, places); }

// At least one integer digit is always allowed.
void CNumberEdit::SetMaxIntDigits(int digits) { m_nMaxIntDigits = qMax(1, digits); }

void CNumberEdit::SetPositiveOnly(int flag) { m_nPositiveOnly = flag; }

void CNumberEdit::SetTextColor(const QColor& colour) {
    m_crText = colour;
    ApplyLook();
}

void CNumberEdit::SetFontAndMargin(const QFont& font, int margin) {
    m_font = font;
    m_nTextMargin = margin;
    ApplyLook();
}

void CNumberEdit::ApplyLook() {
    setFont(m_font);
    QPalette pal = palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Text, m_crText);
        pal.setColor(group, QPalette::Base,
                     group == QPalette::Disabled ? QColor(0xE6, 0xE6, 0xE6) : Qt::white);
    }
    setPalette(pal);
    // Two pixels of frame plus a pixel of air; the margin raises the text.
    setTextMargins(3, 0, 3, qMax(0, 2 * m_nTextMargin));
    update();
}

void CNumberEdit::SetValue(const QString& text) {
    QString value = text;
    const int point = int(value.indexOf(u'.'));
    // A trailing point gets a zero, so "12." becomes "12.0"; a point at position 0 is left alone.
    // setText runs only when the text actually changes.
    if (point > 0 && point == value.size() - 1) value += u'0';
    if (value != QLineEdit::text()) setText(value);
}

double CNumberEdit::GetDoubleValue() {
    // Reads only the leading number: "12.5abc" gives 12.5, "-.5" gives -0.5, and text with no
    // leading number gives 0.
    static const QRegularExpression number(
        QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?"));
    const QRegularExpressionMatch m = number.match(text());
    return m.hasMatch() ? m.captured(0).trimmed().toDouble() : 0.0;
}

int CNumberEdit::GetIntValue() {
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?\\d+"));
    const QRegularExpressionMatch m = number.match(text());
    if (!m.hasMatch()) return 0;
    bool ok = false;
    const qlonglong v = m.captured(0).trimmed().toLongLong(&ok);
    // The match holds only a sign and digits, so this fails only on 64-bit overflow, which
    // saturates to the int limit of that sign.
    if (!ok)
        return m.captured(0).contains(u'-') ? std::numeric_limits<int>::min()
                                            : std::numeric_limits<int>::max();
    // A value that fits in 64 bits but not in int is clamped too; for example, 3000000000 gives
    // 2147483647.
    return int(qBound(qlonglong(std::numeric_limits<int>::min()), v,
                      qlonglong(std::numeric_limits<int>::max())));
}

QChar CNumberEdit::ToAscii(QChar ch) {
    // U+3000 is the ideographic space, and U+FF01 to U+FF5E are the full-width forms of ASCII 0x21
    // to 0x7E, so a full-width "５" becomes "5".
    if (ch == QChar(0x3000)) return QChar(u' ');
    if (ch.unicode() >= 0xFF01 && ch.unicode() <= 0xFF5E) return QChar(ch.unicode() - 0xFEE0);
    return ch;
}

bool CNumberEdit::CheckSign(const QString& rest, QChar c, int selStart) const {
    // rest is the text with the selection removed. A minus may only go in at position 0, and only
    // when rest does not already start with one.
    if (c != u'-') return true;
    if (m_nPositiveOnly) return false;
    if (selStart > 0 && !rest.isEmpty()) return false;
    return !rest.startsWith(u'-');
}

bool CNumberEdit::CheckPoint(const QString& rest, QChar c) const {
    if (c != u'.') return true;
    // At most one point is allowed, and none when no decimal places are allowed.
    return m_nDecimalPlaces != 0 && !rest.contains(u'.');
}

bool CNumberEdit::CheckCharacter(const QString& rest, QChar c, int selStart, int selEnd) const {
    if (!IsDigit(c) && c != u'-' && c != u'.') return false;
    const int point = int(rest.indexOf(u'.'));
    if (point >= 0) {
        const int after = int(rest.size()) - 1 - point;
        // With a collapsed caret after the point, typing stops once the places are full. For
        // example, with 2 places and rest "1.25", a digit at the end is refused.
        if (after >= m_nDecimalPlaces && selStart > point && selStart == selEnd) return false;
    } else if (c == u'.' && int(rest.size()) - selStart > m_nDecimalPlaces) {
        return false;
    }
    // Nothing may go in front of an existing minus.
    return !(rest.contains(u'-') && selStart == 0);
}

bool CNumberEdit::CheckIntegerDigits(const QString& rest, QChar c, int selStart) const {
    if (c == u'-' && selStart > 0) return false;
    // The integer part is only counted once rest is at least m_nMaxIntDigits characters long: the
    // characters before the point, minus one for a minus sign.
    if (rest.size() < m_nMaxIntDigits) return true;
    const int point = int(rest.indexOf(u'.'));
    int n = point >= 0 ? point : int(rest.size());
    if (point >= 0 && c == u'.') return false;
    if (rest.contains(u'-')) {
        --n;
        if (c == u'-') return false;
    }
    if (n > m_nMaxIntDigits) return false;
    if (n == m_nMaxIntDigits) {
        // With the integer part full, only a sign or a character after the point may go in; with
        // no point, only a point or a sign. For example, with 3 digits and rest "123", a "4" is
        // refused but "." is accepted.
        if (point >= 0) return c == u'-' || selStart > point;
        return c == u'.' || c == u'-';
    }
    return true;
}

bool CNumberEdit::IsCharAccepted(QChar ch, const QString& text, int selStart, int selEnd) const {
    const QChar c = ToAscii(ch);
    // The selection is clamped into the text, and its end is kept at or after its start.
    const int s = qBound(0, selStart, int(text.size()));
    const int e = qBound(s, selEnd, int(text.size()));
    const QString rest = text.left(s) + text.mid(e);
    return CheckSign(rest, c, s) && CheckPoint(rest, c) && CheckCharacter(rest, c, s, e) &&
           CheckIntegerDigits(rest, c, s);
}

bool CNumberEdit::TypeText(const QString& typed) {
    if (typed.isEmpty() || isReadOnly()) return false;
    QString t = text();
    // selectionStart plus the selected length gives the selection as start and end, whichever
    // direction it was dragged.
    int s = hasSelectedText() ? int(selectionStart()) : cursorPosition();
    int e = hasSelectedText() ? s + int(selectedText().size()) : s;
    QString mapped;
    for (QChar ch : typed) {
        const QChar c = ToAscii(ch);
        // The first refused character drops the whole string, so a multi-character commit goes in
        // whole or not at all.
        if (!IsCharAccepted(c, t, s, e)) return false;
        // Each later character is checked against the text with the earlier ones already in and
        // the caret after them.
        t = t.left(s) + c + t.mid(e);
        e = ++s;
        mapped += c;
    }
    insert(mapped);
    return true;
}

QString CNumberEdit::NormalisedText(const QString& text) const {
    // An empty field or a lone minus becomes empty. A trailing point gains a zero, and anything
    // else, including ".5", stays.
    if (text.isEmpty() || text == QLatin1String("-")) return QString();
    const int point = int(text.indexOf(u'.'));
    if (point <= 0) return text;
    // A value with more places than the field allows stays as it is: a stored price must not
    // change because the user only tabbed through the field.
    if (point == int(text.size()) - 1) return text + u'0';
    return text;
}

void CNumberEdit::TakeSnapshot() {
    const QString t = text();
    if (hasSelectedText()) {
        m_nSelStart = int(selectionStart());
        m_nSelEnd = m_nSelStart + int(selectedText().size());
    } else {
        m_nSelStart = m_nSelEnd = cursorPosition();
    }
    m_strSelected =
        m_nSelEnd > m_nSelStart ? t.mid(m_nSelStart, m_nSelEnd - m_nSelStart) : QString();
    // The clipboard is read here, so the menu's paste entry and the paste it runs use the same
    // text.
    m_strClipboard = QApplication::clipboard()->text();
}

QMenu* CNumberEdit::CreateContextMenu() {
    TakeSnapshot();
    const bool editable = !isReadOnly() && isEnabled();
    return CSkinEdit::BuildContextMenu(
        this, editable && !m_strSelected.isEmpty(), !m_strSelected.isEmpty(),
        editable && !m_strClipboard.isEmpty(), !text().isEmpty(), QStringLiteral("剪切"));
}

void CNumberEdit::OnEditCommand(int command) {
    const QString t = text();
    const int s = qBound(0, m_nSelStart, int(t.size()));
    const int e = qBound(s, m_nSelEnd, int(t.size()));
    switch (command) {
        case CmdCut:
            if (isReadOnly() || m_strSelected.isEmpty()) return;
            QApplication::clipboard()->setText(m_strSelected);
            // A cut goes through SetValue, so a trailing point it leaves gains a zero; for
            // example, cutting "5" from "12.5" leaves "12.0".
            SetValue(t.left(s) + t.mid(e));
            setCursorPosition(s);
            break;
        case CmdCopy:
            if (m_strSelected.isEmpty()) return;
            QApplication::clipboard()->setText(m_strSelected);
            // The saved selection is selected again after copying.
            setSelection(s, e - s);
            break;
        case CmdPaste: {
            if (isReadOnly() || m_strClipboard.isEmpty()) return;
            // A paste is typing in one go: every character passes the rules or nothing changes.
            QString pasted = t;
            int at = s, end = e;
            for (QChar ch : m_strClipboard) {
                const QChar c = ToAscii(ch);
                if (!IsCharAccepted(c, pasted, at, end)) return;
                pasted = pasted.left(at) + c + pasted.mid(end);
                end = ++at;
            }
            SetValue(pasted);
            // The pasted characters are left selected.
            setSelection(s, int(m_strClipboard.size()));
            break;
        }
        case CmdSelectAll:
            selectAll();
            break;
        default:
            break;
    }
}

void CNumberEdit::keyPressEvent(QKeyEvent* event) {
    // Shortcuts are checked first, so the platform's edit keys run the checked commands instead of
    // QLineEdit's own.
    const std::pair<QKeySequence::StandardKey, int> shortcuts[] = {
        {QKeySequence::Cut, CmdCut},
        {QKeySequence::Copy, CmdCopy},
        {QKeySequence::Paste, CmdPaste},
        {QKeySequence::SelectAll, CmdSelectAll}};
    for (const auto& [key, command] : shortcuts) {
        if (event->matches(key)) {
            TakeSnapshot();
            OnEditCommand(command);
            event->accept();
            return;
        }
    }
    const QString typed = event->text();
    const bool printable = !typed.isEmpty() && std::all_of(typed.begin(), typed.end(), [](QChar c) {
        return c.isPrint() || c == QChar(0x3000);
    });
    // Keys held with Control or Meta go to QLineEdit even when they carry text, as do keys without
    // printable text such as Backspace.
    if (printable && !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
        TypeText(typed);  // a refused character is dropped without a sound
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CNumberEdit::inputMethodEvent(QInputMethodEvent* event) {
    const QString commit = event->commitString();
    if (commit.isEmpty()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    // Let the line edit clear the composition, then put the commit through the rules.
    QInputMethodEvent rest(event->preeditString(), event->attributes());
    // The commit string is emptied but the replacement range is kept, so QLineEdit clears the
    // composition without inserting it.
    rest.setCommitString(QString(), event->replacementStart(), event->replacementLength());
    QLineEdit::inputMethodEvent(&rest);
    TypeText(commit);
    event->accept();
}

void CNumberEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // Focus returning from a popup, such as the context menu, keeps the current selection.
    if (event->reason() == Qt::PopupFocusReason) return;
    selectAll();
    // A click places the caret after the focus arrives; select once it has.
    QTimer::singleShot(0, this, [this] {
        if (hasFocus()) selectAll();
    });
}

void CNumberEdit::focusOutEvent(QFocusEvent* event) {
    // A popup such as the context menu gives the focus back, so losing focus to it does not tidy
    // the text.
    if (event->reason() != Qt::PopupFocusReason) {
        const QString tidy = NormalisedText(text());
        if (tidy != text()) setText(tidy);
    }
    QLineEdit::focusOutEvent(event);
}

void CNumberEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = CreateContextMenu();
    const QAction* chosen =
        CSkinMenu::GetInstance()->TrackPopupMenu(menu, event->globalPos(), this);
    // The chosen action's data carries the command number.
    if (chosen) OnEditCommand(chosen->data().toInt());
    delete menu;
    event->accept();
}

void CNumberEdit::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    QPainter p(this);
    p.setPen(m_crBorder);
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    // The inner rectangle makes the default border two pixels wide.
    if (!m_bSingleBorder) p.drawRect(rect().adjusted(1, 1, -2, -2));
}

void CNumberEdit::SetSingleBorder(bool single) {
    m_bSingleBorder = single;
    update();
}

void CNumberEdit::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) update();
    QLineEdit::changeEvent(event);
}

bool CNumberEdit::event(QEvent* event) {
    // The X11 selection pasted by the middle button would skip the typing rules.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton) {
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}
