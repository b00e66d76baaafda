#include "HeldText.h"

#include <QHashFunctions>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Case
{
    const char *name;
    QString text;
    bool latin1;
};

const Case cases[] = {
    {"empty", QString(), true},
    {"ASCII", QStringLiteral("plain words\nand a second line"), true},
    {"Latin-1 beyond ASCII", QStringLiteral("Grüße, ½ café à Ørsted ÿ"), true},
    {"Greek", QStringLiteral("λόγος and words"), false},
    {"Japanese", QStringLiteral("日本語のテキスト"), false},
    {"a surrogate pair", QStringLiteral("smile \U0001F600 end"), false},
    {"Latin-1 then one character beyond", QStringLiteral("café") + QChar(0x100), false},
};

} // namespace

void PrintTo(const HeldText &text, std::ostream *out)
{
    *out << text.toString().toStdString();
}

// A text is held in one byte a character where every character fits Latin-1, else in UTF-16, and reads back the same
// whichever way it was made: as a string, in UTF-8, by its size, compared and hashed with a QString, joined to others.
TEST(HeldText, ReadsBackAsTheStringItWasMadeFromHeldInTheSmallestForm)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const HeldText held(c.text);
        EXPECT_EQ(held.isLatin1(), c.latin1);
        EXPECT_EQ(held.toString(), c.text);
        EXPECT_EQ(held.size(), c.text.size());
        EXPECT_EQ(held.isEmpty(), c.text.isEmpty());
        EXPECT_EQ(held.toUtf8(), c.text.toUtf8());
        EXPECT_TRUE(held == c.text);
        EXPECT_EQ(qHash(held, 7), qHash(c.text, 7));
        EXPECT_EQ(QString(QStringLiteral("<") + held + QStringLiteral(">")), QStringLiteral("<%1>").arg(c.text));

        const HeldText decoded = HeldText::fromUtf8(c.text.toUtf8());
        EXPECT_EQ(decoded, held);
        EXPECT_EQ(decoded.isLatin1(), c.latin1);
        EXPECT_EQ(HeldText(QStringView(c.text)), held);

        if (!c.text.isEmpty()) {
            EXPECT_FALSE(held == QString(c.text).append(u'!'));
            EXPECT_FALSE(held == HeldText(QString(c.text.first(c.text.size() - 1) + u'?')));
            EXPECT_TRUE(held.contains(QStringView(c.text).last(1)));
            EXPECT_TRUE(held.startsWith(QStringView(c.text).first(1)));
        }
    }
}

// A part shares the whole's buffer in either form, reads as its own text, and is equal to (and hashes as) the same
// characters held on their own, though a Latin-1 part of a UTF-16 whole stays in UTF-16.
TEST(HeldText, APartSharesTheWholesBufferAndEqualsTheSameCharactersHeldAlone)
{
    const QString words = QStringLiteral("first second");
    const struct
    {
        const char *name;
        QString whole;
    } wholes[] = {
        {"Latin-1", words + QStringLiteral(" Grüße")},
        {"UTF-16", words + QStringLiteral(" 日本")},
    };
    for (const auto &w : wholes) {
        SCOPED_TRACE(w.name);
        const HeldText whole(w.whole);
        const HeldText part = whole.sharedPart(6, 6);
        const HeldText alone(QStringLiteral("second"));
        EXPECT_EQ(part.toString(), QStringLiteral("second"));
        EXPECT_EQ(part, alone);
        EXPECT_EQ(alone, part);
        EXPECT_EQ(qHash(part), qHash(alone));
        EXPECT_TRUE(whole.holdsAt(6, alone));
        EXPECT_FALSE(whole.holdsAt(5, alone));
        EXPECT_FALSE(whole.holdsAt(w.whole.size() - 2, alone)); // would run past the end
        const qsizetype unit = whole.isLatin1() ? 1 : 2;
        EXPECT_EQ(static_cast<const char *>(part.constData()), static_cast<const char *>(whole.constData()) + 6 * unit);
        EXPECT_EQ(whole.sharedPart(0, whole.size()).constData(), whole.constData());
    }

    // The part outlives the whole.
    HeldText whole(QStringLiteral("kept after the whole is gone"));
    const HeldText part = whole.sharedPart(0, 4);
    whole = HeldText();
    EXPECT_EQ(part.toString(), QStringLiteral("kept"));
    EXPECT_EQ(part.toUtf8(), QByteArray("kept"));
}

