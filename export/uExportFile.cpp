#include "export/uExportFile.h"

#include "report/FileReplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <stdexcept>

namespace {

[[noreturn]] void Fail(const QString &what, const QString &path, const QString &reason) {
    throw std::runtime_error(QStringLiteral("%1 %2: %3").arg(what, path, reason).toStdString());
}

void CopyContent(const QString &from, QFile &to) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("Cannot read"), from, source.errorString());
    while (!source.atEnd()) {
        const QByteArray block = source.read(1 << 20);
        if (block.isEmpty() && source.error() != QFileDevice::NoError)
            Fail(QStringLiteral("Cannot read"), from, source.errorString());
        if (to.write(block) != block.size())
            Fail(QStringLiteral("Cannot write"), to.fileName(), to.errorString());
    }
    if (!to.flush())
        Fail(QStringLiteral("Cannot write"), to.fileName(), to.errorString());
}

// The placeholder QTemporaryFile fills with letters and digits.
constexpr char kPlaceholder[] = ".XXXXXX";
constexpr qsizetype kRandomChars = 6;

bool IsAsciiAlnum(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

} // namespace

bool IsStrayWorkFileName(const QString &name, const QString &exportName) {
    if (exportName.isEmpty() || !name.startsWith(exportName) || name.size() <= exportName.size() ||
        name.at(exportName.size()) != u'.')
        return false;
    QStringView rest = QStringView(name).mid(exportName.size() + 1);
    if (rest.endsWith(u"-journal"))
        rest.chop(8);
    if (rest.size() != kRandomChars)
        return false;
    for (QChar c : rest)
        if (!IsAsciiAlnum(c))
            return false;
    return true;
}

QStringList RemoveStrayWorkFiles(const QString &target) {
    const QFileInfo info(target);
    const QString exportName = info.fileName();
    QStringList kept;
    const QDir folder = info.absoluteDir();
    // Only plain files: a folder or a link of that name was not made by an
    // export. No name filter: the export's name may hold wildcard characters.
    const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
        if (!IsStrayWorkFileName(entry.fileName(), exportName))
            continue;
        if (!QFile::remove(entry.absoluteFilePath()))
            kept << entry.fileName();
    }
    return kept;
}

ExportWorkFile::ExportWorkFile(const QString &target) : m_target(target) {
    QTemporaryFile work(target + QLatin1String(kPlaceholder));
    work.setAutoRemove(false);
    if (!work.open())
        Fail(QStringLiteral("Cannot create"), work.fileTemplate(), work.errorString());
    m_path = work.fileName();
    try {
        if (QFile::exists(target)) {
            CopyContent(target, work);
            work.setPermissions(QFile::permissions(target));
        } else {
            // A temporary file is private to its owner; the export is an ordinary file.
            work.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser |
                                QFile::ReadGroup | QFile::ReadOther);
        }
    } catch (...) {
        work.close();
        QFile::remove(m_path);
        throw;
    }
}

ExportWorkFile::~ExportWorkFile() {
    if (m_committed)
        return;
    QFile::remove(m_path);
    QFile::remove(m_path + QStringLiteral("-journal"));
}

void ExportWorkFile::Commit() {
    QString error;
    if (!ReplaceFile(m_path, m_target, &error))
        Fail(QStringLiteral("Cannot replace"), m_target, error);
    m_committed = true;
}
