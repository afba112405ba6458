// Marks in the main window follow the user's model. Random sequences of what
// a user does (ticking in both trees and in search results, the select-all
// row, comments, undo and redo, expanding and focusing folders, a release
// pass, saving, closing and reopening) run on small hand-built reports. After
// every step every item must read from the marks table as the model says,
// with the comment the model says, and every loaded node of both trees must
// show that mark.
//
// The model: ticking or unticking an item gives that mark to everything
// below it; a folder is ticked when everything below it is, unticked when
// nothing is, partly ticked otherwise. Nothing else changes a mark. Each
// tick, select-all and comment is one step of the history; undo goes back a
// step, redo forward, a new step drops the steps ahead, and a save (closing
// saves too) leaves nothing to undo.
#include "support/MarkModel.h"
#include "AppTestSupport.h"
#include "WindowFixture.h"

#include "app/Main.h"
#include "browse/uDirectoryList.h"
#include "platform/CheckTreeView.h"
#include "report/SqliteHandles.h"
#include "report/TextConvert.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QHash>
#include <QLineEdit>
#include <QToolButton>
#include <QPlainTextEdit>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>

namespace {

constexpr qint64 kRoot = kReportRootId;

struct Tree {
    QHash<qint64, qint64> parent;
    QHash<qint64, QList<qint64>> children;
    QHash<qint64, QString> name;
    QList<qint64> items;   // without the root, in the order they were made
    QList<qint64> folders; // with the root, parents before their children
    void Add(qint64 id, qint64 up, bool folder, const QString &itemName) {
        parent[id] = up;
        children[up].append(id);
        items.append(id);
        name[id] = itemName;
        if (folder)
            folders.append(id);
    }
    bool IsFolder(qint64 id) const { return folders.contains(id); }
    // The ancestors of id, the root first.
    QList<qint64> PathTo(qint64 id) const {
        QList<qint64> path;
        for (qint64 up = id; up != kRoot;) {
            up = parent.value(up, kRoot);
            path.prepend(up);
        }
        return path;
    }
};

// A random report of `folders` folders and `files` files: folders hang below
// a recent folder more often than not, so chains several levels deep form;
// some folders stay empty.
Tree RandomTree(std::mt19937 &random, int folders, int files) {
    Tree tree;
    tree.folders.append(kRoot);
    qint64 next = 1;
    auto add = [&](qint64 parent, bool folder) {
        const qint64 id = next++;
        tree.Add(id, parent, folder, folder ? QStringLiteral("d%1").arg(id) : QStringLiteral("f%1.txt").arg(id));
    };
    for (int i = 0; i < folders; ++i) {
        const int count = static_cast<int>(tree.folders.size());
        const int pick = random() % 3 == 0 ? static_cast<int>(random() % count)
                                            : count - 1 - static_cast<int>(random() % qMin(count, 4));
        add(tree.folders[pick], true);
    }
    for (int i = 0; i < files; ++i)
        add(tree.folders[static_cast<int>(random() % tree.folders.size())], false);
    return tree;
}

QList<FixtureRow> RowsOf(const Tree &tree) {
    QList<FixtureRow> rows;
    for (qint64 id : tree.items)
        rows.append({id, tree.parent.value(id), tree.IsFolder(id), tree.name.value(id),
                     tree.IsFolder(id) ? 0 : 10 + id});
    return rows;
}

int Shown(CheckState state) { return IsTicked(state) ? 1 : IsPartly(state) ? 2 : 0; }

const char *MarkName(int mark) { return mark == 1 ? "ticked" : mark == 2 ? "partly ticked" : "unticked"; }

// What the user does. Each operation names its item; the runner gets there
// the way a user would (expanding, focusing the folder that holds it).
struct Op {
    enum Kind {
        TickInFolderTree, // click the check box of a folder (or the root) in the folder tree
        TickInFileList,   // open the item's folder, click its check box in the file list
        TickResult,       // click a search result's check box
        SelectAll,        // click the "Выделить все" row
        Search,           // fast search for text
        CommentInFolderTree,
        CommentInFileList,
        CommentOnResult,
        Expand,
        Collapse,
        Focus,   // click a folder's name in the folder tree
        Release, // let the release worker free loaded folders
        Save,
        Reopen, // close the report and open it again with the open command
        Undo,   // the tool bar's undo button
        Redo,
    } kind;
    qint64 id = 0;
    QString text;
};

std::string Describe(const Op &op, const Tree &tree) {
    static const char *const kNames[] = {"tick in folder tree", "tick in file list", "tick result", "select all",
                                         "search",              "comment in folder tree", "comment in file list",
                                         "comment on result",   "expand", "collapse", "focus", "release",
                                         "save",                "reopen", "undo", "redo"};
    std::ostringstream out;
    out << kNames[op.kind];
    if (op.kind == Op::Search)
        out << " \"" << op.text.toStdString() << '"';
    else if (op.kind != Op::SelectAll && op.kind != Op::Release && op.kind != Op::Save && op.kind != Op::Reopen &&
             op.kind != Op::Undo && op.kind != Op::Redo)
        out << ' ' << (op.id == kRoot ? std::string("<root>") : tree.name.value(op.id).toStdString());
    return out.str();
}

class MarksProperty : public WindowTest {
protected:
    void Open(const Tree &tree) {
        CloseWindow();
        m_tree = tree;
        m_model = std::make_unique<MarkModel>(m_tree.children);
        m_comments.clear();
        ForgetHistory();
        ASSERT_NO_FATAL_FAILURE(OpenWindow(FreshPath(QStringLiteral("marks.veskrep")), RowsOf(m_tree)));
    }

