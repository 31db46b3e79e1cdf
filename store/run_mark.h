// The mark a run that makes temporary files leaves in the fileecho root
// until it ends, so that the run after a killed one finds and removes them
// without looking into every area each time.
#ifndef KORVEN_STORE_RUN_MARK_H_
#define KORVEN_STORE_RUN_MARK_H_

#include "store/store_context.h"

class RunMark {
 public:
  // At the start of a run: when the mark of an unfinished run is there,
  // removes the store's temporary files from every area, then the mark.
  static void RemoveLeftovers(const StoreContext& store);
  // Before a temporary file is made: sets the mark, once per run.
  void Set(const StoreContext& store);
  // Once the run's changes are on stable storage: removes the mark this
  // run set; kept when its erase fails, for the next run to clean up.
  void Clear(const StoreContext& store);

 private:
  bool set_ = false;
};

#endif  // KORVEN_STORE_RUN_MARK_H_
