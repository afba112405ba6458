#!/usr/bin/env python3
"""Packs square PNG pictures into one Windows .ico (PNG entries).

kilnviewer.ico is made from app/icons/kiln.svg this way:
  for s in 16 24 32 48 64 256; do kiln-render-icon app/icons/kiln.svg /tmp/kiln-$s.png $s; done
  packaging/windows/make-icon.py packaging/windows/kilnviewer.ico /tmp/kiln-{16,24,32,48,64,256}.png
(kiln-render-icon is built by the Linux build, in build/packaging/.)
"""
import struct
import sys


def png_size(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit("not a PNG")
    return struct.unpack(">II", data[16:24])


def main():
    out, pngs = sys.argv[1], sys.argv[2:]
    images = [open(p, "rb").read() for p in pngs]
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, blobs = b"", b""
    for data in images:
        w, h = png_size(data)
        # 256 is written as 0 in the directory.
        entries += struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, 32, len(data), offset)
        blobs += data
        offset += len(data)
    with open(out, "wb") as f:
        f.write(header + entries + blobs)


if __name__ == "__main__":
    main()