    CheckTree &Folders() { return w->FolderTree(); }
    CheckTree &Files() { return w->FilesTree(); }

    static CheckNode *Find(CheckTree &tree, qint64 id, CheckNode *parent = nullptr, bool topOnly = false) {
        if (topOnly) {
            for (CheckNode *n = tree.FirstChild(parent); n; n = tree.NextSibling(n))
                if (RecordOfNode(tree, n) && RecordOfNode(tree, n)->id == id)
                    return n;
            return nullptr;
        }
        for (CheckNode *n = tree.GetNext(nullptr); n; n = tree.GetNext(n))
            if (RecordOfNode(tree, n) && RecordOfNode(tree, n)->id == id)
                return n;
        return nullptr;
    }
    qint64 FocusedFolder() {
        const TDirectoryList *record = RecordOfNode(Folders(), Folders().Focused());
        return record ? record->id : 0;
    }
    CheckNode *Page() {
        CheckNode *page = Files().FirstChild(nullptr);
        const TDirectoryList *record = RecordOfNode(Files(), page);
        return w->SearchMode() && record && record->id == kSelectAllId ? page : nullptr;
    }
    QList<qint64> PageIds() {
        QList<qint64> ids;
        if (CheckNode *page = Page())
            for (CheckNode *n = Files().FirstChild(page); n; n = Files().NextSibling(n))
                ids.append(RecordOfNode(Files(), n)->id);
        return ids;
    }

    // The folder's node in the folder tree, shown: its ancestors expanded.
    CheckNode *Reveal(qint64 id) {
        for (qint64 up : m_tree.PathTo(id)) {
            CheckNode *node = Find(Folders(), up);
            if (!node)
                return nullptr;
            if (!Folders().IsExpanded(node))
                Folders().SetExpanded(node, true);
        }
        return Find(Folders(), id);
    }

    // The file list shows the folder's contents, the folder focused by a
    // click on its name; with fresh, a click on another folder comes first
    // when it is focused already, so the click focuses it anew.
    void ShowFolder(qint64 folder, bool fresh = false) {
        if (!fresh && !w->SearchMode() && FocusedFolder() == folder)
            return;
        if (FocusedFolder() == folder) {
            const qint64 other = folder == kRoot ? m_tree.children.value(kRoot).value(0) : kRoot;
            CheckNode *node = Reveal(other);
            ASSERT_NE(node, nullptr);
            ASSERT_NO_FATAL_FAILURE(ClickItem(w->tv_FolderTree, node));
            ASSERT_EQ(FocusedFolder(), other);
        }
        CheckNode *node = Reveal(folder);
        ASSERT_NE(node, nullptr) << "folder " << folder << " cannot be shown";
        ASSERT_NO_FATAL_FAILURE(ClickItem(w->tv_FolderTree, node));
        ASSERT_EQ(FocusedFolder(), folder);
        ASSERT_FALSE(w->SearchMode());
    }

