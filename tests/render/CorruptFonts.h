#pragma once
// Broken copies of the built-in face, made at test time: a byte inserted, the file cut short, the
// glyph locations, the header, the metrics or the kerning ruined, garbage. Shared by the font and
// canvas tests.
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/FontAtlas.h"
#include "tests/support/TextFiles.h"

namespace kw::fonttest {

struct CorruptFont {
    std::string name;  // also its file name
    std::string bytes;
    bool rejected;  // must fail to load; the others may load or fail
};

// The built-in face's bytes ("" when no place holds it).
inline std::string SansBytes() {
    for (const auto& place : FontAtlas::BuiltinSansPlaces(nullptr))
        if (std::filesystem::exists(place)) return test::ReadText(place);
    return {};
}

inline uint32_t ReadU16(const std::string& f, size_t at) { return uint32_t(uint8_t(f[at])) << 8 | uint8_t(f[at + 1]); }
inline uint32_t ReadU32(const std::string& f, size_t at) { return ReadU16(f, at) << 16 | ReadU16(f, at + 2); }
inline void WriteU16(std::string& f, size_t at, uint32_t v) {
    f[at] = char(v >> 8);
    f[at + 1] = char(v);
}
inline void WriteU32(std::string& f, size_t at, uint32_t v) {
    WriteU16(f, at, v >> 16);
    WriteU16(f, at + 2, v);
}

struct Table {
    size_t offset = 0, length = 0;
};

// A table of a TrueType file, from its directory; fails the test when it is absent.
inline Table FindTable(const std::string& font, std::string_view tag) {
    const uint32_t count = ReadU16(font, 4);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t entry = 12 + 16 * size_t(i);
        if (font.compare(entry, 4, tag) == 0) return Table{ReadU32(font, entry + 8), ReadU32(font, entry + 12)};
    }
    ADD_FAILURE() << "the built-in face has no " << tag << " table";
    return {};
}

inline std::string Garbage(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    std::string out(size, '\0');
    for (char& c : out) c = char(random());
    return out;
}

inline std::vector<CorruptFont> CorruptFonts(const std::string& sans) {
    std::vector<CorruptFont> out;
    const auto edited = [&](const std::string& name, bool rejected, auto edit) {
        std::string bytes = sans;
        edit(bytes);
        out.push_back({name, std::move(bytes), rejected});
    };
    const Table head = FindTable(sans, "head"), hhea = FindTable(sans, "hhea"), hmtx = FindTable(sans, "hmtx");
    const Table loca = FindTable(sans, "loca"), glyf = FindTable(sans, "glyf"), cmap = FindTable(sans, "cmap");
    const Table maxp = FindTable(sans, "maxp"), kern = FindTable(sans, "kern");
    const bool longLoca = ReadU16(sans, head.offset + 50) == 1;
    const size_t locaEntry = longLoca ? 4 : 2;

    // One byte inserted: everything after it is one byte off.
    const std::pair<const char*, size_t> inserts[] = {
        {"start", 0},
        {"table-count", 5},
        {"directory", 12 + 16 * 3 + 9},
        {"head", head.offset + 20},
        {"hhea", hhea.offset + 4},
        {"maxp", maxp.offset + 4},
        {"cmap", cmap.offset + 40},
        {"loca", loca.offset + 200},
        {"glyf-start", glyf.offset + 1},
        {"glyf-middle", glyf.offset + glyf.length / 2},
        {"hmtx", hmtx.offset + 100},
        {"kern", kern.offset + 20},
        {"end", sans.size() - 1},
    };
    for (const auto& [where, at] : inserts)
        edited(std::string("inserted-byte-") + where, false, [at = at](std::string& f) { f.insert(at, 1, '\x7F'); });

    // Cut short: all but the last cut lose tables a face needs.
    const std::pair<const char*, size_t> cuts[] = {
        {"11", 11},
        {"12", 12},
        {"100", 100},
        {"directory", 12 + 16 * ReadU16(sans, 4)},
        {"in-glyf", glyf.offset + glyf.length / 3},
        {"in-loca", loca.offset + loca.length / 2},
        {"last-byte", sans.size() - 1},
    };
    for (const auto& [where, size] : cuts)
        out.push_back({std::string("truncated-") + where, sans.substr(0, size), size < sans.size() - 1});

    // Glyph locations: past the end of glyf, absurdly large, running backwards.
    const size_t glyphs = ReadU16(sans, maxp.offset + 4);
    const auto setLoca = [&](std::string& f, size_t glyph, uint32_t value) {
        if (longLoca)
            WriteU32(f, loca.offset + glyph * locaEntry, value);
        else
            WriteU16(f, loca.offset + glyph * locaEntry, value / 2);
    };
    edited("loca-past-glyf", false, [&](std::string& f) {
        for (size_t g = glyphs / 2; g <= glyphs; ++g) setLoca(f, g, uint32_t(glyf.length) + 4096);
    });
    edited("loca-absurd", false, [&](std::string& f) {
        for (size_t g = 1; g <= glyphs; g += 2) setLoca(f, g, 0xFFFFFFF0u);
    });
    edited("loca-backwards", false, [&](std::string& f) {
        for (size_t g = 0; g <= glyphs; ++g) setLoca(f, g, uint32_t(glyf.length) - uint32_t(g) * 8);
    });
    edited("glyf-garbage", false,
           [&](std::string& f) { f.replace(glyf.offset, glyf.length, Garbage(glyf.length, 7)); });

    // The header, the metrics and the character map.
    edited("head-zeroed", true, [&](std::string& f) { f.replace(head.offset, head.length, head.length, '\0'); });
    edited("units-per-em-0", true, [&](std::string& f) { WriteU16(f, head.offset + 18, 0); });
    edited("units-per-em-1", true, [&](std::string& f) { WriteU16(f, head.offset + 18, 1); });
    edited("hhea-zeroed", false, [&](std::string& f) { f.replace(hhea.offset, hhea.length, hhea.length, '\0'); });
    edited("maxp-zeroed", false, [&](std::string& f) { f.replace(maxp.offset, maxp.length, maxp.length, '\0'); });
    edited("cmap-zeroed", false, [&](std::string& f) { f.replace(cmap.offset, cmap.length, cmap.length, '\0'); });
    edited("advances-65535", true, [&](std::string& f) {
        for (size_t m = 0; m < ReadU16(f, hhea.offset + 34); ++m) WriteU16(f, hmtx.offset + 4 * m, 0xFFFF);
    });
    // 16 units per em with metrics and advances to match: the outlines grow 128 times.
    edited("glyphs-128-times-too-big", true, [&](std::string& f) {
        WriteU16(f, head.offset + 18, 16);
        WriteU16(f, hhea.offset + 4, 14);
        WriteU16(f, hhea.offset + 6, uint16_t(-4));
        for (size_t m = 0; m < ReadU16(f, hhea.offset + 34); ++m) WriteU16(f, hmtx.offset + 4 * m, 16);
    });
    // Every pair of the first kern subtable pulls its letters 16 em together.
    edited("kerning-absurd", true, [&](std::string& f) {
        const size_t sub = kern.offset + 4, pairs = ReadU16(f, sub + 6);
        for (size_t p = 0; p < pairs; ++p) WriteU16(f, sub + 14 + 6 * p + 4, 0x8000);
    });

    out.push_back({"empty", "", true});
    out.push_back({"garbage", Garbage(4096, 3), true});
    out.push_back({"garbage-after-the-directory", sans.substr(0, 12) + Garbage(sans.size() - 12, 5), false});
    return out;
}

}  // namespace kw::fonttest
