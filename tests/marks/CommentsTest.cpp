/*
 * Tests comment storage in the marks table. ReadComment reports whether a usable comment exists
 * and hands back the stored text. WriteComment keeps an existing row's mark, or first creates a
 * row whose mark comes from the nearest ticked-as-whole folder. StoredComment reads the column
 * directly to tell NULL, empty and missing apart.
 */
#include "MarksFixture.h"

#include "marks/uComments.h"
#include "marks/uMarkPropagation.h"

namespace {

constexpr qint64 kRoot = -1;

class CommentsTest : public MarksTest {
protected:
    static constexpr qint64 F = 1, a = 2, b = 3;
    void SetUp() override {
        MarksTest::SetUp();
        AddFolder(F, kRoot);
        AddFile(a, F);
        AddFile(b, F);
    }

    // The stored comment; "<NULL>" for SQL NULL, "<no row>" without a row.
    QString StoredComment(qint64 id) {
        // Selecting comment IS NULL as its own column is what separates SQL NULL from an empty
        // string.
        SqliteStatement st = Prepare(db, "SELECT comment IS NULL, comment FROM check_and_comment_map WHERE fileID = ?;");
        sqlite3_bind_int64(st.get(), 1, id);
        if (sqlite3_step(st.get()) != SQLITE_ROW)
            return QStringLiteral("<no row>");
        if (sqlite3_column_int(st.get(), 0))
            return QStringLiteral("<NULL>");
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.get(), 1)));
    }
};

TEST_F(CommentsTest, ReadComment) {
    QString text = QStringLiteral("kept");
    // Without a row the answer is false and text is left as it was.
    EXPECT_FALSE(ReadComment(db, a, text));
    EXPECT_EQ(text, QStringLiteral("kept"));

    PutMarks(db, {{a, 1, 1, F}}); // a mark without a comment: NULL reads as empty
    EXPECT_FALSE(ReadComment(db, a, text));
    EXPECT_EQ(text, QString());

    struct Case {
        QString stored;
        bool answer;
    };
    // The answer is true only when the trimmed text is non-empty, but text always receives the
    // stored value untrimmed. A null QString reads back as empty.
    const Case cases[] = {
        {QStringLiteral("   \t\r\n "), false},
        {QString(), false},
        {QStringLiteral("  заметка  "), true},
        {QStringLiteral("\u00A0"), true}, // no-break space is not trimmed
        {QStringLiteral("фото ") + QString::fromUcs4(U"\U0001F4F7"), true},
    };
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.stored.toStdString());
        WriteComment(db, tc.stored, a);
        text = QStringLiteral("old");
        EXPECT_EQ(ReadComment(db, a, text), tc.answer);
        EXPECT_EQ(text, tc.stored);
    }
}

// The existing row {a, 2, 1, F} must keep its mark; only the comment changes.
TEST_F(CommentsTest, WriteCommentKeepsAnExistingRowsMark) {
    PutMarks(db, {{a, 2, 1, F}});
    WriteComment(db, QStringLiteral("x"), a);
    EXPECT_EQ(Rows(), (std::vector<MarkRow>{{a, 2, 1, F}}));
    EXPECT_EQ(StoredComment(a), QStringLiteral("x"));

    // Emptied, the comment is stored as '' and never as NULL.
    WriteComment(db, QStringLiteral(""), a);
    // An empty result here means '' was stored; NULL would read as "<NULL>".
    EXPECT_EQ(StoredComment(a), QString());
    WriteComment(db, QString(), a);
    EXPECT_EQ(StoredComment(a), QString());
}

TEST_F(CommentsTest, WriteCommentInsideAFolderTickedAsAWholeCreatesATickedRowFirst) {
    TInt64List changed;
    // F is ticked as a whole with no child rows, so writing a comment on a first adds a ticked row
    // {a, 1, 1, F} after the existing rows.
    ApplyMark(db, CheckState::Ticked, changed, F);
    const std::vector<MarkRow> before = Rows();
    WriteComment(db, QStringLiteral("важно"), a);
    std::vector<MarkRow> after = before;
    after.push_back({a, 1, 1, F});
    EXPECT_EQ(Rows(), after);
    EXPECT_EQ(StoredComment(a), QStringLiteral("важно"));
    // The row ApplyMark created for F carries no comment, so it stays NULL.
    EXPECT_EQ(StoredComment(F), QStringLiteral("<NULL>"));
}

TEST_F(CommentsTest, WriteCommentOutsideAnyTickedFolderCreatesAnUntickedRowOnly) {
    // No ancestor is ticked, so b gets an unticked row {b, 0, 0, F} just to hold the comment.
    WriteComment(db, QStringLiteral("c"), b);
    EXPECT_EQ(Rows(), (std::vector<MarkRow>{{b, 0, 0, F}}));
    EXPECT_EQ(StoredComment(b), QStringLiteral("c"));
}

} // namespace
