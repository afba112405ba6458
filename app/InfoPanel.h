#pragma once
// The information panel: the size, folder and comment of the item in focus,
// its deleted mark in the status bar, and the developer link. Main thread
// only; it owns which item it tells of and whether the comment box takes
// typing.
#include <QTimer>
#include <QtGlobal>
#include <functional>

class DeletedMarkPanel;
class QLabel;
class QObject;
class QPlainTextEdit;
class QString;
class TDirectoryList;
struct sqlite3;

class InfoPanel {
public:
    // The controls it fills.
    struct Controls {
        QLabel *sizeCaption = nullptr;
        QLabel *size = nullptr;
        QLabel *sizeUnit = nullptr;
        QLabel *folderPath = nullptr;
        QPlainTextEdit *comments = nullptr;
        DeletedMarkPanel *deletedMark = nullptr;
        QLabel *developerLink = nullptr;
    };
    struct Parts {
        Controls controls;
        std::function<sqlite3 *()> connection;
        // The folders above an item, from the top level down.
        std::function<QString(qint64)> folderPath;
        // A report is shown and open for writing.
        std::function<bool()> writable;
        // The one way a comment reaches the report (false: not stored).
        std::function<bool(const QString &, qint64)> storeComment;
        std::function<void()> repaintTrees;
        // A job's worker holds the connection: nothing is stored meanwhile.
        std::function<bool()> jobRunning;
    };
    // How long typing rests before what was typed is stored.
    static constexpr int kTypingPauseMs = 1000;
    explicit InfoPanel(Parts parts);

    // The item in focus (null: none); the box takes typing only while there
    // is one that can be written.
    TDirectoryList *Item() const { return m_item; }
    // The panel tells of this item now: its size, folder, comment and mark.
    void Show(TDirectoryList *record);
    // Its comment and deleted mark again, as the report and the record hold them now.
    void ShowComment();
    void ShowDeletedMark();
    // Nothing in focus: no size row, folder, comment or deleted mark.
    void Forget();
    // Records go away (a page of results, a release pass): the panel
    // forgets its item when it is among them.
    void RecordsGoing(const std::function<bool(const TDirectoryList *)> &among);
    // The report was opened, closed, or became read-only or writable.
    void WritabilityChanged();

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
    void DeveloperLinkClicked(QObject *sender);

private:
    void ShowSize();
    void Clear();
    void StoreBoxText(const QString &text);

    Parts m_parts;
    const Controls &m_ui = m_parts.controls;
    TDirectoryList *m_item = nullptr;
    QTimer m_typingPause;
};
