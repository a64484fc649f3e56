// The form commands through the headless driver on a generated form with a
// field of every kind, and on its AES-256 copy: listing, setting values,
// reset, flattening and undo. Written files are checked with qpdf (library
// and tool), poppler's pdftotext and the program's own renders.

#include <gtest/gtest.h>

#include <stdexcept>

#include <qpdf/QPDF.hh>

#include "support/driver.h"
#include "support/fixtures.h"
#include "support/form_fixtures.h"
#include "support/qpdf_inspect.h"
#include "support/raster.h"
#include "support/tools.h"

namespace fs = std::filesystem;

namespace {

using Ids = FormFixtureIds;

// Object ids are written as number and generation, and the fixtures' objects have generation 0.
std::string id_text(int number) { return std::to_string(number) + " 0"; }

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Sends one value change. The key inside input depends on the kind of field: value for text and
// choices, values for a multiple selection, checked for boxes.
DriverJson set(const DriverJson& id, int field, DriverJson input, int doc = 1) {
  return request(id, "pdf_forms_set", {{"doc", doc}, {"field", id_text(field)}, {"input", std::move(input)}});
}

DriverJson list(const DriverJson& id, int doc = 1) { return request(id, "pdf_forms_list", {{"doc", doc}}); }

// At scale 1 a pixel is one point, so the positions given to has_ink can be read as view-space
// points, counted from the top left.
DriverJson render(const DriverJson& id, int page = 0, int doc = 1) {
  return request(id, "pdf_render", {{"doc", doc}, {"page", page}, {"scale", 1}});
}

// Returns a pointer into the given list, so the list must outlive it and must not be a temporary.
// A missing name gives null; callers dereference without a check where the fixture is known to
// have the field.
const DriverJson* field_named(const DriverJson& fields, const std::string& name) {
  for (const auto& field : fields) {
    if (field["name"] == name) return &field;
  }
  return nullptr;
}

// Whether any pixel of the view-space rectangle is clearly darker than the paper.
bool has_ink(const RgbaImage& image, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
  // The right and bottom edges are exclusive, and parts of the rectangle outside the image are
  // skipped without an error.
  for (uint32_t y = y0; y < y1 && y < image.height; ++y) {
    for (uint32_t x = x0; x < x1 && x < image.width; ++x) {
      const auto pixel = image.at(x, y);
      // Blue is left out of the test, so pure blue drawing counts as ink as well as black.
      if (pixel[0] < 140 && pixel[1] < 140) return true;
    }
  }
  return false;
}

QPDFObjectHandle object(QPDF& qpdf, int number) { return qpdf.getObjectByID(number, 0); }

// Gives the decoded operators of a widget's normal appearance, or an empty string where /N is a
// dictionary of states, as on check boxes.
std::string normal_appearance_data(QPDF& qpdf, int widget) {
  QPDFObjectHandle stream = object(qpdf, widget).getKey("/AP").getKey("/N");
  if (!stream.isStream()) return {};
  auto data = stream.getStreamData(qpdf_dl_generalized);
  // Copies the bytes out, because the buffer is released when the function returns.
  return {reinterpret_cast<const char*>(data->getBuffer()), data->getSize()};
}

// The object number of the field named name (encryption renumbers objects).
int field_number(const fs::path& file, const std::string& password, const std::string& name) {
  QPDF qpdf;
  qpdf.processFile(file.string().c_str(), password.c_str());
  // Looks at the top level of the field tree, without descending into /Kids.
  for (QPDFObjectHandle field : qpdf.getRoot().getKey("/AcroForm").getKey("/Fields").aitems()) {
    if (field.getKey("/T").isString() && field.getKey("/T").getUTF8Value() == name) return field.getObjectID();
  }
  // An exception fails the test at once; a made-up number would surface later as a confusing
  // command error.
  throw std::runtime_error("no field " + name);
}

struct FormFiles {
  fs::path dir, plain, encrypted;
};

// Both files come from the same bytes, so what differs between them is the encryption and the
// object numbers that come with it.
FormFiles write_form_files(const std::string& name) {
  FormFiles files;
  files.dir = fresh_test_dir(name);
  const std::string pdf = make_form_pdf();
  files.plain = write_fixture(files.dir / "form.pdf", pdf);
  files.encrypted = write_fixture(files.dir / "form-aes.pdf", encrypt_pdf(pdf, "user", "owner", 6));
  return files;
}

}  // namespace

