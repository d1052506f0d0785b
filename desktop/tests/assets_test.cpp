// The embedded asset table against the files of src/: what each key decodes
// to, how keys are matched, what a broken stream gives, the content types,
// the script hashes, and the sound files' own headers.

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "config/asset_table.h"
#include "config/assets.h"

namespace peloryn {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Front-end files are read from the source tree, so the embedded table is compared with the files
// as they are on disk.
const std::filesystem::path FRONT_END = std::filesystem::path(PELORYN_SOURCE_DIR) / "src";

// The exact set of keys the table must hold; several tests loop over it.
const std::array<std::string, 33> KEYS = {"/index.html",
                                          "/setup.html",
                                          "/js/core.js",
                                          "/js/widget.js",
                                          "/js/clock.js",
                                          "/js/setup.js",
                                          "/js/credits.js",
                                          "/css/fonts.css",
                                          "/css/palette.css",
                                          "/css/widget.css",
                                          "/css/setup.css",
                                          "/i18n/en.json",
                                          "/i18n/fr.json",
                                          "/i18n/de.json",
                                          "/i18n/nl.json",
                                          "/i18n/tr.json",
                                          "/i18n/ar.json",
                                          "/i18n/ur.json",
                                          "/i18n/sv.json",
                                          "/i18n/da.json",
                                          "/fonts/marcellus-latin-400-normal.woff2",
                                          "/fonts/source-sans-3-latin-400-normal.woff2",
                                          "/fonts/source-sans-3-latin-600-normal.woff2",
                                          "/fonts/source-sans-3-latin-700-normal.woff2",
                                          "/fonts/noto-naskh-arabic-arabic-400-normal.woff2",
                                          "/fonts/noto-naskh-arabic-arabic-700-normal.woff2",
                                          "/fonts/LICENSE-Marcellus.txt",
                                          "/fonts/LICENSE-SourceSans3.txt",
                                          "/fonts/LICENSE-NotoNaskhArabic.txt",
                                          "/sounds/chime.wav",
                                          "/sounds/adhan-sunni.ogg",
                                          "/sounds/adhan-fajr.ogg",
                                          "/sounds/adhan-shia.ogg"};

// The string tables are made at build time with the platform's wording.
std::filesystem::path source_path(const std::string& key) {
  // String tables come from the variant folder chosen by PELORYN_WORDING rather than from src/.
  // The leading slash is dropped because appending an absolute path to a std::filesystem::path
  // replaces it.
  if (key.starts_with("/i18n/")) {
    return std::filesystem::path(PELORYN_I18N_VARIANTS_DIR) / PELORYN_WORDING / key.substr(1);
  }
  return FRONT_END / key.substr(1);
}

Bytes read_source(const std::string& key) {
  // Opened in binary mode, so the bytes, line ends included, are compared exactly as stored.
  std::ifstream in(source_path(key), std::ios::binary);
  EXPECT_TRUE(in) << key;
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes lf_form(const Bytes& text) {
  Bytes out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A CR is dropped only when an LF follows it, so a lone CR stays: "a\r\nb\rc" gives "a\nb\rc".
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out.push_back(text[i]);
  }
  return out;
}

Bytes crlf_form(const Bytes& text) {
  Bytes out;
  // Going through the LF form first keeps existing CRLF pairs from becoming CR CR LF: "a\r\nb\n"
  // becomes "a\r\nb\r\n".
  for (const auto b : lf_form(text)) {
    if (b == '\n') out.push_back('\r');
    out.push_back(b);
  }
  return out;
}

bool ends_with(const std::string& s, std::string_view end) { return s.ends_with(end); }

Bytes expected_bytes(const std::string& key) {
  const Bytes raw = read_source(key);
  // Scripts, style sheets and text files are expected with CRLF ends, pages and string tables with
  // LF ends, and every other file byte for byte.
  if (ends_with(key, ".js") || ends_with(key, ".css") || ends_with(key, ".txt")) {
    return crlf_form(raw);
  }
  if (ends_with(key, ".html") || ends_with(key, ".json")) return lf_form(raw);
  return raw;
}

TEST(AssetTable, HoldsExactlyTheThirtyTwoFiles) {
  std::set<std::string> stored;
  // Set equality catches missing and extra keys. The size check also catches a key stored twice,
  // which the set would merge into one.
  for (const auto& entry : stored_assets()) stored.emplace(entry.key);
  EXPECT_EQ(stored, std::set<std::string>(KEYS.begin(), KEYS.end()));
  EXPECT_EQ(stored_assets().size(), KEYS.size());
}

TEST(AssetTable, EveryKeyDecodesToItsFileWithTheLineEndRule) {
  for (const auto& key : KEYS) {
    const auto asset = lookup_asset(key);
    ASSERT_TRUE(asset) << key;
    EXPECT_EQ(asset->bytes, expected_bytes(key)) << key;
  }
  // The rule itself, on files whose kind says which form they must have.
  const auto script = lookup_asset("/js/credits.js")->bytes;
  // The minus one leaves out the literal's terminating NUL, so the search is for the two-byte CR
  // LF pair.
  EXPECT_NE(std::search(script.begin(), script.end(), std::begin("\r\n"), std::end("\r\n") - 1),
            script.end());
  // Pages and string tables must hold no CR at all.
  for (const std::string key : {"/setup.html", "/i18n/en.json"}) {
    const auto bytes = lookup_asset(key)->bytes;
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\r'), 0) << key;
  }
}

TEST(AssetTable, EachLookupAnswersAFreshBuffer) {
  auto first = lookup_asset("/css/fonts.css");
  ASSERT_TRUE(first);
  // Overwriting the returned bytes must not reach the next lookup.
  first->bytes.assign(first->bytes.size(), 'x');
  EXPECT_EQ(lookup_asset("/css/fonts.css")->bytes, expected_bytes("/css/fonts.css"));
}

TEST(AssetLookup, MatchesTheWholeKeyExactly) {
  // Wrong case, a missing leading slash, a trailing space, a missing or longer extension, a
  // doubled slash and dot segments all miss, so no normalising takes place.
  for (const std::string_view path :
       {"/missing.html", "/INDEX.html", "/Js/core.js", "index.html", "js/core.js", "", "/",
        "/js/core.js ", "/js/core", "/js/core.jsx", "//js/core.js", "/js/../js/core.js"}) {
    EXPECT_FALSE(lookup_asset(path)) << path;
  }
}

TEST(AssetLookup, TheSettingsPageWithFragmentOrQueryIsTheSettingsPage) {
  const auto page = lookup_asset("/setup.html");
  ASSERT_TRUE(page);
  for (const std::string_view path :
       {"/setup.html#city", "/setup.html?x=1", "/setup.html?a#city"}) {
    const auto asset = lookup_asset(path);
    ASSERT_TRUE(asset) << path;
    EXPECT_EQ(asset->bytes, page->bytes) << path;
    EXPECT_EQ(asset->content_type, "text/html; charset=utf-8");
  }
}

Bytes brotli(std::string_view text) {
  std::size_t size = BrotliEncoderMaxCompressedSize(text.size());
  Bytes out(size);
  EXPECT_TRUE(BrotliEncoderCompress(
      BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
      reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data()));
  out.resize(size);
  return out;
}

TEST(AssetLookup, AStreamThatFailsToDecodeIsNotFound) {
  // The plain text is 4000 letters plus a 47-character tail, so `size` is 4047, the length
  // recorded for each entry.
  const std::string text(4000, 'a');
  const Bytes good = brotli(text + "the end of a text that is long enough to matter");
  Bytes flipped = good;
  // XOR on the middle byte corrupts the stream in place without changing its length.
  flipped[flipped.size() / 2] ^= 0x5a;
  const Bytes garbage = {0xff, 0xff, 0xff, 0xff, 0x00, 0x13};
  const std::size_t size = text.size() + 47;
  // Only the first entry is valid. The others are cut in half, corrupted, not a stream at all, or
  // recorded one byte longer or shorter than what decodes, and each must be not found.
  const StoredAsset table[] = {
      {"/good.js", good.data(), good.size(), size},
      {"/truncated.js", good.data(), good.size() / 2, size},
      {"/flipped.js", flipped.data(), flipped.size(), size},
      {"/garbage.js", garbage.data(), garbage.size(), size},
      {"/shorter-than-recorded.js", good.data(), good.size(), size + 1},
      {"/longer-than-recorded.js", good.data(), good.size(), size - 1},
  };
  const auto found = lookup_asset_in(table, "/good.js");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->bytes.size(), size);
  // The content type comes from the .js extension even in a table built here.
  EXPECT_EQ(found->content_type, "text/javascript; charset=utf-8");
  for (const auto path : {"/truncated.js", "/flipped.js", "/garbage.js",
                          "/shorter-than-recorded.js", "/longer-than-recorded.js"}) {
    EXPECT_FALSE(lookup_asset_in(table, path)) << path;
  }
}

