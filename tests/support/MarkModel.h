#pragma once
// What the user means by marks, held apart from the engine: a small tree, the
// marks of its leaves after a sequence of operations, and a seeded sequence
// of marks and comments over it. A folder is ticked when everything below it
// is, unticked when nothing is, partly otherwise.
#include "marks/uMarkPropagation.h"
#include "marks/uPendingOperations.h"
#include "report/TextConvert.h"
#include "report/uSQLiteFunc.h"
#include "report/ExecStatements.h"
#include "report/SqliteHandles.h"
#include "support/ReportBuilder.h"

#include <QHash>
#include <QList>
#include <random>

struct ModelTree {
    QHash<qint64, qint64> parent;
    QHash<qint64, QList<qint64>> children; // -1: the report's root
    QList<qint64> items;                   // without the root

    // depth levels of fan folders, each folder holding fan files too.
    static ModelTree Make(int depth, int fan) {
        ModelTree tree;
        qint64 next = 1;
        QList<qint64> level{-1};
        for (int d = 0; d < depth; ++d) {
            QList<qint64> folders;
            for (qint64 folder : level)
                for (int i = 0; i < 2 * fan; ++i) {
                    const qint64 id = next++;
                    tree.parent[id] = folder;
                    tree.children[folder].append(id);
                    tree.items.append(id);
                    if (i < fan && d + 1 < depth)
                        folders.append(id);
                }
            level = folders;
        }
        return tree;
    }

    bool IsFolder(qint64 id) const { return children.contains(id); }

    // The producer's table filled with this tree, plus the marks table.
    void Write(sqlite3 *db) const {
        ReportBuilder report(db);
        // The indexes first: the loop below then fills them as it goes.
        for (const char *sql : {kIndexSql[0], kIndexSql[1], kIndexSql[7], kCreateMarksTableSql, kIndexSql[8],
                                kIndexSql[9]})
            ExecStatements(db, sql);
        for (qint64 id : items)
            report.Add({.id = id, .parent = parent.value(id), .folder = IsFolder(id), .name = QString::number(id),
                        .size = 10});
    }
};

class MarkModel {
public:
    // children: each folder's items, -1 for the root's; kept by reference.
    explicit MarkModel(const QHash<qint64, QList<qint64>> &children) : m_children(&children) {}
    explicit MarkModel(const ModelTree &tree) : MarkModel(tree.children) {}

    // Ticking or unticking gives the mark to everything below the item.
    void Mark(qint64 id, bool ticked) {
        QList<qint64> pending{id};
        while (!pending.isEmpty()) {
            const qint64 item = pending.takeLast();
            const QList<qint64> kids = m_children->value(item);
            if (kids.isEmpty())
                m_leaf[item] = ticked;
            pending += kids;
        }
    }
    void Apply(const MarkOperation &op) {
        if (op.kind == MarkOperation::Kind::Comment)
            m_comments[op.id] = op.comment;
        else
            Mark(op.id, IsTicked(op.state));
    }
    void Apply(const MarkOperations &ops) {
        for (const MarkOperation &op : ops)
            Apply(op);
    }

    // 0 unticked, 1 ticked, 2 partly.
    int MarkOf(qint64 id) const {
        const QList<qint64> kids = m_children->value(id);
        if (kids.isEmpty())
            return m_leaf.value(id, false) ? 1 : 0;
        bool ticked = false, unticked = false;
        for (qint64 kid : kids) {
            const int mark = MarkOf(kid);
            ticked |= mark != 0;
            unticked |= mark != 1;
        }
        return ticked && unticked ? 2 : ticked ? 1 : 0;
    }
    QHash<qint64, QString> Comments() const { return m_comments; }

private:
    const QHash<qint64, QList<qint64>> *m_children;
    QHash<qint64, bool> m_leaf;
    QHash<qint64, QString> m_comments;
};

// count operations from seed: mostly ticks and unticks of any item, now and
// then a comment (some with text outside ASCII, some empty).
inline MarkOperations SeededOperations(const ModelTree &tree, unsigned seed, int count) {
    std::mt19937 rng(seed);
    MarkOperations ops;
    for (int i = 0; i < count; ++i) {
        const qint64 id = tree.items[static_cast<int>(rng() % tree.items.size())];
        if (rng() % 8 == 0) {
            const int n = static_cast<int>(rng() % 3);
            ops.append(MarkOperation::Comment(id, n == 0 ? QString() : QStringLiteral("заметка %1 ✓").arg(i)));
        } else {
            ops.append(MarkOperation::Mark(id, rng() % 2 ? CheckState::Ticked : CheckState::Unticked));
        }
    }
    return ops;
}

// Every item whose mark or comment in the table differs from the model, one
// line each; empty when the table means what the model says.
inline QString Differences(sqlite3 *db, const ModelTree &tree, const MarkModel &model) {
    QStringList lines;
    for (qint64 id : tree.items) {
        const CheckState shown = EffectiveMark(db, id);
        const int mark = IsTicked(shown) ? 1 : IsPartly(shown) ? 2 : 0;
        if (mark != model.MarkOf(id))
            lines << QStringLiteral("item %1: mark %2, model %3").arg(id).arg(mark).arg(model.MarkOf(id));
    }
    SqliteStatement st = Prepare(db, "SELECT fileID, comment FROM check_and_comment_map WHERE comment IS NOT NULL;");
    QHash<qint64, QString> stored;
    while (st && sqlite3_step(st.get()) == SQLITE_ROW)
        stored[sqlite3_column_int64(st.get(), 0)] = ColumnText(st.get(), 1);
    const QHash<qint64, QString> wanted = model.Comments();
    for (auto it = wanted.begin(); it != wanted.end(); ++it)
        if (stored.value(it.key()) != it.value())
            lines << QStringLiteral("item %1: comment \"%2\", model \"%3\"").arg(it.key()).arg(stored.value(it.key()), it.value());
    for (auto it = stored.begin(); it != stored.end(); ++it)
        if (!wanted.contains(it.key()) && !it.value().isEmpty())
            lines << QStringLiteral("item %1: comment \"%2\" the user never wrote").arg(it.key()).arg(it.value());
    return lines.join(QLatin1Char('\n'));
}
