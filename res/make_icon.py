#!/usr/bin/python3
"""Draws HashDrop's icon: a file sheet with a folded corner and a hash sign, as a .ico file.

Nine images, in this order: 48, 32 and 16 pixels at 4 bits per pixel, the same sizes at 8 bits
and at 24 bits; each an uncompressed DIB followed by its AND (transparency) mask.
Usage: make_icon.py OUTPUT.ico
"""
import struct
import sys

SIZES = (48, 32, 16)
DEPTHS = (4, 8, 24)

# The 16 colours of the standard VGA palette; the 256-colour palette starts with them.
VGA = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
       (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
       (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
# 6x6x6 colour cube and a grey ramp fill the rest of the 256 entries.
CUBE = [(r * 51, g * 51, b * 51) for r in range(6) for g in range(6) for b in range(6)]
PALETTE_256 = (VGA + CUBE + [(v * 10, v * 10, v * 10) for v in range(24)])[:256]

PAPER = (255, 255, 255)
EDGE = (0, 0, 128)
FOLD = (192, 192, 192)
MARK = (0, 128, 0)


def pixel(x, y, n):
    """Colour at (x, y), top-left origin, of an n x n image; None where transparent."""
    u, v = (x + 0.5) / n, (y + 0.5) / n  # the pixel's centre in 0..1
    left, right, top, bottom, fold = 0.16, 0.84, 0.06, 0.94, 0.24
    if not (left <= u <= right and top <= v <= bottom):
        return None
    if u > right - fold + (v - top):  # the cut corner, top right
        return None
    edge = 1.2 / n
    on_edge = (u - left < edge or right - u < edge or bottom - v < edge or v - top < edge
               or abs(u - (right - fold + (v - top))) < edge)
    if on_edge:
        return EDGE
    if u > right - fold and v < top + fold:  # the folded flap
        return FOLD
    # A hash sign: two slanted uprights and two bars in the sheet's lower part.
    bar = 0.06
    for cx in (0.42, 0.60):
        if abs(u - (cx - (v - 0.62) * 0.25)) < bar / 1.4 and 0.38 <= v <= 0.86:
            return MARK
    for cy in (0.52, 0.72):
        if abs(v - cy) < bar / 1.6 and 0.28 <= u <= 0.74:
            return MARK
    return PAPER


def nearest(colour, palette):
    return min(range(len(palette)),
               key=lambda i: sum((a - b) ** 2 for a, b in zip(colour, palette[i])))


def image(n, bits):
    """One icon image: BITMAPINFOHEADER, palette, XOR bitmap and AND mask, rows bottom-up."""
    palette = {4: VGA, 8: PALETTE_256}.get(bits, [])
    xor_stride = (n * bits + 31) // 32 * 4
    and_stride = (n + 31) // 32 * 4
    xor = bytearray()
    mask = bytearray()
    for y in reversed(range(n)):
        row = bytearray(xor_stride)
        mask_row = bytearray(and_stride)
        for x in range(n):
            colour = pixel(x, y, n)
            if colour is None:
                mask_row[x // 8] |= 0x80 >> (x % 8)
                colour = (0, 0, 0)  # transparent pixels are black in the XOR image
            if bits == 24:
                row[x * 3:x * 3 + 3] = bytes(reversed(colour))
            elif bits == 8:
                row[x] = nearest(colour, palette)
            else:
                row[x // 2] |= nearest(colour, palette) << (4 if x % 2 == 0 else 0)
        xor += row
        mask += mask_row
    header = struct.pack('<IiiHHIIiiII', 40, n, 2 * n, 1, bits, 0, len(xor) + len(mask), 0, 0,
                         len(palette), 0)
    colours = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in palette)
    return header + colours + bytes(xor + mask)


def main():
    images = [(n, bits, image(n, bits)) for bits in DEPTHS for n in SIZES]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for n, bits, data in images:
        colour_count = 16 if bits == 4 else 0
        out += struct.pack('<BBBBHHII', n, n, colour_count, 0, 1, bits, len(data), offset)
        offset += len(data)
    out += b''.join(data for _, _, data in images)
    with open(sys.argv[1], 'wb') as f:
        f.write(out)


if __name__ == '__main__':
    main()
