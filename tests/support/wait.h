// Waiting for something the event loop brings, inside gtest tests. (QTRY_* only return on
// failure, which gtest would count as a pass.)
#pragma once

#include <QTest>
#include <gtest/gtest.h>

// Spins the event loop until expr holds or timeoutMs passes; a timeout fails the test.
#define QV_WAIT_TRUE(expr, timeoutMs) \
    EXPECT_TRUE(QTest::qWaitFor([&]() { return bool(expr); }, (timeoutMs))) << "waited for: " #expr

#define QV_WAIT_EQ(actual, expected, timeoutMs)                                       \
    do {                                                                              \
        /* a timeout shows in the check below, with both values */                    \
        (void)QTest::qWaitFor([&]() { return (actual) == (expected); }, (timeoutMs)); \
        EXPECT_EQ((actual), (expected)) << "waited for: " #actual " == " #expected;   \
    } while (0)
