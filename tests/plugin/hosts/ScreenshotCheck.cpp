// Looks for the Corvane editor, drawn at its base size, in an X screenshot (xwd's format).
// Exit 0 when found, 1 when the picture is not there, 2 on a file it cannot read.
//   corvane_screenshot_check SHOT.xwd
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{
// Decodes the screenshot into plain RGB pixels, then finds the editor by the one colour that marks
// its first panel. The box around that colour gives the editor's origin, and sample points and
// text areas are checked relative to it, so the window may be anywhere on the screen. Mismatches
// are printed and counted, so one run shows all of them before the exit code is chosen.
struct Shot
{
    int width = 0, height = 0;
    // Row by row from the top: pixel (x, y) is at y * width + x.
    std::vector<uint32_t> rgb; // 0xRRGGBB

    uint32_t at (int x, int y) const
    {
        // Outside the picture the result has its top byte set, which no stored pixel has, so it
        // matches no expected colour and callers need no bounds check.
        return x >= 0 && y >= 0 && x < width && y < height ? rgb[(size_t) (y * width + x)] : 0xffffffffu;
    }
};

// The casts come before the shifts because a byte of 128 or more shifted by 24 would overflow an
// int.
uint32_t bigEndian (const unsigned char* p) { return (uint32_t) p[0] << 24 | (uint32_t) p[1] << 16 | (uint32_t) p[2] << 8 | p[3]; }

// Only what Xvfb gives at depth 24: a ZPixmap of 24- or 32-bit pixels with 8-bit masks.
bool readXwd (const char* path, Shot& shot)
{
    std::ifstream in (path, std::ios::binary);
    const std::vector<unsigned char> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    // The fixed header is 25 words of 4 bytes, all read below.
    if (bytes.size() < 100)
        return false;
    uint32_t h[25];
    for (int i = 0; i < 25; ++i)
        h[i] = bigEndian (&bytes[(size_t) i * 4]);
    const uint32_t headerSize = h[0], format = h[2], width = h[4], height = h[5], byteOrder = h[7];
    const uint32_t bitsPerPixel = h[11], bytesPerLine = h[12], ncolors = h[19];
    // The size limit also keeps y * width + x within an int: at most 10^8 pixels.
    if (h[1] != 7 || format != 2 || width == 0 || height == 0 || width > 10000 || height > 10000)
        return false;
    const uint32_t bytesPerPixel = bitsPerPixel / 8;
    // Rows may be padded, so a line may be longer than its pixels need but not shorter.
    if ((bitsPerPixel != 24 && bitsPerPixel != 32) || bytesPerLine < width * bytesPerPixel)
        return false;
    // The pixels follow the header and a colour table of 12 bytes an entry: a 160-byte header and
    // 256 colours put them at 160 + 3072 = 3232.
    const size_t start = (size_t) headerSize + (size_t) ncolors * 12;
    if (bytes.size() < start + (size_t) bytesPerLine * height)
        return false;

    shot.width = (int) width;
    shot.height = (int) height;
    shot.rgb.resize ((size_t) width * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
        {
            const unsigned char* p = &bytes[start + (size_t) y * bytesPerLine + (size_t) x * bytesPerPixel];
            // In big-endian order the colour is in the last three bytes of a pixel, so a 32-bit
            // one skips its first byte. In little-endian order 99 5c 1c 00 reads as 0x1c5c99.
            const unsigned char* low = byteOrder == 0 ? p : p + bytesPerPixel - 3;
            const uint32_t v = byteOrder == 0 ? (uint32_t) low[0] | (uint32_t) low[1] << 8 | (uint32_t) low[2] << 16
                                              : (uint32_t) low[0] << 16 | (uint32_t) low[1] << 8 | low[2];
            shot.rgb[(size_t) (y * width + x)] = v & 0xffffff;
        }
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    Shot shot;
    if (argc != 2 || ! readXwd (argv[1], shot))
    {
        std::fprintf (stderr, "cannot read an xwd screenshot\n");
        return 2;
    }

    // The first panel's colour is used nowhere else: its extent places the editor.
    const uint32_t mixPanel = 0x1c5c99;
    // An inside-out box, so the first matching pixel sets all four edges.
    int minX = shot.width, minY = shot.height, maxX = -1, maxY = -1;
    long count = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            if (shot.at (x, y) == mixPanel)
            {
                minX = x < minX ? x : minX;
                minY = y < minY ? y : minY;
                maxX = x > maxX ? x : maxX;
                maxY = y > maxY ? y : maxY;
                ++count;
            }
    if (count == 0)
    {
        std::printf ("no editor panel on the screen\n");
        return 1;
    }
    // The panel starts 25 pixels right of and 85 below the editor's corner: a panel at (125, 185)
    // puts the origin at (100, 100).
    const int ox = minX - 25, oy = minY - 85;
    std::printf ("mix panel %dx%d at (%d, %d), %ld pixels; editor origin (%d, %d)\n",
                 maxX - minX + 1, maxY - minY + 1, minX, minY, count, ox, oy);

    struct Point { int x, y; uint32_t rgb; const char* what; };
    const Point points[] = {
        { 10, 80, 0x000000, "background" },       { 810, 200, 0x000000, "background, right" },
        { 160, 200, 0x235688, "decay panel" },      { 380, 200, 0x285076, "size panel" },
        { 508, 170, 0x2a4864, "eq panel" },         { 718, 170, 0x293e52, "mod panel" },
        { 255, 210, 0x000000, "decay knob body" },  { 255, 155, 0xffffff, "decay knob pointer" },
    };
    int failures = 0;
    // Both edges are inclusive, hence the + 1. A partly covered panel, or a stray pixel of its
    // colour elsewhere, changes the box and fails here.
    if (maxX - minX + 1 != 110 || maxY - minY + 1 != 240)
    {
        std::printf ("the mix panel is not 110 x 240\n");
        ++failures;
    }
    for (const auto& p : points)
        if (shot.at (ox + p.x, oy + p.y) != p.rgb)
        {
            std::printf ("%s: %06x, expected %06x\n", p.what, shot.at (ox + p.x, oy + p.y), p.rgb);
            ++failures;
        }

    // Text: the title and the help line put light pixels where the editor draws them.
    const struct { int x, y, w, h; const char* what; } texts[] = { { 20, 10, 280, 55, "title" }, { 25, 390, 400, 30, "help line" } };
    for (const auto& t : texts)
    {
        long lit = 0;
        // Counts pixels whose blue byte is above 0xc0, brighter than the panels' blues. The second
        // test leaves out positions off the screen, whose low byte is 0xff too.
        for (int y = oy + t.y; y < oy + t.y + t.h; ++y)
            for (int x = ox + t.x; x < ox + t.x + t.w; ++x)
                lit += (shot.at (x, y) & 0xff) > 0xc0 && shot.at (x, y) != 0xffffffffu;
        if (lit < 100)
        {
            std::printf ("no %s text\n", t.what);
            ++failures;
        }
    }
    std::printf (failures == 0 ? "the editor is on the screen\n" : "not the editor's picture\n");
    return failures == 0 ? 0 : 1;
}
