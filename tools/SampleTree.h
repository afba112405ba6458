#pragma once
// The shape of a sample drive: which entry sits in which folder, what is a
// folder, what is deleted, and the sizes. Names and times are drawn later,
// while the rows are written, so a million entries stay small in memory.
#include "tools/SplitMix64.h"

#include <cstdint>
#include <string>
#include <vector>

struct SampleEntry {
    int32_t parent = -1;        // index of the containing folder; -1 at the top level
    uint8_t depth = 1;          // 1 at the top level
    bool folder = false;
    bool deleted = false;
    bool camera = false;        // a child of the wide camera folder
    int16_t fixedName = -1;     // index into SampleTree::fixedNames; -1 for a drawn name
    int8_t kind = 0;            // file kind of a file
    int64_t size = 0;           // F_SIZE; 0 for folders
    int64_t childrenSize = 0;   // F_CHILDREN_SIZE: every file below a folder; 0 for files
};

struct SampleTree {
    std::vector<SampleEntry> entries;  // parents always come before their children
    std::vector<std::string> fixedNames;
    int32_t wideFolder = -1;           // holds about a tenth of all entries
};

constexpr int kMaxFolderDepth = 15;

SampleTree BuildSampleTree(int64_t rows, SplitMix64 &rng);
