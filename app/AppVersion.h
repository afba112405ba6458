#pragma once
#include <QString>

// The product version set in CMake.
QString ProductVersion();
