#pragma once
// The tree table as the scanning product writes it, for fixtures made with SQL.
inline constexpr char kProducerTreeTableSql[] =
    "CREATE TABLE struct_drive_table(ID_FILE INTEGER, ID_PARENT INTEGER, IS_FOLDER INTEGER, "
    "IS_DELETED INTEGER, F_NAME TEXT, F_SIZE INTEGER, F_ATTR INTEGER, F_CREATE TEXT, "
    "F_UPDATE TEXT, F_ACCESS TEXT, F_FLAGS INTEGER, F_CHILDREN_SIZE INTEGER);";
