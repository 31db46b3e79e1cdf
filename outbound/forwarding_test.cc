#include "outbound/forwarding.h"
