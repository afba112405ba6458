#pragma once
// Where the export of a report goes.
#include <QString>

// The report path without the extension of its file name (the last "." of the
// name and what follows), followed by "_Export.roa". A name without a "."
// keeps the whole path.
QString ExportPathFor(const QString &reportPath);

// The path up to and including its last separator; empty when there is none.
QString ExportFolderOf(const QString &path);
