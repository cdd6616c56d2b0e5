/*
 * Checks CBase64 in both directions: encoding with '=' padding into a zero-terminated buffer, and
 * lenient decoding that skips whitespace and counts padded or short groups. It also round-trips
 * against QByteArray::toBase64 and checks how the decode buffer grows. Each case uses a fresh
 * CBase64.
 */
#include <gtest/gtest.h>

#include <QByteArray>

#include "CBase64.h"

TEST(Base64, EncodesWithPadding) {
    struct Case {
        QByteArray in;
        const char* out;
    };
    const Case cases[] = {
        {"abc", "YWJj"},
        {"a", "YQ=="},
        {"ab", "YWI="},
        {"", ""},
        {QByteArray("\x00\xFF\x10", 3), "AP8Q"},
        {"hello world", "aGVsbG8gd29ybGQ="},
    };
    for (const Case& c : cases) {
        CBase64 b;
        b.EncodeBuffer(reinterpret_cast<const unsigned char*>(c.in.constData()), int(c.in.size()));
        EXPECT_EQ(QByteArray(b.GetEncoded(), b.GetEncodedLength()), QByteArray(c.out)) << c.out;
        // Read without a length, the text stops at the terminator, so the terminator must sit
        // right after GetEncodedLength() characters.
        EXPECT_EQ(QByteArray(b.GetEncoded()), QByteArray(c.out));  // zero-terminated
    }
}

TEST(Base64, DecodesLeniently) {
    struct Case {
        const char* in;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"YWJj", "abc"},
        {"YW Jj", "abc"},
        {"YQ==", QByteArray("a\0\0", 3)},  // a padded group still counts three bytes
        {"YWI=", QByteArray("ab\0", 3)},
        {"YWJjZA", QByteArray("abcd\0", 5)},  // incomplete last group: one byte per char
        {"\xD9\xD7\xCA\xEA", "abc"},          // high bit set reads like the plain char
        {"Y\tW\nJ\rj", "abc"},
    };
    for (const Case& c : cases) {
        CBase64 b;
        const int n = b.Decode(c.in);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(b.GetDecoded()), n), c.bytes) << c.in;
    }
    CBase64 b;
    EXPECT_EQ(b.Decode(nullptr), 0);
}

TEST(Base64, RoundTripsEveryByteValue) {
    QByteArray all;
    for (int i = 0; i < 256; ++i) all += char(i);
    // Steps of 37 give lengths 0, 37, 74, 111, 148, 185 and 222, so each remainder modulo 3 (0, 1
    // and 2) occurs.
    for (int len = 0; len <= 256; len += 37) {
        CBase64 enc;
        enc.EncodeBuffer(reinterpret_cast<const unsigned char*>(all.constData()), len);
        EXPECT_EQ(QByteArray(enc.GetEncoded()), all.left(len).toBase64());
        CBase64 dec;
        const int n = dec.Decode(enc.GetEncoded());
        // The count can exceed len because a padded last group still counts three bytes, so only
        // the first len bytes are compared.
        ASSERT_GE(n, len);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(dec.GetDecoded()), len), all.left(len));
    }
}

TEST(Base64, BuffersGrowInWholeBlocksAndAreReused) {
    CBase64 b;
    // Room is one byte more than asked, in whole 4096-byte blocks: 4095 fits the first block, 4096
    // needs a second, and the last byte of each block reads as zero.
    b.AllocDecoded(10);
    const unsigned char* first = b.GetDecoded();
    b.AllocDecoded(4095);  // still inside the first 4096-byte block
    EXPECT_EQ(b.GetDecoded(), first);
    EXPECT_EQ(b.GetDecodedLength(), 0);
    EXPECT_EQ(b.GetDecoded()[4095], 0);
    b.AllocDecoded(4096);  // needs one byte more than the block holds
    EXPECT_EQ(b.GetDecoded()[8191], 0);
}
