#!/usr/bin/env python3
"""Remakes the seed corpora of the PNG, zip (also the install target's), screen document and
glyph table fuzz targets from nothing but this script and the committed assets:

    python3 tests/fuzz/make_seeds.py

Each seed is small (libFuzzer mutates small inputs best) and reaches one part of its
reader: every PNG colour type and filter the reader takes and a few it declines; zip
archives as packages are really made, and as they are made to attack (hostile names, a
link followed by a file through it, names that collide, a Unicode path field, zip64,
a NUL in a stored name); slices of the real screen document; the real glyph table.
"""
import io
import json
import os
import struct
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))


def write(folder, name, data):
    path = os.path.join(HERE, folder, "corpus", name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


# ---- PNG ---------------------------------------------------------------------------------

def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def png(w, h, colour, depth=8, interlace=0, palette=None, trns=None, pieces=1, filters=(0, 1, 2, 3, 4)):
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    stride = w * channels * depth // 8
    raw = b""
    for y in range(h):
        raw += bytes([filters[y % len(filters)]])
        raw += bytes(((x * 37 + y * 91) * 7 + x * y) & (0xFF if colour != 3 else 3) for x in range(stride))
    data = zlib.compress(raw, 9)
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, depth, colour, 0, 0, interlace))
    if palette is not None:
        out += chunk(b"PLTE", palette)
    if trns is not None:
        out += chunk(b"tRNS", trns)
    step = max(1, len(data) // pieces + 1)
    for i in range(0, len(data), step):
        out += chunk(b"IDAT", data[i:i + step])
    return out + chunk(b"IEND", b"")


def png_seeds():
    pal = bytes(range(12))
    write("png", "rgba.png", png(9, 7, 6))
    write("png", "rgb.png", png(8, 5, 2))
    write("png", "rgb_key.png", png(6, 6, 2, trns=b"\x00\x10\x00\x20\x00\x30"))
    write("png", "gray.png", png(11, 3, 0))
    write("png", "gray_alpha.png", png(5, 9, 4))
    write("png", "palette.png", png(7, 7, 3, palette=pal, filters=(0,)))
    write("png", "palette_alpha.png", png(7, 4, 3, palette=pal, trns=b"\x80\x00\xff", filters=(0,)))
    write("png", "split_data.png", png(16, 16, 6, pieces=4))
    write("png", "paeth_only.png", png(12, 6, 6, filters=(4,)))
    write("png", "sixteen_bits.png", png(4, 4, 6, depth=16))
    write("png", "interlaced.png", png(6, 6, 2, interlace=1))


# ---- zip ---------------------------------------------------------------------------------

def archive(entries, zip64=False):
    """entries: (name, bytes or None for a folder, mode or 0, stored)"""
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w") as z:
        for name, data, mode, stored in entries:
            info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_STORED if stored or data is None else zipfile.ZIP_DEFLATED
            if mode:
                info.create_system = 3
                info.external_attr = mode << 16
            if zip64:
                with z.open(info, "w", force_zip64=True) as f:
                    f.write(data or b"")
            else:
                z.writestr(info, b"" if data is None else data)
    return buf.getvalue()


def unicode_path(zip_bytes, stored, shown):
    """Adds a Unicode path field naming `shown` to the entry stored as `stored`."""
    field = b"\x75\x70" + struct.pack("<H", 5 + len(shown)) + b"\x01" + \
        struct.pack("<I", zlib.crc32(stored) & 0xFFFFFFFF) + shown
    # Rebuilt by zipfile itself: the extra field on the entry, written into both headers.
    buf = io.BytesIO()
    with zipfile.ZipFile(io.BytesIO(zip_bytes)) as src, zipfile.ZipFile(buf, "w") as dst:
        for info in src.infolist():
            data = src.read(info)
            if info.filename.encode() == stored:
                info.extra = field
            dst.writestr(info, data)
    return buf.getvalue()


def zip_seeds():
    movie = bytes((i * 7 + i // 13) & 0xFF for i in range(3000))
    write("zip", "lesson.zip", archive([("f1/", None, 0, False), ("f1/o_f1_a1.kmv", movie, 0, False),
                                        ("f1/o_f1_i1.kmv", b"exercise", 0, True)]))
    write("zip", "no_folder_entries.zip", archive([("f2/deep/x.kmv", b"deep", 0, False), ("f2/y.kmv", b"y", 0, False)]))
    write("zip", "single_movie.zip", archive([("sh.kmv", b"new poem", 0, False), ("keep.kmv", b"over a link", 0, True)]))
    write("zip", "hostile_names.zip", archive([(n, b"x", 0, True) for n in (
        "../evil", "/abs", "f1\\..\\x", "C:x", "f1/../../up", ".staging-a.zip-000000/aside/f3/x",
        "f1/.staging-b/y", "f1/./a.kmv", "F1/A.KMV", "f1//b.kmv", "./", "f1/a.kmv")]))
    write("zip", "link_then_through_it.zip", archive([("ln", b"../outside", 0o120777, True),
                                                      ("ln/evil.kmv", b"inside?", 0, True),
                                                      ("f1/ln2", b"/tmp", 0o120777, True)]))
    write("zip", "file_and_folder_clash.zip", archive([("f1/a", b"file", 0, True), ("f1/a/", None, 0, False),
                                                       ("f1/a/b", b"in a file", 0, True), ("sh.kmv/", None, 0, False)]))
    write("zip", "other_top_level.zip", archive([("f1/a.kmv", b"a", 0, True), ("f3/keep.kmv", b"sibling", 0, True),
                                                 ("ln/x", b"x", 0, True)]))
    write("zip", "zip64.zip", archive([("f1/z.kmv", b"zip64 entry", 0, False)], zip64=True))
    write("zip", "empty.zip", b"PK\x05\x06" + b"\x00" * 18)
    write("zip", "unicode_path.zip", unicode_path(archive([("f1/harmless.kmv", b"x", 0, True)]),
                                                  b"f1/harmless.kmv", b"../escaped.kmv"))
    hidden = b"f1/a.kmvXhidden"
    nul = bytearray(archive([(hidden.decode(), b"x", 0, True), ("f1/b.kmv", b"b", 0, True)]))
    at = nul.find(hidden)
    while at >= 0:  # in the local and the central header
        nul[at + 8] = 0
        at = nul.find(hidden, at + 1)
    write("zip", "nul_in_name.zip", bytes(nul))


def records(entries):
    """The install target's list of entries: flags (1 folder, 2 link, 4 stored), name, NUL, contents."""
    return b"\xff".join(bytes([flags]) + name + b"\0" + data for flags, name, data in entries)


def install_seeds():
    write("install", "lesson_records", records([(1, b"f1", b""), (0, b"f1/a.kmv", b"movie" * 40), (4, b"f1/b.kmv", b"b")]))
    write("install", "colliding_records", records([(4, b"f1/a.kmv", b"first"), (4, b"f1/./a.kmv", b"second"),
                                                   (4, b"F1/A.KMV", b"third"), (4, b"f1//a.kmv/x", b"in a file"),
                                                   (1, b"f1/a.kmv", b""), (4, b"f1/.staging-x/aside/y", b"")]))
    write("install", "link_records", records([(2, b"ln", b"../outside"), (4, b"ln/evil.kmv", b"through the link?"),
                                              (2, b"keep.kmv", b"/etc/passwd"), (4, b"sh.kmv", b"poem")]))
    write("install", "deep_records", records([(4, b"/".join([b"d"] * 40) + b"/x", b"deep"),
                                              (4, b"f1/" + b"n" * 300, b"long"), (4, b"f3/keep.kmv", b"sibling")]))


# ---- screen document ---------------------------------------------------------------------

def screen_seeds():
    with open(os.path.join(ROOT, "assets", "screens.json")) as f:
        doc = json.load(f)
    small = {k: doc[k] for k in ("layout", "totalPositions")}
    small["symbols"] = {"PLANET1": doc["symbols"]["PLANET1"]}
    small["positions"] = doc["positions"][:3]
    write("screen", "start.json", json.dumps(small).encode())
    for label in ("maina", "PLANET5", "p5_2"):
        found = [p for p in doc["positions"] if p.get("label") == label][:1]
        write("screen", label + ".json", json.dumps({"totalPositions": 231, "positions": found}).encode())
    write("screen", "hand_made.json", json.dumps({
        "layout": {"width": 800, "height": 600}, "totalPositions": 12,
        "symbols": {"STAR": {"kind": "clip", "frames": 5, "frame": 2, "children": [{"name": "face", "kind": "picture"}]}},
        "positions": [
            {"position": 2, "until": 5, "controls": [{"name": "t", "kind": "text", "text": "0%", "until": 4}]},
            {"position": 6, "label": "menu", "controls": [
                {"name": "box", "kind": "container", "visible": False, "scale": 0.5, "color": 4278190335,
                 "children": [{"name": "msg", "kind": "text", "glyphs": "!I\u2030i", "fill": "#102030"}]},
                {"name": "sw", "kind": "toggle", "frame": 2}]}]}).encode())


# ---- glyph table -------------------------------------------------------------------------

def glyph_seeds():
    with open(os.path.join(ROOT, "assets", "glyphs", "glyphs.tsv"), "rb") as f:
        write("glyph", "glyphs.tsv", f.read())
    write("glyph", "few.tsv", b"# comment\n20\t0020\tspace\n48\tFE8D\talef\nC3\tFB58\n\nFF\t10FFFF\n")


if __name__ == "__main__":
    png_seeds()
    zip_seeds()
    install_seeds()
    screen_seeds()
    glyph_seeds()
