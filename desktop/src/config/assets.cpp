/*
 * Serves the compiled-in web front end. A request path loses its query or fragment and is matched
 * exactly against a table of Brotli streams. The match is decoded into a buffer of its recorded
 * size and paired with a content type chosen by its extension. lookup_asset runs this over the
 * generated table, while lookup_asset_in takes any table. A missing key, or a stream that fails to
 * decode, gives no asset.
 */
#include "config/assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <utility>

#include "config/asset_table.h"

namespace peloryn {
namespace {

struct KindType {
  std::string_view extension;
  std::string_view content_type;
};

// Checked in order by suffix; a key with none of these endings still decodes but gets an empty
// content type.
constexpr KindType CONTENT_TYPES[] = {
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".json", "application/json; charset=utf-8"},
    {".woff2", "font/woff2"},
    {".wav", "audio/wav"},
    {".ogg", "audio/ogg"},
    {".txt", "text/plain; charset=utf-8"},
};

std::string_view without_query_or_fragment(std::string_view path) {
  // An npos from either find loses to the other index, and with neither present substr keeps the
  // whole path: "/a.js?x#y" cuts at 5 to "/a.js".
  return path.substr(0, std::min(path.find('?'), path.find('#')));
}

std::optional<std::vector<std::uint8_t>> decode(const StoredAsset& entry) {
  // The buffer is sized from the table, and size comes back as the count the decoder actually
  // produced.
  std::vector<std::uint8_t> bytes(entry.decoded_size);
  std::size_t size = bytes.size();
  const auto result = BrotliDecoderDecompress(entry.stream_size, entry.stream, &size, bytes.data());
  // A stream that ends early or holds more than recorded is as broken as
  // one that does not decode at all.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || size != entry.decoded_size) return std::nullopt;
  return bytes;
}

}  // namespace

std::string_view asset_content_type(std::string_view key) {
  for (const auto& kind : CONTENT_TYPES) {
    if (key.ends_with(kind.extension)) return kind.content_type;
  }
  return {};
}

std::optional<shell::Asset> lookup_asset_in(std::span<const StoredAsset> table,
                                            std::string_view path) {
  const std::string_view key = without_query_or_fragment(path);
  const auto entry = std::find_if(table.begin(), table.end(),
                                  [key](const StoredAsset& e) { return e.key == key; });
  if (entry == table.end()) return std::nullopt;
  auto bytes = decode(*entry);
  if (!bytes) return std::nullopt;
  return shell::Asset{std::move(*bytes), std::string(asset_content_type(key))};
}

std::optional<shell::Asset> lookup_asset(std::string_view path) {
  return lookup_asset_in(stored_assets(), path);
}

const std::array<std::string_view, 5>& script_hashes() { return stored_script_hashes(); }

}  // namespace peloryn
