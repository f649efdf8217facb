#!/usr/bin/env python3
"""Write platform/font_tables.cpp: the 8x8, 8x14 and 8x16 glyphs of the 256
CP866 codes and the Unicode character of each code.

The glyphs come from the console fonts of the Debian package
console-setup-linux, which must be installed:

    apt-get install console-setup-linux && python3 tools/make_fonts.py

Only the Python standard library is used. A character a font lacks is
drawn with a stand-in character, or, for a box-drawing character, with the
glyph of another size fitted to this one; each substitution is warned of
and listed in the output. The run fails if no glyph can be found.
"""

import gzip
import struct
import subprocess
import sys
import textwrap
from pathlib import Path

PACKAGE = "console-setup-linux"
FONT_DIR = Path("/usr/share/consolefonts")
# Table name in fonts.h and font file, by glyph height.
FONTS = {
    8: ("kFont8x8", "FullCyrSlav-VGA8.psf.gz"),
    14: ("kFont8x14", "FullCyrSlav-VGA14.psf.gz"),
    16: ("kFont8x16", "FullCyrSlav-VGA16.psf.gz"),
}
DOC_DIR = Path("/usr/share/doc") / PACKAGE
COPYRIGHT = DOC_DIR / "copyright"
COPYRIGHT_FONTS = DOC_DIR / "copyright.fonts.gz"
# Sentences quoted in the generated file; each is checked against the
# installed copyright files so that a changed licence stops the run.
PUBLIC_DOMAIN = "All console fonts are public domain by nature."
LEGACY_PUBLIC_DOMAIN = ("These fonts were automatically generated from "
                        "console fonts.  Because of that they are public "
                        "domain.")
# The 16-line face is built from this BDF font (plus public-domain legacy
# fonts); its notice must travel with copies, so it is reproduced whole.
VGA16_SOURCE = "u_vga16.bdf"
OUTPUT = Path(__file__).resolve().parent.parent / "platform" / "font_tables.cpp"

CODES = 256
COMMENT_WIDTH = 76
GLYPH_WIDTH = 8
ASCII_PRINTABLE = range(32, 127)

# What the PC shows at codes 0-31 and 127 instead of control characters.
# Code 0 is a blank cell and maps to U+0000.
PC_SYMBOLS = {
    0: 0x0000,
    1: 0x263A, 2: 0x263B, 3: 0x2665, 4: 0x2666, 5: 0x2663, 6: 0x2660,
    7: 0x2022, 8: 0x25D8, 9: 0x25CB, 10: 0x25D9, 11: 0x2642, 12: 0x2640,
    13: 0x266A, 14: 0x266B, 15: 0x263C, 16: 0x25BA, 17: 0x25C4,
    18: 0x2195, 19: 0x203C, 20: 0x00B6, 21: 0x00A7, 22: 0x25AC,
    23: 0x21A8, 24: 0x2191, 25: 0x2193, 26: 0x2192, 27: 0x2190,
    28: 0x221F, 29: 0x2194, 30: 0x25B2, 31: 0x25BC,
    127: 0x2302,
}
BLANK_CODE = 0

# Characters of the same shape under another code point, tried in order
# when a font lacks the first.
STAND_INS = {
    0x25BA: [0x25B6],  # black right-pointing pointer -> triangle
    0x25C4: [0x25C0],  # black left-pointing pointer -> triangle
}

BOX_DRAWING = range(0x2500, 0x2580)
LIGHT_HORIZONTAL = 0x2500
DOUBLE_HORIZONTAL = 0x2550
# Bit 7 and bit 0: the leftmost and rightmost pixel of a row.
EDGE_PIXELS = 0x81

PSF1_MAGIC = b"\x36\x04"
PSF1_HEADER_SIZE = 4
PSF1_MODE512 = 0x01
PSF1_MODEHASTAB = 0x02
PSF1_MODEHASSEQ = 0x04
PSF1_SEPARATOR = 0xFFFF
PSF1_STARTSEQ = 0xFFFE
PSF2_MAGIC = b"\x72\xb5\x4a\x86"
PSF2_HAS_UNICODE_TABLE = 0x01
PSF2_SEPARATOR = 0xFF
PSF2_STARTSEQ = 0xFE