TEST(FormCommands, ListsPlacedFieldsInReadingOrderWithKindsValuesAndViewRectangles) {
  const auto files = write_form_files("forms-list");
  // Requests run in the order given and replies are looked up by the id each one carries. The
  // first document opened is number 1, the default in the helpers above.
  const auto run = run_driver({request("open", "pdf_open", {{"path", files.plain.string()}}), list("list")});
  ASSERT_TRUE(run.reply("list").contains("ok")) << run.reply("list").dump();
  const DriverJson& fields = run.reply("list")["ok"];
  std::vector<std::string> names;
  for (const auto& field : fields) names.push_back(field["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"name", "notes", "pin", "secret", "agree", "news", "choice", "color",
                                             "langs", "turned"}));

  const DriverJson& name = fields[0];
  // Parsing and dumping the literal removes its layout, leaving compact text to compare. View
  // space counts y from the top: on a page 792 points high, y 68 with height 24 puts the lower
  // edge at 792 - 68 - 24 = 700 in PDF coordinates.
  EXPECT_EQ(name.dump(),
            DriverJson::parse(R"({"id":"5 0","name":"name","kind":"text","value":"","values":[],"options":[],
              "readOnly":false,"required":false,"multiline":false,"password":false,"multiSelect":false,
              "editable":false,"comb":false,"maxLen":null,"tooltip":"Your name",
              "widgets":[{"id":"5 0","page":0,"rect":{"x":72,"y":68,"w":300,"h":24},"onState":null,
                          "checked":false,"fontSize":0,"align":0}]})")
                .dump());
  EXPECT_EQ((*field_named(fields, "pin"))["maxLen"], 4);
  EXPECT_TRUE((*field_named(fields, "pin"))["comb"]);
  EXPECT_TRUE((*field_named(fields, "secret"))["password"]);
  EXPECT_TRUE((*field_named(fields, "notes"))["multiline"]);

  // A radio group is one field with a widget per button. The id is that of the group, and each
  // button is told apart by its on state.
  const DriverJson& choice = *field_named(fields, "choice");
  EXPECT_EQ(choice["kind"], "radio");
  EXPECT_EQ(choice["id"], "11 0");
  EXPECT_EQ(choice["value"], "A");
  EXPECT_EQ(choice["widgets"].size(), 2u);
  EXPECT_EQ(choice["widgets"][1]["onState"], "B");
  EXPECT_EQ((*field_named(fields, "agree"))["kind"], "checkbox");
  EXPECT_EQ((*field_named(fields, "agree"))["value"], "Off");
  // This box has no on state in the file and is still listed. Ticking it has to create one, which
  // the next test checks.
  EXPECT_EQ((*field_named(fields, "news"))["widgets"][0]["onState"], nullptr);

  const DriverJson& color = *field_named(fields, "color");
  EXPECT_EQ(color["kind"], "combo");
  EXPECT_EQ(color["value"], "r");
  // The stored value and the text shown are separate: "r" is what the field holds and what is set,
  // "Red" is its label.
  EXPECT_EQ(color["options"], DriverJson::parse(R"([{"value":"r","label":"Red"},{"value":"g","label":"Green"}])"));
  EXPECT_EQ((*field_named(fields, "langs"))["kind"], "list");
  EXPECT_TRUE((*field_named(fields, "langs"))["multiSelect"]);

  // On the page turned by 90 degrees the widget stands upright in view space.
  const DriverJson& turned = *field_named(fields, "turned");
  // Pages count from 0, so this is the second page.
  EXPECT_EQ(turned["widgets"][0]["page"], 1);
  EXPECT_EQ(turned["widgets"][0]["rect"], DriverJson::parse(R"({"x":700,"y":100,"w":20,"h":100})"));
  // A field without a place on a page is left out of the list, and setting it fails as if it did
  // not exist.
  EXPECT_EQ(field_named(fields, "ghost"), nullptr);
}

