#pragma once
// The words, extensions, sizes and times that make a sample report look like
// a scan of a real drive.
#include "tools/SplitMix64.h"

#include <cstdint>
#include <string>

namespace samplenames {

// A file kind is an extension family with its own size range.
int PickFileKind(SplitMix64 &rng);
int64_t PickFileSize(int kind, SplitMix64 &rng);

std::string FileName(int kind, SplitMix64 &rng);
std::string FolderName(SplitMix64 &rng);
// The n-th picture of a camera folder: unique within that folder.
std::string CameraFileName(int64_t n, int kind, SplitMix64 &rng);
// A file kind typical for a camera folder.
int PickCameraKind(SplitMix64 &rng);

// Seconds since 1970-01-01 as "yyyy-mm-dd hh:mm:ss", or "dd.mm.yyyy hh:mm:ss" when dotted.
std::string TimeText(int64_t seconds, bool dotted);

} // namespace samplenames