    // Types text into the comment box for the current item and leaves it.
    void WriteComment(qint64 id, const QString &text) {
        ASSERT_NE(w->CurrentItem(), nullptr);
        ASSERT_EQ(w->CurrentItem()->id, id) << "the comment box belongs to another item";
        QFocusEvent in(QEvent::FocusIn);
        QCoreApplication::sendEvent(w->mem_Comments, &in);
        w->mem_Comments->setPlainText(text);
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(w->mem_Comments, &out);
        EXPECT_EQ(StoredComment(id), text) << "the comment was not stored";
        m_comments[id] = text;
        Step();
    }

    // The user's history: the model after each step, the first m_done done.
    struct Point {
        MarkModel model;
        QHash<qint64, QString> comments;
    };
    void ForgetHistory() {
        m_history.clear();
        m_history.push_back({*m_model, m_comments});
        m_done = 0;
    }
    void Step() {
        m_history.erase(m_history.begin() + static_cast<std::ptrdiff_t>(m_done) + 1, m_history.end());
        m_history.push_back({*m_model, m_comments});
        ++m_done;
    }
    void UndoOrRedo(bool redo) {
        const bool possible = redo ? m_done + 1 < m_history.size() : m_done > 0;
        QToolButton *button = redo ? w->tb_Redo : w->tb_Undo;
        ASSERT_EQ(button->isEnabled(), possible) << (redo ? "redo" : "undo") << " button";
        button->click();
        if (!possible)
            return;
        m_done = redo ? m_done + 1 : m_done - 1;
        *m_model = m_history[m_done].model;
        m_comments = m_history[m_done].comments;
    }
    std::optional<QString> StoredComment(qint64 id) {
        SqliteStatement st =
            Prepare(w->MainConnection(), "SELECT comment FROM check_and_comment_map WHERE fileID = ?;");
        sqlite3_bind_int64(st.get(), 1, id);
        if (sqlite3_step(st.get()) != SQLITE_ROW)
            return std::nullopt;
        return ColumnText(st.get(), 0);
    }

    // Clicks the node's check box; the click turns a ticked mark into
    // unticked and anything else into ticked.
    void ClickMark(CheckTreeView *view, CheckNode *node, qint64 id) {
        ASSERT_NE(node, nullptr) << "item " << id << " is not in the tree";
        const bool tick = m_model->MarkOf(id) != 1;
        ASSERT_NO_FATAL_FAILURE(ClickCheckBox(view, node));
        m_model->Mark(id, tick);
        Step();
    }

    void Release() {
        if (w->SearchMode())
            ASSERT_NO_FATAL_FAILURE(ShowFolder(kRoot));
        // Only folders that are closed can be released.
        CheckNode *root = Folders().FirstChild(nullptr);
        for (CheckNode *n = Folders().GetNext(root); n; n = Folders().GetNext(n))
            if (Folders().IsExpanded(n))
                Folders().SetExpanded(n, false);
        // More recently used folders than the worker keeps, as a walk from
        // folder to folder makes them; the worker then frees the oldest.
        const quint64 before = Folders().DeletionEpoch();
        for (qint64 id : m_tree.folders)
            if (CheckNode *node = Find(Folders(), id))
                Folders().SetFocused(node);
        ASSERT_TRUE(WaitFor([&] { return Folders().DeletionEpoch() != before; }, 8000)) << "no folder was released";
    }

    void Reopen() {
        MessageCapture messages;
        w->CloseReport();
        ASSERT_EQ(w->MainConnection(), nullptr);
        const QString path = m_path;
        w->ChooseReportFile = [path] { return path; };
        w->tb_OpenBaseClick();
        ASSERT_TRUE(WaitFor([&] { return w->ReportRoot() != nullptr; }));
        EXPECT_EQ(messages.Texts(), QStringList());
    }

