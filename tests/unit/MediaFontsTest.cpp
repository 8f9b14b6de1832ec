#include "TestDevices.h"

using namespace irr;
using testsupport::NullDeviceTest;

namespace {

class MediaFontsTest : public NullDeviceTest {
protected:
    core::dimension2d<u32> size(gui::IGUIFont* font, const wchar_t* text) { return font->getDimension(text); }
};

} // namespace

TEST_F(MediaFontsTest, FontsAndPagesAreInTheArchive) {
    for (const char* name : {"scorefont.xml", "scorefont0.png", "smallfont.xml", "smallfont0.png", "font1.bmp"})
        EXPECT_TRUE(device->getFileSystem()->existFile(name)) << name;
}

TEST_F(MediaFontsTest, XmlFontsLoadAndMeasureGrowingText) {
    for (const char* name : {"scorefont.xml", "smallfont.xml"}) {
        SCOPED_TRACE(name);
        gui::IGUIFont* font = guienv->getFont(name);
        ASSERT_NE(font, nullptr);
        const auto zero = size(font, L"SCORE 0"), thousand = size(font, L"SCORE 1000");
        EXPECT_GT(zero.Width, 0u);
        EXPECT_LT(zero.Width, thousand.Width);
        EXPECT_EQ(zero.Height, thousand.Height);
        // Every printable character has its own glyph: a string of all of them is wider
        // than the same number of spaces would be, and escaped characters are there.
        for (const wchar_t* text : {L"&", L"<", L">", L"\"", L"~", L"W"})
            EXPECT_GT(size(font, text).Width, size(font, L" ").Width) << static_cast<char>(text[0]);
        EXPECT_GT(size(font, L" ").Width, 0u);
    }
}

TEST_F(MediaFontsTest, ScoreFontIsAboutFortyPixelsAndSmallFontHalfOfIt) {
    gui::IGUIFont* score = guienv->getFont("scorefont.xml");
    gui::IGUIFont* small = guienv->getFont("smallfont.xml");
    ASSERT_NE(score, nullptr);
    ASSERT_NE(small, nullptr);
    const auto big = size(score, L"Game Over!! You scored"), little = size(small, L"Game Over!! You scored");
    EXPECT_GE(big.Height, 40u);
    EXPECT_LE(big.Height, 64u);
    const double heightRatio = double(little.Height) / big.Height, widthRatio = double(little.Width) / big.Width;
    EXPECT_GT(heightRatio, 0.4);
    EXPECT_LT(heightRatio, 0.65);
    EXPECT_GT(widthRatio, 0.4);
    EXPECT_LT(widthRatio, 0.65);
    // The longest game-over line fits a 1024-pixel screen in the small font.
    EXPECT_LT(size(small, L"but you didn't beat the high score of 999999 Marvellous points :(").Width, 1000u);
}
