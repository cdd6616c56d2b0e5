#pragma once

#include <QColor>
#include <QFont>
#include <QLineEdit>
#include <QString>

class QMenu;

// The amount, price and quantity field of the forms. Whatever reaches it (keys, input-method
// commits, pastes, the standard shortcuts) passes the same typing rules, so the text stays a
// plain decimal number: digits, at most one point, a minus sign only in front, at most a set
// number of digits before the point and of decimals after it. Full-width digits and signs
// typed with a Chinese input method count as their ASCII forms. The whole text is selected
// when the field gets the focus and tidied when it loses it. Numbers are read and written
// with the C rules whatever the locale.
class CNumberEdit : public QLineEdit {
    Q_OBJECT
public:
    // Context menu commands, also used by the keyboard shortcuts.
    enum { CmdCut = 5031, CmdCopy = 5032, CmdPaste = 5033, CmdSelectAll = 5034 };

    explicit CNumberEdit(QWidget* parent = nullptr);
    ~CNumberEdit() override;

    // Most characters after the point; 0 forbids the point.
    void SetDecimalPlaces(int places);
    int GetDecimalPlaces() const { return m_nDecimalPlaces; }
    // Most digits before the point, a minus sign not counted.
    void SetMaxIntDigits(int digits);
    int GetMaxIntDigits() const { return m_nMaxIntDigits; }
    void SetPositiveOnly(int flag);
    void SetTextColor(const QColor& colour);
    // A one-pixel border like the text fields' instead of the double one, for forms that mix
    // both kinds of field.
    void SetSingleBorder(bool single);
    // The font of the text, and the pixels by which it is raised from the vertical centre.
    void SetFontAndMargin(const QFont& font, int margin);
    // Shows a value as given (a trailing point gets a "0"); no typing rule applies.
    void SetValue(const QString& text);
    // The text as a number (the longest leading number; 0 when there is none).
    double GetDoubleValue();
    int GetIntValue();

    // Whether the typing rules accept ch typed over the selection [selStart, selEnd) of text.
    bool IsCharAccepted(QChar ch, const QString& text, int selStart, int selEnd) const;
    // What the field reads a typed or pasted character as: full-width forms and the
    // ideographic space become their ASCII characters.
    static QChar ToAscii(QChar ch);
    // The tidy-up done on losing the focus, applied to a text: "" for "" and "-", a "0" after a
    // trailing point, more decimals than allowed rounded half up.
    QString NormalisedText(const QString& text) const;

    // The context menu as a right click builds it, remembering the selection and the clipboard
    // text for the command that follows; the caller owns the menu.
    QMenu* CreateContextMenu();
    // Runs a command on the remembered selection and clipboard text.
    void OnEditCommand(int command);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The four rules; rest is the text with the selection taken out.
    bool CheckSign(const QString& rest, QChar c, int selStart) const;
    bool CheckPoint(const QString& rest, QChar c) const;
    bool CheckCharacter(const QString& rest, QChar c, int selStart, int selEnd) const;
    bool CheckIntegerDigits(const QString& rest, QChar c, int selStart) const;
    // Types the characters at the selection, each through the rules; all or nothing.
    bool TypeText(const QString& typed);
    void TakeSnapshot();
    void ApplyLook();

    int m_nDecimalPlaces = 2;
    int m_nMaxIntDigits = 6;
    int m_nPositiveOnly = 0;
    QColor m_crBorder{0xB2, 0xB2, 0xB2};
    QString m_strClipboard;
    QString m_strSelected;
    int m_nSelStart = 0;
    int m_nSelEnd = 0;
    QColor m_crText{0x32, 0x32, 0x32};
    int m_nTextMargin = 0;
    bool m_bSingleBorder = false;
    QFont m_font;
};
