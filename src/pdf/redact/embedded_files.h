#pragma once
// File specifications that carry embedded files ("/EF") or related files
// ("/RF"), wherever a viewer reaches them: the document's embedded-files
// name tree, and everything annotations lead to (rich-media assets, the
// media clips of renditions, the targets of actions, appearance resources).

#include <set>
#include <vector>

#include <qpdf/QPDF.hh>

// Object identities (QPDFObjectHandle::getObjectPtr) of file specifications.
using FileSpecSet = std::set<const void*>;

// The file specifications among the values of a name tree (levels 0 to 32).
FileSpecSet name_tree_file_specs(QPDFObjectHandle tree);

// The file specifications with embedded or related files that the given
// annotations lead to, each once, in the order found. The walk follows
// dictionaries, arrays and stream dictionaries, but not the links back to
// pages, fields and other annotations ("/P", "/Parent", "/Popup", "/IRT")
// nor into page-tree nodes; it stops at a file specification.
std::vector<QPDFObjectHandle> annotation_file_specs(const std::vector<QPDFObjectHandle>& annotations);

// Takes the embedded and related files out of a file specification; the
// writer then leaves out the file streams no longer referenced.
void drop_embedded_files(QPDFObjectHandle file_spec);
