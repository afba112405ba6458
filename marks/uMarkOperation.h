#pragma once
// One marking operation is all or nothing: a walk that fails half way must
// not leave the item stored and its ancestors not, or the table would say
// what the user never saw.
struct sqlite3;

class MarkOperation {
public:
    // Opens a savepoint; raises ESQLite3 when it cannot.
    explicit MarkOperation(sqlite3 *db);
    MarkOperation(const MarkOperation &) = delete;
    MarkOperation &operator=(const MarkOperation &) = delete;
    // Without Done(), everything since the savepoint is taken back, unless
    // SQLite has already rolled the whole transaction back.
    ~MarkOperation();
    // Keeps the operation's writes in the open transaction; raises ESQLite3.
    void Done();

private:
    sqlite3 *m_db;
    bool m_done = false;
};
