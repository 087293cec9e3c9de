#!/usr/bin/python3
"""Writes the package managers' manifests of a release archive, as Windows users install
portable tools: Scoop's app manifest (scoop/hashdrop.json) and winget's multi-file manifest 1.10.0
(winget/HashDrop.HashDrop.yaml, .installer.yaml, .locale.en-US.yaml). Each names the archive by
URL_BASE/<its name> with its SHA-256, and the two programs in its folder, HashDrop.exe and
hashfile.exe, as the commands hashdrop and hashfile.

Usage: manifests.py ARCHIVE.zip URL_BASE OUTDIR
       manifests.py --check-url URL_BASE   (exit status 0 when the manifests can take it)
"""
import hashlib
import json
import os
import re
import sys
import zipfile

# What the manifests say of the project, in one place.
PACKAGE = {"id": "HashDrop.HashDrop", "name": "HashDrop", "publisher": "HashDrop",
           "description": "Shows the MD5 digest of a dropped file; hashfile, its command-line "
                          "companion, prints and checks digests.",
           # No license is granted in the source: every right is reserved.
           "license": "Proprietary"}
PROGRAMS = (("HashDrop.exe", "hashdrop"), ("hashfile.exe", "hashfile"))
MANIFEST_VERSION = "1.10.0"
# A URL that both schemas and a shell take as it is: https, printable, no space or quote.
URL = re.compile(r"https://[A-Za-z0-9.-]+(?::[0-9]+)?(?:/[A-Za-z0-9._~%!$&'()*+,;=:@/-]*)?")


def block(value, indent=""):
    """VALUE (a mapping, a list of mappings or scalars) as YAML block lines, each scalar as a
    JSON string or number, which YAML reads as they are: no YAML library is needed to write it."""
    lines = []
    if isinstance(value, dict):
        for key, item in value.items():
            if isinstance(item, (dict, list)):
                lines += ["%s%s:" % (indent, key)] + block(item, indent + "  ")
            else:
                lines.append("%s%s: %s" % (indent, key, json.dumps(item)))
    else:
        for item in value:
            inner = block(item, indent + "  ")
            lines += [indent + "- " + inner[0][len(indent) + 2:]] + inner[1:]
    return lines


def yaml(fields):
    return "\n".join(["# yaml-language-server: $schema=https://aka.ms/winget-manifest.%s.%s"
                      ".schema.json" % (fields["ManifestType"], MANIFEST_VERSION)]
                     + block(fields)) + "\n"


def manifests(archive, base):
    """The manifests of ARCHIVE as {relative path: text}."""
    name = os.path.basename(archive)
    match = re.fullmatch(r"HashDrop-([0-9]+(?:\.[0-9]+)*)-win64(?:-signed)?\.zip", name)
    if not match:
        sys.exit("manifests.py: %r is not a release archive's name" % name)
    version, top = match.group(1), name[:-len(".zip")]
    with zipfile.ZipFile(archive) as z:
        names = set(z.namelist())
    for program, _ in PROGRAMS:
        if "%s/%s" % (top, program) not in names:
            sys.exit("manifests.py: %s holds no %s/%s" % (name, top, program))
    with open(archive, "rb") as f:
        sha256 = hashlib.sha256(f.read()).hexdigest()
    url = base.rstrip("/") + "/" + name

    scoop = {"version": version, "description": PACKAGE["description"], "homepage": base,
             "license": PACKAGE["license"], "architecture": {"64bit": {"url": url,
                                                                        "hash": sha256}},
             "extract_dir": top, "bin": [[program, alias] for program, alias in PROGRAMS]}
    common = {"PackageIdentifier": PACKAGE["id"], "PackageVersion": version}
    version_manifest = dict(common, DefaultLocale="en-US", ManifestType="version",
                            ManifestVersion=MANIFEST_VERSION)
    installer = dict(common, InstallerType="zip", NestedInstallerType="portable",
                     NestedInstallerFiles=[{"RelativeFilePath": "%s\\%s" % (top, program),
                                            "PortableCommandAlias": alias}
                                           for program, alias in PROGRAMS],
                     Installers=[{"Architecture": "x64", "InstallerUrl": url,
                                  "InstallerSha256": sha256.upper()}],
                     ManifestType="installer", ManifestVersion=MANIFEST_VERSION)
    locale = dict(common, PackageLocale="en-US", Publisher=PACKAGE["publisher"],
                  PackageName=PACKAGE["name"], License=PACKAGE["license"],
                  ShortDescription=PACKAGE["description"], ManifestType="defaultLocale",
                  ManifestVersion=MANIFEST_VERSION)
    ident = PACKAGE["id"]
    return {"scoop/hashdrop.json": json.dumps(scoop, indent=4) + "\n",
            "winget/%s.yaml" % ident: yaml(version_manifest),
            "winget/%s.installer.yaml" % ident: yaml(installer),
            "winget/%s.locale.en-US.yaml" % ident: yaml(locale)}


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--check-url":
        sys.exit(0 if URL.fullmatch(sys.argv[2]) else 1)
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    archive, base, out = sys.argv[1:]
    if not URL.fullmatch(base):
        sys.exit("manifests.py: the URL base must be an https:// URL of printable characters")
    for path, text in manifests(archive, base).items():
        os.makedirs(os.path.join(out, os.path.dirname(path)), exist_ok=True)
        with open(os.path.join(out, path), "w", encoding="utf-8", newline="\n") as f:
            f.write(text)


if __name__ == "__main__":
    main()
