#include "pdf/rewrite/inline_image_extent.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/images/color_space_components.h"
#include "pdf/rewrite/encoded_data_end.h"

namespace {

using Token = QPDFTokenizer::Token;

// The dictionary's keys and values as the engine reads them: short keys
// and short names of filters and device colour spaces in their full form.
std::string full_key(const std::string& key) {
  static const std::map<std::string, std::string> kShort = {
      {"/BPC", "/BitsPerComponent"}, {"/CS", "/ColorSpace"}, {"/D", "/Decode"},     {"/DP", "/DecodeParms"},
      {"/F", "/Filter"},             {"/H", "/Height"},      {"/IM", "/ImageMask"}, {"/I", "/Interpolate"},
      {"/W", "/Width"},              {"/L", "/Length"}};
  auto found = kShort.find(key);
  return found == kShort.end() ? key : found->second;
}

std::string full_name(const std::string& name) {
  static const std::map<std::string, std::string> kShort = {
      {"/G", "/DeviceGray"},     {"/RGB", "/DeviceRGB"},      {"/CMYK", "/DeviceCMYK"},   {"/I", "/Indexed"},
      {"/AHx", "/ASCIIHexDecode"}, {"/A85", "/ASCII85Decode"}, {"/LZW", "/LZWDecode"},    {"/Fl", "/FlateDecode"},
      {"/RL", "/RunLengthDecode"}, {"/CCF", "/CCITTFaxDecode"}, {"/DCT", "/DCTDecode"}};
  auto found = kShort.find(name);
  return found == kShort.end() ? name : found->second;
}

bool is_white_space(uint8_t byte) {
  return byte == 0 || byte == '\t' || byte == '\n' || byte == '\f' || byte == '\r' || byte == ' ';
}

struct ImageDictionary {
  std::map<std::string, QPDFObjectHandle> entries;
  size_t data_start = 0;

