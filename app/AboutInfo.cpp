#include "app/AboutInfo.h"

#include <algorithm>

QString RightsHolderLine(const QDate &today) {
    const int last = std::max(2014, today.isValid() ? today.year() : 2014);
    return QStringLiteral("© Veskworks, 2014–%1").arg(last);
}

QString DeveloperAddress() {
    // A reserved example domain: the project has no public site yet.
    return QStringLiteral("https://kilnviewer.example.org");
}

QString DeveloperLinkHtml() {
    const QString address = DeveloperAddress().toHtmlEscaped();
    return QStringLiteral("<a href=\"%1\" style=\"color:#0000ff; text-decoration:underline;\">%1</a>")
        .arg(address);
}
