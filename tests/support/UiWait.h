#pragma once

// Waiting for what the user would see next, as gtest expectations (QtTest's QTRY macros
// report to QtTest, which these tests do not run).
//
// A wait is always for a condition, never for a time: it ends as soon as the condition holds,
// and its bound only decides when to give up. The bound is generous so that a machine whose
// cores are all busy (the sanitizer build beside other builds) still passes.

#include <QCoreApplication>
#include <QEvent>
#include <QTest>

#include <gtest/gtest.h>

// How long a wait for a condition goes on before the test gives up.
constexpr int kTqbWaitMs = 30000;

#define EXPECT_SOON(cond) \
    EXPECT_TRUE(QTest::qWaitFor([&] { return bool(cond); }, kTqbWaitMs)) << #cond
#define ASSERT_SOON(cond) \
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(cond); }, kTqbWaitMs)) << #cond

// The same with a time-out of one's own, and comparisons that print both sides on failure.
#define TQB_TRY_VERIFY_T(expr, ms) \
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(expr); }, ms)) << "never true: " #expr
#define TQB_TRY_VERIFY(expr) TQB_TRY_VERIFY_T(expr, kTqbWaitMs)
#define TQB_TRY_COMPARE_T(actual, expected, ms)                            \
    do {                                                                   \
        (void)QTest::qWaitFor([&] { return (actual) == (expected); }, ms); \
        ASSERT_EQ(actual, expected);                                       \
    } while (false)
#define TQB_TRY_COMPARE(actual, expected) TQB_TRY_COMPARE_T(actual, expected, kTqbWaitMs)

// Delivers every event already posted, the deletions of closed windows among them: what
// has happened shows, and a check that something did not happen sees the final state
// instead of whatever a fixed pause happened to catch.
inline void SettlePostedEvents() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}
