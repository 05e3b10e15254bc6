/*
 * Checks the bytes of the two built-in icons against the ICO layout: a directory with one entry,
 * then a bitmap header, an optional palette, the colour rows and a one-bit mask. Image::Parse cuts
 * the file into these parts, and the tests look up single pixels in them. The parameterized test
 * covers the structure of both icons; the other two check how mask and colour agree in each
 * picture.
 */
#include "schedule/window_description/icons.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <utility>

namespace pellowin {
namespace {

using Bytes = std::span<const std::uint8_t>;

// Little-endian, low byte first. The caller must keep at + 1 inside the span, as indexing does not
// check it.
std::uint32_t U16(Bytes b, std::size_t at) {
  return b[at] | b[at + 1] << 8;
}

std::uint32_t U32(Bytes b, std::size_t at) {
  return U16(b, at) | U16(b, at + 2) << 16;
}

// One 32x32 image read the way the system's icon loader reads it.
struct Image {
  // Views into the file's bytes, not copies, so those bytes must outlive the Image.
  Bytes info, palette, pixels, mask;
  std::uint32_t bit_count = 0;

  static Image Parse(Bytes file) {
    Image im;
    // The directory entry follows the 6-byte header; size and offset sit 8 and 12 bytes into it.
    const std::uint32_t size = U32(file, 6 + 8), offset = U32(file, 6 + 12);
    im.info = file.subspan(offset, size);
    im.bit_count = U16(im.info, 14);
    // At 8 bits this gives 256 entries of 4 bytes, or 1024 bytes; at 32 bits there is no palette.
    const std::size_t colours = im.bit_count <= 8 ? std::size_t{1} << im.bit_count : 0;
    im.palette = im.info.subspan(40, colours * 4);
    im.pixels = im.info.subspan(40 + im.palette.size(), 32 * 32 * im.bit_count / 8);
    // Takes whatever is left, so surplus bytes show up as a mask of the wrong size.
    im.mask = im.info.subspan(40 + im.palette.size() + im.pixels.size());
    return im;
  }

  // x, y from the top left; the stored rows run bottom-up.
  bool Transparent(int x, int y) const { return (mask[(31 - y) * 4 + x / 8] >> (7 - x % 8)) & 1; }
  // Only for the 8-bit image, where one byte is one pixel.
  std::uint8_t Index(int x, int y) const { return pixels[(31 - y) * 32 + x]; }
  // Only for the 32-bit image: alpha is the last of a pixel's four bytes.
  std::uint8_t Alpha(int x, int y) const { return pixels[((31 - y) * 32 + x) * 4 + 3]; }
};

struct IconCase {
  std::string name;
  Bytes (*get)();
  std::uint32_t bit_count;
  std::size_t file_size;
  // Lets GoogleTest print the name instead of the raw bytes of the struct.
  friend void PrintTo(const IconCase& c, std::ostream* os) { *os << c.name; }
};

class IconStructure : public testing::TestWithParam<IconCase> {};

TEST_P(IconStructure, IsOneWellFormed32x32Image) {
  const IconCase& c = GetParam();
  const Bytes file = c.get();
  ASSERT_EQ(file.size(), c.file_size);

  EXPECT_EQ(U16(file, 0), 0u);  // reserved
  EXPECT_EQ(U16(file, 2), 1u);  // icon, not cursor
  EXPECT_EQ(U16(file, 4), 1u);  // one image

  const Bytes entry = file.subspan(6, 16);
  EXPECT_EQ(entry[0], 32);
  EXPECT_EQ(entry[1], 32);
  EXPECT_EQ(entry[2], 0);  // no colour count below 256
  EXPECT_EQ(entry[3], 0);
  EXPECT_EQ(U16(entry, 4), 1u);
  EXPECT_EQ(U16(entry, 6), c.bit_count);
  const std::uint32_t size = U32(entry, 8), offset = U32(entry, 12);
  EXPECT_EQ(offset, 22u);
  // Must hold before Parse, which cuts with these values unchecked. 22 is the 6-byte header plus
  // one 16-byte entry.
  ASSERT_EQ(std::size_t{offset} + size, file.size());

  const Image im = Image::Parse(file);
  EXPECT_EQ(U32(im.info, 0), 40u);
  EXPECT_EQ(U32(im.info, 4), 32u);
  EXPECT_EQ(U32(im.info, 8), 64u);  // colour rows and mask rows
  EXPECT_EQ(U16(im.info, 12), 1u);
  EXPECT_EQ(im.bit_count, c.bit_count);
  EXPECT_EQ(U32(im.info, 16), 0u);  // uncompressed
  const std::uint32_t image_size = U32(im.info, 20);
  // Uncompressed bitmaps may leave this 0; otherwise it counts colour and mask, 1024 + 128 = 1152
  // for the window icon.
  EXPECT_TRUE(image_size == 0 || image_size == im.pixels.size() + 128) << image_size;
  EXPECT_EQ(U32(im.info, 32), 0u);  // every palette entry in use
  EXPECT_EQ(im.mask.size(), 128u);  // nothing after the mask

  // A mask inverted or flipped would hide the clock and show its surroundings.
  constexpr std::array<std::pair<int, int>, 4> kCorners{{{0, 0}, {31, 0}, {0, 31}, {31, 31}}};
  for (auto [x, y] : kCorners) {
    EXPECT_TRUE(im.Transparent(x, y)) << x << "," << y;
  }
  // Stored row 31 - 18 = 13, so mask byte 13 * 4 + 2 = 54, top bit.
  EXPECT_FALSE(im.Transparent(16, 18));  // middle of the face
}

// The sizes add up from the parts: 22 + 40 + 1024 + 1024 + 128 = 2238, and 22 + 40 + 4096 + 128 =
// 4286.
INSTANTIATE_TEST_SUITE_P(Icons, IconStructure,
                         testing::Values(IconCase{"Window", &WindowIconIco, 8, 2238},
                                         IconCase{"Tray", &TrayIconIco, 32, 4286}),
                         [](const auto& param_info) { return param_info.param.name; });

TEST(TrayIcon, MaskMarksExactlyThePixelsWithNoAlpha) {
  const Image im = Image::Parse(TrayIconIco());
  int soft = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const std::uint8_t a = im.Alpha(x, y);
      // Both ways: a drawer that uses the mask and one that uses alpha leave out the same pixels.
      EXPECT_EQ(im.Transparent(x, y), a == 0) << x << "," << y;
      if (a != 0 && a != 255) ++soft;
    }
  }
  EXPECT_GT(soft, 0) << "alpha is only on or off; the edges are not smoothed";
}

TEST(WindowIcon, IsAPictureOverAClearBackground) {
  const Image im = Image::Parse(WindowIconIco());
  int opaque = 0, clear = 0;
  bool several_colours = false;
  const std::uint8_t first = im.Index(16, 18);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      if (!im.Transparent(x, y)) {
        ++opaque;
        several_colours |= im.Index(x, y) != first;
        continue;
      }
      ++clear;
      // The colour is XORed onto the screen under the mask, so it must be black.
      const Bytes bgr = im.palette.subspan(im.Index(x, y) * 4, 3);
      EXPECT_EQ(bgr[0] | bgr[1] | bgr[2], 0) << x << "," << y;
    }
  }
  // Loose bounds out of 1024 pixels; they catch an empty or a filled square, not small changes to
  // the drawing.
  EXPECT_GT(opaque, 200);
  EXPECT_GT(clear, 100);
  EXPECT_TRUE(several_colours);
}

}  // namespace
}  // namespace pellowin