TEST(AssetLookup, AnswersTheContentTypeOfEachKind) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/setup.html", "text/html; charset=utf-8"},
      {"/js/core.js", "text/javascript; charset=utf-8"},
      {"/css/widget.css", "text/css; charset=utf-8"},
      {"/i18n/ar.json", "application/json; charset=utf-8"},
      {"/fonts/marcellus-latin-400-normal.woff2", "font/woff2"},
      {"/fonts/LICENSE-Marcellus.txt", "text/plain; charset=utf-8"},
      {"/sounds/chime.wav", "audio/wav"},
      {"/sounds/adhan-shia.ogg", "audio/ogg"},
  };
  for (const auto& [path, type] : cases) {
    const auto asset = lookup_asset(path);
    ASSERT_TRUE(asset) << path;
    EXPECT_EQ(asset->content_type, type) << path;
  }
  // Every key, not only the sampled ones, has a non-empty content type.
  for (const auto& key : KEYS) EXPECT_FALSE(asset_content_type(key).empty()) << key;
}

// Recomputed with the openssl command line over the LF form, apart from the
// library code of the build.
std::string tool_hash(const std::string& script) {
  // sed strips a trailing CR from each line, the raw SHA-256 digest is base64 encoded, and the
  // result is wrapped as 'sha256-…'. Thirty-two digest bytes give 44 base64 characters, so with
  // the eight-character prefix and the closing quote each hash is 53 characters long.
  const std::string command = "sed 's/\\r$//' '" + (FRONT_END / script).string() +
                              "' | openssl dgst -sha256 -binary | base64";
  std::FILE* pipe = popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  std::string out;
  char buffer[128];
  while (pipe && std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  if (pipe) {
    EXPECT_EQ(pclose(pipe), 0);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return "'sha256-" + out + "'";
}

TEST(ScriptHashes, EqualTheHashOfEachScriptsLfFormInTheirOrder) {
#ifdef _WIN32
  // The recomputation needs a shell with sed and openssl, run through popen.
  GTEST_SKIP() << "the hashes are recomputed with the build machine's own tools";
#endif
  // The table keeps its hashes in this order, so index i is compared with the script at order[i].
  const std::array<std::string, 5> order = {"js/setup.js", "js/widget.js", "js/clock.js",
                                            "js/core.js", "js/credits.js"};
  const auto& hashes = script_hashes();
  for (std::size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(hashes[i].size(), 53u) << order[i];
    EXPECT_EQ(hashes[i], tool_hash(order[i])) << order[i];
  }
}

std::uint32_t le32(const Bytes& b, std::size_t at) {
  // The top byte is widened to 32 bits before the shift by 24, because the other bytes only
  // promote to int.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24);
}
std::uint16_t le16(const Bytes& b, std::size_t at) {
  return std::uint16_t(b[at] | (b[at + 1] << 8));
}
std::string tag(const Bytes& b, std::size_t at, std::size_t n = 4) {
  return std::string(b.begin() + at, b.begin() + at + n);
}

TEST(Sounds, TheChimeIsMonoSixteenBitPcmAt22050WithItsSampleCount) {
  const Bytes wav = read_source("/sounds/chime.wav");
  ASSERT_GE(wav.size(), 44u);
  EXPECT_EQ(tag(wav, 0), "RIFF");
  EXPECT_EQ(le32(wav, 4), wav.size() - 8);
  EXPECT_EQ(tag(wav, 8), "WAVE");
  // Walk the chunks: "fmt " before "data".
  std::size_t at = 12;
  std::optional<std::size_t> fmt, data;
  while (at + 8 <= wav.size()) {
    const auto id = tag(wav, at);
    const auto size = le32(wav, at + 4);
    if (id == "fmt ") fmt = at + 8;
    // The walk stops at the data chunk, so `data` points at its header rather than its body.
    if (id == "data") {
      data = at;
      break;
    }
    // A chunk body of odd size carries one pad byte, so the next chunk starts 8 plus the size
    // rounded up to even bytes later.
    at += 8 + size + (size & 1);
  }
  ASSERT_TRUE(fmt && data);
  EXPECT_EQ(le16(wav, *fmt), 1);           // integer PCM
  EXPECT_EQ(le16(wav, *fmt + 2), 1);       // channels
  EXPECT_EQ(le32(wav, *fmt + 4), 22050u);  // samples per second
  // For 22050 samples per second, one channel and 16 bits, a block is 2 bytes and a second is
  // 44100 bytes.
  EXPECT_EQ(le32(wav, *fmt + 8), 44100u);  // bytes per second
  EXPECT_EQ(le16(wav, *fmt + 12), 2);      // block align
  EXPECT_EQ(le16(wav, *fmt + 14), 16);     // bits
  // The data size in bytes, halved, is the sample count: 70560 samples at 22050 per second is 3.2
  // seconds.
  EXPECT_EQ(le32(wav, *data + 4) / 2, 70560u);
  // The data chunk must end the file exactly.
  EXPECT_EQ(*data + 8 + le32(wav, *data + 4), wav.size());
}

// The granule position of the last Ogg page: samples at 48 kHz.
std::uint64_t last_granule(const Bytes& ogg) {
  const std::string capture = "OggS";
  std::uint64_t granule = 0;
  for (std::size_t at = 0; at + 27 <= ogg.size();) {
    // A page that does not start with the capture pattern gives 0, which fails the caller's check
    // that the granule exceeds the pre-skip.
    if (tag(ogg, at) != capture) return 0;
    granule = 0;
    // The granule is eight little-endian bytes at offset 6, read here from the top byte down.
    for (int i = 7; i >= 0; --i) granule = (granule << 8) | ogg[at + 6 + i];
    const std::size_t segments = ogg[at + 26];
    std::size_t body = 0;
    for (std::size_t s = 0; s < segments; ++s) body += ogg[at + 27 + s];
    // A page is the 27-byte header, a segment table of one byte per segment, and a body whose size
    // is the sum of those bytes.
    at += 27 + segments + body;
  }
  return granule;
}

TEST(Sounds, EachCallToPrayerIsMonoOggOpusUnderThirtySeconds) {
  std::set<Bytes> distinct;
  for (const std::string key :
       {"/sounds/adhan-sunni.ogg", "/sounds/adhan-fajr.ogg", "/sounds/adhan-shia.ogg"}) {
    const Bytes ogg = read_source(key);
    ASSERT_GT(ogg.size(), 47u) << key;
    EXPECT_EQ(tag(ogg, 0), "OggS") << key;
    // Bit 0x02 of the header-type byte marks the page that begins a logical stream.
    EXPECT_EQ(ogg[5] & 0x02, 0x02) << key << ": first page begins the stream";
    // The one packet of the first page is the Opus head.
    const std::size_t head = 27 + ogg[26];
    EXPECT_EQ(tag(ogg, head, 8), "OpusHead") << key;
    EXPECT_EQ(ogg[head + 8], 1) << key << ": version";
    EXPECT_EQ(ogg[head + 9], 1) << key << ": channels";
    const auto pre_skip = le16(ogg, head + 10);
    EXPECT_EQ(pre_skip, 312) << key;
    EXPECT_EQ(le32(ogg, head + 12), 48000u) << key << ": input rate";
    const auto granule = last_granule(ogg);
    ASSERT_GT(granule, pre_skip) << key;
    // The playable length is the last granule minus the pre-skip, counted in 48 kHz samples: a
    // granule of 480312 would give 10 seconds.
    const double seconds = double(granule - pre_skip) / 48000.0;
    EXPECT_GT(seconds, 5.0) << key;
    EXPECT_LT(seconds, 30.0) << key;
    distinct.insert(ogg);
  }
  // The set compares whole files, so three entries means no two sounds share the same bytes.
  EXPECT_EQ(distinct.size(), 3u);
}

TEST(FontFaces, NameTheSixEmbeddedFontsInOrder) {
  const Bytes css = read_source("/css/fonts.css");
  const std::string text(css.begin(), css.end());
  const std::array<std::pair<std::string, std::string>, 6> faces = {{
      {"\"Marcellus\";\n  font-weight: 400", "marcellus-latin-400-normal.woff2"},
      {"\"Source Sans 3\";\n  font-weight: 400", "source-sans-3-latin-400-normal.woff2"},
      {"\"Source Sans 3\";\n  font-weight: 600", "source-sans-3-latin-600-normal.woff2"},
      {"\"Source Sans 3\";\n  font-weight: 700", "source-sans-3-latin-700-normal.woff2"},
      {"\"Noto Naskh Arabic\";\n  font-weight: 400", "noto-naskh-arabic-arabic-400-normal.woff2"},
      {"\"Noto Naskh Arabic\";\n  font-weight: 700", "noto-naskh-arabic-arabic-700-normal.woff2"},
  }};
  std::size_t at = 0;
  for (const auto& [family_weight, file] : faces) {
    // Searching from the end of the previous rule enforces the order of the faces.
    const auto rule = text.find("@font-face", at);
    ASSERT_NE(rule, std::string::npos) << file;
    const auto end = text.find('}', rule);
    // The rule's body runs from @font-face up to the next closing brace.
    const std::string body = text.substr(rule, end - rule);
    EXPECT_NE(body.find("font-family: " + family_weight), std::string::npos) << file;
    EXPECT_NE(body.find("font-display: block"), std::string::npos) << file;
    EXPECT_NE(body.find("src: url(\"../fonts/" + file + "\") format(\"woff2\")"), std::string::npos)
        << file;
    // Each file named by a rule must also be in the embedded table.
    EXPECT_TRUE(lookup_asset("/fonts/" + file)) << file;
    at = end;
  }
  // No seventh @font-face rule may follow the six.
  EXPECT_EQ(text.find("@font-face", at), std::string::npos);
}

TEST(FontLicences, EachIsTheOpenFontLicenceHeadedByACopyrightLine) {
  for (const std::string key : {"/fonts/LICENSE-Marcellus.txt", "/fonts/LICENSE-SourceSans3.txt",
                                "/fonts/LICENSE-NotoNaskhArabic.txt"}) {
    const Bytes raw = read_source(key);
    const std::string text(raw.begin(), raw.end());
    EXPECT_EQ(text.rfind("Copyright ", 0), 0u) << key;
    EXPECT_NE(text.find("SIL OPEN FONT LICENSE Version 1.1"), std::string::npos) << key;
  }
}

}  // namespace
}  // namespace peloryn
