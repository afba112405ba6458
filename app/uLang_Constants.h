/*
 * Holds the user-facing texts as inline QString constants in namespace Lang, so every file that
 * includes the header shares a single definition of each text. Most of them are Russian. Several
 * end in a colon and a space, or begin with a space, because a value or another text is joined to
 * them. Others carry %1 and %2 placeholders for QString::arg to fill.
 */
#pragma once
// Every Russian text the main window shows, in one place. "\r" is the line
// break of the busy window and the message dialog.
#include <QString>

namespace Lang {

// Captions of the main window.
inline const QString AppTitle = QStringLiteral("Kiln Viewer");
// Ends with a colon and a space so that a value can be appended. KByte starts with a space for the
// same reason, so that it can follow a number.
inline const QString TxtSize = QStringLiteral("Размер: ");
inline const QString KByte = QStringLiteral(" KB");
// What a screen reader calls the two trees, which show no caption.
inline const QString FolderTreeName = QStringLiteral("Папки");
// FolderTreeName and FileListName mean "Folders" and "Files".
inline const QString FileListName = QStringLiteral("Файлы");
// Search results and the status bar.
inline const QString NothingFound = QStringLiteral("Ничего не найдено");
// FolderPath, Founded and Shown each end with a colon and a space, so each one is a prefix for a
// path or a count joined after it.
inline const QString FolderPath = QStringLiteral("Папка: ");
inline const QString DeletedMarkHint = QStringLiteral("Объект удален");
inline const QString Founded = QStringLiteral("Найдено: ");
inline const QString Shown = QStringLiteral("Показано: ");
// MoreResultsButton ends with an ellipsis. MiMoreResults, the menu item, has no ellipsis and
// spells the word with "ё" instead of "е".
inline const QString MoreResultsButton = QStringLiteral("Еще результаты...");
inline const QString TabInformation = QStringLiteral("Информация");
inline const QString TabStatistic = QStringLiteral("Статистика");
inline const QString TabAbout = QStringLiteral("О программе");
inline const QString CommentPlaceholder = QStringLiteral("Ваши коментарии к файлу");
inline const QString Prod = QStringLiteral("Продукт:");
inline const QString Ver = QStringLiteral("Версия:");
inline const QString Holder = QStringLiteral("Правообладатель:");
inline const QString Develop = QStringLiteral("Разработчик:");
inline const QString MiMoreResults = QStringLiteral("Ещё результаты");
inline const QString MiGoToFolder = QStringLiteral("Перейти к папке");
inline const QString MiUndo = QStringLiteral("Отменить");
inline const QString MiRedo = QStringLiteral("Повторить");
// Both undo and redo hints name their shortcuts (Ctrl+Z, Ctrl+Y) inside the text, so changing a
// shortcut means changing these strings too.
inline const QString HintUndo = QStringLiteral("Отменить последнее действие с отметками или комментариями (Ctrl+Z)");
inline const QString HintRedo = QStringLiteral("Повторить отмененное действие (Ctrl+Y)");
inline const QString FullSearchCaption = QStringLiteral("extendedSearchTlBtn");
// What a screen reader says for controls without a caption of their own.
inline const QString ToolBarMore = QStringLiteral("Другие кнопки");
inline const QString SearchBoxName = QStringLiteral("Имя файла для поиска");

// Hints.
inline const QString HintFastSearch = QStringLiteral("Поиск по названию");
inline const QString HintFullSearch = QStringLiteral("Поиск");
// Breaks its line with "\n" rather than "\r". It spells out the search-box wildcards: "*" matches
// any number of characters and "?" matches one.
inline const QString HintEditSearch = QStringLiteral("Введите имя файла\n* — любое число символов, ? — один символ");
inline const QString HintUp = QStringLiteral("Вверх");
inline const QString HintNext = QStringLiteral("Вперед");
inline const QString HintPrev = QStringLiteral("Назад");
inline const QString HintOpenBase = QStringLiteral("Открыть файл с отчетом");
inline const QString HintSaveButton = QStringLiteral("Сохранить изменения");
inline const QString HintExportBase = QStringLiteral("Подготовить результаты к отправке");
inline const QString HintComments =
    QStringLiteral("Вы можете написать сюда дополнительные\rкоментарии к файлу");

// Busy window texts of the jobs.
inline const QString WaitStartUp = QStringLiteral("Извлечение отчета.");
inline const QString WaitInflate = QStringLiteral("Извлечение отчета.");
inline const QString WaitPrepare = QStringLiteral("Подготовка отчета. Пожалуйста подождите. ");
inline const QString WaitExpand =
    QStringLiteral("Загрузка данных каталога. Пожалуйста подождите,\rпроцесс может занять некоторое время.");
// Ends with "Осталось: " ("remaining"), so the caller appends what is left to add.
inline const QString WaitAdding = QStringLiteral("Добавление файлов. Пожалуйста подождите.\rОсталось: ");
inline const QString WaitRelease = QStringLiteral("Высвобождение устаревших ресурсов. Пожалуйста подождите.");

// Messages of the opening of a report.
inline const QString MsgAlreadyOpen = QStringLiteral("Выбран уже запущенный отчет.");
inline const QString MsgCannotOpen = QStringLiteral("Невозможно открыть файл с отчетом!");
// The "\r" splits the version warning across two lines of the dialog.
inline const QString MsgVersionMismatch =
    QStringLiteral("Версия программы не соответствует версии \rотчета. Возможны проблемы совместимости.");

// Open dialog.
inline const QString OpenFilter = QStringLiteral("Vesk Report Files (*.veskrep);;All files (*)");
inline const QString OpenDefaultSuffix = QStringLiteral("db3");

// Marking a page of search results.
inline const QString WaitChecking = QStringLiteral("Идет проставление отметок. Пожалуйста подождите.");
// QString::arg fills %1 with the number of marks written.
inline const QString WaitMarksWritten = QStringLiteral("Записано отметок: %1");
inline const QString WaitUndo = QStringLiteral("Идет отмена действия. Пожалуйста подождите.");
inline const QString WaitRedo = QStringLiteral("Идет повтор действия. Пожалуйста подождите.");

// Save and export.
inline const QString WaitExport = QStringLiteral("Подготовка отчета. Пожалуйста подождите. ");
inline const QString MsgExportDone = QStringLiteral("Отчет построен. Файл: ");
inline const QString MsgOpenFolder = QStringLiteral("Открыть содержащую папку?");
inline const QString MsgExportFailed = QStringLiteral("Возникла непредвиденная ошибка построения отчета!");

// Unsaved work: failed writes, read-only reports, failed preparation and the
// recovery log.
inline const QString MsgMarkNotStored = QStringLiteral("Отметку не удалось записать в отчет.");
inline const QString MsgCommentNotStored = QStringLiteral("Комментарий не удалось записать в отчет.");
inline const QString MsgUndoNotStored = QStringLiteral("Действие не удалось отменить в отчете.");
inline const QString MsgRedoNotStored = QStringLiteral("Действие не удалось повторить в отчете.");
inline const QString MsgWorkerMarksNotStored =
    QStringLiteral("Отметки не удалось записать в отчет для всех найденных файлов.");
// Tells the user that SQLite rolled back every unsaved change and that the changes were replayed
// from memory, so the window shows what will be saved. MsgReplayFailed is the failing case and
// ends in ": " so the error can follow.
inline const QString MsgRolledBack =
    QStringLiteral("SQLite отменил все несохраненные изменения. Kiln Viewer повторил их из памяти: "
                   "окно показывает то, что будет сохранено.");
inline const QString MsgReplayFailed =
    QStringLiteral("SQLite отменил все несохраненные изменения, и повторить их пока не удалось: ");
// Tells the user that unsaved marks and comments stay in memory and in the recovery log, and that
// they are replayed at the next mark or save.
inline const QString MsgWorkKept =
    QStringLiteral("Несохраненные отметки и комментарии хранятся в памяти и в журнале восстановления; "
                   "они будут повторены при следующей отметке или сохранении.");
inline const QString MsgSaveFailed = QStringLiteral("Отметки и комментарии не сохранены в отчет.");
inline const QString MsgSaveAgain =
    QStringLiteral("Все, что показывает окно, по-прежнему ждет сохранения. Устраните причину и сохраните "
                   "еще раз.");
// The next two texts begin with "They", referring to the unsaved marks named here. MsgCloseLogKept
// says the recovery log holds them. MsgCloseLogLost ends in ": " for the reason the log write
// failed too.
inline const QString MsgCloseNotSaved =
    QStringLiteral("Отметки и комментарии, сделанные после последнего сохранения, не удалось сохранить в отчет.");
inline const QString MsgCloseLogKept =
    QStringLiteral("Они остались в журнале восстановления: при следующем открытии отчета Kiln Viewer "
                   "предложит восстановить их.");
inline const QString MsgCloseLogLost = QStringLiteral("Записать их в журнал восстановления тоже не удалось: ");
inline const QString MsgGoToNotReached = QStringLiteral("Перейти к папке этого элемента не удалось.");
// WayNoItem and the three Way texts after it explain why going to an item's folder failed. Their
// %1 takes, in turn, the missing folder number, the folder where the parent chain loops, or the
// file the item lies under.
inline const QString WayNoItem = QStringLiteral("Элемента нет в дереве отчета.");
inline const QString WayMissingParent =
    QStringLiteral("Отчет поврежден: папки с номером %1, в которой лежит элемент или одна из его папок, в отчете нет.");
inline const QString WayRing =
    QStringLiteral("Отчет поврежден: папки элемента ссылаются друг на друга по кругу (на %1) и не ведут к корню.");
inline const QString WayUnderFile =
    QStringLiteral("Отчет поврежден: элемент лежит внутри файла %1, а не папки, и дерево папок к нему не ведет.");
// %1 is the name of the preparation step. PreparationStepDetail also takes the error text as %2.
inline const QString MsgPreparationFailed = QStringLiteral("Подготовка отчета не удалась на шаге «%1».");
inline const QString PreparationStepDetail = QStringLiteral("подготовка отчета, шаг «%1»: %2");
inline const QString MsgPreparationReadOnly =
    QStringLiteral("Отчет открыт только для чтения: отметки и комментарии не сохраняются.");
inline const QString AskRestoreMarks = QStringLiteral("Восстановить несохраненные отметки?");
inline const QString MsgRestoreFailed = QStringLiteral("Несохраненные отметки восстановлены не полностью.");
// The trailing space lets a reason be joined after it.
inline const QString ReadOnlyStatus =
    QStringLiteral("Только чтение. ");
// ReadOnlyFile, ReadOnlyFolder, ReadOnlyMount and ReadOnlyElsewhere give the reasons a report
// opens read-only: a protected file, a protected folder, a read-only drive, or the report already
// open in another window.
inline const QString ReadOnlyFile = QStringLiteral("Файл отчета защищен от записи.");
inline const QString ReadOnlyFolder = QStringLiteral("Папка отчета защищена от записи.");
inline const QString ReadOnlyMount = QStringLiteral("Диск с отчетом доступен только для чтения.");
inline const QString ReadOnlyElsewhere = QStringLiteral("Отчет уже открыт в другом окне Kiln Viewer.");
// User, computer, since when (local date and time).
inline const QString ReadOnlyHeldBy =
    QStringLiteral("Отчет открыт для записи в Kiln Viewer: пользователь %1, компьютер %2, с %3.");
// The lock file lives beside the report; if it cannot be created there, other windows cannot learn
// that the report is open for writing.
inline const QString ReadOnlyNoLockFile =
    QStringLiteral("Рядом с отчетом нельзя создать файл блокировки, по которому другие окна Kiln Viewer "
                   "узнают, что отчет открыт для записи.");
// LockTakenOver means the window that held the lock has ended. LockLost means another window now
// holds the lock and may overwrite the marks.
inline const QString LockTakenOver =
    QStringLiteral("Окно Kiln Viewer, которое держало отчет, завершилось: отчет открыт здесь для записи.");
inline const QString LockLost =
    QStringLiteral("Блокировка отчета перешла к другому окну Kiln Viewer: сохраните отметки, пока оно их не "
                   "перезаписало, или закройте отчет.");
// The seconds the save waited for the file.
inline const QString MsgSaveAgainBusy =
    QStringLiteral("Файл не освободился за %1 с. Все, что показывает окно, по-прежнему ждет сохранения; "
                   "файл отчета это окно не держит. Сохраните еще раз, когда другая программа отпустит файл.");
inline const QString ReadOnlyPreparation = QStringLiteral("Подготовка отчета не удалась.");
// %1 lists the columns missing from struct_drive_table; those columns are shown empty.
inline const QString ReadOnlyMissingColumns =
    QStringLiteral("В таблице struct_drive_table нет столбцов %1: они показываются пустыми.");
// Starts with a space so it can be joined to another read-only text.
inline const QString ReadOnlyRecoveryWaits =
    QStringLiteral(" Несохраненные отметки прошлого сеанса ждут, когда отчет можно будет записывать.");
// ExportNeedsMarksTable and ExportNeedsWritableFolder state the two conditions for export: a marks
// table must exist, and the folder beside the report must be writable.
inline const QString ExportNeedsMarksTable =
    QStringLiteral("В отчете нет таблицы отметок: экспортировать нечего.");
inline const QString ExportNeedsWritableFolder =
    QStringLiteral("Экспорт записывается рядом с отчетом, а эта папка защищена от записи.");
// %1 is the folder holding the export, shown on its own line after a "\r".
inline const QString MsgNoFileManager =
    QStringLiteral("Не удалось открыть папку: нет программы для просмотра папок.\rЭкспорт лежит в папке:\r%1");
inline const QString SavedAt = QStringLiteral("Отметки сохранены в %1.");
// Ends with a space so further text can follow.
inline const QString LogNotWritten =
    QStringLiteral("Журнал восстановления не записан: если программа завершится сбоем, отметки и комментарии, "
                   "сделанные после последнего сохранения, будут потеряны. Сохраните их. ");

} // namespace Lang
