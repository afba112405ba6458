// The extended search dialog's handlers: editing the lists, the automatic
// ticking of the three check boxes, the input filters and the query builder.
#include "search/ufSearchForm.h"

#include "browse/uTextHelpers.h"
#include "search/uSearchLang.h"
#include "search/uSearchMessages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>

namespace {

// Item data of a date list entry.
constexpr int kStartRole = Qt::UserRole;
// Each entry keeps its range and its kind as item data, so Settings reads them back without
// parsing the shown text, and DeleteFromList can return the kind to cb_TypeDate.
constexpr int kEndRole = Qt::UserRole + 1;
constexpr int kKindRole = Qt::UserRole + 2;

// Only for the entry's shown text, in the current locale's short format; the dates themselves live
// in the item data.
QString ShortDate(const QDate &d) { return QLocale().toString(d, QLocale::ShortFormat); }

// Both the main Return key and the keypad Enter key count as Enter.
bool IsEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

} // namespace

// BuildControls must run first, since every later step uses its widgets. Wiring comes last, so
// FormCreate's setDate on dtp_Start does not yet reach the dateChanged handler that would tick
// chb_UseDate.
TSearchForm::TSearchForm(QWidget *owner) : QDialog(owner) {
    BuildControls();
    FormCreate();
    InitCaptions();
    WireControls();
}

TSearchForm::~TSearchForm() = default;

// Unit index 1 is KB in the settings' numbering. The item data 0, 1 and 2 of the date kinds is
// what a date entry stores as its kind. Selecting index 1 picks modification, and the pickers open
// on the last 30 days.
void TSearchForm::FormCreate() {
    cb_CapMinComboBox->setCurrentIndex(1);
    cb_CapMaxComboBox->setCurrentIndex(1);
    cb_TypeDate->addItem(SearchLang::DateCreated, 0);
    cb_TypeDate->addItem(SearchLang::DateModified, 1);
    cb_TypeDate->addItem(SearchLang::DateOpened, 2);
    cb_TypeDate->setCurrentIndex(1);
    const QDateTime now = QDateTime::currentDateTime();
    dtp_Start->setDate(now.addDays(-30).date());
    dtp_Finish->setDate(now.date());
}

// Both name edits share one change handler, and so do both size edits. OK builds the query before
// accept, so m_query is ready when exec returns. Keys reach the list itself and mouse presses
// reach its viewport, hence two filters per list. m_popupList starts on lb_AddName, so the menu's
// delete always has a list.
void TSearchForm::WireControls() {
    connect(btn_AddName, &QPushButton::clicked, this, [this] { btn_AddNameClick(); });
    connect(btn_DelName, &QPushButton::clicked, this, [this] { btn_DelNameClick(); });
    connect(btn_AddTime, &QPushButton::clicked, this, [this] { btn_AddTimeClick(); });
    connect(btn_deletePopUpBtn, &QAction::triggered, this, [this] { btn_deletePopUpBtnClick(); });
    connect(bb_OkBitBtn, &QPushButton::clicked, this, [this] {
        bb_OkBitBtnClick();
        accept();
    });
    connect(bb_CancelBitBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(edit_AddName, &QLineEdit::textChanged, this, [this] { edit_AddNameChange(); });
    connect(edit_DelName, &QLineEdit::textChanged, this, [this] { edit_AddNameChange(); });
    connect(edit_MinSize, &QLineEdit::textChanged, this, [this] { edit_MinSizeChange(); });
    connect(edit_MaxSize, &QLineEdit::textChanged, this, [this] { edit_MinSizeChange(); });
    // Only the start picker ticks chb_UseDate; changing dtp_Finish does not.
    connect(dtp_Start, &QDateEdit::dateChanged, this, [this] { chb_UseDate->setChecked(true); });
    for (QListWidget *list : {lb_AddName, lb_DelName, lb_Dates}) {
        list->installEventFilter(this);
        list->viewport()->installEventFilter(this);
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint &pos) {
            pm_PopupMenu1->popup(list->viewport()->mapToGlobal(pos));
        });
    }
    for (QLineEdit *edit : {edit_AddName, edit_DelName, edit_MinSize, edit_MaxSize, edit_SearchLimit})
        edit->installEventFilter(this);
    m_popupList = lb_AddName;
}

// FormShow resets the deleted and folder choices to index 0 on every show, while the name and date
// lists and the size texts carry over to the next search.
int TSearchForm::Execute() {
    FormShow();
    if (RunModal)
        return RunModal(*this);
    return exec();
}

// Clearing before adding keeps each combo at exactly three items across repeated shows; index 0 is
// "all" and "everywhere".
void TSearchForm::FormShow() {
    InitCaptions();
    cb_Deleted->clear();
    cb_Deleted->addItems({SearchLang::DeletedAll, SearchLang::DeletedOnly, SearchLang::NotDeletedOnly});
    cb_Deleted->setCurrentIndex(0);
    cb_Folder->clear();
    cb_Folder->addItems({SearchLang::AllFolders, SearchLang::SelectedFolder, SearchLang::SelectedAndBelow});
    cb_Folder->setCurrentIndex(0);
}

