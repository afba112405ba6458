#pragma once
// An update block of a check tree for the length of a scope.
#include "platform/CheckTree.h"

class TreeUpdateBlock {
public:
    explicit TreeUpdateBlock(CheckTree &tree) : m_tree(tree) { m_tree.BeginUpdate(); }
    ~TreeUpdateBlock() { m_tree.EndUpdate(); }
    TreeUpdateBlock(const TreeUpdateBlock &) = delete;
    TreeUpdateBlock &operator=(const TreeUpdateBlock &) = delete;

private:
    CheckTree &m_tree;
};