class Font:
    """One PSF font: glyph height and the glyph of each Unicode character."""

    def __init__(self, path, height, glyphs):
        self.path = path
        self.height = height
        self.glyphs = glyphs


def fail(message):
    """Stop the run with a message; nothing is written."""
    sys.exit(f"make_fonts.py: error: {message}")


def warn(message):
    """Report a substitution on standard error."""
    print(f"make_fonts.py: warning: {message}", file=sys.stderr)


def map_glyphs(bitmaps, entries):
    """Build the character -> glyph map; the first glyph listing a character
    wins. Each entry is the list of single characters of one glyph."""
    glyphs = {}
    for bitmap, chars in zip(bitmaps, entries):
        for char in chars:
            glyphs.setdefault(char, bitmap)
    return glyphs


def read_psf1(path, data):
    """Parse a PSF version 1 font (width is always 8)."""
    mode, height = data[2], data[3]
    if not mode & (PSF1_MODEHASTAB | PSF1_MODEHASSEQ):
        fail(f"{path}: no Unicode table")
    count = 512 if mode & PSF1_MODE512 else 256
    start = PSF1_HEADER_SIZE
    bitmaps = [data[start + i * height:start + (i + 1) * height]
               for i in range(count)]
    entries = []
    offset = start + count * height
    for _ in range(count):
        chars, in_sequence = [], False
        while True:
            (value,) = struct.unpack_from("<H", data, offset)
            offset += 2
            if value == PSF1_SEPARATOR:
                break
            # After the first sequence marker come only combining sequences,
            # which a one-character cell never shows.
            in_sequence = in_sequence or value == PSF1_STARTSEQ
            if not in_sequence:
                chars.append(value)
        entries.append(chars)
    return Font(path, height, map_glyphs(bitmaps, entries))


def read_psf2(path, data):
    """Parse a PSF version 2 font; only 8-pixel-wide glyphs are accepted."""
    (_, _, header, flags, count, size, height,
     width) = struct.unpack_from("<4s7I", data)
    if width != GLYPH_WIDTH or size != height:
        fail(f"{path}: glyphs are {width} x {height}, not {GLYPH_WIDTH} wide")
    if not flags & PSF2_HAS_UNICODE_TABLE:
        fail(f"{path}: no Unicode table")
    bitmaps = [data[header + i * size:header + (i + 1) * size]
               for i in range(count)]
    table = data[header + count * size:].split(bytes([PSF2_SEPARATOR]))
    entries = [[ord(c) for c in entry.split(bytes([PSF2_STARTSEQ]))[0]
                .decode("utf-8")] for entry in table[:count]]
    return Font(path, height, map_glyphs(bitmaps, entries))


def read_font(path):
    """Read a gzip-compressed PSF font of either version."""
    try:
        data = gzip.open(path).read()
    except OSError as error:
        fail(f"{path}: {error} (is {PACKAGE} installed?)")
    if data.startswith(PSF1_MAGIC):
        return read_psf1(path, data)
    if data.startswith(PSF2_MAGIC):
        return read_psf2(path, data)
    fail(f"{path}: not a PSF font")


def cp866_unicode():
    """The Unicode character that each CP866 code shows."""
    table = []
    for code in range(CODES):
        if code in PC_SYMBOLS:
            table.append(PC_SYMBOLS[code])
        elif code in ASCII_PRINTABLE:
            table.append(code)
        else:
            table.append(ord(bytes([code]).decode("cp866")))
    return table


def edge_rows(glyph):
    """Rows in which a horizontal stroke reaches the side of the cell."""
    return [row for row, bits in enumerate(glyph) if bits & EDGE_PIXELS]


