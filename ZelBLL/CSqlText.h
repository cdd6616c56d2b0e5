#pragma once

#include <QString>

#include <initializer_list>

// Statement texts of the library. Values are pasted into the text, so every piece that goes
// in passes through here: texts with their quotes doubled, numbers in C form, id lists checked.
class CSqlText {
public:
    // One pass over the template: each "%s" or "%d" takes the next ready-made argument, "%%"
    // gives "%". Arguments are never scanned again, so a "%" inside one stays as it is.
    static QString Format(const QString& tmpl, std::initializer_list<QString> args);
    // A text for the inside of '...': each quote doubled, so no text can end the literal.
    static QString Esc(const QString& text);
    // printf "%.Nf" in C form; a value that is not finite is written as 0.
    static QString Fixed(double value, int decimals);
    static QString Int(int value);
    // A user's text inside a LIKE pattern stands for itself: "%", "_" and the escape
    // character itself get the escape character "\" in front. Every LIKE that takes such a
    // text ends with kLikeEscape. For a bound value.
    static QString LikeLiteral(const QString& text);
    // '%text%' ready to be pasted between quotes: the text as a LIKE literal, quotes doubled.
    static QString Contains(const QString& text);
    static const QString kLikeEscape;
    // A comma-separated id list as it may go into "in(...)": digits and commas only, empty
    // pieces dropped. False (and out untouched) for anything else.
    static bool IdList(const QString& ids, QString& out);
};
