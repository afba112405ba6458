#pragma once
// Fixture reports as the scanning product writes them: its tree table, rows
// added one by one, and the facts of the information table. A failing
// statement throws (ESQLite3), which fails and ends the test that wrote it.
#include "report/ExecStatements.h"
#include "report/SqliteHandles.h"
#include "report/TextConvert.h"
#include "support/ProducerSchema.h"

#include <QString>
#include <QVariant>
#include <sqlite3.h>

// One row of the tree table; the dates are stored as written, a null one as NULL.
struct ProducerRow {
    qint64 id = 0;
    qint64 parent = -1;
    bool folder = false;
    QString name;
    qint64 size = 0;
    bool deleted = false;
    qint64 childrenSize = 0;
    QString created = QStringLiteral("2013-10-21 14:05:09");
    QString updated = QStringLiteral("2013-10-21 14:05:09");
    QString accessed = QStringLiteral("2013-10-21 14:05:09");
    qint64 attributes = 32;
    qint64 flags = 0;
};

class ReportBuilder {
public:
    // Creates the tree table in db, which must outlive the builder.
    explicit ReportBuilder(sqlite3 *db) : m_db(db) { ExecStatements(db, kProducerTreeTableSql); }
    // Adds rows to a tree table that exists already.
    static ReportBuilder Existing(sqlite3 *db) { return ReportBuilder(db, 0); }

    ReportBuilder &Add(const ProducerRow &r) {
        if (!m_insert) {
            m_insert = Prepare(m_db, "INSERT INTO struct_drive_table(ID_FILE, ID_PARENT, IS_FOLDER, IS_DELETED, "
                                     "F_NAME, F_SIZE, F_ATTR, F_CREATE, F_UPDATE, F_ACCESS, F_FLAGS, "
                                     "F_CHILDREN_SIZE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);");
            CheckResult(m_insert ? SQLITE_OK : sqlite3_errcode(m_db), m_db);
        }
        sqlite3_stmt *st = m_insert.get();
        sqlite3_reset(st);
        sqlite3_bind_int64(st, 1, r.id);
        sqlite3_bind_int64(st, 2, r.parent);
        sqlite3_bind_int(st, 3, r.folder ? 1 : 0);
        sqlite3_bind_int(st, 4, r.deleted ? 1 : 0);
        BindText(st, 5, r.name);
        sqlite3_bind_int64(st, 6, r.size);
        sqlite3_bind_int64(st, 7, r.attributes);
        BindDate(st, 8, r.created);
        BindDate(st, 9, r.updated);
        BindDate(st, 10, r.accessed);
        sqlite3_bind_int64(st, 11, r.flags);
        sqlite3_bind_int64(st, 12, r.childrenSize);
        CheckResult(sqlite3_step(st), m_db);
        return *this;
    }

    // A fact of the information table, which the first fact creates.
    ReportBuilder &Fact(const QString &field, const QVariant &value) {
        if (!m_information) {
            ExecStatements(m_db, "CREATE TABLE IF NOT EXISTS information (field_Name TEXT, value);");
            m_information = true;
        }
        SqliteStatement st = Prepare(m_db, "INSERT INTO information VALUES (?, ?);");
        CheckResult(st ? SQLITE_OK : sqlite3_errcode(m_db), m_db);
        BindText(st.get(), 1, field);
        if (value.typeId() == QMetaType::QString)
            BindText(st.get(), 2, value.toString());
        else
            sqlite3_bind_int64(st.get(), 2, value.toLongLong());
        CheckResult(sqlite3_step(st.get()), m_db);
        return *this;
    }

private:
    ReportBuilder(sqlite3 *db, int) : m_db(db) {}

    static void BindDate(sqlite3_stmt *st, int index, const QString &date) {
        if (date.isNull())
            sqlite3_bind_null(st, index);
        else
            BindText(st, index, date);
    }

    sqlite3 *m_db;
    SqliteStatement m_insert;
    bool m_information = false;
};
