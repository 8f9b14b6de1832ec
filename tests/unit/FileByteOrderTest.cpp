// The files mediagen writes have one byte order on every machine: header numbers little-endian
// (big-endian where PNG says so) and pixels in the order each format defines, read here byte by
// byte from the files themselves, never through the engine's loaders.
#include "GameProcess.h"
#include "TestDevices.h"
#include "image/ImageFiles.h"
#include "mesh/B3dWriter.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Wider than 255 pixels, so each header number has two bytes that differ.
constexpr int kWidth = 258;
constexpr int kHeight = 3;
// One known pixel, away from the corners; every other pixel is black and clear.
constexpr int kX = 257, kY = 1;
// The four values differ from each other and from the zero background, so a swapped channel or a
// misplaced pixel shows up in the compared bytes.
constexpr unsigned char kRed = 0x12, kGreen = 0x34, kBlue = 0x56, kAlpha = 0x78;

RgbaPixels knownPicture() {
    RgbaPixels pixels(kWidth, kHeight);
    unsigned char* p = pixels.at(kX, kY);
    p[0] = kRed;
    p[1] = kGreen;
    p[2] = kBlue;
    p[3] = kAlpha;
    return pixels;
}

// Works from the highest byte down: bytes 02 01 give 1, then 1 << 8 | 2 = 258. Size must be 1 to
// 4, the width of the result, and a read past the end throws from at().
std::uint32_t little(const Bytes& b, size_t at, int size) {
    std::uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = v << 8 | b.at(at + i);
    return v;
}

// The first two bytes are widened before shifting because a byte of 128 or more shifted by 24
// would not fit an int. Bytes 00 00 01 02 give 258.
std::uint32_t big(const Bytes& b, size_t at) {
    return std::uint32_t(b.at(at)) << 24 | std::uint32_t(b.at(at + 1)) << 16 | b.at(at + 2) << 8 | b.at(at + 3);
}

// Iterators are not range-checked as at() is, so the caller must know that at + size lies within
// b.
Bytes slice(const Bytes& b, size_t at, size_t size) { return Bytes(b.begin() + at, b.begin() + at + size); }

Bytes readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

struct HeaderField {
    size_t offset;
    int size;
    std::uint32_t value;
};

TEST(FileByteOrderTest, TgaHeaderPixelAndFooter) {
    const Bytes tga = tgaBytes(knownPicture());
    // 18 header bytes, 258 * 3 * 4 = 3096 pixel bytes and 26 footer bytes make 3140. The size is
    // asserted first because slice and the footer read below depend on it.
    ASSERT_EQ(tga.size(), 18u + kWidth * kHeight * 4 + 26);
    for (const HeaderField& f : {HeaderField{2, 1, 2},        // true colour
                                 HeaderField{12, 2, kWidth},  // width
                                 HeaderField{14, 2, kHeight}, // height
                                 HeaderField{16, 1, 32},      // bits a pixel
                                 HeaderField{17, 1, 0x28}})   // top-left origin, 8 alpha bits
        EXPECT_EQ(little(tga, f.offset, f.size), f.value) << "at byte " << f.offset;
    EXPECT_EQ(slice(tga, 18 + (kY * kWidth + kX) * 4, 4), (Bytes{kBlue, kGreen, kRed, kAlpha}));
    EXPECT_EQ(slice(tga, 18, 4), (Bytes{0, 0, 0, 0}));
    const std::string footer(tga.end() - 18, tga.end() - 1);
    EXPECT_EQ(footer, "TRUEVISION-XFILE.");
}

