// The part of the run that the fileecho store works with.
#ifndef KORVEN_TICKET_STORE_CONTEXT_OF_H_
#define KORVEN_TICKET_STORE_CONTEXT_OF_H_

#include "config/run_context.h"
#include "store/store_context.h"
#include "store/store_session.h"

inline StoreContext StoreContextOf(RunContext& run) {
  return StoreContext{run.dos,
                      run.log,
                      run.settings.FilesPath,
                      run.settings.EchosPath,
                      run.settings.CreateEchoInfo,
                      run.store != nullptr ? &run.store->areas : nullptr,
                      run.store != nullptr ? &run.store->journal : nullptr};
}

#endif  // KORVEN_TICKET_STORE_CONTEXT_OF_H_
