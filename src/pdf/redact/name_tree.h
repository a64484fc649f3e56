#pragma once
// The nodes of a name tree (the embedded files, the document's scripts), as
// a viewer reads them: each node once, however many parents list it or
// however its "/Kids" lead back to it.

#include <cstdint>
#include <vector>

#include <qpdf/QPDFObjectHandle.hh>

// The dictionaries of the tree from its root down to level 32 (the root is
// level 0), shallowest first, each once; kids that are not dictionaries are
// passed over.
std::vector<QPDFObjectHandle> name_tree_nodes(QPDFObjectHandle root);

// Entries of the tree: half the length of each node's "/Names" array,
// rounded down.
uint32_t count_name_tree_entries(QPDFObjectHandle root);
