/*
 * Carries out one file-area command, either writing the file lists or purging, with a store
 * session of its own handed to the work through the run context and its journal finished last on
 * each path.
 */
#include "driver/bbs_tasks.h"

#include "bbs/file_list.h"
#include "bbs/purge.h"
#include "config/run_context.h"
#include "store/store_session.h"
#include "ticket/store_context_of.h"

void RunBbsTask(Dos& dos, SessionLog& log, const Settings& settings, const BbsTask& task) {
  StoreSession store;
  RunContext run{dos, log, settings, nullptr, &store};
  if (task.kind == BbsTask::Kind::kFileList) {
    WriteFileList(run, task.areas);
  } else if (settings.PurgeRules.empty()) {
    // Here the log hears of dry and real purges alike, the console only of dry ones.
    log.LogLine(">>> No [Purge] rows: no file purged.");
    if (task.dry_run) dos.WriteConsoleLine("No [Purge] rows: no file would be purged.");
  } else {
    const int purged = PurgeAreas(run, task.dry_run);
    const std::string count = IntToText(purged);
    log.LogLine(task.dry_run ? ">>> Purge would remove " + count + " files."
                             : ">>> Purge removed " + count + " files.");
    if (task.dry_run) dos.WriteConsoleLine(count + " files would be purged.");
  }
  // Every change reaches stable storage before the session ends.
  store.journal.Finish(StoreContextOf(run));
}
