#pragma once
// One marking operation is all or nothing: a walk that fails half way must
// not leave the item stored and its ancestors not, or the table would say
// what the user never saw.
struct sqlite3;

class MarkSavepoint {
public:
    // Opens a savepoint; raises ESQLite3 when it cannot.
    explicit MarkSavepoint(sqlite3 *db);
    MarkSavepoint(const MarkSavepoint &) = delete;
    MarkSavepoint &operator=(const MarkSavepoint &) = delete;
    // Without Done(), everything since the savepoint is taken back, unless
    // SQLite has already rolled the whole transaction back.
    ~MarkSavepoint();
    // Keeps the operation's writes in the open transaction; raises ESQLite3.
    void Done();

private:
    sqlite3 *m_db;
    bool m_done = false;
};
