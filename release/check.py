#!/usr/bin/python3
"""The checks of a release archive's parts that verify-release.sh makes before it trusts a byte
of them, and the assembly of a signed program from the rebuild's and the committed signature.
Each prints its result, or why the part is not a release's, with exit status 1; what it prints
of the part has its control characters escaped, so that a forged text cannot move the cursor or
hide the lines after it.

Usage: check.py unpack ARCHIVE.zip FOLDER
         bounds the archive before any parsing (its size, one end record at its very end, no
         ZIP64 record, at most six entries), checks the entries from the ZIP's directory (the
         five files of the release in one top folder, each once, each a regular file of at most
         16 MiB), unpacks them into FOLDER and prints the top folder's name
       check.py buildinfo BUILDINFO
         checks every line against its grammar and prints the commit, the source date and the
         version
       check.py signature SIGNATURE PUBLISHER.pem
         checks a committed signature (a program's certificate table, as signing writes it):
         one WIN_CERTIFICATE, padded with zeros to 8 bytes, whose signature holds one signer, no
         certificate but the publisher's, each once, no revocation list, one digest algorithm
         and no unsigned attribute but one timestamp of one value
       check.py attach PROGRAM SIGNATURE OUT
         writes OUT: the unsigned PROGRAM with SIGNATURE as its certificate table, as signing
         attaches it (at the end, 8-aligned, the data directory and the PE checksum set)
       check.py table PROGRAM OUT
         writes the signed PROGRAM's certificate table to OUT
       check.py escape
         copies standard input to standard output, control characters escaped
"""
import base64
import binascii
import os
import re
import stat
import struct
import sys
import zipfile

FILES = {"BUILDINFO", "HashDrop.exe", "SHA256SUMS", "hashfile.exe", "readme.txt"}
LIMIT = 16 << 20
UNIX = 3  # "made by" system of the modes in external_attr
DIRECTORY = 0x10  # the MS-DOS folder attribute


def shown(text, limit=120):
    """TEXT (str or bytes) as printable ASCII: other bytes as \\xNN, cut at LIMIT characters."""
    if isinstance(text, str):
        text = text.encode("utf-8", "surrogateescape")
    out = "".join(chr(b) if 0x20 <= b < 0x7F else "\\x%02x" % b for b in text)
    return out if len(out) <= limit else out[:limit] + "..."


def refuse(why):
    """Says why (str or bytes, as it came), escaped, and exits with status 1."""
    print(shown(why, 400))
    sys.exit(1)


def check_entries(z):
    """The top folder's name, or refuses the archive."""
    infos = z.infolist()
    tops = {i.filename.split("/", 1)[0] for i in infos}
    if len(tops) != 1:
        refuse("not one top folder")
    top = tops.pop()
    if not re.fullmatch(r"HashDrop-[0-9]+(\.[0-9]+)*-win64(-signed)?", top):
        refuse("no HashDrop-<version>-win64 folder")
    seen = set()
    for info in infos:
        mode = info.external_attr >> 16
        if info.filename == top + "/":
            if top in seen or (info.create_system == UNIX and not stat.S_ISDIR(mode)):
                refuse("its folder is not one folder entry")
            seen.add(top)
            continue
        name = info.filename[len(top) + 1:]
        if name not in FILES:
            refuse("'%s' is not a file of the release" % name)
        if name in seen:
            refuse("%s appears twice" % name)
        seen.add(name)
        if info.create_system != UNIX or not stat.S_ISREG(mode) \
                or info.external_attr & DIRECTORY:
            refuse("%s is not a regular file" % name)
        if info.file_size > LIMIT:
            refuse("%s is larger than %d MiB" % (name, LIMIT >> 20))
    missing = sorted(FILES - seen)
    if missing:
        refuse("no %s" % ", ".join(missing))
    return top


ARCHIVE_LIMIT = 64 << 20
ENTRIES = len(FILES) + 1  # the files and their folder
END_SIZE = 22


