// The extended search dialog without a modal loop: list editing, the
// automatic ticking of its check boxes, the limit field and the builder run.
#include "search/ufSearchForm.h"
#include "support/MessageCapture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

QStringList Items(QListWidget *list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// Each press carries only text, with key code 0, the way typed characters reach a line edit.
// sendEvent delivers it at once.
void Type(QWidget *w, const QString &text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

// Sends a bare key with no text, such as Enter or Delete. The type parameter lets a test send a
// release instead of a press.
void Key(QWidget *w, QEvent::Type type, int key) {
    QKeyEvent e(type, key, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Makes the row both current and selected before a delete.
void SelectRow(QListWidget *list, int row) {
    list->setCurrentRow(row);
    list->item(row)->setSelected(true);
}

// After the first show the choice lists are at their defaults, the limit is 1000 and the pickers
// are 30 days apart.
TEST(SearchForm, StartsWithItsDefaults) {
    TSearchForm form;
    form.FormShow();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Поиск"));
    EXPECT_EQ(form.cb_CapMinComboBox->currentText(), QStringLiteral("KB"));
    EXPECT_EQ(form.cb_TypeDate->currentText(), QStringLiteral("Измененные"));
    EXPECT_EQ(form.cb_Deleted->currentText(), QStringLiteral("Искать все"));
    EXPECT_EQ(form.cb_Folder->currentText(), QStringLiteral("Во всех каталогах"));
    EXPECT_EQ(form.edit_SearchLimit->text(), QStringLiteral("1000"));
    EXPECT_EQ(form.dtp_Start->date().daysTo(form.dtp_Finish->date()), 30);
    EXPECT_FALSE(form.chb_UseDate->isChecked()) << "setting the pickers at creation ticks nothing";
    // Showing again resets the two choice lists only.
    form.cb_Deleted->setCurrentIndex(2);
    // A second FormShow resets only the deleted and folder choices. It keeps the typed limit and
    // does not add the deleted choices twice.
    form.cb_Folder->setCurrentIndex(1);
    form.edit_SearchLimit->setText(QStringLiteral("50"));
    form.FormShow();
    EXPECT_EQ(form.cb_Deleted->currentIndex(), 0);
    EXPECT_EQ(form.cb_Folder->currentIndex(), 0);
    EXPECT_EQ(form.cb_Deleted->count(), 3);
    EXPECT_EQ(form.edit_SearchLimit->text(), QStringLiteral("50"));
}

TEST(SearchForm, NameListsAndTheirCheckBox) {
    TSearchForm form;
    // Add with an empty edit adds nothing. Text with "; " is split into one item per part, the
    // edit is emptied and the name box is ticked.
    form.btn_AddName->click();
    EXPECT_FALSE(form.chb_UseName->isChecked()) << "an empty edit adds nothing";
    form.edit_AddName->setText(QStringLiteral("*.doc; *.xls"));
    form.btn_AddName->click();
    EXPECT_EQ(Items(form.lb_AddName), (QStringList{QStringLiteral("*.doc"), QStringLiteral("*.xls")}));
    EXPECT_TRUE(form.edit_AddName->text().isEmpty());
    EXPECT_TRUE(form.chb_UseName->isChecked());

    SelectRow(form.lb_AddName, 0);
    Key(form.lb_AddName, QEvent::KeyPress, Qt::Key_Delete);
    EXPECT_EQ(Items(form.lb_AddName), QStringList{QStringLiteral("*.xls")});
    EXPECT_TRUE(form.chb_UseName->isChecked());
    SelectRow(form.lb_AddName, 0);
    // Once both lists and both edits are empty, the name box unticks.
    form.btn_deletePopUpBtn->trigger(); // the include list is the pop-up's list before any right press
    EXPECT_EQ(form.lb_AddName->count(), 0);
    EXPECT_FALSE(form.chb_UseName->isChecked()) << "both lists and edits are empty";

    // Typing ticks (but not Backspace or the full stop); emptying the edits unticks.
    Type(form.edit_DelName, QStringLiteral("."));
    EXPECT_FALSE(form.chb_UseName->isChecked());
    Type(form.edit_DelName, QStringLiteral("t"));
    EXPECT_TRUE(form.chb_UseName->isChecked());
    EXPECT_EQ(form.edit_DelName->text(), QStringLiteral(".t"));
    form.edit_DelName->clear();
    EXPECT_FALSE(form.chb_UseName->isChecked());
}

// The first Enter release moves both edits' texts into their lists and keeps the dialog open. The
// second, with both edits empty, accepts and builds a query whose exclude gives "and not (" and
// two parameters.
TEST(SearchForm, EnterInANameEditMovesTextOrSearches) {
    TSearchForm form;
    form.show();
    form.edit_AddName->setText(QStringLiteral("doc"));
    form.edit_DelName->setText(QStringLiteral("tmp"));
    Key(form.edit_AddName, QEvent::KeyRelease, Qt::Key_Return);
    EXPECT_EQ(Items(form.lb_AddName), QStringList{QStringLiteral("doc")});
    EXPECT_EQ(Items(form.lb_DelName), QStringList{QStringLiteral("tmp")});
    EXPECT_TRUE(form.isVisible());
    Key(form.edit_AddName, QEvent::KeyRelease, Qt::Key_Return);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(form.QueryText().contains("and not ("));
    EXPECT_EQ(form.QueryParameters().size(), 2);
}

TEST(SearchForm, DateKindsMoveBetweenTheChoiceAndTheList) {
    TSearchForm form;
    form.dtp_Start->setDate(QDate(2013, 10, 26));
    EXPECT_TRUE(form.chb_UseDate->isChecked()) << "a change of the start picker ticks";
    form.chb_UseDate->setChecked(false);
    form.dtp_Finish->setDate(QDate(2013, 11, 25));
    EXPECT_FALSE(form.chb_UseDate->isChecked()) << "a change of the end picker does not";

    // Each add moves the current kind from the choice list into the date list. After three adds
    // the choices are empty and the add button is disabled.
    for (int i = 0; i < 3; ++i)
        form.btn_AddTime->click();
    EXPECT_EQ(form.lb_Dates->count(), 3);
    EXPECT_EQ(form.cb_TypeDate->count(), 0);
    EXPECT_FALSE(form.btn_AddTime->isEnabled());
    EXPECT_TRUE(form.chb_UseDate->isChecked());
    EXPECT_TRUE(form.lb_Dates->item(0)->text().startsWith(QStringLiteral("Измененные: ")));

    // Deleting a row returns its kind to the choice list with its data, here 1 for modified, and
    // enables the add button again.
    SelectRow(form.lb_Dates, 0);
    form.DeleteFromList(form.lb_Dates);
    EXPECT_EQ(form.cb_TypeDate->count(), 1);
    EXPECT_EQ(form.cb_TypeDate->currentText(), QStringLiteral("Измененные"));
    EXPECT_EQ(form.cb_TypeDate->currentData().toInt(), 1);
    EXPECT_TRUE(form.btn_AddTime->isEnabled());
    // Settings lists the remaining rows in order. The first now has kind 0 and the range taken
    // from the pickers.
    const TSearchSettings s = form.Settings();
    ASSERT_EQ(s.dates.size(), 2);
    EXPECT_EQ(s.dates.at(0).kind, 0);
    EXPECT_EQ(s.dates.at(0).start, QDate(2013, 10, 26));
    EXPECT_EQ(s.dates.at(0).end, QDate(2013, 11, 25));
    // Removing the last two rows unticks the date box and restores all three kinds.
    for (int row : {0, 0}) {
        SelectRow(form.lb_Dates, row);
        form.DeleteFromList(form.lb_Dates);
    }
    EXPECT_FALSE(form.chb_UseDate->isChecked());
    EXPECT_EQ(form.cb_TypeDate->count(), 3);
}

TEST(SearchForm, SizeAndLimitFields) {
    TSearchForm form;
    // Only digits are kept, so "1a-2" becomes "12". Clearing the size edit unticks the size box
    // again.
    Type(form.edit_MinSize, QStringLiteral("1a-2"));
    EXPECT_EQ(form.edit_MinSize->text(), QStringLiteral("12")) << "digits only";
    EXPECT_TRUE(form.chb_UseSize->isChecked());
    form.edit_MinSize->clear();
    EXPECT_FALSE(form.chb_UseSize->isChecked());

    MessageCapture dialogs;
    // Empty text, a number that needs more than 32 bits, and 0 are each replaced by 1000 without a
    // message. SearchLimit already reports 1000 for 0 before the edit is left.
    form.edit_SearchLimit->setText(QString());
    form.edit_SearchLimitExit();
    EXPECT_EQ(form.edit_SearchLimit->text(), QStringLiteral("1000"));
    form.edit_SearchLimit->setText(QStringLiteral("99999999999"));
    form.edit_SearchLimitExit();
    EXPECT_EQ(form.edit_SearchLimit->text(), QStringLiteral("1000")) << "not a 32-bit number";
    form.edit_SearchLimit->setText(QStringLiteral("0"));
    EXPECT_EQ(form.SearchLimit(), 1000) << "a page holds at least one result";
    form.edit_SearchLimitExit();
    EXPECT_EQ(form.edit_SearchLimit->text(), QStringLiteral("1000"));
    EXPECT_TRUE(dialogs.messages.isEmpty());
    // Above 3000 the form warns once and keeps the value.
    form.edit_SearchLimit->setText(QStringLiteral("5000"));
    form.edit_SearchLimitExit();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].kind, mtWarning);
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Внимание! Не рекомендуется использовать для вывода\rбольше 3000 записей. "
                                            "Это может привести к\rзамедлению работы приложения."));
    EXPECT_EQ(form.SearchLimit(), 5000) << "the warning keeps the value";
}

// Deleted choice 2 gives IS_DELETED = 0, and max unit 2 turns 1 into 1048576. OK first moves the
// edit's text into its list, and the quote reaches the query only as the parameter %a's%.
TEST(SearchForm, OkBuildsTheQueryFromTheControls) {
    TSearchForm form;
    form.FormShow();
    form.cb_Deleted->setCurrentIndex(2);
    form.edit_MaxSize->setText(QStringLiteral("1"));
    form.cb_CapMaxComboBox->setCurrentIndex(2);
    form.edit_AddName->setText(QStringLiteral("a's"));
    form.chb_UseName->setChecked(true);
    form.bb_OkBitBtn->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(Items(form.lb_AddName), QStringList{QStringLiteral("a's")}) << "the edit joined its list";
    EXPECT_TRUE(form.QueryText().contains("(IS_DELETED = 0) and (F_SIZE <= ?) and (kiln_like(?, F_NAME)"));
    EXPECT_EQ(form.QueryParameters(), (QList<QVariant>{qint64(1048576), QStringLiteral("%a's%")}));
}

} // namespace
