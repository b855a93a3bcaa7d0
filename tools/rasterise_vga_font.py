#!/usr/bin/python3
"""Rasterise the standard VGA 8x16 text-mode font and its 9-dot alternates into glyph art files.

Reads the pixel outline font Px_IBM_VGA8.ttf (Debian package fonts-pc) and
writes the 256 glyphs of code page 437 in the text format read by
tools/glyph_table_gen (see the header of the file written).

Px_IBM_VGA9.ttf, beside it, is the same ROM drawn in 9-dot cells: the ninth
column as the hardware adds it (blank, or pixel 8 repeated for the line
graphics C0h..DFh), and at some codes the alternate shape the BIOS loads
over the 8x16 glyph for 9-dot text modes. The script compares the left 8
columns of every glyph with the 8-dot font, checks that the ninth column is
what the hardware would draw, and writes the codes that differ, with their
alternate shapes, to a second glyph art file. It stops if those codes are
not the nineteen expected ones.

The font is drawn on an 8x16 pixel grid: 16 pixels span unitsPerEm, row 0
starts at the ascent line, and every contour is made of axis-aligned pixel
squares. A pixel is set when its centre lies inside the outline (nonzero
winding rule), which reproduces the grid exactly.

Usage (Debian's python3 with python3-fonttools):
    /usr/bin/python3 tools/rasterise_vga_font.py \
        [--font /usr/share/fonts/pc/Px_IBM_VGA8.ttf] \
        [--output platform/pc/font/vga_8x16.glyphs] \
        [--nine-dot-font /usr/share/fonts/pc/Px_IBM_VGA9.ttf] \
        [--alternates-output platform/pc/font/vga_9dot_alternates.glyphs]
"""

import argparse
import sys

from fontTools.ttLib import TTFont

DEFAULT_FONT = "/usr/share/fonts/pc/Px_IBM_VGA8.ttf"
DEFAULT_OUTPUT = "platform/pc/font/vga_8x16.glyphs"
DEFAULT_NINE_DOT_FONT = "/usr/share/fonts/pc/Px_IBM_VGA9.ttf"
DEFAULT_ALTERNATES_OUTPUT = "platform/pc/font/vga_9dot_alternates.glyphs"

WIDTH = 8
NINE_DOT_WIDTH = 9

# The codes whose 9-dot shape is not the 8x16 glyph.
ALTERNATE_CODES = [0x1D, 0x30, 0x4D, 0x54, 0x56, 0x57, 0x58, 0x59, 0x5A,
                   0x6D, 0x76, 0x77, 0x78, 0x91, 0x9B, 0x9D, 0x9E, 0xAB, 0xAC]
# Codes whose ninth column repeats pixel 8 (line graphics).
LINE_GRAPHICS = range(0xC0, 0xE0)
HEIGHT = 16

# The PC shows pictures, not control functions, at codes 01h..1Fh and 7Fh.
CONTROL_PICTURES = {
    0x01: 0x263A, 0x02: 0x263B, 0x03: 0x2665, 0x04: 0x2666,
    0x05: 0x2663, 0x06: 0x2660, 0x07: 0x2022, 0x08: 0x25D8,
    0x09: 0x25CB, 0x0A: 0x25D9, 0x0B: 0x2642, 0x0C: 0x2640,
    0x0D: 0x266A, 0x0E: 0x266B, 0x0F: 0x263C, 0x10: 0x25BA,
    0x11: 0x25C4, 0x12: 0x2195, 0x13: 0x203C, 0x14: 0x00B6,
    0x15: 0x00A7, 0x16: 0x25AC, 0x17: 0x21A8, 0x18: 0x2191,
    0x19: 0x2193, 0x1A: 0x2192, 0x1B: 0x2190, 0x1C: 0x221F,
    0x1D: 0x2194, 0x1E: 0x25B2, 0x1F: 0x25BC, 0x7F: 0x2302,
}