def bounded(archive):
    """Refuses what the release's packer never writes before zipfile reads a byte of it: a
    file over ARCHIVE_LIMIT, an end record that is not the last 22 bytes (a comment, bytes after
    it), a ZIP64 record, more entries than the release's or a directory larger than theirs.
    Else a forged directory of millions of entries, or ZIP64 sizes, would take the reader's
    time and memory."""
    size = os.path.getsize(archive)
    if size > ARCHIVE_LIMIT:
        refuse("larger than %d MiB" % (ARCHIVE_LIMIT >> 20))
    if size < END_SIZE:
        refuse("too short for a ZIP archive")
    with open(archive, "rb") as f:
        f.seek(max(0, size - END_SIZE - 20))
        tail = f.read()
    end = tail[-END_SIZE:]
    signature, disk, first, here, count, length, offset, comment = struct.unpack(
        "<IHHHHIIH", end)
    if signature != 0x06054B50 or comment or disk or first:
        refuse("its end record is not its last %d bytes" % END_SIZE)
    if len(tail) > END_SIZE and tail[-END_SIZE - 20:-END_SIZE - 16] == b"PK\x06\x07":
        refuse("it holds a ZIP64 record")
    if here != count or count > ENTRIES:
        refuse("it holds %d entries, more than the release's %d" % (count, ENTRIES))
    if length > ENTRIES * 1024 or offset + length != size - END_SIZE:
        refuse("its directory is not the %d entries' before its end record" % count)


def unpack(archive, folder):
    bounded(archive)
    try:
        with zipfile.ZipFile(archive) as z:
            top = check_entries(z)
            os.makedirs(os.path.join(folder, top))
            for info in z.infolist():
                if info.is_dir():
                    continue
                # The reader stops at the size that the directory gives and checks the CRC there.
                with z.open(info) as f:
                    data = f.read(LIMIT + 1)
                with open(os.path.join(folder, info.filename), "xb") as out:
                    out.write(data)
    except SystemExit:
        raise
    except Exception as e:  # whatever a damaged archive makes the reader raise
        refuse("corrupt: %s" % e)
    print(top)


# BUILDINFO as buildinfo.sh writes it, line by line: Debian's package names and versions.
PACKAGE = r"[a-z0-9][a-z0-9+.-]+ \(= (?:[0-9]+:)?[0-9][A-Za-z0-9.+~-]*\)"
HEADER = (("Format", r"1\.0"), ("Source", r"HashDrop"), ("Version", r"[0-9]+(?:\.[0-9]+)*"),
          ("Commit", r"[0-9a-f]{40}(?:-dirty)?|none"),
          ("Source-Date-Epoch", r"0|[1-9][0-9]{0,11}"), ("Installed-Build-Depends", r""))


def buildinfo(path):
    with open(path, "rb") as f:
        data = f.read()
    lines = data.split(b"\n")
    if lines[-1] != b"":
        refuse("BUILDINFO does not end with a line end")
    lines.pop()
    fields = {}
    for number, line in enumerate(lines, 1):
        if number <= len(HEADER):
            name, value = HEADER[number - 1]
            grammar = "%s:%s" % (re.escape(name), " (%s)" % value if value else "")
            what = "the %s field" % name
        else:
            last = number == len(lines)
            grammar = " %s%s" % (PACKAGE, "" if last else ",")
            what = "a package line" + (" (the last, without a comma)" if last else "")
        match = re.fullmatch(grammar.encode(), line)
        if not match:
            refuse(b"BUILDINFO line %d is not %s: %s" % (number, what.encode(), line[:120]))
        if number <= len(HEADER) and HEADER[number - 1][1]:
            fields[HEADER[number - 1][0]] = match.group(1).decode()
    if len(lines) <= len(HEADER):
        refuse("BUILDINFO has %s" % ("no package" if len(lines) == len(HEADER) else
                                      "no %s field" % HEADER[len(lines)][0]))
    print(fields["Commit"], fields["Source-Date-Epoch"], fields["Version"])


SECURITY = 4  # the certificate table's entry among the optional header's data directories
WIN_CERT_REVISION_2_0 = 0x0200
WIN_CERT_TYPE_PKCS_SIGNED_DATA = 0x0002


def der_length(data, at):
    """The whole length (header included) of the DER element at AT, or None."""
    if at + 2 > len(data):
        return None
    first = data[at + 1]
    if first < 0x80:
        return 2 + first
    count = first & 0x7F
    if count == 0 or count > 4 or at + 2 + count > len(data):
        return None
    size = int.from_bytes(data[at + 2:at + 2 + count], "big")
    # DER's lengths are minimal: a leading zero byte, or the long form of a short length, is BER
    # that another reader could take otherwise.
    if data[at + 2] == 0 or size < 0x80:
        return None
    return 2 + count + size


def der_elements(data):
    """The DER elements that fill DATA exactly, as (tag, whole element, content); refuses DATA
    when they do not fill it."""
    elements, at = [], 0
    while at < len(data):
        whole = der_length(data, at)
        if data[at] & 0x1F == 0x1F or whole is None or at + whole > len(data):
            refuse("its signature is not DER")
        header = 2 + (data[at + 1] & 0x7F if data[at + 1] & 0x80 else 0)
        elements.append((data[at], data[at:at + whole], data[at + header:at + whole]))
        at += whole
    return elements


