#pragma once

#include <QString>

// Records one use of a feature (a code of four digits such as "1002") in the usage database
// of the registered host (IUsageHost.h): one detail row per use when g_bDetailInfo is set,
// else the day's counter of the code. The host's busy flag is 1 while the write runs and 0
// again afterwards. Nothing is reported to the caller; a database error is logged.
void RecordFuncUse(const QString& code);