// True only when both lists and both edits are empty; it is used to untick chb_UseName and never
// to tick it.
bool TSearchForm::NameInputEmpty() const {
    return lb_AddName->count() == 0 && lb_DelName->count() == 0 && edit_AddName->text().isEmpty() &&
           edit_DelName->text().isEmpty();
}

// The text is cut at ";" and "," by SplitText, and each part becomes one list entry. Clearing the
// edit emits textChanged, so edit_AddNameChange checks again whether any name input is left.
void TSearchForm::AddNamesFromEdit(QLineEdit *edit, QListWidget *list) {
    if (edit->text().isEmpty())
        return;
    chb_UseName->setChecked(true);
    const QStringList parts = SplitText(edit->text(), QStringLiteral(";,"));
    for (const QString &part : parts)
        list->addItem(part);
    edit->clear();
}

void TSearchForm::btn_AddNameClick() { AddNamesFromEdit(edit_AddName, lb_AddName); }
void TSearchForm::btn_DelNameClick() { AddNamesFromEdit(edit_DelName, lb_DelName); }

// Each kind can be in the list once. The chosen kind leaves cb_TypeDate, and btn_AddTime is
// disabled once all three are used. For example, adding "modified" leaves created and opened, and
// index 0 becomes current. chb_UseDate is ticked even when no kind is selected.
void TSearchForm::btn_AddTimeClick() {
    chb_UseDate->setChecked(true);
    const int index = cb_TypeDate->currentIndex();
    if (index < 0)
        return;
    const QDate start = dtp_Start->date();
    const QDate end = dtp_Finish->date();
    auto *item = new QListWidgetItem(cb_TypeDate->currentText() + QStringLiteral(": ") + ShortDate(start) +
                                     QStringLiteral(" - ") + ShortDate(end));
    item->setData(kStartRole, start);
    item->setData(kEndRole, end);
    item->setData(kKindRole, cb_TypeDate->itemData(index));
    lb_Dates->addItem(item);
    cb_TypeDate->removeItem(index);
    cb_TypeDate->setCurrentIndex(cb_TypeDate->count() > 0 ? 0 : -1);
    if (cb_TypeDate->count() == 0)
        btn_AddTime->setEnabled(false);
}

// The entry must be current and selected; a right click in eventFilter makes it both. A date entry
// gives its kind back to cb_TypeDate, using the caption before the first ":" written by
// btn_AddTimeClick, and appends it at the end, so the combo's order can differ from the start.
void TSearchForm::DeleteFromList(QListWidget *list) {
    if (!list)
        return;
    QListWidgetItem *item = list->currentItem();
    if (!item || !item->isSelected())
        return;
    if (list == lb_Dates) {
        const QString text = item->text();
        const qsizetype colon = text.indexOf(u':');
        cb_TypeDate->addItem(colon >= 0 ? text.left(colon) : text, item->data(kKindRole));
        cb_TypeDate->setCurrentIndex(cb_TypeDate->count() - 1);
        delete list->takeItem(list->row(item));
        btn_AddTime->setEnabled(true);
        if (lb_Dates->count() == 0)
            chb_UseDate->setChecked(false);
        return;
    }
    delete list->takeItem(list->row(item));
    if (NameInputEmpty())
        chb_UseName->setChecked(false);
}

void TSearchForm::btn_deletePopUpBtnClick() { DeleteFromList(m_popupList); }

// Only unticks; ticking on typing is done by the key filter in eventFilter.
void TSearchForm::edit_AddNameChange() {
    if (NameInputEmpty())
        chb_UseName->setChecked(false);
}

// The box follows the texts both ways: ticked while either size text is non-empty, unticked when
// both are empty.
void TSearchForm::edit_MinSizeChange() {
    chb_UseSize->setChecked(!edit_MinSize->text().isEmpty() || !edit_MaxSize->text().isEmpty());
}

// Enter with both name edits empty acts as OK: it builds the query and closes the dialog.
// Otherwise both edits' texts move into their lists, not only the edit where Enter was pressed,
// and focus returns to that edit.
void TSearchForm::edit_AddNameKeyUp(QLineEdit *edit) {
    if (edit_AddName->text().isEmpty() && edit_DelName->text().isEmpty()) {
        bb_OkBitBtnClick();
        accept();
        return;
    }
    btn_AddNameClick();
    btn_DelNameClick();
    edit->setFocus();
}

int TSearchForm::SearchLimit() const {
    bool ok = false;
    const int limit = edit_SearchLimit->text().toInt(&ok);
    // A page holds at least one result: 0 means the default, as no number does.
    return ok && limit > 0 ? limit : 1000;
}