def der_fields(data, tags, what):
    """The contents of the elements that fill DATA, one for each of TAGS in their order (None
    for an optional tag, one ending in "?", that is absent); refuses DATA when they are
    anything else, naming WHAT."""
    fields, elements = [], der_elements(data)
    for tag in tags:
        if elements and elements[0][0] == int(tag.rstrip("?"), 16):
            fields.append(elements.pop(0)[2])
        elif tag.endswith("?"):
            fields.append(None)
        else:
            refuse("its signature's %s is not what a signature holds" % what)
    if elements:
        refuse("its signature's %s holds more than its fields" % what)
    return fields


def oid_text(content):
    """An OBJECT IDENTIFIER's content in dotted decimal (a forged one may be any length)."""
    if len(content) > 64:
        return "an identifier of %d bytes" % len(content)
    numbers, value = [], 0
    for byte in content:
        value = value << 7 | byte & 0x7F
        if not byte & 0x80:
            numbers.append(value)
            value = 0
    if not numbers:
        return ""
    first = min(numbers[0] // 40, 2)
    return ".".join(map(str, [first, numbers[0] - 40 * first] + numbers[1:]))


def pem_certificates(path):
    """The DER bytes of every certificate in the PEM file at PATH."""
    with open(path, "rb") as f:
        text = f.read()
    blocks = re.findall(rb"-----BEGIN CERTIFICATE-----(.*?)-----END CERTIFICATE-----", text,
                        re.S)
    try:
        return {base64.b64decode(b"".join(block.split()), validate=True) for block in blocks}
    except binascii.Error:
        refuse("the publisher's certificate file is not PEM")


SIGNED_DATA = "1.2.840.113549.1.7.2"
# The unsigned attributes that osslsigncode's timestamps add (-ts: an RFC 3161 token, -t: a
# countersignature); what they carry is the timestamp's, which osslsigncode verify checks.
TIMESTAMPS = ("1.3.6.1.4.1.311.3.3.1", "1.2.840.113549.1.9.6")


def signed_data(der, certificates):
    """Refuses a PKCS#7 SignedData that holds anything unsigned beyond what signing with the
    publisher's certificate writes: one signer, certificates among CERTIFICATES (DER), each
    once, one digest algorithm (the signer's), no revocation lists, no unsigned attribute but
    one of each timestamp. Else another certificate or a nested signature could carry any data,
    and the program would still verify and, without its signature, be the rebuild's."""
    kind, content = der_fields(der, ("06", "A0"), "ContentInfo")
    if oid_text(kind) != SIGNED_DATA:
        refuse("its signature is no PKCS#7 SignedData")
    (signed,) = der_fields(content, ("30",), "content")
    _, digests, _, held, crls, signers = der_fields(
        signed, ("02", "31", "30", "A0?", "A1?", "31"), "SignedData")
    signers = der_elements(signers)
    if len(signers) != 1:
        refuse("its signature holds %d signers" % len(signers))
    if signers[0][0] != 0x30:
        refuse("its signature's SignerInfo is not what a signature holds")
    if crls is not None:
        refuse("its signature holds revocation lists")
    seen = set()
    for _, certificate, _ in der_elements(held or b""):
        if certificate not in certificates:
            refuse("its signature holds a certificate that is not one of the publisher's")
        if certificate in seen:
            refuse("its signature holds a certificate twice")
        seen.add(certificate)
    _, _, _, _, _, _, unsigned = der_fields(
        signers[0][2], ("02", "30", "30", "A0?", "30", "04", "A1?"), "SignerInfo")
    digest = der_elements(signers[0][2])[2][1]
    if [element for _, element, _ in der_elements(digests)] != [digest]:
        refuse("its signature names digest algorithms other than its signer's")
    names = []
    for _, _, attribute in der_elements(unsigned or b""):
        name, values = der_fields(attribute, ("06", "31"), "unsigned attribute")
        names.append(oid_text(name))
        if names[-1] not in TIMESTAMPS or names.count(names[-1]) > 1 \
                or len(der_elements(values)) != 1:
            refuse("its signature holds an unsigned attribute that is not one timestamp (%s)"
                   % names[-1])


def pe_directory(data):
    """The offsets of the PE checksum and of the certificate table's data directory entry in
    the program DATA, or refuses it."""
    try:
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[:2] != b"MZ" or data[pe:pe + 4] != b"PE\0\0":
            refuse("not a PE program")
        optional = pe + 24
        magic = struct.unpack_from("<H", data, optional)[0]
        if magic not in (0x10B, 0x20B):
            refuse("unknown optional header")
        directories = optional + {0x10B: 96, 0x20B: 112}[magic]
        if struct.unpack_from("<I", data, directories - 4)[0] <= SECURITY:
            refuse("no certificate table entry")
        struct.unpack_from("<II", data, directories + 8 * SECURITY)
    except struct.error:
        refuse("its headers are cut short")
    return optional + 64, directories + 8 * SECURITY


def pe_checksum(data, at):
    """The PE checksum of DATA, its field at AT left out: the 16-bit words' sum with carries
    folded in, plus the length, as the loader's and the signing tools' checksum is."""
    total = 0
    padded = data + bytes(len(data) % 2)
    for (word,) in struct.iter_unpack("<H", padded[:at] + padded[at + 4:]):
        total += word
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return (total + len(data)) & 0xFFFFFFFF


def table_signature(table):
    """The PKCS#7 DER of a certificate table that is one WIN_CERTIFICATE, padded with zeros to 8
    bytes, or refuses it: data after the signature would be hidden in what it does not sign."""
    length, revision, kind = struct.unpack_from("<IHH", table) if len(table) >= 8 else (0, 0, 0)
    if (revision, kind) != (WIN_CERT_REVISION_2_0, WIN_CERT_TYPE_PKCS_SIGNED_DATA):
        refuse("it holds no PKCS#7 signature")
    signature = der_length(table, 8)
    if table[8:9] != b"\x30" or signature is None:
        refuse("its signature is no DER sequence")
    used = 8 + signature
    padded = (used + 7) & ~7
    if length not in (used, padded) or len(table) != padded or any(table[used:]):
        refuse("it holds %d bytes more than its one signature" % (len(table) - used))
    return table[8:used]


def signature(path, publisher):
    """Refuses a committed signature that holds anything but what signing with the publisher's
    certificate writes."""
    with open(path, "rb") as f:
        table = f.read(LIMIT + 1)
    if len(table) > LIMIT:
        refuse("larger than %d MiB" % (LIMIT >> 20))
    (_, _, outer), = der_elements(table_signature(table))
    signed_data(outer, pem_certificates(publisher))
    print("one signature")


def attach(program, table_path, out):
    """The unsigned PROGRAM with the certificate table at TABLE_PATH, as osslsigncode signs: the
    file padded with zeros to 8 bytes, the table after it, the data directory naming it and the
    PE checksum of the whole."""
    with open(program, "rb") as f:
        data = f.read(LIMIT + 1)
    with open(table_path, "rb") as f:
        table = f.read(LIMIT + 1)
    checksum, directory = pe_directory(data)
    if struct.unpack_from("<II", data, directory) != (0, 0):
        refuse("the program is signed already")
    data = bytearray(data + bytes(-len(data) % 8))
    struct.pack_into("<II", data, directory, len(data), len(table))
    data += table
    struct.pack_into("<I", data, checksum, pe_checksum(bytes(data), checksum))
    with open(out, "xb") as f:
        f.write(data)


def table(program, out):
    """Writes the signed PROGRAM's certificate table to OUT: what the maintainer commits."""
    with open(program, "rb") as f:
        data = f.read(LIMIT + 1)
    _, directory = pe_directory(data)
    offset, size = struct.unpack_from("<II", data, directory)
    if offset == 0 or size == 0 or offset + size != len(data):
        refuse("no certificate table at the end of the program")
    with open(out, "wb") as f:
        f.write(data[offset:])


def escape():
    for line in sys.stdin.buffer:
        print(shown(line.rstrip(b"\n"), 400))


def main():
    usage = ("usage: check.py unpack ARCHIVE DIR | buildinfo FILE | signature SIGNATURE PEM"
             " | attach EXE SIGNATURE OUT | table EXE OUT | escape")
    commands = {"unpack": (unpack, 2), "buildinfo": (buildinfo, 1),
                "signature": (signature, 2), "attach": (attach, 3), "table": (table, 2),
                "escape": (escape, 0)}
    if len(sys.argv) < 2 or sys.argv[1] not in commands \
            or len(sys.argv) != 2 + commands[sys.argv[1]][1]:
        sys.exit(usage)
    commands[sys.argv[1]][0](*sys.argv[2:])


if __name__ == "__main__":
    main()
