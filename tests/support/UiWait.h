#pragma once

// Waiting for what the user would see next, as gtest expectations (QtTest's QTRY macros
// report to QtTest, which these tests do not run).

#include <QTest>

#include <gtest/gtest.h>

#define EXPECT_SOON(cond) EXPECT_TRUE(QTest::qWaitFor([&] { return bool(cond); })) << #cond
#define ASSERT_SOON(cond) ASSERT_TRUE(QTest::qWaitFor([&] { return bool(cond); })) << #cond

// The same with a time-out of one's own, and comparisons that print both sides on failure.
#define TQB_TRY_VERIFY_T(expr, ms) \
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(expr); }, ms)) << "never true: " #expr
#define TQB_TRY_VERIFY(expr) TQB_TRY_VERIFY_T(expr, 5000)
#define TQB_TRY_COMPARE_T(actual, expected, ms)                            \
    do {                                                                   \
        (void)QTest::qWaitFor([&] { return (actual) == (expected); }, ms); \
        ASSERT_EQ(actual, expected);                                       \
    } while (false)
#define TQB_TRY_COMPARE(actual, expected) TQB_TRY_COMPARE_T(actual, expected, 5000)
