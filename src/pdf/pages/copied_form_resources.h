#pragma once
// The default resources of a form whose fields are copied into another
// document ("/DR" of the AcroForm: the fonts the fields' "/DA" strings
// name).
//
// qpdf's annotation copy merges the source's "/DR" into the target's and,
// where a name is taken there by another font, renames the copy's font
// ("/Helv" to "/Helv_1") in the "/DR", in the fields' "/DA" strings and in
// the resources of every copied appearance stream; the stream content is
// renamed only by a filter that is lost when the copies take their data, so
// that "/Helv 12 Tf" names no font and nothing is drawn (merging a form
// with itself always conflicts). Its "/DA" strings also write a renamed name
// holding "#" bare. So the source's "/DR" is held out of the source while
// the annotations are copied (qpdf then renames nothing: every appearance
// stream keeps its own resources, which its content matches), and merged
// here afterwards, the renames applied to the "/DA" strings only.

#include <set>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjGen.hh>

// Takes "/DR" out of source's AcroForm while it lives and puts it back when
// it ends. Object-level; qpdf's exceptions reach the caller.
class HeldDefaultResources {
 public:
  explicit HeldDefaultResources(QPDF& source);
  ~HeldDefaultResources();
  HeldDefaultResources(const HeldDefaultResources&) = delete;
  HeldDefaultResources& operator=(const HeldDefaultResources&) = delete;

  // Merges the held resources into target's "/DR" (created when missing),
  // a name that target's "/DR" holds for another object given to the copy
  // under a fresh name, and renames those fonts in the "/DA" of the copied
  // fields (the top-level fields fields names and everything below them):
  // a "/DA" naming a renamed font with "Tf" names the new one, spelled as a
  // file must spell it ("/F#2312_1" for the name F#12_1). A top-level field
  // that takes its "/DA" from the source's AcroForm default, where that
  // default names a renamed font, gets the renamed default as its own.
  // Nothing happens when no field was copied or source has no "/DR".
  void merge_into(QPDF& target, const std::set<QPDFObjGen>& fields);

 private:
  QPDF& source_;
  QPDFObjectHandle form_;
  QPDFObjectHandle resources_;
};