TEST(FormCommands, SettingValuesWritesValuesAndAppearancesThatOtherReadersShow) {
  const auto files = write_form_files("forms-set");
  const fs::path saved = files.dir / "filled.pdf";
  // The order matters: the two refused values run between radio and combo, so that the revisions
  // of those two can be compared, and list, render and save come after all changes.
  const auto run = run_driver({request("open", "pdf_open", {{"path", files.plain.string()}}),
                               set("name", Ids::name, {{"value", "Grüße"}}),
                               set("news", Ids::news, {{"checked", true}}),
                               set("radio", Ids::choice, {{"value", "B"}}),
                               set("combo-bad", Ids::color, {{"value", "z"}}),
                               set("radio-bad", Ids::choice, {{"value", "C"}}),
                               set("combo", Ids::color, {{"value", "g"}}),
                               set("pin", Ids::pin, {{"value", "123456"}}),
                               set("langs", Ids::langs, {{"values", {"fr", "en", "xx"}}}),
                               set("ghost", Ids::ghost, {{"value", "x"}}),
                               request("not-id", "pdf_forms_set",
                                       {{"doc", 1}, {"field", "abc"}, {"input", DriverJson::object()}}),
                               request("bad-input", "pdf_forms_set",
                                       {{"doc", 1}, {"field", "5 0"}, {"input", "text"}}),
                               list("list"),
                               render("render"),
                               request("save", "pdf_save_as", {{"doc", 1}, {"path", saved.string()}})},
                              {.bytes_dir = files.dir});
  for (const char* id : {"name", "news", "radio", "combo", "pin", "langs"}) {
    ASSERT_TRUE(run.reply(id).contains("ok")) << id << ": " << run.reply(id).dump();
  }
  EXPECT_EQ(run.reply("name")["ok"]["undoLabel"], "fill_form");
  // Neither "z" nor "C" is among the field's choices. The refusal leaves the field open to the
  // valid value sent later.
  EXPECT_EQ(run.error_code("combo-bad"), "INVALID_FIELD_VALUE");
  EXPECT_EQ(run.error_code("radio-bad"), "INVALID_FIELD_VALUE");
  EXPECT_EQ(run.error_code("ghost"), "FIELD_NOT_FOUND");
  // Text that is no object id is treated like an id without a field.
  EXPECT_EQ(run.error_code("not-id"), "FIELD_NOT_FOUND");
  // Input of the wrong type fails while the arguments are read, so the test looks for the type's
  // name in the reply and not for one of the form error codes.
  ASSERT_TRUE(run.reply("bad-input").contains("err"));
  EXPECT_TRUE(contains(run.reply("bad-input").dump(), "struct FieldInput")) << run.reply("bad-input").dump();
  // A refused value changes neither history nor revision.
  EXPECT_EQ(run.reply("combo")["ok"]["revision"].get<int>(), run.reply("radio")["ok"]["revision"].get<int>() + 1);

  const DriverJson& fields = run.reply("list")["ok"];
  EXPECT_EQ((*field_named(fields, "name"))["value"], "Grüße");
  EXPECT_EQ((*field_named(fields, "news"))["value"], "Yes");
  EXPECT_EQ((*field_named(fields, "choice"))["value"], "B");
  EXPECT_EQ((*field_named(fields, "color"))["value"], "g");
  // The field holds at most 4 characters, so "123456" is cut to "1234" and not refused.
  EXPECT_EQ((*field_named(fields, "pin"))["value"], "1234");
  // The unknown entry "xx" is dropped and the known ones are kept, unlike a single choice, where
  // an unknown value is an error.
  EXPECT_EQ((*field_named(fields, "langs"))["values"], DriverJson::parse(R"(["fr","en"])"));

  // Ink where the text field and the new tick are.
  const auto image = parse_rgba_reply(read_file_bytes(files.dir / "render.bin"));
  ASSERT_TRUE(image);
  // The area lies just inside the name field, whose widget covers x 72 to 372 and y 68 to 92, so
  // ink at its outer edge does not count.
  EXPECT_TRUE(has_ink(*image, 74, 70, 370, 90));
  EXPECT_TRUE(has_ink(*image, 100, 294, 118, 312));

  EXPECT_EQ(run_qpdf_tool("--check " + saved.string()).exit_code, 0);
  // The value must read back as proper Unicode text, umlaut and sharp s included, and not as the
  // bytes of some other encoding.
  EXPECT_TRUE(contains(run_qpdf_tool("--json " + saved.string()).output, "Grüße"));
  QPDF qpdf;
  qpdf.processFile(saved.string().c_str());
  const std::string appearance = normal_appearance_data(qpdf, Ids::name);
  EXPECT_TRUE(appearance.starts_with("/Tx BMC")) << appearance;
  // The mark tells an appearance made by the program from one that came with the file.
  EXPECT_TRUE(object(qpdf, Ids::name).getKey("/AP").getKey("/N").getDict().getKey("/QVAP").isBool());
  EXPECT_EQ(object(qpdf, Ids::news).getKey("/V").getName(), "/Yes");
  EXPECT_EQ(object(qpdf, Ids::news).getKey("/AS").getName(), "/Yes");
  // The file gave this box no on state, so both the state name and the drawing for it were added.
  EXPECT_TRUE(object(qpdf, Ids::news).getKey("/AP").getKey("/N").getKey("/Yes").isStream());
  EXPECT_EQ(object(qpdf, Ids::choice).getKey("/V").getName(), "/B");
  // The choice is stored on the group while each button has its own state. Both have to change
  // together, or viewers would show two buttons on, or none.
  EXPECT_EQ(object(qpdf, Ids::choice_a).getKey("/AS").getName(), "/Off");
  EXPECT_EQ(object(qpdf, Ids::choice_b).getKey("/AS").getName(), "/B");
  // /I lists positions in the options, two of them here, matching the two values that were kept.
  EXPECT_EQ(object(qpdf, Ids::langs).getKey("/I").unparse(), "[ 0 2 ]");
}

