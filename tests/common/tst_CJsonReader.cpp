/*
 * Checks that CJsonReader logs each parse error, and each error a caller pushes, as a four-line
 * group in the test log, and that a good document logs nothing. Each test takes the log's length
 * as a mark before acting. It then compares only the lines written after that mark, with their
 * time stamps stripped, against groups built by group().
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

#include "CJsonReader.h"
#include "TestFolder.h"

namespace {


// The log lines written since the mark, without their time stamps.
QStringList linesSince(qsizetype mark) {
    // Splits the text after the mark on CRLF and drops empty pieces, so a trailing line break adds
    // no empty entry to the comparison.
    QStringList out;
    for (const QString& line :
         TestLogText().mid(mark).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        out << line.mid(20);  // "YYYY-MM-DD hh:mm:ss "
    return out;
}

// Builds the four lines that one logged error is expected to produce: a begin marker, the message,
// the extra text (empty when the error has no detail location) and an end marker.
QStringList group(const QString& message, const QString& extra) {
    return {"JSON ERROR BEGIN-----------------------", "message:" + message, "extra:" + extra,
            "JSON ERROR END-----------------------"};
}

}  // namespace

TEST(CJsonReader, EachRecordedErrorIsLoggedAndTheParseStillFails) {
    struct Case {
        std::string document;
        QString message, extra;
    };
    const Case cases[] = {
        {"{\"a\": 1,, }", "Missing '}' or object member name", ""},
        {"[1,2", "Missing ',' or ']' in array declaration", ""},
        // An error with a detail location logs the text from there on.
        {"{\"a\":\n\r\n \"\\q\"}", "Bad escape sequence in string", "\"}"},
        {"{\"a\": \"\\u12G4 rest\"}",
         "Bad unicode escape sequence in string: hexadecimal digit expected.", "4 rest\"}"},
    };
    for (const Case& c : cases) {
        // The mark is taken before the reader exists, so lines logged by earlier cases stay out of
        // this case's comparison.
        const qsizetype mark = TestLogText().size();
        CJsonReader reader;
        Json::Value root;
        EXPECT_FALSE(reader.parse(c.document, root));
        EXPECT_FALSE(reader.good());
        const auto errors = reader.getStructuredErrors();
        ASSERT_EQ(errors.size(), 1u) << c.document;
        EXPECT_EQ(QString::fromStdString(errors[0].message), c.message);
        EXPECT_EQ(linesSince(mark), group(c.message, c.extra)) << c.document;
        // The formatted messages must carry the same message text as the structured error.
        EXPECT_NE(reader.getFormattedErrorMessages().find(errors[0].message), std::string::npos);
    }
}

TEST(CJsonReader, GoodDocumentsLogNothing) {
    const qsizetype mark = TestLogText().size();
    CJsonReader reader;
    Json::Value root;
    const std::string doc = "{\"uid\":\"12abcd\",\"funcs\":[{\"no\":\"1001\",\"times\":3}]}";
    EXPECT_TRUE(reader.parse(doc.data(), doc.data() + doc.size(), root));
    EXPECT_EQ(root["funcs"][0]["times"].asInt(), 3);
    EXPECT_TRUE(reader.good());
    EXPECT_TRUE(linesSince(mark).isEmpty());
}

TEST(CJsonReader, ErrorsPushedByTheCallerAreLoggedToo) {
    CJsonReader reader;
    Json::Value root;
    ASSERT_TRUE(reader.parse("{\"times\": \"many\", \"no\": 7}", root));
    // The mark is taken after the parse, so only the lines written by the two pushed errors are
    // compared.
    const qsizetype mark = TestLogText().size();
    EXPECT_TRUE(reader.pushError(root["times"], "times must be a number"));
    // Passing root["times"] as the extra location makes the logged extra the document text from
    // that value on: "many", "no": 7}.
    EXPECT_TRUE(reader.pushError(root["no"], "code must be text", root["times"]));
    QStringList expected = group("times must be a number", "");
    expected << group("code must be text", "\"many\", \"no\": 7}");
    EXPECT_EQ(linesSince(mark), expected);
    EXPECT_EQ(reader.getStructuredErrors().size(), 2u);
}