// A held text shares its buffer with the strings read from it, its copies and its parts: each keeps its characters
// whichever of them goes first, in either form, and one written to afterwards leaves the others as they were.
TEST(HeldText, CopiesPartsAndStringsReadFromATextKeepTheirCharactersWhicheverGoesFirst)
{
    for (const QString &source :
        {QStringLiteral("Grüße, first second third"), QStringLiteral("日本語, first second third")}) {
        SCOPED_TRACE(source.toStdString());
        // A buffer of the heap's, not a literal's.
        QString made = source + QStringLiteral(" and more");
        const QString expected = made;
        auto whole = std::make_unique<HeldText>(std::move(made));
        made.clear();
        HeldText part = whole->sharedPart(expected.indexOf(QStringLiteral("first")), 5);
        QString read = whole->toString();
        HeldText copy = *whole;
        HeldText assigned;
        assigned = copy;
        HeldText moved = std::move(copy);
        assigned = assigned; // NOLINT(clang-diagnostic-self-assign-overloaded): itself, unchanged
        whole.reset();
        EXPECT_EQ(part.toString(), QStringLiteral("first"));
        EXPECT_EQ(moved.toString(), expected);
        EXPECT_EQ(assigned, moved);
        EXPECT_TRUE(copy.isEmpty()); // NOLINT(bugprone-use-after-move): a moved text is empty
        moved = HeldText(QStringLiteral("another"));
        read.append(u'!');
        EXPECT_EQ(assigned.toString(), expected);
        EXPECT_EQ(read, expected + u'!');
        assigned = std::move(part);
        EXPECT_EQ(assigned.toString(), QStringLiteral("first"));
        assigned.clear();
        EXPECT_TRUE(assigned.isEmpty());
        EXPECT_TRUE(assigned.isLatin1());
    }
}

// A text that may be absent is absent or holds a text, an empty one too (an empty part of a UTF-16 text too), in the
// room of one text; it reads, compares and converts as an optional string does.
TEST(OptionalHeldText, AbsenceIsNotAnEmptyText)
{
    static_assert(sizeof(OptionalHeldText) == sizeof(HeldText));
    const HeldText wide(QStringLiteral("λόγος"));
    struct Row
    {
        const char *name;
        OptionalHeldText held;
        std::optional<QString> expected;
    };
    const Row rows[] = {
        {"absent", OptionalHeldText(), std::nullopt},
        {"absent, from an absent string", std::optional<QString>(), std::nullopt},
        {"empty", QString(), QString()},
        {"an empty part of a UTF-16 text", wide.sharedPart(2, 0), QString()},
        {"Latin-1", QStringLiteral("café"), QStringLiteral("café")},
        {"UTF-16", wide, QStringLiteral("λόγος")},
        {"UTF-16, from a string", std::optional<QString>(QStringLiteral("λόγος")), QStringLiteral("λόγος")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.held.has_value(), row.expected.has_value());
        EXPECT_EQ(row.held, row.expected);
        EXPECT_EQ(row.held == std::nullopt, !row.expected);
        EXPECT_EQ(std::optional<QString>(row.held), row.expected);
        const std::optional<HeldText> converted = row.held;
        EXPECT_EQ(converted.has_value(), row.expected.has_value());
        EXPECT_EQ(row.held.value_or(QStringLiteral("none")), row.expected.value_or(QStringLiteral("none")));
        const OptionalHeldText copy = row.held;
        EXPECT_EQ(copy, row.held);
        for (const Row &other : rows)
            EXPECT_EQ(row.held == other.held, row.expected == other.expected) << other.name;
    }

    OptionalHeldText text = QStringLiteral("words");
    EXPECT_EQ(text, QStringLiteral("words"));
    EXPECT_NE(text, QStringLiteral("other"));
    text.reset();
    EXPECT_FALSE(text);
    EXPECT_THROW(static_cast<void>(text.value()), std::bad_optional_access);
    text.emplace(QString());
    EXPECT_TRUE(text);
    EXPECT_TRUE(text->isEmpty());
    text = std::nullopt;
    EXPECT_FALSE(text);
}