TEST(FormCommands, ACheckBoxWhoseBoxesCarryDifferentStatesTicksTheBoxNamedAndOnlyThat) {
  using Status = FilingStatusIds;
  const fs::path dir = fresh_test_dir("forms-filing-status");
  const fs::path form = write_fixture(dir / "status.pdf", make_filing_status_pdf());
  const fs::path saved = dir / "head.pdf";
  // Render and save run while the third box is ticked; the later steps tick without a name, clear,
  // and then undo both. The refused requests between them must leave no trace in the history.
  const auto run = run_driver({request("open", "pdf_open", {{"path", form.string()}}),
                               set("married", Status::field, {{"checked", true}, {"value", "MJ"}}),
                               list("after-married"),
                               set("head", Status::field, {{"checked", true}, {"value", "HoH"}}),
                               list("after-head"),
                               set("unknown", Status::field, {{"checked", true}, {"value", "QW"}}),
                               set("off", Status::field, {{"checked", true}, {"value", "Off"}}),
                               render("render"),
                               request("save", "pdf_save_as", {{"doc", 1}, {"path", saved.string()}}),
                               set("unnamed", Status::field, {{"checked", true}}),
                               list("after-unnamed"),
                               set("clear", Status::field, {{"checked", false}, {"value", "MJ"}}),
                               list("cleared"),
                               request("undo1", "pdf_undo", {{"doc", 1}}),
                               request("undo2", "pdf_undo", {{"doc", 1}}),
                               list("after-undo")},
                              {.bytes_dir = dir});
  for (const char* id : {"married", "head", "unnamed", "clear", "undo2"}) {
    ASSERT_TRUE(run.reply(id).contains("ok")) << id << ": " << run.reply(id).dump();
  }
  EXPECT_EQ(run.error_code("unknown"), "INVALID_FIELD_VALUE");
  // Off is the name of the unticked state, so it cannot name a box to tick.
  EXPECT_EQ(run.error_code("off"), "INVALID_FIELD_VALUE");

  // The value and which box is on, as the window reads them.
  auto shown = [&](const char* id) {
    const DriverJson& field = run.reply(id)["ok"].at(0);
    std::string boxes;
    for (const auto& widget : field["widgets"]) boxes += widget["checked"].get<bool>() ? '1' : '0';
    return field["value"].get<std::string>() + " " + boxes;
  };
  EXPECT_EQ(shown("after-married"), "MJ 010");
  // Ticking another box also clears the one that was on before.
  EXPECT_EQ(shown("after-head"), "HoH 001");
  // Without a name the first box is ticked, which here moves the tick away from the third.
  EXPECT_EQ(shown("after-unnamed"), "S 100");
  // Clearing ignores the name sent with it: "MJ" is not the box that is on, and still the whole
  // field goes to Off.
  EXPECT_EQ(shown("cleared"), "Off 000");
  // Two undo steps take back the clearing and the unnamed tick, which leads straight to the state
  // after "head".
  EXPECT_EQ(run.reply("after-undo")["ok"], run.reply("after-head")["ok"]);

  // Only the head-of-household box is filled on the page.
  const auto image = parse_rgba_reply(read_file_bytes(dir / "render.bin"));
  ASSERT_TRUE(image);
  // The three areas are 12 points square and 30 points apart, one inside each box from top to
  // bottom.
  EXPECT_FALSE(has_ink(*image, 75, 77, 87, 89));
  EXPECT_FALSE(has_ink(*image, 75, 107, 87, 119));
  EXPECT_TRUE(has_ink(*image, 75, 137, 87, 149));

  EXPECT_EQ(run_qpdf_tool("--check " + saved.string()).exit_code, 0);
  QPDF qpdf;
  qpdf.processFile(saved.string().c_str());
  // The value is on the field, and the widgets' states agree with it: the ticked box carries its
  // own name and the others /Off.
  EXPECT_EQ(object(qpdf, Status::field).getKey("/V").getName(), "/HoH");
  EXPECT_EQ(object(qpdf, Status::single).getKey("/AS").getName(), "/Off");
  EXPECT_EQ(object(qpdf, Status::married).getKey("/AS").getName(), "/Off");
  EXPECT_EQ(object(qpdf, Status::head).getKey("/AS").getName(), "/HoH");
}