TEST(FileByteOrderTest, BmpHeaderAndPixelBottomUp) {
    const Bytes bmp = bmpBytes(knownPicture());
    // Each BMP row is padded to a multiple of four bytes: 258 * 3 = 774 rounds up to 776, so two
    // padding bytes follow every row.
    constexpr size_t kRow = (kWidth * 3 + 3) / 4 * 4;
    ASSERT_EQ(bmp.size(), 54 + kRow * kHeight);
    EXPECT_EQ(slice(bmp, 0, 2), (Bytes{'B', 'M'}));
    for (const HeaderField& f : {HeaderField{2, 4, static_cast<std::uint32_t>(bmp.size())},
                                 HeaderField{10, 4, 54},          // pixels start
                                 HeaderField{14, 4, 40},          // info header size
                                 HeaderField{18, 4, kWidth},      // width
                                 HeaderField{22, 4, kHeight},     // height: positive, bottom row first
                                 HeaderField{26, 2, 1},           // planes
                                 HeaderField{28, 2, 24},          // bits a pixel
                                 HeaderField{34, 4, kRow * kHeight}})
        EXPECT_EQ(little(bmp, f.offset, f.size), f.value) << "at byte " << f.offset;
    EXPECT_EQ(slice(bmp, 54 + (kHeight - 1 - kY) * kRow + kX * 3, 3), (Bytes{kBlue, kGreen, kRed}));
}

// The scanlines of an 8-bit RGBA PNG, unfiltered: IDAT inflated, each row's filter undone.
Bytes pngRgbaRows(const Bytes& png, std::uint32_t* width, std::uint32_t* height) {
    Bytes compressed;
    // Chunks start after the 8-byte signature. Each has a 4-byte length, a 4-byte type, its data
    // and a 4-byte checksum, so fewer than 12 bytes left cannot hold another one.
    for (size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = big(png, at);
        const std::string type(png.begin() + at + 4, png.begin() + at + 8);
        if (type == "IHDR") {
            *width = big(png, at + 8);
            *height = big(png, at + 12);
            EXPECT_EQ(png.at(at + 16), 8) << "bit depth";
            EXPECT_EQ(png.at(at + 17), 6) << "colour type: RGBA";
        } else if (type == "IDAT") {
            // The compressed stream may be split over several IDAT chunks at any byte, so the
            // parts are joined before inflating.
            compressed.insert(compressed.end(), png.begin() + at + 8, png.begin() + at + 8 + length);
        }
        at += 12 + length;
    }
    const size_t stride = size_t(*width) * 4;
    Bytes filtered((stride + 1) * *height);
    // uncompress takes the room in size and returns the bytes written there, so a stream shorter
    // than the picture is refused too. The empty result then fails the caller's size assertion.
    uLongf size = filtered.size();
    if (uncompress(filtered.data(), &size, compressed.data(), compressed.size()) != Z_OK || size != filtered.size())
        return {};
    Bytes rows(stride * *height);
    for (size_t y = 0; y < *height; ++y) {
        const unsigned char filter = filtered[y * (stride + 1)];
        for (size_t i = 0; i < stride; ++i) {
            // Filters work on bytes, not pixels: four back is the same channel of the pixel to the
            // left. Neighbours outside the picture count as 0, and they are taken from rows,
            // already unfiltered, because that is what the encoder predicted from.
            const int left = i >= 4 ? rows[y * stride + i - 4] : 0;
            const int up = y > 0 ? rows[(y - 1) * stride + i] : 0;
            const int upLeft = i >= 4 && y > 0 ? rows[(y - 1) * stride + i - 4] : 0;
            int predicted = 0;
            if (filter == 1)
                predicted = left;
            else if (filter == 2)
                predicted = up;
            else if (filter == 3)
                predicted = (left + up) / 2;
            else if (filter == 4) {
                // Picks the neighbour nearest to left + up - upLeft, ties going to left, then up.
                // With 10, 20 and 15, p is 15 and the distances 5, 5 and 0, so upLeft wins.
                const int p = left + up - upLeft;
                const int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upLeft);
                predicted = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
            }
            // The sum is kept modulo 256, as the filter defines: 200 + 100 = 300 is stored as 44.
            rows[y * stride + i] = static_cast<unsigned char>(filtered[y * (stride + 1) + 1 + i] + predicted);
        }
    }
    return rows;
}

