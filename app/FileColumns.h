#pragma once
// The widths of the file list's columns: fitted to their contents within the
// list, and again whenever the list is resized, until the user sizes a
// column; from then on the user's widths are kept in the settings and come
// back at the next start. Main thread only.
#include <QList>
#include <QObject>

class CheckTreeView;

// Widths for columns whose contents want `wanted` pixels (column 0 is the
// name) in a list `room` pixels wide: every other column gets what it wants
// and the name the rest, never less than its minimum; when even that does
// not fit, the last column gives up width first, down to lastMinimum.
QList<int> FitColumnWidths(const QList<int> &wanted, int room, int lastMinimum);

class QFontMetrics;
// What each column needs at least, whatever rows were measured: a readable
// name, the widest size a report usually holds, a whole date, a readable type.
QList<int> ColumnFloors(const QFontMetrics &metrics, int columns);

class FileColumns : public QObject {
public:
    explicit FileColumns(CheckTreeView *list);

    // The widths stored at the last close, when the user had sized a column.
    void Restore();
    // Fits the columns to what the list shows (and to the texts any row of
    // its kind may show), unless the user's widths are in force. Done once
    // rows were measured; after that a resized list only shares its width
    // out again.
    void Fit();
    bool Fitted() const { return m_fitted; }
    // Stores the widths, when they are the user's.
    void Save() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<int> Wanted() const;
    void FitToRoom();

    CheckTreeView *m_list;
    bool m_users = false;   // the widths are the user's: stored, or sized here
    bool m_fitting = false; // the widths change by Fit
    bool m_fitted = false;
    QList<int> m_wanted; // as last measured
};
