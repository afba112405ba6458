// The page loader: pages continue one statement, end exactly at the end of
// the results, and show each result with its effective mark.
#include "SearchFixture.h"

#include "platform/CheckTree.h"
#include "platform/WindowMessages.h"
#include "search/uNameIndex.h"
#include "search/uSearchQuery.h"

#include <atomic>
#include "search/utContinueSearchThread.h"

namespace {

// Fixture that loads pages of a search statement into a check tree under a select-all node and
// keeps every message posted, so each test can check both the rows shown and the messages they
// caused.
class PageLoader : public SearchDbTest {
protected:
    // Loads one page of statement into a fresh file list; each message
    // posted also reaches onMessage.
    TPageOutcome Page(sqlite3_stmt *statement, int limit, const std::atomic_bool *cancel = nullptr,
                      const std::function<void()> &onMessage = {}) {
        // List, page, select-all record and messages are all reset before each load, so counts and
        // ShownIds describe this page alone; the statement is not reset, so the next call
        // continues where this one stopped.
        fileList.Clear();
        page = TSearchPage{};
        page.selectAll = MakeSelectAllRecord(db);
        selectAll = AddNode(fileList, nullptr, page.selectAll.get());
        messages.clear();
        return LoadResultPage(db, statement, fileList, selectAll, limit, page,
                              [&](int m) {
                                  // The message is recorded before onMessage runs, so a callback
                                  // that raises the cancel flag, as stopAtFirstRow does, takes
                                  // effect only after the first posted message.
                                  messages.push_back(m);
                                  if (onMessage)
                                      onMessage();
                              },
                              cancel);
    }
    QList<qint64> ShownIds() const {
        QList<qint64> ids;
        // Children are walked in sibling order, so the ids come back in the statement's row order.
        for (CheckNode *n = fileList.FirstChild(selectAll); n; n = fileList.NextSibling(n))
            ids << RecordOfNode(fileList, n)->id;
        return ids;
    }
    int Count(int message) const { return static_cast<int>(std::count(messages.begin(), messages.end(), message)); }

