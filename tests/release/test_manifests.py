"""The package managers' manifests that release.sh --url-base writes (release/manifests.py), of
the real release archive: valid against Scoop's and winget's published schemas (kept in
schemas/, read with python3-jsonschema and python3-yaml), naming the archive's URL and SHA-256
and the two programs in its folder; a URL base that is not a plain https URL is refused.

Inputs from the environment (ctest sets them; see tests/release/CMakeLists.txt):
  HASHDROP_ARCHIVE      the release archive
  HASHDROP_ARTIFACTS    a folder for the manifests
"""

import hashlib
import json
import os
import shutil
import subprocess
import unittest
import zipfile

import jsonschema
import yaml

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
WRITER = os.path.join(REPO, "release", "manifests.py")
SCHEMAS = os.path.join(HERE, "schemas")
ARCHIVE = os.environ["HASHDROP_ARCHIVE"]
OUT = os.path.join(os.environ["HASHDROP_ARTIFACTS"], "manifests")
BASE = "https://example.invalid/hashdrop/releases/1.0"
IDENT = "HashDrop.HashDrop"
# file, schema
FILES = (("scoop/hashdrop.json", "scoop/schema.json"),
         ("winget/%s.yaml" % IDENT, "winget-1.10.0/manifest.version.1.10.0.json"),
         ("winget/%s.installer.yaml" % IDENT, "winget-1.10.0/manifest.installer.1.10.0.json"),
         ("winget/%s.locale.en-US.yaml" % IDENT,
          "winget-1.10.0/manifest.defaultLocale.1.10.0.json"))


def write(base, out):
    shutil.rmtree(out, ignore_errors=True)
    return subprocess.run(["/usr/bin/python3", "-I", WRITER, ARCHIVE, base, out],
                          capture_output=True, text=True, timeout=60)


def load(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f) if path.endswith(".json") else yaml.safe_load(f)


class Manifests(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        done = write(BASE, OUT)
        if done.returncode != 0:
            raise AssertionError("expected the manifests written, got: " + done.stderr)
        cls.manifests = {name: load(os.path.join(OUT, name)) for name, _ in FILES}
        with open(ARCHIVE, "rb") as f:
            cls.sha256 = hashlib.sha256(f.read()).hexdigest()
        with zipfile.ZipFile(ARCHIVE) as z:
            cls.entries = set(z.namelist())
        cls.top = os.path.basename(ARCHIVE)[:-len(".zip")]
        cls.version = cls.top[len("HashDrop-"):-len("-win64")]

    def test_valid_against_the_published_schemas(self):
        for name, schema in FILES:
            with self.subTest(manifest=name):
                jsonschema.validate(self.manifests[name], load(os.path.join(SCHEMAS, schema)))

    def test_schemas_refuse_what_they_should(self):
        # The schemas in use are strict enough to catch a broken manifest.
        installer = dict(self.manifests["winget/%s.installer.yaml" % IDENT])
        installer["Installers"] = [dict(installer["Installers"][0], InstallerSha256="xyz")]
        scoop = {k: v for k, v in self.manifests["scoop/hashdrop.json"].items()
                 if k != "homepage"}
        for manifest, schema in ((installer, FILES[2][1]), (scoop, FILES[0][1])):
            with self.assertRaises(jsonschema.ValidationError):
                jsonschema.validate(manifest, load(os.path.join(SCHEMAS, schema)))

    def test_the_archive_its_sum_and_its_programs(self):
        url = BASE + "/" + os.path.basename(ARCHIVE)
        scoop = self.manifests["scoop/hashdrop.json"]
        self.assertEqual(scoop["version"], self.version)
        self.assertEqual(scoop["architecture"]["64bit"], {"url": url, "hash": self.sha256})
        self.assertEqual(scoop["extract_dir"], self.top)
        for program, _ in scoop["bin"]:
            self.assertIn(self.top + "/" + program, self.entries)
        self.assertEqual([alias for _, alias in scoop["bin"]], ["hashdrop", "hashfile"])

        installer = self.manifests["winget/%s.installer.yaml" % IDENT]
        self.assertEqual((installer["InstallerType"], installer["NestedInstallerType"]),
                         ("zip", "portable"))
        self.assertEqual(installer["Installers"], [{
            "Architecture": "x64", "InstallerUrl": url,
            "InstallerSha256": self.sha256.upper()}])
        nested = installer["NestedInstallerFiles"]
        self.assertEqual([n["PortableCommandAlias"] for n in nested], ["hashdrop", "hashfile"])
        for n in nested:
            self.assertIn(n["RelativeFilePath"].replace("\\", "/"), self.entries)
        self.assertEqual({n["RelativeFilePath"].rsplit("\\", 1)[1] for n in nested},
                         {"HashDrop.exe", "hashfile.exe"})
        for name, _ in FILES[1:]:
            manifest = self.manifests[name]
            self.assertEqual((manifest["PackageIdentifier"], manifest["PackageVersion"],
                              manifest["ManifestVersion"]), (IDENT, self.version, "1.10.0"))
        self.assertEqual(self.manifests["winget/%s.yaml" % IDENT]["DefaultLocale"], "en-US")
        self.assertEqual(self.manifests["winget/%s.locale.en-US.yaml" % IDENT]["PackageLocale"],
                         "en-US")

    def test_a_url_base_that_is_no_plain_https_url(self):
        for base in ("http://example.invalid/r", "example.invalid/r", "",
                     "https://example.invalid/a b", "https://example.invalid/\x1b[2J",
                     "https://example.invalid/\"quoted\"", "https://example.invalid/r\nx: y"):
            with self.subTest(base=base):
                out = os.path.join(OUT + "-refused")
                done = write(base, out)
                self.assertNotEqual(done.returncode, 0)
                self.assertFalse(os.path.exists(out), "expected no manifest written")


if __name__ == "__main__":
    unittest.main(verbosity=2)
