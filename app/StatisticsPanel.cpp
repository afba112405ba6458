/*
 * Counts the ticked records of the whole report and of the focused folder and shows them in two
 * sections side by side, the counting itself done by a StatisticsRunner. A request is first a
 * "wanted" flag; the single-shot settle timer calls StartPending, which turns wanted into
 * in-flight and starts the runner, and ReportReady or FolderReady clear in-flight and fill the
 * labels. Every cancel (CancelForWrite, Pause, a new start) turns in-flight back into wanted, so a
 * figure asked for is not lost. Input anywhere in the application pauses a count, and the resume
 * timer starts it again once the window is quiet and no job runs; while the panel is hidden
 * nothing is counted and showEvent picks up what is wanted.
 */
#include "app/StatisticsPanel.h"

#include <algorithm>

#include "browse/uIconCache.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QScrollArea>
#include <QStringList>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

const QString kWholeReport = QStringLiteral("Весь отчет");
const QString kFolderContents = QStringLiteral("Содержимое папки «%1»");
const QString kCounting = QStringLiteral("Подсчет…");
const QString kFailed = QStringLiteral("Не удалось подсчитать: %1");
const QString kFiles = QStringLiteral("Отмечено файлов:");
const QString kFolders = QStringLiteral("Отмечено папок:");
const QString kSize = QStringLiteral("Общий размер:");
const QString kDeleted = QStringLiteral("Из них удаленных:");
const QString kComments = QStringLiteral("Комментариев:");
const QString kTypes = QStringLiteral("Самые большие типы:");
const QString kOutOfReach =
    QStringLiteral("Не учтено отмеченных записей, недоступных от корня отчета (поврежденное дерево): %1. "
                   "В таблице отметок и в экспорте они есть.");
const QString kNoExtension = QStringLiteral("Без расширения");
const QString kTypeLine = QStringLiteral("%1: %2, файлов: %3");
const QString kBytes = QStringLiteral("%1 байт");

// A function-local static, built once on first use; every figure is grouped by this locale, so
// 1234567 reads as "1 234 567".
const QLocale &Russian() {
    static const QLocale locale(QLocale::Russian, QLocale::Russia);
    return locale;
}

QString Count(qint64 n) { return Russian().toString(n); }

// Sees every input event of the application before its receiver does.
class InputWatch : public QObject {
public:
    InputWatch(QObject *parent, std::function<void()> onInput) : QObject(parent), m_onInput(std::move(onInput)) {
        // Installed on the application object, so it sees the events of every widget; it is a
        // child of the given parent and goes with it.
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    // Always returns false, so each event still reaches its receiver; only presses, double clicks,
    // key presses and the wheel count as input, mouse moves do not.
    bool eventFilter(QObject *, QEvent *event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::Wheel:
            m_onInput();
            break;
        default:
            break;
        }
        return false;
    }

private:
    std::function<void()> m_onInput;
};

} // namespace

// Four digits at most before the unit: 1 000 KB reads as 1,0 MB.
QString StatisticsSizeText(qint64 bytes) {
    static const char16_t *const kUnits[] = {u"КБ", u"МБ", u"ГБ", u"ТБ", u"ПБ"};
    if (bytes < 1000)
        return kBytes.arg(Count(bytes));
    // Below 1000 bytes the text stays in bytes; above, 1 048 576 bytes gives 1024,0 KB, which is
    // at least 999.95 and so moves up to 1,0 MB, while 999 999 bytes gives 976,6 KB.
    double value = static_cast<double>(bytes) / 1024;
    std::size_t unit = 0;
    // 999.95 is the first value that would print as "1000,0" with one decimal, so it goes up a
    // unit instead; at ПБ the loop stops, and larger values keep more digits.
    while (value >= 999.95 && unit + 1 < std::size(kUnits)) {
        value /= 1024;
        ++unit;
    }
    return Russian().toString(value, 'f', 1) + u' ' + QString::fromUtf16(kUnits[unit]);
}

