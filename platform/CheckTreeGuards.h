#pragma once
// Scope guards over a check tree: both give back what they took on every path.
#include "platform/CheckTree.h"

#include <utility>

// An update block for the length of a scope; a null tree is no block.
class TreeUpdateBlock {
public:
    explicit TreeUpdateBlock(CheckTree &tree) : m_tree(&tree) { m_tree->BeginUpdate(); }
    explicit TreeUpdateBlock(CheckTree *tree) : m_tree(tree) {
        if (m_tree)
            m_tree->BeginUpdate();
    }
    ~TreeUpdateBlock() {
        if (m_tree)
            m_tree->EndUpdate();
    }
    TreeUpdateBlock(const TreeUpdateBlock &) = delete;
    TreeUpdateBlock &operator=(const TreeUpdateBlock &) = delete;

private:
    CheckTree *m_tree;
};

// Keeps the window's checking handlers away while a loader sets states.
class DetachedCheckHandlers {
public:
    explicit DetachedCheckHandlers(CheckTree &tree)
        : m_tree(tree), m_checking(std::exchange(tree.OnChecking, nullptr)),
          m_checked(std::exchange(tree.OnChecked, nullptr)) {}
    ~DetachedCheckHandlers() {
        m_tree.OnChecking = std::move(m_checking);
        m_tree.OnChecked = std::move(m_checked);
    }
    DetachedCheckHandlers(const DetachedCheckHandlers &) = delete;
    DetachedCheckHandlers &operator=(const DetachedCheckHandlers &) = delete;

private:
    CheckTree &m_tree;
    decltype(CheckTree::OnChecking) m_checking;
    decltype(CheckTree::OnChecked) m_checked;
};
