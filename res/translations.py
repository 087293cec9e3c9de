#!/usr/bin/env python3
"""The program's texts in every language, read from their one source: the language files in
res/lang/ (each a dialog template and a string table), with the English texts from their one
source each: the framework's from framework/text/texts.inc, the dialog's from shell/dialog_texts.inc. Writes the review table docs/translations.md, or checks that it is current:

    res/translations.py            rewrites docs/translations.md
    res/translations.py --check    fails when docs/translations.md differs from what it would write

The end-to-end tests read the languages through this module too (languages())."""

import glob
import json
import os
import re
import sys

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DOC = os.path.join(REPO, "docs", "translations.md")

# What each text is, for the reviewer, in the order of the table.
TEXTS = [
    ("IDS_HASH_LABEL", "the label beside the field"),
    ("IDS_HASH_PLACEHOLDER", "the field's text before the first drop"),
    ("IDS_UNNAMED_FILE", "stands for %1 when a file error has no name"),
    ("IDS_UNNAMED_FILE_START", "the same where %1 begins the text (a sentence's start)"),
    ("IDS_OUT_OF_MEMORY", "box: out of memory"),
    ("IDS_INTERNAL_ERROR", "box: an error without a text of its own"),
    ("IDS_COMMAND_FAILED", "box: a command failed"),
    ("IDS_NOT_SUPPORTED", "box: an unsupported operation"),
] + [("IDS_FILE_ERROR_FIRST + %d" % cause, "file error, cause %d: %s" % (cause, meaning))
     for cause, meaning in enumerate([
         "no error", "unknown error", "not found", "invalid path", "too many open files",
         "access denied", "invalid handle", "the current folder", "folder full", "seek failed",
         "hardware I/O error", "sharing violation", "locking violation", "disk full",
         "past the end of the file"])] + [
    ("IDS_DIGEST_MATCHES", "box: a pasted digest matches the file's (the copied line follows)"),
    ("IDS_DIGEST_DIFFERS", "box: the one pasted digest differs (the two digests follow)"),
    ("IDS_DIGEST_FILE_LABEL", "the line above the file's digest, in the box above"),
    ("IDS_DIGEST_COPIED_LABEL", "the line above the copied digest, under the file's"),
    ("IDS_DIGEST_MATCHES_NONE", "box: none of several pasted digests matches; %1: how many"),
    ("IDS_DIGEST_NO_FILE_YET", "box: a digest pasted before any file was hashed"),
    ("IDS_DIGEST_ALGORITHM_MATCHES",
     "box: a pasted digest matches the file's; %1: the algorithm (BLAKE2b-256, SHA-512/256), "
     "or those of its length (SHA-512/SHA3-512/BLAKE2b-512)"),
    ("IDS_DIGEST_ALGORITHM_DIFFERS",
     "box: the one pasted digest differs; %1: the algorithms computed (RIPEMD-160, "
     "SHA-512/SHA3-512/BLAKE2b-512)"),
    ("IDS_DIGEST_ALGORITHM_MATCHES_NONE",
     "box: none of several pasted digests matches; %1: the algorithms computed (XXH128, "
     "SHA-256/SHA3-256), %2: how many (2 or more)"),
    ("IDS_DIGEST_NOT_CHECKED",
     "box: a pasted digest that its line names as an algorithm HashDrop does not compute; "
     "%1: that one (GOST, SM3, Whirlpool, CRC-32, xxHash, BLAKE2sp)"),
]


def defines(path):
    """The #define lines of a header: numbers as int, quoted texts as str."""
    names = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            match = re.match(r'\s*#define\s+(\w+)\s+("(?:[^"\\]|\\.)*"|\d+)', line)
            if match:
                name, value = match.groups()
                names[name] = json.loads(value) if value.startswith('"') else int(value)
    return names


SYMBOLS = {**defines(os.path.join(REPO, "framework", "text", "text_ids.h")),
           **defines(os.path.join(REPO, "shell", "resource.h"))}


def rc_string(literal):
    """The text of a resource-script string literal ("" stands for one quote)."""
    return literal[1:-1].replace('""', '"')


def text_id(expression):
    """The number of an id written as NAME, NAME + n or a number."""
    total = 0
    for term in expression.split("+"):
        term = term.strip()
        total += int(term) if term.isdigit() else SYMBOLS[term]
    return total


def framework_texts():
    texts = {}
    with open(os.path.join(REPO, "framework", "text", "texts.inc"), encoding="utf-8") as f:
        for match in re.finditer(r'FRAMEWORK_TEXT\((\d+),\s*("(?:[^"]|"")*")\)', f.read()):
            texts[int(match.group(1))] = rc_string(match.group(2))
    return texts


