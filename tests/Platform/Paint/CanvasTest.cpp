// The software painter's primitives, pixel by pixel on small bitmaps.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Platform/Paint/Canvas.h"

namespace {

using Paint::CBitmap;
using Paint::CCanvas;
using Paint::SPoint;
using Paint::SRect;

// All three are opaque; inverting keeps alpha and flips the colour bits, so kBack becomes
// 0xFFFFFFFF ('X'), kFill 0xFFBBAA99 and kPen 0xFFEEDDCC.
constexpr uint32_t kBack = 0xFF000000, kPen = 0xFF112233, kFill = 0xFF445566;

// One character per pixel: '.' background, 'P' pen, 'F' fill, 'X' inverted
// background, '?' anything else; rows separated by '|'.
std::string Art(const CBitmap& bitmap, const std::map<uint32_t, char>& extra = {})
{
    std::string art;
    for (int y = 0; y < bitmap.Height(); ++y) {
        if (y)
            art += '|';
        for (int x = 0; x < bitmap.Width(); ++x) {
            const uint32_t pixel = bitmap.Pixel(x, y);
            auto found = extra.find(pixel);
            // The extra map is searched first, so a caller can name colours, such as inverted
            // ones, that the built-in letters don't cover.
            art += found != extra.end() ? found->second
                   : pixel == kBack     ? '.'
                   : pixel == kPen      ? 'P'
                   : pixel == kFill     ? 'F'
                   : pixel == 0xFFFFFFFF ? 'X'
                                         : '?';
        }
    }
    return art;
}

TEST(Canvas, BoxesHonourOriginAndClip)
{
    CBitmap bitmap(6, 4, kBack);
    CCanvas canvas(&bitmap);
    canvas.SetOrigin({1, 1});
    canvas.ClipTo({0, 0, 4, 2});  // bitmap (1, 1) to (5, 3)
    // Shifted by the origin the box spans bitmap x -4 to 3 and y -4 to 10; the clip cuts it to
    // columns 1 to 3 of rows 1 and 2.
    canvas.FillBox({-5, -5, 3, 10}, kFill);
    EXPECT_EQ(Art(bitmap), "......|.FFF..|.FFF..|......");
    canvas.SetClip(bitmap.Bounds());
    // The clip is now the whole bitmap, but the origin still applies, so this box lands on the
    // bitmap's outer border.
    canvas.FrameBox({-1, -1, 5, 3}, kPen);
    EXPECT_EQ(Art(bitmap), "PPPPPP|PFFF.P|PFFF.P|PPPPPP");
    // Row 1 from column 1 to 5 is inverted: the three fill pixels, the background pixel and the
    // pen pixel.
    canvas.XorBox({0, 0, 5, 1});
    const std::map<uint32_t, char> inverted = {{0xFFBBAA99, 'f'}, {0xFFEEDDCC, 'p'}};
    EXPECT_EQ(Art(bitmap, inverted), "PPPPPP|PfffXp|PFFF.P|PPPPPP");
    canvas.PutPixel(-2, 0, kFill);  // outside the bitmap: ignored
    // PutPixel also goes through the origin: (4, 1) lands on bitmap (5, 2).
    canvas.PutPixel(4, 1, kFill);
    EXPECT_EQ(Art(bitmap, inverted), "PPPPPP|PfffXp|PFFF.F|PPPPPP");
}

TEST(Canvas, LinesIncludeBothEnds)
{
    CBitmap bitmap(5, 3, kBack);
    CCanvas canvas(&bitmap);
    // Going right 4 and down 2, the line steps down twice, and both end pixels are painted.
    canvas.DrawLine({0, 0}, {4, 2}, kPen);
    EXPECT_EQ(Art(bitmap), "P....|.PP..|...PP");
    canvas.DrawLine({2, 0}, {2, 0}, kFill);  // a single point
    EXPECT_EQ(Art(bitmap), "P.F..|.PP..|...PP");
}

TEST(Canvas, XorLineInvertsEachPixelOnceAndUndoesItself)
{
    CBitmap bitmap(4, 4, kBack);
    CCanvas canvas(&bitmap);
    canvas.XorLine({0, 3}, {3, 0});
    EXPECT_EQ(Art(bitmap), "...X|..X.|.X..|X...");
    canvas.ClipTo({0, 0, 4, 2});
    // Inverting the same pixels again restores them, but the clip leaves rows 2 and 3 inverted.
    canvas.XorLine({0, 3}, {3, 0});  // only the upper half is undone
    EXPECT_EQ(Art(bitmap), "....|....|.X..|X...");
}

TEST(Canvas, DottedLinesAndBoxesInvertEveryOtherPixel)
{
    CBitmap bitmap(5, 3, kBack);
    CCanvas canvas(&bitmap);
    // Dots start on the first point and skip every other pixel: x 0, 2 and 4.
    canvas.DotLine({0, 0}, {4, 0});
    EXPECT_EQ(Art(bitmap), "X.X.X|.....|.....");
    CBitmap box(4, 3, kBack);
    CCanvas boxCanvas(&box);
    boxCanvas.DotBox({0, 0, 4, 3});
    EXPECT_EQ(Art(box), "X.X.|X..X|X.X.");
}

TEST(Canvas, EllipseRimInPenInsideInFill)
{
    CBitmap bitmap(7, 7, kBack);
    CCanvas canvas(&bitmap);
    // The right and bottom edges are exclusive, so the ellipse covers the 5 by 5 block from (1, 1)
    // to (5, 5).
    canvas.DrawEllipse({1, 1, 6, 6}, kPen, kFill);
    EXPECT_EQ(Art(bitmap), ".......|..PPP..|.PFFFP.|.PFFFP.|.PFFFP.|..PPP..|.......");
    CBitmap flat(4, 2, kBack);
    CCanvas flatCanvas(&flat);
    // A zero-height rectangle draws nothing, not even the pen rim.
    flatCanvas.DrawEllipse({0, 0, 4, 0}, kPen, kFill);  // empty: nothing
    EXPECT_EQ(Art(flat), "....|....");
}

TEST(Canvas, PolygonFillsPixelCornersThenOutlines)
{
    CBitmap bitmap(5, 5, kBack);
    CCanvas canvas(&bitmap);
    const SPoint triangle[3] = {{0, 0}, {4, 0}, {0, 4}};
    // The fill is painted first and the pen outline over it, so every edge pixel shows P and only
    // pixels inside the edges show F.
    canvas.DrawPolygon(3, triangle, kPen, kFill);
    EXPECT_EQ(Art(bitmap), "PPPPP|PFFP.|PFP..|PP...|P....");
    // The drop list's arrow: filled and outlined in one colour.
    CBitmap arrow(7, 5, kBack);
    CCanvas arrowCanvas(&arrow);
    const SPoint down[3] = {{1, 1}, {5, 1}, {3, 3}};
    // With pen and fill the same colour the arrow becomes solid rows of 5, 3 and 1 pixels.
    arrowCanvas.DrawPolygon(3, down, kFill, kFill);
    EXPECT_EQ(Art(arrow), ".......|.FFFFF.|..FFF..|...F...|.......");
}

TEST(Canvas, BevelEdgesRunAsAPenMoves)
{
    // Each channel is 99, and the expected shades 143 and 41 match the 143/99 and 41/99 ratios
    // ScaleColour is tested with below.
    const uint32_t colour = 0xFF636363;  // 99: light 143, dark 41
    const uint32_t light = 0xFF8F8F8F, dark = 0xFF292929;
    const std::map<uint32_t, char> shades = {{light, 'L'}, {dark, 'D'}, {colour, 'C'}};
    CBitmap bitmap(4, 3, kBack);
    CCanvas canvas(&bitmap);
    canvas.DrawBevel({0, 0, 4, 3}, colour, true, true);
    // With both flags true the top row and left edge are light and the bottom row and right edge
    // dark; both false swaps them.
    EXPECT_EQ(Art(bitmap, shades), "LLLL|LCCD|DDDD");
    canvas.DrawBevel({0, 0, 4, 3}, colour, false, false);
    EXPECT_EQ(Art(bitmap, shades), "DDDD|DCCL|LLLL");
}

TEST(Canvas, BitmapCopiesOnlyWhatTheSourceHasAndTheClipAllows)
{
    CBitmap source(3, 2, kFill);
    source.Row(0)[0] = kPen;
    CBitmap bitmap(5, 4, kBack);
    CCanvas canvas(&bitmap);
    // Only the source's 3 by 2 pixels are copied, starting at (1, 1); the rest of the larger
    // rectangle keeps the background.
    canvas.DrawBitmap({1, 1, 10, 10}, source);  // larger than the source
    EXPECT_EQ(Art(bitmap), ".....|.PFF.|.FFF.|.....");
    CBitmap clipped(3, 2, kBack);
    CCanvas clippedCanvas(&clipped);
    clippedCanvas.DrawBitmap({-1, -1, 2, 1}, source);  // starts above and left of the target
    // The source is not shifted to fit: its pixel (1, 1) lands on (0, 0), and its P pixel at (0,
    // 0) falls outside and is dropped.
    EXPECT_EQ(Art(clipped), "FF.|...");
}

TEST(Canvas, ScaleColourClampsEachChannel)
{
    // Each channel is multiplied by 143/99 and truncated: 0x80 is 128, giving 184 or 0xB8; alpha
    // comes out 0xFF whatever came in.
    EXPECT_EQ(Paint::ScaleColour(0x00808080, 143, 99), 0xFFB8B8B8u);
    // 0xFF times 143/99 is 368 and clamps to 255; 0x40 gives 92, which is 0x5C.
    EXPECT_EQ(Paint::ScaleColour(0x12FF4000, 143, 99), 0xFFFF5C00u);
    // 30 times 5/4 is 37.5 and 30 times 41/99 is 12.4; both round down, to 0x25 here and 0x0C on
    // the next line.
    EXPECT_EQ(Paint::ScaleColour(0xFF1E1E1E, 5, 4), 0xFF252525u);
    EXPECT_EQ(Paint::ScaleColour(0xFF1E1E1E, 41, 99), 0xFF0C0C0Cu);
}

TEST(Canvas, TextDrawsInItsColourInsideTheClip)
{
    auto font = Paint::CFont::Create("Verdana", 10, 0);
    // Create yields nothing usable when the font can't be loaded, so the test stops here in that
    // case.
    ASSERT_TRUE(font);
    const int width = font->TextWidth("Demo");
    EXPECT_GT(width, 10);
    // Widths add up over repeated text: the string twice is exactly twice as wide.
    EXPECT_EQ(font->TextWidth("DemoDemo"), 2 * width);
    EXPECT_GT(font->Height(), 9);
    CBitmap bitmap(width + 4, font->Height() + 2, kBack);
    CCanvas canvas(&bitmap);
    canvas.DrawText(*font, "Demo", {2, 1}, kPen);
    int inked = 0;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) {
            const uint32_t pixel = bitmap.Pixel(x, y);
            // Flags of 0 give a one-bit font, so each pixel is either untouched or the pen colour.
            ASSERT_TRUE(pixel == kBack || pixel == kPen) << x << "," << y;  // one-bit glyphs
            inked += pixel == kPen;
            if (pixel == kPen) {
                EXPECT_GE(x, 2);
                // Ink stays within the measured width from the text's x of 2.
                EXPECT_LT(x, width + 2);
            }
        }
    EXPECT_GT(inked, 20);
    // Clipped to the left half, nothing lands right of it.
    CBitmap half(width + 4, font->Height() + 2, kBack);
    CCanvas halfCanvas(&half);
    halfCanvas.ClipTo({0, 0, width / 2, half.Height()});
    halfCanvas.DrawText(*font, "Demo", {2, 1}, kPen);
    for (int y = 0; y < half.Height(); ++y)
        for (int x = width / 2; x < half.Width(); ++x)
            EXPECT_EQ(half.Pixel(x, y), kBack);
}

TEST(Canvas, AntialiasedTextBlendsWithTheBackground)
{
    auto font = Paint::CFont::Create("Century Gothic", 18, Paint::FONT_ANTIALIAS);
    ASSERT_TRUE(font);
    CBitmap bitmap(80, 24, 0xFF000000);
    CCanvas canvas(&bitmap);
    canvas.DrawText(*font, "Sample", {0, 0}, 0xFFFF0000);
    bool partial = false, full = false;
    for (uint32_t pixel : bitmap.Pixels()) {
        // The mask drops alpha and keeps green and blue, which must stay 0 since only red ink is
        // blended over black.
        EXPECT_EQ(pixel & 0x0000FFFF, 0u);  // only red is ever blended in
        const uint32_t red = (pixel >> 16) & 0xFF;
        // At least one blended edge pixel and one fully covered pixel must appear.
        partial |= red > 0 && red < 255;
        full |= red == 255;
    }
    EXPECT_TRUE(partial);
    EXPECT_TRUE(full);
}

} // namespace