// On leaving the field, text that is not a number, or is below 1, is replaced with the default
// text. A value above 3000 is kept but warned about; for example "5000" stays and shows the
// warning, while "0" is replaced.
void TSearchForm::edit_SearchLimitExit() {
    bool ok = false;
    const int limit = edit_SearchLimit->text().toInt(&ok);
    if (!ok || limit < 1) {
        edit_SearchLimit->setText(SearchLang::DefaultLimit);
        return;
    }
    if (limit > 3000)
        ShowSearchMessage(SearchLang::LimitWarning, mtWarning);
}

// Returning true swallows the event. In the name edits, any typed character other than "." ticks
// chb_UseName, but Backspace and Enter do not. Delete on a list removes its current entry. Enter
// is handled on release, not auto-repeated, through edit_AddNameKeyUp. A right click in a list's
// viewport selects the item under the pointer and records that list for the pop-up menu's delete.
bool TSearchForm::eventFilter(QObject *watched, QEvent *event) {
    const auto type = event->type();
    if (type == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        if (watched == edit_AddName || watched == edit_DelName) {
            if (!text.isEmpty() && text != QStringLiteral("\b") && text != QStringLiteral(".") &&
                !IsEnter(key->key()) && key->key() != Qt::Key_Backspace)
                chb_UseName->setChecked(true);
        } else if (watched == edit_MinSize || watched == edit_MaxSize || watched == edit_SearchLimit) {
            // Only digits and Backspace may be typed.
            const bool printable = !text.isEmpty() && text.at(0).unicode() >= 32 && text.at(0).unicode() != 127;
            // Control characters pass, so Backspace and the navigation keys still work. "7"
            // passes, while "a" or a digit outside ASCII, such as a full-width one, is swallowed.
            if (printable && !(text.size() == 1 && text.at(0).isDigit() && text.at(0).unicode() < 128))
                return true;
        } else if ((watched == lb_AddName || watched == lb_DelName || watched == lb_Dates) &&
                   key->key() == Qt::Key_Delete) {
            DeleteFromList(static_cast<QListWidget *>(watched));
            return true;
        }
    } else if (type == QEvent::KeyRelease) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((watched == edit_AddName || watched == edit_DelName) && IsEnter(key->key()) && !key->isAutoRepeat()) {
            edit_AddNameKeyUp(static_cast<QLineEdit *>(watched));
            return true;
        }
    } else if (type == QEvent::FocusOut && watched == edit_SearchLimit) {
        edit_SearchLimitExit();
    } else if (type == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        for (QListWidget *list : {lb_AddName, lb_DelName, lb_Dates}) {
            if (watched != list->viewport() || mouse->button() != Qt::RightButton)
                continue;
            if (QListWidgetItem *item = list->itemAt(mouse->position().toPoint())) {
                list->setCurrentItem(item);
                item->setSelected(true);
            }
            m_popupList = list;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// qMax turns a missing selection (-1) into 0. When all three date kinds are in the list,
// cb_TypeDate is empty and the pickers' kind falls back to 1, modification.
TSearchSettings TSearchForm::Settings() const {
    TSearchSettings s;
    s.deleted = qMax(0, cb_Deleted->currentIndex());
    s.scope = qMax(0, cb_Folder->currentIndex());
    s.folderId = ScopeFolderId;
    s.useSize = chb_UseSize->isChecked();
    s.minSizeText = edit_MinSize->text();
    s.minSizeUnit = qMax(0, cb_CapMinComboBox->currentIndex());
    s.maxSizeText = edit_MaxSize->text();
    s.maxSizeUnit = qMax(0, cb_CapMaxComboBox->currentIndex());
    s.useDate = chb_UseDate->isChecked();
    for (int i = 0; i < lb_Dates->count(); ++i) {
        const QListWidgetItem *item = lb_Dates->item(i);
        s.dates.append({item->data(kStartRole).toDate(), item->data(kEndRole).toDate(),
                        static_cast<quint8>(item->data(kKindRole).toInt())});
    }
    s.pickers.start = dtp_Start->date();
    s.pickers.end = dtp_Finish->date();
    s.pickers.kind = static_cast<quint8>(cb_TypeDate->currentIndex() >= 0 ? cb_TypeDate->currentData().toInt() : 1);
    s.useName = chb_UseName->isChecked();
    for (int i = 0; i < lb_AddName->count(); ++i)
        s.include << lb_AddName->item(i)->text();
    for (int i = 0; i < lb_DelName->count(); ++i)
        s.exclude << lb_DelName->item(i)->text();
    return s;
}

// When names are in use, text left in the edits is moved into the lists first, so it counts. Each
// OK replaces m_query; Cancel leaves the previous query.
void TSearchForm::bb_OkBitBtnClick() {
    if (chb_UseName->isChecked()) {
        btn_AddNameClick();
        btn_DelNameClick();
    }
    m_query = BuildSearchQuery(SearchConnection, Settings());
}