namespace {

// An empty extension reads as "Без расширения"; otherwise the type's name is looked up by the
// extension with its dot, and the bare extension follows in parentheses.
QString TypeText(const TypeTotal &type) {
    const QString name = type.extension.isEmpty()
                             ? kNoExtension
                             : QStringLiteral("%1 (.%2)").arg(TypeNameOf(u'.' + type.extension), type.extension);
    return kTypeLine.arg(name, StatisticsSizeText(type.bytes), Count(type.files));
}

// Selectable by mouse, so a figure can be copied from the panel.
QLabel *ValueLabel(QWidget *parent, const QString &name) {
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

// The two sections sit in a scrolled content widget; the folder section stays hidden until a
// folder is focused.
StatisticsPanel::StatisticsPanel(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("StatisticsPanel"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    // Side by side: the information panel is wide and low.
    auto *row = new QHBoxLayout(content);
    scroll->setWidget(content);
    outer->addWidget(scroll);

    m_report = MakeSection(QStringLiteral("Report"), kWholeReport);
    m_folder = MakeSection(QStringLiteral("Folder"), QString());
    row->addWidget(m_report.box, 0, Qt::AlignTop);
    row->addWidget(m_folder.box, 0, Qt::AlignTop);
    row->addStretch(1);
    m_folder.box->hide();

    // The settle delay is given on each start by Settle; the resume delay is always kSettleMs.
    m_settle.setSingleShot(true);
    connect(&m_settle, &QTimer::timeout, this, &StatisticsPanel::StartPending);
    m_resume.setSingleShot(true);
    m_resume.setInterval(kSettleMs);
    connect(&m_resume, &QTimer::timeout, this, [this] {
        // Only a job under way, or a release pass it is kept for, holds the
        // figures back once the window is quiet.
        if (m_jobRunning && m_jobRunning())
            m_resume.start();
        else
            Resume();
    });
    connect(&m_runner, &StatisticsRunner::ReportReady, this, &StatisticsPanel::OnReportReady);
    connect(&m_runner, &StatisticsRunner::FolderReady, this, &StatisticsPanel::OnFolderReady);
}

// Cancels the runner's count before the panel's members are destroyed.
StatisticsPanel::~StatisticsPanel() { m_runner.Cancel(); }

StatisticsPanel::Section StatisticsPanel::MakeSection(const QString &prefix, const QString &title) {
    Section s;
    s.box = new QWidget;
    s.box->setObjectName(QStringLiteral("wg_%1").arg(prefix));
    // One width from the start, room for the widest usual figures: the
    // folder's column does not move sideways while the figures are counted
    // or change; longer lines wrap.
    const QFontMetrics metrics = s.box->fontMetrics();
    const QString longType = QStringLiteral("Исполняемый файл DOS/Windows (.exe)");
    s.box->setFixedWidth(std::max(metrics.horizontalAdvance(kDeleted + QStringLiteral(" 10 000 000 (999,9 ГБ)")),
                                  metrics.horizontalAdvance(kTypeLine.arg(longType, QStringLiteral("999,9 ГБ"),
                                                                          QStringLiteral("100 000")))) +
                         24);
    auto *form = new QFormLayout(s.box);
    form->setContentsMargins(4, 4, 4, 8);
    s.title = ValueLabel(s.box, QStringLiteral("lb_%1Title").arg(prefix));
    s.title->setText(title);
    QFont bold = s.title->font();
    bold.setBold(true);
    s.title->setFont(bold);
    s.title->setWordWrap(true);
    // "Подсчет…" goes beside the title, in room kept for it whether it shows
    // or not: neither the title nor the figures below move while counting,
    // and the panel, low as it is, spends no line on it.
    s.status = ValueLabel(s.box, QStringLiteral("lb_%1Status").arg(prefix));
    s.status->setWordWrap(true);
    s.status->setAlignment(Qt::AlignRight | Qt::AlignTop);
    s.status->setMinimumWidth(metrics.horizontalAdvance(kCounting) + 8);
    auto *head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 0, 0);
    head->addWidget(s.title, 1, Qt::AlignTop);
    head->addWidget(s.status, 0, Qt::AlignTop);
    form->addRow(head);
    const auto row = [&](const QString &caption, const QString &name) {
        QLabel *value = ValueLabel(s.box, QStringLiteral("lb_%1%2").arg(prefix, name));
        form->addRow(caption, value);
        return value;
    };
    s.files = row(kFiles, QStringLiteral("Files"));
    s.folders = row(kFolders, QStringLiteral("Folders"));
    s.size = row(kSize, QStringLiteral("Size"));
    s.deleted = row(kDeleted, QStringLiteral("Deleted"));
    s.comments = row(kComments, QStringLiteral("Comments"));
    form->addRow(new QLabel(kTypes, s.box));
    s.types = ValueLabel(s.box, QStringLiteral("lb_%1Types").arg(prefix));
    s.types->setWordWrap(true);
    form->addRow(s.types);
    return s;
}

// Clears everything of the previous report first; with a null connection the panel stays empty,
// otherwise the report is counted on the next turn of the event loop if the panel is visible.
void StatisticsPanel::ReportOpened(sqlite3 *db, qint64 rootId) {
    ReportClosed();
    m_db = db;
    m_rootId = rootId;
    m_reportWanted = db != nullptr;
    if (m_reportWanted)
        ShowCounting(m_report);
    Settle(0);
}

void StatisticsPanel::ReportClosed() {
    m_resume.stop();
    m_settle.stop();
    m_runner.Cancel();
    m_db = nullptr;
    m_folderId.reset();
    m_reportWanted = m_folderWanted = false;
    m_reportInFlight = m_folderInFlight = false;
    Clear(m_report);
    Clear(m_folder);
    m_folder.box->hide();
}

// QTimer::start restarts a running timer, so a quick run of mark changes starts only one count,
// kSettleMs after the last; the folder is counted again only when one is focused.
void StatisticsPanel::MarksChanged() {
    if (!m_db)
        return;
    m_reportWanted = true;
    m_folderWanted = m_folderId.has_value();
    // What is on show no longer holds from this moment.
    ShowCounting(m_report);
    if (m_folderWanted)
        ShowCounting(m_folder);
    Settle(kSettleMs);
}

// The title follows the focus even when the figures on show can stay.
void StatisticsPanel::FolderFocused(qint64 folderId, const QString &name) {
    if (!m_db)
        return;
    m_folder.title->setText(kFolderContents.arg(name));
    m_folder.box->show();
    if (m_folderId == folderId && !m_folderWanted && !m_folderInFlight)
        return; // its figures are on show and no mark changed since
    // Another folder's figures must not stand under the new title while it is counted.
    if (m_folderId != folderId)
        Clear(m_folder);
    m_folderId = folderId;
    m_folderWanted = true;
    ShowCounting(m_folder);
    Settle(kSettleMs);
}

void StatisticsPanel::CancelForWrite() {
    // A restart while the window works on the connection (a job behind the
    // busy window keeps the event loop running) would only compete with it.
    m_settle.stop();
    m_runner.Cancel();
    // What was being counted becomes wanted again, so the next Resume or settle counts it anew.
    TakeBackInFlight();
}

// Each call installs one more watch; the job test is kept for the resume timer.
void StatisticsPanel::PauseOnInput(std::function<bool()> jobRunning) {
    m_jobRunning = std::move(jobRunning);
    new InputWatch(this, [this] {
        if (Computing())
            Pause();
    });
}

void StatisticsPanel::Pause() {
    CancelForWrite();
    m_resume.start();
}

// Nothing is restarted when no report is open or nothing is wanted.
void StatisticsPanel::Resume() {
    if (m_db && (m_reportWanted || m_folderWanted))
        Settle(kSettleMs);
}

// A pending settle counts as computing, so input during the wait also holds the count back.
bool StatisticsPanel::Computing() const { return m_runner.Running() || m_settle.isActive(); }

// Counts what StartPending skipped while the panel was hidden.
void StatisticsPanel::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (m_reportWanted || m_folderWanted)
        Settle(0);
}

void StatisticsPanel::Settle(int delayMs) { m_settle.start(delayMs); }

// A request wanted anew and one in flight merge into a single wanted flag.
void StatisticsPanel::TakeBackInFlight() {
    m_reportWanted = m_reportWanted || m_reportInFlight;
    m_folderWanted = m_folderWanted || m_folderInFlight;
    m_reportInFlight = m_folderInFlight = false;
}

// Cancelling first keeps a single count running; the folder request is dropped when no folder is
// focused.
void StatisticsPanel::StartPending() {
    // Hidden, the figures would block the connection for nobody; they are
    // computed when the tab is shown.
    if (!m_db || !isVisible())
        return;
    m_runner.Cancel();
    TakeBackInFlight();
    if (!m_folderId)
        m_folderWanted = false;
    if (!m_reportWanted && !m_folderWanted)
        return;
    // folderId stays empty when only the report is asked for.
    StatisticsRequest request;
    request.report = m_reportWanted;
    request.rootId = m_rootId;
    if (m_folderWanted)
        request.folderId = m_folderId;
    if (m_reportWanted)
        ShowCounting(m_report);
    if (m_folderWanted)
        ShowCounting(m_folder);
    // Flags move from wanted to in-flight, so a cancel before the answer can take them back.
    m_reportInFlight = m_reportWanted;
    m_folderInFlight = m_folderWanted;
    m_reportWanted = m_folderWanted = false;
    m_runner.Start(m_db, request);
}

void StatisticsPanel::OnReportReady(const StatisticsOutcome &outcome) {
    m_reportInFlight = false;
    ShowOutcome(m_report, outcome);
}

// In-flight is cleared either way, but figures for a folder that has lost focus meanwhile are not
// shown.
void StatisticsPanel::OnFolderReady(qint64 folderId, const StatisticsOutcome &outcome) {
    m_folderInFlight = false;
    if (m_folderId == folderId)
        ShowOutcome(m_folder, outcome);
}

// A failed count clears the figures and puts the error where "Подсчет…" was.
void StatisticsPanel::ShowOutcome(Section &s, const StatisticsOutcome &outcome) {
    if (outcome.result != StatisticsOutcome::Result::Done) {
        Clear(s);
        s.status->setText(kFailed.arg(outcome.error));
        return;
    }
    const MarkStatistics &f = outcome.figures;
    // An empty status removes "Подсчет…"; the out-of-reach note shows only when such records
    // exist.
    s.status->setText(f.tickedOutOfReach > 0 ? kOutOfReach.arg(Count(f.tickedOutOfReach)) : QString());
    s.files->setText(Count(f.tickedFiles));
    s.folders->setText(Count(f.tickedFolders));
    s.size->setText(StatisticsSizeText(f.tickedBytes));
    // The exact byte count stands behind the rounded size.
    s.size->setToolTip(kBytes.arg(Count(f.tickedBytes)));
    s.deleted->setText(Count(f.tickedDeleted));
    s.comments->setText(Count(f.comments));
    QStringList lines;
    // One line for each type, in the order the outcome gives them.
    for (const TypeTotal &type : f.largestTypes)
        lines << TypeText(type);
    s.types->setText(lines.join(u'\n'));
}

void StatisticsPanel::ShowCounting(Section &s) {
    s.status->setText(kCounting);
}

// The title stays; only the figures, the size's tool tip and the status go.
void StatisticsPanel::Clear(Section &s) {
    for (QLabel *label : {s.files, s.folders, s.size, s.deleted, s.comments, s.types})
        label->clear();
    s.size->setToolTip(QString());
    s.status->clear();
}
