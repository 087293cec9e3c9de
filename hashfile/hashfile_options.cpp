// The options of hashfile's command line: md5sum's, parsed as glibc's getopt_long parses them,
// with md5sum's checks of their combinations in md5sum's order.
#include "hashfile/hashfile_options.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "hashfile/hashfile.h"

namespace {

// The values double as indexes into kLongNames: LongOption casts the index it found straight to an
// Option. An option added here therefore needs its name at the same position there. kNone has to
// stay last, because it is both the number of names that the loops run over and the answer for "no
// option".
enum Option {
  kCheck,
  kIgnoreMissing,
  kQuiet,
  kStatus,
  kWarn,
  kStrict,
  kTag,
  kZero,
  kBinary,
  kText,
  kHelp,
  kVersion,
  kNone
};

// md5sum's long options, in its order: the order in which an ambiguous start names them.
const char* const kLongNames[] = {"check", "ignore-missing", "quiet",  "status", "warn", "strict",
                                  "tag",   "zero",           "binary", "text",   "help", "version"};

// Gives kNone for a letter without an option and writes nothing itself; the caller words the
// error, since it knows the letter.
Option ShortOption(char c) {
  switch (c) {
    case 'c':
      return kCheck;
    case 'w':
      return kWarn;
    case 'b':
      return kBinary;
    case 't':
      return kText;
    case 'z':
      return kZero;
    default:
      return kNone;
  }
}

// A usage error: its line, then where help is; md5sum's status for it.
int UsageError(const std::string& text) {
  WriteErrorLine(("hashfile: " + text).c_str());
  WriteErrorLine("Try 'hashfile --help' for more information.");
  return 1;
}

// What the command line asked for, gathered during the parse and judged only after it, because
// whether a combination is allowed can depend on an option that comes later. `reporting` records
// that --quiet, --status or --warn was given at all, which the CheckOptions value is not relied on
// to tell.
struct Given {
  bool tag = false;
  bool zero = false;
  int binary = -1;  // -1 neither, 1 --binary, 0 --text: the last given
  bool strict = false;
  bool ignore_missing = false;
  bool reporting = false;
};

// The long option that `argument` (after "--") names: exactly, or as the start of one name
// alone. Writes the error and returns kNone otherwise.
Option LongOption(const char* argument, int* status) {
  const char* equals = std::strchr(argument, '=');
  // The name ends before any "=", so "tag=x" is compared over 3 bytes. The length is 0 for "--=x",
  // which then matches every name and is reported as ambiguous.
  const std::size_t length =
      equals != nullptr ? static_cast<std::size_t>(equals - argument) : std::strlen(argument);
  int found = -1;
  int matches = 0;
  for (int i = 0; i < kNone; ++i) {
    if (std::strncmp(kLongNames[i], argument, length) != 0) continue;
    // Within bounds: the first `length` bytes matched and hold no terminator, so the name is at
    // least that long.
    if (kLongNames[i][length] == '\0') {  // an exact name wins over every start
      found = i;
      matches = 1;
      break;
    }
    // Keeps the first match but counts them all: "stat" matches only "status", while "st" matches
    // "status" and "strict" and ends with matches at 2.
    if (matches++ == 0) found = i;
  }
  if (matches == 0) {
    *status = UsageError(std::string("unrecognized option '--") + argument + "'");
    return kNone;
  }
  if (matches > 1) {
    std::string text = std::string("option '--") + argument + "' is ambiguous; possibilities:";
    for (int i = 0; i < kNone; ++i) {
      if (std::strncmp(kLongNames[i], argument, length) == 0) {
        text += std::string(" '--") + kLongNames[i] + "'";
      }
    }
    *status = UsageError(text);
    return kNone;
  }
  // None of the options takes a value. Tested only once the name is resolved, so that the message
  // gives it in full: "--stat=1" is reported as '--status'.
  if (equals != nullptr) {
    *status =
        UsageError(std::string("option '--") + kLongNames[found] + "' doesn't allow an argument");
    return kNone;
  }
  return static_cast<Option>(found);
}

void WriteHelp() {
  static const char* const kLines[] = {
      "Usage: hashfile [OPTION]... PATH...",
      "  or:  hashfile --check [OPTION]... [LIST]...",
      "Write the MD5 digest of each PATH as HashDrop's field shows it (0x and 32 uppercase",
      "hexadecimal digits), or check the files named in lists of MD5 digests as",
      "md5sum --check does. With --check and no LIST, or when LIST is -, read standard input.",
      "",
      "  -c, --check           read MD5 digests from the LISTs and check them",
      "",
      "The following five options are useful only when verifying checksums:",
      "      --ignore-missing  don't fail or report status for missing files",
      "      --quiet           don't print OK for each successfully verified file",
      "      --status          don't output anything, status code shows success",
      "      --strict          exit non-zero for improperly formatted checksum lines",
      "  -w, --warn            warn about improperly formatted checksum lines",
      "",
      "      --help        display this help and exit",
      "      --version     output version information and exit",
      "",
      "md5sum's -b, -t, --tag and -z are read, and refused as md5sum refuses them with",
      "--check; hashfile PATH writes only HashDrop's digest text.",
      "Exit status: 0 when every file was read (and with --check matched), 1 otherwise.",
  };
  for (const char* line : kLines) WriteOutputLine(line);
}

}  // namespace