def realign(char, donor, font):
    """A box-drawing glyph of donor, fitted to the height of font.

    The glyph is shifted so that its horizontal strokes land on the rows
    where font draws the same stroke (single or double, as in U+2500 and
    U+2550), then cut or extended by repeating its edge rows: box glyphs
    run straight through the top and bottom of the cell. None if the
    glyph's strokes match neither reference.
    """
    glyph = donor.glyphs[char]
    rows = edge_rows(glyph)
    if not rows:
        return None
    for stroke in (LIGHT_HORIZONTAL, DOUBLE_HORIZONTAL):
        if stroke not in donor.glyphs or stroke not in font.glyphs:
            continue
        wanted = edge_rows(font.glyphs[stroke])
        if rows == edge_rows(donor.glyphs[stroke]):
            shift = wanted[0] - rows[0]
            if [row + shift for row in rows] != wanted:
                return None
            return bytes(glyph[min(max(row - shift, 0), donor.height - 1)]
                         for row in range(font.height))
    return None


def realigns_faithfully(donor, font):
    """True if realign() turns every box-drawing glyph the two fonts share
    into exactly the glyph font draws: only then may it fill font's gaps."""
    for char in BOX_DRAWING:
        if char in donor.glyphs and char in font.glyphs:
            fitted = realign(char, donor, font)
            if fitted is not None and fitted != font.glyphs[char]:
                return False
    return True


def describe(char):
    """U+XXXX and the character itself, for messages and comments."""
    text = f"U+{char:04X}"
    return f"{text} '{chr(char)}'" if chr(char).isprintable() else text


def find_glyph(char, font, fonts):
    """The glyph font shows for char, trying stand-ins and then the same
    box-drawing character of another size. Returns the glyph and a note
    saying how it was substituted, or None if the font has the character."""
    if char in font.glyphs:
        return font.glyphs[char], None
    for stand_in in STAND_INS.get(char, []):
        if stand_in in font.glyphs:
            return font.glyphs[stand_in], f"drawn as {describe(stand_in)}"
    if char in BOX_DRAWING:
        donors = sorted((f for f in fonts if f is not font),
                        key=lambda f: abs(f.height - font.height))
        for donor in donors:
            if char in donor.glyphs and realigns_faithfully(donor, font):
                fitted = realign(char, donor, font)
                if fitted is not None:
                    return fitted, (f"realigned from the {GLYPH_WIDTH}x"
                                    f"{donor.height} glyph")
    fail(f"{font.path}: no glyph for {describe(char)}")


def font_glyphs(font, fonts, unicode):
    """The 256 (glyph, substitution note) pairs of font in CP866 order;
    code 0 is blank."""
    glyphs = []
    for code, char in enumerate(unicode):
        if code == BLANK_CODE:
            glyphs.append((bytes(font.height), None))
            continue
        glyph, note = find_glyph(char, font, fonts)
        if note:
            warn(f"{font.path.name}: {describe(char)} missing, {note}")
        glyphs.append((glyph, note))
    return glyphs


def normalised(text):
    """Text with runs of white space made single spaces, for quoting."""
    return " ".join(text.split())


def check_quoted(sentence, text, path):
    """Stop unless the licence sentence quoted in the output is in path."""
    if normalised(sentence) not in normalised(text):
        fail(f"{path} no longer says: {sentence}")


def licence_notices():
    """The quoted licence sentences and the full notice of the 16-line
    face's BDF source, each checked against the installed files."""
    copyright_text = COPYRIGHT.read_text(encoding="utf-8")
    fonts_text = gzip.open(COPYRIGHT_FONTS).read().decode("utf-8")
    check_quoted(PUBLIC_DOMAIN, copyright_text, COPYRIGHT)
    check_quoted(LEGACY_PUBLIC_DOMAIN, fonts_text, COPYRIGHT_FONTS)
    # Each source's terms follow a "== names" heading, up to the next one.
    sections = fonts_text.split("\n== ")
    notice = next((s for s in sections if s.startswith(VGA16_SOURCE)), None)
    if notice is None:
        fail(f"{COPYRIGHT_FONTS} has no section for {VGA16_SOURCE}")
    return notice.split("\n", 1)[1].strip("\n").splitlines()


def package_version():
    """The installed version of the font package."""
    result = subprocess.run(
        ["dpkg-query", "-W", "-f=${Version}", PACKAGE],
        capture_output=True, text=True)
    if result.returncode != 0 or not result.stdout:
        fail(f"{PACKAGE} is not installed")
    return result.stdout