    CheckTree fileList;
    TSearchPage page;
    CheckNode *selectAll = nullptr;
    std::vector<int> messages;
};

// With 13 rows and a limit of 5 the pages add 5, 5 and 3; only the third reaches the statement's
// end, so NoMoreResults is posted once, on the last page.
TEST_F(PageLoader, PagesContinueTheStatementAndEndOnlyAtItsEnd) {
    SqliteStatement st = PrepareSearch(db, BuildFastSearchQuery(QStringLiteral("*")));
    ASSERT_EQ(CountSearchRows(st.get()), 13);
    QList<qint64> seen;
    struct Expect {
        int added;
        bool ended;
    } expected[] = {{5, false}, {5, false}, {3, true}};
    for (const Expect &e : expected) {
        const TPageOutcome out = Page(st.get(), 5);
        EXPECT_EQ(out.added, e.added);
        EXPECT_EQ(out.ended, e.ended);
        EXPECT_EQ(Count(Msg::NoMoreResults), e.ended ? 1 : 0);
        EXPECT_EQ(fileList.ChildCount(selectAll), e.added);
        EXPECT_EQ(page.results.size(), size_t(e.added)) << "the page owns its records";
        seen << ShownIds();
    }
    // Thirteen ids seen whose set equals AllIds means that no row was shown twice and none was
    // skipped.
    QSet<qint64> unique(seen.begin(), seen.end());
    EXPECT_EQ(seen.size(), 13) << "no row twice, none left out";
    EXPECT_EQ(unique, AllIds());
}

TEST_F(PageLoader, ACountedStatementTellsItsTotalAndAStoppedOneSaysItWasStopped) {
    SqliteStatement counted = PrepareSearch(db, BuildCountedFastSearchQuery(db, QStringLiteral("*")));
    TPageOutcome out = Page(counted.get(), 5);
    // The counted statement carries its total on its first row, 13 here, even though the page
    // takes only 5.
    EXPECT_EQ(out.total, 13);
    EXPECT_FALSE(out.interrupted);

    SqliteStatement st = PrepareSearch(db, BuildFastSearchQuery(QStringLiteral("*")));
    // The flag is already raised when the page starts, so the plain statement is interrupted
    // before it yields a row.
    std::atomic_bool cancel{true};
    {
        SearchCancelScope stopping(db, &cancel, 1);
        out = Page(st.get(), 5);
    }
    EXPECT_TRUE(out.interrupted);
    EXPECT_FALSE(out.ended);
    EXPECT_EQ(out.added, 0);
    EXPECT_EQ(out.total, -1) << "a plain statement carries no total";
    // Nothing of the stop stays on the connection.
    sqlite3_reset(st.get());
    out = Page(st.get(), 5);
    EXPECT_FALSE(out.interrupted);
    EXPECT_EQ(out.added, 5);
}

// Esc that comes once a counted statement gave its first row lets its page
// complete, so the next page can follow it; a plain statement, whose rows
// are still being looked for, stops where it is.
TEST_F(PageLoader, AStopAfterTheFirstCountedRowCompletesThePage) {
    // The 3000 extra rows make a limit of 1000 span three pages, so a stop that cut a page short
    // would show up in the count of added rows.
    for (int i = 0; i < 3000; ++i)
        Add({100000 + i, 1, false, QStringLiteral("bulk%1.bin").arg(i)});
    std::atomic_bool cancel{false};
    const auto stopAtFirstRow = [&] { cancel = true; };
    SqliteStatement counted = PrepareSearch(db, BuildCountedFastSearchQuery(db, QStringLiteral("bulk*")));
    for (int pageNo = 0; pageNo < 2; ++pageNo) {
        // Cleared before each page because the previous page's callback left the flag raised.
        cancel = false;
        const TPageOutcome out = Page(counted.get(), 1000, &cancel, stopAtFirstRow);
        EXPECT_FALSE(out.interrupted) << "page " << pageNo;
        EXPECT_EQ(out.added, 1000) << "page " << pageNo;
        EXPECT_EQ(out.total, 3000);
        // The first shown id is 100000 on page 0 and 101000 on page 1, so the second page picks up
        // exactly after the first.
        EXPECT_EQ(ShownIds().value(0), 100000 + 1000 * pageNo);
    }
    SqliteStatement plain = PrepareSearch(db, BuildFastSearchQuery(QStringLiteral("bulk*")));
    cancel = false;
    // The plain statement has no counted first row, so the same stop interrupts it before it
    // reaches 1000 rows.
    const TPageOutcome out = Page(plain.get(), 1000, &cancel, stopAtFirstRow);
    EXPECT_TRUE(out.interrupted);
    EXPECT_LT(out.added, 1000);
}

TEST_F(PageLoader, ExactlyALimitOfRowsEndsWithTheNextEmptyPage) {
    SqliteStatement st = PrepareSearch(db, BuildFastSearchQuery(QStringLiteral("*.txt")));
    ASSERT_EQ(CountSearchRows(st.get()), 4);
    // Four rows with a limit of 4: the page stops once it holds the fourth row without stepping
    // again, so the end is only found by the next page, whose first step adds 0 and posts
    // NoMoreResults as its sole message.
    TPageOutcome out = Page(st.get(), 4);
    EXPECT_EQ(out.added, 4);
    EXPECT_FALSE(out.ended) << "the last row was taken without stepping further";
    out = Page(st.get(), 4);
    EXPECT_EQ(out.added, 0);
    EXPECT_TRUE(out.ended);
    EXPECT_EQ(messages, std::vector<int>{Msg::NoMoreResults});
}

TEST_F(PageLoader, ALimitOfZeroReadsNoRowAndPassesNoneOver) {
    SqliteStatement st = PrepareSearch(db, BuildFastSearchQuery(QStringLiteral("*.txt")));
    ASSERT_EQ(CountSearchRows(st.get()), 4);
    // A limit of 0 steps nothing, so all 4 rows remain and the following page with a limit of 5
    // takes them and reaches the end.
    const TPageOutcome none = Page(st.get(), 0);
    EXPECT_EQ(none.added, 0);
    EXPECT_FALSE(none.ended);
    EXPECT_TRUE(messages.empty());
    const TPageOutcome all = Page(st.get(), 5);
    EXPECT_EQ(all.added, 4) << "every row is still there for the next page";
    EXPECT_TRUE(all.ended);
}

TEST_F(PageLoader, WithoutAStatementNothingIsReadOrPosted) {
    // A null statement still leaves the select-all node in the list, which is why the total count
    // is 1.
    const TPageOutcome out = Page(nullptr, 1000);
    EXPECT_EQ(out.added, 0);
    EXPECT_FALSE(out.ended);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(fileList.TotalCount(), 1) << "the select-all row alone";
    EXPECT_EQ(page.selectAll->id, 4294963199LL);
    EXPECT_EQ(page.selectAll->Name().toString(), QStringLiteral("Выделить все"));
}

TEST_F(PageLoader, ResultsShowTheirEffectiveMarks) {
    // deep (3) is ticked as a whole: its files without rows count as ticked;
    // a_b.txt has its own unticked row; docs (1) is partly ticked.
    PutMarks(db, {{3, 1, 1, 2},
                  {8, 0, 0, 3},
                  {1, 2, 0, -1}});
    // The ";" separates four patterns; the "_" in a_b.txt stands for any one character, so axb.txt
    // (id 9) matches as well.
    SqliteStatement st = PrepareSearch(db, BuildFastSearchQuery(QStringLiteral("100%.txt;a_b.txt;huge.bin;docs")));
    CountSearchRows(st.get());
    Page(st.get(), 1000);
    QMap<qint64, CheckState> states;
    for (CheckNode *n = fileList.FirstChild(selectAll); n; n = fileList.NextSibling(n)) {
        const qint64 id = RecordOfNode(fileList, n)->id; // by value: the packed field may be misaligned
        states[id] = fileList.GetCheckState(n);
    }
    EXPECT_EQ(states.value(7), CheckState::Ticked) << "inherited from a folder ticked as a whole";
    EXPECT_EQ(states.value(11), CheckState::Ticked);
    EXPECT_EQ(states.value(9), CheckState::Ticked) << "axb.txt, found by the \"_\" of a_b.txt";
    EXPECT_EQ(states.value(8), CheckState::Unticked) << "its own row wins";
    EXPECT_EQ(states.value(1), CheckState::PartlyTicked);
    // Ids 7, 11 and 9 are ticked, id 8 is unticked and folder 1 is only partly ticked.
    EXPECT_EQ(Count(Msg::TickedResult), 3);
    EXPECT_EQ(Count(Msg::UntickedResult), 1) << "a partly ticked result posts nothing";
    // Mixed states among the results leave the select-all node partly ticked.
    EXPECT_EQ(fileList.GetCheckState(selectAll), CheckState::PartlyTicked) << "tracked from its results";
}

TEST_F(PageLoader, ARowWithTheRootsIdentifierIsNotListed) {
    // Ticking it would tick the whole report.
    Add({-1, -1, true, QStringLiteral("docs")});
    SqliteStatement st = PrepareSearch(db, BuildFastSearchQuery(QStringLiteral("docs")));
    Page(st.get(), 10);
    EXPECT_EQ(ShownIds(), QList<qint64>{1});
}

TEST_F(PageLoader, AFolderResultShowsItsChildrenSize) {
    SqliteStatement st = PrepareSearch(db, BuildFastSearchQuery(QStringLiteral("docs")));
    Page(st.get(), 10);
    ASSERT_EQ(page.results.size(), 1u);
    EXPECT_TRUE(page.results.front()->isFolder);
    // 777 is the folder's reported size, while no folder node is attached to the record.
    EXPECT_EQ(page.results.front()->size, 777);
    EXPECT_FALSE(page.results.front()->HasFolderNode());
    // The page owns both its result records and the select-all record, so they live as long as the
    // page does.
    EXPECT_TRUE(page.Owns(page.results.front().get()));
    EXPECT_TRUE(page.Owns(page.selectAll.get()));
}

} // namespace