  QPDFObjectHandle get(const std::string& key) const {
    auto found = entries.find(key);
    return found == entries.end() ? QPDFObjectHandle::newNull() : found->second;
  }
};

// The dictionary after "BI", and where its data starts; none when a
// keyword other than "ID" stands among its entries.
std::optional<ImageDictionary> read_dictionary(ContentTokens& tokens) {
  ImageDictionary dictionary;
  for (;;) {
    const Token key = tokens.next();
    const auto type = key.getType();
    if (type == QPDFTokenizer::tt_word && key.getValue() != "ID") return std::nullopt;
    if (type != QPDFTokenizer::tt_name) {
      // "ID", or anything else where a key belongs, ends the dictionary; an
      // array or dictionary there is read whole first.
      if (type == QPDFTokenizer::tt_array_open || type == QPDFTokenizer::tt_dict_open) token_object(tokens, key);
      dictionary.data_start = type == QPDFTokenizer::tt_eof ? tokens.source().size() : tokens.end();
      break;
    }
    const Token value = tokens.next();
    if (value.getType() == QPDFTokenizer::tt_eof) {
      dictionary.data_start = tokens.source().size();
      break;
    }
    // A keyword, or a value that does not read, is taken and counts as null.
    std::optional<QPDFObjectHandle> object = token_object(tokens, value);
    dictionary.entries[full_key(key.getValue())] = object ? *object : QPDFObjectHandle::newNull();
  }
  const std::string_view source = tokens.source();
  if (dictionary.data_start < source.size() && is_white_space(static_cast<uint8_t>(source[dictionary.data_start]))) {
    ++dictionary.data_start;
  }
  return dictionary;
}

uint32_t integer_value(QPDFObjectHandle value) {
  int64_t number = 0;
  if (value.isInteger()) {
    number = value.getIntValue();
  } else if (value.isReal()) {
    const double real = value.getNumericValue();
    number = real > -2147483648.0 && real < 2147483648.0 ? static_cast<int64_t>(real) : 0;
  }
  // Read as a signed 32-bit number, then taken as unsigned: a negative size
  // is a huge one.
  return static_cast<uint32_t>(static_cast<int32_t>(number));
}

// Components and bits per component of the image's samples.
std::pair<uint64_t, uint64_t> sample_layout(const ImageDictionary& dictionary, QPDFObjectHandle resources) {
  QPDFObjectHandle space = dictionary.get("/ColorSpace");
  if (space.isNull()) return {1, 1};
  if (space.isName()) {
    const std::string name = full_name(space.getName());
    if (name != "/DeviceGray" && name != "/DeviceRGB" && name != "/DeviceCMYK") {
      QPDFObjectHandle named = resources.isDictionary() ? resources.getKey("/ColorSpace") : QPDFObjectHandle();
      space = named.isDictionary() ? named.getKey(name) : QPDFObjectHandle::newNull();
      if (space.isNull()) return {1, 1};
    } else {
      space = QPDFObjectHandle::newName(name);
    }
  }
  const uint64_t components = color_space_components(space).value_or(3);
  return {components, integer_value(dictionary.get("/BitsPerComponent"))};
}

// The unfiltered data's length, or none when a row's bits or the whole
// length do not fit 32 bits.
std::optional<uint64_t> unfiltered_length(const ImageDictionary& dictionary, QPDFObjectHandle resources) {
  const auto [components, bits] = sample_layout(dictionary, resources);
  // Each step is checked, as the engine checks it: bits x components,
  // then x width, then the padding.
  uint64_t row_bits = bits * components;
  if (row_bits > UINT32_MAX) return std::nullopt;
  row_bits *= integer_value(dictionary.get("/Width"));
  if (row_bits > UINT32_MAX - 7) return std::nullopt;
  const uint64_t length = (row_bits + 7) / 8 * integer_value(dictionary.get("/Height"));
  if (length > UINT32_MAX) return std::nullopt;
  return length;
}

// The first filter's full name (without its slash) and parameters; an
// empty name without a filter. A filter that is not a name (or an array
// starting with one) has no name any decoder knows.
std::pair<std::string, QPDFObjectHandle> first_filter(const ImageDictionary& dictionary) {
  QPDFObjectHandle filter = dictionary.get("/Filter");
  QPDFObjectHandle parameters = dictionary.get("/DecodeParms");
  if (filter.isArray()) {
    if (filter.getArrayNItems() == 0) return {"", QPDFObjectHandle::newNull()};
    filter = filter.getArrayItem(0);
    parameters = parameters.isArray() && parameters.getArrayNItems() > 0 ? parameters.getArrayItem(0)
                                                                           : QPDFObjectHandle::newNull();
  } else if (filter.isNull()) {
    return {"", QPDFObjectHandle::newNull()};
  }
  if (!filter.isName()) return {"?", QPDFObjectHandle::newNull()};
  return {full_name(filter.getName()).substr(1), parameters.isDictionary() ? parameters : QPDFObjectHandle::newNull()};
}

// Reads content from `from` as the engine does while it looks for the
// image's end: strings, arrays and dictionaries are read as objects (a
// keyword ends a dictionary, and is part of it, but stays inside an array;
// an array holds no array of its own unless it stands in a dictionary). The
// offset after the first keyword "EI" outside them; none at the end.
std::optional<size_t> end_keyword_from(ContentTokens& tokens, size_t from) {
  tokens.seek(from);
  std::vector<char> open;  // '[' and '<' of the arrays and dictionaries being read
  auto in_dictionary = [&] {
    for (char c : open) {
      if (c == '<') return true;
    }
    return false;
  };
  // A keyword (or a stray delimiter) inside dictionaries ends them, up to
  // the array they stand in.
  auto end_dictionaries = [&] {
    while (!open.empty() && open.back() == '<') open.pop_back();
  };
  for (;;) {
    const Token token = tokens.next();
    switch (token.getType()) {
      case QPDFTokenizer::tt_eof:
        return std::nullopt;
      case QPDFTokenizer::tt_array_open:
        if (open.empty() || in_dictionary()) open.push_back('[');
        break;
      case QPDFTokenizer::tt_array_close:
        if (!open.empty() && open.back() == '[') {
          open.pop_back();
        } else {
          end_dictionaries();
        }
        break;
      case QPDFTokenizer::tt_dict_open:
        open.push_back('<');
        break;
      case QPDFTokenizer::tt_dict_close:
        if (!open.empty() && open.back() == '<') open.pop_back();
        break;
      case QPDFTokenizer::tt_word:
      case QPDFTokenizer::tt_bad:
      case QPDFTokenizer::tt_brace_open:
      case QPDFTokenizer::tt_brace_close:
        if (open.empty()) {
          if (token.getType() == QPDFTokenizer::tt_word && token.getValue() == "EI") return tokens.end();
        } else if (open.back() == '<') {
          end_dictionaries();
        }
        break;
      default:
        break;
    }
  }
}

}  // namespace

std::optional<size_t> inline_image_end(ContentTokens& tokens, QPDFObjectHandle resources) {
  auto dictionary = read_dictionary(tokens);
  if (!dictionary) return std::nullopt;
  const std::string_view source = tokens.source();
  const size_t start = dictionary->data_start;
  const auto [filter, parameters] = first_filter(*dictionary);

  if (filter.empty()) {
    if (auto length = unfiltered_length(*dictionary, resources)) {
      // Unfiltered data is taken at its length, whatever it holds.
      const size_t data_end = start + static_cast<size_t>(std::min<uint64_t>(*length, source.size() - start));
      return end_keyword_from(tokens, data_end).value_or(source.size());
    }
  } else {
    const std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(source.data()) + start, source.size() - start);
    if (auto length = encoded_data_length(filter, data, parameters)) {
      if (auto end = end_keyword_from(tokens, start + *length)) return end;
    }
  }
  return end_keyword_from(tokens, start).value_or(source.size());
}
