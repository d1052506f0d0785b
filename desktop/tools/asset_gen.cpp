// Build-time generator of the embedded asset table.
//
//   peloryn_asset_gen --out FILE.cpp --root SRC_DIR --icon ICON.png
//                     --hash js/a.js ... (five, in their stored order)
//                     --files KEY ... (paths relative to SRC_DIR)
//                     [--over DIR] (keys found under DIR are read from there)
//
// Each file gets its line ends fixed by kind (CR LF for scripts, style
// sheets and licence texts; LF for pages and string tables; binary files
// untouched) and is compressed into one Brotli stream. The script hashes
// are SHA-256 over the LF form, base64, as CSP sources. The icon PNG is
// decoded to RGBA here so that the program needs no image decoder.

#include <brotli/encode.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

enum class LineEnds { crlf, lf, binary };

std::optional<LineEnds> line_ends_of(std::string_view key) {
  const auto dot = key.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const auto ext = key.substr(dot);
  if (ext == ".js" || ext == ".css" || ext == ".txt") return LineEnds::crlf;
  if (ext == ".html" || ext == ".json") return LineEnds::lf;
  if (ext == ".woff2" || ext == ".wav" || ext == ".ogg") return LineEnds::binary;
  return std::nullopt;
}

Bytes to_lf(const Bytes& in) {
  Bytes out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '\r' && i + 1 < in.size() && in[i + 1] == '\n') continue;
    out.push_back(in[i]);
  }
  return out;
}

Bytes to_crlf(const Bytes& in) {
  const Bytes lf = to_lf(in);
  Bytes out;
  out.reserve(lf.size() + lf.size() / 16);
  for (const auto b : lf) {
    if (b == '\n') out.push_back('\r');
    out.push_back(b);
  }
  return out;
}

std::optional<Bytes> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::optional<Bytes> compress(const Bytes& plain, LineEnds kind, std::string_view key) {
  const bool font = key.ends_with(".woff2");
  const bool packed = font || key.ends_with(".ogg");
  const BrotliEncoderMode mode =
      kind == LineEnds::binary ? (font ? BROTLI_MODE_FONT : BROTLI_MODE_GENERIC) : BROTLI_MODE_TEXT;
  // The fonts and the Ogg files are compressed already: a low quality
  // stores them about as small and keeps the build quick.
  const int quality = packed ? 5 : BROTLI_MAX_QUALITY;
  std::size_t size = BrotliEncoderMaxCompressedSize(plain.size());
  if (size == 0) size = plain.size() + 1024;
  Bytes out(size);
  if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, mode, plain.size(), plain.data(),
                             &size, out.data())) {
    return std::nullopt;
  }
  out.resize(size);
  return out;
}

std::string script_hash(const Bytes& text) {
  const Bytes lf = to_lf(text);
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(lf.data(), lf.size(), digest);
  unsigned char encoded[4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1];
  EVP_EncodeBlock(encoded, digest, SHA256_DIGEST_LENGTH);
  return "'sha256-" + std::string(reinterpret_cast<const char*>(encoded)) + "'";
}

struct Rgba {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Bytes pixels;
};

std::optional<Rgba> decode_png(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
  image.format = PNG_FORMAT_RGBA;
  Rgba out{image.width, image.height, Bytes(PNG_IMAGE_SIZE(image))};
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return out;
}

void write_array(std::ostream& out, std::string_view name, const Bytes& bytes) {
  out << "const std::uint8_t " << name << "[] = {";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i % 24 == 0) out << "\n";
    out << unsigned(bytes[i]) << ',';
  }
  out << "};\n";
}

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + '"';
}

struct Args {
  std::string out, root, over, icon;
  std::vector<std::string> hashed, files;
};

std::optional<Args> parse_args(int argc, char** argv) {
  Args args;
  std::vector<std::string>* list = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if ((a == "--out" || a == "--root" || a == "--icon") && i + 1 < argc) {
      (a == "--out" ? args.out : a == "--root" ? args.root : args.icon) = argv[++i];
      list = nullptr;
    } else if (a == "--over" && i + 1 < argc) {
      args.over = argv[++i];
      list = nullptr;
    } else if (a == "--hash") {
      list = &args.hashed;
    } else if (a == "--files") {
      list = &args.files;
    } else if (list) {
      list->emplace_back(a);
    } else {
      return std::nullopt;
    }
  }
  if (args.out.empty() || args.root.empty() || args.icon.empty() || args.hashed.size() != 5) {
    return std::nullopt;
  }
  return args;
}

// The folder a key is read from: the --over folder where it holds the key
// (files made at build time), else the front end's folder.
std::string source_of(const Args& args, const std::string& key) {
  if (!args.over.empty() && std::ifstream(args.over + "/" + key, std::ios::binary)) {
    return args.over;
  }
  return args.root;
}

int fail(const std::string& message) {
  std::cerr << "peloryn_asset_gen: " << message << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const auto args = parse_args(argc, argv);
  if (!args) return fail("usage: --out F --root D --icon P --hash 5 scripts --files keys...");

  std::ostringstream body;
  std::ostringstream table;
  std::size_t stored_total = 0;
  std::size_t decoded_total = 0;
  for (std::size_t i = 0; i < args->files.size(); ++i) {
    const std::string& key = args->files[i];
    const auto kind = line_ends_of(key);
    if (!kind) return fail("no line-end rule for " + key);
    const auto raw = read_file(source_of(*args, key) + "/" + key);
    if (!raw) return fail("cannot read " + key);
    const Bytes plain = *kind == LineEnds::crlf ? to_crlf(*raw)
                        : *kind == LineEnds::lf ? to_lf(*raw)
                                                : *raw;
    const auto stream = compress(plain, *kind, key);
    if (!stream) return fail("cannot compress " + key);
    const std::string name = "STREAM_" + std::to_string(i);
    write_array(body, name, *stream);
    table << "    {" << quoted("/" + key) << ", " << name << ", sizeof " << name << ", "
          << plain.size() << "},\n";
    stored_total += stream->size();
    decoded_total += plain.size();
  }

  std::ostringstream hashes;
  for (const auto& script : args->hashed) {
    const auto raw = read_file(args->root + "/" + script);
    if (!raw) return fail("cannot read " + script);
    hashes << "    " << quoted(script_hash(*raw)) << ",\n";
  }

  const auto icon = decode_png(args->icon);
  if (!icon) return fail("cannot decode " + args->icon);
  write_array(body, "ICON", icon->pixels);

  std::ofstream out(args->out, std::ios::binary | std::ios::trunc);
  out << "// Generated by peloryn_asset_gen from the web front end; do not edit.\n"
      << "#include \"config/asset_table.h\"\n\n"
      << "namespace peloryn {\nnamespace {\n\n"
      << body.str() << "\nconstexpr StoredAsset TABLE[] = {\n"
      << table.str() << "};\n\n"
      << "constexpr std::array<std::string_view, 5> SCRIPT_HASHES = {\n"
      << hashes.str() << "};\n\n"
      << "}  // namespace\n\n"
      << "std::span<const StoredAsset> stored_assets() { return TABLE; }\n"
      << "const std::array<std::string_view, 5>& stored_script_hashes() { return SCRIPT_HASHES; }\n"
      << "EmbeddedIcon embedded_window_icon() { return {" << icon->width << ", " << icon->height
      << ", ICON}; }\n\n"
      << "}  // namespace peloryn\n";
  out.close();
  if (!out) return fail("cannot write " + args->out);

  std::cout << "Embedded assets: " << args->files.size() << " files, " << stored_total
            << " bytes stored, " << decoded_total << " bytes decoded\n";
  return 0;
}
