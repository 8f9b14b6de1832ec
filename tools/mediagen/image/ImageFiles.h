#pragma once
// Picture files with the same bytes on every host. TGA and BMP are assembled here byte by
// byte (the engine's writers copy their headers and pixels from memory, so on a big-endian
// host they come out byte-swapped); PNG and JPEG go through the engine's writers, handed an
// image whose memory holds the bytes those writers expect whatever the host's byte order.
#include <irrlicht.h>

#include <string>
#include <vector>

// Rows top first, four bytes a pixel: red, green, blue, alpha.
struct RgbaPixels {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;

    RgbaPixels(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4) {}
    unsigned char* at(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
    const unsigned char* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

// 32-bit true-colour TGA, top-left origin, alpha kept, with the TGA 2.0 footer.
std::vector<unsigned char> tgaBytes(const RgbaPixels& pixels);
// 24-bit BMP, bottom row first, rows padded to four bytes, alpha dropped.
std::vector<unsigned char> bmpBytes(const RgbaPixels& pixels);

// Writes the picture in the format its extension names (.tga, .bmp, .png with alpha, .jpg
// without, quality 0-100). False with a message on stderr on failure.
bool writeImageFile(irr::video::IVideoDriver* driver, const RgbaPixels& pixels, const std::string& path,
                    int quality = 0);
