#pragma once
// The rights holder and the developer's address shown on the about tab.
#include <QDate>
#include <QString>

// "© Veskworks, 2014–<year of today>", never ending before 2014.
QString RightsHolderLine(const QDate &today);
QString DeveloperAddress();
// The address as a link: blue and underlined.
QString DeveloperLinkHtml();
