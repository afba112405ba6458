#pragma once
// The information panel: the size, folder and comment of the item in focus,
// its deleted mark in the status bar, the tabs and the developer link.
// Main thread only; it keeps the tab last shown and nothing else.
#include <QTimer>
#include <QtGlobal>
#include <functional>

class QObject;
class QString;
class TDirectoryList;
struct TMainFormUi;
struct sqlite3;

class InfoPanel {
public:
    struct Parts {
        const TMainFormUi *ui = nullptr;
        std::function<sqlite3 *()> connection;
        // The folders above an item, from the top level down.
        std::function<QString(qint64)> folderPath;
        // The item the comment box was filled for (null: none), and the one
        // way a comment reaches the report (false: not stored).
        std::function<TDirectoryList *()> currentItem;
        std::function<bool(const QString &, qint64)> storeComment;
        std::function<void()> repaintTrees;
        // A job's worker holds the connection: nothing is stored meanwhile.
        std::function<bool()> jobRunning;
    };
    // How long typing rests before what was typed is stored.
    static constexpr int kTypingPauseMs = 1000;
    explicit InfoPanel(Parts parts);

    void ShowSize(TDirectoryList *record);
    void ShowComment(TDirectoryList *record);
    void ShowDeletedMark(TDirectoryList *record);
    // Nothing in focus: no size row, folder, comment or deleted mark.
    void Clear();

    void CommentBoxEntered();
    void CommentBoxLeft();
    // Save, export and closing come while the box may still have the focus:
    // text typed since it was filled or stored is stored now, as leaving
    // the box would store it.
    void StoreTypedComment();
    // The box's text changed: once typing rests, it is stored as leaving
    // the box would store it, so a viewer that is killed keeps it in its
    // recovery log.
    void CommentTyped();
    void TabChanged(int index);
    void DeveloperLinkClicked(QObject *sender);

private:
    void StoreBoxText(const QString &text);

    Parts m_parts;
    int m_lastTab = 0;
    QTimer m_typingPause;
};