TEST(FormCommands, ResetRestoresDefaultsAndUndoRestoresEachStep) {
  const auto files = write_form_files("forms-reset");
  // Three changes and the reset make four steps in the history, which is why four undo requests
  // follow.
  const auto run = run_driver({request("open", "pdf_open", {{"path", files.plain.string()}}),
                               list("before"),
                               set("name", Ids::name, {{"value", "Someone"}}),
                               set("agree", Ids::agree, {{"checked", true}}),
                               set("radio", Ids::choice, {{"value", "B"}}),
                               list("filled"),
                               request("reset", "pdf_forms_reset", {{"doc", 1}}),
                               list("reset-list"),
                               request("undo1", "pdf_undo", {{"doc", 1}}),
                               list("after-undo1"),
                               request("undo2", "pdf_undo", {{"doc", 1}}),
                               request("undo3", "pdf_undo", {{"doc", 1}}),
                               request("undo4", "pdf_undo", {{"doc", 1}}),
                               list("after-undo-all")});
  ASSERT_TRUE(run.reply("reset").contains("ok")) << run.reply("reset").dump();
  EXPECT_EQ(run.reply("reset")["ok"]["undoLabel"], "reset_form");
  const DriverJson& reset = run.reply("reset-list")["ok"];
  // Reset goes to the field's default, not to the state in which the file was opened: this field
  // started out empty.
  EXPECT_EQ((*field_named(reset, "name"))["value"], "Default");
  EXPECT_EQ((*field_named(reset, "agree"))["value"], "Off");
  EXPECT_EQ((*field_named(reset, "choice"))["value"], "A");
  EXPECT_EQ((*field_named(reset, "color"))["value"], "r");
  EXPECT_EQ((*field_named(reset, "news"))["value"], "Off");
  // The reset touches several fields but is one step: a single undo brings back all three changes.
  EXPECT_EQ(run.reply("after-undo1")["ok"], run.reply("filled")["ok"]);
  EXPECT_EQ(run.reply("after-undo-all")["ok"], run.reply("before")["ok"]);
  // The fourth undo reaches the opened state, so nothing is left to undo.
  EXPECT_FALSE(run.reply("undo4")["ok"]["canUndo"]);
}

