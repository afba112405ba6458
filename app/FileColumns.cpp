#include "app/FileColumns.h"

#include "browse/uExtraFunctions.h"
#include "platform/CheckTree.h"
#include "platform/CheckTreeView.h"
#include "platform/MainThread.h"
#include "platform/uRegEdit.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QEvent>
#include <QScrollBar>

#include <algorithm>
#include <iterator>
#include <numeric>

namespace {

constexpr int kNameMinimum = 160;
// The type column's floor, in average characters: most type names read whole.
constexpr int kTypeCharacters = 16;
// The widest size shown in full: ten digits of kilobytes.
constexpr qint64 kWidestSize = 9'999'999'999LL * 1024;
// Rows measured at most: the first screens of a long list tell enough.
constexpr int kMeasuredRows = 2000;
// Beside a cell's text: its margins, and a little air.
constexpr int kCellPadding = 8 + 6;
// Before the name: check box, image and their gaps.
constexpr int kNameLead = 47 + 4 + 6;

} // namespace

QList<int> ColumnFloors(const QFontMetrics &metrics, int columns) {
    QList<int> floors(columns, 0);
    const int date = metrics.horizontalAdvance(QStringLiteral("00.00.0000 00:00:00")) + kCellPadding;
    const int atLeast[] = {kNameMinimum,
                           metrics.horizontalAdvance(SizeText(kWidestSize)) + kCellPadding,
                           date,
                           date,
                           date,
                           metrics.averageCharWidth() * kTypeCharacters + kCellPadding};
    for (int c = 0; c < columns && c < int(std::size(atLeast)); ++c)
        floors[c] = atLeast[c];
    return floors;
}

QList<int> FitColumnWidths(const QList<int> &wanted, int room, int lastMinimum) {
    QList<int> widths = wanted;
    if (widths.isEmpty())
        return widths;
    const int others = std::accumulate(widths.begin() + 1, widths.end(), 0);
    const int nameMinimum = std::min(wanted[0], kNameMinimum);
    widths[0] = std::max(nameMinimum, room - others);
    // Too narrow even so: the last column gives up width before the dates.
    const int over = std::accumulate(widths.begin(), widths.end(), 0) - room;
    if (over > 0 && widths.size() > 1) {
        int &last = widths.back();
        last = std::max(std::min(last, lastMinimum), last - over);
    }
    return widths;
}

FileColumns::FileColumns(CheckTreeView *list) : QObject(list), m_list(list) {
    connect(list->Header(), &QHeaderView::sectionResized, this, [this] {
        if (!m_fitting)
            m_users = true;
    });
    list->installEventFilter(this);
}

bool FileColumns::eventFilter(QObject *, QEvent *event) {
    // The window may get its real size only once shown (maximized by the
    // window manager): a list that was not measured at its size yet is; one
    // that was shares its new width out again.
    if (event->type() == QEvent::Resize && !m_users) {
        if (m_fitted)
            FitToRoom();
        else
            Fit();
    }
    return false;
}

void FileColumns::Restore() {
    const QList<int> stored = ReadColumnWidths();
    QHeaderView *header = m_list->Header();
    if (stored.size() != header->count())
        return;
    m_fitting = true;
    for (int i = 0; i < stored.size(); ++i)
        header->resizeSection(i, std::clamp(stored[i], 20, 4000));
    m_fitting = false;
    m_users = true;
}

QList<int> FileColumns::Wanted() const {
    QHeaderView *header = m_list->Header();
    const QFontMetrics metrics(m_list->font());
    QList<int> wanted;
    // The floors hold before any row is shown, and against the first rows
    // of a small folder that a later, bigger one outgrows.
    const QList<int> floors = ColumnFloors(metrics, header->count());
    for (int c = 0; c < header->count(); ++c)
        wanted << std::max(header->sectionSizeHint(c), floors[c]);
    CheckTree *tree = m_list->Tree();
    if (!tree || !m_list->OnGetText)
        return wanted;
    const int rows = std::min(m_list->VisibleRowCount(), kMeasuredRows);
    for (int r = 0; r < rows; ++r) {
        CheckNode *node = m_list->NodeAtRow(r);
        for (int c = 0; c < wanted.size(); ++c) {
            const int text = metrics.horizontalAdvance(m_list->OnGetText(node, c));
            wanted[c] = std::max(wanted[c], text + (c == 0 ? kNameLead + tree->Level(node) * m_list->Indent()
                                                           : kCellPadding));
        }
    }
    return wanted;
}

void FileColumns::Fit() {
    AssertMainThread();
    if (m_users || m_list->IsFrozen())
        return;
    m_wanted = Wanted();
    FitToRoom();
    m_fitted = m_list->isVisible() && m_list->VisibleRowCount() > 0;
}

void FileColumns::FitToRoom() {
    const int room = m_list->width() - 2 * m_list->frameWidth() - m_list->verticalScrollBar()->sizeHint().width();
    QHeaderView *header = m_list->Header();
    if (room <= 0 || header->count() == 0 || m_wanted.size() != header->count())
        return;
    const int lastFloor = ColumnFloors(QFontMetrics(m_list->font()), header->count()).constLast();
    const QList<int> widths = FitColumnWidths(m_wanted, room, lastFloor);
    m_fitting = true;
    for (int i = 0; i < widths.size(); ++i)
        header->resizeSection(i, widths[i]);
    m_fitting = false;
}

void FileColumns::Save() const {
    if (m_users)
        WriteColumnWidths([this] {
            QList<int> widths;
            for (int i = 0; i < m_list->Header()->count(); ++i)
                widths << m_list->Header()->sectionSize(i);
            return widths;
        }());
}
