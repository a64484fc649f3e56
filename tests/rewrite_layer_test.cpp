// The object-level round trip: load, change, save. What every later editor
// relies on: object numbers survive, what became unreachable is gone from
// the bytes, encryption comes back as it was loaded, and nothing of qpdf's
// leaks to stderr or escapes as an exception.

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

#include <qpdf/QPDFWriter.hh>

#include "pdf/objects/stream_data.h"
#include "pdf/rewrite/object_document.h"
#include "pdf/rewrite/object_writer.h"
#include "support/fixtures.h"
#include "support/object_documents.h"
#include "support/pdf_assembler.h"

namespace {

// An object as text with every reference written with generation 0, since
// the writer gives every object generation 0.
std::string comparable(QPDFObjectHandle object) {
  // The pattern is compiled once and reused by later calls. It turns "7 2 R" into "7 0 R" and
  // keeps the object number, so a changed number still shows as a difference.
  static const std::regex reference(R"((\d+) \d+ R)");
  std::string text;
  if (object.isStream()) {
    // The key is removed from a copy, because the handle's own dictionary belongs to the document
    // and must stay as it is. The length is left out since the stream data is compared directly.
    QPDFObjectHandle dict = object.getDict().unsafeShallowCopy();
    dict.removeKey("/Length");
    // The data is taken with its filters still applied. A stream that was recompressed on saving
    // would therefore count as changed even if it decodes to the same content.
    auto raw = object.getRawStreamData();
    text = dict.unparse() + " stream " + std::string(reinterpret_cast<const char*>(raw->getBuffer()), raw->getSize());
  } else {
    text = object.unparse();
  }
  return std::regex_replace(text, reference, "$1 0 R");
}

// These streams hold the file's structure rather than its content, and a save may drop or rebuild
// them, so comparisons by number pass over them.
bool is_container_stream(QPDFObjectHandle object) {
  return object.isStream() &&
         (object.getDict().getKey("/Type").isNameAndEquals("/XRef") ||
          object.getDict().getKey("/Type").isNameAndEquals("/ObjStm"));
}

// The file's bytes and every object's content with streams decoded: what a
// search of an expanded copy of the file sees.
std::string expanded(const SharedBytes& bytes, const std::optional<std::string>& password) {
  // The raw bytes come first because text can remain in parts of the file that no current object
  // covers, such as content replaced by an appended update.
  std::string all = bytes_text(bytes);
  auto document = load_for_edit(bytes, password);
  // A file that doesn't load yields its raw bytes alone, with no failure reported here. A caller
  // that relies on text being absent has to check separately that the file loads.
  if (!document) return all;
  for (QPDFObjectHandle& object : document->qpdf().getAllObjects()) {
    all += object.isStream() ? object.getDict().unparse() : object.unparse();
    if (object.isStream()) {
      // Decoding exposes text hidden by compression. An object stream is decoded too, so the text
      // of its members becomes searchable.
      const Bytes data = decoded_stream_content(object);
      all += std::string(data.begin(), data.end());
    }
  }
  return all;
}

// Gives 0 for a document without objects. The tests use it to show that an added object gets a
// number above the existing ones, and that a renumbered file has no high numbers left.
int highest_number(QPDF& qpdf) {
  int highest = 0;
  for (auto& object : qpdf.getAllObjects()) highest = std::max(highest, object.getObjectID());
  return highest;
}

// Equality covers every field, the file key and the /O and /U strings included. A save that
// encrypted afresh with the same passwords but another key would not compare equal.
struct EncryptionSummary {
  bool encrypted = false;
  int R = 0, P = 0, V = 0;
  QPDF::encryption_method_e stream = QPDF::e_none, string = QPDF::e_none;
  std::string key, O, U;
  bool operator==(const EncryptionSummary&) const = default;
};

EncryptionSummary encryption_of(QPDF& qpdf) {
  EncryptionSummary summary;
  // The call also reports a method for embedded files. It is received here only to complete the
  // argument list and isn't part of the summary.
  QPDF::encryption_method_e file = QPDF::e_none;
  summary.encrypted = qpdf.isEncrypted(summary.R, summary.P, summary.V, summary.stream, summary.string, file);
  if (summary.encrypted) {
    summary.key = qpdf.getEncryptionKey();
    // The trailer has an encryption dictionary to read only when the file is encrypted. Otherwise
    // the strings stay empty, so two unencrypted files compare equal.
    QPDFObjectHandle encrypt = qpdf.getTrailer().getKey("/Encrypt");
    summary.O = encrypt.getKey("/O").getStringValue();
    summary.U = encrypt.getKey("/U").getStringValue();
  }
  return summary;
}

struct RoundTripCase {
  std::string name;
  std::string pdf;
  std::optional<std::string> password;
  // Numbers of objects the input holds that nothing reachable uses.
  std::set<int> unreachable;
  // Text that only those objects hold.
  std::vector<std::string> removed_texts;
};

// An assembled object lists its number, generation and dictionary, then optional stream data and
// the number of the object stream that holds it. In the first case object 7 has generation 2, and
// the numbers 3, 4, 6, 8 and 10 are unused.
std::vector<RoundTripCase> round_trip_cases() {
  std::vector<RoundTripCase> cases;

  // Gaps in the numbering, a generation above 0, an orphaned stream.
  cases.push_back(
      {"table with gaps and generations",
       assemble_pdf({{1, 0, "<< /Type /Catalog /Pages 2 0 R >>"},
                     {2, 0, "<< /Type /Pages /Kids [5 0 R] /Count 1 >>"},
                     {5, 0,
                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Font << /F1 9 0 R >> >> "
                      "/Contents 7 2 R >>"},
                     {7, 2, "<< >>", "BT /F1 12 Tf 10 10 Td (Hello) Tj ET"},
                     {9, 0, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
                     {11, 0, "<< >>", "ORPHANED-STREAM-TEXT"}}),
       std::nullopt,
       {11},
       {"ORPHANED-STREAM-TEXT"}});

  // An update that replaces the page (dropping its annotation) and frees
  // the old content stream.
  const std::string base = assemble_pdf(
      {{1, 0, "<< /Type /Catalog /Pages 2 0 R >>"},
       {2, 0, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
       {3, 0, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Annots [6 0 R] >>"},
       {4, 0, "<< >>", "SUPERSEDED-CONTENT"},
       {5, 0, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"},
       {6, 0, "<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] /Contents (REMOVED-NOTE) >>"}});
  // Object 4 is freed by the update, so the input no longer holds it and it isn't listed as
  // unreachable, but its text is still in the earlier bytes and must go. Object 5, unused in the
  // base, becomes reachable through the new page's resources and must stay.
  cases.push_back({"incremental update with superseded and freed objects",
                   append_update(base,
                                 {{3, 0,
                                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 7 0 R "
                                   "/Resources << /Font << /F1 5 0 R >> >> >>"},
                                  {7, 0, "<< >>", "BT /F1 12 Tf (New) Tj ET"}},
                                 {{4, 0}}),
                   std::nullopt,
                   {6},
                   {"SUPERSEDED-CONTENT", "REMOVED-NOTE"}});

  // Object streams numbered below and above their members, not in the
  // layout qpdf writes, with a cross-reference stream; the orphan hides in a
  // compressed object stream, where a plain byte search cannot see it. The
  // object streams themselves become unreachable and are nulled: their
  // members must come through all the same.
  AssembleOptions xref_stream;
  xref_stream.xref_stream = true;
  // Stream 20 holds objects 1, 2 and 6, and stream 12 holds 3 and 5, so both mix objects in use
  // with an orphan. Object 4 is itself a stream and can't be stored inside an object stream.
  const std::string foreign = assemble_pdf(
      {{1, 0, "<< /Type /Catalog /Pages 2 0 R >>", std::nullopt, 20},
       {2, 0, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", std::nullopt, 20},
       {3, 0, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R >>", std::nullopt, 12},
       {4, 0, "<< >>", "0 0 1 rg 10 10 50 50 re f"},
       {5, 0, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>", std::nullopt, 12},
       {6, 0, "<< /Note (OBJECT-STREAM-ORPHAN) >>", std::nullopt, 20}},
      xref_stream);
  cases.push_back({"object streams in a foreign layout", foreign, std::nullopt, {5, 6}, {"OBJECT-STREAM-ORPHAN"}});

  // qpdf's own object-stream layout.
  {
    QPDF source;
    // The reader works on this memory instead of a copy and fetches objects when needed, so
    // foreign has to outlive the write below.
    source.processMemoryFile("fixture", foreign.data(), foreign.size());
    QPDFWriter writer(source);
    writer.setOutputMemory();
    writer.setObjectStreamMode(qpdf_o_generate);
    writer.write();
    // The buffer is available only after write() has finished. QPDFWriter writes just what the
    // trailer reaches, so the orphans 5 and 6 are already gone and this case expects nothing to be
    // removed.
    auto buffer = writer.getBufferSharedPointer();
    cases.push_back({"object streams in qpdf's layout",
                     std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize()),
                     std::nullopt,
                     {},
                     {}});
  }

  // The three encrypted cases differ in the revision passed last. They are opened with the user
  // password, which isn't the owner password, and have to be saved without the owner password
  // being supplied.
  cases.push_back({"RC4 128 (revision 3)", encrypt_pdf(make_lettered_pdf(2), "user", "owner", 3), "user", {}, {}});
  cases.push_back({"AES-128 (revision 4)", encrypt_pdf(make_lettered_pdf(2), "user", "owner", 4), "user", {}, {}});
  cases.push_back({"AES-256 (revision 6)", encrypt_pdf(make_lettered_pdf(2), "user", "owner", 6), "user", {}, {}});
  return cases;
}

// Every object of before that is still in use has the same content under
// the same number in after.
void expect_same_objects(QPDF& before, QPDF& after, const std::set<int>& unreachable) {
  // The walk goes over the objects of before, so objects that exist only in after, such as an
  // added probe, aren't reported.
  for (QPDFObjectHandle& object : before.getAllObjects()) {
    const int number = object.getObjectID();
    if (object.isNull() || unreachable.contains(number) || is_container_stream(object)) continue;
    // The encryption dictionary is recognised by its type or by being the object the trailer
    // names. Without encryption the trailer's key is a direct null with id 0 0, which matches no
    // numbered object.
    if (object.isDictionaryOfType("/Encrypt") || object.getObjGen() == before.getTrailer().getKey("/Encrypt").getObjGen()) {
      continue;
    }
    EXPECT_EQ(comparable(object), comparable(after.getObject(number, 0))) << "object " << number;
  }
}

}  // namespace

// The same input is loaded twice: one copy stays untouched as the reference, the other is edited
// and saved. The result is then saved once more to show that the first save left nothing that a
// second one would move.
TEST(RewriteLayer, RoundTripKeepsNumbersRemovesUnreachableAndKeepsEncryption) {
  for (const RoundTripCase& test : round_trip_cases()) {
    SCOPED_TRACE(test.name);
    const SharedBytes input = shared_bytes(test.pdf);
    auto original = load_for_edit(input, test.password);
    ASSERT_TRUE(original) << original.error().message;
    const std::string expanded_input = expanded(input, test.password);
    // Each text has to be findable in the input first. Otherwise its absence from the output would
    // prove nothing.
    for (const std::string& text : test.removed_texts) ASSERT_NE(expanded_input.find(text), std::string::npos);

    auto document = load_for_rewrite(input, test.password);
    ASSERT_TRUE(document) << document.error().message;
    // Taken before the probe is added, so it describes the input alone. For the first case it is
    // 11, which makes the probe text PROBE-11.
    const int highest = highest_number(document->qpdf());
    const std::string probe_text = "PROBE-" + std::to_string(highest);
    QPDFObjectHandle probe = new_stream(document->qpdf(), std::span(reinterpret_cast<const uint8_t*>(probe_text.data()),
                                                                    probe_text.size()));
    // Hanging the probe on the catalog makes it reachable. Without this reference the save would
    // treat it as unused and drop it.
    document->qpdf().getRoot().replaceKey("/QvProbe", probe);
    const int probe_number = probe.getObjectID();
    EXPECT_GT(probe_number, highest);

    auto saved = save_after_rewrite(*document);
    ASSERT_TRUE(saved) << saved.error().message;

    auto reread = load_for_edit(*saved, test.password);
    ASSERT_TRUE(reread) << reread.error().message;
    expect_same_objects(original->qpdf(), reread->qpdf(), test.unreachable);
    const Bytes probe_data = decoded_stream_content(reread->qpdf().getRoot().getKey("/QvProbe"));
    // The gaps in these inputs are small, so the new object also has to keep the number it
    // received during the edit.
    EXPECT_EQ(reread->qpdf().getRoot().getKey("/QvProbe").getObjectID(), probe_number);
    EXPECT_EQ(std::string(probe_data.begin(), probe_data.end()), probe_text);

    const std::string expanded_output = expanded(*saved, test.password);
    for (const std::string& text : test.removed_texts) {
      EXPECT_EQ(expanded_output.find(text), std::string::npos) << text << " is still in the output";
    }
    // A number missing from the file and an object written as null both read back as null, so
    // either way of removing the object passes.
    for (int number : test.unreachable) EXPECT_TRUE(reread->qpdf().getObject(number, 0).isNull()) << number;

    EXPECT_EQ(encryption_of(reread->qpdf()), encryption_of(original->qpdf()));

    // A second save changes no number either.
    auto again = load_for_rewrite(*saved, test.password);
    ASSERT_TRUE(again);
    auto saved_again = save_after_rewrite(*again);
    ASSERT_TRUE(saved_again) << saved_again.error().message;
    auto reread_again = load_for_edit(*saved_again, test.password);
    ASSERT_TRUE(reread_again);
    // The set is empty because the first save has already removed the orphans. Any that remain as
    // nulls are skipped by the comparison.
    expect_same_objects(reread->qpdf(), reread_again->qpdf(), {});
  }
}

// The two loaders use different error codes but have to carry the same message for the same input.
// The message must also say more than the code itself.
TEST(RewriteLayer, UnreadableFilesAndWrongPasswordsAreErrorsWithTheReadersText) {
  const std::string locked = encrypt_pdf(make_lettered_pdf(1), "user", "owner", 6);
  const std::string whole = make_lettered_pdf(3);
  struct Case {
    std::string name, pdf;
    std::optional<std::string> password;
  } cases[] = {
      {"not a PDF", "hello, world", std::nullopt},
      {"empty", "", std::nullopt},
      {"header only", "%PDF-1.7\n", std::nullopt},
      {"no password for a protected file", locked, std::nullopt},
      {"wrong password", locked, "nope"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto rewrite = load_for_rewrite(shared_bytes(c.pdf), c.password);
    ASSERT_FALSE(rewrite);
    EXPECT_EQ(rewrite.error().code, "PDF_REWRITE_FAILED");
    EXPECT_FALSE(rewrite.error().message.empty());
    EXPECT_NE(rewrite.error().message, "PDF_REWRITE_FAILED");
    auto edit = load_for_edit(shared_bytes(c.pdf), c.password);
    ASSERT_FALSE(edit);
    EXPECT_EQ(edit.error().code, "PDF_PARSE_FAILED");
    EXPECT_EQ(edit.error().message, rewrite.error().message);
  }
  // Both passwords open the protected file.
  EXPECT_TRUE(load_for_rewrite(shared_bytes(locked), "user"));
  // The file is locked with two different passwords, and the owner password has to work for a
  // rewrite just as the user password does.
  EXPECT_TRUE(load_for_rewrite(shared_bytes(locked), "owner"));
}

TEST(RewriteLayer, DamagedFilesAreRepairedWithoutAWordOnStdoutOrStderr) {
  // The cross-reference offset points into the middle of the file and the
  // objects' own offsets are off: the reader rebuilds the table, warning.
  std::string damaged = make_lettered_pdf(3);
  // "startxref" and its line break are 10 characters, so this overwrites the first three
  // characters of the last stored offset.
  damaged.replace(damaged.rfind("startxref\n") + 10, 3, "999");
  // Three extra spaces move everything from this object onwards by three bytes, while the offsets
  // in the table keep their old values.
  damaged.insert(damaged.find("3 0 obj"), "   ");

  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  auto document = load_for_rewrite(shared_bytes(damaged), std::nullopt);
  // A failed load is turned into an error result instead of being asserted at once. The captures
  // have to end before any assertion can leave the test, and the save must run while they are
  // still active.
  auto saved = document ? save_after_rewrite(*document) : Result<SharedBytes>(fail(command_error("NOT_LOADED")));
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "");
  ASSERT_TRUE(saved) << saved.error().message;
  auto reread = load_for_edit(*saved, std::nullopt);
  ASSERT_TRUE(reread);
  EXPECT_EQ(reread->qpdf().getAllPages().size(), 3u);
}

// The edit only cuts references and deletes no object itself. Removing the image and the note from
// the bytes is left entirely to the save, which has to find out that nothing leads to them any
// more.
TEST(RewriteLayer, AStreamTheEditDetachesLeavesTheFileAndEveryOtherNumberStays) {
  // Object streams with a cross-reference stream; the page shows an image
  // and carries an annotation, both of which the edit takes away.
  AssembleOptions options;
  options.xref_stream = true;
  // Objects 1, 2, 3, 6 and 7 share object stream 8. The note is therefore stored next to objects
  // that stay, and that stream can't be carried over unchanged without keeping the note.
  const std::string pdf = assemble_pdf(
      {{1, 0, "<< /Type /Catalog /Pages 2 0 R >>", std::nullopt, 8},
       {2, 0, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", std::nullopt, 8},
       {3, 0,
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R "
        "/Resources << /XObject << /Im1 5 0 R >> >> /Annots [6 0 R] >>",
        std::nullopt, 8},
       {4, 0, "<< >>", "q 10 0 0 10 0 0 cm /Im1 Do Q"},
       {5, 0, "<< /Type /XObject /Subtype /Image /Width 4 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 >>",
        "SECRET-PIXELS"},
       {6, 0, "<< /Type /Annot /Subtype /Text /Rect [0 0 5 5] /Contents (SECRET-NOTE) >>", std::nullopt, 8},
       {7, 0, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", std::nullopt, 8}},
      options);
  auto document = load_for_rewrite(shared_bytes(pdf), std::nullopt);
  ASSERT_TRUE(document);
  QPDF& qpdf = document->qpdf();
  QPDFObjectHandle page = qpdf.getObject(3, 0);
  page.getKey("/Resources").removeKey("/XObject");
  page.removeKey("/Annots");
  // Nothing in the input refers to the font, so it would be dropped like the image. The new
  // reference makes it reachable, and it has to come through under its old number 7.
  qpdf.getRoot().replaceKey("/QvFont", qpdf.getObject(7, 0));
  auto saved = save_after_rewrite(*document);
  ASSERT_TRUE(saved) << saved.error().message;

  const std::string expanded_output = expanded(*saved, std::nullopt);
  EXPECT_EQ(expanded_output.find("SECRET-PIXELS"), std::string::npos);
  EXPECT_EQ(expanded_output.find("SECRET-NOTE"), std::string::npos);
  auto reread = load_for_edit(*saved, std::nullopt);
  ASSERT_TRUE(reread);
  QPDF& after = reread->qpdf();
  EXPECT_TRUE(after.getObject(5, 0).isNull());
  EXPECT_TRUE(after.getObject(6, 0).isNull());
  EXPECT_TRUE(after.getObject(2, 0).isDictionaryOfType("/Pages"));
  // The content stream isn't edited and still names /Im1. Reachability follows object references,
  // not names in page content, so the image goes while object 4 stays.
  EXPECT_EQ(after.getObject(3, 0).getKey("/Contents").getObjGen(), QPDFObjGen(4, 0));
  EXPECT_EQ(after.getRoot().getKey("/QvFont").getObjGen(), QPDFObjGen(7, 0));
  EXPECT_EQ(after.getRoot().getObjGen(), QPDFObjGen(1, 0));
}

TEST(RewriteLayer, StreamsPassThroughAsStoredAndNewOnesAreCompressedOnlyWhenSmaller) {
  const std::string metadata = "<?xpacket begin?><x:xmpmeta xmlns:x='adobe:ns:meta/'/><?xpacket end?>";
  // The three existing streams cover no filter, one filter and a chain of two. Object 4 repeats
  // itself and would compress well, yet it has to stay uncompressed because it was already in the
  // file.
  ObjectDocument document = load_objects(
      {{1, 0, "<< /Type /Catalog /Pages 2 0 R /Metadata 5 0 R >>"},
       {2, 0, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
       {3, 0, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents [4 0 R 6 0 R] >>"},
       {4, 0, "<< >>", "0 0 1 rg 0 0 50 50 re f 0 0 1 rg 0 0 50 50 re f 0 0 1 rg 0 0 50 50 re f"},
       {5, 0, "<< /Type /Metadata /Subtype /XML /Filter /FlateDecode >>", deflate_bytes(metadata)},
       {6, 0, "<< /Filter [/ASCIIHexDecode /FlateDecode] >>", "789c2b2e292d4b2d0600095c027d>"}});
  QPDF& qpdf = document.qpdf();
  std::map<int, std::string> stored;
  for (int number : {4, 5, 6}) {
    // The text is recorded before saving, because the document is moved into the save and can't be
    // used afterwards.
    stored[number] = comparable(qpdf.getObject(number, 0));
  }

  const std::string repetitive(4000, 'x');
  std::string noise;
  // The formula gives 13, 110, 207, 53 and so on. 251 is prime and there are only 64 steps, so no
  // byte value occurs twice and deflate finds nothing to shorten.
  for (int i = 0; i < 64; ++i) noise += static_cast<char>((i * 97 + 13) % 251);
  // The span only points into the string. Both strings are named variables that live to the end of
  // the test, so no span outlasts its data.
  auto span_of = [](const std::string& s) { return std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size()); };
  QPDFObjectHandle smaller = new_stream(qpdf, span_of(repetitive));
  QPDFObjectHandle larger = new_stream(qpdf, span_of(noise));
  qpdf.getRoot().replaceKey("/QvA", smaller);
  qpdf.getRoot().replaceKey("/QvB", larger);

  auto saved = save_after_edit(std::move(document));
  ASSERT_TRUE(saved) << saved.error().message;
  auto reread = load_for_edit(*saved, std::nullopt);
  ASSERT_TRUE(reread);
  QPDF& after = reread->qpdf();
  for (const auto& [number, text] : stored) EXPECT_EQ(comparable(after.getObject(number, 0)), text) << number;

  QPDFObjectHandle compressed = after.getRoot().getKey("/QvA");
  EXPECT_TRUE(compressed.getDict().getKey("/Filter").isNameAndEquals("/FlateDecode"));
  EXPECT_LT(compressed.getRawStreamData()->getSize(), repetitive.size());
  const Bytes inflated = decoded_stream_content(compressed);
  EXPECT_EQ(std::string(inflated.begin(), inflated.end()), repetitive);

  QPDFObjectHandle plain = after.getRoot().getKey("/QvB");
  // Compressed, the 64 distinct bytes would take more room than they do plain, so the stream is
  // stored without a filter and its raw bytes equal the input.
  EXPECT_FALSE(plain.getDict().hasKey("/Filter"));
  auto raw = plain.getRawStreamData();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(raw->getBuffer()), raw->getSize()), noise);
}

TEST(RewriteLayer, NumbersFarAboveTheObjectCountAreRenumberedInsteadOfFilledWithNulls) {
  // The document information sits under a high number; the edit adds one
  // more object, which takes the number after it. Filling every unused
  // number below would write a null object under each.
  const std::vector<AssembledObject> pages = {
      {1, 0, "<< /Type /Catalog /Pages 2 0 R >>", std::nullopt, 0},
      {2, 0, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", std::nullopt, 0},
      {3, 0, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>", std::nullopt, 0}};
  // The object stream number applies to the catalog and the pages only. The information object is
  // added after the loop and keeps the default.
  auto with_info = [&](int number, int object_stream) {
    std::vector<AssembledObject> objects = pages;
    for (auto& object : objects) object.object_stream = object_stream;
    objects.push_back({number, 0, "<< /Title (HIGH) >>"});
    return objects;
  };
  AssembleOptions table;
  table.trailer = "/Root 1 0 R /Info 100000 0 R";
  AssembleOptions streams = table;
  streams.xref_stream = true;
  AssembleOptions near = table;
  near.trailer = "/Root 1 0 R /Info 900 0 R";
  // In the first case numbers 1 to 3 are kept and 100000 becomes 4. In the last, 4 to 899 are
  // unused, which is 896 numbers and within the allowance of 1,024, so 900 stays.
  struct Case {
    std::string name;
    std::string pdf;
    int info_before, info_after;
  } cases[] = {
      {"a cross-reference table", assemble_pdf(with_info(100000, 0), table), 100000, 4},
      // The object stream takes number 4, so the information becomes 5.
      {"object streams and a cross-reference stream", assemble_pdf(with_info(100000, 4), streams), 100000, 5},
      {"unused numbers fewer than the allowance are kept", assemble_pdf(with_info(900, 0), near), 900, 900},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    auto document = load_for_rewrite(shared_bytes(test.pdf), std::nullopt);
    ASSERT_TRUE(document) << document.error().message;
    const std::string probe_text = "PROBE";
    QPDFObjectHandle probe = new_stream(
        document->qpdf(), std::span(reinterpret_cast<const uint8_t*>(probe_text.data()), probe_text.size()));
    document->qpdf().getRoot().replaceKey("/QvProbe", probe);
    // The id is noted before the save, since it is the key for looking up where the probe went.
    const QPDFObjGen probe_id = probe.getObjGen();
    EXPECT_GT(probe_id.getObj(), test.info_before);

    auto saved = save_after_rewrite(*document);
    ASSERT_TRUE(saved) << saved.error().message;
    // The map exists once the save has run. It leads from ids used during the edit to ids in the
    // written file, so a caller holding an old id has to pass it through written_id.
    const WrittenNumbers moved = *document->written_numbers();
    auto reread = load_for_edit(*saved, std::nullopt);
    ASSERT_TRUE(reread) << reread.error().message;
    QPDF& after = reread->qpdf();

    // The catalog now names the probe; the page tree is as it was.
    for (int number : {2, 3}) {
      EXPECT_EQ(comparable(after.getObject(number, 0)), comparable(document->qpdf().getObject(number, 0)));
    }
    EXPECT_TRUE(after.getObject(1, 0).isDictionaryOfType("/Catalog"));
    QPDFObjectHandle info = after.getTrailer().getKey("/Info");
    EXPECT_EQ(info.getObjectID(), test.info_after);
    EXPECT_EQ(info.getKey("/Title").getUTF8Value(), "HIGH");
    EXPECT_EQ(written_id(moved, QPDFObjGen(test.info_before, 0)).getObj(), test.info_after);
    EXPECT_EQ(written_id(moved, probe_id), after.getRoot().getKey("/QvProbe").getObjGen());
    if (test.info_after != test.info_before) {
      // A cross-reference table takes 20 bytes an entry, so filling up to 100,000 would need about
      // 2 MB for the table alone.
      EXPECT_LT((*saved)->size(), 4096u) << "unused numbers were written out";
      // The margin leaves room for the probe and for container streams that the writer may add
      // after the information object.
      EXPECT_LT(highest_number(after), test.info_after + 8);
    } else {
      // An empty map means that every object kept its number, and written_id then has to return
      // the id it was given.
      EXPECT_TRUE(moved.empty());
    }

    // A second save keeps every number: nothing is far apart any more.
    auto again = load_for_rewrite(*saved, std::nullopt);
    ASSERT_TRUE(again);
    auto saved_again = save_after_rewrite(*again);
    ASSERT_TRUE(saved_again) << saved_again.error().message;
    EXPECT_TRUE(again->written_numbers()->empty());
    auto reread_again = load_for_edit(*saved_again, std::nullopt);
    ASSERT_TRUE(reread_again);
    expect_same_objects(after, reread_again->qpdf(), {});
  }
}

// Numbers up to the returned limit are kept, and objects above it are packed directly behind it in
// ascending order. The loop at the end replays that move and checks it against the old numbers.
TEST(RewriteLayer, TheKeptRangeEndsWhereUnusedNumbersOutgrowTheObjectsAndNeverReusesAnOldNumber) {
  auto numbers = [](int from, int to) {
    std::vector<int> run;
    for (int n = from; n <= to; ++n) run.push_back(n);
    return run;
  };
  auto join = [](std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // The numbers are 1 and 1025, followed by gaps of 60, 59 and so on down to 1, ending at 2855.
  // That makes 62 objects and 2,793 unused numbers, above twice the allowance of 1,024.
  auto crowded = [] {
    std::vector<int> used = {1, 1025};
    for (int left = 60; left > 0; --left) used.push_back(used.back() + left);
    return used;
  };
  // {1, 2, 1027} leaves 3 to 1026 unused, exactly 1,024 numbers, and 1028 makes it one too many.
  // With 2,001 objects, 1,999 unused numbers are still accepted, so the allowance grows with the
  // object count. For {1, 1024, 1027, 1029, 1030} a limit of 1027 would move 1029 to 1028 and then
  // 1030 onto the old 1029, so all are kept.
  struct Case {
    std::string name;
    std::vector<int> used;
    int limit;
  } cases[] = {
      {"no objects", {}, 0},
      {"no gaps", numbers(1, 50), 50},
      {"a number above two billion", {1, 2, 3, 2147483647}, 3},
      {"gaps as many as the allowance", {1, 2, 1027}, 1027},
      {"gaps one beyond the allowance", {1, 2, 1028}, 2},
      {"gaps as many as the objects", join(numbers(1, 2000), {4000}), 4000},
      {"a lone low object before high ones", {1, 5000, 5001, 5002}, 1},
      // The run would stop at 1027; the two objects after it are close, so
      // they are kept too rather than moved onto each other's numbers.
      {"close objects after the run are kept", {1, 1024, 1027, 1029, 1030}, 1030},
      // Sixty objects after 1025, each closer to the next than the objects
      // left: moving them from the end of any longer run would put one on
      // another's old number, and keeping them all costs more than twice
      // the allowance. They move behind 1.
      {"objects too close to move and too many to keep", crowded(), 1},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const int limit = kept_number_limit(test.used);
    EXPECT_EQ(limit, test.limit);
    // Whatever the limit, the objects above it move to numbers that no
    // other object had.
    const std::set<int> old(test.used.begin(), test.used.end());
    // The replay relies on the used numbers being in ascending order. With {1, 5000, 5001, 5002}
    // and limit 1 the three high objects become 2, 3 and 4.
    int next = limit;
    for (const int number : test.used) {
      if (number <= limit) continue;
      ++next;
      // An object may land on its own old number, since it then simply doesn't move. Landing on
      // the old number of another object is the failure.
      EXPECT_TRUE(next == number || !old.contains(next)) << number << " moves onto " << next;
    }
  }
}
