#include "TextReadingOrder.h"

#include <gtest/gtest.h>

using TextReadingOrder::PlacedLine;

TEST(TextReadingOrder, LinesComeRowByRowEachPlacedByItsOwnBox)
{
    const struct
    {
        const char *name;
        QList<PlacedLine> lines;
        int usualHeight;
        QStringList order;
    } cases[] = {
        {"a row's pieces from left to right, whatever their tops",
            {{QRect(300, 8, 100, 14), QStringLiteral("value")}, {QRect(10, 10, 80, 14), QStringLiteral("label")}}, 14,
            {QStringLiteral("label"), QStringLiteral("value")}},
        // An editor's gutter and its lines, as the engine gives them: the gutter's numbers first, then the code.
        {"numbers of a gutter beside their lines",
            {{QRect(2, 10, 8, 14), QStringLiteral("1")}, {QRect(2, 28, 8, 14), QStringLiteral("2")},
                {QRect(2, 46, 8, 14), QStringLiteral("3")}, {QRect(30, 10, 200, 14), QStringLiteral("int main()")},
                {QRect(30, 28, 10, 14), QStringLiteral("{")}, {QRect(60, 46, 100, 14), QStringLiteral("return 0;")}},
            14,
            {QStringLiteral("1"), QStringLiteral("int main()"), QStringLiteral("2"), QStringLiteral("{"),
                QStringLiteral("3"), QStringLiteral("return 0;")}},
        {"the rows of a table keep their cells together",
            {{QRect(10, 10, 50, 14), QStringLiteral("Name")}, {QRect(10, 30, 50, 14), QStringLiteral("John")},
                {QRect(10, 50, 50, 14), QStringLiteral("Mary")}, {QRect(100, 11, 40, 14), QStringLiteral("Age")},
                {QRect(100, 31, 40, 14), QStringLiteral("25")}, {QRect(100, 51, 40, 14), QStringLiteral("50")}},
            14,
            {QStringLiteral("Name"), QStringLiteral("Age"), QStringLiteral("John"), QStringLiteral("25"),
                QStringLiteral("Mary"), QStringLiteral("50")}},
        // A block read whole (a band) beside lines: it takes the row of its first line only.
        {"a tall block swallows no rows beside it",
            {{QRect(10, 10, 100, 60), QStringLiteral("block")}, {QRect(200, 12, 100, 14), QStringLiteral("one")},
                {QRect(200, 32, 100, 14), QStringLiteral("two")}, {QRect(200, 52, 100, 14), QStringLiteral("three")}},
            14, {QStringLiteral("block"), QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}},
        {"no usual height: each box's own",
            {{QRect(0, 40, 10, 10), QStringLiteral("b")}, {QRect(0, 0, 10, 10), QStringLiteral("a")}}, 0,
            {QStringLiteral("a"), QStringLiteral("b")}},
    };
    for (const auto &row : cases)
        EXPECT_EQ(TextReadingOrder::inReadingOrder(row.lines, row.usualHeight), row.order) << row.name;
}
