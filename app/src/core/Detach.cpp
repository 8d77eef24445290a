/*
 * Defines the logging category under which detached tasks report their failures.
 */
#include "core/Detach.h"

Q_LOGGING_CATEGORY(halvoDetached, "Detached")
