/*
 * Reads the arguments once, in order, and decides whether to run, print help or version, or fail.
 * The first option that settles the matter returns at once, so later arguments are never looked
 * at. Plain arguments are gathered as report names and checked only after the loop.
 */
#include "app/CommandLine.h"

#include "app/AppVersion.h"
#include "app/uLang_Constants.h"

namespace {

QString Usage(const QString &program) {
    return QStringLiteral("Использование: %1 [ОТЧЕТ]\n"
                          "Открывает отчет о диске (*.veskrep) в %2.\n\n"
                          "  -h, --help     показать эту справку и выйти\n"
                          "  -v, --version  показать версию и выйти\n")
        .arg(program, Lang::AppTitle);
}

} // namespace

CommandLine ParseCommandLine(const QStringList &args) {
    CommandLine out;
    // Only the part after the last slash or backslash names the program in the messages:
    // "C:\bin\kiln.exe" gives "kiln.exe". An empty list falls back to a fixed name.
    const QString program = args.isEmpty() ? QStringLiteral("kilnviewer") : QString(args.first()).replace(u'\\', u'/').section(u'/', -1);
    // Cleared by "--": every later argument counts as a report name, even when it starts with "-".
    bool options = true;
    QStringList reports;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (options && a == u"--") {
            options = false;
        } else if (options && (a == u"--help" || a == u"-h")) {
            out.action = CommandLine::Help;
            out.message = Usage(program);
            return out;
        } else if (options && (a == u"--version" || a == u"-v")) {
            out.action = CommandLine::Version;
            out.message = Lang::AppTitle + u' ' + ProductVersion() + u'\n';
            return out;
        } else if (options && a.startsWith(u'-') && a.size() > 1) {
            out.action = CommandLine::Error;
            out.message = QStringLiteral("%1: неизвестный параметр «%2»\nСправка: %1 --help\n").arg(program, a);
            return out;
        } else {
            reports << a;
        }
    }
    // Two or more names are an error even though each was accepted alone.
    if (reports.size() > 1) {
        out.action = CommandLine::Error;
        out.message = QStringLiteral("%1: можно открыть только один отчет\nСправка: %1 --help\n").arg(program);
        return out;
    }
    // With no report given, value(0) yields an empty string, which means nothing is opened.
    out.report = reports.value(0);
    return out;
}
