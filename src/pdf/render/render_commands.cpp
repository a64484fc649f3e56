#include "pdf/render/render_commands.h"

#include <array>
#include <vector>

#include "commands/engine_command.h"
#include "pdf/render/render_page.h"

namespace {

// A text argument that must be one of two names; none when absent.
std::optional<std::string> read_choice(ArgReader& args, std::string_view key, std::string_view first,
                                       std::string_view second) {
  auto text = args.optional<std::string>(key);
  if (text && *text != first && *text != second) {
    args.fail(key, "unknown variant `" + *text + "`, expected `" + std::string(first) + "` or `" +
                       std::string(second) + "`");
    // Same result as for an absent argument; only the failure recorded in args tells the two
    // apart.
    return std::nullopt;
  }
  return text;
}

std::optional<Tile> read_tile(ArgReader& args) {
  const Json* value = args.raw("tile");
  // An explicit null counts as absent, which asks for the whole page.
  if (!value || value->is_null()) return std::nullopt;
  auto tile = tile_from_json(*value);
  if (!tile) {
    args.fail("tile", tile.error());
    return std::nullopt;
  }
  return *tile;
}

}  // namespace

// Stops at the first bad value. Both shapes fill numbers in the order x, y, w, h, so [10, 20, 300,
// 400] gives x 10 and h 400. Negative positions and empty sizes pass here; check_request refuses
// them once the page's size is known.
std::expected<Tile, std::string> tile_from_json(const Json& value) {
  static constexpr std::array<const char*, 4> kFields = {"x", "y", "w", "h"};
  std::array<int32_t, 4> numbers{};
  if (value.is_object()) {
    for (size_t i = 0; i < kFields.size(); ++i) {
      auto member = value.find(kFields[i]);
      if (member == value.end()) return std::unexpected(std::string("missing field `") + kFields[i] + "`");
      auto number = json_to<int32_t>(*member);
      if (!number) return std::unexpected(number.error());
      numbers[i] = *number;
    }
  } else if (value.is_array()) {
    // Checked before indexing, and longer arrays are refused as well as shorter ones.
    if (value.size() != kFields.size()) {
      return std::unexpected("invalid length " + std::to_string(value.size()) +
                             ", expected struct Tile with 4 elements");
    }
    for (size_t i = 0; i < kFields.size(); ++i) {
      auto number = json_to<int32_t>(value[i]);
      if (!number) return std::unexpected(number.error());
      numbers[i] = *number;
    }
  } else {
    return std::unexpected(invalid_type(value, "struct Tile"));
  }
  return Tile{numbers[0], numbers[1], numbers[2], numbers[3]};
}

namespace {

void cmd_pdf_render(CommandContext&, ArgReader& args, ReplyHandle reply) {
  RenderRequest request;
  request.doc = args.required<DocumentId>("doc");
  request.page = args.required<uint32_t>("page");
  request.scale = args.required<float>("scale");
  request.tile = read_tile(args);
  auto format = read_choice(args, "format", "rgba", "png");
  auto ticket = args.optional<RenderTicket>("ticket");
  auto priority = read_choice(args, "priority", "visible", "prefetch");
  // An absent format compares unequal to "png", so raw RGBA is the default; an absent priority
  // likewise means visible.
  request.png = format == "png";
  const uint8_t engine_priority = priority == "prefetch" ? kPriorityPrefetch : kPriorityVisible;
  // The request is captured by copy, so the work doesn't depend on this function's locals.
  answer_on_engine(
      args, std::move(reply), engine_priority, [request](Engine& engine) { return render_page(engine, request); },
      ticket);
}

void cmd_pdf_render_cancel(CommandContext&, ArgReader& args, ReplyHandle reply) {
  auto engine = args.state<EngineHandle>("state");
  auto list = args.required<Json>("tickets");
  std::vector<RenderTicket> tickets;
  if (args.ok()) {
    if (!list.is_array()) {
      args.fail("tickets", invalid_type(list, "a sequence"));
    } else {
      for (const Json& item : list) {
        auto ticket = json_to<RenderTicket>(item);
        if (!ticket) {
          args.fail("tickets", ticket.error());
          break;
        }
        tickets.push_back(*ticket);
      }
    }
  }
  // One bad ticket rejects the whole call before anything is withdrawn, even when the tickets
  // ahead of it were read.
  if (!args.ok()) return args.reject(std::move(reply));
  reply.ok(engine->queue->withdraw(tickets));
}

constexpr CommandRow kRows[] = {
    {"pdf_render", CommandKind::async, cmd_pdf_render},
    {"pdf_render_cancel", CommandKind::sync, cmd_pdf_render_cancel},
};

}  // namespace

std::span<const CommandRow> render_commands() { return kRows; }
