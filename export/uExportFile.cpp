#include "export/uExportFile.h"

#include "report/FileReplace.h"

#include <QFile>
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

} // namespace

ExportWorkFile::ExportWorkFile(const QString &target) : m_target(target) {
    QTemporaryFile work(target + QStringLiteral(".XXXXXX"));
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
