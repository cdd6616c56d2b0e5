#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

#include <string>

class CSheetReader;

// Helpers the pages share: record texts whose fields are joined by "~", number and money
// texts, input checks and small array chores. They keep no state and report no errors:
// invalid input gives 0, an empty text or an unchanged array.

// Splits the text at every separator into out (emptied first); empty pieces stay and the piece
// after the last separator is always added, so an empty text gives one empty piece.
// Returns the number of pieces.
int SplitString(const QString& text, QChar separator, QStringList* out);
inline int SplitString(const QString& text, QChar separator, QStringList& out) {
    return SplitString(text, separator, &out);
}

// The value with exactly that many decimals ("%0.2f" for 2), '.' whatever the locale.
QString FormatDecimal(double value, int decimals);

// Removes every "," from the text; the number removed.
int RemoveThousandsSeparators(QString* text);

// Removes every "$", "￥" and "," from the text (the caller's string changes) and stores the
// amount the text gives (TqbNumber::parseAmount; an empty text is 0): 1. A text that is not
// an amount stores 0 and answers 0, never a number read from part of it.
int ParseMoneyText(QString* text, double* value);

// 1 for digits with at most one "." after an optional leading "-", else 0 (empty gives 0).
int IsNumberText(const QString& text);
// The same, but any number of "." is accepted.
int IsDigitsAndDotsText(const QString& text);

// Selects the first item whose text, trimmed of blanks at both ends, equals the given text
// without regard to case; clears the selection (index -1) when none does. Works with any
// combo box type (count, itemText, setCurrentIndex), so this library needs no widgets.
template <class Combo>
void SelectComboByText(Combo* combo, const QString& text) {
    if (!combo) return;
    const int count = combo->count();
    for (int i = 0; i < count; ++i) {
        QString item = combo->itemText(i);
        qsizetype from = 0;
        qsizetype to = item.size();
        while (from < to && item[from] == u' ') ++from;
        while (to > from && item[to - 1] == u' ') --to;
        if (item.mid(from, to - from).compare(text, Qt::CaseInsensitive) == 0) {
            combo->setCurrentIndex(i);
            return;
        }
    }
    combo->setCurrentIndex(-1);
}

// 1 when at least one file or folder matches the path, whose last part may hold the
// wildcards "*" and "?"; else 0.
int FileExists(const QString& pathOrPattern);

// 1 when the text has the form of an e-mail address (at least 5 characters, a letter or digit
// first, only letters, digits, "-", ".", "@" and "_", exactly one "@" followed by one to three
// ".", no "@." or ".@", not ending in "."), else 0.
int IsValidEmail(const QString& text);
// 1 for an ASCII letter or digit or one of "-", ".", "@", "_".
int IsEmailChar(QChar c);

// Sorts record texts in place by the number in one "~"-separated field (zero-based), largest
// first; records with equal values keep their order. A missing field counts as 0.
void SortArrayByField(QStringList* records, int field);
inline void SortArrayByField(QStringList& records, int field) { SortArrayByField(&records, field); }

// Sorts record texts in place, stably, by three integer fields a, b and c: first the records
// whose a is 0 or more (by a, then c), then those with a negative a and a b of 0 or more (by b,
// then c), then those negative in both (by c). The list pages pass the match position in the
// name, the match position in the search code and the name length, so name matches come
// first, search-code matches next, and shorter names first among equals.
void SortArrayByFields(QStringList* records, int a, int b, int c);
inline void SortArrayByFields(QStringList& records, int a, int b, int c) {
    SortArrayByFields(&records, a, b, c);
}

// Keeps the first of every equal text (case-sensitive) and the order of the rest.
void RemoveDuplicateStrings(QStringList* list);
inline void RemoveDuplicateStrings(QStringList& list) { RemoveDuplicateStrings(&list); }

// The text of the cell at row and column (both from 1) of a worksheet, cut to the maximum
// length when that is above 0; empty for an empty cell or one outside the sheet.
QString GetRangeCellTextEx(const CSheetReader& sheet, int row, int column, int maxLength);
// The same with a maximum length of 50.
QString GetRangeCellText(const CSheetReader& sheet, int row, int column);

// The text in code page 936 as a narrow string (a character the code page lacks becomes '?').
std::string CStringToStdString(const QString& text);
