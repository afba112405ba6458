/*
 * Each text is a constant QString built from its literal by QStringLiteral and defined inline, so
 * every file that includes the header shares one object per name. The searches take their messages
 * from the first group and the extended search dialog takes its labels from the second. Nothing
 * here is formatted or translated at run time.
 */
#pragma once
// The Russian texts of the searches and of the extended search dialog.
#include <QString>

namespace SearchLang {

inline const QString SelectAll = QStringLiteral("Выделить все");
inline const QString WaitSearch = QStringLiteral("Поиск");
inline const QString NotFound = QStringLiteral("Файлов с данными характеристиками не найдено");
// Interrupted is the message for a search that was stopped; Failed adds that the report itself
// could not be read.
inline const QString Interrupted = QStringLiteral("Поиск прерван");
inline const QString Failed = QStringLiteral("Поиск прерван: отчет не удалось прочитать.");
// The %1 takes the build's progress through QString::arg; the % after it stays a literal percent
// sign.
inline const QString IndexBuilding = QStringLiteral("Индекс имен: %1%");
inline const QString IndexBuildingHint =
    QStringLiteral("Строится индекс имен. Пока он не готов, поиск просматривает весь отчет.");
// The three lines are separated by a bare carriage return, not by a carriage return and line feed.
inline const QString LimitWarning = QStringLiteral("Внимание! Не рекомендуется использовать для вывода\r"
                                                   "больше 3000 записей. Это может привести к\r"
                                                   "замедлению работы приложения.");
// The default page size, kept as text; it stays below the 3000 records that LimitWarning advises
// against.
inline const QString DefaultLimit = QStringLiteral("1000");

// The dialog.
inline const QString Caption = QStringLiteral("Поиск");
inline const QString UseName = QStringLiteral("Искать в именах");
inline const QString SearchInclude = QStringLiteral("Включить в поиск:");
inline const QString SearchExclude = QStringLiteral("Исключить из поиска:");
inline const QString Plus = QStringLiteral("+");
inline const QString UseDate = QStringLiteral("Искать по дате");
inline const QString DateCreated = QStringLiteral("Созданные");
inline const QString DateModified = QStringLiteral("Измененные");
inline const QString DateOpened = QStringLiteral("Открытые");
inline const QString FromDate = QStringLiteral("С:");
inline const QString ToDate = QStringLiteral("По:");
inline const QString UseSize = QStringLiteral("Искать по размеру");
inline const QString MoreThan = QStringLiteral("Не менее:");
inline const QString LessThan = QStringLiteral("Не более:");
inline const QString Extra = QStringLiteral("Дополнительные параметры");
inline const QString SearchDeleted = QStringLiteral("Искать удаленные:");
inline const QString DeletedAll = QStringLiteral("Искать все");
inline const QString DeletedOnly = QStringLiteral("Искать удаленные");
inline const QString NotDeletedOnly = QStringLiteral("Искать не удаленные");
inline const QString InFolder = QStringLiteral("Каталог:");
inline const QString AllFolders = QStringLiteral("Во всех каталогах");
inline const QString SelectedFolder = QStringLiteral("В выделенном каталоге");
inline const QString SelectedAndBelow = QStringLiteral("В выделенном и во всех подкаталогах");
inline const QString CurrentFolder = QStringLiteral("Выделенный каталог:");
inline const QString SearchLimit = QStringLiteral("- количество данных на странице");
inline const QString Ok = QStringLiteral("OK");
inline const QString Cancel = QStringLiteral("Отмена");
inline const QString DeleteFromList = QStringLiteral("Удалить из списка");
// There are four units, which matches AppendSizeBound in the query code: it caps its unit index at
// three steps of 1024, so index 0 means bytes and index 3 means 1024³ bytes.
inline const QString Units[] = {QStringLiteral("Byte"), QStringLiteral("KB"), QStringLiteral("MB"),
                                QStringLiteral("GB")};

} // namespace SearchLang
