#pragma once
// The tree and the operations that the marking child and the tests share.
#include "support/MarkModel.h"

inline ModelTree CrashTree() { return ModelTree::Make(3, 3); }
inline constexpr int kCrashOperations = 100000;