    void Run(const Op &op) {
        switch (op.kind) {
        case Op::TickInFolderTree:
            ASSERT_NO_FATAL_FAILURE(ClickMark(w->tv_FolderTree, Reveal(op.id), op.id));
            break;
        case Op::TickInFileList:
            ASSERT_NO_FATAL_FAILURE(ShowFolder(m_tree.parent.value(op.id)));
            ASSERT_NO_FATAL_FAILURE(ClickMark(w->tv_FilesTree, Find(Files(), op.id, nullptr, true), op.id));
            break;
        case Op::TickResult:
            ASSERT_NO_FATAL_FAILURE(
                ClickMark(w->tv_FilesTree, Page() ? Find(Files(), op.id, Page(), true) : nullptr, op.id));
            break;
        case Op::SelectAll: {
            CheckNode *page = Page();
            ASSERT_NE(page, nullptr) << "no search page";
            const QList<qint64> ids = PageIds();
            bool allTicked = true;
            for (qint64 id : ids)
                allTicked &= m_model->MarkOf(id) == 1;
            ASSERT_NO_FATAL_FAILURE(ClickCheckBox(w->tv_FilesTree, page));
            for (qint64 id : ids)
                m_model->Mark(id, !allTicked);
            Step();
            break;
        }
        case Op::Search:
            w->edit_Search->setText(op.text);
            w->tb_FastSearchClick();
            ASSERT_NE(Page(), nullptr);
            break;
        case Op::CommentInFolderTree:
            ASSERT_NO_FATAL_FAILURE(ShowFolder(op.id, true));
            ASSERT_NO_FATAL_FAILURE(WriteComment(op.id, op.text));
            break;
        case Op::CommentInFileList: {
            ASSERT_NO_FATAL_FAILURE(ShowFolder(m_tree.parent.value(op.id)));
            CheckNode *node = Find(Files(), op.id, nullptr, true);
            ASSERT_NE(node, nullptr);
            Files().SetFocused(nullptr);
            ASSERT_NO_FATAL_FAILURE(ClickItem(w->tv_FilesTree, node));
            ASSERT_NO_FATAL_FAILURE(WriteComment(op.id, op.text));
            break;
        }
        case Op::CommentOnResult: {
            CheckNode *node = Page() ? Find(Files(), op.id, Page(), true) : nullptr;
            ASSERT_NE(node, nullptr);
            Files().SetFocused(nullptr);
            ASSERT_NO_FATAL_FAILURE(ClickItem(w->tv_FilesTree, node));
            ASSERT_NO_FATAL_FAILURE(WriteComment(op.id, op.text));
            break;
        }
        case Op::Expand:
        case Op::Collapse: {
            CheckNode *node = Reveal(op.id);
            ASSERT_NE(node, nullptr);
            Folders().SetExpanded(node, op.kind == Op::Expand);
            break;
        }
        case Op::Focus:
            ASSERT_NO_FATAL_FAILURE(ShowFolder(op.id));
            break;
        case Op::Release:
            ASSERT_NO_FATAL_FAILURE(Release());
            break;
        case Op::Save: {
            MessageCapture messages;
            w->tb_SaveButtonClick();
            EXPECT_EQ(messages.Texts(), QStringList());
            ForgetHistory();
            break;
        }
        case Op::Reopen:
            ASSERT_NO_FATAL_FAILURE(Reopen());
            ForgetHistory();
            break;
        case Op::Undo:
        case Op::Redo:
            ASSERT_NO_FATAL_FAILURE(UndoOrRedo(op.kind == Op::Redo));
            break;
        }
    }