int ReadHashfileOptions(int argc, const char* const* argv, HashfileOptions* options) {
  CheckOptions& check = options->check_options;
  Given given;
  // As glibc does under POSIXLY_CORRECT, the options end at the first path then.
  const bool posix_order = std::getenv("POSIXLY_CORRECT") != nullptr;
  // argc stands for "no such point yet": no index in the loop reaches it, so each argument is
  // judged by its own first characters until "--" or the POSIX order sets a smaller index.
  options->paths_from = argc;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    // Must stay the same test as HashfileOptions::IsPath, which later picks out the paths that are
    // counted here. A lone "-" and an empty argument are both paths.
    if (i >= options->paths_from || argument[0] != '-' || argument[1] == '\0') {
      ++options->path_count;
      if (posix_order && options->paths_from == argc) options->paths_from = i;
      continue;
    }
    // Comes after the path test, so a second "--" is a path. The first is not counted, and IsPath
    // rejects it too, as it lies before paths_from.
    if (std::strcmp(argument, "--") == 0) {
      options->paths_from = i + 1;
      continue;
    }
    // The options of this argument: one long one, or a bundle of short ones.
    const bool is_long = argument[1] == '-';
    // Walks the letters of a bundle: "-cw" sets check, then warn. For a long option the body runs
    // once, since the break at its end leaves the loop.
    for (const char* c = argument + 1; *c != '\0'; ++c) {
      int status = 0;
      Option option;
      if (is_long) {
        option = LongOption(argument + 2, &status);
        if (option == kNone) return status;
      } else {
        option = ShortOption(*c);
        if (option == kNone) {
          return UsageError(std::string("invalid option -- '") + *c + "'");
        }
      }
      switch (option) {
        case kCheck:
          options->check = true;
          break;
        case kIgnoreMissing:
          given.ignore_missing = true;
          break;
        case kQuiet:
          // The three reporting options share one field, so the last one given wins: "--quiet
          // --warn" ends as kWarn.
          check.reporting = CheckReporting::kQuiet;
          given.reporting = true;
          break;
        case kStatus:
          check.reporting = CheckReporting::kStatus;
          given.reporting = true;
          break;
        case kWarn:
          check.reporting = CheckReporting::kWarn;
          given.reporting = true;
          break;
        case kStrict:
          given.strict = true;
          break;
        case kTag:
          given.tag = true;
          given.binary = 1;  // as md5sum: the tagged form reads in binary mode; -t after it refused
          break;
        case kZero:
          given.zero = true;
          break;
        case kBinary:
          given.binary = 1;
          break;
        case kText:
          given.binary = 0;
          break;
        case kHelp:
          // Acts as soon as it is met: "--help --bad" writes the help and returns 0, while "--bad
          // --help" has already returned 1.
          WriteHelp();
          return 0;
        case kVersion:
          // Joined by the compiler, so HASHFILE_VERSION has to be a string literal.
          WriteOutputLine("hashfile (HashDrop) " HASHFILE_VERSION);
          return 0;
        case kNone:
          break;
      }
      if (is_long) break;
    }
  }
  check.strict = given.strict;
  check.ignore_missing = given.ignore_missing;

  // md5sum's checks, in its order.
  if (given.tag && given.binary == 0) return UsageError("--tag does not support --text mode");
  if (options->check) {
    if (given.zero) {
      return UsageError("the --zero option is not supported when verifying checksums");
    }
    if (given.tag) return UsageError("the --tag option is meaningless when verifying checksums");
    if (given.binary >= 0) {
      return UsageError("the --binary and --text options are meaningless when verifying checksums");
    }
    // Returns without looking at path_count, since --check without a list reads standard input.
    return -1;
  }
  // Only one option is named, by the order of these tests and not of the command line: "--strict
  // --quiet" complains about --quiet.
  const char* check_only = nullptr;
  if (given.ignore_missing) {
    check_only = "--ignore-missing";
  } else if (given.reporting && check.reporting == CheckReporting::kStatus) {
    check_only = "--status";
  } else if (given.reporting && check.reporting == CheckReporting::kWarn) {
    check_only = "--warn";
  } else if (given.reporting && check.reporting == CheckReporting::kQuiet) {
    check_only = "--quiet";
  } else if (given.strict) {
    check_only = "--strict";
  }
  if (check_only != nullptr) {
    return UsageError(std::string("the ") + check_only +
                      " option is meaningful only when verifying checksums");
  }
  // What md5sum would write with these, hashfile PATH does not: it writes the field's text.
  if (given.tag || given.zero || given.binary >= 0) {
    return UsageError(
        "-b, -t, --tag and -z change md5sum's output, which hashfile PATH does not write");
  }
  // Reached with no arguments at all or with "--" alone; an option that needs --check has been
  // refused before this.
  if (options->path_count == 0) return UsageError("missing file operand");
  return -1;
}
