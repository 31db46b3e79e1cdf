#include "outbound/flow_names.h"