# Between E0h and EEh the plain code page map picks glyphs this font has
# redrawn for eleven of the Greek letters; the ROM shapes of those sit at
# other code points. E1h, E6h, EBh and ECh keep the plain map.
ROM_GREEK = {
    0xE0: 0x0251,  # alpha
    0xE2: 0x1D26,  # Gamma
    0xE3: 0x1D28,  # pi
    0xE4: 0x2211,  # Sigma
    0xE5: 0x01A1,  # sigma
    0xE7: 0x1D1B,  # tau
    0xE8: 0x0278,  # Phi
    0xE9: 0x03F4,  # Theta
    0xEA: 0x2126,  # Omega
    0xED: 0x2205,  # phi
    0xEE: 0x2208,  # epsilon
}


def code_point(code):
    """Unicode code point whose glyph is the PC's shape for a CP437 code,
    or None for code 0 (always blank)."""
    if code == 0:
        return None
    if code in CONTROL_PICTURES:
        return CONTROL_PICTURES[code]
    if code in ROM_GREEK:
        return ROM_GREEK[code]
    return ord(bytes([code]).decode("cp437"))


def inside(x, y, contours):
    """Nonzero winding test of point (x, y) against closed polygons."""
    winding = 0
    for contour in contours:
        n = len(contour)
        for i in range(n):
            x0, y0 = contour[i]
            x1, y1 = contour[(i + 1) % n]
            if y0 <= y < y1 or y1 <= y < y0:
                # x of the edge at height y
                xe = x0 + (y - y0) * (x1 - x0) / (y1 - y0)
                if xe > x:
                    winding += 1 if y1 > y0 else -1
    return winding != 0


class Rasteriser:
    def __init__(self, path, width=WIDTH):
        self.width = width
        self.font = TTFont(path)
        self.cmap = self.font.getBestCmap()
        self.glyf = self.font["glyf"]
        em = self.font["head"].unitsPerEm
        if em % HEIGHT:
            raise SystemExit(f"unitsPerEm {em} is not a multiple of {HEIGHT}")
        self.unit = em // HEIGHT
        self.top = self.font["hhea"].ascent
        if self.top % self.unit:
            raise SystemExit(f"ascent {self.top} is not on the pixel grid")

    def contours(self, name):
        glyph = self.glyf[name]
        coords, ends, flags = glyph.getCoordinates(self.glyf)
        if any(not (flag & 1) for flag in flags):
            raise SystemExit(f"glyph {name}: curved outline, not a pixel font")
        result = []
        start = 0
        for end in ends:
            points = [tuple(coords[i]) for i in range(start, end + 1)]
            start = end + 1
            for px, py in points:
                if px % self.unit or py % self.unit:
                    raise SystemExit(f"glyph {name}: point ({px}, {py}) "
                                     "off the pixel grid")
                if not (0 <= px <= self.width * self.unit and
                        self.top - HEIGHT * self.unit <= py <= self.top):
                    raise SystemExit(f"glyph {name}: point ({px}, {py}) "
                                     f"outside the {self.width}x16 cell")
            result.append(points)
        return result

    def rows(self, code):
        """The 16 rows of a code, row 0 first, the leftmost pixel the top
        bit (bit 7 of a byte for the 8-dot font, bit 8 for the 9-dot one)."""
        cp = code_point(code)
        if cp is None:
            return [0] * HEIGHT
        if cp not in self.cmap:
            raise SystemExit(f"code {code}: U+{cp:04X} is not in the font")
        contours = self.contours(self.cmap[cp])
        rows = []
        for r in range(HEIGHT):
            y = self.top - r * self.unit - self.unit / 2
            byte = 0
            for c in range(self.width):
                x = c * self.unit + self.unit / 2
                if inside(x, y, contours):
                    byte |= 1 << (self.width - 1 - c)
            rows.append(byte)
        return rows


CHECKS = {
    0x00: [0x00] * 16,
    0x20: [0x00] * 16,
    0x41: [0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE,
           0xC6, 0xC6, 0xC6, 0xC6, 0x00, 0x00, 0x00, 0x00],
    0xB3: [0x18] * 16,
    0xC4: [0xFF if r == 7 else 0x00 for r in range(16)],
    0xDB: [0xFF] * 16,
}

