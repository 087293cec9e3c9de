#!/usr/bin/python3
"""The checks of a release archive's parts that verify-release.sh makes before it trusts a byte
of them. Each prints its result, or why the part is not a release's, with exit status 1; what it
prints of the part has its control characters escaped, so that a forged text cannot move the
cursor or hide the lines after it.

Usage: release_check.py unpack ARCHIVE.zip FOLDER
         checks the entries from the ZIP's directory (the five files of the release in one top
         folder, each once, each a regular file of at most 16 MiB), unpacks them into FOLDER and
         prints the top folder's name
       release_check.py buildinfo BUILDINFO
         checks every line against its grammar and prints the commit and the source date
       release_check.py certificate-table PROGRAM.exe PUBLISHER.pem
         checks that the program's certificate table is one signature and its alignment, and
         that the signature holds one signer, no certificate but the publisher's and no
         unsigned attribute but timestamps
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


def unpack(archive, folder):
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
    print(fields["Commit"], fields["Source-Date-Epoch"])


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
    return 2 + count + int.from_bytes(data[at + 2:at + 2 + count], "big")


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


def certificate_table(path, publisher):
    """Refuses a program whose certificate table is anything but one WIN_CERTIFICATE of a
    PKCS#7 SignedData that fills it, padded with zeros to 8 bytes, at the end of the file: data
    hidden after the signature would still verify and be removed with it. The signature itself
    holds nothing unsigned but the certificates of PUBLISHER (a PEM file) and timestamps."""
    with open(path, "rb") as f:
        data = f.read()
    try:
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[:2] != b"MZ" or data[pe:pe + 4] != b"PE\0\0":
            refuse("not a PE program")
        optional = pe + 24
        magic = struct.unpack_from("<H", data, optional)[0]
        directories = optional + {0x10B: 96, 0x20B: 112}.get(magic, -optional - 1)
        if directories < 0:
            refuse("unknown optional header")
        count = struct.unpack_from("<I", data, directories - 4)[0]
        if count <= SECURITY:
            refuse("no certificate table")
        offset, size = struct.unpack_from("<II", data, directories + 8 * SECURITY)
    except struct.error:
        refuse("its headers are cut short")
    if offset == 0 or size == 0:
        refuse("no certificate table")
    if offset % 8 or offset + size != len(data):
        refuse("its certificate table is not 8-byte aligned at the end of the file")
    length, revision, kind = struct.unpack_from("<IHH", data, offset) if size >= 8 else (0, 0, 0)
    if (revision, kind) != (WIN_CERT_REVISION_2_0, WIN_CERT_TYPE_PKCS_SIGNED_DATA):
        refuse("its certificate table holds no PKCS#7 signature")
    signature = der_length(data, offset + 8)
    if data[offset + 8:offset + 9] != b"\x30" or signature is None:
        refuse("its signature is no DER sequence")
    used = 8 + signature
    padded = (used + 7) & ~7
    if length not in (used, padded) or size != padded or any(data[offset + used:]):
        refuse("its certificate table holds %d bytes more than its one signature"
               % (size - used))
    (_, _, outer), = der_elements(data[offset + 8:offset + used])
    signed_data(outer, pem_certificates(publisher))
    print("one signature")


def main():
    usage = ("usage: release_check.py unpack ARCHIVE DIR | buildinfo FILE"
             " | certificate-table EXE PEM")
    commands = {"unpack": (unpack, 2), "buildinfo": (buildinfo, 1),
                "certificate-table": (certificate_table, 2)}
    if len(sys.argv) < 2 or sys.argv[1] not in commands \
            or len(sys.argv) != 2 + commands[sys.argv[1]][1]:
        sys.exit(usage)
    commands[sys.argv[1]][0](*sys.argv[2:])


if __name__ == "__main__":
    main()