TEST(FormCommands, FlatteningDrawsValuesIntoPagesAndASecondFlatteningKeepsTheFirst) {
  const auto files = write_form_files("forms-flatten");
  const fs::path fields_only = files.dir / "fields.pdf";
  const fs::path everything = files.dir / "all.pdf";
  // The first flattening takes the fields alone, the second the remaining annotations. Saving
  // after each one keeps both stages for comparison, and a third attempt has nothing left to do.
  const auto run = run_driver({request("open", "pdf_open", {{"path", files.plain.string()}}),
                               set("name", Ids::name, {{"value", "Grüße"}}),
                               request("flat", "pdf_forms_flatten", {{"doc", 1}, {"annotations", false}}),
                               list("list"),
                               request("save1", "pdf_save_as", {{"doc", 1}, {"path", fields_only.string()}}),
                               request("flat-all", "pdf_forms_flatten", {{"doc", 1}, {"annotations", true}}),
                               render("render"),
                               request("save2", "pdf_save_as", {{"doc", 1}, {"path", everything.string()}}),
                               request("nothing", "pdf_forms_flatten", {{"doc", 1}, {"annotations", true}})},
                              {.bytes_dir = files.dir});
  ASSERT_TRUE(run.reply("flat").contains("ok")) << run.reply("flat").dump();
  EXPECT_EQ(run.reply("flat")["ok"]["undoLabel"], "flatten_form");
  // Once the fields are flattened the list is empty, and asking for it is still no error.
  EXPECT_EQ(run.reply("list")["ok"], DriverJson::array());
  ASSERT_TRUE(run.reply("flat-all").contains("ok")) << run.reply("flat-all").dump();
  EXPECT_EQ(run.reply("flat-all")["ok"]["undoLabel"], "flatten_all");
  EXPECT_EQ(run.error_code("nothing"), "NOTHING_TO_FLATTEN");

  for (const fs::path& file : {fields_only, everything}) {
    EXPECT_EQ(run_qpdf_tool("--check " + file.string()).exit_code, 0) << file;
    // The value has to be real text in the page, found by another program, and must survive the
    // second flattening too.
    EXPECT_TRUE(contains(run_tool("pdftotext " + shell_quote(file) + " -").output, "Grüße")) << file;
  }
  QPDF first;
  first.processFile(fields_only.string().c_str());
  // With the fields drawn into the page the form itself goes, so other readers offer nothing to
  // fill in.
  EXPECT_FALSE(first.getRoot().hasKey("/AcroForm"));
  QPDFObjectHandle first_page = first.getAllPages()[0];
  // Only the square stays an annotation after flattening the fields.
  EXPECT_EQ(first_page.getKey("/Annots").getArrayNItems(), 1);

  QPDF second;
  second.processFile(everything.string().c_str());
  QPDFObjectHandle second_page = second.getAllPages()[0];
  // When the last annotation is flattened, the key is removed and no empty array stays behind.
  EXPECT_FALSE(second_page.hasKey("/Annots"));
  // The square's drawing is added beside the fields' drawings, none replaced.
  const auto xobjects = second_page.getKey("/Resources").getKey("/XObject").getKeys();
  // One more drawing than before: a reused name would have left the count unchanged and lost a
  // field's drawing.
  EXPECT_EQ(xobjects.size(), first_page.getKey("/Resources").getKey("/XObject").getKeys().size() + 1);
  // The square is drawn in blue.
  const auto image = parse_rgba_reply(read_file_bytes(files.dir / "render.bin"));
  ASSERT_TRUE(image);
  // Image rows count from the top, so the point at height 150 on the page, 792 points high, is in
  // row 642.
  const auto pixel = image->at(450, 792 - 150);
  EXPECT_LT(pixel[0], 60);
  EXPECT_GT(pixel[2], 200);
}

