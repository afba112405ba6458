#include "app/AppVersion.h"

#include "platform/ProgramFile.h"

QString ProductVersion() {
#ifdef Q_OS_WIN
    // Windows shows the version the program file carries, as Explorer does.
    static const QString version = FileProductVersion(RunningProgramPath());
    return version;
#else
    return QStringLiteral(KILN_VERSION);
#endif
}