def comment_block(lines):
    """Lines as a // comment block."""
    return [f"// {line}".rstrip() for line in lines]


def paragraph(text, indent=""):
    """Text wrapped to the width of the generated file's comments."""
    return textwrap.wrap(text, COMMENT_WIDTH, initial_indent=indent,
                         subsequent_indent=indent)


def header(version, notice, fallbacks):
    """The opening comment of the generated file."""
    lines = [
        "Generated by tools/make_fonts.py -- do not edit by hand.",
        "Regenerate: apt-get install console-setup-linux && "
        "python3 tools/make_fonts.py",
        "",
        f"Glyphs from the console fonts of the Debian package {PACKAGE}",
        f"{version}:",
    ]
    lines += [f"  {name:<9}  {FONT_DIR / file}"
              for name, file in FONTS.values()]
    lines += ["", f"Licence. {COPYRIGHT} states:"]
    lines += paragraph(f'"{PUBLIC_DOMAIN}"', "  ")
    lines += paragraph(
        f"{COPYRIGHT_FONTS.name} gives the terms of the BDF fonts that the "
        "package's source (Fonts/Makefile) builds the console fonts from. "
        "The 8- and 14-line faces are built from its legacy*.bdf fonts, "
        "of which it says:")
    lines += paragraph(f'"{LEGACY_PUBLIC_DOMAIN}"', "  ")
    lines += paragraph(f"The 16-line face is built on {VGA16_SOURCE}, "
                       "whose notice is:")
    lines.append("")
    lines += [f"  {line}" for line in notice]
    lines += ["", "Glyphs the fonts lack:"]
    lines += [f"  {entry}" for entry in fallbacks] or ["  none"]
    return comment_block(lines)


def glyph_line(code, char, glyph, note):
    """One table row: the glyph's bytes, then its code, its character and
    how it was substituted, if it was."""
    row = ",".join(f"0x{bits:02X}" for bits in glyph)
    if code == BLANK_CODE:
        label = "blank"
    elif chr(char).isprintable():
        label = f"'{chr(char)}'"
    else:
        label = f"U+{char:04X}"
    suffix = f" ({note})" if note else ""
    return f"    {{{row}}},  // 0x{code:02X} {label}{suffix}"


def unicode_lines(unicode):
    """The kCp866Unicode initialiser, eight codes a line."""
    per_line = 8
    lines = []
    for first in range(0, CODES, per_line):
        values = ", ".join(f"0x{char:04X}"
                           for char in unicode[first:first + per_line])
        last = first + per_line - 1
        lines.append(f"    {values},  // 0x{first:02X}-0x{last:02X}")
    return lines


def main():
    """Read the three fonts and write the tables."""
    fonts = [read_font(FONT_DIR / file) for _, file in FONTS.values()]
    unicode = cp866_unicode()
    if len(set(unicode)) != CODES:
        fail("two CP866 codes map to the same character")
    tables = [(FONTS[font.height][0], font.height,
               font_glyphs(font, fonts, unicode)) for font in fonts]
    fallbacks = [f"{name} 0x{code:02X} {describe(unicode[code])}: {note}"
                 for name, _, glyphs in tables
                 for code, (_, note) in enumerate(glyphs) if note]

    out = header(package_version(), licence_notices(), fallbacks)
    out += ["", '#include "fonts.h"', "", "namespace rc {", ""]
    for name, height, glyphs in tables:
        out.append(f"const uint8_t {name}[{CODES}][{height}] = {{")
        out += [glyph_line(code, unicode[code], glyph, note)
                for code, (glyph, note) in enumerate(glyphs)]
        out += ["};", ""]
    out.append(f"const char32_t kCp866Unicode[{CODES}] = {{")
    out += unicode_lines(unicode)
    out += ["};", "", "}  // namespace rc", ""]
    OUTPUT.write_text("\n".join(out), encoding="utf-8")
    print(f"wrote {OUTPUT}")


if __name__ == "__main__":
    main()
