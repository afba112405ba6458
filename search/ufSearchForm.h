#pragma once
// The extended search dialog: collects names to include and exclude, date
// ranges, size bounds, the deleted state, the folder scope and the page
// limit, and on OK turns them into one statement with bound values. It is
// created once and keeps its settings from one search to the next.
#include "search/uSearchQuery.h"

#include <QDialog>
#include <functional>

struct sqlite3;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QAction;
class QPushButton;

class TSearchForm : public QDialog {
    Q_OBJECT
public:
    explicit TSearchForm(QWidget *owner = nullptr);
    ~TSearchForm() override;

    // Sets the captions and resets the two choice lists, then shows the
    // dialog modally (through RunModal when set). Returns the dialog's result.
    int Execute();
    // Replaces the modal loop, for tests: it gets the shown dialog and
    // returns its result.
    std::function<int(TSearchForm &)> RunModal;

    // Handlers.
    void FormShow();
    void InitCaptions();
    void bb_OkBitBtnClick();
    void btn_AddNameClick();
    void btn_DelNameClick();
    void btn_AddTimeClick();
    void btn_deletePopUpBtnClick();
    // Delete on a list (include, exclude or dates) with an entry selected.
    void DeleteFromList(QListWidget *list);
    void edit_SearchLimitExit();

    // The dialog's values as the query builder reads them.
    TSearchSettings Settings() const;
    // The page limit of edit_SearchLimit; 1000 when it does not read or is 0.
    int SearchLimit() const;

    // Results of the last OK.
    QByteArray QueryText() const { return m_query.text; }
    const QList<QVariant> &QueryParameters() const { return m_query.params; }
    const TSearchQuery &Query() const { return m_query; }

    // Set by the main window before showing.
    qint64 ScopeFolderId = -1;
    sqlite3 *SearchConnection = nullptr;

    QGroupBox *gb_FileName = nullptr;
    QCheckBox *chb_UseName = nullptr;
    QLabel *lbl_SearshInclude = nullptr;
    QLineEdit *edit_AddName = nullptr;
    QPushButton *btn_AddName = nullptr;
    QListWidget *lb_AddName = nullptr;
    QLabel *lbl_SearshExclude = nullptr;
    QLineEdit *edit_DelName = nullptr;
    QPushButton *btn_DelName = nullptr;
    QListWidget *lb_DelName = nullptr;

    QGroupBox *gb_Date = nullptr;
    QCheckBox *chb_UseDate = nullptr;
    QComboBox *cb_TypeDate = nullptr;
    QLabel *lbl_FromDateText = nullptr;
    QDateEdit *dtp_Start = nullptr;
    QLabel *lbl_ToDateText = nullptr;
    QDateEdit *dtp_Finish = nullptr;
    QPushButton *btn_AddTime = nullptr;
    QListWidget *lb_Dates = nullptr;

    QGroupBox *gb_Size = nullptr;
    QCheckBox *chb_UseSize = nullptr;
    QLabel *lbl_MoreThan = nullptr;
    QLineEdit *edit_MinSize = nullptr;
    QComboBox *cb_CapMinComboBox = nullptr;
    QLabel *lbl_LessThan = nullptr;
    QLineEdit *edit_MaxSize = nullptr;
    QComboBox *cb_CapMaxComboBox = nullptr;

    QGroupBox *gb_Extra = nullptr;
    QLabel *lbl_SearchDeleted = nullptr;
    QComboBox *cb_Deleted = nullptr;
    QLabel *lbl_InFolder = nullptr;
    QComboBox *cb_Folder = nullptr;
    QLabel *lbl_CurrentFolder = nullptr;
    QLabel *lbl_FolderName = nullptr;

    QLineEdit *edit_SearchLimit = nullptr;
    QLabel *lbl_SearchLimit = nullptr;
    QPushButton *bb_OkBitBtn = nullptr;
    QPushButton *bb_CancelBitBtn = nullptr;

    QMenu *pm_PopupMenu1 = nullptr;
    QAction *btn_deletePopUpBtn = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildControls();
    void FormCreate();
    void WireControls();
    void AddNamesFromEdit(QLineEdit *edit, QListWidget *list);
    bool NameInputEmpty() const;
    void edit_AddNameChange();
    void edit_MinSizeChange();
    void edit_AddNameKeyUp(QLineEdit *edit);

    TSearchQuery m_query;
    QListWidget *m_popupList = nullptr; // the list the pop-up menu was opened on
};
