#pragma once
#include <QString>

// The product version: on Windows the program file's version resource
// (empty without one), elsewhere the version set in CMake.
QString ProductVersion();
