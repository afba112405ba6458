// The controls of the extended search dialog, placed as on its form.
#include "search/ufSearchForm.h"
#include "search/uSearchLang.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

namespace {

// T is built with the extra arguments followed by the parent, for example QLabel(text, parent). A
// geometry of width 0 or less only moves the widget to its top-left corner and keeps the default
// size.
template <class T, class... A> T *Make(const char *name, QWidget *parent, QRect geometry, A &&...args) {
    T *w = new T(std::forward<A>(args)..., parent);
    w->setObjectName(QString::fromLatin1(name));
    if (geometry.width() > 0)
        w->setGeometry(geometry);
    else
        w->move(geometry.topLeft());
    return w;
}

// Both the auto-default and the default flags are turned off.
QPushButton *Button(const char *name, QWidget *parent, QRect geometry) {
    auto *b = Make<QPushButton>(name, parent, geometry);
    // Enter in an edit belongs to the edit's own handler, never to a button.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

} // namespace

// Controls are placed at absolute coordinates in a fixed-size tool window. Children of a group box
// take coordinates relative to that box. Captions come later, from InitCaptions.
void TSearchForm::BuildControls() {
    setObjectName(QStringLiteral("SearchForm"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The group boxes span 8 to 521 of the 529 width, leaving 8 on each side. The bottom row ends
    // at 473 + 26 = 499, inside the 507 height.
    setFixedSize(529, 507);

    gb_FileName = Make<QGroupBox>("gb_FileName", this, QRect(8, 4, 513, 152));
    chb_UseName = Make<QCheckBox>("chb_UseName", gb_FileName, QRect(10, 14, 240, 20));
    lbl_SearshInclude = Make<QLabel>("lbl_SearshInclude", gb_FileName, QRect(10, 38, 230, 16));
    edit_AddName = Make<QLineEdit>("edit_AddName", gb_FileName, QRect(10, 56, 208, 23));
    btn_AddName = Button("btn_AddName", gb_FileName, QRect(222, 56, 25, 23));
    lb_AddName = Make<QListWidget>("lb_AddName", gb_FileName, QRect(10, 84, 237, 60));
    lbl_SearshExclude = Make<QLabel>("lbl_SearshExclude", gb_FileName, QRect(266, 38, 230, 16));
    edit_DelName = Make<QLineEdit>("edit_DelName", gb_FileName, QRect(266, 56, 208, 23));
    btn_DelName = Button("btn_DelName", gb_FileName, QRect(478, 56, 25, 23));
    lb_DelName = Make<QListWidget>("lb_DelName", gb_FileName, QRect(266, 84, 237, 60));

    gb_Date = Make<QGroupBox>("gb_Date", this, QRect(8, 160, 513, 122));
    chb_UseDate = Make<QCheckBox>("chb_UseDate", gb_Date, QRect(10, 14, 240, 20));
    cb_TypeDate = Make<QComboBox>("cb_TypeDate", gb_Date, QRect(10, 40, 130, 23));
    lbl_FromDateText = Make<QLabel>("lbl_FromDateText", gb_Date, QRect(150, 44, 22, 16));
    dtp_Start = Make<QDateEdit>("dtp_Start", gb_Date, QRect(174, 40, 120, 23));
    lbl_ToDateText = Make<QLabel>("lbl_ToDateText", gb_Date, QRect(304, 44, 26, 16));
    dtp_Finish = Make<QDateEdit>("dtp_Finish", gb_Date, QRect(332, 40, 120, 23));
    btn_AddTime = Button("btn_AddTime", gb_Date, QRect(478, 40, 25, 23));
    lb_Dates = Make<QListWidget>("lb_Dates", gb_Date, QRect(10, 68, 493, 46));
    // Lets each date be picked from a pop-up calendar as well as typed.
    for (QDateEdit *picker : {dtp_Start, dtp_Finish})
        picker->setCalendarPopup(true);

    gb_Size = Make<QGroupBox>("gb_Size", this, QRect(8, 286, 513, 74));
    chb_UseSize = Make<QCheckBox>("chb_UseSize", gb_Size, QRect(10, 14, 240, 20));
    lbl_MoreThan = Make<QLabel>("lbl_MoreThan", gb_Size, QRect(10, 44, 70, 16));
    edit_MinSize = Make<QLineEdit>("edit_MinSize", gb_Size, QRect(82, 40, 100, 23));
    cb_CapMinComboBox = Make<QComboBox>("cb_CapMinComboBox", gb_Size, QRect(186, 40, 62, 23));
    lbl_LessThan = Make<QLabel>("lbl_LessThan", gb_Size, QRect(266, 44, 70, 16));
    edit_MaxSize = Make<QLineEdit>("edit_MaxSize", gb_Size, QRect(338, 40, 100, 23));
    cb_CapMaxComboBox = Make<QComboBox>("cb_CapMaxComboBox", gb_Size, QRect(442, 40, 62, 23));
    // A unit's index in these combos is the unit number Settings passes on. FormCreate's index 1
    // depends on this fill running first.
    for (QComboBox *units : {cb_CapMinComboBox, cb_CapMaxComboBox})
        for (const QString &unit : SearchLang::Units)
            units->addItem(unit);

    gb_Extra = Make<QGroupBox>("gb_Extra", this, QRect(8, 364, 513, 100));
    lbl_SearchDeleted = Make<QLabel>("lbl_SearchDeleted", gb_Extra, QRect(10, 26, 130, 16));
    cb_Deleted = Make<QComboBox>("cb_Deleted", gb_Extra, QRect(144, 22, 220, 23));
    lbl_InFolder = Make<QLabel>("lbl_InFolder", gb_Extra, QRect(10, 52, 130, 16));
    cb_Folder = Make<QComboBox>("cb_Folder", gb_Extra, QRect(144, 48, 300, 23));
    lbl_CurrentFolder = Make<QLabel>("lbl_CurrentFolder", gb_Extra, QRect(10, 76, 160, 16));
    lbl_FolderName = Make<QLabel>("lbl_FolderName", gb_Extra, QRect(174, 76, 330, 16));

    // edit_SearchLimitExit puts this same text back when the field is left with an unusable value.
    edit_SearchLimit = Make<QLineEdit>("edit_SearchLimit", this, QRect(8, 474, 56, 23));
    edit_SearchLimit->setText(SearchLang::DefaultLimit);
    lbl_SearchLimit = Make<QLabel>("lbl_SearchLimit", this, QRect(68, 478, 230, 16));
    bb_OkBitBtn = Button("bb_OkBitBtn", this, QRect(340, 473, 85, 26));
    bb_CancelBitBtn = Button("bb_CancelBitBtn", this, QRect(434, 473, 85, 26));

    // The menu belongs to the dialog. Its single action is wired in WireControls to delete from
    // whichever list m_popupList holds.
    pm_PopupMenu1 = new QMenu(this);
    pm_PopupMenu1->setObjectName(QStringLiteral("pm_PopupMenu1"));
    btn_deletePopUpBtn = pm_PopupMenu1->addAction(SearchLang::DeleteFromList);
    btn_deletePopUpBtn->setObjectName(QStringLiteral("btn_deletePopUpBtn"));
}

// Runs from the constructor and again on every Execute through FormShow, so the current SearchLang
// texts are applied each time the dialog is shown.
void TSearchForm::InitCaptions() {
    setWindowTitle(SearchLang::Caption);
    chb_UseName->setText(SearchLang::UseName);
    lbl_SearshInclude->setText(SearchLang::SearchInclude);
    lbl_SearshExclude->setText(SearchLang::SearchExclude);
    btn_AddName->setText(SearchLang::Plus);
    btn_DelName->setText(SearchLang::Plus);
    chb_UseDate->setText(SearchLang::UseDate);
    lbl_FromDateText->setText(SearchLang::FromDate);
    lbl_ToDateText->setText(SearchLang::ToDate);
    btn_AddTime->setText(SearchLang::Plus);
    chb_UseSize->setText(SearchLang::UseSize);
    lbl_MoreThan->setText(SearchLang::MoreThan);
    lbl_LessThan->setText(SearchLang::LessThan);
    gb_Extra->setTitle(SearchLang::Extra);
    lbl_SearchDeleted->setText(SearchLang::SearchDeleted);
    lbl_InFolder->setText(SearchLang::InFolder);
    lbl_CurrentFolder->setText(SearchLang::CurrentFolder);
    lbl_SearchLimit->setText(SearchLang::SearchLimit);
    bb_OkBitBtn->setText(SearchLang::Ok);
    bb_CancelBitBtn->setText(SearchLang::Cancel);
    btn_deletePopUpBtn->setText(SearchLang::DeleteFromList);
}
