// Tells whether rewriting a FILES.BBS without one file's entry would change
// it at all, so that a list with nothing to remove is left as it is.
#ifndef KORVEN_STORE_LIST_SCAN_H_
#define KORVEN_STORE_LIST_SCAN_H_

#include <string>

#include "dos/dos.h"

// False only when the list at path reads back byte for byte as the rewrite
// would write it (every line ended by CR LF, no Ctrl-Z) and no entry in it
// names name. True when it would change, or when it cannot be read.
bool RewriteWouldChangeList(Dos& dos, const std::string& path, const std::string& name);

#endif  // KORVEN_STORE_LIST_SCAN_H_
