#pragma once

#include <QColor>
#include <QLineEdit>
#include <QString>

class QMenu;
class CSkinEditFrame;

// The text field of every form. A flat 1-pixel border whose colour fades from grey 0xB2B2B2
// to light blue 0x57C7FF while the mouse is over the field and back when it leaves; text and
// background colours; a length limit kept while typing, pasting and composing with an input
// method; its own context menu (剪贴, 复制, 粘帖, 全部选择); the mouse wheel forwarded to
// listeners; an optional numeric mode with a fixed number of decimals; and a cue text shown
// in grey while the field is empty and does not have the focus. The cue is never part of
// text().
class CSkinEdit : public QLineEdit {
    Q_OBJECT
public:
    // Context menu commands.
    enum { CmdCut = 5031, CmdCopy = 5032, CmdPaste = 5033, CmdSelectAll = 5034 };

    explicit CSkinEdit(QWidget* parent = nullptr);
    ~CSkinEdit() override;

    // Sets the text. In numeric mode a text is refused (false, nothing changes) when it holds
    // anything but digits, a leading '+', '-' or '.', and further '.'.
    bool SetValueText(const QString& text);
    // Characters the user may bring the text to by typing, pasting or composing; 0: no limit.
    // Text set by the program is not cut.
    void SetMaxLength(int chars);
    int GetMaxLength() const { return m_nMaxLength; }
    // The text colour, and the background colour when the second value is valid.
    void SetColors(const QColor& text, const QColor& background = QColor());
    void SetDisabledBackground(const QColor& background);
    // Turns the vertical centring of the text off.
    void SetTopAligned();
    // Numeric mode with 0..8 decimals (more become 8).
    void SetNumeric(int flag, int decimals = 2);
    bool IsNumeric() const { return m_bNumeric; }
    int GetDecimals() const { return m_nDecimals; }
    // The text read as a number with the C rules, whatever the locale; 0 when it is none.
    double GetValue() const;
    int GetIntValue() const;
    void SetBorderColors(const QColor& normal, const QColor& hover, int rounded);
    // Shows a grey hint while the field is empty and unfocused; an empty text is ignored.
    void SetCueText(const QString& cue);
    QString GetCueText() const { return m_strCue; }
    bool IsCueShown() const;
    // The stricter numeric typing rules for a field with a length limit: whether ch may be
    // inserted over the selection [selStart, selEnd).
    bool IsNumericCharAllowed(QChar ch, int repeat, int flags, int selStart, int selEnd) const;

    // The border colour the field shows now, and the step of the hover fade (0..255).
    QColor BorderColor() const;
    int FadeStep() const;
    bool IsFading() const;
    bool IsHovering() const;
    // One tick of the hover fade (the fade timer calls it every 30 ms).
    void OnFadeTimer();

    // The context menu as a right click builds it, remembering the selection and the
    // clipboard text for the command that follows; the caller owns the menu.
    QMenu* CreateContextMenu();
    void OnMenuCommand(int command);
    // The menu of the skinned edits: 剪贴, 复制, 粘帖, 全部选择 between separators, each
    // item carrying its command in its data.
    static QMenu* BuildContextMenu(QWidget* parent, bool canCut, bool canCopy, bool canPaste,
                                   bool canSelectAll,
                                   const QString& cutCaption = QStringLiteral("剪贴"));

signals:
    // Each turn of the mouse wheel over the field.
    void MouseWheel(Qt::KeyboardModifiers modifiers, int delta);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void ApplyPalette();
    void OnTextEdited(const QString& text);
    void NormaliseNumber();
    bool IsNumericText(const QString& text) const;

    CSkinEditFrame* m_pFrame;
    QString m_strCue;
    QString m_strMenuSelected;
    QString m_strMenuClipboard;
    QColor m_crText{0, 0, 0};
    QColor m_crBack{0xFF, 0xFF, 0xFF};
    QColor m_crDisabledBack{0xFF, 0xFF, 0xFF};
    QColor m_crCueText{0, 0, 0};
    QColor m_crBorder[3];  // normal, hover, disabled
    int m_nMaxLength = 0;
    int m_nDecimals = 2;
    int m_nLastLength = 0;
    int m_nMenuSelStart = 0;
    int m_nMenuSelEnd = 0;
    bool m_bNumeric = false;
    bool m_bTopAligned = false;
};
