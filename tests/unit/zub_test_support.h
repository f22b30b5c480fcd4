// Test-side byte writer for zub fixtures. It shares no code with the library on purpose: the
// fixtures are spelled out byte by byte here, so that a fault common to the library's encoder
// and decoder cannot hide behind a round trip.
#pragma once

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zubtest {

struct Bytes {
    std::vector<std::uint8_t> b;
    // Offsets and widths of the length-like fields (sizes, num, nBytes, string lengths), for
    // the fuzz cases that set them to extreme values.
    std::vector<std::pair<std::size_t, int>> fields;

    Bytes& u8(unsigned v) {
        b.push_back(static_cast<std::uint8_t>(v & 0xFF));
        return *this;
    }
    Bytes& u16(unsigned v) { return u8(v).u8(v >> 8); }
    Bytes& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Bytes& len32(std::uint32_t v) {
        fields.emplace_back(b.size(), 4);
        return u32(v);
    }
    Bytes& str(const std::string& s) {
        fields.emplace_back(b.size(), 2);
        u16(static_cast<unsigned>(s.size()));
        for (char c : s) u8(static_cast<unsigned char>(c));
        return *this;
    }
    Bytes& core(std::uint32_t size, std::uint32_t secID, std::uint32_t instanceID) {
        return len32(size).u32(secID).u32(instanceID);
    }
    Bytes& raw(std::initializer_list<unsigned> bytes) {
        for (unsigned v : bytes) u8(v);
        return *this;
    }
    Bytes& append(const Bytes& other) {
        for (auto [at, width] : other.fields) fields.emplace_back(b.size() + at, width);
        b.insert(b.end(), other.b.begin(), other.b.end());
        return *this;
    }
    std::size_t size() const { return b.size(); }
};

// The 101-byte file of one scaler group with one scaler (counts c0, c1, label "abc").
inline Bytes scaler_file(std::uint32_t c0, std::uint32_t c1) {
    Bytes f;
    f.core(32, 0x01010003, 0x02020000).len32(1).u32(57).u32(0).u32(0x01010003).u32(0x02010004);
    f.core(32, 0x01010003, 0x02010004).len32(1).u32(25).u32(0).u32(0x01020004).u32(1);
    f.core(25, 0x01020004, 1).u32(c0).u32(c1).str("abc");
    f.core(12, 0x01010004, 1);
    return f;
}

// Scratch files go to memory-backed /dev/shm when there is one (the damaged-file cases write
// thousands of small files), named with the process id so that concurrent runs do not meet,
// and are removed when the test process ends.
struct ScratchFiles {
    std::set<std::string> paths;
    ~ScratchFiles() {
        for (const std::string& p : paths) std::remove(p.c_str());
    }
};

inline std::string temp_path(const std::string& name) {
    static ScratchFiles scratch;
    static const std::string dir = [] {
        const std::string probeName = "/dev/shm/orvanda_zub_probe_" + std::to_string(getpid());
        std::FILE* probe = std::fopen(probeName.c_str(), "wb");
        if (!probe) return std::string(ORVANDA_BINARY_DIR);
        std::fclose(probe);
        std::remove(probeName.c_str());
        return std::string("/dev/shm");
    }();
    std::string path = dir + "/orvanda_zub_" + std::to_string(getpid()) + "_" + name;
    scratch.paths.insert(path);
    return path;
}

inline void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

inline std::vector<std::uint8_t> read_file(const std::string& path) {
    std::vector<std::uint8_t> out;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    int c;
    while ((c = std::fgetc(f)) != EOF) out.push_back(static_cast<std::uint8_t>(c));
    std::fclose(f);
    return out;
}

}  // namespace zubtest

namespace zubtest {

// A section of the given body.
inline Bytes section(std::uint32_t secID, std::uint32_t instanceID, const Bytes& body) {
    Bytes s;
    s.core(static_cast<std::uint32_t>(12 + body.size()), secID, instanceID);
    return s.append(body);
}

// A group section with its members after it, index offsets counted from its first member.
inline Bytes group(std::uint32_t groupType, const std::vector<Bytes>& members) {
    Bytes g;
    std::uint32_t memSize = 0;
    for (const Bytes& m : members) memSize += static_cast<std::uint32_t>(m.size());
    const auto n = static_cast<std::uint32_t>(members.size());
    g.core(20 + 12 * n, 0x01010003, groupType).len32(n).u32(memSize);
    std::uint32_t offset = 0;
    for (const Bytes& m : members) {
        const std::uint32_t secID = m.b[4] | m.b[5] << 8 | m.b[6] << 16 | static_cast<std::uint32_t>(m.b[7]) << 24;
        const std::uint32_t inst = m.b[8] | m.b[9] << 8 | m.b[10] << 16 | static_cast<std::uint32_t>(m.b[11]) << 24;
        g.u32(offset).u32(secID).u32(inst);
        offset += static_cast<std::uint32_t>(m.size());
    }
    for (const Bytes& m : members) g.append(m);
    return g;
}

inline Bytes eof_section() { return Bytes().core(12, 0x01010004, 1); }

// A general file (type 0x01010000): run description, histograms (one, packed), one
// independent variable with VAX D values written out as bytes, and a comment group.
inline Bytes general_file() {
    Bytes run;
    run.u32(7).u32(42).u32(1000).u32(2000).u32(1000);
    for (const char* s : {"Title", "Lab", "Area", "Meth", "App", "Ins", "Samp", "Or", "DAS", "Me", "300K", "1T"})
        run.str(s);
    Bytes hdr;
    hdr.u32(0x11).len32(12).u32(4).u32(0).u32(5).u32(6).u32(7).u32(1).u32(4).u32(2).u32(3).u32(99).str("H1");
    Bytes dat;
    dat.len32(12).raw({1, 0, 1, 0x07, 1, 0, 2, 0x02, 0x01, 2, 0, 0});  // bins 7, 0x102, 0, 0
    Bytes var;
    var.raw({0x80, 0x40, 0, 0, 0, 0, 0, 0}).raw({0x20, 0xc1, 0, 0, 0, 0, 0, 0});
    for (int i = 0; i < 24; ++i) var.u8(0);
    var.str("T").str("temp").str("K");
    Bytes cmt;
    cmt.u32(1).u32(2).u32(3).u32(4).str("me").str("hi").str("body");
    Bytes file = group(0x01010000, {section(0x01020001, 1, run),
                                    group(0x02010002, {section(0x01020002, 1, hdr), section(0x01020003, 1, dat)}),
                                    group(0x01020005, {section(0x01020005, 1, var)}),
                                    group(0x00000099, {section(0x01010005, 1, cmt)})});
    return file.append(eof_section());
}

}  // namespace zubtest
