// Draws Plenk's application icon from one 16 x 16 pixel map in the Morning Café palette: a
// little desk computer whose screen shows a sprout. Writes the scalable SVG (one rectangle per
// run of equal pixels, crisp at any size) and square PNGs scaled by whole pixels where the size
// allows, so the grid stays sharp.
//
// Deterministic and dependency-free: the PNGs use stored (uncompressed) deflate blocks, which
// every reader accepts, so the same map always gives the same bytes.
//
// Usage: generate_icon <output folder>   (writes org.plenk.Plenk.svg, 48/ and 128/ PNGs)

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int grid = 16;

// '.' is transparent; every other character names a colour below.
constexpr std::array<std::string_view, grid> pixels {
    "................",
    "..KKKKKKKKKKKK..",
    ".KCCCCCCCCCCCCK.",
    ".KCKKKKKKKKKKCK.",
    ".KCKSSSSSSSSKCK.",
    ".KCKSGGSSGGSKCK.",
    ".KCKSGPGGPGSKCK.",
    ".KCKSSGGGGSSKCK.",
    ".KCKSSSGGSSSKCK.",
    ".KCKSSSGGSSSKCK.",
    ".KCKSPPPPPPSKCK.",
    ".KCKKKKKKKKKKCK.",
    ".KCCCCCCCCCAACK.",
    "..KKKKKKKKKKKK..",
    "....KWWWWWWK....",
    "...KKKKKKKKKK...",
};

struct Colour {
    char key;
    uint8_t r, g, b;
};

// Ink, casing, screen, phosphor and wash of the Morning Café palette.
constexpr std::array<Colour, 6> colours {{
    {'K', 0x38, 0x2F, 0x28}, // ink: outlines
    {'C', 0xDC, 0xCD, 0xAD}, // casing
    {'W', 0xB4, 0xA0, 0x87}, // line: the stand
    {'S', 0x3A, 0x30, 0x28}, // screen
    {'G', 0xF4, 0xD8, 0x99}, // phosphor: the sprout
    {'P', 0xD8, 0xA7, 0x5B}, // wash: soil and leaf veins
}};
constexpr Colour lamp {'A', 0x85, 0x57, 0x2F}; // the power lamp

static_assert([] {
    for (std::string_view row : pixels) {
        if (row.size() != grid)
            return false;
    }
    return true;
}());

const Colour *colourOf(char key)
{
    for (const Colour &c : colours) {
        if (c.key == key)
            return &c;
    }
    return key == lamp.key ? &lamp : nullptr;
}

std::string hex(const Colour &c)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", c.r, c.g, c.b);
    return buffer;
}

std::string svg()
{
    std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 16 16\" width=\"128\" height=\"128\" "
                      "shape-rendering=\"crispEdges\">\n";
    for (int y = 0; y < grid; ++y) {
        int x = 0;
        while (x < grid) {
            const char key = pixels[y][x];
            int end = x + 1;
            while (end < grid && pixels[y][end] == key)
                ++end;
            if (const Colour *c = colourOf(key)) {
                out += "  <rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\""
                    + std::to_string(end - x) + "\" height=\"1\" fill=\"" + hex(*c) + "\"/>\n";
            }
            x = end;
        }
    }
    return out + "</svg>\n";
}

uint32_t crc32(const uint8_t *data, size_t size, uint32_t crc = 0)
{
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void put32(std::vector<uint8_t> &out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

void chunk(std::vector<uint8_t> &png, const char *type, const std::vector<uint8_t> &data)
{
    put32(png, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    png.insert(png.end(), typed.begin(), typed.end());
    put32(png, crc32(typed.data(), typed.size()));
}

// Nearest-neighbour RGBA at `size` x `size`, wrapped in a zlib stream of stored blocks.
std::vector<uint8_t> png(int size)
{
    std::vector<uint8_t> raw;
    for (int y = 0; y < size; ++y) {
        raw.push_back(0); // filter: none
        for (int x = 0; x < size; ++x) {
            const Colour *c = colourOf(pixels[y * grid / size][x * grid / size]);
            raw.insert(raw.end(),
                {c ? c->r : uint8_t(0), c ? c->g : uint8_t(0), c ? c->b : uint8_t(0), c ? uint8_t(255) : uint8_t(0)});
        }
    }
    std::vector<uint8_t> zlib {0x78, 0x01};
    for (size_t offset = 0; offset < raw.size(); offset += 65535) {
        const size_t length = std::min<size_t>(65535, raw.size() - offset);
        zlib.push_back(offset + length == raw.size() ? 1 : 0);
        zlib.push_back(static_cast<uint8_t>(length));
        zlib.push_back(static_cast<uint8_t>(length >> 8));
        zlib.push_back(static_cast<uint8_t>(~length));
        zlib.push_back(static_cast<uint8_t>(~length >> 8));
        zlib.insert(
            zlib.end(), raw.begin() + static_cast<long>(offset), raw.begin() + static_cast<long>(offset + length));
    }
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    put32(zlib, (b << 16) | a);

    std::vector<uint8_t> out {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    put32(header, static_cast<uint32_t>(size));
    put32(header, static_cast<uint32_t>(size));
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8-bit RGBA, no interlace
    chunk(out, "IHDR", header);
    chunk(out, "IDAT", zlib);
    chunk(out, "IEND", {});
    return out;
}

bool write(const std::filesystem::path &path, const void *data, size_t size)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary);
    file.write(static_cast<const char *>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(file);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path out = argv[1];
    const std::string scalable = svg();
    bool ok = write(out / "org.plenk.Plenk.svg", scalable.data(), scalable.size());
    for (int size : {48, 128}) {
        const std::vector<uint8_t> bytes = png(size);
        ok = write(out / std::to_string(size) / "org.plenk.Plenk.png", bytes.data(), bytes.size()) && ok;
    }
    return ok ? 0 : 1;
}
