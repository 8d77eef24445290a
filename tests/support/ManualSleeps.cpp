#include "ManualSleeps.h"