def dialog_texts():
    """The dialog's English texts by the name of their id (IDS_DIGEST_MATCHES: "The file's ...")."""
    texts = {}
    with open(os.path.join(REPO, "shell", "dialog_texts.inc"), encoding="utf-8") as f:
        for match in re.finditer(r'^DIALOG_TEXT\((\w+),\s*("(?:[^"\\]|\\.)*")\)$', f.read(),
                                 re.M):
            texts[match.group(1)] = json.loads(match.group(2))
    return texts


class Language:
    """One language file: its names, the Windows languages it is tagged with, the locales that the
    tests run it under, the label and every string-table text by id (the label as
    IDS_HASH_LABEL)."""

    def __init__(self, path):
        self.path = path
        self.code = os.path.splitext(os.path.basename(path))[0]
        with open(path, encoding="utf-8") as f:
            source = f.read()
        self.name = re.search(r"^// Language: (.+)$", source, re.M).group(1)
        self.locales = re.search(r"^// Test locales: (.+)$", source, re.M).group(1).split()
        # One tag, or several where regions share the texts.
        self.tags = re.findall(r"^LANGUAGE (\w+), (\w+)", source, re.M)
        label = re.search(r'HASH_DIALOG_TEMPLATE\(("(?:[^"]|"")*"), (\d+)\)', source)
        self.label, self.label_width = rc_string(label.group(1)), int(label.group(2))
        self.texts = {}
        for table in re.findall(r"^STRINGTABLE\s*\nBEGIN\n(.*?)^END", source, re.M | re.S):
            for match in re.finditer(r'^\s*([\w +]+),\s*("(?:[^"]|"")*"|\w+)\s*$', table, re.M):
                value = match.group(2)
                text = rc_string(value) if value.startswith('"') else SYMBOLS[value]
                self.texts[text_id(match.group(1))] = text
        if '#include "framework/text/strings.rc"' in source:
            self.texts.update(framework_texts())
        if '#include "shell/dialog_texts.inc"' in source:
            self.texts.update({SYMBOLS[name]: text for name, text in dialog_texts().items()})

    def text(self, name):
        if name == "IDS_HASH_LABEL":
            return self.label
        return self.texts[text_id(name)]


def languages():
    """Every language, English first, then by file name."""
    found = [Language(p) for p in sorted(glob.glob(os.path.join(REPO, "res", "lang", "*.rc")))]
    return sorted(found, key=lambda language: language.code != "en")


def cell(text):
    """A text as a Markdown table cell shows it as it is."""
    for plain, escaped in (("&", "&amp;"), ("<", "&lt;"), (">", "&gt;"), ("|", "\\|"),
                           ("\u00a0", "&nbsp;")):
        text = text.replace(plain, escaped)
    return text


def table():
    """The review table: one section a language, each text beside its English original."""
    every = languages()
    english = every[0]
    lines = [
        "# HashDrop's texts in every language",
        "",
        "Made by `res/translations.py` from `res/lang/*.rc` (and, for English, "
        "`framework/text/texts.inc` and `shell/dialog_texts.inc`): edit those, then run the script. A test fails while this page "
        "and the files differ.",
        "",
        "`%1` stands for the file's full path, or for the text that replaces it when a file error "
        "has no name; in the boxes of a pasted digest, for a number, or for an algorithm's name or "
        "a list of them such as \"SHA-1/SHA-512\", \"SHA-512/256\", \"BLAKE2b-256\", "
        "\"xxHash\", \"CRC-32\": each sentence reads well with any of them. The dialog's "
        "caption (MD5) "
        "and the digest (0x and 32 hexadecimal digits) are the same in every language; "
        "hashfile.exe speaks English only.",
        "",
        "| File | Language | Windows tags | Tested under |",
        "|---|---|---|---|",
    ]
    for language in every:
        lines.append("| `%s` | %s | %s | %s |" % (
            os.path.relpath(language.path, REPO), language.name,
            "; ".join(", ".join(tag) for tag in language.tags),
            ", ".join("`%s`" % locale for locale in language.locales)))
    for language in every[1:]:
        lines += ["", "## " + language.name, "", "| Text | English | %s |" % language.name,
                  "|---|---|---|"]
        for name, meaning in TEXTS:
            lines.append("| %s | %s | %s |" % (meaning, cell(english.text(name)),
                                                 cell(language.text(name))))
    return "\n".join(lines) + "\n"


def main():
    made = table()
    if sys.argv[1:] == ["--check"]:
        with open(DOC, encoding="utf-8") as f:
            if f.read() != made:
                sys.exit("%s is not what res/translations.py makes of res/lang/: run it" % DOC)
        print("%s matches res/lang/ (%d languages)" % (DOC, len(languages())))
        return
    with open(DOC, "w", encoding="utf-8") as f:
        f.write(made)


if __name__ == "__main__":
    main()
