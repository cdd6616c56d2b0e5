#pragma once

#include <QChar>
#include <QPixmap>
#include <QString>

// One cell type of the grid: filled by one of the CSpreadGrid::SetType... calls and applied to
// cells, columns, rows or the whole grid with CSpreadGrid::SetCellType. A plain value: the grid
// keeps its own copy, so the caller may refill and reuse the record at once.
class CSpreadGridCellType {
public:
    enum Kind { Edit, Currency, StaticText, CheckBox, Button };

    // Colours of a button cell, each a Windows COLORREF (0x00BBGGRR), in the order the callers
    // pass them: face, border, shadow, highlight, text.
    struct ButtonColors {
        quint32 face = 0xF7F7F7;
        quint32 border = 0xB2B2B2;
        quint32 shadow = 0xB2B2B2;
        quint32 highlight = 0xFFFFFF;
        quint32 text = 0x323232;
        bool operator==(const ButtonColors&) const = default;
    };

    // Character sets and case rules of an edit cell, numbered as the pages pass them.
    enum CharSet { AnyChar = 0, Alpha = 1, AlphaNumeric = 2, Numeric = 3 };
    enum CharCase { LowerCase = 0, NoCase = 1, UpperCase = 2 };

    // Horizontal placement, taken from the style bits the pages pass.
    enum Align { AlignDefault, AlignLeft, AlignCenter, AlignRight };

    Kind kind = Edit;
    long style = 0;

    // Edit
    int maxLength = 0;  // 0: no limit of our own
    int charSet = AnyChar;
    int charCase = NoCase;

    // Currency
    int decimals = 2;
    double minValue = -99999999999999.0;
    double maxValue = 99999999999999.0;
    bool showSeparator = true;
    QChar decimalPoint = u'.';
    QChar thousandsSeparator = u',';
    QString currencySymbol;

    // Static text: the text style (1 left, 2 right, 4 centre, 8 vertical centre, 0x40 one line
    // with an ellipsis for text that does not fit).
    int textStyle = 0;

    // Check box and button
    QString text;
    QPixmap picture;
    QPixmap pictureDown;
    int buttonType = 0;
    int shadowSize = 2;
    ButtonColors colors;

    // Equal in every setting; pictures are equal when they are the same picture.
    bool operator==(const CSpreadGridCellType& other) const;

    bool IsEditable() const { return kind == Edit || kind == Currency; }
    bool IsPressable() const { return kind == CheckBox || kind == Button; }
    Align Alignment() const;

    // The number a currency cell holds, or nothing for an empty or non-numeric text.
    static bool ParseNumber(const QString& text, double* value);
    // A currency cell's value as the user sees it: the cell's decimals, thousands separators
    // when asked for, the currency sign in front. Texts that are not numbers stay as they are.
    QString FormatCurrency(const QString& stored) const;
    // The value stored for a number typed into a currency cell: clamped to the cell's range and
    // written with the cell's decimals; an empty text stays empty.
    QString NormaliseCurrency(const QString& typed, bool* ok) const;
};