HEADER = """\
; Standard VGA 8x16 text-mode font, code page 437, codes 0..255.
;
; Source: Px_IBM_VGA8.ttf from the Debian package fonts-pc,
; "The Ultimate Oldschool PC Font Pack" by VileR, licence CC BY-SA 4.0.
; Written by tools/rasterise_vga_font.py; see README.md beside this file.
;
; Glyph art format:
;   - A line starting with ';' is a comment. Blank lines between glyphs
;     are ignored.
;   - Each glyph starts with a header line "code N", N the decimal
;     character code 0..255. For printable ASCII (33..126) the character
;     follows in single quotes, e.g. "code 65 'A'"; it is informational
;     and must match N when present.
;   - The header is followed by exactly 16 rows, top row first. Each row
;     is exactly 8 characters: '#' is a set (foreground) pixel and '.'
;     a clear one. The leftmost character is bit 7 of the row byte.
;   - Each code appears at most once; codes may appear in any order.
"""


ALTERNATES_HEADER = """\
; The 9-dot alternates of the standard VGA 8x16 font: the shapes redrawn for
; 9-dot cells, which the BIOS loads over the 8x16 set at a text-mode set with
; 9-dot cells.
;
; Source: Px_IBM_VGA9.ttf from the Debian package fonts-pc (the 9-dot
; rendering of the same ROM as Px_IBM_VGA8.ttf, left 8 columns),
; "The Ultimate Oldschool PC Font Pack" by VileR, licence CC BY-SA 4.0.
; Written by tools/rasterise_vga_font.py; see README.md beside this file.
; Format: as vga_8x16.glyphs.
"""


def glyph_art(header, glyphs):
    """Glyph art text of (code, row bytes) pairs."""
    lines = [header]
    for code, rows in glyphs:
        lines.append(header_line(code) + "\n")
        for byte in rows:
            lines.append("".join("#" if byte & (0x80 >> c) else "."
                                 for c in range(WIDTH)) + "\n")
        lines.append("\n")
    return "".join(lines).rstrip("\n") + "\n"


def write(path, text):
    with open(path, "w", encoding="ascii", newline="\n") as out:
        out.write(text)


def alternates(glyphs, nine_dot):
    """The (code, rows) of the 9-dot glyphs whose left 8 columns differ from
    the 8-dot ones; None after reporting a ninth column the hardware would
    not draw or a set of codes other than the expected."""
    found = []
    ok = True
    for code in range(256):
        rows9 = nine_dot.rows(code)
        left = [row >> 1 for row in rows9]
        ninth = [row & 1 for row in rows9]
        wanted = ([byte & 1 for byte in left] if code in LINE_GRAPHICS
                  else [0] * HEIGHT)
        if ninth != wanted:
            print(f"code {code:02X}h: the ninth column is not the "
                  "hardware's", file=sys.stderr)
            ok = False
        if left != glyphs[code]:
            found.append((code, left))
    codes = [code for code, _ in found]
    if codes != ALTERNATE_CODES:
        print("the 9-dot font differs at " +
              " ".join(f"{code:02X}h" for code in codes) +
              ", expected " +
              " ".join(f"{code:02X}h" for code in ALTERNATE_CODES),
              file=sys.stderr)
        ok = False
    return found if ok else None


def header_line(code):
    if 33 <= code <= 126:
        return f"code {code} '{chr(code)}'"
    return f"code {code}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--font", default=DEFAULT_FONT)
    parser.add_argument("--output", default=DEFAULT_OUTPUT)
    parser.add_argument("--nine-dot-font", default=DEFAULT_NINE_DOT_FONT)
    parser.add_argument("--alternates-output",
                        default=DEFAULT_ALTERNATES_OUTPUT)
    args = parser.parse_args()

    raster = Rasteriser(args.font)
    glyphs = [raster.rows(code) for code in range(256)]

    failed = False
    for code, expected in CHECKS.items():
        if glyphs[code] != expected:
            got = " ".join(f"{b:02X}" for b in glyphs[code])
            print(f"check failed for code {code:02X}h: {got}", file=sys.stderr)
            failed = True
    if failed:
        return 1
    found = alternates(glyphs, Rasteriser(args.nine_dot_font, NINE_DOT_WIDTH))
    if found is None:
        return 1

    write(args.output, glyph_art(HEADER, enumerate(glyphs)))
    write(args.alternates_output, glyph_art(ALTERNATES_HEADER, found))
    return 0


if __name__ == "__main__":
    sys.exit(main())