TEST(FormCommands, FlatteningDrawsTheValuesOfFieldsThatShowNoAppearanceOfThem) {
  struct Case {
    bool need_appearances;
    // The stale field's value when the form asks for new appearances, else
    // the file's own appearance of it.
    std::string stale_shown, stale_hidden;
  };
  // /NeedAppearances asks the program to draw the values anew. When it is true the stale drawing
  // gives way to the value; when it is false the file's own drawing is kept, even though it shows
  // something else.
  for (const Case& c : {Case{true, "Stalevalue", "Ownlook"}, Case{false, "Ownlook", "Stalevalue"}}) {
    SCOPED_TRACE(c.need_appearances ? "/NeedAppearances true" : "/NeedAppearances false");
    const fs::path dir = fresh_test_dir(c.need_appearances ? "forms-flatten-needed" : "forms-flatten-unshown");
    const fs::path form = write_fixture(dir / "form.pdf", make_unshown_values_pdf(c.need_appearances));
    const fs::path flat = dir / "flat.pdf";
    const auto run = run_driver({request("open", "pdf_open", {{"path", form.string()}}),
                                 request("flat", "pdf_forms_flatten", {{"doc", 1}, {"annotations", false}}),
                                 request("save", "pdf_save_as", {{"doc", 1}, {"path", flat.string()}})});
    // The message also prints the flattening's reply, as that is where the cause of a failed save
    // may lie.
    ASSERT_TRUE(run.reply("save").contains("ok")) << run.reply("flat").dump() << run.reply("save").dump();
    EXPECT_EQ(run_qpdf_tool("--check " + flat.string()).exit_code, 0);

    const std::string text = run_tool("pdftotext " + shell_quote(flat) + " -").output;
    // The first three fields lack a drawing of their value and must be drawn with either setting;
    // only the stale field depends on it.
    for (const std::string& word : {std::string("Bareword"), std::string("Combolabel"), std::string("Listentry"),
                                    c.stale_shown}) {
      EXPECT_TRUE(contains(text, word)) << word << " missing from: " << text;
    }
    // Checks that one text replaced the other and that they were not drawn on top of each other.
    EXPECT_FALSE(contains(text, c.stale_hidden)) << text;

    // poppler draws the ticked boxes, with and without states of their own,
    // and leaves the unticked one blank.
    ASSERT_EQ(run_tool("pdftoppm -r 72 -png -singlefile " + shell_quote(flat) + " " + shell_quote(dir / "flat")).exit_code,
              0);
    // At 72 dots per inch a pixel is one point, as in the program's own renders, so has_ink takes
    // the same kind of coordinates.
    const auto image = decode_png(read_file_bytes(dir / "flat.png"));
    ASSERT_TRUE(image);
    EXPECT_TRUE(has_ink(*image, 72, 274, 90, 292)) << "ticked";
    EXPECT_TRUE(has_ink(*image, 100, 274, 118, 292)) << "stateless";
    // The blank box shows that the two checks above find the tick itself and not just a box that
    // is always drawn.
    EXPECT_FALSE(has_ink(*image, 130, 274, 148, 292)) << "unticked";
  }
}

