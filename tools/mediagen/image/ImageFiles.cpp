/*
 * Encodes 8-bit pixels into picture files, choosing the route by the path's extension. TGA and BMP
 * files are built whole in memory and handed to writeWholeFile; any other extension goes to the
 * engine, so only that route uses the driver and the quality. The pixels arrive as red, green,
 * blue, alpha, and each route reorders them as its format needs.
 */
#include "ImageFiles.h"

#include "FileWriting.h"
#include "LittleEndian.h"

#include <cstdio>

namespace {

bool endsWith(const std::string& text, const char* tail) {
    const std::string end(tail);
    // The size test must come first, because the unsigned subtraction would wrap for a text
    // shorter than the tail.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The engine's PNG writer reads an A8R8G8B8 image as bytes B, G, R, A and its JPEG writer an
// R8G8B8 image as R, G, B: both are byte copies, so filling the memory bytewise suits any host.
bool writeThroughEngine(irr::video::IVideoDriver* driver, const RgbaPixels& pixels, const std::string& path,
                        int quality) {
    const bool alpha = endsWith(path, ".png");
    irr::video::IImage* image =
        driver->createImage(alpha ? irr::video::ECF_A8R8G8B8 : irr::video::ECF_R8G8B8,
                            irr::core::dimension2d<irr::u32>(static_cast<irr::u32>(pixels.width),
                                                             static_cast<irr::u32>(pixels.height)));
    if (!image) {
        std::fprintf(stderr, "mediagen: cannot create an image for %s\n", path.c_str());
        return false;
    }
    // One running pointer fills the whole image, which relies on its rows following each other
    // without padding.
    unsigned char* out = static_cast<unsigned char*>(image->lock());
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x) {
            const unsigned char* p = pixels.at(x, y);
            if (alpha) {
                *out++ = p[2];
                *out++ = p[1];
                *out++ = p[0];
                *out++ = p[3];
            } else {
                *out++ = p[0];
                *out++ = p[1];
                *out++ = p[2];
            }
        }
    image->unlock();
    const bool ok = driver->writeImageToFile(image, path.c_str(), static_cast<irr::u32>(quality));
    // createImage gave this function a reference, so it is released whether or not the write
    // succeeded.
    image->drop();
    if (!ok)
        std::fprintf(stderr, "mediagen: cannot write %s\n", path.c_str());
    return ok;
}

} // namespace

std::vector<unsigned char> tgaBytes(const RgbaPixels& pixels) {
    constexpr unsigned char kTrueColour = 2;
    constexpr unsigned char kTopLeftWith8AlphaBits = 0x20 | 8;
    std::vector<unsigned char> out = {0, 0, kTrueColour, 0, 0, 0, 0, 0, 0, 0, 0, 0}; // no id, no colour map, origin 0,0
    // 18 header bytes, the pixels and a 26-byte footer: two offsets of 4 bytes and an 18-byte
    // signature.
    out.reserve(18 + pixels.rgba.size() + 26);
    // The header has 16 bits for each side, so neither may exceed 65535.
    le::put16(out, static_cast<std::uint16_t>(pixels.width));
    le::put16(out, static_cast<std::uint16_t>(pixels.height));
    out.push_back(32);
    out.push_back(kTopLeftWith8AlphaBits);
    for (size_t i = 0; i < pixels.rgba.size(); i += 4) {
        const unsigned char* p = &pixels.rgba[i];
        out.insert(out.end(), {p[2], p[1], p[0], p[3]});
    }
    le::put32(out, 0); // no extension area
    le::put32(out, 0); // no developer area
    const char signature[] = "TRUEVISION-XFILE.";
    // sizeof counts the closing zero byte, which belongs to the signature: 17 characters and the
    // zero make 18.
    out.insert(out.end(), signature, signature + sizeof signature);
    return out;
}

std::vector<unsigned char> bmpBytes(const RgbaPixels& pixels) {
    constexpr std::uint32_t kHeaderBytes = 14 + 40;
    // Rounds the row up to a multiple of four: width 5 needs 15 bytes and gets 16, width 4 needs
    // 12 and stays at 12.
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(pixels.width) * 3 + 3) & ~3u;
    const std::uint32_t dataBytes = rowBytes * static_cast<std::uint32_t>(pixels.height);
    std::vector<unsigned char> out = {'B', 'M'};
    out.reserve(kHeaderBytes + dataBytes);
    le::put32(out, kHeaderBytes + dataBytes);
    le::put32(out, 0); // reserved
    le::put32(out, kHeaderBytes);
    le::put32(out, 40); // BITMAPINFOHEADER
    le::put32(out, static_cast<std::uint32_t>(pixels.width));
    le::put32(out, static_cast<std::uint32_t>(pixels.height));
    le::put16(out, 1);  // planes
    le::put16(out, 24); // bits a pixel
    le::put32(out, 0);  // uncompressed
    le::put32(out, dataBytes);
    // Four fields: horizontal and vertical resolution, colours used and important colours.
    for (int i = 0; i < 4; ++i)
        le::put32(out, 0); // resolution and palette: none
    // A positive height in the header means the bottom row is stored first.
    for (int y = pixels.height - 1; y >= 0; --y) {
        const size_t rowStart = out.size();
        for (int x = 0; x < pixels.width; ++x) {
            const unsigned char* p = pixels.at(x, y);
            out.insert(out.end(), {p[2], p[1], p[0]});
        }
        // Fills the row up to rowBytes with zeros; at width 5 that adds one byte.
        out.resize(rowStart + rowBytes, 0);
    }
    return out;
}

bool writeImageFile(irr::video::IVideoDriver* driver, const RgbaPixels& pixels, const std::string& path,
                    int quality) {
    // The engine's route is the fallback, so .tga and .bmp must be picked out before it.
    if (endsWith(path, ".tga"))
        return writeWholeFile(path, tgaBytes(pixels));
    if (endsWith(path, ".bmp"))
        return writeWholeFile(path, bmpBytes(pixels));
    return writeThroughEngine(driver, pixels, path, quality);
}
