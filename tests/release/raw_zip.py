"""A ZIP writer of a few dozen lines, byte by byte, for archives that zipfile will not write: two
readings of one archive (a Unicode Path extra field, two central directories, a ZIP64 end record
beside a plain one), local headers that disagree with the directory, bytes around the archive.

Entries are read from a genuine release archive (`entries`), changed as a forgery needs, and laid
out again (`local_headers`, `directory`, `end_record`).
"""

import stat
import struct
import zipfile
import zlib

LOCAL, CENTRAL, END = 0x04034B50, 0x02014B50, 0x06054B50
END64, LOCATOR = 0x06064B50, 0x07064B50
UNICODE_PATH = 0x7075  # Info-ZIP's Unicode Path extra field
UNIX = 3
DIRECTORY = 0x10  # the MS-DOS folder attribute


class Entry:
    """One entry as it is stored: its name, its data compressed (or not) by METHOD, the CRC and
    size of the data unpacked, its DOS date and its Unix mode; EXTRA goes in both headers."""

    def __init__(self, name, data, mode, dos_time, dos_date, method=zipfile.ZIP_DEFLATED):
        self.name = name.encode()
        self.crc, self.size = zlib.crc32(data), len(data)
        self.method = method
        if method == zipfile.ZIP_DEFLATED:
            packer = zlib.compressobj(6, zlib.DEFLATED, -15)
            self.stored = packer.compress(data) + packer.flush()
        else:
            self.stored = data
        self.mode, self.dos_time, self.dos_date = mode, dos_time, dos_date
        self.extra = b""
        self.system = UNIX  # the "made by" system: readers take Unix modes only from this one

    def fields(self):
        return (self.method, self.dos_time, self.dos_date, self.crc, len(self.stored),
                self.size, len(self.name), len(self.extra))


def entries(archive):
    """The entries of a genuine archive, in its order."""
    found = []
    with zipfile.ZipFile(archive) as z:
        for info in z.infolist():
            y, mo, d, h, mi, s = info.date_time
            found.append(Entry(info.filename, z.read(info), info.external_attr >> 16,
                               (h << 11) | (mi << 5) | (s // 2), ((y - 1980) << 9) | (mo << 5) | d,
                               info.compress_type))
    return found


def unicode_path(entry, name):
    """An Info-ZIP Unicode Path field: readers that honour it take NAME for the entry's name."""
    body = struct.pack("<BI", 1, zlib.crc32(entry.name)) + name.encode()
    return struct.pack("<HH", UNICODE_PATH, len(body)) + body


def local_headers(items, start=0):
    """The local headers and data of the entries, the first at offset START; returns the bytes
    and each entry's offset."""
    out, offsets = b"", []
    for e in items:
        offsets.append(start + len(out))
        out += struct.pack("<IHH", LOCAL, 20, 0) + struct.pack("<HHHIIIHH", *e.fields())
        out += e.name + e.extra + e.stored
    return out, offsets


def directory(items, offsets):
    """A central directory of the entries, whose local headers are at OFFSETS."""
    out = b""
    for e, offset in zip(items, offsets):
        out += struct.pack("<IHHH", CENTRAL, (e.system << 8) | 20, 20, 0)
        out += struct.pack("<HHHIIIHH", *e.fields())
        attributes = e.mode << 16 | (DIRECTORY if stat.S_ISDIR(e.mode) else 0)
        out += struct.pack("<HHHII", 0, 0, 0, attributes, offset)
        out += e.name + e.extra
    return out


def end_record(count, size, offset, comment=b""):
    return struct.pack("<IHHHHIIH", END, 0, 0, count, count, size, offset, len(comment)) + comment


def end_record64(count, size, offset, at):
    """A ZIP64 end record naming a directory, and its locator, the record being at offset AT."""
    record = struct.pack("<IQHHIIQQQQ", END64, 44, (UNIX << 8) | 45, 45, 0, 0, count, count, size,
                         offset)
    return record + struct.pack("<IIQI", LOCATOR, 0, at, 1)


def archive(items, comment=b""):
    """The entries laid out as a plain archive: local headers, one directory, one end record."""
    data, offsets = local_headers(items)
    central = directory(items, offsets)
    return data + central + end_record(len(items), len(central), len(data), comment)