TEST(FormCommands, TheEncryptedCopyStaysEncryptedWithTheSamePasswords) {
  const auto files = write_form_files("forms-encrypted");
  const fs::path saved = files.dir / "filled-aes.pdf";
  const fs::path flat = files.dir / "flat-aes.pdf";
  // The fixture's constants do not hold in this copy, so the field is looked up by name first.
  const int name = field_number(files.encrypted, "user", "name");
  // Opens with the user password alone. The second value is set after the reset, so it is the one
  // that both saved files hold.
  const auto run = run_driver(
      {request("open", "pdf_open", {{"path", files.encrypted.string()}, {"password", "user"}}),
       set("name", name, {{"value", "Grüße"}}),
       request("reset", "pdf_forms_reset", {{"doc", 1}}),
       set("name2", name, {{"value", "Secret value"}}),
       request("save", "pdf_save_as", {{"doc", 1}, {"path", saved.string()}}),
       request("flat", "pdf_forms_flatten", {{"doc", 1}, {"annotations", true}}),
       request("save2", "pdf_save_as", {{"doc", 1}, {"path", flat.string()}})});
  for (const char* id : {"name", "reset", "name2", "flat"}) {
    ASSERT_TRUE(run.reply(id).contains("ok")) << id << ": " << run.reply(id).dump();
  }
  // Flattening rewrites pages and removes the form, yet the document still has to count as
  // encrypted.
  EXPECT_TRUE(run.reply("flat")["ok"]["encrypted"]);
  for (const fs::path& file : {saved, flat}) {
    // Each password is tried on its own, the user password here and the owner password next, to
    // show that both still work after saving.
    EXPECT_EQ(run_qpdf_tool("--check --password=user " + file.string()).exit_code, 0) << file;
    EXPECT_TRUE(contains(run_qpdf_tool("--show-encryption --password=owner " + file.string()).output, "AESv3"));
    // Without a password another reader must fail; a zero exit code would mean that the text can
    // be read by anyone.
    EXPECT_NE(run_tool("pdftotext " + shell_quote(file) + " -").exit_code, 0) << "opens without its password";
  }
  // The text drawn by flattening is new page content, and this shows that it was encrypted with
  // the right key and can be decrypted again.
  EXPECT_TRUE(contains(run_tool("pdftotext -upw user " + shell_quote(flat) + " -").output, "Secret value"));
}

TEST(FormCommands, ADocumentWithoutAFormListsNoFieldsPlainOrEncrypted) {
  const fs::path dir = fresh_test_dir("forms-none");
  const std::string pdf = make_lettered_pdf(3);
  const fs::path plain = write_fixture(dir / "letters.pdf", pdf);
  const fs::path encrypted = write_fixture(dir / "letters-aes.pdf", encrypt_pdf(pdf, "user", "owner", 6));
  // Documents are numbered in the order they are opened, so 1 is the plain file, 2 the encrypted
  // one, and 3 does not exist.
  const auto run = run_driver({request("open", "pdf_open", {{"path", plain.string()}}),
                               request("open-aes", "pdf_open", {{"path", encrypted.string()}, {"password", "user"}}),
                               list("plain", 1), list("aes", 2), list("gone", 3)});
  // Compares the whole reply: a document without a form succeeds with an empty list, while an
  // unknown document is an error.
  EXPECT_EQ(run.reply("plain"), DriverJson::parse(R"({"id":"plain","ok":[]})"));
  EXPECT_EQ(run.reply("aes"), DriverJson::parse(R"({"id":"aes","ok":[]})"));
  EXPECT_EQ(run.reply("gone")["err"]["code"], "DOCUMENT_NOT_FOUND");
}
