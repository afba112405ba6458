#include "app/AppVersion.h"

QString ProductVersion() { return QStringLiteral(KILN_VERSION); }