class FileByteOrderEngineTest : public testsupport::NullDeviceTest {
protected:
    void SetUp() override {
        NullDeviceTest::SetUp();
        folder = testsupport::makeScratchDirectory("gorvane-byteorder");
        ASSERT_FALSE(folder.empty());
    }
    void TearDown() override {
        std::filesystem::remove_all(folder);
        NullDeviceTest::TearDown();
    }
    std::string folder;
};

TEST_F(FileByteOrderEngineTest, PngKeepsChannelOrderAndAlpha) {
    const std::string path = folder + "/known.png";
    ASSERT_TRUE(writeImageFile(driver, knownPicture(), path));
    const Bytes png = readBytes(path);
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(slice(png, 1, 3), (Bytes{'P', 'N', 'G'}));
    std::uint32_t width = 0, height = 0;
    const Bytes rows = pngRgbaRows(png, &width, &height);
    EXPECT_EQ(width, unsigned(kWidth));
    EXPECT_EQ(height, unsigned(kHeight));
    ASSERT_EQ(rows.size(), size_t(kWidth) * kHeight * 4) << "the pixels do not inflate";
    EXPECT_EQ(slice(rows, (kY * kWidth + kX) * 4, 4), (Bytes{kRed, kGreen, kBlue, kAlpha}));
    EXPECT_EQ(slice(rows, 0, 4), (Bytes{0, 0, 0, 0}));
}

TEST_F(FileByteOrderEngineTest, B3dChunksAndNumbersAreLittleEndian) {
    mesh::Model model;
    const int material = model.addMaterial("m", mesh::Colour{0.5f, 1.f, 0.25f, 1.f});
    model.addTriangle(material, -1, {1.5f, 0.f, 0.f}, {1.5f, 1.f, 0.f}, {2.5f, 0.f, 0.f});
    const std::string path = folder + "/known.b3d";
    ASSERT_TRUE(mesh::writeB3d(model, path));
    const Bytes b3d = readBytes(path);
    ASSERT_GE(b3d.size(), 40u);
    EXPECT_EQ(slice(b3d, 0, 4), (Bytes{'B', 'B', '3', 'D'}));
    EXPECT_EQ(little(b3d, 4, 4), b3d.size() - 8) << "the file's chunk length";
    EXPECT_EQ(little(b3d, 8, 4), 1u) << "version";
    EXPECT_EQ(slice(b3d, 12, 4), (Bytes{'B', 'R', 'U', 'S'}));
    // The brush: no textures, the name, then red 0.5 as a float.
    EXPECT_EQ(little(b3d, 20, 4), 0u);
    // The name ends at its zero byte with no padding, so the colour starts at byte 26; another
    // name length would move it.
    EXPECT_EQ(slice(b3d, 24, 2), (Bytes{'m', 0}));
    EXPECT_EQ(slice(b3d, 26, 4), (Bytes{0x00, 0x00, 0x00, 0x3F}));
    // The first vertex: flags, one texture set of two numbers, then x = 1.5.
    const Bytes tag{'V', 'R', 'T', 'S'};
    // The chunk's place depends on what is written before it, so it is searched for; the 8 added
    // below skip its tag and length.
    const auto vrts = std::search(b3d.begin(), b3d.end(), tag.begin(), tag.end());
    ASSERT_NE(vrts, b3d.end());
    const size_t at = size_t(vrts - b3d.begin()) + 8;
    EXPECT_EQ(little(b3d, at, 4), 1u) << "normals";
    EXPECT_EQ(little(b3d, at + 4, 4), 1u) << "texture sets";
    EXPECT_EQ(little(b3d, at + 8, 4), 2u) << "numbers a set";
    // 1.5 is 0x3FC00000 as a float, lowest byte first.
    EXPECT_EQ(slice(b3d, at + 12, 4), (Bytes{0x00, 0x00, 0xC0, 0x3F}));
}

} // namespace
