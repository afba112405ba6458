#pragma once
#include <string>

// Writes the zlib stream (RFC 1950) of the file at from into the file at to.
bool DeflateFile(const std::string &from, const std::string &to, std::string &error);