    // Every item's mark as the table gives it: its row's `checked`, or the
    // `checkForFolder` of its nearest ancestor with a row.
    std::map<qint64, int> TableMarks() {
        std::map<qint64, std::pair<int, int>> rows;
        SqliteStatement st =
            Prepare(w->MainConnection(), "SELECT fileID, checked, checkForFolder FROM check_and_comment_map;");
        while (sqlite3_step(st.get()) == SQLITE_ROW)
            rows[sqlite3_column_int64(st.get(), 0)] = {sqlite3_column_int(st.get(), 1),
                                                       sqlite3_column_int(st.get(), 2)};
        std::map<qint64, int> marks;
        for (qint64 id : m_tree.items + QList<qint64>{kRoot}) {
            int mark = 0;
            if (rows.count(id)) {
                mark = rows[id].first;
            } else {
                const QList<qint64> path = m_tree.PathTo(id);
                for (auto up = path.crbegin(); up != path.crend(); ++up)
                    if (rows.count(*up)) {
                        mark = rows[*up].second == 1 ? 1 : 0;
                        break;
                    }
            }
            marks[id] = mark;
        }
        return marks;
    }

    // Every difference between the model and the table or a tree.
    QStringList Differences() {
        QStringList wrong;
        auto name = [&](qint64 id) { return id == kRoot ? QStringLiteral("<root>") : m_tree.name.value(id); };
        auto differ = [&](const QString &where, qint64 id, int shown, int expected) {
            if (shown != expected)
                wrong << QStringLiteral("%1 %2: %3, model %4")
                             .arg(where, name(id), QString::fromLatin1(MarkName(shown)),
                                  QString::fromLatin1(MarkName(expected)));
        };
        for (const auto &[id, mark] : TableMarks()) {
            differ(QStringLiteral("table"), id, mark, m_model->MarkOf(id));
            const QString stored = StoredComment(id).value_or(QString());
            if (stored != m_comments.value(id))
                wrong << QStringLiteral("comment of %1: \"%2\", model \"%3\"").arg(name(id), stored, m_comments.value(id));
        }
        // The comment box shows the current item's comment.
        if (const TDirectoryList *current = w->CurrentItem(); current && !w->mem_Comments->hasFocus()) {
            const QString expected = m_comments.value(current->id);
            if (!expected.trimmed().isEmpty() && w->mem_Comments->toPlainText() != expected)
                wrong << QStringLiteral("comment box of %1: \"%2\", model \"%3\"")
                             .arg(name(current->id), w->mem_Comments->toPlainText(), expected);
        }
        for (CheckNode *n = Folders().GetNext(nullptr); n; n = Folders().GetNext(n))
            if (const TDirectoryList *record = RecordOfNode(Folders(), n))
                differ(Folders().IsHidden(n) ? QStringLiteral("folder tree (hidden)") : QStringLiteral("folder tree"),
                       record->id, Shown(Folders().GetCheckState(n)), m_model->MarkOf(record->id));
        for (CheckNode *n = Files().GetNext(nullptr); n; n = Files().GetNext(n)) {
            const TDirectoryList *record = RecordOfNode(Files(), n);
            if (!record)
                continue;
            if (record->id != kSelectAllId) {
                differ(w->SearchMode() ? QStringLiteral("result") : QStringLiteral("file list"), record->id,
                       Shown(Files().GetCheckState(n)), m_model->MarkOf(record->id));
                continue;
            }
            int ticked = 0, unticked = 0, all = 0;
            for (CheckNode *r = Files().FirstChild(n); r; r = Files().NextSibling(r), ++all) {
                const int mark = m_model->MarkOf(RecordOfNode(Files(), r)->id);
                ticked += mark == 1;
                unticked += mark == 0;
            }
            const int expected = ticked == all ? 1 : unticked == all ? 0 : 2;
            const int shown = Shown(Files().GetCheckState(n));
            if (all > 0 && shown != expected)
                wrong << QStringLiteral("select-all row: %1, its results say %2")
                             .arg(QString::fromLatin1(MarkName(shown)), QString::fromLatin1(MarkName(expected)));
        }
        return wrong;
    }

    // Whether the step can be made in the window as it is: a result must be
    // on the page shown.
    bool Possible(const Op &op) {
        switch (op.kind) {
        case Op::TickResult:
        case Op::CommentOnResult:
            return PageIds().contains(op.id);
        case Op::SelectAll:
            return !PageIds().isEmpty();
        default:
            return true;
        }
    }

    struct Failure {
        std::string what;
        bool model; // a difference from the model, not a step that could not be made
    };

