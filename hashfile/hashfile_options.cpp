// The options of hashfile's command line: those of the algorithm's coreutils program (md5sum's
// without -a), scanned as glibc's getopt_long scans them, each applied in turn, then checked in
// combination in the program's order.
#include "hashfile/hashfile_options.h"

#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hashfile/check_input.h"
#include "hashfile/quoted_name.h"

namespace {

enum Option {
  kAlgorithm,
  kLength,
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

struct LongName {
  const char* name;
  Option option;
};

// The long options in the program's order, the order in which an ambiguous start names them:
// b2sum's "length" first, only for an algorithm of many lengths; hashfile's own "algorithm".
const LongName kLongNames[] = {
    {"algorithm", kAlgorithm},
    {"length", kLength},
    {"check", kCheck},
    {"ignore-missing", kIgnoreMissing},
    {"quiet", kQuiet},
    {"status", kStatus},
    {"warn", kWarn},
    {"strict", kStrict},
    {"tag", kTag},
    {"zero", kZero},
    {"binary", kBinary},
    {"text", kText},
    {"help", kHelp},
    {"version", kVersion},
};

bool TakesArgument(Option option) { return option == kAlgorithm || option == kLength; }

// An argument quoted as coreutils quotes it in its messages under a UTF-8 locale.
std::string Quoted(const char* text) { return std::string(LocaleQuoted(text)); }

// A usage error: its line, then where help is; the status for it.
int UsageError(HashfileRun* run, const std::string& text) {
  run->Error(("hashfile: " + text).c_str());
  run->Error("Try 'hashfile --help' for more information.");
  return 1;
}

// An error that ends the run without the line about help, as coreutils' die().
int Die(HashfileRun* run, const std::string& first, const char* second) {
  run->Error(("hashfile: " + first).c_str());
  if (second != nullptr) run->Error((std::string("hashfile: ") + second).c_str());
  return 1;
}

// The walk over the arguments, as getopt_long walks them: each option and its argument in turn.
class Scanner {
 public:
  // `many_lengths`: -l and --length are options (b2sum's); `run` null: errors unsaid.
  Scanner(int argc, const char* const* argv, bool many_lengths, HashfileRun* run,
          unsigned char* is_path)
      : m_argc(argc),
        m_argv(argv),
        m_many_lengths(many_lengths),
        m_run(run),
        m_is_path(is_path),
        m_posix_order(std::getenv("POSIXLY_CORRECT") != nullptr),
        m_paths_from(argc) {}

  // The next option and its argument (null for none): true; false at the end of the command
  // line, or at an error (`*status` then set, the error written).
  bool Next(Option* option, const char** argument, int* status);
  int PathCount() const { return m_path_count; }

 private:
  bool Short(Option* option, const char** argument, int* status);
  bool Long(Option* option, const char** argument, int* status);
  int Usage(const std::string& text) { return m_run != nullptr ? UsageError(m_run, text) : 1; }
  Option ShortOption(char c) const;

