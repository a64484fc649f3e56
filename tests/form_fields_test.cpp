// The form model at object level: the field walk and its listing, the
// page-to-view transform, default-appearance reading and the sort order.

#include <gtest/gtest.h>

#include "pdf/forms/form_edits.h"
#include "pdf/forms/form_fields.h"
#include "pdf/forms/page_view_transform.h"
#include "pdf/objects/pdf_box.h"
#include "support/object_documents.h"

namespace {

// A catalog, one page (entries given) and the objects from 4 on; fields is
// the /Fields array text.
ObjectDocument form_document(const std::string& fields, const std::string& page_entries,
                             std::vector<AssembledObject> objects) {
  // Callers number their own objects from 4 because 1 to 3 are taken here. The 612 by 792 page has
  // no rotation unless page_entries adds one, so a widget's top edge in view space is 792 minus
  // its upper y.
  objects.insert(objects.begin(),
                 {{1, 0, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields " + fields + " >> >>"},
                  {2, 0, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                  {3, 0, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + page_entries + " >>"}});
  return load_objects(objects);
}

// The entries go in as raw dictionary text, so a malformed /Rect or an odd value reaches the
// reader exactly as written.
std::string widget(const std::string& entries) { return "<< /Subtype /Widget " + entries + " >>"; }

}  // namespace

// The tree under test is 4 (a), then 11 without a name, then 5 (b) and 12 (c), and below 12 the
// unnamed widgets 6 and 7. /FT, /Ff and /DA stand on 4 alone, so the leaves must get them from
// three levels up or two.
TEST(FormFields, NamesInheritanceAndPlacementFollowTheFieldTree) {
  auto document = form_document(
      "[4 0 R 8 0 R 10 0 R]", "/Annots [5 0 R 6 0 R 7 0 R 8 0 R 9 0 R]",
      {{4, 0, "<< /T (a) /FT /Tx /Ff 4096 /Kids [11 0 R] /DA (/Helv 9 Tf 0 g) >>"},
       {11, 0, "<< /Kids [5 0 R 12 0 R] >>"},  // intermediate node without /T
       {5, 0, widget("/T (b) /Rect [10 10 110 30] /Q 5")},
       {12, 0, "<< /T (c) /Kids [6 0 R 7 0 R] /Q -1 /MaxLen -5 >>"},
       {6, 0, widget("/Rect [10 100 110 120]")},
       {7, 0, widget("/Rect [10 200 110 220 5]")},  // five numbers: left out
       {8, 0, widget("/T (x) /FT /Ch /Ff 131072 /Opt [(x) [(1) (One)] [(z)]] /V [(a) (b)] /Rect [10 300 60 320]")},
       {9, 0, "<< /Subtype /Widget /Rect [10 400 60 420] >>"},
       {10, 0, "<< /T (orphan) /Kids [13 0 R] >>"},
       {13, 0, widget("/Rect [0 0 10 10]")}});
  const auto fields = list_fields(document.qpdf());
  // Two objects yield no field. The orphan's widget 13 is not in the page's /Annots, and widget 9
  // is in /Annots but has no parent and is not reached from /Fields.
  ASSERT_EQ(fields.size(), 3u);
  // Sorted top to bottom: x (y 472), a.c (y 672), a.b (y 762).
  EXPECT_EQ(fields[0].name, "x");
  // 131072 is 2^17, the choice-field flag that makes a combo box out of a list box.
  EXPECT_EQ(fields[0].kind, FieldKind::combo);
  // An array in /V fills values and leaves the single value empty.
  EXPECT_EQ(fields[0].value, "");
  EXPECT_EQ(fields[0].values, (std::vector<std::string>{"a", "b"}));
  ASSERT_EQ(fields[0].options.size(), 3u);
  // A pair in /Opt is the export value followed by the text shown. An array of one string, like
  // [(z)], has no second part, so its label stays empty.
  EXPECT_EQ(fields[0].options[1].value, "1");
  EXPECT_EQ(fields[0].options[1].label, "One");
  EXPECT_EQ(fields[0].options[2].label, "");

  // Object 11 has no /T and adds neither a name part nor a dot. Widget 6 has none either, so it
  // belongs to field c instead of forming a field of its own.
  EXPECT_EQ(fields[1].name, "a.c");
  // 4096 is 2^12, the multiline flag, inherited from object 4.
  EXPECT_TRUE(fields[1].multiline);
  // A negative /MaxLen must not wrap round to a huge unsigned limit; -5 reads as 0.
  EXPECT_EQ(fields[1].max_len, 0u);
  ASSERT_EQ(fields[1].widgets.size(), 1u);
  // Alignment runs from 0 to 2. The inherited /Q -1 comes out as 0, and the /Q 5 on widget 5 as 2.
  EXPECT_EQ(fields[1].widgets[0].align, 0);
  EXPECT_EQ(fields[1].widgets[0].font_size, 9);

  EXPECT_EQ(fields[2].name, "a.b");
  EXPECT_EQ(object_id_text(fields[2].id), "5 0");
  EXPECT_EQ(fields[2].widgets[0].align, 2);
  // The view's y axis points down, so y is 792 - 30 = 762; the width is 110 - 10 and the height 30
  // - 10.
  EXPECT_EQ(fields[2].widgets[0].rect, (Rect{10, 762, 100, 20}));
}

TEST(FormFields, ButtonStatesComeFromAppearancesAndStateEntries) {
  auto document = form_document(
      "[4 0 R 7 0 R]", "/Annots [5 0 R 6 0 R 7 0 R]",
      {{4, 0, "<< /T (r) /FT /Btn /Ff 32768 /Kids [5 0 R 6 0 R] /V /B >>"},
       {5, 0, widget("/Parent 4 0 R /Rect [0 0 10 10] /AS /Off /AP << /N << /A 8 0 R /Off 8 0 R >> >>")},
       {6, 0, widget("/Parent 4 0 R /Rect [20 0 30 10] /AS /B /AP << /N << /Off 8 0 R /B 8 0 R >> >>")},
       {7, 0, widget("/T (c) /FT /Btn /V /Yes /Rect [40 0 50 10] /AP << /N 8 0 R /D << /Off 8 0 R /Yes 8 0 R >> >>")},
       {8, 0, "<< /BBox [0 0 10 10] >>", ""}});
  const auto fields = list_fields(document.qpdf());
  ASSERT_EQ(fields.size(), 2u);
  // 32768 is 2^15, the radio flag; a button field without it, such as object 7, reads as a check
  // box. Both fields lie at the same height, so x puts the radio group first.
  EXPECT_EQ(fields[0].kind, FieldKind::radio);
  EXPECT_EQ(fields[0].value, "B");
  EXPECT_FALSE(fields[0].widgets[0].checked);
  // The on state is the key in /N that is not /Off. It is known even while the button is off, as
  // /AS says here.
  EXPECT_EQ(fields[0].widgets[0].on_state, "A");
  EXPECT_EQ(fields[1].kind, FieldKind::checkbox);
  EXPECT_EQ(fields[1].widgets[0].on_state, "Yes");  // from /D
  EXPECT_EQ(fields[1].value, "Yes");  // no /AS: the field value decides
}

// The field has to be found by climbing /Parent from each widget, and the two entries in /Fields
// must merge into one field with two widgets.
TEST(FormFields, AWidgetListedWithoutItsFieldIsReadWithWhatItInherits) {
  // /Fields lists the radio buttons' widgets themselves; their field (4)
  // and its parent (7) are listed nowhere.
  auto document = form_document(
      "[5 0 R 6 0 R]", "/Annots [5 0 R 6 0 R]",
      {{7, 0, "<< /T (group) /Kids [4 0 R] >>"},
       {4, 0, "<< /T (choice) /Parent 7 0 R /FT /Btn /Ff 49152 /V /B /Kids [5 0 R 6 0 R] >>"},
       {5, 0, widget("/Parent 4 0 R /Rect [0 0 10 10] /AS /Off /AP << /N << /A 8 0 R /Off 8 0 R >> >>")},
       {6, 0, widget("/Parent 4 0 R /Rect [20 0 30 10] /AS /B /AP << /N << /B 8 0 R /Off 8 0 R >> >>")},
       {8, 0, "<< /BBox [0 0 10 10] >>", ""}});
  const auto fields = list_fields(document.qpdf());
  ASSERT_EQ(fields.size(), 1u);
  // The id is that of the parent field, not of the listed widget, and edits must use it.
  EXPECT_EQ(object_id_text(fields[0].id), "4 0");
  EXPECT_EQ(fields[0].name, "group.choice");
  EXPECT_EQ(fields[0].kind, FieldKind::radio);
  EXPECT_EQ(fields[0].value, "B");
  ASSERT_EQ(fields[0].widgets.size(), 2u);

  // A text value is no state of the group; a state is set on the field and
  // shown by its widgets.
  QPDF& qpdf = document.qpdf();
  // Widget 6 is part of field 4 and not a field itself, so its own id finds nothing, although
  // /Fields names it.
  const auto refused = set_field_value(document, {6, 0}, {.value = "typed text"});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "FIELD_NOT_FOUND");
  // The group's states are A and B, taken from the widgets' /N dictionaries; other text is
  // refused.
  const auto not_a_state = set_field_value(document, {4, 0}, {.value = "typed text"});
  ASSERT_FALSE(not_a_state);
  EXPECT_EQ(not_a_state.error().code, "INVALID_FIELD_VALUE");
  // Widget 5 has a state A and switches to it. Widget 6 knows only B and /Off, so it goes to /Off,
  // which keeps one button on at a time.
  ASSERT_TRUE(set_field_value(document, {4, 0}, {.value = "A"}));
  EXPECT_EQ(qpdf.getObjectByID(4, 0).getKey("/V").getName(), "/A");
  EXPECT_EQ(qpdf.getObjectByID(5, 0).getKey("/AS").getName(), "/A");
  EXPECT_EQ(qpdf.getObjectByID(6, 0).getKey("/AS").getName(), "/Off");
  EXPECT_TRUE(qpdf.getObjectByID(6, 0).getKey("/AP").isDictionary()) << "the button keeps its appearance";
}

// /V is inheritable, so a value left on a widget would hide the one set on its field.
TEST(FormFields, SettingAndResettingLeaveNoValueOnTheWidgetKids) {
  // A check box whose three widgets each carry /V /Off, and a text field
  // whose widget carries an old value.
  const std::string states = "/AP << /N << /1 8 0 R /Off 8 0 R >> >>";
  auto document = form_document(
      "[4 0 R 9 0 R]", "/Annots [5 0 R 6 0 R 7 0 R 10 0 R]",
      {{4, 0, "<< /T (box) /FT /Btn /V /Off /DV /Off /Kids [5 0 R 6 0 R 7 0 R] >>"},
       {5, 0, widget("/Parent 4 0 R /V /Off /AS /Off /Rect [0 0 10 10] " + states)},
       {6, 0, widget("/Parent 4 0 R /V /Off /AS /Off /Rect [20 0 30 10] " + states)},
       {7, 0, widget("/Parent 4 0 R /V /Off /AS /Off /Rect [40 0 50 10] " + states)},
       {8, 0, "<< /BBox [0 0 10 10] >>", ""},
       {9, 0, "<< /T (text) /FT /Tx /V (new) /Kids [10 0 R] >>"},
       {10, 0, widget("/Parent 9 0 R /V (old) /Rect [0 100 100 120]")}});
  QPDF& qpdf = document.qpdf();
  auto kid_values = [&] {
    std::vector<bool> held;
    for (int kid : {5, 6, 7, 10}) held.push_back(qpdf.getObjectByID(kid, 0).hasKey("/V"));
    return held;
  };
  // No state is named, so the on state comes from the widgets' appearances. All three share the
  // state 1 and therefore switch on together.
  ASSERT_TRUE(set_field_value(document, {4, 0}, {.checked = true}));
  EXPECT_EQ(qpdf.getObjectByID(4, 0).getKey("/V").getName(), "/1");
  for (int kid : {5, 6, 7}) EXPECT_EQ(qpdf.getObjectByID(kid, 0).getKey("/AS").getName(), "/1") << kid;
  // The last entry is widget 10, which belongs to the other field: an edit clears the kids of its
  // own field and no others.
  EXPECT_EQ(kid_values(), (std::vector<bool>{false, false, false, true}));
  ASSERT_TRUE(set_field_value(document, {9, 0}, {.value = "newer"}));
  EXPECT_EQ(kid_values(), (std::vector<bool>{false, false, false, false}));

  // The edit above already removed these values, so they are put back to give the reset something
  // to clear.
  for (int kid : {5, 6, 7}) qpdf.getObjectByID(kid, 0).replaceKey("/V", QPDFObjectHandle::newName("/1"));
  ASSERT_TRUE(reset_fields(document));
  // The reset takes the value from /DV, which is /Off for this field.
  EXPECT_EQ(qpdf.getObjectByID(4, 0).getKey("/V").getName(), "/Off");
  EXPECT_EQ(kid_values(), (std::vector<bool>{false, false, false, false}));
}

// Object 4 lists itself and is also listed by its kid 5, so an unbounded walk would never return.
// The test asks just for some result, since how often widget 6 is reached depends on the budget.
TEST(FormFields, ACyclicTreeEndsAfterItsVisitBudget) {
  auto document = form_document("[4 0 R]", "/Annots [6 0 R]",
                                {{4, 0, "<< /T (loop) /Kids [5 0 R 4 0 R] >>"},
                                 {5, 0, "<< /T (inner) /Kids [4 0 R 6 0 R] >>"},
                                 {6, 0, widget("/Rect [0 0 10 10]")}});
  const auto fields = list_fields(document.qpdf());
  EXPECT_FALSE(fields.empty());
}

TEST(FormFields, DefaultAppearanceFontSizes) {
  const std::vector<std::pair<std::string, std::optional<float>>> cases = {
      {"/Helv 12 Tf 0 g", 12.0f}, {"0 g", std::nullopt}, {"Tf 12", std::nullopt}, {"/Helv x Tf", std::nullopt},
      {"/F 1e1 Tf /G 3 Tf", 10.0f}};
  // The size is the number right before the first Tf. "Tf 12" has nothing before the operator and
  // "x" is no number, so both give no size; 1e1 reads as 10, and the later 3 is ignored.
  for (const auto& [da, size] : cases) EXPECT_EQ(da_font_size(da), size) << da;
}

TEST(FormFields, PageViewTransformFollowsBoxesAndRotation) {
  struct Case {
    std::string page;
    PdfBox rect;
    Rect expected;
  };
  // Rects go in as two corners and come out as x, y, width and height. At 90 degrees page (x, y)
  // becomes view (y, x), and -270 is the same turn. 45 is no quarter turn and counts as 0. With
  // the crop box, x is 100 - 50 = 50 and y is 400 - 320 = 80; a crop box wholly outside the media
  // box is ignored.
  const std::vector<Case> cases = {
      {"/MediaBox [0 0 612 792] /Rotate 90", {100, 700, 200, 720}, {700, 100, 20, 100}},
      {"/MediaBox [0 0 612 792] /Rotate -270", {100, 700, 200, 720}, {700, 100, 20, 100}},
      {"/MediaBox [0 0 612 792] /Rotate 45", {100, 700, 200, 720}, {100, 72, 100, 20}},
      {"/MediaBox [0 0 612 792] /Rotate 180", {100, 700, 200, 720}, {412, 700, 100, 20}},
      {"/MediaBox [0 0 612 792] /Rotate 270", {100, 700, 200, 720}, {72, 412, 20, 100}},
      {"/MediaBox [0 0 612 792] /CropBox [50 50 400 400]", {100, 300, 200, 320}, {50, 80, 100, 20}},
      {"/MediaBox [0 0 612 792] /CropBox [700 700 800 800]", {100, 700, 200, 720}, {100, 72, 100, 20}},
  };
  for (const auto& c : cases) {
    auto document = load_objects({{1, 0, "<< /Type /Catalog /Pages 2 0 R >>"},
                                  {2, 0, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                                  {3, 0, "<< /Type /Page /Parent 2 0 R " + c.page + " >>"}});
    const PageMatrix m = page_view_transform(document.qpdf().getObjectByID(3, 0));
    EXPECT_EQ(transform_rect(m, c.rect.x0, c.rect.y0, c.rect.x1, c.rect.y1), c.expected) << c.page;
  }
}

// Bands keep fields on one visual line together despite small height differences, so that x
// decides their order: left at 101.9 comes before right at 100.0. late has the smallest x but
// falls into the next band.
TEST(FormFields, SortingUsesFourPointBandsThenTenthsOfAPoint) {
  auto field_at = [](const std::string& name, float x, float y) {
    FormField field;
    field.name = name;
    field.widgets.push_back({.rect = {x, y, 10, 10}});
    return field;
  };
  // 100.0 and 101.9 share band 25; 102.0 rounds to band 26 (25.5 away from zero).
  std::vector<FormField> fields = {field_at("late", 5, 102.0f), field_at("right", 50, 100.0f),
                                   field_at("left", 10, 101.9f), field_at("nan", std::nanf(""), 101.0f)};
  sort_fields(fields);
  std::vector<std::string> names;
  for (const auto& field : fields) names.push_back(field.name);
  // A NaN compares false with everything, which would break the strict ordering a sort relies on.
  // The field still needs a fixed place, and it comes first in its band.
  EXPECT_EQ(names, (std::vector<std::string>{"nan", "left", "right", "late"}));
}
