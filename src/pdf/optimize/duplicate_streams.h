#pragma once
// Merging streams that are the same object twice: equal dictionaries (but
// for "Length") and identical stored bytes.

#include <cstdint>
#include <map>

#include <qpdf/QPDF.hh>

// Redirects every reference to a later copy to the first stream of its
// kind and removes the copies; answers how many were removed.
uint32_t merge_duplicate_streams(QPDF& qpdf);

// Replaces, inside object (arrays, dictionaries and stream dictionaries,
// not stream data), every reference whose id is a key of map.
void remap_references(QPDF& qpdf, QPDFObjectHandle object, const std::map<QPDFObjGen, QPDFObjGen>& map);