    // Opens the tree in a fresh window and makes the steps that next gives
    // (none: the end), each one that is possible; the steps made are in done.
    // Stops at the first step that fails or after which anything differs from
    // the model. Failures are caught, not reported.
    std::optional<Failure> Play(const std::function<std::optional<Op>(size_t)> &next, std::vector<Op> &done) {
        done.clear();
        ::testing::TestPartResultArray caught;
        std::optional<Failure> failure;
        {
            ::testing::ScopedFakeTestPartResultReporter reporter(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &caught);
            Open(m_tree);
            for (size_t step = 0; caught.size() == 0; ++step) {
                const std::optional<Op> op = next(step);
                if (!op)
                    break;
                if (!Possible(*op))
                    continue;
                done.push_back(*op);
                Run(*op);
                if (caught.size() > 0 || !w || !w->MainConnection())
                    break;
                const QStringList wrong = Differences();
                if (!wrong.isEmpty()) {
                    failure = Failure{wrong.mid(0, 8).join(QLatin1Char('\n')).toStdString() +
                                          (wrong.size() > 8 ? "\n..." : ""),
                                      true};
                    break;
                }
            }
            if (!failure && (caught.size() > 0 || !w || !w->MainConnection()))
                failure = Failure{caught.size() > 0 ? std::string(caught.GetTestPartResult(0).message())
                                                    : std::string("the report is not open"),
                                  false};
            CloseWindow();
        }
        return failure;
    }
    std::optional<Failure> Play(const std::vector<Op> &ops, std::vector<Op> &done) {
        return Play([&](size_t step) { return step < ops.size() ? std::optional<Op>(ops[step]) : std::nullopt; },
                    done);
    }

    // The shortest sequence found by leaving steps out that still fails the
    // same way, within a bounded number of replays.
    std::vector<Op> Shrink(std::vector<Op> ops, Failure &failure) {
        int budget = 120;
        std::vector<Op> done;
        for (size_t chunk = std::max<size_t>(ops.size() / 2, 1); chunk >= 1 && budget > 0; chunk /= 2) {
            for (size_t start = 0; start < ops.size() && budget > 0;) {
                std::vector<Op> candidate = ops;
                candidate.erase(candidate.begin() + static_cast<std::ptrdiff_t>(start),
                                candidate.begin() + static_cast<std::ptrdiff_t>(std::min(ops.size(), start + chunk)));
                --budget;
                const std::optional<Failure> again = candidate.empty() ? std::nullopt : Play(candidate, done);
                if (again && again->model == failure.model) {
                    ops = done;
                    failure = *again;
                } else {
                    start += chunk;
                }
            }
            if (chunk == 1)
                break;
        }
        return ops;
    }

    std::string Listing(const std::vector<Op> &ops) const {
        std::string text;
        for (size_t i = 0; i < ops.size(); ++i)
            text += "  " + std::to_string(i + 1) + ". " + Describe(ops[i], m_tree) + "\n";
        return text;
    }

    // Plays the steps; on a failure reports it with the shortest sequence
    // that still shows it.
    void Expect(const std::function<std::optional<Op>(size_t)> &next) {
        std::vector<Op> done;
        std::optional<Failure> failure = Play(next, done);
        if (!failure)
            return;
        const std::string first = failure->what;
        const std::vector<Op> shortest = Shrink(done, *failure);
        ADD_FAILURE() << first << "\nafter " << done.size() << " steps; the shortest sequence found:\n"
                      << Listing(shortest) << failure->what;
    }

