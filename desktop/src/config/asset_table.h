#pragma once
// The asset table as the build generates it (asset_table.cpp in the build
// folder), and the lookup over a table, apart so that tests can give it a
// table of their own.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "peloryn/shell/context.h"

namespace peloryn {

struct StoredAsset {
  std::string_view key;        // "/js/core.js"
  const std::uint8_t* stream;  // one complete Brotli stream
  std::size_t stream_size;
  std::size_t decoded_size;  // what the stream must decode to
};

struct EmbeddedIcon {
  std::uint32_t width;
  std::uint32_t height;
  std::span<const std::uint8_t> rgba;
};

// Defined by the generated source.
std::span<const StoredAsset> stored_assets();
const std::array<std::string_view, 5>& stored_script_hashes();
EmbeddedIcon embedded_window_icon();

// The content type of an asset key by its kind; empty for an unknown kind.
std::string_view asset_content_type(std::string_view key);

// The key exactly, after dropping a query or fragment: "/setup.html#city"
// is "/setup.html". A stream that fails to decode counts as not found.
std::optional<shell::Asset> lookup_asset_in(std::span<const StoredAsset> table,
                                            std::string_view path);

}  // namespace peloryn
