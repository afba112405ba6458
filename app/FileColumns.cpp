#include "app/FileColumns.h"

#include "platform/CheckTree.h"
#include "platform/CheckTreeView.h"
#include "platform/MainThread.h"
#include "platform/uRegEdit.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QEvent>
#include <QScrollBar>

#include <algorithm>
#include <numeric>

namespace {

constexpr int kNameMinimum = 160;
constexpr int kLastMinimum = 80;
// Rows measured at most: the first screens of a long list tell enough.
constexpr int kMeasuredRows = 2000;
// Beside a cell's text: its margins, and a little air.
constexpr int kCellPadding = 8 + 6;
// Before the name: check box, image and their gaps.
constexpr int kNameLead = 47 + 4 + 6;

} // namespace

QList<int> FitColumnWidths(const QList<int> &wanted, int room) {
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
        last = std::max(std::min(last, kLastMinimum), last - over);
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
    // window manager): a list that was not measured at its size yet is.
    if (event->type() == QEvent::Resize && !m_fitted)
        Fit();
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
    for (int c = 0; c < header->count(); ++c)
        wanted << header->sectionSizeHint(c);
    // Every date has the same shape: the columns fit it before any is shown.
    const int date = metrics.horizontalAdvance(QStringLiteral("00.00.0000 00:00:00")) + kCellPadding;
    for (int c = 2; c <= 4 && c < wanted.size(); ++c)
        wanted[c] = std::max(wanted[c], date);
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
    const int room = m_list->width() - 2 * m_list->frameWidth() - m_list->verticalScrollBar()->sizeHint().width();
    QHeaderView *header = m_list->Header();
    if (room <= 0 || header->count() == 0)
        return;
    const QList<int> widths = FitColumnWidths(Wanted(), room);
    m_fitting = true;
    for (int i = 0; i < widths.size(); ++i)
        header->resizeSection(i, widths[i]);
    m_fitting = false;
    m_fitted = m_list->isVisible() && m_list->VisibleRowCount() > 0;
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
