#pragma once

// Waiting for a condition inside a GoogleTest body: the event loop runs until the condition
// holds or the time is up, and a condition that never held fails the test.

#include <gtest/gtest.h>

#include <QTest>

#define TQB_TRY_VERIFY_T(expr, ms) \
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(expr); }, ms)) << "never true: " #expr
#define TQB_TRY_VERIFY(expr) TQB_TRY_VERIFY_T(expr, 5000)
#define TQB_TRY_COMPARE_T(actual, expected, ms)                            \
    do {                                                                   \
        (void)QTest::qWaitFor([&] { return (actual) == (expected); }, ms); \
        ASSERT_EQ(actual, expected);                                       \
    } while (false)
#define TQB_TRY_COMPARE(actual, expected) TQB_TRY_COMPARE_T(actual, expected, 5000)
