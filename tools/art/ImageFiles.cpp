#include "ImageFiles.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

namespace art {

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(v & 0xff);
  out.push_back((v >> 8) & 0xff);
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xffff);
  Put16(out, v >> 16);
}
void Put32BE(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back((v >> shift) & 0xff);
}

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xff] ^ (crc >> 8);
  return ~crc;
}

uint32_t Adler32(const std::vector<uint8_t>& data) {
  uint32_t a = 1, b = 0;
  for (uint8_t byte : data) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body) {
  Put32BE(out, static_cast<uint32_t>(body.size()));
  std::vector<uint8_t> typed(type, type + 4);
  typed.insert(typed.end(), body.begin(), body.end());
  out.insert(out.end(), typed.begin(), typed.end());
  Put32BE(out, Crc32(typed.data(), typed.size()));
}

// zlib stream made of stored (uncompressed) deflate blocks.
std::vector<uint8_t> ZlibStored(const std::vector<uint8_t>& raw) {
  std::vector<uint8_t> out = {0x78, 0x01};
  size_t pos = 0;
  do {
    const size_t len = std::min<size_t>(65535, raw.size() - pos);
    const bool last = pos + len == raw.size();
    out.push_back(last ? 1 : 0);
    Put16(out, static_cast<uint32_t>(len));
    Put16(out, static_cast<uint32_t>(~len & 0xffff));
    out.insert(out.end(), raw.begin() + pos, raw.begin() + pos + len);
    pos += len;
  } while (pos < raw.size());
  Put32BE(out, Adler32(raw));
  return out;
}

std::vector<uint8_t> EncodePngRaw(int width, int height, int colourType, int channels,
                                  const std::vector<uint8_t>& rows) {
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<uint8_t> ihdr;
  Put32BE(ihdr, width);
  Put32BE(ihdr, height);
  ihdr.insert(ihdr.end(), {8, static_cast<uint8_t>(colourType), 0, 0, 0});
  PutChunk(out, "IHDR", ihdr);
  std::vector<uint8_t> filtered;
  filtered.reserve(rows.size() + height);
  const size_t stride = static_cast<size_t>(width) * channels;
  for (int y = 0; y < height; ++y) {
    filtered.push_back(0);  // filter type "none"
    filtered.insert(filtered.end(), rows.begin() + y * stride, rows.begin() + (y + 1) * stride);
  }
  PutChunk(out, "IDAT", ZlibStored(filtered));
  PutChunk(out, "IEND", {});
  return out;
}

}  // namespace

std::vector<uint8_t> EncodeBmp(const CRaster& raster, Rgb background) {
  const int w = raster.Width(), h = raster.Height();
  const uint32_t stride = (w * 3 + 3) & ~3u;
  const uint32_t imageSize = stride * h;
  std::vector<uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  Put32(out, 54 + imageSize);
  Put32(out, 0);
  Put32(out, 54);
  Put32(out, 40);  // BITMAPINFOHEADER
  Put32(out, w);
  Put32(out, h);   // positive: rows bottom-up
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);
  Put32(out, imageSize);
  Put32(out, 2835);  // 72 dpi
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      const Rgb c = raster.PixelOver(x, y, background);
      out.push_back(c.b);
      out.push_back(c.g);
      out.push_back(c.r);
    }
    for (uint32_t pad = w * 3; pad < stride; ++pad) out.push_back(0);
  }
  return out;
}

std::vector<uint8_t> EncodePng(const CRaster& raster) {
  const int w = raster.Width(), h = raster.Height();
  std::vector<uint8_t> rows;
  rows.reserve(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const Rgb c = raster.Pixel(x, y);
      rows.insert(rows.end(), {c.r, c.g, c.b, static_cast<uint8_t>(raster.Alpha(x, y) * 255 + 0.5)});
    }
  }
  return EncodePngRaw(w, h, 6, 4, rows);
}

std::vector<uint8_t> EncodePngRgb(int width, int height, const std::vector<uint8_t>& rgb) {
  return EncodePngRaw(width, height, 2, 3, rgb);
}

std::string EncodeXpm(const CRaster& raster, const std::string& name) {
  static const char kCodes[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789#$%&*+-=@!?<>";
  const int base = sizeof(kCodes) - 1;
  const int w = raster.Width(), h = raster.Height();
  std::map<uint32_t, std::string> codes;  // colour -> two-character code
  std::vector<uint32_t> pixels;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint32_t key = 0xffffffffu;  // transparent
      if (raster.Alpha(x, y) >= 0.5) {
        const Rgb c = raster.Pixel(x, y);
        key = (c.r << 16) | (c.g << 8) | c.b;
      }
      pixels.push_back(key);
      if (!codes.count(key)) {
        const int n = static_cast<int>(codes.size());
        codes[key] = std::string{kCodes[n / base % base], kCodes[n % base]};
      }
    }
  }
  std::string out = "/* XPM */\nstatic const char *" + name + "[] = {\n";
  char line[64];
  std::snprintf(line, sizeof line, "\"%d %d %zu 2\",\n", w, h, codes.size());
  out += line;
  for (const auto& [key, code] : codes) {
    if (key == 0xffffffffu)
      std::snprintf(line, sizeof line, "\"%s c None\",\n", code.c_str());
    else
      std::snprintf(line, sizeof line, "\"%s c #%06X\",\n", code.c_str(), key);
    out += line;
  }
  for (int y = 0; y < h; ++y) {
    out += '"';
    for (int x = 0; x < w; ++x) out += codes[pixels[static_cast<size_t>(y) * w + x]];
    out += y + 1 < h ? "\",\n" : "\"\n";
  }
  out += "};\n";
  return out;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  return WriteFile(path, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::error_code ec;
  const auto parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) return false;
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

}  // namespace art
