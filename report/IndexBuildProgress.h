#pragma once
// How far SQLite is in building one index. CREATE INDEX runs two loops of a
// known length per row (the table scan into the sorter, then the sorted
// inserts); their lengths come from the statement's own program and the
// rows from the table's rowid range, and the progress handler counts the
// instructions as they run. Nothing is watched when the index exists.
#include <functional>

struct sqlite3;

class IndexBuildProgress {
public:
    // Watches db while sql (one CREATE INDEX) runs; report gets the percent
    // done each time it grows, from 0 to 99.
    IndexBuildProgress(sqlite3 *db, const char *sql, std::function<void(int percent)> report);
    ~IndexBuildProgress();
    IndexBuildProgress(const IndexBuildProgress &) = delete;
    IndexBuildProgress &operator=(const IndexBuildProgress &) = delete;

    // Whether the statement builds anything to watch.
    bool Builds() const { return m_expected > 0; }
    // The share of the expected instructions run so far, not capped: about
    // 1 once the statement has run.
    double Done() const;

private:
    static int OnProgress(void *self);

    sqlite3 *m_db;
    std::function<void(int)> m_report;
    double m_expected = 0;
    long long m_calls = 0;
    int m_percent = -1;
};