  int m_argc;
  const char* const* m_argv;
  bool m_many_lengths;
  HashfileRun* m_run;
  unsigned char* m_is_path;
  bool m_posix_order;  // as glibc under POSIXLY_CORRECT: the options end at the first path
  int m_paths_from;    // from here every argument is a path
  int m_index = 1;
  const char* m_bundle = nullptr;  // the rest of a bundle of short options
  int m_path_count = 0;
};

Option Scanner::ShortOption(char c) const {
  switch (c) {
    case 'a':
      return kAlgorithm;
    case 'l':
      return m_many_lengths ? kLength : kNone;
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

bool Scanner::Next(Option* option, const char** argument, int* status) {
  *argument = nullptr;
  if (m_bundle != nullptr && *m_bundle != '\0') return Short(option, argument, status);
  m_bundle = nullptr;
  for (; m_index < m_argc; ++m_index) {
    const char* word = m_argv[m_index];
    if (m_index >= m_paths_from || word[0] != '-' || word[1] == '\0') {
      ++m_path_count;
      if (m_is_path != nullptr) m_is_path[m_index] = 1;
      if (m_posix_order && m_paths_from == m_argc) m_paths_from = m_index;
      continue;
    }
    if (std::strcmp(word, "--") == 0) {
      m_paths_from = m_index + 1;
      continue;
    }
    if (word[1] == '-') return Long(option, argument, status);
    m_bundle = word + 1;
    ++m_index;
    return Short(option, argument, status);
  }
  return false;
}

bool Scanner::Short(Option* option, const char** argument, int* status) {
  const char c = *m_bundle++;
  *option = ShortOption(c);
  if (*option == kNone) {
    *status = Usage(std::string("invalid option -- '") + c + "'");
    return false;
  }
  if (!TakesArgument(*option)) return true;
  if (*m_bundle != '\0') {
    *argument = m_bundle;
  } else if (m_index < m_argc) {
    *argument = m_argv[m_index++];
  } else {
    *status = Usage(std::string("option requires an argument -- '") + c + "'");
    return false;
  }
  m_bundle = nullptr;
  return true;
}

bool Scanner::Long(Option* option, const char** argument, int* status) {
  const char* text = m_argv[m_index++] + 2;
  const char* equals = std::strchr(text, '=');
  const std::size_t length =
      equals != nullptr ? static_cast<std::size_t>(equals - text) : std::strlen(text);
  const LongName* found = nullptr;
  int matches = 0;
  std::string possibilities;
  // hashfile's own --algorithm takes part only where no option of the program matches, so that
  // an ambiguous start is the program's error, word for word.
  for (int pass = 0; pass < 2 && matches == 0; ++pass) {
    for (const LongName& name : kLongNames) {
      if ((name.option == kAlgorithm) != (pass == 1)) continue;
      if (name.option == kLength && !m_many_lengths) continue;
      if (std::strncmp(name.name, text, length) != 0) continue;
      if (name.name[length] == '\0') {  // an exact name wins over every start
        found = &name;
        matches = 1;
        break;
      }
      if (matches++ == 0) found = &name;
      possibilities += std::string(" '--") + name.name + "'";
    }
  }
  if (matches == 0) {
    *status = Usage(std::string("unrecognized option '--") + text + "'");
    return false;
  }
  if (matches > 1) {
    *status =
        Usage(std::string("option '--") + text + "' is ambiguous; possibilities:" + possibilities);
    return false;
  }
  *option = found->option;
  if (TakesArgument(*option)) {
    if (equals != nullptr) {
      *argument = equals + 1;
    } else if (m_index < m_argc) {
      *argument = m_argv[m_index++];
    } else {
      *status = Usage(std::string("option '--") + found->name + "' requires an argument");
      return false;
    }
  } else if (equals != nullptr) {
    *status = Usage(std::string("option '--") + found->name + "' doesn't allow an argument");
    return false;
  }
  return true;
}

// The rows that -a names.
bool OfferedByA(const DigestAlgorithm& row) {
  return row.cksum_name != nullptr && row.make != nullptr && row.tag != nullptr &&
         row.bytes <= kLongestSumDigest;
}

const DigestAlgorithm* FindOffered(const char* name) {
  const DigestAlgorithm* row = FindCksumAlgorithm(name);
  return row != nullptr && OfferedByA(*row) ? row : nullptr;
}

// The options as given, before their combination is checked.
struct Given {
  bool tag = false;
  bool zero = false;
  int binary = -1;  // -1 neither, 1 --binary, 0 --text: the last given
  bool strict = false;
  bool ignore_missing = false;
  bool reporting = false;
  const char* length = nullptr;  // -l's text, as given
  std::uintmax_t bits = 0;
};

// -l's text read as b2sum reads it: a decimal number of bits, a multiple of 8. Writes the error
// and returns its status, or -1.
int ReadLength(HashfileRun* run, const char* text, Given* given) {
  const char* q = text;
  while (*q == ' ' || (*q >= '\t' && *q <= '\r')) ++q;
  const std::string invalid = "invalid length: " + Quoted(text);
  char* end = nullptr;
  errno = 0;
  const std::uintmax_t bits = *q == '-' ? 0 : std::strtoumax(text, &end, 10);
  if (*q == '-' || end == text || *end != '\0') return Die(run, invalid, nullptr);
  if (errno == ERANGE)
    return Die(run, invalid + ": Value too large for defined data type", nullptr);
  if (bits % 8 != 0) return Die(run, invalid, "length is not a multiple of 8");
  given->length = text;
  given->bits = bits;
  return -1;
}

void WriteHelp(HashfileRun* run) {
  static const char* const kLines[] = {
      "Usage: hashfile [OPTION]... PATH...",
      "  or:  hashfile --check [OPTION]... [LIST]...",
      "  or:  hashfile -a ALGORITHM [OPTION]... [FILE]...",
      "Write the MD5 digest of each PATH as HashDrop's field shows it (0x and 32 uppercase",
      "hexadecimal digits), or check the files named in lists of MD5 digests as",
      "md5sum --check does. With -a, be that algorithm's coreutils program (md5sum,",
      "sha1sum, sha224sum, sha256sum, sha384sum, sha512sum, b2sum): write its lines for each",
      "FILE, or check its lists. With --check and no LIST, with -a and no FILE, or when it",
      "is -, read standard input.",
      "",
      "  -a, --algorithm=ALGORITHM  md5, sha1, sha224, sha256, sha384, sha512, blake2b",
      "  -b, --binary          with -a, write the binary form (' *' before the name)",
      "  -c, --check           read digests from the LISTs and check them",
      "  -l, --length=BITS     with -a blake2b, the digest's length in bits (a multiple of 8)",
      "      --tag             with -a, write the tagged form (MD5 (name) = digest)",
      "  -t, --text            with -a, write the text form (two spaces, the default)",
      "  -z, --zero            with -a, end each line with NUL, not a line end",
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
      "Without -a, hashfile PATH refuses -b, -t, --tag and -z: it writes HashDrop's text.",
      "Exit status: 0 when every file was read (and with --check matched), 1 otherwise.",
  };
  for (const char* line : kLines) run->Output(line);
}

// Applies one option to `options` and `given`: -1 to go on, or the status of --help, --version
// or of an error.
int Apply(Option option, const char* argument, HashfileRun* run, HashfileOptions* options,
          Given* given) {
  CheckOptions& check = options->check_options;
  switch (option) {
    case kAlgorithm: {
      const DigestAlgorithm* row = FindOffered(argument);
      if (row == nullptr) {
        run->Error(
            ("hashfile: invalid argument " + Quoted(argument) + " for " + Quoted("--algorithm"))
                .c_str());
        std::string valid = "Valid arguments are:";
        for (const DigestAlgorithm& offered : DigestAlgorithms()) {
          if (OfferedByA(offered)) valid += "\n  - " + Quoted(offered.cksum_name);
        }
        run->Error(valid.c_str());
        run->Error("Try 'hashfile --help' for more information.");
        return 1;
      }
      options->algorithm = row;
      break;
    }
    case kLength:
      return ReadLength(run, argument, given);
    case kCheck:
      options->check = true;
      break;
    case kIgnoreMissing:
      given->ignore_missing = true;
      break;
    case kQuiet:
      check.reporting = CheckReporting::kQuiet;
      given->reporting = true;
      break;
    case kStatus:
      check.reporting = CheckReporting::kStatus;
      given->reporting = true;
      break;
    case kWarn:
      check.reporting = CheckReporting::kWarn;
      given->reporting = true;
      break;
    case kStrict:
      given->strict = true;
      break;
    case kTag:
      given->tag = true;
      given->binary = 1;  // as md5sum: the tagged form reads in binary mode; -t after it refused
      break;
    case kZero:
      given->zero = true;
      break;
    case kBinary:
      given->binary = 1;
      break;
    case kText:
      given->binary = 0;
      break;
    case kHelp:
      WriteHelp(run);
      return 0;
    case kVersion:
      run->Output("hashfile (HashDrop) " HASHFILE_VERSION);
      return 0;
    case kNone:
      break;
  }
  return -1;
}

// The program's checks of the options' combination, in its order: -1, or the error's status.
int CheckCombination(HashfileRun* run, const Given& given, HashfileOptions* options) {
  CheckOptions& check = options->check_options;
  check.strict = given.strict;
  check.ignore_missing = given.ignore_missing;
  const DigestAlgorithm* row = options->algorithm;
  if (row != nullptr) {
    options->digest_bytes = row->bytes;
    if (given.length != nullptr && given.bits > 8 * row->bytes) {
      return Die(run, "invalid length: " + Quoted(given.length),
                 ("maximum digest length for " + Quoted(row->tag) + " is " +
                  std::to_string(8 * row->bytes) + " bits")
                     .c_str());
    }
    if (given.length != nullptr && given.bits != 0) {
      options->digest_bytes = static_cast<std::size_t>(given.bits / 8);
    }
  }

  if (given.tag && given.binary == 0) return UsageError(run, "--tag does not support --text mode");
  if (options->check) {
    if (given.zero) {
      return UsageError(run, "the --zero option is not supported when verifying checksums");
    }
    if (given.tag) {
      return UsageError(run, "the --tag option is meaningless when verifying checksums");
    }
    if (given.binary >= 0) {
      return UsageError(run,
                        "the --binary and --text options are meaningless when verifying checksums");
    }
    return -1;
  }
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
    return UsageError(run, std::string("the ") + check_only +
                               " option is meaningful only when verifying checksums");
  }
  if (row != nullptr) {
    options->form.tag = given.tag;
    options->form.zero = given.zero;
    options->form.binary = given.binary == 1;
    return -1;
  }
  // What md5sum would write with these, hashfile PATH does not: it writes the field's text.
  if (given.tag || given.zero || given.binary >= 0) {
    return UsageError(
        run, "-b, -t, --tag and -z change md5sum's output, which hashfile PATH does not write");
  }
  if (options->path_count == 0) return UsageError(run, "missing file operand");
  return -1;
}

}  // namespace

HashfileOptions::~HashfileOptions() { std::free(is_path); }

SumAlgorithm HashfileOptions::Algorithm() const {
  if (algorithm == nullptr) return Md5Sums();
  return {algorithm, digest_bytes};
}

int ReadHashfileOptions(int argc, const char* const* argv, HashfileRun* run,
                        HashfileOptions* options) {
  options->is_path =
      static_cast<unsigned char*>(std::calloc(static_cast<std::size_t>(argc) + 1, 1));
  if (options->is_path == nullptr) return Die(run, ErrorText(ENOMEM), nullptr);

  // The program that hashfile is comes first: the last -a that names an algorithm decides
  // which options there are (b2sum's -l), wherever it stands.
  {
    Scanner scan(argc, argv, true, nullptr, nullptr);
    Option option;
    const char* argument;
    int status = 0;
    while (scan.Next(&option, &argument, &status)) {
      if (option == kAlgorithm && FindOffered(argument) != nullptr) {
        options->algorithm = FindOffered(argument);
      }
    }
  }
  const bool many_lengths = options->algorithm != nullptr && HasManyLengths(*options->algorithm);
  options->algorithm = nullptr;

  Scanner scan(argc, argv, many_lengths, run, options->is_path);
  Given given;
  Option option;
  const char* argument;
  int status = -1;
  while (scan.Next(&option, &argument, &status)) {
    status = Apply(option, argument, run, options, &given);
    if (status >= 0) return status;
  }
  if (status >= 0) return status;
  options->path_count = scan.PathCount();
  return CheckCombination(run, given, options);
}