    // A random next step, from what the window shows now.
    Op RandomOp(std::mt19937 &random) {
        auto pick = [&](const QList<qint64> &ids) { return ids[static_cast<int>(random() % ids.size())]; };
        static const QString kComments[] = {QStringLiteral("заметка"), QString(), QStringLiteral("  "),
                                            QStringLiteral("две\nстроки")};
        const QString comment = kComments[random() % 4];
        const QList<qint64> page = PageIds();
        const int back = static_cast<int>(random() % 100);
        if (back < 12)
            return {back < 8 ? Op::Undo : Op::Redo};
        const int roll = static_cast<int>(random() % 100);
        if (!page.isEmpty()) {
            if (roll < 25)
                return {Op::TickResult, pick(page)};
            if (roll < 45)
                return {Op::SelectAll};
            if (roll < 50)
                return {Op::CommentOnResult, pick(page), comment};
        }
        const int general = static_cast<int>(random() % 100);
        if (general < 20)
            return {Op::TickInFolderTree, pick(m_tree.folders)};
        if (general < 48)
            return {Op::TickInFileList, pick(m_tree.items)};
        if (general < 53)
            return {Op::CommentInFolderTree, pick(m_tree.folders), comment};
        if (general < 60)
            return {Op::CommentInFileList, pick(m_tree.items), comment};
        if (general < 66)
            return {Op::Expand, pick(m_tree.folders)};
        if (general < 70)
            return {Op::Collapse, pick(m_tree.folders)};
        if (general < 76)
            return {Op::Focus, pick(m_tree.folders)};
        if (general < 90) {
            // A few names, every file, every folder or a part of a name.
            const int how = static_cast<int>(random() % 4);
            if (how == 0)
                return {Op::Search, 0, QStringLiteral("*.txt")};
            if (how == 1)
                return {Op::Search, 0, QStringLiteral("d*")};
            if (how == 2)
                return {Op::Search, 0, QStringLiteral("*%1*").arg(random() % 10)};
            QStringList names;
            for (int i = 0, n = 1 + static_cast<int>(random() % 3); i < n; ++i)
                names << m_tree.name.value(pick(m_tree.items));
            return {Op::Search, 0, names.join(QLatin1Char(';'))};
        }
        if (general < 95)
            return {Op::Save};
        return {Op::Reopen};
    }

