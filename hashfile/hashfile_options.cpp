// The options of hashfile's command line, the same for its narrow and its UTF-16 arguments.
#include "filedigest/hashfile_options.h"

#include <cstdio>

namespace {

// Whether `argument` is exactly `name` (ASCII).
template <typename Char>
bool Is(const Char* argument, const char* name) {
  for (; *name != '\0'; ++argument, ++name) {
    if (*argument != static_cast<Char>(*name)) return false;
  }
  return *argument == 0;
}

template <typename Char>
HashfileOptions ReadOptions(int argc, const Char* const* argv) {
  HashfileOptions options;
  CheckOptions& check = options.check_options;
  bool strict = false;
  bool ignore_missing = false;
  bool reporting_given = false;
  int i = 1;
  for (; i < argc; ++i) {
    const Char* argument = argv[i];
    if (Is(argument, "--")) {
      ++i;
      break;
    }
    if (Is(argument, "--check") || Is(argument, "-c")) {
      options.check = true;
    } else if (Is(argument, "--quiet")) {
      check.reporting = CheckReporting::kQuiet;
      reporting_given = true;
    } else if (Is(argument, "--status")) {
      check.reporting = CheckReporting::kStatus;
      reporting_given = true;
    } else if (Is(argument, "--warn") || Is(argument, "-w")) {
      check.reporting = CheckReporting::kWarn;
      reporting_given = true;
    } else if (Is(argument, "--strict")) {
      strict = true;
    } else if (Is(argument, "--ignore-missing")) {
      ignore_missing = true;
    } else {
      break;  // the first path
    }
  }
  options.first_path = i;
  check.strict = strict;
  check.ignore_missing = ignore_missing;

  // The option named when --check is missing, in md5sum's order.
  if (ignore_missing) {
    options.check_only = "--ignore-missing";
  } else if (reporting_given && check.reporting == CheckReporting::kWarn) {
    options.check_only = "--warn";
  } else if (reporting_given && check.reporting == CheckReporting::kStatus) {
    options.check_only = "--status";
  } else if (reporting_given && check.reporting == CheckReporting::kQuiet) {
    options.check_only = "--quiet";
  } else if (strict) {
    options.check_only = "--strict";
  }
  return options;
}

}  // namespace

HashfileOptions ReadHashfileOptions(int argc, const char* const* argv) {
  return ReadOptions(argc, argv);
}

HashfileOptions ReadHashfileOptions(int argc, const wchar_t* const* argv) {
  return ReadOptions(argc, argv);
}

int HashfileUsageError(const HashfileOptions& options, int argc) {
  if (!options.check && options.check_only != nullptr) {
    char text[128];
    std::snprintf(text, sizeof text,
                  "hashfile: the %s option is meaningful only when verifying checksums",
                  options.check_only);
    WriteErrorLine(text);
    return HashfileUsage();
  }
  if (options.first_path >= argc) return HashfileUsage();
  return 0;
}
