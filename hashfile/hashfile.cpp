// hashfile's run: its options, then the check of lists, the writing of sums, or the field's
// digest of each path.
#include "hashfile/hashfile.h"

#include <new>

#include "filedigest/file_digest.h"
#include "hashfile/check_list.h"
#include "hashfile/hashfile_options.h"
#include "hashfile/worker_count.h"
#include "hashfile/write_sums.h"

void HashForField(HashfileRun* run, const char* path) {
  try {
    try {
      run->Output(FormatDigestText(ComputeFileDigest(path)));
    } catch (const std::bad_alloc&) {
      // Out of memory is the one CMemoryException, however it was found.
      AfxThrowMemoryException();
    }
  } catch (CException* error) {
    run->Report(error);
  }
}

int RunHashfile(int argc, const char* const* argv, HashPathFunction hash, void* context) {
  HashfileOptions options;
  HashfileRun run;
  const int status = ReadHashfileOptions(argc, argv, &run, &options);
  if (status >= 0) {
    // Help, the version or a usage error: written, and flushed as every output is.
    const int finish = run.Finish();
    return status != 0 ? status : finish;
  }
  if (options.check) {
    CheckRun check(&run, options.check_options, *options.Algorithm().row, WorkerCount());
    if (options.path_count == 0) check.CheckList("-");
    for (int i = 1; i < argc; ++i) {
      if (options.IsPath(i)) check.CheckList(argv[i]);
    }
    check.Finish();
  } else if (options.algorithm != nullptr) {
    try {
      try {
        SumWriter writer(&run, options.Algorithm(), options.form, WorkerCount());
        if (options.path_count == 0) writer.Write("-");
        for (int i = 1; i < argc; ++i) {
          if (options.IsPath(i)) writer.Write(argv[i]);
        }
        writer.Finish();
      } catch (const std::bad_alloc&) {
        AfxThrowMemoryException();
      }
    } catch (CException* error) {
      run.Report(error);
    }
  } else {
    for (int i = 1; i < argc; ++i) {
      if (!options.IsPath(i)) continue;
      run.Flush();  // a FIFO or a device may keep it waiting
      hash(&run, i, context);
    }
  }
  return run.Finish();
}