    Tree m_tree;
    std::unique_ptr<MarkModel> m_model;
    QHash<qint64, QString> m_comments;
    std::vector<Point> m_history;
    size_t m_done = 0;
};

// Windows (1) holds Архив (3) with a1..a5, Сканы (4) with s1..s3, Музыка (5)
// with b1 and the chain Фото (8) / DCIM (9) / deep.txt (10), and the empty
// folder Пустая (6); top.txt (2) lies at the top.
Tree StoryTree() {
    Tree tree;
    tree.folders.append(kRoot);
    tree.Add(1, kRoot, true, QStringLiteral("Windows"));
    tree.Add(2, kRoot, false, QStringLiteral("top.txt"));
    tree.Add(3, 1, true, QStringLiteral("Архив"));
    tree.Add(4, 1, true, QStringLiteral("Сканы"));
    tree.Add(5, 1, true, QStringLiteral("Музыка"));
    tree.Add(6, 1, true, QStringLiteral("Пустая"));
    tree.Add(7, 5, false, QStringLiteral("b1.txt"));
    tree.Add(8, 5, true, QStringLiteral("Фото"));
    tree.Add(9, 8, true, QStringLiteral("DCIM"));
    tree.Add(10, 9, false, QStringLiteral("deep.txt"));
    for (int i = 0; i < 5; ++i)
        tree.Add(20 + i, 3, false, QStringLiteral("a%1.txt").arg(i + 1));
    for (int i = 0; i < 3; ++i)
        tree.Add(30 + i, 4, false, QStringLiteral("s%1.txt").arg(i + 1));
    return tree;
}

TEST_F(MarksProperty, UserStoriesFollowTheModel) {
    constexpr qint64 W = 1, A = 3, S = 4, B = 5, E = 6, D1 = 8, D2 = 9, deep = 10, a1 = 20, a3 = 22, s1 = 30,
                     s2 = 31;
    const QString note = QStringLiteral("заметка");
    struct Story {
        const char *what;
        std::vector<Op> ops;
    };
    const Story stories[] = {
        {"a folder ticked in the folder tree shows in the file list of its parent",
         {{Op::Focus, W}, {Op::TickInFolderTree, A}}},
        {"a folder ticked deep in the folder tree shows in the row that holds it",
         {{Op::Focus, W}, {Op::TickInFolderTree, D1}, {Op::TickInFolderTree, B}, {Op::TickInFolderTree, D2}}},
        {"a comment inside a ticked root changes no mark",
         {{Op::TickInFolderTree, kRoot}, {Op::CommentInFileList, s2, note}, {Op::Focus, A}, {Op::Reopen}}},
        {"untick and tick again inside a ticked folder",
         {{Op::TickInFolderTree, W}, {Op::TickInFileList, a3}, {Op::TickInFileList, a3}, {Op::Reopen}}},
        {"select-all over an unticked result inside a ticked folder",
         {{Op::TickInFolderTree, W}, {Op::Search, 0, QStringLiteral("a*")}, {Op::TickResult, a3}, {Op::SelectAll},
          {Op::Reopen}}},
        {"a folder with one unticked file stays partly ticked",
         {{Op::TickInFolderTree, S}, {Op::TickInFileList, s1}, {Op::Save}, {Op::Reopen}}},
        {"a whole mark reaches a file with no rows between",
         {{Op::TickInFileList, deep}, {Op::TickInFileList, deep}, {Op::TickInFolderTree, B}, {Op::Reopen}}},
        {"children of a partly ticked folder show what they inherit",
         {{Op::TickInFolderTree, kRoot}, {Op::TickInFileList, a1}, {Op::Reopen}, {Op::Focus, W}, {Op::Expand, D2},
          {Op::Search, 0, QStringLiteral("b1.txt;deep.txt")}}},
        {"unticking select-all leaves the folders around the results right",
         {{Op::TickInFolderTree, kRoot}, {Op::Search, 0, QStringLiteral("deep.txt;a1.txt")}, {Op::SelectAll},
          {Op::Expand, D2}, {Op::Focus, D1}}},
        {"undo of a root tick, redo, and undo again over a ticked folder",
         {{Op::TickInFolderTree, W}, {Op::TickInFolderTree, kRoot}, {Op::Undo}, {Op::Redo}, {Op::Undo}, {Op::Undo},
          {Op::Focus, A}, {Op::Redo}}},
        {"undo of a select-all and of a comment on a result",
         {{Op::Search, 0, QStringLiteral("a*")}, {Op::TickResult, a3}, {Op::SelectAll},
          {Op::CommentOnResult, a1, note}, {Op::Undo}, {Op::Undo}, {Op::Redo}, {Op::Focus, A}}},
        {"a new tick after an undo drops the redo; a save leaves nothing to undo",
         {{Op::TickInFileList, a1}, {Op::CommentInFileList, a1, note}, {Op::Undo}, {Op::TickInFileList, s1},
          {Op::Redo}, {Op::Save}, {Op::Undo}, {Op::TickInFolderTree, S}, {Op::Reopen}, {Op::Undo}}},
        {"an empty folder and a file at the top",
         {{Op::TickInFolderTree, E}, {Op::TickInFileList, 2}, {Op::TickInFolderTree, W}, {Op::TickInFolderTree, E},
          {Op::Focus, D2}}},
    };
    for (const Story &story : stories) {
        m_tree = StoryTree();
        std::vector<Op> done;
        const std::optional<Failure> failure = Play(story.ops, done);
        EXPECT_FALSE(failure) << story.what << ":\n" << Listing(done) << (failure ? failure->what : std::string());
        if (!failure)
            EXPECT_EQ(done.size(), story.ops.size()) << story.what << ": a step could not be made";
    }
}

TEST_F(MarksProperty, RandomUserSequencesFollowTheModel) {
    constexpr int kSequences = 8;
    constexpr size_t kSteps = 40;
    for (int sequence = 0; sequence < kSequences; ++sequence) {
        SCOPED_TRACE("sequence " + std::to_string(sequence));
        std::mt19937 random(7100 + sequence);
        // More folders than the release worker keeps, so a walk over them
        // makes it free some.
        m_tree = RandomTree(random, 36, 18 + static_cast<int>(random() % 8));
        const size_t releaseAt = random() % kSteps;
        Expect([&](size_t step) -> std::optional<Op> {
            if (step == kSteps)
                return std::nullopt;
            return step == releaseAt ? Op{Op::Release} : RandomOp(random);
        });
    }
}

} // namespace
